#version 450
// The fade shift's pixel quads, one instance per changed pixel: the six corners come from
// the vertex index; the instance gives the pixel's index and its pattern, whose four codes
// "ui_shift" reads come from the code table. Positions are pixels of the 2D space, (0, 0) at
// its top-left corner, as in "ui_vs"; every corner samples the pixel's centre.

layout(std430, set = 0, binding = 0) readonly buffer Codes {
    uvec4 rows[];  // two per pattern: inside a row, and at the start of a row
} codes;

layout(set = 1, binding = 0) uniform VertexUniforms {
    vec2 size;      // width and height of the 2D coordinate space
    uint width;     // the shift's row length, for its pixel indices
    uint codeRows;  // rows in the code table
} u;

layout(location = 0) in uvec2 inPixel;  // pixel index, pattern

layout(location = 0) out vec2 outTexCoord;
layout(location = 1) flat out vec4 outCodes;

const vec2 kCorners[6] = vec2[6](vec2(0.0, 0.0), vec2(1.0, 0.0), vec2(1.0, 1.0), vec2(0.0, 0.0), vec2(1.0, 1.0),
                                 vec2(0.0, 1.0));

void main() {
    uint width = max(u.width, 1u);
    uint x = inPixel.x % width;
    uint row = inPixel.y * 2u + (x == 0u ? 1u : 0u);
    // A row past the table (which the upload never makes) reads as no codes.
    uvec4 c = row < u.codeRows ? codes.rows[row] : uvec4(0u);
    vec2 pixel = vec2(float(x), float(inPixel.x / width));
    vec2 p = pixel + kCorners[gl_VertexIndex % 6];
    gl_Position = vec4(2.0 * p.x / u.size.x - 1.0, 1.0 - 2.0 * p.y / u.size.y, 0.0, 1.0);
    outTexCoord = (pixel + 0.5) / u.size;
    outCodes = vec4(c);
}
