// A section's pools as the database loads them and the skinning kernels read them: vertex pools the pipe
// draws from, and skin pools whose command streams fill them.
#pragma once

#include <cstdint>

struct ozmString;

struct GfxVertexPool
{
    uint16_t Type;
    uint16_t NVerts;
    uint16_t Ofs;
    uint8_t Stride;
    uint8_t NComps;
    uint16_t Comps[8];
    ozmString* CompNames; // the components' names, NComps of them; nothing reads them
    void* Base;
};

// Types 2 to 7 are skin pools.
struct GfxSkinPool
{
    uint16_t Type;
    uint16_t NVerts;
    uint8_t* PosNorm;  // source vertices, big-endian as the pipe reads them
    uint8_t* Weights;  // weight bytes and weight records, in the order the stream uses them
    uint16_t* CmdList; // the command stream, DstPool x 32 words as stored
    uint32_t PosGQR;   // quantisation of positions and normals (register 7)
    uint32_t WgtGQR;   // not used: weights always go through register 6
    uint16_t NWeights; // not used by the kernels
    uint8_t DstPool;   // the vertex pool that receives the output; 255 for none, as loaded
    // Native only: the command stream's length in 64-byte blocks, which the stored DstPool gives before
    // the loader sets it to 255; the model's load check holds the stream to it.
    uint8_t CmdBlocks;
    uint32_t TotalVerts; // vertices of the source as loaded; not used by the kernels
};

constexpr uint16_t GFX_POOL_TYPE_VERTEX = 1;

// A slot of a section's pools: both kinds begin with their Type.
union GfxPool
{
    uint16_t Type;
    GfxVertexPool vertex;
    GfxSkinPool skin;
};
