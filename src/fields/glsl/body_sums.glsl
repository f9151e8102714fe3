#version 410 core
// Partial sums for the body's mean velocity: each texel adds up one tile of
// the field grid, the body velocity weighted by the length of the soft
// mask's gradient, so that the moving edges (where the flow is measured)
// count and flat inside and empty space do not. Output (sum w v, sum w, 0).
out vec4 fragColor;

uniform sampler2D fieldTex;  // latest mask field
uniform sampler2D physTex;   // latest physics field: rg body velocity
uniform ivec2 tile;          // tile size in texels

float softAt(ivec2 p, ivec2 last) { return texelFetch(fieldTex, clamp(p, ivec2(0), last), 0).g; }

void main()
{
    ivec2 grid = textureSize(fieldTex, 0);
    ivec2 last = grid - 1;
    ivec2 origin = ivec2(gl_FragCoord.xy) * tile;
    vec3 sum = vec3(0.0);
    for (int j = 0; j < tile.y; ++j) {
        for (int i = 0; i < tile.x; ++i) {
            ivec2 p = origin + ivec2(i, j);
            if (p.x > last.x || p.y > last.y) continue;
            vec2 g = vec2(softAt(p + ivec2(1, 0), last) - softAt(p - ivec2(1, 0), last),
                          softAt(p + ivec2(0, 1), last) - softAt(p - ivec2(0, 1), last));
            float w = 0.5 * length(g);
            vec2 v = texelFetch(physTex, p, 0).rg;
            if (any(isnan(v)) || any(isinf(v)) || isnan(w) || isinf(w)) continue;
            sum += vec3(w * v, w);
        }
    }
    fragColor = vec4(sum, 0.0);
}
