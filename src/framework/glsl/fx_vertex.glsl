#version 410 core
// Vertex stage of the main program of an effect that rides the generic
// inertia shift or has a vertex section: the screen quad, with i_uv scaled
// by maxUV to the visible part of the host's input texture; the inertia
// shift's one displacement for the whole picture (the body spring's,
// capped, tiny ones dropped); and the effect's own values that are the same
// for every pixel of a frame. Worked out once per vertex instead of once per
// pixel and handed on flat. The assembly defines FX_GENERIC_INERTIA and puts
// the effect's section (which defines FX_VERTEX_SECTION and
// fxVertexSection) before main.
uniform vec2 maxUV;

layout(location = 0) in vec4 vPosition;
layout(location = 1) in vec2 vUV;

out vec2 i_uv;
#if FX_GENERIC_INERTIA
uniform sampler2D inertiaField;
flat out vec2 fxInertiaShift;
#endif

void main()
{
    gl_Position = vPosition;
    i_uv = vUV * maxUV;
#if FX_GENERIC_INERTIA
    vec2 Dm = texelFetch(inertiaField, ivec2(0, 0), 0).rg;
    float len = length(Dm);
    if (len > 0.02) Dm *= 0.02 / len;
    Dm *= smoothstep(0.0015, 0.005, length(Dm));
    fxInertiaShift = Dm;
#endif
#ifdef FX_VERTEX_SECTION
    fxVertexSection();
#endif
}
