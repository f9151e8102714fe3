// Debris reach: one texel per piece with what the composite needs to tell,
// cheaply and before anything else, whether the piece can draw at a pixel:
// its projected centre in P space, its reach around that centre, and 0 for
// a free slot, 1 for a living piece, 2 for a living piece low enough to cast
// a floor shadow. The expressions are the composite's own; the reach is
// widened by a hair so that a rounding step can never drop a pixel, and a
// piece whose centre or reach is not finite reaches everywhere (the composite
// then treats it exactly as it would without this table).

uniform sampler2D s0Tex;
uniform sampler2D s1Tex;
uniform sampler2D s2Tex;
uniform sampler2D s3Tex;
uniform float lastDt;
uniform float aspect;
uniform float mStretch;
uniform float mExpand;
uniform float mFlutA;

const float kCameraDistance = 2.0;  // frame heights

void main()
{
    int i = int(gl_FragCoord.x);
    vec4 s0 = texelFetch(s0Tex, ivec2(i, 0), 0);
    vec4 s1 = texelFetch(s1Tex, ivec2(i, 0), 0);
    vec4 s2 = texelFetch(s2Tex, ivec2(i, 0), 0);
    vec4 s3 = texelFetch(s3Tex, ivec2(i, 0), 0);
    float life = s1.x;
    float y = s0.y;
    float z = s3.x;
    vec2 C = vec2(0.5 * aspect, 0.5);

    float persp = kCameraDistance / max(kCameraDistance + z, 0.35);
    vec2 cp = C + (vec2(s0.x * aspect, y) - C) * persp;
    vec2 vP = vec2(s0.z * aspect, s0.w) * persp;
    float spd = length(vP);
    float sz0 = s2.x * persp;
    float ext = sz0 * (1.0 + 8.0 * mStretch * spd) * (1.0 + mExpand) * 1.7 + 0.2 * mFlutA + 1.5 * spd * lastDt;

    float kind = life <= 0.0 ? 0.0 : (y - 0.03 < 0.2 ? 2.0 : 1.0);
    vec3 reach = vec3(cp, ext * 1.0001 + 1e-6);
    if (any(isnan(reach)) || any(isinf(reach))) reach = vec3(0.0, 0.0, 1e30);
    fragColor = vec4(reach, kind);
}
