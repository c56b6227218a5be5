// The records a mesh section is drawn and skinned from: its vertex definition with the arrays the pipe
// reads, and the section itself. Native records, converted from their stored big-endian layouts when a
// model is loaded.
#pragma once

#include <cstdint>

struct Material;
struct gpuVertexFormat;
struct vrxUpdateBatch;
struct vrxVtxInfo;

// One vertex array of a definition.
struct vrxComponent
{
    uint8_t Attr;    // GX vertex attribute: 9 position, 10 normal, 25 normal-binormal-tangent, ...
    uint8_t Ofs;     // byte offset of the attribute within a vertex
    uint16_t Stride; // bytes per element
    void* Base;      // the array, in cached CPU memory
};

struct vrxVCDState
{
    uint32_t vcd_lo;
    uint32_t vcd_hi;
};

struct vrxVtxDef
{
    uint32_t fmtidx;
    uint32_t VatA, VatB, VatC;
    uint32_t MaskA, MaskB, MaskC;
    uint16_t NBatches;
    uint16_t NComponents;
    uint32_t invtxspec;
    vrxComponent* Components;
    vrxUpdateBatch* Updates;
    uint8_t* DisplayList;
    uint32_t DLSize;
    vrxVCDState VCD;
    uint32_t nTriangles;
};

struct vrxMeshSection
{
    float Sphere[4];
    float BoxSize[4];
    ::Material* Material;
    uint16_t* BoneIndices;
    int32_t NBones;
    gpuVertexFormat* VertexFormat;
    uint32_t NVertices;
    uint32_t NTris;
    uint32_t BinaryVersion;
    uint32_t NDefs;
    vrxVtxDef* VtxDef;
    vrxVtxInfo* VtxInfo;
    void* VPFuncs;
    void* VertexDef;
};
