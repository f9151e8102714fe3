
// A variant of the main program defines one of these to 0 while the frame's
// words leave its letters unused: the pixel letters while a real font draws
// every word (fontOn 1), the strip's words while the pixel font draws them
// all (fontOn 0, every wordUV zero).
#ifndef FX_LIVE_PIXEL_FONT
#define FX_LIVE_PIXEL_FONT 1
#endif
#ifndef FX_LIVE_STRIP
#define FX_LIVE_STRIP 1
#endif

// The word table, filled every frame by the effect.
uniform int textCodes[64];  // glyph codes of all words, back to back
uniform int textLen;
uniform int wordStart[16];
uniform int wordLen[16];
uniform int wordCount;
uniform sampler2D wordTex;  // real-font word strip, one word per row
uniform vec4 wordUV[16];    // (left, top, right, bottom) of each word in wordTex; zero: none
uniform float fontOn;       // 1 with a real font, 0 with the pixel font
uniform int logoWord[16];   // 1 where the word step shows the logo
// The tables hold one page of a longer lyric, the page's entry 0 being step
// pageBase; wordStep is the step the effect chose for this frame (-1: none,
// a timed lyric between its times), and wordBeats the beats into the punch
// cycle.
// Where "Weight" puts a real-font word's edge, in strip texels outwards of
// the outline: at 1 where coverage 0.2 lay (the heavy look), at 0 well
// inside it (thin strokes).
const float WEIGHT_HEAVY_TEXELS = 0.3;
const float WEIGHT_THIN_TEXELS = -3.5;

uniform int pageBase;
uniform int wordStep;
uniform float wordBeats;

// Glyph cell: 6 columns by 8 rows over the unit square; the 5x7 glyph takes
// columns 0..4 and rows 1..7, column 5 and row 0 are spacing.
float charPix(int code, vec2 lp)
{
    vec2 c = floor(lp * vec2(6.0, 8.0));
    if (c.x < 0.0 || c.x > 4.0 || c.y < 1.0 || c.y > 7.0) return 0.0;
    int row = 7 - int(c.y);
    int bits = FONT[clamp(code, 0, 40) * 7 + row];
    return float((bits >> (4 - int(c.x))) & 1);
}

// Every stem widened by half a column on each side.
float fatPix(int code, vec2 c)
{
    float d = 1.0 / 12.0;
    return max(charPix(code, c), max(charPix(code, c - vec2(d, 0.0)), charPix(code, c + vec2(d, 0.0))));
}

// A cell's ink at c: the stems widened (fatPix) or as they are (charPix).
float cellPix(int code, vec2 c, bool fat)
{
    return fat ? fatPix(code, c) : charPix(code, c);
}

// The glyph's cells at the four nearest cell centres of g (in cells),
// blended with smooth weights: rounded corners. 0..1.
float blendCells(int code, vec2 g, bool fat)
{
    vec2 cells = vec2(6.0, 8.0);
    vec2 i0 = floor(g);
    vec2 f = fract(g);
    float v00 = cellPix(code, (i0 + vec2(0.5, 0.5)) / cells, fat);
    float v10 = cellPix(code, (i0 + vec2(1.5, 0.5)) / cells, fat);
    float v01 = cellPix(code, (i0 + vec2(0.5, 1.5)) / cells, fat);
    float v11 = cellPix(code, (i0 + vec2(1.5, 1.5)) / cells, fat);
    vec2 w = f * f * (3.0 - 2.0 * f);
    return mix(mix(v00, v10, w.x), mix(v01, v11, w.x), w.y);
}

// Heavy letters: the widened stems, thresholded by the caller.
float boldChar(int code, vec2 lp)
{
    return blendCells(code, clamp(lp, 0.0, 1.0) * vec2(6.0, 8.0) - 0.5, true);
}

// Thin letters: the plain stems, fading out past the glyph square (no
// clamp, so the gap between letters stays empty at every weight).
float thinChar(int code, vec2 lp)
{
    return blendCells(code, lp * vec2(6.0, 8.0) - 0.5, false);
}

