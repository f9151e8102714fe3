#version 410 core
// One direction of the two mask blurs. Run 0 blurs r into g (small
// Gaussian, sigma 2 texels) and b (wide, three-texel steps); run 1 blurs
// those g and b along the other axis. r and a pass through. The pass has
// the source's size and every tap falls on a texel centre, so the taps are
// read texel by texel (the edge texel repeating, as the sampler clamps); dir
// is one texel along the blurred axis. Compiled with BLUR_NARROW_ONLY, for
// frames in which nothing reads the wide copy, b is 0.
//
// Compiled with BLUR_EASED (for run 1), the blurred texel is then eased in
// over the previous frame's field: small changes at the rate amin, changes
// above 0.35 at once. Without warm history the new field passes unchanged;
// so does its wide copy (b) when the previous frame did not make one
// (freshWide 1).
in vec2 uv;
out vec4 fragColor;

uniform sampler2D src;
uniform vec2 dir;
uniform int passIndex;

#ifdef BLUR_EASED
uniform sampler2D prevTex;
uniform float amin;
uniform float warm;
uniform float freshWide;

// History never keeps a non-finite value: such a component is read and stored as 0.
vec4 finiteOrZero(vec4 v)
{
    return mix(v, vec4(0.0), bvec4(vec4(isnan(v)) + vec4(isinf(v))));
}

// The blurred texel as a half-float target stores it, so that the easing
// starts from the value the run's own target held when it was a pass of its
// own: rounded toward zero to half precision (llvmpipe stores half floats
// so; a driver that rounds to nearest differs by at most one step of the
// format). The fields stay far below the half-float maximum.
vec4 asStored(vec4 v)
{
    vec4 normal = uintBitsToFloat(floatBitsToUint(v) & 0xFFFFE000u);
    vec4 subnormal = trunc(v * 16777216.0) / 16777216.0;
    return mix(subnormal, normal, greaterThanEqual(abs(v), vec4(6.103515625e-05)));
}
#endif

void main()
{
    ivec2 p = ivec2(gl_FragCoord.xy);
    ivec2 last = textureSize(src, 0) - 1;
    ivec2 step = ivec2(sign(dir));
    vec4 c = texelFetch(src, p, 0);
    bool second = passIndex > 0;
    float small = 0.0;
    float smallWeight = 0.0;
    for (int i = -4; i <= 4; ++i) {
        float w = exp(-float(i * i) / 8.0);
        vec4 s = texelFetch(src, clamp(p + step * i, ivec2(0), last), 0);
        small += w * (second ? s.g : s.r);
        smallWeight += w;
    }
    float large = 0.0;
    float largeWeight = 1.0;
#ifndef BLUR_NARROW_ONLY
    largeWeight = 0.0;
    for (int i = -7; i <= 7; ++i) {
        float w = exp(-float(i * i) / 32.0);
        vec4 s = texelFetch(src, clamp(p + step * (3 * i), ivec2(0), last), 0);
        large += w * (second ? s.b : s.r);
        largeWeight += w;
    }
#endif
    vec4 blurred = vec4(c.r, small / smallWeight, large / largeWeight, c.a);
#ifdef BLUR_EASED
    vec4 cur = asStored(blurred);
    vec4 prev = finiteOrZero(texelFetch(prevTex, p, 0));  // the field's size too
    vec4 rate = clamp(amin + smoothstep(0.06, 0.35, abs(cur - prev)), 0.0, 1.0);
    rate.b = max(rate.b, freshWide);
    fragColor = finiteOrZero(warm > 0.5 ? mix(prev, cur, rate) : cur);
#else
    fragColor = blurred;
#endif
}
