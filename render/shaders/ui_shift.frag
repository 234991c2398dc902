#version 450
// The fade shift on 16-bit 5-6-5 values. The flat vertex colour carries four 24-bit codes,
// one per channel: bits 0-15 a mask, bits 16-21 the shift plus 32, bit 22 "read the pixel to
// the left". The pixel's value is the OR of every non-empty code's masked, shifted source.

layout(set = 2, binding = 0) uniform sampler2D frameCopy;

layout(set = 3, binding = 0) uniform ShiftUniforms {
    vec2 texel;  // horizontal step of one source pixel in texture coordinates, and 0
} u;

layout(location = 0) in vec2 inTexCoord;
layout(location = 1) flat in vec4 inCodes;

layout(location = 0) out vec4 outColor;

uint pack565(vec3 c) {
    uvec3 b = uvec3(clamp(floor(c * 255.0 + 0.5), 0.0, 255.0));
    return ((b.r >> 3) << 11) | ((b.g >> 2) << 5) | (b.b >> 3);
}

void main() {
    // Both sources are read up front so that every lookup stays in uniform control flow.
    uint here = pack565(texture(frameCopy, inTexCoord).rgb);
    uint left = pack565(texture(frameCopy, inTexCoord - vec2(u.texel.x, 0.0)).rgb);

    uint value = 0u;
    for (int k = 0; k < 4; ++k) {
        uint code = uint(clamp(floor(inCodes[k] + 0.5), 0.0, 16777215.0));
        uint mask = code & 0xFFFFu;
        if (mask == 0u) {
            continue;
        }
        int shift = int((code >> 16) & 63u) - 32;
        uint v = (code & (1u << 22)) != 0u ? left : here;
        uint shifted;
        if (shift >= 0) {
            shifted = v << uint(shift);
        } else if (shift > -32) {
            shifted = v >> uint(-shift);
        } else {
            shifted = 0u;  // a shift by the full word width is undefined; every bit leaves
        }
        value |= shifted & mask;
    }

    uint r5 = (value >> 11) & 31u;
    uint g6 = (value >> 5) & 63u;
    uint b5 = value & 31u;
    uvec3 e = uvec3((r5 << 3) | (r5 >> 2), (g6 << 2) | (g6 >> 4), (b5 << 3) | (b5 >> 2));
    outColor = vec4(vec3(e) / 255.0, 1.0);
}
