#version 450
#extension GL_GOOGLE_include_directive : require
// The 3D shading of multisampled targets, with the view distance as a second target.

#define V3DE_DEPTH_OUTPUT
#define V3DE_MULTISAMPLE
#include "v3de_fragment.glsl"
