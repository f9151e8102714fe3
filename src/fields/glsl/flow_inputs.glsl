#version 410 core
// What the physics' flow window reads at each of its points, made once per
// field texel: the gradient of the signal (0.75 soft mask + 0.25 luma) by
// central differences, the edge texels repeated, and the signal's change
// per second since the spring state's copy of it. Both are linear in the
// texels, so the window's linear filtering of these between texel centres
// gives what filtering the signal itself gave. Beside them, for the
// physics' neighbour ring, this frame's soft mask and the latest body
// velocity, copied as they are.
in vec2 uv;
layout(location = 0) out vec4 flowOut;  // rg gradient, b change per second
layout(location = 1) out vec4 ringOut;  // r soft mask, gb body velocity

uniform sampler2D fieldTex;  // latest mask field
uniform sampler2D physTex;   // latest physics field: rg body velocity
uniform sampler2D physVTex;  // latest spring state: b soft mask, a luma
uniform vec2 fieldTexel;
uniform float dt;

// History never keeps a non-finite value: such a component is read as 0.
vec4 finiteOrZero(vec4 v)
{
    return mix(v, vec4(0.0), bvec4(vec4(isnan(v)) + vec4(isinf(v))));
}

float signalAt(ivec2 p)
{
    vec4 f = texelFetch(fieldTex, clamp(p, ivec2(0), textureSize(fieldTex, 0) - 1), 0);
    return 0.75 * f.g + 0.25 * f.a;
}

void main()
{
    ivec2 p = ivec2(gl_FragCoord.xy);
    vec2 e = fieldTexel;
    vec2 g = vec2((signalAt(p + ivec2(1, 0)) - signalAt(p - ivec2(1, 0))) / (2.0 * e.x),
                  (signalAt(p + ivec2(0, 1)) - signalAt(p - ivec2(0, 1))) / (2.0 * e.y));
    vec4 v = finiteOrZero(texelFetch(physVTex, p, 0));
    float t = (signalAt(p) - (0.75 * v.b + 0.25 * v.a)) / dt;
    flowOut = vec4(g, t, 0.0);
    ringOut = vec4(texelFetch(fieldTex, p, 0).g, texelFetch(physTex, p, 0).rg, 0.0);
}
