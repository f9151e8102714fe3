// Debris atlas: a 12 x 8 grid of 32 x 32 tiles, one per piece (tile rows
// from v = 0). A piece born this step takes a snapshot of the effect's
// picture around its birth point, a square of half-size `size` picture
// heights; every other tile keeps its previous content.

uniform sampler2D fxTex;      // the effect's picture this frame
uniform sampler2D prevAtlas;  // latest atlas
uniform sampler2D s0Tex;      // state just written: position
uniform sampler2D s2Tex;      // state just written: size, spawned flag
uniform float aspect;

const vec2 kTiles = vec2(12.0, 8.0);

void main()
{
    vec2 tile = floor(uv * kTiles);
    int i = int(12.0 * tile.y + tile.x);
    vec4 s2 = texelFetch(s2Tex, ivec2(i, 0), 0);
    if (s2.z < 0.5) {
        fragColor = texelFetch(prevAtlas, ivec2(gl_FragCoord.xy), 0);
        return;
    }
    vec2 centre = texelFetch(s0Tex, ivec2(i, 0), 0).xy;
    vec2 loc = fract(uv * kTiles) * 2.0 - 1.0;
    fragColor = texture(fxTex, centre + loc * s2.x * vec2(1.0 / aspect, 1.0));
}
