#version 410 core
// Vertex stage of the main program of an effect that rides the generic
// inertia shift: the screen quad, with i_uv scaled by maxUV to the visible
// part of the host's input texture, and the shift's one displacement for
// the whole picture (the body spring's, capped, tiny ones dropped), worked
// out once per vertex instead of once per pixel and handed on flat.
uniform vec2 maxUV;
uniform sampler2D inertiaField;

layout( location = 0 ) in vec4 vPosition;
layout( location = 1 ) in vec2 vUV;

out vec2 i_uv;
flat out vec2 fxInertiaShift;

void main()
{
	gl_Position = vPosition;
	i_uv = vUV * maxUV;
	vec2 Dm = texelFetch(inertiaField, ivec2(0, 0), 0).rg;
	float len = length(Dm);
	if (len > 0.02) Dm *= 0.02 / len;
	Dm *= smoothstep(0.0015, 0.005, length(Dm));
	fxInertiaShift = Dm;
}
