#version 410 core
// Sums of partial sums: each texel adds up the rgb of one tile of the
// source (the texels past its edge left out).
out vec4 fragColor;

uniform sampler2D src;
uniform ivec2 tile;  // tile size in texels

void main()
{
    ivec2 last = textureSize(src, 0) - 1;
    ivec2 origin = ivec2(gl_FragCoord.xy) * tile;
    vec3 sum = vec3(0.0);
    for (int j = 0; j < tile.y; ++j) {
        for (int i = 0; i < tile.x; ++i) {
            ivec2 p = origin + ivec2(i, j);
            if (p.x > last.x || p.y > last.y) continue;
            sum += texelFetch(src, p, 0).rgb;
        }
    }
    fragColor = vec4(sum, 0.0);
}
