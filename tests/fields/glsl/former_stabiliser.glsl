#version 410 core
// Input stabiliser over the input's whole allocated texture: the alpha (the
// key edge) eases towards the new frame, the colour is the new frame's, or
// the previous one under a (nearly) transparent new pixel. Premultiplied out.
in vec2 uv;
out vec4 fragColor;

uniform sampler2D inputTexture;
uniform sampler2D prevTex;
uniform float amin;
uniform float warm;

// History must never keep a non-finite value: such a component is stored as 0.
vec4 finiteOrZero(vec4 v)
{
    return mix(v, vec4(0.0), bvec4(vec4(isnan(v)) + vec4(isinf(v))));
}

void main()
{
    vec4 c = texture(inputTexture, uv);
    vec4 p = texture(prevTex, uv);
    float k = clamp(amin + smoothstep(0.1, 0.45, abs(c.a - p.a)), 0.0, 1.0);
    float alpha = warm > 0.5 ? mix(p.a, c.a, k) : c.a;
    vec3 colour = c.a > 0.02 ? c.rgb / c.a : (p.a > 1e-3 ? p.rgb / p.a : vec3(0.0));
    fragColor = finiteOrZero(vec4(colour * alpha, alpha));
}
