// What scripts steer of the model and geometry streamers: models kept loaded whatever the view, and a
// stand-in view position for the world geometry.
#pragma once

void R_XModelStream_AddForceLoad(const char* name);
void R_XModelStream_RemoveForceUnload(const char* name);
void R_GeomStreamSetFakeViewpos(const float* pos);
void R_GeomStreamUnsetFakeViewpos();

// ---- the texture streamer ---------------------------------------------------------------------------
// A thread of its own reads the full mip chains of the images wanted near the view into the slot caches,
// one budgeted step per rendered frame. The main thread releases each step from R_StreamUpdate; the
// thread outranks it, so a step runs at once until it yields and reads the scene lists and the view of a
// finished frame. The main thread's syncs therefore never meet a step under way.

#include "platform/kes/kes.h"
#include "render/r_streamalloc.h"

#include <cstdint>

struct GfxImage;
struct Material;
struct XModel;

constexpr int STREAM_MAX_VIEWMODELS = 64;
// A high-mip file: the full image's stored record, padded to this many bytes, then its texels.
constexpr unsigned STREAM_HIGHMIP_RECORD_BYTES = 84;
constexpr unsigned STREAM_HIGHMIP_HEADER_BYTES = 96;

struct StreamSlotInfo
{
    uint32_t lastUpdatedFrame;
    uint32_t lastPriorityUsedFrame;
    uint32_t lastPriorityHighFrame;
    uint32_t lastPriorityMedFrame;
};

struct streamFrontEndGlob_t
{
    uint32_t frame;
    bool allocForbidden;
    GfxImage* mostWantedImage1;
    float mostWantedDistSq1;
    GfxImage* mostWantedImage2;
    float mostWantedDistSq2;
    GfxImage* imageToLoad;
    float imageToLoadDistSq;
    GfxImage* imageBeingLoaded;
    float imageBeingLoadedDistSq;
    int viewmodelsCount;
    XModel* viewmodels[STREAM_MAX_VIEWMODELS];
    StreamSlotInfo slotInfo[STREAM_MAX_SLOTS];
    kesFileID loadingImageId;
    bool finishedLoadingImage;
    int loadingImageSlot;
};

extern streamFrontEndGlob_t streamFrontEndGlob;

void R_StreamInit();
void R_StreamUpdateSuspend();
void R_StreamUpdateResume();
void R_StreamAllocThreadAndMemory(float streamTimePerFrame);
void R_StreamFreeThreadAndMemory();
void R_StreamUpdate(const float* viewPos, unsigned int frame);
void R_StreamSyncThenFlush();
void R_StreamSyncThenSetEnable(bool enable);
void R_Stream_Sync();
void R_StreamTouchImagesFromMaterial(const Material* material, float distSq, unsigned int frame,
                                     GfxImage* excludedImage);

// Parses the stored record at the head of a high-mip file of fileSize bytes into out (its pointers,
// slot, streaming mark and name left for the installation) and checks that it describes what can be
// installed from a slot of slotSize bytes: a whole file of at least the header that fits the slot, a
// texture format of direct colour, and a size and level count whose texels fit behind the header.
bool R_StreamParseHighMipHeader(const uint8_t* file, unsigned fileSize, unsigned slotSize, GfxImage* out);

#ifdef BRANDVELL_TEST_HOOKS
// Forgets the streamer's state and its thread (which the host's reset has ended).
void R_StreamResetForTest();
// The stream thread is inside a step, not parked at a yield.
bool R_StreamThreadIsRunningForTest();
int R_StreamSleepsThisFrameForTest();
#endif
