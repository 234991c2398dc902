#version 450
// Untextured 2D shapes: the vertex colour as it stands, alpha included.

layout(location = 1) in vec4 inColor;

layout(location = 0) out vec4 outColor;

void main() {
    outColor = inColor;
}
