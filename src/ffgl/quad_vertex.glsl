#version 410 core
// Vertex stage of every full-target pass (fields, debris, blit): the
// screen quad's positions as given, its 0..1 texture coordinates as uv.
layout( location = 0 ) in vec4 vPosition;
layout( location = 1 ) in vec2 vUV;

out vec2 uv;

void main()
{
	gl_Position = vPosition;
	uv = vUV;
}
