// The graphics work block and its render-work ring: allocation behind the GPU, ring tokens written after
// draws, and fences whose draw-sync interrupt frees the ring and lets the GPU on to the next fence.
#include "vrx/vrx_ring.h"

#include "core/call_trace.h"
#include "core/com_print.h"
#include "core/kx_base.h"
#include "vrx/vrx_cache.h"
#include "vrx/vrx_fifo.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

unsigned int vrxFifoSize = 262144;
unsigned int vrxListWorkSize;
unsigned int vrxRenderWorkSize;
unsigned int vrxScratchMeshWorkSize;
unsigned int vrxVPBufferSize;
void* vrxFifo;
void* vrxWorkBuffers;
unsigned int vrxWorkBuffersSize;
unsigned int vrxWorkBuffersUsed;
uint8_t* vrxListWork;
uint8_t* vrxRenderWork;
uint8_t* vrxScratchMeshWorkA;
uint8_t* vrxScratchMeshWorkB;
uint8_t* vrxVPBuffer;
uint8_t* vrxScratchMeshWork;
uint8_t* vrxScratchMeshPos;

uint8_t* vrxRenderWorkPos;
std::atomic<uint8_t*> vrxRenderWorkFree;
uint8_t* vrxRenderWorkAlloc[VRX_RING_TOKENS];
uint16_t vrxRenderWorkNextToken;
bool vrxRenderAllocFlag;
uint32_t vrxRenderWorkAlocBytes;

vrxBreakpoint vrxBreakpointsA[VRX_BREAKPOINTS_PER_BANK];
vrxBreakpoint vrxBreakpointsB[VRX_BREAKPOINTS_PER_BANK];
vrxBreakpoint* vrxBuildBreakpoint = vrxBreakpointsB;
vrxBreakpoint* vrxRenderBreakpoint = vrxBreakpointsA;
uint16_t vrxCurBreakpoint = VRX_FENCE_BANK_B;
std::atomic<vrxBreakpoint*> vrxLastBreakpoint;

void vrxFatal(const char* fmt, ...)
{
    char text[KX_FATAL_TEXT_SIZE];
    va_list args;
    va_start(args, fmt);
    vsnprintf(text, sizeof(text), fmt, args);
    va_end(args);
    kxFatal("%s", text);
    Com_Error(ERR_FATAL, "%s", text);
    abort(); // a fatal error always unwinds
}

static uint8_t* RingEnd()
{
    return vrxRenderWork + vrxRenderWorkSize;
}

static uint8_t* AlignUp(uint8_t* p, uintptr_t align)
{
    uintptr_t a = reinterpret_cast<uintptr_t>(p);
    return p + ((align - a % align) % align);
}

static void Carve()
{
    uint8_t* p = static_cast<uint8_t*>(vrxWorkBuffers);
    if (vrxListWorkSize)
        vrxListWork = p, p += vrxListWorkSize;
    if (vrxRenderWorkSize)
    {
        vrxRenderWork = p, p += vrxRenderWorkSize;
        vrxResetRenderAlloc();
    }
    if (vrxScratchMeshWorkSize)
    {
        vrxScratchMeshWorkA = p, p += vrxScratchMeshWorkSize;
        vrxScratchMeshWorkB = p, p += vrxScratchMeshWorkSize;
        vrxScratchMeshWork = vrxScratchMeshWorkA;
        vrxScratchMeshPos = vrxScratchMeshWorkA;
    }
    if (vrxVPBufferSize)
        vrxVPBuffer = p;
}

