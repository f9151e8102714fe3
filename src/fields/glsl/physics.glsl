#version 410 core
// Body physics on the field grid. Optical flow (Lucas-Kanade over a 5 x 5
// window, regularised) of the soft mask, from the gradients and changes the
// flow-inputs pass made for this frame, gives the body velocity, spread and
// decayed over neighbours; the body's acceleration drives a damped spring
// whose displacement is the inertia. One draw writes both: the spring
// velocity with this frame's signal, and the body velocity with the
// displacement.
in vec2 uv;
layout(location = 0) out vec4 springOut;  // spring velocity, soft mask, luma
layout(location = 1) out vec4 physOut;    // body velocity, displacement

uniform sampler2D fieldTex;  // latest mask field
uniform sampler2D physTex;   // latest physics field: rg velocity, ba displacement
uniform sampler2D physVTex;  // latest spring state: rg spring velocity, b soft mask, a luma
uniform sampler2D flowTex;   // this frame's flow inputs: rg signal gradient, b change per second
uniform sampler2D ringTex;   // this frame's soft mask (r) and the latest body velocity (gb)
uniform vec2 fieldTexel;
uniform float dt;
uniform float warm;
uniform float inertia;

// History never keeps a non-finite value: such a component is read and stored as 0.
vec4 finiteOrZero(vec4 v)
{
    return mix(v, vec4(0.0), bvec4(vec4(isnan(v)) + vec4(isinf(v))));
}

// The signal's gradient (xy) and change per second (z) at q. Filtering the
// flow inputs between texel centres gives those of the filtered signal;
// beyond the outermost centres the signal's difference falls to 0 within
// half a texel (the edge texel repeats) while the filtered inputs keep the
// edge texel's gradient, so it is scaled down there to match.
vec3 flowInputsAt(vec2 q, vec2 size)
{
    vec3 d = texture(flowTex, q).rgb;
    vec2 x = q * size;
    vec2 fade = clamp(min(x + 0.5, size + 0.5 - x), 0.0, 1.0);
    return vec3(d.xy * fade, d.z);
}

// The window's weights, exp(-r2 / 4) at its squared distances r2 (0, 1, 2,
// 4, 5, 8), folded when the program is compiled: the loop is not unrolled,
// and an exp in it is worked out at every point of every texel.
const float kWindowWeight[9] = float[](exp(0.0), exp(-0.25), exp(-0.5), 0.0, exp(-1.0), exp(-1.25),
                                       0.0, 0.0, exp(-2.0));

void main()
{
    vec2 e = fieldTexel;
    vec2 size = vec2(textureSize(flowTex, 0));
    vec4 F = texture(fieldTex, uv);
    vec4 P = finiteOrZero(texture(physTex, uv));
    vec4 V = finiteOrZero(texture(physVTex, uv));

    float sxx = 0.0, sxy = 0.0, syy = 0.0, sxt = 0.0, syt = 0.0;
    for (int j = -2; j <= 2; ++j) {
        for (int i = -2; i <= 2; ++i) {
            vec2 q = uv + vec2(float(i), float(j)) * 1.5 * e;
            vec3 d = flowInputsAt(q, size);
            vec2 g = d.xy;
            float t = d.z;
            float w = kWindowWeight[i * i + j * j];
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
    // The neighbours' soft mask and velocity from one filtered read of the
    // copies the flow inputs pass made (the same texels, so the same values).
    for (int k = 0; k < 8; ++k) {
        float a = 6.2831853 * float(k) / 8.0;
        vec2 q = uv + vec2(cos(a), sin(a)) * 2.5 * e;
        vec4 n = finiteOrZero(texture(ringTex, q));
        float w = 0.3 + n.r;
        nbr += w * n.gb;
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

    springOut = finiteOrZero(vec4(sv * warm, F.g, F.a));
    physOut = finiteOrZero(vec4(vel, D * warm));
}
