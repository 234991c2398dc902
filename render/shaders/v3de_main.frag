#version 450
#extension GL_GOOGLE_include_directive : require
// The 3D shading of single-sampled targets.

#include "v3de_fragment.glsl"
