// The lyric's section of the main program's vertex stage: the word colour,
// the same for every pixel of a frame.
#define FX_VERTEX_SECTION 1
uniform float Hue;
uniform float Saturation;
flat out vec3 lyricColour;

vec3 hsv2rgb(float h, float sat, float val)
{
    vec3 k = abs(fract(h + vec3(0.0, 2.0 / 3.0, 1.0 / 3.0)) * 6.0 - 3.0);
    return val * mix(vec3(1.0), clamp(k - 1.0, 0.0, 1.0), sat);
}

void fxVertexSection() { lyricColour = hsv2rgb(Hue, Saturation, 1.0) * 0.92; }
