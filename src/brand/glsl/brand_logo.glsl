
// The brand logo: placed by an effect beside its text, or anchored to the
// screen by brandScreen. A variant of the main program defines FX_LIVE_LOGO
// to 0 while no logo picture is shown (brandLogoInfo.x is 0 then): every
// logo function below draws nothing, and its sampling is compiled out.
#ifndef FX_LIVE_LOGO
#define FX_LIVE_LOGO 1
#endif

bool brandHasLogo() { return FX_LIVE_LOGO != 0 && brandLogoInfo.x > 0.5; }

bool brandWithText()
{
    return brandHasLogo() && int(brandLogoInfo.z + 0.5) == 1;
}

float brandLogoAsp() { return max(brandLogoInfo.y, 0.05); }

// q runs 0..1 over the logo box, y up. The level is always explicit: the
// logo is sampled inside per-pixel branches, where derivatives are undefined.
vec4 brandLogoPML(vec2 q, float lod)
{
    // Written as an inside test so that a NaN position counts as outside.
    bool inside = q.x >= 0.0 && q.x <= 1.0 && q.y >= 0.0 && q.y <= 1.0;
    if (!brandHasLogo() || !inside) return vec4(0.0);
    return textureLod(brandLogo, vec2(q.x, 1.0 - q.y), lod) * brandLogoInfo.w;
}

// Mip level for a logo box h tall: texture height over on-screen pixels.
float brandLogoLod(float h)
{
    return max(0.0, log2(max(brandLogoPos.w, 1.0) / max(h * resolution.y, 1.0)));
}

vec4 brandLogoPM(vec2 q) { return brandLogoPML(q, 0.0); }

vec4 brandLogoAt(vec2 P, vec2 org, float h)
{
    return brandLogoPML((P - org) / vec2(h * brandLogoAsp(), h), brandLogoLod(h));
}

// Room a "With Text" logo takes left of a line of height h.
float brandLogoGap(float h)
{
    return brandWithText() ? h * 1.25 * brandLogoPos.z * brandLogoAsp() + h * 0.35 : 0.0;
}

vec4 brandLogoBeside(vec2 P, vec2 textOrg, float h)
{
    if (!brandWithText()) return vec4(0.0);
    float lh = h * 1.25 * brandLogoPos.z;
    vec2 corner = vec2(textOrg.x - brandLogoGap(h), textOrg.y + (h - lh) * 0.5)
                + brandLogoPos.xy * h * 3.0;
    return brandLogoAt(P, corner, lh);
}

vec4 brandLogoAfter(vec2 P, vec2 textOrg, float h, float textW)
{
    if (!brandWithText()) return vec4(0.0);
    float lh = h * 1.25 * brandLogoPos.z;
    vec2 corner = vec2(textOrg.x + textW + h * 0.35, textOrg.y + (h - lh) * 0.5)
                + brandLogoPos.xy * h * 3.0;
    return brandLogoAt(P, corner, lh);
}
