// The unlit techniques: short fixed stage programs for effects, particle clouds, objective markers, the
// sky, water, 2-D quads and distortion, and the one that shows a missing technique on screen. Each object
// set-up starts its own program, draws in the plain vertex colour (channel 0 unlit, material from the
// vertex, black ambient) and makes the light grid reload its lights for the next lit model. None has a
// material set-up; all draw their surfaces.
#pragma once

#include "render_back/rb_state.h"

struct GfxMatrix;

// Vertex-coloured effects. Additive premultiplies the colour by the alpha; with a separate alpha texture
// map 0 gives the alpha and map 1 the colour.
template <int Additive, int SeparateAlpha> struct techVertcol
{
    static bool ObjSetup(const GfxCmdBufContext& context, const GfxMatrix* worldMat, int nSurfaces);
};

// Particle clouds tinted by code constant 17, each point expanded to a view-aligned quad. Without a world
// matrix the one the source state holds is used: the corners move with every cloud even when the object
// does not.
template <int Additive> struct techParticleCloud
{
    static bool ObjSetup(const GfxCmdBufContext& context, const GfxMatrix* worldMat, int nSurfaces);
};

// Objective markers: the texture plus a konst colour that turns towards yellow and back once a second.
struct techObjective
{
    static bool ObjSetup(const GfxCmdBufContext& context, const GfxMatrix* worldMat, int nSurfaces);
};

// The sky, pushed 100 times further out and scrolled by the material's "uvScroll" with game time; its
// alpha follows the vertex alpha, its colour does not.
template <int SeparateAlpha> struct techSky
{
    unsigned int uvScrollHash;

    // Hashes "uvScroll".
    techSky();
    constexpr explicit techSky(unsigned int hash) : uvScrollHash(hash) {}

    // Its hash is 0 until RB_HashUnlitTechniqueNames.
    static techSky instance;

    static bool ObjSetup(const GfxCmdBufContext& context, const GfxMatrix* worldMat, int nSurfaces);
};

// Dynamic water: four layers on coordinates from the vertex position, scaled and scrolled by the
// material's "waterLayerScale0/1" and "waterScroll0/1" and placed by the object's world position.
struct techOcean
{
    static constexpr int PARAM_COUNT = 4;
    static const char* const OceanParamNames[PARAM_COUNT];
    // The hashes of OceanParamNames in ascending order, and for each the index of its name, so that one
    // walk of a material's ascending constants fetches all four.
    static unsigned int paramsHash[PARAM_COUNT];
    static unsigned int sortedParamIndex[PARAM_COUNT];

    // Fills paramsHash and sortedParamIndex.
    techOcean();

    static bool ObjSetup(const GfxCmdBufContext& context, const GfxMatrix* worldMat, int nSurfaces);
};

// Custom water: two layers scrolled by "waterScroll", tinted by "waterColor", with the konst alpha
// "waterOpacity".
struct techWater
{
    static unsigned int scrollHash;  // "waterScroll"
    static unsigned int colorHash;   // "waterColor"
    static unsigned int opacityHash; // "waterOpacity"

    static bool ObjSetup(const GfxCmdBufContext& context, const GfxMatrix* worldMat, int nSurfaces);
};

// Vertex-coloured 2-D quads: the caller has loaded the 2-D matrix.
template <int SeparateAlpha> struct tech2d
{
    static bool ObjSetup(const GfxCmdBufContext& context, const GfxMatrix* worldMat, int nSurfaces);
};

// Distortion materials: black with alpha 0; what shows follows from the blend state.
struct techInvisible
{
    static bool ObjSetup(const GfxCmdBufContext& context, const GfxMatrix* worldMat, int nSurfaces);
};

// A technique whose name matches no row: its first texture pulsing between red and white once a second.
struct missingTech
{
    static bool ObjSetup(const GfxCmdBufContext& context, const GfxMatrix* worldMat, int nSurfaces);
};

extern template struct techVertcol<0, 0>;
extern template struct techVertcol<1, 0>;
extern template struct techVertcol<0, 1>;
extern template struct techParticleCloud<0>;
extern template struct techParticleCloud<1>;
extern template struct techSky<0>;
extern template struct techSky<1>;
extern template struct tech2d<0>;
extern template struct tech2d<1>;

// The water, ocean and sky name hashes; a static initialiser, before any thread starts.
void RB_HashUnlitTechniqueNames();
