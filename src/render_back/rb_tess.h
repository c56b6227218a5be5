// The small immediate tessellation buffer through which a few effects submit hand-built quads: begun for a
// material and technique type, flushed when either changes, drawn through every pass of the technique.
#pragma once

#include "render/r_backend_data.h"
#include "render_back/rb_state.h"

#include <cstdint>

struct GfxVertex
{
    float xyzw[4];
    GfxColor color;
    float texCoord[2];
    uint32_t normal; // a packed unit vector
};

constexpr int TESS_VERTEX_LIMIT = 2048;
constexpr int TESS_INDEX_LIMIT = 3072;

struct materialCommands_t
{
    GfxVertex verts[TESS_VERTEX_LIMIT];
    uint16_t indices[TESS_INDEX_LIMIT];
    MaterialVertexDeclType vertDeclType;
    unsigned int vertexSize;
    int indexCount; // not 0 while a surface is pending
    int vertexCount;
    int firstVertex;
    int lastVertex;
    bool finishedFilling;
};

extern materialCommands_t tess;

// Flushes a pending surface of another material or technique type, then begins one for these.
void RB_SetTessTechnique(const Material* material, int techType);
void RB_BeginSurface(const Material* material, int techType);
void RB_EndTessSurface();
void RB_DrawTessSurface();
void RB_EndSurfacePrologue();
void RB_EndSurfaceEpilogue();
// Every pass of the GPU state's technique set up and drawn; the technique's own set-ups are not called.
void R_DrawTessTechnique(GfxCmdBufContext context, const GfxDrawPrimArgs* args);

#ifdef BRANDVELL_TEST_HOOKS
// The arguments of the last flushed surface's draw.
extern GfxDrawPrimArgs rb_tessDrawArgsForTest;
#endif
