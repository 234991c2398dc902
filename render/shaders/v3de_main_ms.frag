#version 450
#extension GL_GOOGLE_include_directive : require
// The 3D shading of multisampled targets.

#define V3DE_MULTISAMPLE
#include "v3de_fragment.glsl"
