
// IMAG helpers
// SETUP opens main: uv over the visible picture, P in aspect space, the input
// premultiplied (s4), its alpha (a) and its straight colour (s).
#define SETUP vec2 uv = i_uv / maxUV; vec2 P = toP(uv); vec4 s4 = srcPM(uv); float a = s4.a; vec3 s = a > 1e-4 ? s4.rgb / a : vec3(0.0);

// The word colour, from "Hue" and "Saturation" (lyric_vertex.glsl).
flat in vec3 lyricColour;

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
