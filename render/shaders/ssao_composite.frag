#version 450
// Depth-aware 4 x 4 blur of the occlusion into one pixel of the colour target, which the
// pipeline multiplies by the result.

layout(set = 2, binding = 0) uniform sampler2D occlusionTexture;
layout(set = 2, binding = 1) uniform sampler2D depthTexture;

layout(location = 0) out vec4 outColor;

void main() {
    ivec2 pixel = ivec2(gl_FragCoord.xy);
    // The occlusion is touched first: the Metal translation numbers texture slots in the order
    // the SPIR-V declares them, which is the order of first use.
    ivec2 occlusionSize = textureSize(occlusionTexture, 0);
    ivec2 depthSize = textureSize(depthTexture, 0);
    float d0 = texelFetch(depthTexture, clamp(pixel, ivec2(0), depthSize - 1), 0).r;
    if (!(d0 > 0.0)) {
        outColor = vec4(1.0);
        return;
    }
    int f = max(1, int(floor(float(depthSize.x) / float(occlusionSize.x) + 0.5)));
    ivec2 cell = pixel / f;

    float sum = 0.0;
    float total = 0.0;
    for (int y = -2; y <= 1; ++y) {
        for (int x = -2; x <= 1; ++x) {
            ivec2 q = clamp(cell + ivec2(x, y), ivec2(0), occlusionSize - 1);
            ivec2 centre = clamp(q * f + f / 2, ivec2(0), depthSize - 1);
            float d = texelFetch(depthTexture, centre, 0).r;
            float w = d > 0.0 ? exp(-abs(d - d0) / (0.05 * d0)) : 0.0;
            sum += texelFetch(occlusionTexture, q, 0).r * w;
            total += w;
        }
    }
    float ao = total > 0.0 ? sum / total : 1.0;
    outColor = vec4(ao, ao, ao, 1.0);
}
