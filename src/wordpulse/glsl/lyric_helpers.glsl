
// IMAG helpers
// SETUP opens main: uv over the visible picture, P in aspect space, the input
// premultiplied (s4), its alpha (a) and its straight colour (s).
#define SETUP vec2 uv = i_uv / maxUV; vec2 P = toP(uv); vec4 s4 = srcPM(uv); float a = s4.a; vec3 s = a > 1e-4 ? s4.rgb / a : vec3(0.0);

vec3 hsv2rgb(float h, float sat, float val)
{
    vec3 k = abs(fract(h + vec3(0.0, 2.0 / 3.0, 1.0 / 3.0)) * 6.0 - 3.0);
    return val * mix(vec3(1.0), clamp(k - 1.0, 0.0, 1.0), sat);
}

// The look (straight colour and alpha) cross-faded with the untouched input
// by Mix, in premultiplied colour, so that every Mix lies between the two
// pictures: no straight colour of a nearly transparent input texel is ever
// brought back to full strength.
vec4 finish(vec3 col, float alpha, vec2 uv)
{
    float aa = clamp(alpha, 0.0, 1.0);
    vec4 look = vec4(clamp(col, 0.0, 1.0) * aa, aa);
    return safePM(mix(srcPM(uv), look, Mix));
}
