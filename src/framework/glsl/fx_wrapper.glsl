
// A variant of the main program defines some of these to 0 ahead of the
// code, compiling out a part that its frame's values leave unused.
#ifndef FX_LIVE_INERTIA
#define FX_LIVE_INERTIA 1
#endif
#ifndef FX_LIVE_3D
#define FX_LIVE_3D 1
#endif
#ifndef FX_LIVE_REVEAL
#define FX_LIVE_REVEAL 1
#endif

// Framework entry point: displaces the effect with the body's inertia, runs
// the effect, then finishes its colour (relief, motion reveal) and hands it
// to the screen layer, when a section above the library names one:
// `#define FX_SCREEN_LAYER fn` with vec4 fn(vec4 premultiplied, vec2 uv0).
void main()
{
    vec2 uv0 = i_uv / maxUV;
    fxUV = i_uv;
    fxUV0 = i_uv;
#if FX_GENERIC_INERTIA && FX_LIVE_INERTIA
    if (Inertia > 0.0) {
        // One displacement for the whole picture: the body spring's, from
        // the vertex stage.
        fxUV = i_uv - fxInertiaShift * Inertia * maxUV;
    }
#endif
    fxMainKiln();
#if FX_MAKE_3D && FX_LIVE_3D
    if (Studio_3D > 0.001) {
        fragColor = make3DPM(fragColor, uv0, 0.9 * Studio_3D, 0.6 * Studio_3D, 0.7 * Studio_3D);
    }
#endif
#if FX_MOTION_REVEAL && FX_LIVE_REVEAL
    if (Motion_Mode > 0.5 && Motion > 0.001) {
        float mv = smoothstep(0.02, 0.5, texture(revealField, i_uv).r);
        fragColor = mix(srcPM(uv0), fragColor, mix(1.0, mv, Motion));
    }
#endif
#ifdef FX_SCREEN_LAYER
    fragColor = FX_SCREEN_LAYER(fragColor, uv0);
#endif
}
