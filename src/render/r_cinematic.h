// Movies: one at a time, requested by the main thread, opened and stepped by the movie thread in lock-step
// with the back end's frames, decoded into the frame textures of one of two texture sets and drawn as a
// screen quad whose texture stages turn Y, Cr and Cb into colour.
#pragma once

#include "database/xasset.h"
#include "host/movie/bink.h"
#include "render/render.h"

#include <atomic>
#include <cstdint>

// Playback flags.
constexpr unsigned int CINEMATIC_FLAG_SYNC = 0x1; // the renderer waits for every step, the open too
constexpr unsigned int CINEMATIC_FLAG_LOOP = 0x2;
constexpr unsigned int CINEMATIC_FLAG_HIGH_PRIORITY = 0x4;
constexpr unsigned int CINEMATIC_FLAG_MEMORY = 0x8; // a raw file of a loaded zone (with 0x20)
constexpr unsigned int CINEMATIC_FLAG_RESIDENT = 0x10;
constexpr unsigned int CINEMATIC_FLAG_BIK_FOLDER = 0x20; // "bik/%s.%s" rather than "video/%s.%s"
constexpr unsigned int CINEMATIC_FLAG_NO_UNDERRUN_PAUSE = 0x40;
constexpr unsigned int CINEMATIC_FLAG_WIDEN = 0x80; // narrower than 16:9: widen, do not letterbox

constexpr const char* CINEMATIC_DEFAULT_FILENAME = "default";

constexpr uint32_t CINEMATIC_POOL_SIZE = 2469376;
constexpr uint32_t CINEMATIC_BINK_HUNK_SIZE = 1179648;
constexpr uint32_t CINEMATIC_TEXTURE_HUNK_SIZE = 1158656;
constexpr uint32_t CINEMATIC_AUDIO_HUNK_SIZE = 131072;
constexpr uint32_t CINEMATIC_RESIDENT_BINK_HUNK_SIZE = 393216;
constexpr uint32_t CINEMATIC_RESIDENT_HUNK_SIZE = 786432;
// What the library's hunk keeps besides its read buffer.
constexpr uint32_t CINEMATIC_BINK_WORK_SIZE = 393216;

enum CinematicEnum
{
    CINEMATIC_NOT_PAUSED = 0,
    CINEMATIC_PAUSED = 1,
};

enum CinematicThreadState
{
    CINEMATIC_THREAD_STATE_FROM_HOST_GO = 0,
    CINEMATIC_THREAD_STATE_FROM_HOST_GO_BINK = 1,
    CINEMATIC_THREAD_STATE_TO_HOST_BETWEEN_UPDATES = 2,
    CINEMATIC_THREAD_STATE_TO_HOST_ENTERING_BINK = 3,
    CINEMATIC_THREAD_STATE_TO_HOST_EXITED_BINK = 4,
};

// A two-ended bump allocator. Addresses are kept as integers: an exhausted hunk's front lies past its
// back, which no pointer may.
struct CinematicHunk
{
    uintptr_t base;
    uintptr_t atFront;
    uintptr_t atBack;
    uintptr_t end;
};

struct BINKTEXTURESET
{
    BINKFRAMEBUFFERS bink_buffers;
    void* textures[2][4];
    void* base_ptr;
    uint32_t framesize;
    uint32_t YAdeswizzle_width;
    uint32_t YAdeswizzle_height;
    uint32_t cRcBdeswizzle_width;
    uint32_t cRcBdeswizzle_height;
    void* YAdeswizzle_texture;
    void* cRcBdeswizzle_texture;
    bool drawing;
};

struct CinematicTextureSet
{
    CinematicHunk textureHunk;
    GfxImage imageY[2];
    GfxImage imageCr[2];
    GfxImage imageCb[2];
    GfxImage imageA[2];
    GfxImage imageYAdeswizzle;
    GfxImage imageCRcBdeswizzle;
};

struct CinematicGlob
{
    char currentCinematicName[256];
    char targetCinematicName[256];
    char nextCinematicName[256];
    unsigned int nextCinematicPlaybackFlags;
    unsigned int playbackFlags;
    bool targetCinematicChanged;
    bool cinematicFinished;
    unsigned int timeInMsec;
    unsigned int binkIOSize;
    bool restart;
    char restartCinematicName[256];
    unsigned int restartCinematicPlaybackFlags;
    bool fullSyncNextUpdate;
    bool playbackStarted;
    bool hasFileIO;
    bool usingAlpha;
    bool atHighPriority;
    HBINK bink;
    BINKTEXTURESET binkTextureSet;
    CinematicHunk masterHunk;
    CinematicHunk binkHunk;
    CinematicHunk residentHunk;
    CinematicHunk audioHunk;
    int activeImageFrame;
    int framesStopped;
    CinematicEnum currentPaused;
    CinematicEnum targetPaused;
    CinematicTextureSet textureSets[2];
    int activeTextureSet;
    int activeImageFrameTextureSet;
    void* memPool;
    float playbackVolume;
    bool underrun;
};

extern CinematicGlob cinematicGlob;
extern std::atomic<CinematicThreadState> g_cinematicThreadState;

// ---- the rest of the movies' interface (requests and queries: render/render.h) --------------------------

void R_Cinematic_Init();
bool R_Cinematic_GetFilenameAndTimeInMsec(char* name, int size, unsigned int* msec);
// A raw-file movie made ready for the library (its words swapped once); false with the open's error text.
bool R_Cinematic_PrepareRawFile(RawFile* rawfile, char* errorText, int errorTextSize);
void R_Cinematic_Thread(unsigned int threadContext);

// ---- the hunks ---------------------------------------------------------------------------------------

// A failed allocation is all bits set.
void* R_Cinematic_HunkAllocFront(CinematicHunk* hunk, uint32_t size);
void* R_Cinematic_HunkAllocFrontAligned(CinematicHunk* hunk, uint32_t size);
void* R_Cinematic_HunkAllocBack(CinematicHunk* hunk, uint32_t size);
void R_Cinematic_HunkReset(CinematicHunk* hunk);
void* R_Cinematic_Bink_Alloc(uint32_t size);
void R_Cinematic_Bink_Free(void* block);
void* aramMalloc(uint32_t size);
void aramFree(void* block);

// ---- textures and drawing ------------------------------------------------------------------------------

// False when a texture does not fit its texture hunk.
bool R_Cinematic_InitBinkTextures();
// Builds an offset texture for a plane of pitch sourceWidth; false when it does not fit.
bool R_Cinematic_MakeBinkDeswizzleTexture(GfxImage* image, uint32_t& width, uint32_t& height,
                                          uint32_t sourceWidth);
struct Material;
void RB_DrawBink(const Material* material, float x, float y, float w, float h, float s0, float t0, float s1,
                 float t1, unsigned int color);
// The offset texture's width for a plane of pitch P: ((P / 8) + 3) to a multiple of 4, then a power of two.
uint32_t R_Cinematic_DeswizzleWidth(uint32_t pitch);
// The offsets before tiling: w × 4 byte pairs, columns past P / 8 untouched.
void fill_offset_buffer(uint8_t* buffer, uint32_t width, uint32_t pitch);
void swizzle_offsets(uint8_t* dst, const uint8_t* src, uint32_t width, uint32_t height,
                     uint32_t bytesPerTexel);

#ifdef BRANDVELL_TEST_HOOKS
// Forgets every movie, the pool and the hunks; the movie thread must not be running an update.
void R_Cinematic_ResetForTest();
#endif
