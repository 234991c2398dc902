#version 450
// Ambient occlusion of one output pixel from a texture of view distances (0 where nothing
// was drawn), which may be a whole multiple of the output resolution.

layout(set = 2, binding = 0) uniform sampler2D depthTexture;

layout(set = 3, binding = 0) uniform Uniforms {
    vec4 frame;       // output width, output height, radius, intensity
    vec4 projection;  // focal x, focal y, centre x, centre y
    vec4 fade;        // fade start, fade end, bias constant, bias per unit depth
} u;

layout(location = 0) out vec4 outColor;

ivec2 depthSize;

float depthAt(ivec2 q) {
    return texelFetch(depthTexture, clamp(q, ivec2(0), depthSize - 1), 0).r;
}

vec3 viewPosition(ivec2 q, float e) {
    vec2 uv = (vec2(q) + 0.5) / vec2(depthSize);
    vec2 screen = uv * u.frame.xy;
    return vec3((screen - u.projection.zw) * e / u.projection.xy, e);
}

// 4 x 4 ordered-dither matrix, row by row: one rotation of the sample kernel per pixel.
const float kDither[16] = float[16](0.0, 8.0, 2.0, 10.0, 12.0, 4.0, 14.0, 6.0,
                                    3.0, 11.0, 1.0, 9.0, 15.0, 7.0, 13.0, 5.0);

void main() {
    depthSize = textureSize(depthTexture, 0);
    ivec2 pixel = ivec2(gl_FragCoord.xy);
    int f = max(1, int(floor(float(depthSize.x) / u.frame.x + 0.5)));
    ivec2 c = pixel * f + f / 2;
    float d = depthAt(c);
    if (!(d > 0.0) || d >= u.fade.y) {
        outColor = vec4(1.0);
        return;
    }

    vec3 p = viewPosition(c, d);
    float dRight = depthAt(c + ivec2(1, 0));
    float dLeft = depthAt(c - ivec2(1, 0));
    float dDown = depthAt(c + ivec2(0, 1));
    float dUp = depthAt(c - ivec2(0, 1));
    // Tangents from the side whose depth differs less, so that edges do not bend the normal.
    vec3 tx = abs(dRight - d) < abs(d - dLeft) ? viewPosition(c + ivec2(1, 0), dRight) - p
                                               : p - viewPosition(c - ivec2(1, 0), dLeft);
    vec3 ty = abs(dDown - d) < abs(d - dUp) ? viewPosition(c + ivec2(0, 1), dDown) - p
                                            : p - viewPosition(c - ivec2(0, 1), dUp);
    vec3 n = cross(tx, ty);
    float nLength = length(n);
    if (!(nLength > 0.0)) {
        outColor = vec4(1.0);
        return;
    }
    n /= nLength;
    if (dot(n, p) > 0.0) {
        n = -n;
    }

    ivec2 cell = pixel & 3;
    float angle = 6.283185307179586 * (kDither[cell.y * 4 + cell.x] + 0.5) / 16.0;
    vec3 r = vec3(cos(angle), sin(angle), 0.3);
    vec3 t = normalize(r - n * dot(r, n));
    vec3 b = cross(n, t);

    float radius = u.frame.z;
    float slope = min(abs(dRight - d), abs(d - dLeft)) + min(abs(dDown - d), abs(d - dUp));
    float bias = u.fade.z + u.fade.w * d + 1.5 * slope;

    float occluded = 0.0;
    for (int i = 0; i < 16; ++i) {
        float fi = float(i) + 0.5;
        float z = 0.15 + 0.85 * (1.0 - fi / 16.0);
        float ring = sqrt(1.0 - z * z);
        float phi = fi * 2.3999631;  // the golden angle
        float scale = 0.15 + 0.85 * (fi / 16.0) * (fi / 16.0);
        vec3 k = vec3(cos(phi) * ring, sin(phi) * ring, z) * scale;
        vec3 s = p + (t * k.x + b * k.y + n * k.z) * radius;
        if (s.z < 2.0) {
            continue;
        }
        vec2 suv = ((s.xy * u.projection.xy) / s.z + u.projection.zw) / u.frame.xy;
        if (suv.x < 0.0 || suv.x >= 1.0 || suv.y < 0.0 || suv.y >= 1.0) {
            continue;
        }
        float sd = depthAt(ivec2(suv * vec2(depthSize)));
        if (!(sd > 0.0)) {
            continue;
        }
        float range = smoothstep(0.0, 1.0, radius / abs(p.z - sd));
        if (sd <= s.z - bias) {
            occluded += range;
        }
    }

    float ao = clamp(1.0 - u.frame.w * occluded / 16.0, 0.0, 1.0);
    outColor = vec4(1.0 + (ao - 1.0) * (1.0 - smoothstep(u.fade.x, u.fade.y, d)));
}
