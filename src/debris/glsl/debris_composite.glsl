// Debris composite: the final picture of the frame. The effect's picture,
// pieces flying behind it (shown only where it is transparent), soft floor
// shadows, pieces flying at the camera in front of it, and glowing materials
// added as light. Every colour is premultiplied; the result is guarded to a
// valid premultiplied colour. Pieces come from the piece table; a pixel
// visits only the pieces its screen cell marks that also reach it (or shade
// its floor row), which are exactly the pieces that can change it.
// Compiled with FX_DEBRIS_SHAPE defined to a shape family (0..8), the shape
// is that constant and the other shapes' code is left out; without it the
// shape comes from mShape.

uniform sampler2D fxTex;     // the effect's picture
uniform sampler2D atlasTex;  // snapshots, one 32 x 32 tile per piece
uniform sampler2D cellTex;   // the pieces that may draw in each screen cell
uniform vec2 cellOrigin;     // the viewport's lower left corner, pixels
uniform bool cellsOn;        // false: no cell mask, every piece is a candidate
uniform float lastDt;
uniform float aspect;
uniform float ptime;
uniform float mLife;
uniform float mStretch;
uniform float mExpand;
uniform float mTwinkle;
uniform float mAdditive;
uniform float mQuant;
uniform float mFlutA;
uniform float mFlutW;
uniform int mShape;

const vec2 kTiles = vec2(12.0, 8.0);
const float kCameraDistance = 2.0;  // frame heights
const vec3 kKeyLight = vec3(-0.4472, 0.6202, 0.6202);

const int kShard = 0;
const int kChip = 1;
const int kLeaf = 2;
const int kDroplet = 3;
const int kPuff = 4;
const int kLight = 5;
const int kSpark = 6;
const int kGrain = 7;
const int kPixel = 8;

vec3 unpm(vec4 c, vec3 fallback)
{
    return c.a > 1e-3 ? c.rgb / c.a : fallback;
}

float angleOf(vec2 v)
{
    return abs(v.x) + abs(v.y) < 1e-20 ? 0.0 : atan(v.y, v.x);
}

vec4 atlasAt(vec2 tile, vec2 local)
{
    return texture(atlasTex, (tile + clamp(local, 0.02, 0.98)) / kTiles);
}

float specular(vec3 n, float power)
{
    return pow(max(dot(reflect(-kKeyLight, n), vec3(0.0, 0.0, 1.0)), 0.0), power);
}

bool finite4(vec4 v)
{
    return !any(isnan(v)) && !any(isinf(v));
}

