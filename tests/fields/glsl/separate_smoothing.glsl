#version 410 core
// The smoothing as a pass of its own, as it ran after the second blur run
// before that run took it in (BLUR_EASED): eases the new mask field in over
// the previous one, small changes at the rate amin, changes above 0.35 at
// once. Without warm history the new field passes unchanged; so does its
// wide copy (b) when the previous frame did not make one (freshWide 1).
in vec2 uv;
out vec4 fragColor;

uniform sampler2D curTex;
uniform sampler2D prevTex;
uniform float amin;
uniform float warm;
uniform float freshWide;

// History never keeps a non-finite value: such a component is read and stored as 0.
vec4 finiteOrZero(vec4 v)
{
    return mix(v, vec4(0.0), bvec4(vec4(isnan(v)) + vec4(isinf(v))));
}

void main()
{
    ivec2 at = ivec2(gl_FragCoord.xy);  // both have this pass's size
    vec4 c = texelFetch(curTex, at, 0);
    vec4 p = finiteOrZero(texelFetch(prevTex, at, 0));
    vec4 a = clamp(amin + smoothstep(0.06, 0.35, abs(c - p)), 0.0, 1.0);
    a.b = max(a.b, freshWide);
    fragColor = finiteOrZero(warm > 0.5 ? mix(p, c, a) : c);
}
