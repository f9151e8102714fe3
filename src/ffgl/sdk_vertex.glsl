#version 410 core
// Vertex stage of the main program: the screen quad, with i_uv scaled by
// maxUV to the visible part of the host's input texture.
uniform vec2 maxUV;

layout( location = 0 ) in vec4 vPosition;
layout( location = 1 ) in vec2 vUV;

out vec2 i_uv;

void main()
{
	gl_Position = vPosition;
	i_uv = vUV * maxUV;
}
