// The lit-model techniques: models lit per vertex by the light grid and the dynamic lights through colour
// channel 0, their one texture layer modulated by that lighting. Each option set is its own class.
#pragma once

#include "render_back/rb_state.h"

#include <cstdint>

struct GfxMatrix;

// Hash of the material constant "ambientBoost", 0 until RB_TechModelStaticInit.
extern uint32_t ambientBoostHash;

// Computes ambientBoostHash; a static initialiser, before any thread starts.
void RB_TechModelStaticInit();

// Fade (code constant 19 scales the alpha), vertex colour (the material colour of channel 0 is the
// vertex's, else white), ambient boost (the material's "ambientBoost" moves that share of the grid's
// primary light into the ambient), sub-layer scroll. The material set-up programs the texture stages
// once per run of one material; the object set-up loads the matrix, fog and lights per object.
template <int Fade, int VertexColor, int AmbientBoost, int SubLayerScroll> struct techLitModel
{
    static bool MatSetup(const GfxCmdBufContext& context);
    static bool ObjSetup(const GfxCmdBufContext& context, const GfxMatrix* worldMat, int nSurfaces);
};

// As techLitModel, the base texture scrolling one texture height a second with the material's time, so
// the whole program is built per object.
template <int Fade, int VertexColor, int AmbientBoost, int SubLayerScroll> struct techLitModelScroll
{
    static bool ObjSetup(const GfxCmdBufContext& context, const GfxMatrix* worldMat, int nSurfaces);
};

// Flags: one texture (or a separate alpha texture and a colour one) on unbiased coordinates, the alpha
// not modulated by the vertex; lit as techLitModel.
template <int VertexColor, int AmbientBoost> struct techLitFlag
{
    static bool MatSetup(const GfxCmdBufContext& context);
    static bool ObjSetup(const GfxCmdBufContext& context, const GfxMatrix* worldMat, int nSurfaces);
};

// The instantiations the technique table binds; their members are defined in rb_tech_model.cpp.
#define RB_TECH_MODEL_OPTIONS(X)                                                                             \
    X(1, 0, 1, 1)                                                                                            \
    X(1, 0, 1, 0)                                                                                            \
    X(0, 0, 1, 1)                                                                                            \
    X(0, 0, 1, 0)                                                                                            \
    X(1, 1, 1, 1)                                                                                            \
    X(1, 1, 1, 0)                                                                                            \
    X(0, 1, 1, 1)                                                                                            \
    X(0, 1, 1, 0)                                                                                            \
    X(1, 0, 0, 1)                                                                                            \
    X(1, 0, 0, 0)                                                                                            \
    X(0, 0, 0, 1)                                                                                            \
    X(0, 0, 0, 0)                                                                                            \
    X(1, 1, 0, 1)                                                                                            \
    X(1, 1, 0, 0)                                                                                            \
    X(0, 1, 0, 1)                                                                                            \
    X(0, 1, 0, 0)

#define RB_TECH_MODEL_EXTERN(f, v, a, s)                                                                     \
    extern template struct techLitModel<f, v, a, s>;                                                         \
    extern template struct techLitModelScroll<f, v, a, s>;
RB_TECH_MODEL_OPTIONS(RB_TECH_MODEL_EXTERN)
#undef RB_TECH_MODEL_EXTERN

extern template struct techLitFlag<0, 1>;
extern template struct techLitFlag<1, 1>;
extern template struct techLitFlag<0, 0>;
extern template struct techLitFlag<1, 0>;
