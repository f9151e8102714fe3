// The piece table of this frame (see PieceTable), one vec4 per piece and
// row: the four state rows and the reach row of the reach pass.
layout(std140) uniform PieceTable
{
    vec4 pieceS0[96];     // position, velocity
    vec4 pieceS1[96];     // life, gravity, angle, spin
    vec4 pieceS2[96];     // size, phase seed, spawned, life scale
    vec4 pieceS3[96];     // depth, depth speed, tilt, tilt speed
    vec4 pieceReach[96];  // projected centre (P space), reach, 0 free / 1 living / 2 casting a shadow
};

// Pixels of a screen cell's side; the cell pass marks, for each cell, the
// pieces that may draw in it.
const float kCellSize = 8.0;

// Pieces are marked in four words of 24 bits, each word a float channel of
// the cell mask (24 bits are exact in a float).
const int kWordBits = 24;

// Whether piece r may draw somewhere in the rectangle lo .. hi of P space:
// living, and its reach touches the rectangle or it casts a shadow and the
// rectangle reaches into the floor rows.
bool mayDrawIn(vec4 r, vec2 lo, vec2 hi, bool floorRows)
{
    vec2 d = max(max(lo - r.xy, r.xy - hi), 0.0);
    return r.w > 0.5 && (length(d) <= r.z || (floorRows && r.w > 1.5));
}

// Removes the lowest marked piece from `words` and returns its index.
int takeLowest(inout uvec4 words)
{
    int i;
    if (words.x != 0u) {
        i = findLSB(words.x);
        words.x &= words.x - 1u;
    } else if (words.y != 0u) {
        i = kWordBits + findLSB(words.y);
        words.y &= words.y - 1u;
    } else if (words.z != 0u) {
        i = 2 * kWordBits + findLSB(words.z);
        words.z &= words.z - 1u;
    } else {
        i = 3 * kWordBits + findLSB(words.w);
        words.w &= words.w - 1u;
    }
    return i;
}
