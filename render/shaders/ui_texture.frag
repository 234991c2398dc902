#version 450
// 2D pictures and text: transparent texels are cut out, no vertex-colour modulation.

layout(set = 2, binding = 0) uniform sampler2D tex;

layout(location = 0) in vec2 inTexCoord;

layout(location = 0) out vec4 outColor;

void main() {
    vec4 t = texture(tex, inTexCoord);
    if (t.a < 0.5) {
        discard;
    }
    outColor = vec4(t.rgb, 1.0);
}
