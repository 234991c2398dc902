// Shared body of the four 3D batch fragment shaders. The including file defines
// V3DE_DEPTH_OUTPUT to add the linear depth target and V3DE_MULTISAMPLE for multisampled
// targets (per-sample colour key, centroid inputs, an output sample mask).

layout(set = 2, binding = 0) uniform sampler2D texMain;
layout(set = 2, binding = 1) uniform sampler2D texEnvironment;

// The Metal translation numbers buffer slots in the order the SPIR-V declares its resources;
// the uniform block must come first (slot 0), the lights second (slot 1).
layout(set = 3, binding = 0) uniform FragmentUniforms {
    vec4 fog;       // start, end, enabled, sample count
    vec4 fogColor;  // red, green, blue, un-premultiply flag
    vec4 flags;     // colour key, texture alpha, environment map, greyscale
} u;

struct Light {
    vec4 position;   // x, y, z, squared range
    vec4 direction;  // x, y, z, squared inner radius
    vec4 color;      // red, green, blue, intensity
    vec4 radii;      // outer radius, inner radius, 0, 0
};

layout(std430, set = 2, binding = 2) readonly buffer Lights {
    Light lights[];
};

#ifdef V3DE_MULTISAMPLE
#define V3DE_INTERPOLATION centroid
#else
#define V3DE_INTERPOLATION
#endif

layout(location = 0) V3DE_INTERPOLATION in vec2 inTexCoord;
layout(location = 1) V3DE_INTERPOLATION in vec2 inTexCoord2;
layout(location = 2) V3DE_INTERPOLATION in vec4 inColor;
layout(location = 3) V3DE_INTERPOLATION in float inDepth;
layout(location = 4) V3DE_INTERPOLATION in vec3 inViewPosition;
layout(location = 5) V3DE_INTERPOLATION in vec3 inNormal;
layout(location = 6) V3DE_INTERPOLATION in vec4 inAmbient;
layout(location = 7) flat in vec2 inLightRange;  // first light, light count

layout(location = 0) out vec4 outColor;
#ifdef V3DE_DEPTH_OUTPUT
layout(location = 1) out float outLinearDepth;
#endif

vec3 grey(vec3 c) {
    return vec3(dot(c, vec3(0.299, 0.587, 0.114)));
}

// Channels approach 1 without clipping; values up to 0.75 are unchanged.
vec3 softSaturate(vec3 x) {
    return min(x, vec3(0.75)) + (vec3(1.0) - exp(-max(x - vec3(0.75), vec3(0.0)) / 0.25)) * 0.25;
}

// Defined after main: the SPIR-V compiler declares resources in the order the function
// bodies first use them, and main must use the uniform block before the lights are touched.
vec3 enhancedLighting();

void main() {
    // Every filtered lookup happens here, before any fragment can be discarded.
    vec4 t = texture(texMain, inTexCoord);
    vec4 environment = texture(texEnvironment, inTexCoord2);

#ifdef V3DE_MULTISAMPLE
    int sampleMask = gl_SampleMaskIn[0];
    if (u.flags.x > 0.5) {
        int kept = 0;
        int counter = 0;
        vec4 sum = vec4(0.0);
        int samples = min(int(u.fog.w), 32);
        for (int i = 0; i < samples; ++i) {
            if ((gl_SampleMaskIn[0] & (1 << i)) == 0) {
                continue;
            }
            vec4 s = textureLod(texMain, interpolateAtSample(inTexCoord, i), 0.0);
            if (s.a >= 0.5) {
                kept |= 1 << i;
                sum += s;
                counter += 1;
            }
        }
        if (kept == 0) {
            discard;
        }
        if (t.a < 0.5) {
            t = sum / float(max(counter, 1));
        }
        if (u.fogColor.w > 0.5) {
            t.rgb = min(t.rgb / max(t.a, 0.5), vec3(1.0));
        }
        sampleMask = kept;
    }
    gl_SampleMask[0] = sampleMask;
#else
    if (u.flags.x > 0.5 && t.a < 0.5) {
        discard;
    }
#endif

    vec3 diffuse = inLightRange.y > 0.5 ? enhancedLighting() : inColor.rgb;

    if (u.flags.w > 0.5) {
        t.rgb = grey(t.rgb);
        diffuse = grey(diffuse);
    }
    vec3 rgb = t.rgb * diffuse;
    if (u.flags.z > 0.5) {
        rgb *= u.flags.w > 0.5 ? grey(environment.rgb) : environment.rgb;
    }
    float alpha = u.flags.y > 0.5 ? t.a * inColor.a : inColor.a;
    if (u.fog.z > 0.5) {
        float f = clamp((u.fog.y - inDepth) / (u.fog.y - u.fog.x), 0.0, 1.0);
        rgb = u.fogColor.rgb * (1.0 - f) + rgb * f;
    }
    outColor = vec4(rgb, alpha);
#ifdef V3DE_DEPTH_OUTPUT
    outLinearDepth = inDepth;
#endif
    // Depth tests behave like a 24-bit depth buffer although the target holds 32-bit floats.
    gl_FragDepth = roundEven(gl_FragCoord.z * 16777216.0) * 5.9604644775390625e-08;
}

vec3 enhancedLighting() {
    vec3 n = inNormal;
    float len = length(n);
    if (len > 0.000001) {
        n /= len;
    }
    vec3 sum = inAmbient.rgb;
    int first = int(inLightRange.x);
    int count = int(inLightRange.y);
    for (int i = first; i < first + count; ++i) {
        Light light = lights[i];
        vec3 d = inViewPosition - light.position.xyz;
        float dist2 = dot(d, d);
        if (!(dist2 <= light.position.w)) {
            continue;
        }
        float attenuation = 1.0;
        if (light.direction.w < dist2) {
            float span = light.radii.x - light.radii.y;
            // A light whose outer radius does not exceed its inner one ends at the inner
            // radius instead of dividing by zero.
            attenuation = span > 0.0 ? 1.0 - (sqrt(dist2) - light.radii.y) / span : 0.0;
        }
        float s = -dot(n, light.direction.xyz) * light.color.w * attenuation;
        if (s > 0.0) {
            sum += light.color.rgb * s;
        }
    }
    return softSaturate(sum);
}