void main()
{
    SETUP

    // Word of the moment, as the effect chose it; the punch restarts every
    // per beats.
    float beats = wordBeats;
    float per = max(floor(Beats_Per_Word + 0.5), 1.0);
    int wc = max(wordCount, 1);
    int wi = clamp(wordStep - pageBase, 0, min(wc, 16) - 1);
    int step = pageBase + wi;  // in the whole lyric
    bool none = wordStep < 0;
    bool blank = none || (wordCount > 0 && wordLen[wi] == 0);  // no word, or an empty line
    int st = wordStart[wi];
    int wl = max(wordLen[wi], 1);
    float pop = 1.0 + 0.08 * pow(1.0 - fract(beats / per), 6.0) * Punch;

    // Pixel-font layout: centred, shrunk to 97 % of the width when too long.
    float hgt = 0.62 * Size * pop;
    float cw = 0.52 * hgt;
    float total = cw * float(wl);
    float sc = min(1.0, ASPECT() * 0.97 / total);
    hgt *= sc;
    cw *= sc;
    total *= sc;
    vec2 org = vec2(ASPECT() * 0.5 - total * 0.5, 0.5 - hgt * 0.5 + Y_Offset);
    vec2 q = (P - org) / vec2(cw, hgt);

    // The word and a logo step draw only inside the word's box (the region
    // WordPulse::regionBox names); the program for the rest of the frame
    // leaves them out.
    float txt = 0.0;
#if FX_LIVE_REGION
    if (blank) {
        // An empty line of the lyric: this step shows no word.
    } else if (FX_LIVE_STRIP != 0 && (fontOn > 0.5 || wordUV[wi].z > 0.0)) {
        // Real font (also a word the pixel font cannot show): the word's row
        // of the strip in a box 0.8 * Size tall.
        vec4 r = wordUV[wi];
        float aspW = (r.z - r.x) * 2048.0 / max((r.w - r.y) * 3072.0, 1.0);
        float bh = 0.8 * Size * pop;
        float bw = bh * aspW;
        float s2 = min(1.0, ASPECT() * 0.97 / max(bw, 1e-4));
        bh *= s2;
        bw *= s2;
        vec2 q2 = (P - vec2(ASPECT() * 0.5 - bw * 0.5, 0.5 - bh * 0.5 + Y_Offset))
                / vec2(max(bw, 1e-4), bh);
        if (q2.x >= 0.0 && q2.x <= 1.0 && q2.y >= 0.0 && q2.y <= 1.0) {
            // The strip holds distance fields: texels inside the edge
            // (positive) or outside it. "Weight" moves the edge, from thin
            // strokes at 0 to the heavy look at 1; the ramp is a screen
            // pixel wide whatever the scale
            float v = texture(wordTex, vec2(mix(r.x, r.z, q2.x), mix(r.w, r.y, q2.y))).r;
            float d = v * (FIELD_INSIDE + FIELD_OUTSIDE) - FIELD_OUTSIDE;
            float grow = mix(WEIGHT_THIN_TEXELS, WEIGHT_HEAVY_TEXELS, Weight);
            // (at most half the band outside the edge: far-outside texels
            // stay blank however small the word is drawn).
            float aa = min(0.5 * abs(r.w - r.y) * 3072.0 / max(bh * resolution.y, 1.0),
                           0.5 * FIELD_OUTSIDE);
            txt = smoothstep(-grow - aa, -grow + aa, d);
        }
    } else if (FX_LIVE_PIXEL_FONT != 0) {
        // Pixel font: the glyph square covers the middle 92 % of its cell. A
        // text without words (possible only beside a loaded logo) draws none.
        int ci = int(floor(q.x));
        if (wordCount > 0 && q.y >= 0.0 && q.y < 1.0 && q.x >= 0.0 && ci < wl) {
            vec2 lp = vec2((fract(q.x) - 0.04) / 0.92, q.y);
            // "Weight" runs from the plain strokes to the widened ones.
            int code = textCodes[min(st + ci, 63)];
            float v = boldChar(code, lp);
            if (Weight < 0.999) v = mix(thinChar(code, lp), v, Weight);
            float th = 0.5 - 0.22 * Weight;
            txt = smoothstep(th - 0.06, th + 0.06, v);
        }
    }
#endif

    vec3 col = lyricColour;

    // Background; "Flash B/W" is black on even word steps, white on odd ones.
    int mode = int(Background + 0.5);
    bool white = mode == 2 || (mode == 3 && (step & 1) == 1);
    vec4 res = mode == 0 ? vec4(0.0) : (white ? vec4(1.0) : vec4(0.0, 0.0, 0.0, 1.0));

#if FX_LIVE_REGION
    // Logo step: the logo as large as a word, where the word would be.
    if (!none && logoWord[wi] == 1) {
        txt = 0.0;
        float bh = 0.8 * Size * pop * brandLogoPos.z;
        float bw = bh * brandLogoAsp();
        float s2 = min(1.0, ASPECT() * 0.97 / max(bw, 1e-4));
        bh *= s2;
        bw *= s2;
        vec2 ql = (P - vec2(ASPECT() * 0.5 - bw * 0.5, 0.5 - bh * 0.5 + Y_Offset))
                / vec2(max(bw, 1e-4), max(bh, 1e-4));
        res = over(brandLogoPML(ql, brandLogoLod(bh)), res);
    }
#endif

    res = over(outPM(col, txt), res);

    // How much the performer covers the pixel: the input's alpha, or with a
    // luma key on the person the full-resolution key itself, so that an
    // opaque picture (a camera without alpha) can stand in front of words.
    float cover = a;
    if (Scope >= 0.5 && int(floor(Mask_Source + 0.5)) == 1) cover = maskAt(uv);

    // Offset shadow: the performer's mask, moved right and down, in the word
    // colour wherever the performer does not cover the pixel. With "Scope" at
    // "Full Frame" the mask is the whole frame and has no outline to cast:
    // no shadow (it would fill the frame in the word colour).
    float sh = Scope >= 0.5
                   ? maskAt(uv - vec2(Offset / ASPECT(), -0.5 * Offset)) * (1.0 - cover) * Outline
                   : 0.0;
    res = over(outPM(col, sh), res);

    // The performer on top.
    res = over(outPM(s, cover), res);

    vec3 straight = res.a > 1e-4 ? clamp(res.rgb / res.a, 0.0, 1.0) : vec3(0.0);
    fragColor = finish(straight, res.a, uv);
}