void vrxSetBufferSize(vrxBufferType type, unsigned int size, bool AllowResize)
{
    COM_TRACE_CALL();
    unsigned int rounded = (size + 127) & ~127u;
    switch (type)
    {
    case VRX_BUFFER_COMMAND_FIFO:
        if (!vrxFifo)
            vrxFifoSize = rounded;
        break;
    case VRX_BUFFER_LIST_WORK:
        vrxListWorkSize = rounded;
        break;
    case VRX_BUFFER_RENDER_WORK:
        vrxRenderWorkSize = rounded;
        break;
    case VRX_BUFFER_SCRATCH_MESH:
        vrxScratchMeshWorkSize = rounded;
        break;
    case VRX_BUFFER_VERTEX_PROCESSING:
        vrxVPBufferSize = rounded;
        break;
    default:
        vrxFatal("Invalid Enum sent to vrxSetBufferSize");
    }
    unsigned int total = vrxListWorkSize + vrxRenderWorkSize + 2 * vrxScratchMeshWorkSize + vrxVPBufferSize;
    vrxWorkBuffersUsed = total;
    if (!total)
        return;
    if (!vrxWorkBuffers || (total != vrxWorkBuffersSize && AllowResize))
    {
        if (vrxWorkBuffers)
        {
            kxMemFree(vrxWorkBuffers);
            vrxWorkBuffers = nullptr;
            vrxWorkBuffersSize = 0;
        }
        vrxWorkBuffers = kxMemAlloc(total, 32, KX_ALLOC_MEM1);
        vrxWorkBuffersSize = total;
        // Cleared once, so that no byte the pipe reads depends on what the memory held before, and the
        // block's pages are in use from the start rather than as the ring first reaches them.
        memset(vrxWorkBuffers, 0, total);
    }
    // Carving past the block would hand out memory that is not ours.
    if (total > vrxWorkBuffersSize)
        vrxFatal("Work buffers need %u bytes, the block holds %u", total, vrxWorkBuffersSize);
    Carve();
}

uint32_t vrxGetRenderFree(uint8_t* pos)
{
    uint8_t* freePos = vrxRenderWorkFree.load();
    if (pos < freePos)
        return uint32_t(freePos - pos);
    uint32_t toEnd = uint32_t(RingEnd() - pos);
    uint32_t fromStart = uint32_t(freePos - vrxRenderWork);
    return toEnd > fromStart ? toEnd : fromStart;
}

uint8_t* vrxGetRenderWorkPos(uint8_t* pos, uint32_t bytes)
{
    return pos + bytes <= RingEnd() ? pos : vrxRenderWork;
}

void* vrxScratchAllocSoft(uint32_t bytes, uint32_t align)
{
    if (!vrxScratchMeshWork)
        return nullptr;
    uint8_t* pos = AlignUp(vrxScratchMeshPos, align);
    if (uint32_t(pos - vrxScratchMeshWork) + bytes > vrxScratchMeshWorkSize)
        return nullptr;
    vrxScratchMeshPos = pos + bytes;
    return pos;
}

static void ReadRingToken()
{
    uint16_t token = GXReadDrawSync();
    if (token < VRX_RING_TOKENS)
        vrxRenderWorkFree.store(vrxRenderWorkAlloc[token]);
}

// Where `bytes` from `candidate` (the write position aligned, or the ring's start when that passed the end)
// may go, or null. The pipe may still read [free, write), going round the end when write < free:
// - write below free: only the gap up to free is ours, and the aligned candidate may already lie past it;
// - otherwise: the rest of the ring after write, or its start up to free; with free at the start (a fresh
//   or reset ring the pipe has read nothing of since) the start is not ours.
// Placed below free a request must end strictly before it, since equal positions mean an empty ring.
static uint8_t* Place(uint8_t* candidate, uint32_t bytes)
{
    uint8_t* freePos = vrxRenderWorkFree.load();
    if (vrxRenderWorkPos < freePos)
        return candidate >= vrxRenderWorkPos && candidate < freePos && bytes < uint32_t(freePos - candidate)
                   ? candidate
                   : nullptr;
    if (candidate >= vrxRenderWorkPos && candidate <= RingEnd() && bytes <= uint32_t(RingEnd() - candidate))
        return candidate;
    if (bytes < uint32_t(freePos - vrxRenderWork))
        return vrxRenderWork;
    return nullptr;
}

