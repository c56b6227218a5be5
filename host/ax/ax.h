// The voice engine: 96 voice parameter blocks the audio frame advances, their acquisition and stealing
// by priority, and the audio interface it runs on. Addresses are nibble addresses over the GPU-visible
// (physical) addresses of the graphics library's registry; sample bytes are read only through it.
#pragma once

#include <cstdint>

constexpr int AX_MAX_VOICES = 96;
constexpr int AX_FRAME_SAMPLES = 160; // one audio frame: 5 ms at 32 kHz
constexpr int AX_SAMPLE_RATE = 32000;

constexpr uint32_t AX_PB_STATE_STOP = 0;
constexpr uint32_t AX_PB_STATE_RUN = 1;
constexpr uint32_t AX_PB_TYPE_NORMAL = 0;
constexpr uint32_t AX_PB_TYPE_STREAM = 1; // a ring: the decoder keeps its history across the wrap
constexpr uint16_t AX_PB_FORMAT_ADPCM = 0;

// Synchronisation bits: which fields written straight into a block the next frame takes.
constexpr uint32_t AX_SYNC_USER_LOOP = 0x0800;
constexpr uint32_t AX_SYNC_USER_ENDADDR = 0x2000;
constexpr uint32_t AX_SYNC_USER_CURRADDR = 0x4000;

constexpr uint32_t AX_PRIORITY_FREE = 0;
constexpr uint32_t AX_PRIORITY_MAX = 31;

struct AXPBADDR
{
    uint16_t loopFlag;
    uint16_t format;
    uint16_t loopAddressHi;
    uint16_t loopAddressLo;
    uint16_t endAddressHi; // the last sample's address
    uint16_t endAddressLo;
    uint16_t currentAddressHi; // the next sample to decode
    uint16_t currentAddressLo;
};

struct AXPBADPCM
{
    int16_t a[8][2]; // the predictors' coefficients, 1/2048 units
    uint16_t gain;   // not used by this format
    uint16_t pred_scale;
    int16_t yn1; // the last decoded sample
    int16_t yn2;
};

struct AXPBADPCMLOOP
{
    uint16_t loop_pred_scale;
    int16_t loop_yn1; // the history the decoder takes at a normal voice's wrap
    int16_t loop_yn2;
};

struct AXPBSRC
{
    uint16_t ratioHi; // 16.16 input samples per output sample
    uint16_t ratioLo;
    uint16_t currentAddressFrac;
    int16_t last_samples[4];
};

struct AXPB
{
    uint32_t state;
    uint32_t type;
    uint32_t sync;
    AXPBADDR addr;
    AXPBADPCM adpcm;
    AXPBADPCMLOOP adpcmLoop;
    AXPBSRC src;
};

struct _AXVPB;
typedef void (*AXVoiceCallback)(void* voice);
typedef void (*AXUserCallback)();

struct _AXVPB
{
    uint32_t index;
    uint32_t priority; // AX_PRIORITY_FREE while no one holds it
    AXVoiceCallback callback;
    uint32_t userContext;
    AXPB pb;

    // What the frame runs from: the block's fields as last taken.
    uint32_t liveCurrent;
    uint32_t liveEnd;
    uint32_t liveLoop;
    uint16_t liveLoopFlag;
    uint64_t acquireSerial; // lower: held longer
    int16_t interp[2];      // the resampler's last two input samples, older first
    // Mixer gains of the voice, written by MIXUpdateSettings and the articulation service (Q15).
    int32_t mixLeft;
    int32_t mixRight;
    bool articulated; // a 3-D sound of the articulation library drives it
    int32_t artInput; // its volume articulators' sum, tenths of a decibel
    int32_t artLeft;  // its angle law's gains (Q15)
    int32_t artRight;
    uint32_t srcType; // the converter's kind as last set; the host's converter interpolates linearly
};
typedef _AXVPB AXVPB;

// Audio interface.
int AICheckInit(); // 1 once AIInit has run
void AIInit(void* stack);

void AXInitEx(uint32_t mode);
void AXQuit();
void AXSetCompressor(uint32_t on);
void AXSetMode(uint32_t mode);
uint32_t AXGetMode();
AXUserCallback AXRegisterCallback(AXUserCallback callback); // the previous one

// A free voice first, lowest index; else the voice held longest at a priority strictly below the
// request's, whose owner's callback runs before the voice is handed over; else null.
AXVPB* AXAcquireVoice(uint32_t priority, AXVoiceCallback callback, uint32_t userContext);
void AXFreeVoice(AXVPB* voice);
void AXSetVoicePriority(AXVPB* voice, uint32_t priority);

void AXSetVoiceState(AXVPB* voice, uint16_t state);
void AXSetVoiceType(AXVPB* voice, uint16_t type);
void AXSetVoiceAddr(AXVPB* voice, const AXPBADDR* addr);
void AXSetVoiceAdpcm(AXVPB* voice, const AXPBADPCM* adpcm);
void AXSetVoiceAdpcmLoop(AXVPB* voice, const AXPBADPCMLOOP* loop);
void AXSetVoiceSrc(AXVPB* voice, const AXPBSRC* src);
void AXSetVoiceSrcRatio(AXVPB* voice, float ratio);
void AXSetVoiceSrcType(AXVPB* voice, uint32_t type);
void AXSetVoiceLoop(AXVPB* voice, uint16_t loop);
void AXSetVoiceLoopAddr(AXVPB* voice, uint32_t address);
void AXSetVoiceEndAddr(AXVPB* voice, uint32_t address);
void AXSetVoiceCurrentAddr(AXVPB* voice, uint32_t address);

inline uint32_t AXJoinAddress(uint16_t hi, uint16_t lo)
{
    return (uint32_t(hi) << 16) | lo;
}
