#version 450
// Fragment half of the plain lit model.

layout(set = 2, binding = 0) uniform sampler2D tex;

layout(set = 3, binding = 0) uniform FragmentUniforms {
    vec4 params;  // x above one half: cut out transparent texels
} u;

layout(location = 0) in vec2 inTexCoord;
layout(location = 1) in float inLight;

layout(location = 0) out vec4 outColor;

void main() {
    vec4 t = texture(tex, inTexCoord);
    if (u.params.x > 0.5 && t.a < 0.5) {
        discard;
    }
    outColor = vec4(t.rgb * inLight, 1.0);
}
