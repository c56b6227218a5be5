// The lit world techniques: a batch of world surfaces that share a material and a lightmap, lit by the
// lightmap and the dynamic lights that touch it, optionally shadowed by the cookie, with the scrolling
// sub-layer and the fade.
#pragma once

#include "render_back/rb_state.h"

struct GfxMatrix;

// nLayers: texture layers, 1 to 3. vertColor: the vertex colour modulates the base layer (one layer only).
// fade: code constant 19 scales the alpha. unused: 0 in every instance. sublayerScroll: the scrolling
// sub-layer over the lit layers. There is no material set-up: the world draw path sets up each batch
// through the object set-up, so a lightmap change always reaches it.
template <int nLayers, int vertColor, int fade, int unused, int sublayerScroll> struct techLitWorld
{
    static bool ObjSetup(const GfxCmdBufContext& context, const GfxMatrix* worldMat, int nSurfaces);
};

extern template struct techLitWorld<1, 0, 1, 0, 1>;
extern template struct techLitWorld<1, 0, 1, 0, 0>;
extern template struct techLitWorld<1, 0, 0, 0, 1>;
extern template struct techLitWorld<1, 0, 0, 0, 0>;
extern template struct techLitWorld<1, 1, 1, 0, 1>;
extern template struct techLitWorld<1, 1, 1, 0, 0>;
extern template struct techLitWorld<1, 1, 0, 0, 1>;
extern template struct techLitWorld<1, 1, 0, 0, 0>;
extern template struct techLitWorld<2, 0, 1, 0, 0>;
extern template struct techLitWorld<2, 0, 0, 0, 0>;
extern template struct techLitWorld<3, 0, 1, 0, 0>;
extern template struct techLitWorld<3, 0, 0, 0, 0>;
