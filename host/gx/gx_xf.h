// The transform unit's work on a vertex past its position: the two colour channels and the texture
// coordinates its generations give, from the transform registers and the matrix memory. The rasteriser
// takes a draw's set-up once and then asks for each vertex; what it does with the position (projection,
// clipping, viewport) is its own.
#pragma once

#include "host/gx/gx_control.h"

#include <cstdint>

struct GXHostXfGen
{
    bool used;
    bool fromPosition; // the row's input: position (x, y, z, 1) or a vertex coordinate (s, t, 1, 1)
    uint8_t texCoord;  // the vertex coordinate
};

// What one draw's vertices share; taken from the state at the draw's start.
struct GXHostXfSetup
{
    const GXHostState* state;
    int numColors;
    int numTexGens;
    GXHostXfGen gens[8];
};

// One vertex's colours (0-255 per component, as floats so that they interpolate) and coordinates: s, t
// and q, q being 1 for a generation without a projective matrix. Coordinates past the draw's generations
// are zero.
struct GXHostXfOut
{
    float color[2][4];
    float tex[8][3];
};

void GXHostXfBeginDraw(const GXHostState& state, GXHostXfSetup* setup);
void GXHostXfVertex(const GXHostXfSetup& setup, const GXHostVertex& in, GXHostXfOut* out);
