#version 410 core
// The physics program as it was drawn before, kept as the reference the
// one-draw program is compared with: run twice with the same inputs, stage 0
// writes the spring velocity and this frame's signal, stage 1 the body
// velocity and displacement; each run computes everything and keeps half.
in vec2 uv;
out vec4 fragColor;

uniform sampler2D fieldTex;  // latest mask field
uniform sampler2D physTex;   // latest physics field: rg velocity, ba displacement
uniform sampler2D physVTex;  // latest spring state: rg spring velocity, b soft mask, a luma
uniform vec2 fieldTexel;
uniform float dt;
uniform float warm;
uniform float inertia;
uniform int stage;

// History never keeps a non-finite value: such a component is read and stored as 0.
vec4 finiteOrZero(vec4 v)
{
    return mix(v, vec4(0.0), bvec4(vec4(isnan(v)) + vec4(isinf(v))));
}

float signalAt(vec2 q)
{
    vec4 f = texture(fieldTex, q);
    return 0.75 * f.g + 0.25 * f.a;
}

float previousSignalAt(vec2 q)
{
    vec4 v = finiteOrZero(texture(physVTex, q));
    return 0.75 * v.b + 0.25 * v.a;
}

void main()
{
    vec2 e = fieldTexel;
    vec4 F = texture(fieldTex, uv);
    vec4 P = finiteOrZero(texture(physTex, uv));
    vec4 V = finiteOrZero(texture(physVTex, uv));

    float sxx = 0.0, sxy = 0.0, syy = 0.0, sxt = 0.0, syt = 0.0;
    for (int j = -2; j <= 2; ++j) {
        for (int i = -2; i <= 2; ++i) {
            vec2 q = uv + vec2(float(i), float(j)) * 1.5 * e;
            vec2 g = vec2((signalAt(q + vec2(e.x, 0.0)) - signalAt(q - vec2(e.x, 0.0))) / (2.0 * e.x),
                          (signalAt(q + vec2(0.0, e.y)) - signalAt(q - vec2(0.0, e.y))) / (2.0 * e.y));
            float t = (signalAt(q) - previousSignalAt(q)) / dt;
            float w = exp(-float(i * i + j * j) * 0.25);
            sxx += g.x * g.x * w;
            sxy += g.x * g.y * w;
            syy += g.y * g.y * w;
            sxt += g.x * t * w;
            syt += g.y * t * w;
        }
    }
    float tr = sxx + syy;
    float lambda = 0.02 * tr + 0.001;
    float det = (sxx + lambda) * (syy + lambda) - sxy * sxy;
    vec2 flow = -vec2((syy + lambda) * sxt - sxy * syt, (sxx + lambda) * syt - sxy * sxt) /
                max(det, 1e-6);
    flow = clamp(flow, -4.0, 4.0);
    flow *= smoothstep(0.03, 0.09, length(flow));  // keying and sensor noise is not motion

    float wt = smoothstep(20.0, 200.0, tr) * warm;  // trust only where there is structure

    vec2 nbr = vec2(0.0);
    float nbrWeight = 0.0;
    for (int k = 0; k < 8; ++k) {
        float a = 6.2831853 * float(k) / 8.0;
        vec2 q = uv + vec2(cos(a), sin(a)) * 2.5 * e;
        float w = 0.3 + texture(fieldTex, q).g;
        nbr += w * finiteOrZero(texture(physTex, q)).rg;
        nbrWeight += w;
    }
    nbr /= nbrWeight;

    float inside = smoothstep(0.3, 0.7, F.g);
    float keep = exp(-dt * mix(4.0, 1.5, inside));
    vec2 vel = mix(mix(nbr, P.rg, 0.35) * keep, flow, 0.6 * wt) * warm;

    vec2 acc = clamp((vel - P.rg) / dt, -6.0, 6.0);
    const float k = 101.0;
    float c = 2.0 * 0.35 * sqrt(k);
    vec2 sv = V.rg + (-k * P.ba - c * V.rg - 3.0 * acc * inertia) * dt;
    vec2 D = clamp(P.ba + sv * dt, -0.08, 0.08);

    fragColor = finiteOrZero(stage == 0 ? vec4(sv * warm, F.g, F.a) : vec4(vel, D * warm));
}
