// The world surfaces and static models inside a box, found through the cell tree, each cell's cull groups
// and its box tree, each cell visited once.
#pragma once

#include <cstdint>

struct GfxSurface;

// A filter accepts with a non-zero answer; a surface's filter gets the query's context.
using BoxSurfaceFilter = int (*)(int surfIndex, void* context);
using BoxStaticModelFilter = int (*)(int smodelIndex);

// Fills listCount (1 or 2) lists of capacity surfListSize at once, each with its own filter; surfCounts
// gets each list's count. Boxes that only touch overlap.
void R_BoxSurfaces(const float* mins, const float* maxs, const BoxSurfaceFilter* allowSurf, void* callbackContext,
                   const GfxSurface*** surfLists, int surfListSize, int* surfCounts, int listCount);
// The static models in the box that the filter accepts, at most smodelListSize of them; their count.
int R_BoxStaticModels(const float* mins, const float* maxs, BoxStaticModelFilter allowSModel, uint16_t* smodelList,
                      int smodelListSize);