void* vrxRenderAlloc(uint32_t Bytes, uint32_t Alignment)
{
    uint8_t* candidate = AlignUp(vrxRenderWorkPos, Alignment);
    if (candidate > RingEnd())
        candidate = vrxRenderWork;
    vrxRenderWorkAlocBytes += Bytes;
    uint8_t* result = Place(candidate, Bytes);
    if (!result)
    {
        ReadRingToken();
        result = Place(candidate, Bytes);
        if (!result)
        {
            if (void* soft = vrxScratchAllocSoft(Bytes, Alignment))
                return soft;
            vrxiWaitForResource();
            result = Place(candidate, Bytes);
            if (!result)
                vrxFatal("Render work allocation overflow. Reserved = %d Requested=%d Free=%d.\n",
                         int(vrxRenderWorkSize), int(Bytes), int(vrxGetRenderFree(candidate)));
        }
    }
    vrxRenderWorkPos = result + Bytes;
    vrxRenderAllocFlag = true;
    return result;
}

void* vrxRenderAllocNoStall(unsigned long Bytes, unsigned long Alignment)
{
    if (!vrxRenderWork || !Alignment || Bytes > vrxRenderWorkSize)
        return nullptr;
    // Aligned from the ring's start, not from address 0.
    uintptr_t off = uintptr_t(vrxRenderWorkPos - vrxRenderWork);
    off = (off + Alignment - 1) / Alignment * Alignment;
    uint8_t* candidate =
        off + Bytes > vrxRenderWorkSize ? vrxRenderWork + vrxRenderWorkSize : vrxRenderWork + off;
    uint8_t* result = Place(candidate, uint32_t(Bytes));
    if (!result)
    {
        ReadRingToken();
        result = Place(candidate, uint32_t(Bytes));
        if (!result)
            return nullptr;
    }
    vrxRenderWorkPos = result + Bytes;
    vrxRenderAllocFlag = true;
    return result;
}

// Free and write positions back at the start; the pipe has read everything before. The token it passed
// last may be one written before, whose recorded position is not in the new work: until a token written
// since is passed, every token frees nothing.
void vrxResetRenderAlloc()
{
    vrxRenderWorkPos = vrxRenderWork;
    vrxRenderWorkFree.store(vrxRenderWork);
    for (uint8_t*& entry : vrxRenderWorkAlloc)
        entry = vrxRenderWork;
}

void vrxRenderAllocSetToken()
{
    if (!vrxRenderAllocFlag)
        return;
    VGX::vrxSetDrawSync(vrxRenderWorkNextToken);
    vrxRenderWorkAlloc[vrxRenderWorkNextToken] = vrxRenderWorkPos;
    vrxRenderWorkNextToken = uint16_t((vrxRenderWorkNextToken + 1) % VRX_RING_TOKENS);
    vrxRenderAllocFlag = false;
}

void vrxiWaitForResource()
{
    vrxFastFifoWait();
}

namespace VGX
{
void vrxSetDrawSync(uint16_t token)
{
    GPCache.Flush();
    WriteThroughBP(BP_DRAW_SYNC, token);
}

void vrxSetDrawSyncInt(uint16_t token)
{
    GPCache.Flush();
    WriteThroughBP(BP_DRAW_SYNC_INT, token);
    WriteThroughBP(BP_DRAW_SYNC, token);
}

void vrxEnableBreakPt(void* addr, bool flag)
{
    GXEnableBreakPt(addr);
}
} // namespace VGX

