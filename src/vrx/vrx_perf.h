// The library's performance records: the frame being drawn accumulates into vrxPerfInfo, and the flip
// keeps a copy of it in vrxSyncPerfInfo.
#pragma once

#include <cstdint>

// Plain counters and timings, with no code to keep them consistent: whoever does the work adds to
// them directly, as vrxRenderSection does for sections and triangles. The base part holds raw
// cycle counts, buffer use with its maxima and FIFO positions, and the derived part adds
// frame-level figures. Both global records have static storage and so start at zero.
struct vrxiPerfInfoStruct
{
    int SkinVerts;
    float SkinVertsMS;
    float FlushCacheMS;
    float SetCacheMS;
    float QuadMS;
    float FontMS;
    uint32_t RenderStart;
    uint32_t RenderFinish;
    uint64_t CPUStart;
    uint64_t CPUFinish;
    uint32_t ListSendCycles;
    uint32_t ListSubmitCycles;
    uint32_t SkinVertsCycles;
    uint32_t FlushCacheCycles;
    uint32_t SetCacheCycles;
    uint32_t QuadCycles;
    uint32_t FontCycles;
    uint32_t TextureDataStreamed;
    uint32_t ListWorkBytesUsed;
    uint32_t MaxListWorkBytesUsed;
    uint32_t ScratchWorkBytesUsed;
    uint32_t MaxScratchWorkBytesUsed;
    uint32_t RenderWorkBytesUsed;
    uint32_t MaxRenderWorkBytesUsed;
    uint32_t FifoBytesUsed;
    uint32_t MaxFifoBytesUsed;
    void* FifoFrameStart1Ptr;
    uint32_t FifoFrameStart1Len;
    void* FifoFrameStart2Ptr;
    uint32_t FifoFrameStart2Len;
    void* FifoBreakpoint;
    void* LastFifoBreakpoint;
    uint32_t NumSections;
    uint32_t NMBlocks;
};

struct vrxPerfInfoStruct : vrxiPerfInfoStruct
{
    float FPS;
    float TotalMS;
    float TotalSeconds;
    float RenderMS;
    float CPUMS;
    float FrameMS;
    float SceneBuildMS;
    float SceneSubmitMS;
    // Grows by each section's nTriangles; inline primitives, quads included, add nothing in
    // vrxiDrawPrimitivePtr.
    uint32_t TotalPolys;
    uint32_t NodeCount;
};

extern vrxPerfInfoStruct vrxPerfInfo;
extern vrxPerfInfoStruct vrxSyncPerfInfo;
