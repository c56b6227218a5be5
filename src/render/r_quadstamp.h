// Quad stamps: textured squares around a point, their image picked from the material's sprite atlas by a
// frame fraction, written into the frame's code mesh with one draw surface per request. The caller
// brackets them with R_BeginCodeMeshVerts and R_EndCodeMeshVerts.
#pragma once

#include "render/r_codemesh.h"

struct Material;

struct renderQuad_t
{
    float pos[4];   // the first three are the centre
    float rotation; // degrees
    float radius;   // half the side, in world units
    float lifeFrac; // 0..1, the atlas frame
};

// A parabolic sine and cosine of x radians, exact at every quarter turn and within about 0.06 elsewhere.
void really_fast_sincos(float x, float& s, float& c);
// Two 16-bit indices in the order the index array holds them.
r_double_index_t PackTwoShorts(uint16_t first, uint16_t second);

// An atlas frame's texture rectangle.
struct QuadStampFrame
{
    float s0, t0, s1, t1;
};
QuadStampFrame R_QuadStampFrame(const Material* material, int frame);

void R_GenerateQuadStampCodeMeshVerts(Material* material, const float* angles, const float* origin,
                                      float worldRadius, const unsigned char* rgbaColor, float frameFrac);
void R_GenerateQuadStampCodeMeshVertsArray(Material* material, renderQuad_t* quads, int numQuads,
                                           float (*viewAxis)[3]);
void R_BuildQuadStampCodeMeshVerts(Material* material, const float (*viewAxis)[3], const float* origin,
                                   const float* left, const float* up, const unsigned char* rgbaColor,
                                   float s0, float t0, float s1, float t1);