vrxBreakpoint* vrxAddBreakpoint(vrxBreakpointFunc func, void* user)
{
    vrxBreakpoint* bank = vrxCurBreakpoint >> 8 == VRX_FENCE_BANK_A >> 8 ? vrxBreakpointsA : vrxBreakpointsB;
    // The last record of a bank is the end marker the flip writes.
    if (vrxBuildBreakpoint - bank >= VRX_BREAKPOINTS_PER_BANK - 1)
        vrxFatal("Too many fences in one frame");
    // The record is whole before its token can reach the GPU: an interrupt may service it at once.
    vrxBreakpoint* record = vrxBuildBreakpoint++;
    record->func = func;
    record->user = user;
    record->workpos = vrxRenderWorkPos;
    record->addr = nullptr;
    uint16_t token = vrxCurBreakpoint++;
    VGX::vrxSetDrawSyncInt(token);
    VGX::vrxFlushWGPipe();
    GXFifoObj fifo;
    GXGetCPUFifo(&fifo);
    GXGetGPFifo(&fifo);
    void *readPtr, *writePtr;
    GXGetFifoPtrs(&fifo, &readPtr, &writePtr);
    record->addr = writePtr;
    return record;
}

void vrxDrawSyncCallback(uint16_t token)
{
    uint32_t high = token >> 8;
    if (high != VRX_FENCE_BANK_A >> 8 && high != VRX_FENCE_BANK_B >> 8)
        return;
    vrxBreakpoint* bank = high == VRX_FENCE_BANK_A >> 8 ? vrxBreakpointsA : vrxBreakpointsB;
    uint32_t index = token & 0xFF;
    if (index >= VRX_BREAKPOINTS_PER_BANK - 1)
        return;
    vrxBreakpoint* record = &bank[index];
    vrxLastBreakpoint.store(record);
    if (record->func)
        record->func(record, record->user);
    if (record->workpos)
        vrxRenderWorkFree.store(record->workpos);
    if (record[1].addr)
        VGX::vrxEnableBreakPt(record[1].addr, true);
}

void vrxPerfSetDrawSyncCallback(void (*callback)(uint16_t token))
{
    GXSetDrawSyncCallback(callback);
}

void vrxPerfGraphInit()
{
}

void vrxSwapBreakpointBanks()
{
    vrxBuildBreakpoint->addr = nullptr;
    bool builtA = vrxCurBreakpoint >> 8 == VRX_FENCE_BANK_A >> 8;
    vrxRenderBreakpoint = builtA ? vrxBreakpointsA : vrxBreakpointsB;
    vrxBuildBreakpoint = builtA ? vrxBreakpointsB : vrxBreakpointsA;
    vrxCurBreakpoint = builtA ? VRX_FENCE_BANK_B : VRX_FENCE_BANK_A;
    if (vrxRenderBreakpoint->addr)
        VGX::vrxEnableBreakPt(vrxRenderBreakpoint->addr, true);
}

#ifdef BRANDVELL_TEST_HOOKS
void vrxRingResetForTest()
{
    vrxWorkBuffers = nullptr; // the test's allocator owns the memory
    vrxWorkBuffersSize = vrxWorkBuffersUsed = 0;
    vrxFifoSize = 262144;
    vrxListWorkSize = vrxRenderWorkSize = vrxScratchMeshWorkSize = vrxVPBufferSize = 0;
    vrxFifo = nullptr;
    vrxListWork = vrxRenderWork = vrxScratchMeshWorkA = vrxScratchMeshWorkB = vrxVPBuffer = nullptr;
    vrxScratchMeshWork = vrxScratchMeshPos = nullptr;
    vrxRenderWorkPos = nullptr;
    vrxRenderWorkFree.store(nullptr);
    memset(vrxRenderWorkAlloc, 0, sizeof(vrxRenderWorkAlloc));
    vrxRenderWorkNextToken = 0;
    vrxRenderAllocFlag = false;
    vrxRenderWorkAlocBytes = 0;
    memset(vrxBreakpointsA, 0, sizeof(vrxBreakpointsA));
    memset(vrxBreakpointsB, 0, sizeof(vrxBreakpointsB));
    vrxBuildBreakpoint = vrxBreakpointsB;
    vrxRenderBreakpoint = vrxBreakpointsA;
    vrxCurBreakpoint = VRX_FENCE_BANK_B;
    vrxLastBreakpoint.store(nullptr);
}
#endif
