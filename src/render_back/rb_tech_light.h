// What the technique set-ups share to connect an object to the pipe's transform and lighting: the
// object's position and normal matrices, the far-pushed sky matrix, the particle-cloud billboard
// matrices, omni lights for the dynamic lights, the lit-model lighting, the object fog rule, and the
// shadow-cookie caster technique.
#pragma once

#include "render_back/rb_state.h"

struct GfxMatrix;

// Position and normal matrix 0 from the world matrix and the view; a null matrix keeps the loaded ones
// (the world matrix is unchanged).
void set_worldmat(GfxCmdBufSourceState* source, const GfxMatrix* worldMat);
// As set_worldmat with the view-space result scaled by 100: the same screen position, 100 times as far.
void set_worldmat_infinitely_far(GfxCmdBufSourceState* source, const GfxMatrix* worldMat);
// Position matrices 0, 3, 6 and 9: the object's matrix moved in view x and y to the four corners given
// by code constant 55; worldMat must not be null.
void SetupParticleCloudMatrices(GfxCmdBufSourceState* source, const GfxMatrix* worldMat);
// Loads hardware light `lightid` (a light mask bit) as an omni light at a world origin.
void SetOmniLight(GfxCmdBufSourceState* source, const float* origin, const float* color, float radius,
                  int lightid);
// The enabled dynamic lights, packed in order into hardware lights 4 to 7; returns lightMask with their
// bits added.
unsigned int SetDLights(GfxCmdBufSourceState* source, unsigned int lightMask);
// Channel 0 lit by the light grid (with the ambient boost) and the enabled dynamic lights.
void R_SetLitModelLighting(GfxCmdBufSourceState* source, float ambientBoost);
// A fogged object turns exponential fog on when the frame has fog and the blend state allows it; an
// unfogged one turns fog off until the next fogged object.
void R_SetObjectFog(bool fogged);

// The shadow-cookie casters: flat grey, from 255 at fade 0 down to 128 at fade 1, without fog.
struct techModelShadowCaster
{
    static bool MatSetup(const GfxCmdBufContext& context);
    static bool ObjSetup(const GfxCmdBufContext& context, const GfxMatrix* worldMat, int nSurfaces);
};
