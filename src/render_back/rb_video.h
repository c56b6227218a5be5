// The console's video and pipe as the renderer starts them: the render mode and the sizes derived from it,
// the FIFO and display buffer shared with the resident loader, the retrace hooks, and the lending of the
// pipe to plain GX drawing. R_InitWii, R_Flip and the switches are declared in render_back.h.
#pragma once

#include "host/gx/gx.h"
#include "host/vi/vi.h"

#include <atomic>
#include <cstdint>

// Sizes of the render mode in use. The display buffer holds 2 bytes per pixel of a width rounded up to 16;
// the virtual screen is always 640 × 480.
extern uint32_t vrxFrameBufferSize;
extern uint32_t vrxDisplayWidth;
extern uint32_t vrxDisplayHeight;
extern uint32_t vrxFrameBufWidth;
extern uint32_t vrxFrameBufHeight;
// The display buffer frames are copied to; the loader's when it had one at start-up.
extern void* vrxXFB;

// The library's identity matrices: plain and with z negated. The immediate clear's is the static state's.
extern float _vrxMTXIdentity[3][4];
extern float _vrxMTXIdentityInvZ[3][4];

// Whether the retrace runs the library's handler (off while the pipe is lent out); the retrace interrupt
// reads it.
extern std::atomic<uint8_t> callVRXPostRetraceCallback;
// The callbacks put aside while the pipe is lent to plain GX drawing.
extern GXDrawSyncCallback keepGXDrawSyncCallback;
extern VIRetraceCallback keepVIPreRetraceCallback;
// 1 once R_InitWii has the console's video and pipe up.
extern int g_GraphicsInit;

constexpr uint32_t WII_GX_FIFO_BYTES = 1048576;
constexpr uint32_t WII_XFB_FILL = 0xEB80EB80; // white, as two pixels of luma and chroma
// Flags of the base library's allocator: the FIFO in the first bank, the display buffer in the second.
constexpr unsigned int WII_FIFO_ALLOC_FLAGS = 0x90000;
constexpr unsigned int WII_XFB_ALLOC_FLAGS = 0x10000;

// Bytes of a display buffer for a mode's frame-buffer width and display height.
uint32_t vrxFrameBufferBytes(uint16_t fbWidth, uint16_t xfbHeight);
// Copies the loader's render mode into the library's and derives the sizes above.
void vrxInitRenderModeObj();
// The video retrace: the library's flip pacing while the pipe is the renderer's, then the platform's hook.
void PostRetraceCallback(uint32_t retraceCount);

#ifdef BRANDVELL_TEST_HOOKS
// Whether start-up takes the FIFO and display buffer reserved with the static data (it does unless told
// otherwise until the next RB_ForgetPipeForTest), and whether a block is one of them.
void RB_UsePipeReservesForTest(bool use);
bool RB_IsPipeReserveForTest(const void* block);
#endif
