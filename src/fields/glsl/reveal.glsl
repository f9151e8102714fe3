#version 410 core
// Reveal history at the stabiliser's size: r a soft, fading map of pixels
// that changed in clusters (isolated changed texels count for nothing),
// g this frame's raw change.
in vec2 uv;
out vec4 fragColor;

uniform sampler2D curTex;
uniform sampler2D prevTex;
uniform sampler2D histTex;
uniform vec2 texel;
uniform float thr;
uniform float decay;
uniform float warm;

float lumaOf(vec4 c) { return dot(c.rgb, vec3(0.299, 0.587, 0.114)); }

float changed(vec2 q)
{
    vec4 c = texture(curTex, q);
    vec4 p = texture(prevTex, q);
    float d = max(abs(lumaOf(c) - lumaOf(p)), 0.8 * abs(c.a - p.a));
    return d >= thr ? 1.0 : 0.0;
}

// History must never keep a non-finite value: such a component is stored as 0.
vec4 finiteOrZero(vec4 v)
{
    return mix(v, vec4(0.0), bvec4(vec4(isnan(v)) + vec4(isinf(v))));
}

void main()
{
    float n = 0.0;
    for (int j = -1; j <= 1; ++j)
        for (int i = -1; i <= 1; ++i) n += changed(uv + vec2(float(i), float(j)) * texel);
    float raw = smoothstep(2.5, 5.0, n) * warm;
    float hb = 0.5 * texture(histTex, uv).r +
               0.125 * (texture(histTex, uv + vec2(2.0 * texel.x, 0.0)).r +
                        texture(histTex, uv - vec2(2.0 * texel.x, 0.0)).r +
                        texture(histTex, uv + vec2(0.0, 2.0 * texel.y)).r +
                        texture(histTex, uv - vec2(0.0, 2.0 * texel.y)).r);
    float h = max(raw, hb * decay);
    fragColor = finiteOrZero(vec4(h, raw, 0.0, 1.0));
}
