// The graphics work block, the render-work ring that GPU ring tokens and fences free, and the fence banks
// the draw-sync interrupt services.
#pragma once

#include "vrx/vrx.h"

#include "core/q_shared.h"

#include <atomic>
#include <cstdint>

struct GXFifoObj;

struct vrxBreakpoint;
typedef void (*vrxBreakpointFunc)(vrxBreakpoint* record, void* user);

struct vrxBreakpoint
{
    void* addr; // FIFO write position just after the fence's tokens; null ends a bank's list
    vrxBreakpointFunc func;
    void* user;
    uint8_t* workpos; // render-work write position when added; null frees nothing
};

constexpr int VRX_RING_TOKENS = 16384;
constexpr int VRX_BREAKPOINTS_PER_BANK = 65; // 64 fences and the end marker the flip writes
constexpr uint16_t VRX_FENCE_BANK_A = 0xDF00;
constexpr uint16_t VRX_FENCE_BANK_B = 0xDE00;

extern unsigned int vrxFifoSize;
extern unsigned int vrxListWorkSize;
extern unsigned int vrxRenderWorkSize;
extern unsigned int vrxScratchMeshWorkSize;
extern unsigned int vrxVPBufferSize;
extern void* vrxFifo;
extern void* vrxWorkBuffers;
extern unsigned int vrxWorkBuffersSize;
extern unsigned int vrxWorkBuffersUsed;
extern uint8_t* vrxListWork;
extern uint8_t* vrxRenderWork;
extern uint8_t* vrxScratchMeshWorkA;
extern uint8_t* vrxScratchMeshWorkB;
extern uint8_t* vrxVPBuffer;
extern uint8_t* vrxScratchMeshWork;
extern uint8_t* vrxScratchMeshPos;

extern uint8_t* vrxRenderWorkPos;
// Written by the draw-sync interrupt, read by the allocators: either value is safe, since memory is
// only ever freed later than it could be.
extern std::atomic<uint8_t*> vrxRenderWorkFree;
extern uint8_t* vrxRenderWorkAlloc[VRX_RING_TOKENS];
extern uint16_t vrxRenderWorkNextToken;
extern bool vrxRenderAllocFlag;
extern uint32_t vrxRenderWorkAlocBytes;

extern vrxBreakpoint vrxBreakpointsA[VRX_BREAKPOINTS_PER_BANK];
extern vrxBreakpoint vrxBreakpointsB[VRX_BREAKPOINTS_PER_BANK];
extern vrxBreakpoint* vrxBuildBreakpoint;
extern vrxBreakpoint* vrxRenderBreakpoint;
extern uint16_t vrxCurBreakpoint;
extern std::atomic<vrxBreakpoint*> vrxLastBreakpoint;

// Fatal through the base library; since its handler may return, the error then unwinds as a fatal error.
[[noreturn]] void vrxFatal(const char* fmt, ...) PRINTF_LIKE(1, 2);

void* vrxRenderAlloc(uint32_t Bytes, uint32_t Alignment);
void vrxResetRenderAlloc();
void vrxRenderAllocSetToken();
uint32_t vrxGetRenderFree(uint8_t* pos);
uint8_t* vrxGetRenderWorkPos(uint8_t* pos, uint32_t bytes);
void* vrxScratchAllocSoft(uint32_t bytes, uint32_t align);
vrxBreakpoint* vrxAddBreakpoint(vrxBreakpointFunc func, void* user);
void vrxDrawSyncCallback(uint16_t token);
void vrxPerfSetDrawSyncCallback(void (*callback)(uint16_t token));
void vrxPerfGraphInit();
// Ends the build bank's list, swaps the banks' roles and arms the breakpoint at the new render bank.
void vrxSwapBreakpointBanks();
// Waits for the pipe to give back work; the allocator's last step before its fatal error.
void vrxiWaitForResource();

namespace VGX
{
void vrxSetDrawSync(uint16_t token);
void vrxSetDrawSyncInt(uint16_t token);
void vrxEnableBreakPt(void* addr, bool flag);
} // namespace VGX

#ifdef BRANDVELL_TEST_HOOKS
// No work block, sizes at their defaults, banks and tokens as at start-up.
void vrxRingResetForTest();
#endif
