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

// The record of voice starts: every voice that goes from stopped to running, with the audio frame that
// first plays it (frames counted from the last reset, or in the log from its opening, as the WAV's from
// its opening), its sample address, its kind and what the voice's owner says it is; and the marks the
// owner notes beside them (the room heard changing). The last AX_HOST_START_RECORDS are kept in a ring,
// and every one is written to the start log when one is open; neither allocates.
constexpr int AX_HOST_START_RECORDS = 1024;
constexpr int AX_HOST_START_NAME_CHARS = 64;

enum AXHostStartKind : uint32_t
{
    AX_HOST_START_VOICE = 0, // a voice started
    AX_HOST_START_MARK = 1,  // a mark the owner noted: what and name, no voice
};

struct AXHostStart
{
    uint64_t frame;
    AXHostStartKind kind;
    uint32_t voice;                      // the voice's index; 0 for a mark
    uint32_t address;                    // the nibble address it starts at; 0 for a mark
    uint32_t type;                       // AX_PB_TYPE_NORMAL or AX_PB_TYPE_STREAM
    char what[16];                       // a mark's kind ("room"); empty for a voice
    char name[AX_HOST_START_NAME_CHARS]; // the sound's name as the owner gives it; empty: none given
    uint32_t samples; // the sound's length in its own samples, and their rate; 0: not known
    uint32_t rate;
};

// Fills a start's name, samples and rate; called inside the audio frame, or wherever the voice starts.
typedef void (*AXHostStartNamer)(const AXVPB* voice, AXHostStart* start);
void AXHostSetStartNamer(AXHostStartNamer namer);
// Called at the start of every audio frame, before the registered callback (the owner's marks).
typedef void (*AXHostFrameWatcher)();
void AXHostSetFrameWatcher(AXHostFrameWatcher watcher);
// Notes a mark at the frame about to play; texts longer than their fields are cut.
void AXHostRecordMark(const char* what, const char* name);
// Records made since the reset (the ring keeps the last AX_HOST_START_RECORDS of them).
uint64_t AXHostStartCount();
// The n-th record since the reset; null when the ring no longer holds it or it was not made.
const AXHostStart* AXHostStartAt(uint64_t n);
// Writes every record from now on as one line, finished by the close (and at exit); false when the file
// cannot be made. A voice: "frame F voice V address 0xA sample|stream name N samples S rate R"; a mark:
// "frame F mark WHAT name N" (a name not given is "-").
bool AXHostOpenStartLog(const char* path);
void AXHostCloseStartLog();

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
