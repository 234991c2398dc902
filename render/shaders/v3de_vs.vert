#version 450
// 3D batches: the CPU pass already projected every vertex, so everything passes through.

layout(location = 0) in vec4 inClipPosition;
layout(location = 1) in vec2 inTexCoord;
layout(location = 2) in vec4 inColor;
layout(location = 3) in float inDepth;
layout(location = 4) in vec2 inTexCoord2;
layout(location = 5) in vec3 inViewPosition;
layout(location = 6) in vec3 inNormal;
layout(location = 7) in vec4 inAmbient;
layout(location = 8) in vec2 inLightRange;  // first light, light count

layout(location = 0) out vec2 outTexCoord;
layout(location = 1) out vec2 outTexCoord2;
layout(location = 2) out vec4 outColor;
layout(location = 3) out float outDepth;
layout(location = 4) out vec3 outViewPosition;
layout(location = 5) out vec3 outNormal;
layout(location = 6) out vec4 outAmbient;
layout(location = 7) flat out vec2 outLightRange;

void main() {
    gl_Position = inClipPosition;
    outTexCoord = inTexCoord;
    outTexCoord2 = inTexCoord2;
    outColor = inColor;
    outDepth = inDepth;
    outViewPosition = inViewPosition;
    outNormal = inNormal;
    outAmbient = inAmbient;
    outLightRange = inLightRange;
}
