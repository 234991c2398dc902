#version 450
// A plain lit model. Nothing draws with it at present; kept so that the table stays complete.

layout(set = 1, binding = 0) uniform VertexUniforms {
    mat4 mvp;
    vec4 lightDir;
    vec4 params;  // x: ambient share
} u;

layout(location = 0) in vec3 inPosition;
layout(location = 1) in vec3 inNormal;
layout(location = 2) in vec2 inTexCoord;

layout(location = 0) out vec2 outTexCoord;
layout(location = 1) out float outLight;

void main() {
    gl_Position = u.mvp * vec4(inPosition, 1.0);
    float lambert = max(dot(normalize(inNormal), normalize(u.lightDir.xyz)), 0.0);
    outLight = clamp(u.params.x + (1.0 - u.params.x) * lambert, 0.0, 1.0);
    outTexCoord = inTexCoord;
}
