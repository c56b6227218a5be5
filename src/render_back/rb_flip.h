// The frame flip: fences, the display copy, the wait for the GPU under its watchdog, the fence banks'
// swap and the frame's performance figures. R_Flip is declared in render_back.h.
#pragma once

#include <atomic>
#include <cstdint>

// Where the current frame's render work began; the flip after the next gives it back.
extern uint8_t* vrxRenderWorkFrameStart;
// The last wait for the GPU gave up (the pipe hung); set and cleared within R_Flip.
extern std::atomic<uint8_t> vrxFifoTimedOut;

// The FIFO's read and write pointers as the pipe has them now.
void RB_ReadFifoPtrs(void** readPtr, void** writePtr);
// Render bank A, build bank B, token base 0xDE00: as after start-up and after the pipe was rebuilt.
void RB_ResetFenceBanks();

#ifdef BRANDVELL_TEST_HOOKS
void RB_FlipResetForTest();
#endif
