#version 410 core
// Shared head of the debris programs: the quad's uv, the output and the hash
// every random choice of the debris is drawn from.
in vec2 uv;
layout(location = 0) out vec4 fragColor;

float h(vec2 p)
{
    p = fract(p * vec2(123.34, 456.21));
    p += dot(p, p + 45.32);
    return fract(p.x * p.y);
}
