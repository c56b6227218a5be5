// The movie library as the module calls it: a movie opened from a disc file or from memory, decoded a
// frame at a time into frame buffers the caller registers, its file read in the background into a read
// buffer, its memory taken only through the functions the caller gives.
#pragma once

#include <cstdint>

// Open flags.
constexpr uint32_t BINK_OPEN_CALLER_BUFFERS = 0x00000400; // the caller registers the frame buffers
constexpr uint32_t BINK_OPEN_SOUND_TRACK = 0x00004000;    // play the track set by BinkSetSoundTrack
constexpr uint32_t BINK_OPEN_ALPHA = 0x00100000;          // decode the alpha plane
constexpr uint32_t BINK_OPEN_FILE = 0x01000000;           // the name is a disc path
constexpr uint32_t BINK_OPEN_MEMORY = 0x04000000;         // the name is the movie's bytes in memory

// Background reading controls.
constexpr uint32_t BINK_BACKGROUND_SUSPEND = 1;
constexpr uint32_t BINK_BACKGROUND_RESUME = 2;

struct BINKPLANE
{
    int32_t Allocate; // non-zero: the library allocates the plane itself
    void* Buffer;
    uint32_t BufferPitch;
};

struct BINKFRAMEPLANESET
{
    BINKPLANE YPlane;
    BINKPLANE cRPlane;
    BINKPLANE cBPlane;
    BINKPLANE APlane;
};

struct BINKFRAMEBUFFERS
{
    int32_t TotalFrames; // frame buffer sets: 2
    uint32_t YABufferWidth;
    uint32_t YABufferHeight;
    uint32_t cRcBBufferWidth;
    uint32_t cRcBBufferHeight;
    uint32_t FrameNum; // the set the last decode wrote
    BINKFRAMEPLANESET Frames[2];
};

struct BINKREALTIME
{
    uint32_t FrameNum;
    uint32_t FrameRate;
    uint32_t FrameRateDiv;
    uint32_t Frames;
    uint32_t FramesTime;
    uint32_t FramesVideoDecompTime;
    uint32_t FramesAudioDecompTime;
    uint32_t FramesReadTime;
    uint32_t FramesIdleReadTime;
    uint32_t FramesThreadReadTime;
    uint32_t FramesBlitTime;
    uint32_t ReadBufferSize;
    uint32_t ReadBufferUsed;
    uint32_t FramesDataRate;
};

struct BinkMovie;

// What the module reads of an open movie. FrameNum counts from 1.
struct BINK
{
    uint32_t Width;
    uint32_t Height;
    uint32_t Frames;
    uint32_t FrameNum;
    uint32_t FrameRate;
    uint32_t FrameRateDiv;
    int32_t ReadError; // a background read failed: the movie cannot go on
    BinkMovie* movie;
};
typedef BINK* HBINK;

typedef void* (*BinkMemAlloc)(uint32_t size);
typedef void (*BinkMemFree)(void* block);
// The sound system hook and its sound memory functions; movies of this library are silent.
typedef int32_t (*BinkSoundSystemOpen)(uintptr_t param);
struct BinkSoundMemory
{
    void* (*alloc)(uint32_t size);
    void (*free)(void* block);
};

// Allocation functions for the next open: a block of all bits set, or null, is a failure.
void BinkSetMemory(BinkMemAlloc alloc, BinkMemFree free);
int32_t BinkOpenAX(uintptr_t param);
int32_t BinkSetSoundSystem(BinkSoundSystemOpen open, uintptr_t param);
void BinkSetSoundTrack(uint32_t count, const uint32_t* tracks);
// The read buffer's size for the next file open.
void BinkSetIOSize(uint32_t size);
HBINK BinkOpen(const char* name, uint32_t flags);
// Text of the last failure.
const char* BinkGetError();
void BinkClose(HBINK bink);
int32_t BinkPause(HBINK bink, int32_t pause);
// Non-zero while it is not yet time for the next frame, or its bytes are not yet read.
int32_t BinkWait(HBINK bink);
// Decodes frame FrameNum into the next frame buffer set; 0 when it did.
int32_t BinkDoFrame(HBINK bink);
int32_t BinkShouldSkip(HBINK bink);
// On to the next frame; after the last, the first.
void BinkNextFrame(HBINK bink);
void BinkGetRealtime(HBINK bink, BINKREALTIME* rt, uint32_t frames);
uint32_t BinkControlBackgroundIO(HBINK bink, uint32_t control);
void BinkGetFrameBuffersInfo(HBINK bink, BINKFRAMEBUFFERS* buffers);
// The description stays the caller's while the movie is open: each decode writes the planes of one of
// its sets and names that set in its FrameNum. Planes marked Allocate without a buffer get one.
void BinkRegisterFrameBuffers(HBINK bink, BINKFRAMEBUFFERS* buffers);
int32_t BinkSetSoundOnOff(HBINK bink, int32_t on);