void main()
{
    vec4 f = texture(fxTex, uv);
    vec2 P = vec2(uv.x * aspect, uv.y);
    vec2 C = vec2(0.5 * aspect, 0.5);
#ifdef FX_DEBRIS_SHAPE
    const int shape = FX_DEBRIS_SHAPE;
#else
    int shape = (mShape >= kShard && mShape <= kGrain) ? mShape : kPixel;
#endif

    vec4 front = vec4(0.0);
    vec4 back = vec4(0.0);
    vec3 glowFront = vec3(0.0);
    vec3 glowBack = vec3(0.0);
    float floorShadow = 0.0;

    // Light bounced from the effect around this pixel.
    vec4 E = 0.25 * (texture(fxTex, uv + vec2(0.05 / aspect, 0.0)) + texture(fxTex, uv - vec2(0.05 / aspect, 0.0)) +
                     texture(fxTex, uv + vec2(0.0, 0.05)) + texture(fxTex, uv - vec2(0.0, 0.05)));
    vec3 env = unpm(E, vec3(0.0)) * min(E.a + 0.15, 1.0);

    // The pieces that may draw at this pixel: those of its cell that pass the
    // same test at P, visited in piece order (later pieces lie over earlier ones).
    bool floorRow = uv.y < 0.08;
    uvec4 candidates = uvec4((1u << uint(kWordBits)) - 1u);
    if (cellsOn) candidates = uvec4(texelFetch(cellTex, ivec2((gl_FragCoord.xy - cellOrigin) / kCellSize), 0));
    uvec4 todo = uvec4(0u);
    while (any(notEqual(candidates, uvec4(0u)))) {
        int i = takeLowest(candidates);
        if (mayDrawIn(pieceReach[i], P, P, floorRow)) todo[i / kWordBits] |= 1u << uint(i % kWordBits);
    }
    while (any(notEqual(todo, uvec4(0u)))) {
        int i = takeLowest(todo);
        vec4 s1 = pieceS1[i];
        float life = s1.x;
        if (life <= 0.0) continue;  // free slots draw nothing, not even a shadow
        vec4 s0 = pieceS0[i];
        vec4 s2 = pieceS2[i];
        vec4 s3 = pieceS3[i];
        float y = s0.y;
        float z = s3.x;
        float ph = s2.y;

        // Projection: nearer pieces are bigger.
        float persp = kCameraDistance / max(kCameraDistance + z, 0.35);
        vec2 cp = C + (vec2(s0.x * aspect, y) - C) * persp;
        vec2 vP = vec2(s0.z * aspect, s0.w) * persp;
        float spd = length(vP);
        float sz0 = s2.x * persp;

        if (y - 0.03 < 0.2 && uv.y < 0.08) {
            vec2 q = vec2(P.x - cp.x, 5.0 * (P.y - 0.03));
            floorShadow = max(floorShadow, 0.5 * exp(-dot(q, q) / max(2.0 * sz0 * sz0, 1e-6)) *
                                               exp(-12.0 * max(y - 0.03, 0.0)) * (life >= 0.001 ? 1.0 : 0.0));
        }

        float ext = sz0 * (1.0 + 8.0 * mStretch * spd) * (1.0 + mExpand) * 1.7 + 0.2 * mFlutA + 1.5 * spd * lastDt;
        if (length(P - cp) > ext) continue;

        float age = (1.0 - life) * mLife;
        float endB = 1.0 - smoothstep(0.0, 0.5, life);
        float sz = max(sz0 * (1.0 + mExpand * (1.0 - life)) * (1.0 + 0.35 * endB), 1e-6);

        vec2 dp = P - cp - vec2(mFlutA / max(mFlutW, 1e-3) * sin(mFlutW * age + ph), 0.0) * persp;

        // One frame of shutter.
        float blurLen = 0.5 * spd * lastDt / max(sz, 1e-4);
        if (shape != kDroplet && shape != kSpark && spd > 1e-4) {
            vec2 e = vP / spd;
            dp -= e * dot(dp, e) * (1.0 - 1.0 / (1.0 + blurLen));
        }

        if (mQuant > 0.5) {
            float q = max(sz, 0.004);
            dp = P - (floor(cp / q) + 0.5) * q;
        }

        float a = s1.z + (mFlutW > 0.0 ? 0.7 * sin(mFlutW * age + 1.3 * ph) : 0.0);
        float tl = s3.z + (mFlutW > 0.0 ? 0.9 * sin(0.7 * mFlutW * age + ph) : 0.0);
        float fore = max(abs(cos(tl)), shape == kLeaf ? 0.38 : 0.2);
        float ca = cos(a);
        float sa = sin(a);
        vec2 l = vec2(ca * dp.x + sa * dp.y, -sa * dp.x + ca * dp.y) / sz;
        vec2 lf = vec2(l.x / fore, l.y);

        vec3 n = normalize(vec3(ca * sin(tl), sa * sin(tl), cos(tl)));
        float dif = abs(dot(n, kKeyLight));
        float backside = cos(tl) < 0.0 ? 0.62 : 1.0;

        vec2 tile = vec2(float(i % 12), float(i / 12));
        vec4 snapshot = atlasAt(tile, 0.5 * lf + 0.5);
        vec4 centre = texture(atlasTex, (tile + 0.5) / kTiles);

        float m = 0.0;
        vec4 c = vec4(0.0);
        float thick = 0.0;
        float emissive = 0.0;
        if (shape == kShard) {
            float th = angleOf(lf);
            float rr = 0.72 + 0.14 * sin(3.0 * th + ph) + 0.08 * sin(5.0 * th + 1.7 * ph);
            float r = length(lf);
            m = 1.0 - smoothstep(rr - 0.06, rr, r);
            thick = 0.35 * smoothstep(rr - 0.12 - 0.25 * (1.0 - fore), rr - 0.04, r);
            c = snapshot;
        } else if (shape == kChip) {
            float k = 3.0 + floor(3.0 * fract(0.37 * ph));
            float th = angleOf(lf) + ph;
            float rp = cos(3.14159 / k) / cos(mod(th, 6.28318 / k) - 3.14159 / k);
            float r = length(lf);
            m = 1.0 - smoothstep(0.82 * rp - 0.03, 0.82 * rp, r);
            thick = smoothstep(0.82 * rp - 0.1 - 0.35 * (1.0 - fore), 0.82 * rp - 0.02, r);
            c = snapshot;
            c.rgb += 0.3 * thick * c.a;  // a cut edge catching light
        } else if (shape == kLeaf) {
            float w = 0.42 * pow(max(1.0 - lf.y * lf.y, 0.0), 0.7);
            m = abs(lf.y) <= 1.0 ? 1.0 - smoothstep(w - 0.05, w, abs(lf.x)) : 0.0;
            thick = 0.25 * smoothstep(w - 0.1, w - 0.02, abs(lf.x));
            c = snapshot;
            c.rgb = c.rgb * (0.85 + 0.3 * smoothstep(-0.4, 0.4, lf.x)) +
                    vec3(0.12, 0.14, 0.05) * exp(-90.0 * lf.x * lf.x) * c.a;  // midrib
        } else if (shape == kDroplet) {
            vec2 e = spd > 1e-4 ? vP / spd : vec2(0.0, -1.0);
            vec2 q = vec2(dot(dp, e), e.x * dp.y - e.y * dp.x) / sz;
            q.x /= 1.0 + 8.0 * mStretch * spd + blurLen;
            m = 1.0 - smoothstep(0.85, 1.0, length(q));
            vec3 body = unpm(centre, vec3(0.6));
            vec3 nd = vec3(0.9 * q, sqrt(max(1.0 - 0.81 * dot(q, q), 0.0)));
            float fr = pow(1.0 - nd.z, 3.0);
            vec3 colour = mix(1.05 * body + 0.08, env + 0.6 * body + 0.25, fr) + vec3(1.0) * specular(nd, 50.0) * 1.6;
            c = vec4(colour, 0.85 + 0.15 * fr);
            n = nd;
            dif = 1.0;
            backside = 1.0;
        } else if (shape == kPuff) {
            float roll = age * (0.6 + 0.4 * fract(ph));
            vec2 o1 = 0.45 * vec2(cos(ph + roll), sin(ph + roll));
            vec2 o2 = 0.4 * vec2(cos(1.7 * ph - roll), sin(1.7 * ph - roll));
            m = 0.32 * (exp(-2.2 * dot(l, l)) + 0.7 * exp(-3.0 * dot(l - o1, l - o1)) +
                        0.6 * exp(-3.5 * dot(l - o2, l - o2)));
            c = vec4(unpm(atlasAt(tile, 0.15 * l + 0.5), vec3(0.5)), 1.0);
            emissive = mAdditive;
        } else if (shape == kLight) {
            float r = length(l);
            float tw = 0.55 + 0.45 * sin(ptime * (14.0 + 10.0 * fract(ph)) + 5.0 * ph);
            m = (exp(-14.0 * r * r) + 0.5 * (exp(-22.0 * abs(l.x)) * exp(-1.5 * l.y * l.y) +
                                              exp(-22.0 * abs(l.y)) * exp(-1.5 * l.x * l.x))) *
                mix(1.0, tw, mTwinkle);
            c = vec4(1.6 * mix(unpm(centre, vec3(1.0)), vec3(1.0), 0.35), 1.0);
            emissive = 1.0;
        } else if (shape == kSpark) {
            vec2 e = spd > 1e-4 ? vP / spd : vec2(0.0, 1.0);
            vec2 q = vec2(dot(dp, e), e.x * dp.y - e.y * dp.x) / sz;
            float len = 1.0 + 14.0 * mStretch * spd + blurLen;
            float along = clamp(q.x / len, -1.0, 0.3);
            m = exp(-6.0 * q.y * q.y) * smoothstep(-1.0, -0.2, along) * (1.0 - smoothstep(0.0, 0.3, q.x / len)) *
                mix(1.0, 0.7 + 0.3 * sin(30.0 * ptime + 7.0 * ph), mTwinkle);
            float cooling = smoothstep(0.0, 1.0, age / max(mLife, 1e-3));
            c = vec4(mix(1.8 * mix(unpm(centre, vec3(1.0, 0.7, 0.3)), vec3(1.0, 0.95, 0.8), 0.4),
                         vec3(1.0, 0.35, 0.08), 0.6 * cooling),
                     1.0);
            emissive = 1.0;
        } else if (shape == kGrain) {
            m = 1.0 - smoothstep(0.7, 1.0, length(l));
            c = vec4(unpm(centre, vec3(0.7)) * (0.8 + 0.4 * h(vec2(float(i), 3.0))), 1.0);
        } else {
            if (h(vec2(float(i), floor(15.0 * ptime))) < 0.18) continue;  // flicker
            vec2 lq = dp / sz;
            float mx = max(abs(lq.x), abs(lq.y));
            m = mx <= 0.7 ? 1.0 : 0.0;
            thick = mx >= 0.55 ? 0.4 : 0.0;
            c = atlasAt(tile, 0.5 * lq + 0.5);
        }

        // Lit surfaces: key light, light from the effect around and from the floor.
        if (emissive < 0.5 && shape != kDroplet) {
            vec3 albedo = unpm(c, vec3(0.5));
            float nearFloor = exp(-10.0 * max(y - 0.03, 0.0));
            vec3 bounce = unpm(texture(fxTex, vec2(uv.x, 0.04)), env) * 0.25 * nearFloor;
            vec3 colour = albedo * (0.34 + 0.8 * dif) * backside + 0.45 * env * albedo + bounce * albedo;
            colour = mix(colour, 0.55 * colour, thick);
            if (shape == kChip || shape == kPixel) colour += vec3(1.0) * specular(n, 40.0) * 0.8;
            c = vec4(min(colour, vec3(1.0)) * c.a, c.a);
        }

        c.rgb *= 0.72 + 0.56 * fract(3.17 * ph);

        if (shape == kPuff) {
            float grow = 1.0 + mExpand * (1.0 - life);
            m /= grow * grow;
        } else if (shape == kLight) {
            m += 0.18 / (1.0 + 10.0 * dot(l, l));
        }

        // The last half of life melts into a soft blob and fades.
        float blob = 0.85 * exp(-1.6 * dot(lf, lf));
        m = mix(m, min(m, blob) + 0.35 * blob, endB) * (1.0 - 0.85 * endB);

        m *= 1.0 - 0.35 * clamp(0.35 * abs(z), 0.0, 0.6);
        if (z > 0.0) c.rgb *= 1.0 - clamp(0.18 * z, 0.0, 0.45);
        m *= smoothstep(0.0, 0.3, life) / (1.0 + 0.3 * blurLen);
        if (m <= 0.001) continue;

        bool inFront = z < -0.05;
        vec3 glow = c.rgb * m * emissive;
        c *= (1.0 - emissive) * m;
        if (inFront) {
            glowFront += glow;
            front = c + front * (1.0 - c.a);
        } else {
            glowBack += glow;
            back = c + back * (1.0 - c.a);
        }
    }

    vec4 gB = vec4(glowBack, clamp(max(glowBack.r, max(glowBack.g, glowBack.b)), 0.0, 1.0));
    vec4 gF = vec4(glowFront, clamp(max(glowFront.r, max(glowFront.g, glowFront.b)), 0.0, 1.0));
    vec4 behind = back + gB * (1.0 - back.a);
    behind += vec4(0.0, 0.0, 0.0, floorShadow) * (1.0 - behind.a);
    vec4 picture = f + behind * (1.0 - f.a);
    vec4 frontLayer = front + gF * (1.0 - front.a);
    vec4 o = frontLayer + picture * (1.0 - frontLayer.a);

    if (!finite4(o)) o = finite4(f) ? f : vec4(0.0);
    o.a = clamp(o.a, 0.0, 1.0);
    o.rgb = clamp(o.rgb, vec3(0.0), vec3(o.a));
    fragColor = o;
}
