// Controls of the host voice engine: stepping audio frames by hand, the run's audio worker raising one
// every 5 ms of the OS clock, and where the frames' PCM goes.
#pragma once

#include "host/ax/ax.h"

#include <cstdint>

// 160 interleaved stereo samples, left first.
typedef void (*AXHostPcmSink)(const int16_t* pcm, int frames);
void AXHostSetPcmSink(AXHostPcmSink sink);

// Runs one audio frame as an interrupt on the calling thread (at once when it cannot take one, as a test
// stepping frames by hand does with interrupts on): the registered callback, the fields the blocks'
// synchronisation masks name, then every running voice mixed into the frame's PCM.
void AXHostStepFrame();
// The frame itself, for a caller already inside an interrupt.
void AXHostRunFrame();
// The last frame's PCM: 320 samples.
const int16_t* AXHostLastFrame();
uint64_t AXHostFrameCount();

// The run's worker: a frame every 5 ms of the OS clock, a timed event of the virtual clock.
void AXHostSetAudioWorker(bool on);
bool AXHostAudioWorkerRunning();

// Writes the PCM of every frame from now on to a 32 kHz stereo 16-bit WAV file, finished by the close
// (and at exit). False when the file cannot be made.
bool AXHostOpenWav(const char* path);
void AXHostCloseWav();

// The voice at an index (for tests and the mixer).
AXVPB* AXHostVoice(int index);
// Every voice free and stopped, no callback, the interface uninitialised, the mode 0.
void AXHostResetForTest();

// The bound a frame puts on a voice's ratio: 16 input samples an output sample.
constexpr uint32_t AX_HOST_MAX_RATIO = 16u << 16;

// Renders a voice's next count resampled mono samples into out and advances it; a stopped voice, or one
// whose addresses leave the registry's ranges, gives silence (and the latter stops). A ratio above the
// frame's bound is taken at the bound.
void AXHostRenderVoice(AXVPB* voice, int16_t* out, int count);

// Tests: every set-up and shut-down call of the audio interface, the voice engine, the mixer and the
// articulation library reported in order, by name with its argument (a callback as 1 when set, 0 when
// null; the distance scale in thousandths). Null: none.
typedef void (*AXHostLibraryCallHook)(const char* call, uint32_t argument);
void AXHostSetLibraryCallHook(AXHostLibraryCallHook hook);
void AXHostNoteLibraryCall(const char* call, uint32_t argument);
