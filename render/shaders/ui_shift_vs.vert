#version 450
// The fade shift's pixel quads, one instance per changed pixel: the six corners come from
// the vertex index, the pixel and its four codes from the instance. Positions are pixels of
// the 2D space, (0, 0) at its top-left corner, as in "ui_vs"; every corner samples the
// pixel's centre.

layout(set = 1, binding = 0) uniform VertexUniforms {
    vec2 size;  // width and height of the 2D coordinate space
} u;

layout(location = 0) in vec2 inPixel;  // x, y of the pixel
layout(location = 1) in vec4 inCodes;  // the four codes "ui_shift" reads

layout(location = 0) out vec2 outTexCoord;
layout(location = 1) flat out vec4 outCodes;

const vec2 kCorners[6] = vec2[6](vec2(0.0, 0.0), vec2(1.0, 0.0), vec2(1.0, 1.0), vec2(0.0, 0.0), vec2(1.0, 1.0),
                                 vec2(0.0, 1.0));

void main() {
    vec2 p = inPixel + kCorners[gl_VertexIndex % 6];
    gl_Position = vec4(2.0 * p.x / u.size.x - 1.0, 1.0 - 2.0 * p.y / u.size.y, 0.0, 1.0);
    outTexCoord = (inPixel + 0.5) / u.size;
    outCodes = inCodes;
}
