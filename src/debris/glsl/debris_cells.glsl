// Debris cells: one texel per kCellSize x kCellSize block of the composite's
// viewport, marking the pieces that may draw in the block (piece i is bit
// i mod 24 of channel i / 24). The block is widened by a pixel on every side
// so that the composite's interpolated uv can never fall outside it.

uniform vec2 viewSize;  // the composite's viewport, pixels
uniform float aspect;

void main()
{
    vec2 cell = floor(gl_FragCoord.xy);
    vec2 loUv = (cell * kCellSize - 1.0) / viewSize;
    vec2 hiUv = ((cell + 1.0) * kCellSize + 1.0) / viewSize;
    vec2 lo = vec2(loUv.x * aspect, loUv.y);
    vec2 hi = vec2(hiUv.x * aspect, hiUv.y);
    bool floorRows = loUv.y < 0.08;

    vec4 words = vec4(0.0);
    for (int k = 0; k < 4; ++k) {
        float word = 0.0;
        for (int j = 0; j < kWordBits; ++j)
            if (mayDrawIn(pieceReach[k * kWordBits + j], lo, hi, floorRows)) word += float(1u << uint(j));
        words[k] = word;
    }
    fragColor = words;
}
