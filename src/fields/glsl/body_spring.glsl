#version 410 core
// One damped spring for the whole body, on a 2 x 1 state target. Both
// texels add up the partial sums to the body's mean velocity and step the
// spring with the change of that velocity; texel 0 keeps the spring
// (displacement, spring velocity), texel 1 the mean velocity it saw and the
// clamped acceleration that drove it. A non-finite value is stored as 0.
out vec4 fragColor;

uniform sampler2D sumsTex;   // partial sums: rg sum w v, b sum w
uniform sampler2D stateTex;  // latest state
uniform float dt;
uniform float warm;
uniform float inertia;

vec4 finiteOrZero(vec4 v)
{
    return mix(v, vec4(0.0), bvec4(vec4(isnan(v)) + vec4(isinf(v))));
}

void main()
{
    ivec2 n = textureSize(sumsTex, 0);
    vec3 sum = vec3(0.0);
    for (int j = 0; j < n.y; ++j)
        for (int i = 0; i < n.x; ++i) sum += texelFetch(sumsTex, ivec2(i, j), 0).rgb;
    vec2 vbar = sum.z > 1e-3 ? sum.xy / sum.z : vec2(0.0);

    vec4 spring = finiteOrZero(texelFetch(stateTex, ivec2(0, 0), 0));  // displacement, spring velocity
    vec4 seen = finiteOrZero(texelFetch(stateTex, ivec2(1, 0), 0));    // previous mean velocity, acceleration

    vec2 acc = clamp((vbar - seen.rg) / dt, -6.0, 6.0) * warm;
    const float k = 101.0;
    float c = 2.0 * 0.35 * sqrt(k);
    vec2 sv = spring.ba + (-k * spring.rg - c * spring.ba - 3.0 * acc * inertia) * dt;
    vec2 D = clamp(spring.rg + sv * dt, -0.08, 0.08);

    vec4 state = gl_FragCoord.x < 1.0 ? vec4(D, sv) * warm : vec4(vbar, acc);
    fragColor = finiteOrZero(state);
}
