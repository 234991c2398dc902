#version 450
// Film grain from an integer hash, so that the same seed and pixel give the same grain on
// every device. The source is fetched, not filtered.

layout(set = 2, binding = 0) uniform sampler2D source;

layout(set = 3, binding = 0) uniform Uniforms {
    float strength;
    float cell;
    uint seed;
    uint pad;
} u;

layout(location = 0) out vec4 outColor;

// pcg3d; all arithmetic wraps at 32 bits.
uvec3 pcg3d(uvec3 v) {
    v = v * 1664525u + 1013904223u;
    v.x += v.y * v.z;
    v.y += v.z * v.x;
    v.z += v.x * v.y;
    v ^= v >> 16u;
    v.x += v.y * v.z;
    v.y += v.z * v.x;
    v.z += v.x * v.y;
    return v;
}

// In [-1, 1).
float grain(ivec2 c) {
    uvec3 h = pcg3d(uvec3(uint(c.x), uint(c.y), u.seed));
    return float(h.x >> 8u) / 16777216.0 + float(h.y >> 8u) / 16777216.0 - 1.0;
}

void main() {
    ivec2 pixel = ivec2(gl_FragCoord.xy);
    vec4 src = texelFetch(source, pixel, 0);

    float n;
    if (u.cell <= 1.0) {
        n = grain(pixel);
    } else {
        vec2 g = vec2(pixel) / u.cell;
        ivec2 i = ivec2(floor(g));
        vec2 f = fract(g);
        f = f * f * (3.0 - 2.0 * f);
        float g00 = grain(i);
        float g10 = grain(i + ivec2(1, 0));
        float g01 = grain(i + ivec2(0, 1));
        float g11 = grain(i + ivec2(1, 1));
        n = mix(mix(g00, g10, f.x), mix(g01, g11, f.x), f.y) * 1.4;
    }

    float luma = dot(src.rgb, vec3(0.299, 0.587, 0.114));
    float response = 0.25 + 0.75 * clamp(4.0 * luma * (1.0 - luma), 0.0, 1.0);  // strongest in mid-tones
    outColor = vec4(clamp(src.rgb + n * u.strength * response, 0.0, 1.0), src.a);
}
