// Vertex definitions and the draws built on them: mesh sections, inline primitives from CPU memory, the
// immediate clear of the render target and the 2D matrix load.
#pragma once

#include "vrx/vrx_db.h"
#include "vrx/vrx_section.h"

#include <cstdint>

struct vrxUpdate
{
    uint8_t Index;
    uint8_t pad;
    uint16_t Offset;
};

struct vrxUpdateBatch
{
    uint32_t NUpdates;
    vrxUpdate* Updates;
};

struct gpuVertexElement;

// The layout of the vertices of an inline primitive; the attribute words are those of format slot 0.
struct gpuVertexFormat
{
    int32_t VertexSize; // bytes per vertex
    gpuVertexElement* Elements;
    int32_t nidxs;
    uint32_t vat[3];
    uint32_t vcd[2];
    uint32_t invtx;
};

// The pipe's draw command bytes, vertex format 0 in the low three bits.
enum gpuPrimType : uint8_t
{
    GPU_PRIM_QUADLIST = 0x80,
    GPU_PRIM_TRIANGLELIST = 0x90,
    GPU_PRIM_TRIANGLESTRIP = 0x98,
    GPU_PRIM_TRIANGLEFAN = 0xA0,
    GPU_PRIM_LINELIST = 0xA8,
    GPU_PRIM_LINESTRIP = 0xB0,
    GPU_PRIM_POINTLIST = 0xB8,
};

// Flags of the immediate clear.
constexpr uint32_t VRX_CLEAR_COLOR = 1;
constexpr uint32_t VRX_CLEAR_DEPTH = 2;
constexpr uint32_t VRX_CLEAR_ALPHA = 4;

typedef void (*vrxShaderFunc)();

// Set-up callbacks an inline primitive runs before its commit; null (as nothing in this system sets them)
// means none.
extern vrxShaderFunc vshader;
extern vrxShaderFunc pshader;

// The clear's orthographic projection in the form vrxSetProjection sends, filled by the back end at start-up.
extern float ClearProj[7];

void vrxSetVtxFmt(const vrxVtxDef* def);
void vrxSetVtxDesc(vrxVCDState vcd, int setSpec, uint32_t invtxspec);
void vrxRenderSection(vrxMeshSection* section, int SetRenderToken);
// Copies the vertices (big-endian, as the pipe reads them) into render work behind a draw command.
void vrxiDrawPrimitivePtr(gpuPrimType prim, uint32_t nverts, const void* vtx, const gpuVertexFormat* fmt);
void _vrxClearImmediate(uint32_t Color, uint32_t ClearFlags);
void vrxSetLocalToWorld2D(float Z);
