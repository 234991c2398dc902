#version 450
// Television static on a copy of the frame, reproduced on 16-bit 5-6-5 values. A vertex
// colour with alpha below one half is the finished pixel; otherwise its red, green and blue
// are the integer bits ORed into the copied pixel's 5-, 6- and 5-bit fields.

layout(set = 2, binding = 0) uniform sampler2D frameCopy;

layout(location = 0) in vec2 inTexCoord;
layout(location = 1) in vec4 inColor;

layout(location = 0) out vec4 outColor;

// floor(x + 0.5): GLSL's round() leaves the direction of halves open.
uvec3 toBytes(vec3 c) {
    return uvec3(clamp(floor(c * 255.0 + 0.5), 0.0, 255.0));
}

vec3 expandFields(uint r5, uint g6, uint b5) {
    uvec3 v = uvec3((r5 << 3) | (r5 >> 2), (g6 << 2) | (g6 >> 4), (b5 << 3) | (b5 >> 2));
    return vec3(v) / 255.0;
}

void main() {
    vec4 t = texture(frameCopy, inTexCoord);
    if (inColor.a < 0.5) {
        outColor = vec4(inColor.rgb, 1.0);
        return;
    }
    uvec3 b = toBytes(t.rgb);
    // The OR stays inside each field, so no value can spill into its neighbour.
    uvec3 bits = uvec3(clamp(floor(inColor.rgb + 0.5), 0.0, 63.0));
    uint r5 = ((b.r >> 3) | bits.r) & 31u;
    uint g6 = ((b.g >> 2) | bits.g) & 63u;
    uint b5 = ((b.b >> 3) | bits.b) & 31u;
    outColor = vec4(expandFields(r5, g6, b5), 1.0);
}
