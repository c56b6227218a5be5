// The frame's code mesh, which effects and sprites write their vertices and indices into, with its
// batches' display lists and draw surfaces; the per-frame mesh buffers it is built on; the vertex
// definitions the graphics pipe reads them by; and the particle clouds' draw surfaces.
#pragma once

#include "render/r_backend_data.h"

#include <cstdint>

struct Material;
struct GfxWiiSurface;

// A code-mesh vertex as the graphics pipe reads it, every field big-endian: a position of three floats,
// the colour bytes red, green, blue, alpha, and s then t as signed 16-bit values with 8 fraction bits.
struct GfxSpriteVertex
{
    uint8_t xyz[12];
    uint8_t color[4];
    uint8_t texCoord[4];
};
static_assert(sizeof(GfxSpriteVertex) == 20);

// Two 16-bit vertex indices; a reservation may hand out the second half of one.
struct r_double_index_t
{
    uint16_t value[2];
};

// The vertex: position, colour (bytes in the order red, green, blue, alpha) and texture coordinates,
// rounded to the nearest 1/256 and held to the 16-bit range.
void R_SetSpriteVertex(GfxSpriteVertex* vert, const float* xyz, const uint8_t* rgba, float s, float t);
// A coordinate as the vertex stores it (value x 256, nearest, saturated).
int16_t R_PackTexCoord(float value);

// ---- mesh data -----------------------------------------------------------------------------------------

void R_BeginMeshVerts(GfxMeshData* mesh);
void R_EndMeshVerts(GfxMeshData* mesh);
bool R_ReserveMeshIndices(GfxMeshData* mesh, int count, r_double_index_t** indices, bool);
bool R_ReserveMeshVerts(GfxMeshData* mesh, int count, unsigned short* baseVertex);
uint8_t* R_GetMeshVerts(GfxMeshData* mesh, unsigned short baseVertex);

void R_SetQuadMesh(GfxQuadMeshData* quad, float x, float y, float width, float height, float s0, float t0,
                   float s1, float t1, uint32_t color);

// ---- vertex definitions ---------------------------------------------------------------------------------

// Attributes, component counts and types as the graphics pipe numbers them.
constexpr int GX_VA_POS = 9;
constexpr int GX_VA_NRM = 10;
constexpr int GX_VA_CLR0 = 11;
constexpr int GX_VA_CLR1 = 12;
constexpr int GX_VA_TEX0 = 13;
constexpr int GX_VA_TEX7 = 20;
constexpr int GX_POS_XYZ = 1;
constexpr int GX_CLR_RGBA = 1;
constexpr int GX_TEX_ST = 1;
constexpr int GX_F32 = 4;
constexpr int GX_S16 = 3;
constexpr int GX_RGBA8 = 5;

void R_VtxDefInit(GfxMeshData* mesh, int nComp);
void R_VtxDefAddComponent(GfxMeshData* mesh, int index, int attr, void* base, int stride, int cnt, int type,
                          int frac);

// The display-list size of a batch of indexCount indices drawn with three components per vertex.
constexpr uint32_t R_CodeMeshDisplayListBytes(unsigned int indexCount)
{
    return (6 * indexCount + 34) & ~31u;
}
// Builds a batch's own copy of the vertex definition and its display list in render work.
bool R_InitWiiSurf(GfxWiiSurface* wiiSurf, const vrxVtxDef* refVtxDef, const unsigned short* indices,
                   int indexCount);

// ---- the code mesh
// -----------------------------------------------------------------------------------------

constexpr int CODE_MESH_ARG_SLOTS = 256;

void R_BeginCodeMeshVerts();
void R_EndCodeMeshVerts();
bool R_ReserveCodeMeshVerts(int vertCount, unsigned short* baseVertex);
bool R_ReserveCodeMeshIndices(int indexCount, r_double_index_t** indices);
bool R_ReserveCodeMeshArgs(int argCount, unsigned int* argOffset);
GfxSpriteVertex* R_GetCodeMeshVerts(unsigned short baseVertex);
float* R_GetCodeMeshArgs(unsigned int argIndex);
// region: the first stage of an effects stage triple (6 lit, 12 emissive, 15 reflected emissive). name is
// a label for the draw log, kept by pointer: it must outlive the frame (null reads as empty).
void R_AddCodeMeshDrawSurf(Material* material, r_double_index_t* indices, unsigned int indexCount,
                           unsigned int argOffset, unsigned int argCount, const char* name,
                           unsigned int region);
bool R_AddParticleCloudDrawSurf(unsigned int cloudIndex, Material* material);
