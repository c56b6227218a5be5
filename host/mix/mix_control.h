// The host mixer's frame and its records, for the voice engine and tests.
#pragma once

#include "host/ax/ax.h"

#include <cstdint>

// Every running voice's next frame, resampled, scaled by its gains and summed with saturation into
// interleaved 16-bit stereo; no allocation.
void MIXHostRenderFrame(AXVPB* voices, int count, int16_t* out);
// The equal-power gains (Q15) of a pan position, clamped to 0..127.
void MIXHostPanGains(int pan, int32_t* left, int32_t* right);
// Whether a voice's mixer channel is initialised.
bool MIXHostChannelActive(const AXVPB* voice);
void MIXHostResetForTest();
