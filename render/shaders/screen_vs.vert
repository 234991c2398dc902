#version 450
// One triangle covering the whole screen, from the vertex index alone (no vertex buffer).

layout(location = 0) out vec2 outTexCoord;

void main() {
    int i = gl_VertexIndex;
    vec2 p = vec2(float((i << 1) & 2), float(i & 2));
    gl_Position = vec4(2.0 * p - 1.0, 0.0, 1.0);
    outTexCoord = vec2(p.x, 1.0 - p.y);
}
