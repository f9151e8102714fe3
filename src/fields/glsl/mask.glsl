#version 410 core
// Mask pass: four input samples per field texel. r = subject coverage
// (input alpha, luma key or full frame), a = mean luminance x alpha.
in vec2 uv;
out vec4 fragColor;

uniform sampler2D inputTexture;
uniform vec2 maxUV;
uniform vec2 fieldTexel;
uniform float maskMode;  // 0 alpha, 1 luma key, 2 full frame
uniform float lumaKey;

float coverage(int mode, vec4 c, float y)
{
    if (mode == 2) return 1.0;
    if (mode == 1) return c.a > 1e-4 ? smoothstep(lumaKey - 0.04, lumaKey + 0.04, y) : 0.0;
    return c.a;
}

void main()
{
    int mode = int(floor(maskMode + 0.5));
    vec2 o = fieldTexel * 0.25;
    float m = 0.0;
    float l = 0.0;
    for (int k = 0; k < 4; ++k) {
        vec2 p = uv + vec2((k & 1) == 0 ? -o.x : o.x, k < 2 ? -o.y : o.y);
        vec4 c = texture(inputTexture, clamp(p, 0.0, 1.0) * maxUV);
        vec3 s = c.a > 1e-4 ? c.rgb / c.a : vec3(0.0);
        float y = dot(s, vec3(0.299, 0.587, 0.114));
        m += coverage(mode, c, y);
        l += y * c.a;
    }
    fragColor = vec4(m / 4.0, 0.0, 0.0, l / 4.0);
}
