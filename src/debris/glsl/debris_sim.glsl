// Debris simulation: one fragment per piece, drawn once into the four 96 x 1
// state targets: output 0 (fragColor) position and velocity, 1 life,
// gravity, angle and spin, 2 size, phase seed, spawned flag and life scale,
// 3 depth, depth velocity, tilt and tilt speed. Positions are uv (y up);
// sizes are picture heights. A piece whose new state is not finite in every
// component is written as all zeros: a free slot.

layout(location = 1) out vec4 outS1;
layout(location = 2) out vec4 outS2;
layout(location = 3) out vec4 outS3;

uniform sampler2D fxTex;      // the effect's picture this frame
uniform sampler2D s0Tex;
uniform sampler2D s1Tex;
uniform sampler2D s2Tex;
uniform sampler2D s3Tex;
uniform sampler2D physTex;    // rg body velocity
uniform sampler2D fieldTex;   // r mask, g soft, b wide
uniform sampler2D motionTex;  // r motion history
uniform float useMotion;
uniform float dt;
uniform float amount;
uniform float inertia;
uniform float seed;
uniform float aspect;

uniform float mG;
uniform float mTau;
uniform float mInherit;
uniform float mPop;
uniform float mSpin;
uniform float mLife;
uniform float mSizeMin;
uniform float mSizeMax;
uniform float mSpawn;
uniform float mDrip;
uniform float mTurb;
uniform float mSizeBy;
uniform float mRest;
uniform float mFric;
uniform float mCollide;
uniform float mFloor;

const float kGradStep = 0.004;

bool finite4(vec4 v)
{
    return !any(isnan(v)) && !any(isinf(v));
}

// Gradient of the wide mask around p, in uv steps of kGradStep.
vec2 wideGradient(vec2 p)
{
    return vec2(texture(fieldTex, p + vec2(kGradStep, 0.0)).b - texture(fieldTex, p - vec2(kGradStep, 0.0)).b,
                texture(fieldTex, p + vec2(0.0, kGradStep)).b - texture(fieldTex, p - vec2(0.0, kGradStep)).b);
}

