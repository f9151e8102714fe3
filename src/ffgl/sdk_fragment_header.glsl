#version 410 core
// Head of the main program's fragment stage: the output, the frame
// uniforms the plugin base sets every frame, i_uv and the host's input.
// The plugin base appends the variant defines and one float uniform per
// parameter, then the effect code.
out vec4 fragColor;
uniform vec2 resolution;
uniform float time;
uniform float deltaTime;
uniform int frame;
uniform float bpm;
uniform float phase;
in vec2 i_uv;
uniform sampler2D inputTexture;
