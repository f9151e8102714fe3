#version 410 core
// Partial sums for the body's mean velocity: each texel of a one-row target
// adds up one part of one column of the field grid (column x / parts, rows
// from (x % parts) * rows on), the body velocity weighted by the length of
// the soft mask's gradient, so that the moving edges (where the flow is
// measured) count and flat inside and empty space do not. Output (sum w v,
// sum w, 0).
out vec4 fragColor;

uniform sampler2D fieldTex;  // latest mask field
uniform sampler2D physTex;   // latest physics field: rg body velocity
uniform int parts;           // texels per column
uniform int rows;            // grid rows per texel

float softAt(ivec2 p, ivec2 last) { return texelFetch(fieldTex, clamp(p, ivec2(0), last), 0).g; }

void main()
{
    ivec2 last = textureSize(fieldTex, 0) - 1;
    int x = int(gl_FragCoord.x);
    ivec2 origin = ivec2(x / parts, (x % parts) * rows);
    vec3 sum = vec3(0.0);
    for (int j = 0; j < rows; ++j) {
        ivec2 p = origin + ivec2(0, j);
        if (p.y > last.y) break;
        vec2 g = vec2(softAt(p + ivec2(1, 0), last) - softAt(p - ivec2(1, 0), last),
                      softAt(p + ivec2(0, 1), last) - softAt(p - ivec2(0, 1), last));
        float w = 0.5 * length(g);
        vec2 v = texelFetch(physTex, p, 0).rg;
        if (any(isnan(v)) || any(isinf(v)) || isnan(w) || isinf(w)) continue;
        sum += vec3(w * v, w);
    }
    fragColor = vec4(sum, 0.0);
}
