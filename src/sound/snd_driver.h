// The sound driver between the channels and the audio libraries: one slot per hardware voice, stepped by
// the audio frame's interrupt through a small state machine; each channel bound to one voice (two for
// stereo); the drop of a voice the library takes away; and the per-kind stop, pause, unpause and
// is-free of 2-D, 3-D and stream channels.
//
// The main thread only requests (START, STOP, RELEASE, a pending end address) and the audio frame
// performs; the slot words both touch are atomics, so a frame may come in between any two steps of the
// main thread.
#pragma once

#include "core/stream_file.h"
#include "host/ax/ax.h"
#include "host/axart/axart.h"
#include "host/os/os.h"
#include "sound/snd_local.h"
#include "sound/snd_sound_file.h"

#include <atomic>
#include <cstdint>

constexpr int SND_DRIVER_VOICES = AX_MAX_VOICES;
constexpr int SND_STREAM_CONTEXTS = 100;
constexpr int SND_STREAM_BUFFER_BYTES = 32768; // one ring of two 16,384-byte halves
constexpr uint32_t SND_SAMPLE_PRIORITY = 1;
constexpr uint32_t SND_STREAM_PRIORITY = 31;

enum VoiceState : uint32_t
{
    VOICE_STATE_STOPPED = 0,
    VOICE_STATE_START = 1,
    VOICE_STATE_STARTED = 2,
    VOICE_STATE_PLAYING = 3,
    VOICE_STATE_STOP = 4,
    VOICE_STATE_RELEASE = 5,
    VOICE_STATE_FREE = 6,
    VOICE_STATE_DROPPED = 7,
};

// Slot n always holds the library's voice n, so a voice handed back is found by its index.
struct DriverVoice
{
    int index;
    std::atomic<AXVPB*> voice;     // null when none
    std::atomic<int> channelIndex; // -1 when none
    std::atomic<VoiceState> state;
    std::atomic<uint32_t> endAddress; // nibble address the frame is to write as the end; 0 none
    uint32_t baseSampleRate;
};

struct SNDChannel
{
    int index;
    bool spatialized;             // an articulated 3-D sound is registered
    DriverVoice* driverVoices[2]; // mono or left, right
};

struct SND2DChannel : SNDChannel
{
};

struct SND3DChannel : SNDChannel
{
    AXART_SOUND axartSound;
    AXART_3D axart3d;
    AXART_VOLUME axartVolume;
};

enum StreamFailure : int
{
    STREAM_FAILURE_NONE = 0,
    STREAM_FAILURE_READ = 1,   // a read completed cancelled, timed out or failed
    STREAM_FAILURE_HEADER = 2, // the header that arrived cannot be played
};

struct SNDStreamChannel : SND3DChannel
{
    WiiSoundHeader soundHeader;
    uint8_t* leftBuffer;
    uint8_t* rightBuffer;
    uint32_t chanSize;
    uint32_t remSize;
    int loaded;
    int played;
    uint32_t pos;
    uint32_t chunkOffset;
    bool ending;
    std::atomic<int> priming; // lowered by read completions
    float fraction;
    int timeshift;
    int startDelay;
    int aliasFlags;
    bool headerLoaded;
    int startMsec;
    int totalMsec;
    StreamFile file;
    int contextIndex; // -1 when none
    // Set by a completion when a read of the stream brought no data or its header cannot be played;
    // the next update ends the channel. Cleared by the start.
    std::atomic<int> failure; // StreamFailure
};

// Completions lower pendingCount from the file library's context; every raise is made with interrupts
// disabled.
struct StreamReadContext
{
    int streamIndex; // -1 when released
    std::atomic<int> pendingCount;
};

extern DriverVoice g_DriverVoices[SND_DRIVER_VOICES];
extern SND2DChannel g_2DChannels[SND_MAX_2D_CHANNELS];
extern SND3DChannel g_3DChannels[SND_MAX_3D_CHANNELS];
extern SNDStreamChannel g_StreamChannels[SND_MAX_STREAM_CHANNELS];
extern StreamReadContext g_contexts[SND_STREAM_CONTEXTS];
extern float g_listenerMtx[3][4];

// Holds interrupts off for its scope: the audio frame and the streaming completions run as interrupts.
struct SndInterruptsOff
{
    BOOL level = OSDisableInterrupts();
    SndInterruptsOff() = default;
    ~SndInterruptsOff() { OSRestoreInterrupts(level); }
    SndInterruptsOff(const SndInterruptsOff&) = delete;
    SndInterruptsOff& operator=(const SndInterruptsOff&) = delete;
};

// A voice slot that is starting or playing.
inline bool SND_VoiceRunning(const DriverVoice* slot)
{
    if (!slot)
        return false;
    const VoiceState state = slot->state.load();
    return state == VOICE_STATE_START || state == VOICE_STATE_STARTED || state == VOICE_STATE_PLAYING;
}

// A voice slot whose voice the library took away.
inline bool SND_VoiceDropped(const DriverVoice* slot)
{
    return slot && slot->state.load() == VOICE_STATE_DROPPED;
}

bool SND_InitDriver();
void SND_ShutdownDriver();

// A linear level (clamped to 0.0001..1) as the mixer's tenths of a decibel: 226 x log10, truncated;
// -904 at the floor, 0 at 1.
int SND_LinearToMixerLevel(float level);

SNDChannel* GetChannel(int index);
DriverVoice* AcquireDriverVoice(unsigned long priority, void (*callback)(void*), unsigned long userContext);
SNDChannel* AcquireChannelVoices(int index, int bus, bool stereo, unsigned long priority);
void AudioFrameCallback();
void VoiceCallback(void* voice);

void SND_Stop2DChannel(int index);
void SND_Stop3DChannel(int index);
void SND_StopStreamChannel(int index);
// The stop of the channel's kind: 2-D below 16, 3-D below 72, else a stream.
void SND_StopChannel(int index);
void SND_Pause2DChannel(int index);
void SND_Pause3DChannel(int index);
void SND_PauseStreamChannel(int index);
void SND_Unpause2DChannel(int index, int timeshift);
void SND_Unpause3DChannel(int index, int timeshift);
void SND_UnpauseStreamChannel(int index, int timeshift);
bool SND_Is2DChannelFree(int index);
bool SND_Is3DChannelFree(int index);
bool SND_IsStreamChannelFree(int index);

int SND_GetChannelLength(int index);
int SND_GetDriverCPUPercentage();
void SND_DriverPreUpdate(int frametime);
void SND_DriverPostUpdate(int frametime);
void SND_Update2DChannelReverb(int index);
void SND_Update3DChannelReverb(int index);
void SND_UpdateStreamChannelReverb(int index);
void Snd_RemoteInit();

// The listener's transform for the 3-D articulation; its update comes with the channels' levels.
void UpdateListener();
