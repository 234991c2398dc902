#version 450
// 2D interface vertices: positions in pixels of the 2D space, (0, 0) at its top-left corner.

layout(set = 1, binding = 0) uniform VertexUniforms {
    vec2 size;  // width and height of the 2D coordinate space
} u;

layout(location = 0) in vec2 inPosition;
layout(location = 1) in vec2 inTexCoord;
layout(location = 2) in vec4 inColor;

layout(location = 0) out vec2 outTexCoord;
layout(location = 1) out vec4 outColor;

void main() {
    gl_Position = vec4(2.0 * inPosition.x / u.size.x - 1.0, 1.0 - 2.0 * inPosition.y / u.size.y, 0.0, 1.0);
    outTexCoord = inTexCoord;
    outColor = inColor;
}