void main()
{
    int i = int(gl_FragCoord.x);
    float fi = float(i);
    vec4 s0 = texelFetch(s0Tex, ivec2(i, 0), 0);
    vec4 s1 = texelFetch(s1Tex, ivec2(i, 0), 0);
    vec4 s2 = texelFetch(s2Tex, ivec2(i, 0), 0);
    vec4 s3 = texelFetch(s3Tex, ivec2(i, 0), 0);

    vec2 pos = s0.xy;
    vec2 vel = s0.zw;
    float life = s1.x;
    float grav = s1.y;
    float angle = s1.z;
    float spin = s1.w;
    float size = s2.x;
    float phase = s2.y;
    float spawned = 0.0;
    float lifeScale = s2.w > 0.1 ? s2.w : 1.0;
    float z = s3.x;
    float vz = s3.y;
    float tilt = s3.z;
    float tiltSpeed = s3.w;

    float sizeMid = 0.5 * (mSizeMin + mSizeMax);

    if (life > 0.0) {
        // Drag and gravity, solved exactly over dt.
        float tau = mTau * clamp(size / max(sizeMid, 1e-4), 0.35, 2.8);
        float k = exp(-dt / tau);
        vec2 g = vec2(0.0, -grav * tau);
        pos = pos + g * dt + (vel - g) * tau * (1.0 - k);
        vel = g + (vel - g) * k;

        vel += vec2(h(vec2(fi, seed)) - 0.5, h(vec2(seed, fi + 5.0)) - 0.5) * mTurb *
               vec2(1.0 / aspect, 1.0) * sqrt(dt) * 4.0;

        // The body: pieces at its depth bounce off its moving surface.
        float age = (1.0 - life) * mLife;
        if (mCollide > 0.0 && age > 0.08 && abs(z) < 0.28 && texture(fieldTex, pos).r > 0.5) {
            vec2 gn = wideGradient(pos);
            vec2 gP = vec2(gn.x / aspect, gn.y);
            float gLen = length(gP);
            if (gLen > 1e-6) {
                vec2 n = -gP / gLen;
                vec2 vP = vec2(vel.x * aspect, vel.y);
                vec2 bP = 1.6 * texture(physTex, pos).rg;
                bP.x *= aspect;
                vec2 vr = vP - bP;
                float vn = dot(vr, n);
                if (vn < 0.0) {
                    vec2 vt = vr - vn * n;
                    float r = mRest * mCollide;
                    float f = mFric * mCollide;
                    vr = -r * vn * n + vt * (1.0 - f);
                    spin += (vt.x * n.y - vt.y * n.x) * 40.0 * f;
                    tiltSpeed += abs(vn) * 6.0 * f;
                    vec2 nv = bP + vr;
                    vel = vec2(nv.x / aspect, nv.y);
                }
                pos += vec2(n.x / aspect, n.y) *
                       (max((texture(fieldTex, pos).g - 0.5) * 0.03, 0.0) + 0.004) * mCollide;
            }
        }

        // The floor, for pieces that fall.
        if (mFloor > 0.5 && mCollide > 0.0 && grav > 0.05) {
            float fy = 0.03 + 0.5 * size;
            if (pos.y < fy) {
                pos.y = fy;
                if (vel.y < 0.0) {
                    vel.y = -vel.y * mRest;
                    if (vel.y < 0.06) vel.y = 0.0;
                    vel.x *= 1.0 - 0.7 * mFric;
                    spin *= 0.4;
                    tiltSpeed *= 0.3;
                }
                vel.x *= exp(-6.0 * dt * mFric);
                tilt += (3.14159 * floor(tilt / 3.14159 + 0.5) - tilt) * 0.25;
            }
        }

        // The sides of the frame.
        if (mCollide > 0.0) {
            if (pos.x < 0.0 && vel.x < 0.0) {
                pos.x = 0.0;
                vel.x = -vel.x * mRest;
            }
            if (pos.x > 1.0 && vel.x > 0.0) {
                pos.x = 1.0;
                vel.x = -vel.x * mRest;
            }
        }

        vz *= k;
        z = clamp(z + vz * dt, -1.1, 3.0);
        angle += spin * dt;
        spin *= exp(-dt / 1.5);
        tilt += tiltSpeed * dt;
        tiltSpeed *= exp(-dt / 2.0);

        life -= dt / (mLife * lifeScale);
        if (pos.x <= -0.2 || pos.x >= 1.2 || pos.y <= -0.2 || pos.y >= 1.35) life = 0.0;
    } else if (h(vec2(fi, seed)) < min(amount * 0.6 * mSpawn, 0.95)) {
        for (int kc = 0; kc < 24; ++kc) {
            float fk = float(kc);
            vec2 c = vec2(h(vec2(1.37 * fi + fk, 1.1 * seed)), h(vec2(2.11 * fk + fi, 1.7 * seed + 3.0)));
            vec2 bv = 1.6 * texture(physTex, c).rg;
            float spd = length(bv * vec2(aspect, 1.0));
            float edge = 1.0 - 2.0 * abs(texture(fieldTex, c).b - 0.5);
            float motion = useMotion > 0.5 ? texture(motionTex, c).r : 1.0;
            if (edge < 0.35 || motion < 0.3 || texture(fxTex, c).a < 0.6) continue;

            vec2 gn = wideGradient(c);
            float gLen = length(gn);
            vec2 nout = gLen > 1e-5 ? -gn / gLen : vec2(0.0);

            bool drip = mDrip > 0.0 && nout.y < -0.55 && spd < 0.15;
            if (spd < 0.15 && !drip) continue;
            if (drip && h(vec2(fi + 3.0, 2.3 * seed)) > 0.25) continue;

            vec4 hh = vec4(h(vec2(fi, seed + 7.0)), h(vec2(fi + 9.0, seed)), h(vec2(seed, 3.0 * fi)),
                           h(vec2(0.7 * seed, fi + 11.0)));
            float strong = smoothstep(0.15, 1.2, spd);

            pos = c;
            vec2 inherited = bv * mInherit * inertia;
            if (drip) {
                vel = vec2(0.0, -0.05);
                vz = 0.0;
            } else {
                vel = inherited + nout * mPop * (0.6 + 0.8 * hh.z) * (0.5 + strong) * vec2(1.0 / aspect, 1.0) * inertia +
                      (hh.xy - 0.5) * vec2(0.14 / aspect, 0.14) * (0.5 + strong);
                vz = (hh.w - 0.5) * 2.0 * (1.8 * mPop + 0.15) * (0.4 + strong) * inertia;
            }
            z = 0.0;
            life = 1.0;
            grav = (mG >= 0.0 && mG < 0.5) ? 0.02 + 0.12 * hh.x : mG * (0.8 + 0.4 * hh.x);
            angle = 0.0;
            spin = (hh.y - 0.5) * 2.0 * mSpin * (0.5 + strong);
            tilt = 0.0;
            tiltSpeed = (hh.z - 0.5) * 2.0 * (1.2 * mSpin + 0.4) * (0.4 + strong);

            float target = mSizeBy >= 0.0 ? mSizeMax : mSizeMin;
            size = mix(sizeMid, target, strong * abs(mSizeBy)) * (0.65 + 0.7 * hh.z) * exp((hh.w - 0.5) * 1.9);
            size = clamp(size, 0.4 * mSizeMin, 2.0 * mSizeMax);

            // Light pieces are flung harder, heavy ones lag behind the body.
            float mass = clamp(size / max(sizeMid, 1e-4), 0.4, 2.5);
            if (!drip)
                vel = (vel - inherited) / sqrt(mass) + inherited * (0.7 + 0.6 * fract(5.3 * hh.y));

            lifeScale = 0.6 + 0.8 * fract(7.31 * hh.x + hh.w);
            phase = 97.0 * hh.x;
            spawned = 1.0;
            break;
        }
    }

    vec4 o0 = vec4(pos, vel);
    vec4 o1 = vec4(max(life, 0.0), grav, angle, spin);
    vec4 o2 = vec4(size, phase, spawned, lifeScale);
    vec4 o3 = vec4(z, vz, tilt, tiltSpeed);
    if (!(finite4(o0) && finite4(o1) && finite4(o2) && finite4(o3))) {
        o0 = vec4(0.0);
        o1 = vec4(0.0);
        o2 = vec4(0.0);
        o3 = vec4(0.0);
    }
    fragColor = o0;
    outS1 = o1;
    outS2 = o2;
    outS3 = o3;
}
