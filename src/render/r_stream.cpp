// The texture streamer: its thread and the lock-step hand-off with the main thread, the touch pass over
// what is near the view, the choice of the image to read, the read into a slot and its installation,
// and the re-rating of loaded slots that the slot caches ask for.
#include "render/r_stream.h"

#include "anim/dobj.h"
#include "anim/xmodel.h"
#include "anim/xmodel_trace.h"
#include "collision/cm_types.h"
#include "core/call_trace.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "core/kx_glue.h"
#include "core/q_angles.h"
#include "core/q_math.h"
#include "core/q_shared.h"
#include "core/threads.h"
#include "effects/fx_dynent.h"
#include "host/os/os.h"
#include "render/r_backend_data.h"
#include "render/r_dvars.h"
#include "render/r_entity_surfs.h"
#include "render/r_image.h"
#include "render/r_scene.h"
#include "render/r_world.h"

#include <atomic>
#include <cassert>
#include <cmath>
#include <cstring>

// Runs texture streaming as a coroutine-like thread. R_StreamUpdate stores the view, signals one
// semaphore and waits on the other, and the thread works until its time budget makes it yield. A
// pass stamps the slots of loaded images by distance and keeps the nearest unloaded image of each
// slot size. It then starts at most one asynchronous read, whose callback only raises a flag, and
// a later pass installs the result or gives the image up. The slot stamps feed
// R_Stream_AllocCallback_GetNewState, which turns their age into a priority. Both threads share
// this state without a lock, so main-thread syncs must come while the thread is parked.
streamFrontEndGlob_t streamFrontEndGlob;

namespace
{
// The distance classes, in squared world units.
constexpr float STREAM_DIST_SQ_HIGH = 40000.0f;
// The two limits are the squares of 200 and 400 units, so distances are compared without a square
// root.
constexpr float STREAM_DIST_SQ_MEDIUM = 160000.0f;
// A view model is always in use.
constexpr float STREAM_VIEWMODEL_DIST_SQ = -100.0f;
// A slot touched at a class within this many frames keeps it; one falling from use waits this long.
constexpr uint32_t STREAM_USE_FRAMES = 30;
constexpr uint32_t STREAM_FALLING_FRAMES = 15;
// Each pass looks at one dynamic brush in ten. With one pass per frame a brush comes round again
// after ten frames, inside the 30-frame window that keeps its slots rated.
constexpr int STREAM_DYN_BRUSH_STRIDE = 10;
constexpr int STREAM_BLUE_RED_PASSES = 60;
constexpr int STREAM_PATH_BYTES = 1024;

// The thread reads this copy, not the caller's array, because a pass can last over several frames
// and outlive the pointer given to R_StreamUpdate.
float gStreamViewPosition[3];
uint32_t gStreamFrame;
// The thread signals A to hand control back to the main thread, and the main thread signals B to
// release the thread. Swapping the two in any one place breaks the lock-step.
OSSemaphore gSemaphoreA;
OSSemaphore gSemaphoreB;
// The budget of one step in clock ticks, compared with the time since the thread last woke.
uint64_t gStreamThreadRawRunTime;
uint64_t gStreamThreadRawStartTime;
// Zeroed at the start of a pass and raised by each yield, so the thread loop can tell whether the
// pass already gave the main thread a turn.
int gSleepsThisFrame;
bool gStreamThreadMustExit;
// Diagnostics of which side is active; the debug check of the main thread's syncs reads the first.
std::atomic<bool> gStreamThreadIsRunning;
bool gStreamThreadShouldNotBeRunning;
// True from the start of the thread to its stop. The flag below it is set by R_StreamInit instead,
// and a flush needs both.
bool gStreamInitialized;
bool s_streamIsInitialized;
bool s_streamIsEnabled = true;
bool gStreamUpdateSuspended;
int s_dynBrushOffset;
int s_blueRedPasses;
// The request whose callback ends the read in flight: a late report of an earlier request (its cancel
// when its file closed) must not end the current one.
kesRequestID s_loadingRequestId = KES_REQUEST_ID_INVALID;
// The read in flight ended in a state other than completed.
bool s_loadingImageFailed;
// The size found when the file was opened, kept because the header check runs only once the read
// has ended, in a later call.
unsigned s_loadingFileSize;

bool StreamOnStreamThread()
{
    return Sys_GetThreadContext() == THREAD_CONTEXT_TEXTURE_STREAM;
}

// The main thread's entries that change the streamer's state run only while the thread is parked.
void StreamAssertNoStepUnderWay()
{
    assert(StreamOnStreamThread() || !gStreamThreadIsRunning.load(std::memory_order_relaxed));
}

// A negative or zero time gives 0 ticks, since converting a negative double to an unsigned integer
// is undefined.
uint64_t StreamMsecToTicks(float msec)
{
    // The glue's tick length once the base library is up, else the clock's own rate.
    double ticks = msecPerRawTimerTick > 0.0 ? double(msec) / msecPerRawTimerTick
                                             : double(msec) * double(OS_TICKS_PER_MSEC);
    return ticks > 0.0 ? uint64_t(ticks) : 0;
}

double StreamTicksToMsec(uint64_t ticks)
{
    return msecPerRawTimerTick > 0.0 ? double(ticks) * msecPerRawTimerTick
                                     : double(ticks) / double(OS_TICKS_PER_MSEC);
}

uint64_t StreamNow()
{
    return uint64_t(OSGetTime());
}

// Ends the current step and blocks until the next R_StreamUpdate or the shutdown releases the
// thread. The scene, the view and the exit flag may all have changed on return, so callers that go
// on walking data test R_StreamMustExit afterwards.
void R_StreamYield()
{
    // Lowered before the signal, because the main thread may run as soon as A is signalled and its
    // syncs assert that this flag is false.
    gStreamThreadIsRunning = false;
    OSSignalSemaphore(&gSemaphoreA);
    OSWaitSemaphore(&gSemaphoreB);
    gStreamThreadIsRunning = true;
    ++gSleepsThisFrame;
    // The clock restarts after waking, so the time spent parked does not count against the new
    // step's budget.
    gStreamThreadRawStartTime = StreamNow();
}

// The budget is cooperative: nothing interrupts the thread between two of these calls, so a step
// can overrun by the work that lies between them.
void R_StreamCheckBudget()
{
    if (StreamNow() - gStreamThreadRawStartTime > gStreamThreadRawRunTime)
        R_StreamYield();
}

EStreamPriority R_StreamPriorityOfDist(float distSq)
{
    // A box distance is zero when the view is inside the box, and view models pass a negative
    // value, so both count as in use. The limits below are inclusive: exactly 40000 is still high
    // and exactly 160000 still medium.
    if (distSq <= 0.0f)
        return STREAM_PRIORITY_IN_USE;
    if (distSq <= STREAM_DIST_SQ_HIGH)
        return STREAM_PRIORITY_HIGH;
    if (distSq <= STREAM_DIST_SQ_MEDIUM)
        return STREAM_PRIORITY_MEDIUM;
    return STREAM_PRIORITY_LOW;
}

// Stamps the one class that the distance falls in. The other stamps keep their age, so a slot seen
// near at frame 100 and further off at frame 110 keeps the nearer class until that stamp expires.
void R_StreamMarkSlotUse(unsigned slot, float distSq, uint32_t frame)
{
    if (slot >= unsigned(STREAM_MAX_SLOTS))
        return;
    StreamSlotInfo& info = streamFrontEndGlob.slotInfo[slot];
    switch (R_StreamPriorityOfDist(distSq))
    {
    case STREAM_PRIORITY_IN_USE:
        info.lastPriorityUsedFrame = frame;
        break;
    case STREAM_PRIORITY_HIGH:
        info.lastPriorityHighFrame = frame;
        break;
    case STREAM_PRIORITY_MEDIUM:
        info.lastPriorityMedFrame = frame;
        break;
    // The low class has no stamp: it is what a slot falls to when the other three have aged out.
    default:
        break;
    }
}

bool RB_StreamQueueCommandSetHighMip(GfxImage*, uint8_t*)
{
    return true;
}

void R_StreamPath(const GfxImage* image, char* path)
{
    const char* name = image->name ? image->name : "";
    // The low bit of the name's first character picks one of two directories. For "brick" the
    // character is 98, the bit is 0 and the path is highmip/0/brick.hi, while a name starting with
    // "a" (97) goes to highmip/1.
    Com_sprintf(path, STREAM_PATH_BYTES, "highmip/%c/%s.hi", '0' + (name[0] & 1), name);
}

// Returns to the idle state, in which imageBeingLoaded is null. It neither closes the file nor
// releases the slot, so callers deal with both first.
void R_StreamClearLoad()
{
    streamFrontEndGlob.loadingImageId = KES_FILE_ID_INVALID;
    streamFrontEndGlob.loadingImageSlot = -1;
    streamFrontEndGlob.finishedLoadingImage = false;
    streamFrontEndGlob.imageBeingLoaded = nullptr;
    streamFrontEndGlob.imageBeingLoadedDistSq = 0.0f;
    s_loadingRequestId = KES_REQUEST_ID_INVALID;
    s_loadingImageFailed = false;
}

// The image's file cannot be used: it is not tried again this level and its slot goes back.
void R_StreamGiveUpImage(GfxImage* image, unsigned slot, kesFileID file, const char* path)
{
    Com_Printf(CON_CHANNEL_GFX, "unable to open %s for reading, or wrong size\n", path);
    if (file != KES_FILE_ID_INVALID)
        kesCloseFile(file);
    // The touch pass skips images whose streaming mark is zero, which is what keeps this one from
    // being chosen again.
    image->streaming = 0;
    R_StreamAlloc_Release(slot);
}

// Only raises a flag. Parsing, installing and closing the file are left to
// R_Stream_TryFinishImageLoad, outside the interrupt in which the read completes.
void _TextureLoadedCallback(kesRequestState state, kesRequestID id, void*)
{
    if (id != s_loadingRequestId || !streamFrontEndGlob.imageBeingLoaded)
        return;
    if (state == KES_REQUEST_STATE_COMPLETED)
        streamFrontEndGlob.finishedLoadingImage = true;
    else
        s_loadingImageFailed = true;
}

// Polled while a read is in flight. It changes nothing until the callback has raised one of the
// two flags, and then always ends in the idle state, with the image either installed or given up.
void R_Stream_TryFinishImageLoad()
{
    streamFrontEndGlob_t& g = streamFrontEndGlob;
    if (!g.finishedLoadingImage && !s_loadingImageFailed)
        return;
    GfxImage* image = g.imageBeingLoaded;
    unsigned slot = unsigned(g.loadingImageSlot);
    kesFileID file = g.loadingImageId;
    // Slots are numbered with the small ones first, so the index alone tells which size limit the
    // file has to meet.
    unsigned slotSize =
        slot < unsigned(gStreamBufferSlotCount1) ? STREAM_SMALL_SLOT_BYTES : STREAM_LARGE_SLOT_BYTES;
    // A read that did not complete, or a record that does not describe what the slot holds, is a file
    // that cannot be used: nothing of it is installed, and the slot is not kept busy for the rest of the
    // level.
    if (s_loadingImageFailed ||
        !R_StreamParseHighMipHeader(R_StreamAlloc_GetDataBlock(slot), s_loadingFileSize, slotSize,
                                    &gStreamBlocks[slot].streamedImage))
    {
        char path[STREAM_PATH_BYTES];
        // The path was a local of the call that started the read, so it is built again for the
        // message.
        R_StreamPath(image, path);
        R_StreamGiveUpImage(image, slot, file, path);
        R_StreamClearLoad();
        return;
    }
    // Stamped with the present frame and the distance from when the image was chosen. The read may
    // have taken many frames, and without a fresh stamp the slot could be rated low as soon as it
    // is installed.
    R_StreamMarkSlotUse(slot, g.imageBeingLoadedDistSq, g.frame);
    R_StreamAlloc_SetImage(nullptr, slot, image);
    kesCloseFile(file);
    // Cleared after the close, so any report the close makes into the flags is wiped with them.
    R_StreamClearLoad();
}

// While a read is in flight this only polls it and ignores both arguments. Otherwise it takes a
// slot and starts a read. False means that no slot was to be had and the caller may try another
// image. True also covers an image that was given up, so that pass tries no second one.
bool R_StreamLoadImage(GfxImage* image, float distSq)
{
    streamFrontEndGlob_t& g = streamFrontEndGlob;
    if (g.imageBeingLoaded)
    {
        R_Stream_TryFinishImageLoad();
        return true;
    }
    // An image of 4096 texels, such as 64 by 64, goes to a small slot and any other to a large
    // one. The touch pass offers only sizes of 4096 and 8192 texels.
    unsigned slotSize =
        unsigned(image->width) * image->height == 4096 ? STREAM_SMALL_SLOT_BYTES : STREAM_LARGE_SLOT_BYTES;
    EStreamPriority priority = R_StreamPriorityOfDist(distSq);
    StreamAllocBlockInfo* block = nullptr;
    unsigned slot = 0;
    if (!R_StreamAlloc_Alloc(slotSize, priority, &block, &slot))
        return false;
    char path[STREAM_PATH_BYTES];
    R_StreamPath(image, path);
    // Names resolve only through the disc's table of its files, so no name reaches past the disc.
    unsigned fileSize = 0;
    kesFileID file = kesOpenFileEx(gKesMediaId, path, &fileSize);
    // The size is checked before the read, because the whole file is read into the slot and a
    // longer one would run past its end.
    if (file != KES_FILE_ID_INVALID && fileSize >= STREAM_HIGHMIP_HEADER_BYTES && fileSize <= slotSize)
    {
        // The image is recorded before the read is queued, because the callback drops any report
        // that arrives while imageBeingLoaded is null.
        g.loadingImageId = file;
        g.finishedLoadingImage = false;
        g.imageBeingLoaded = image;
        g.imageBeingLoadedDistSq = distSq;
        g.loadingImageSlot = int(slot);
        s_loadingImageFailed = false;
        s_loadingFileSize = fileSize;
        R_StreamAlloc_SetLoadingImage(slot, image);
        s_loadingRequestId =
            kesReadFileAsyncWithPriorityWithCallBack(file, 0, R_StreamAlloc_GetDataBlock(slot), fileSize,
                                                     KES_PRIORITY_NORMAL, _TextureLoadedCallback, nullptr);
        // A request the library could not take never reports: it ends now, as a failed read does.
        if (s_loadingRequestId == KES_REQUEST_ID_INVALID)
            s_loadingImageFailed = true;
        // Stamped at the start as well as at the end, so the slot has a recent use on record while
        // its read is under way.
        R_StreamMarkSlotUse(slot, distSq, g.frame);
        return true;
    }
    R_StreamGiveUpImage(image, slot, file, path);
    g.imageBeingLoaded = nullptr;
    g.imageBeingLoadedDistSq = 0.0f;
    return true;
}

// Gates both starting a read and finishing one. While allocation is forbidden or streaming is
// disabled, a read in flight is not installed from here, though R_Stream_Sync still finishes it by
// calling R_StreamLoadImage directly.
bool R_StreamExecuteRead()
{
    streamFrontEndGlob_t& g = streamFrontEndGlob;
    if (g.allocForbidden || !s_streamIsEnabled || !g.imageToLoad)
        return false;
    return R_StreamLoadImage(g.imageToLoad, g.imageToLoadDistSq);
}

// Worth testing after each call that can yield, since the stop raises the flag while the thread is
// parked.
bool R_StreamMustExit()
{
    return gStreamThreadMustExit;
}

bool R_StreamMaterialHasTextures(const Material* material)
{
    return material && material->textureCount && material->textureTable;
}

// The view brought into a placement's frame: its offset from the origin on the placement's unit axes.
void R_StreamViewInFrame(const float* viewPos, const float* origin, const float (*axis)[3], float invScale,
                         float* out)
{
    // Dot products with the axes undo the rotation, which holds only for axes of unit length at
    // right angles. With a scale of 2, a view 100 units out along the first axis becomes 50 in the
    // model's own units.
    float offset[3] = {viewPos[0] - origin[0], viewPos[1] - origin[1], viewPos[2] - origin[2]};
    for (int i = 0; i < 3; ++i)
        out[i] = (offset[0] * axis[i][0] + offset[1] * axis[i][1] + offset[2] * axis[i][2]) * invScale;
}

// A model's finest surfaces, each by its box of full-resolution texels, from a point in its frame.
void R_StreamTouchModel(const XModel* model, const float* localView, float maxDistSq)
{
    // A model without these boxes has no surface to measure from, so its textures are not touched
    // here.
    if (!model || !model->streamInfo.highMipBounds)
        return;
    Material** skins = XModelGetSkins(model, 0);
    if (!skins)
        return;
    // Skins and boxes are both indexed by surface of the first level of detail, so the three
    // lookups must use the same level.
    int count = XModelGetSurfCount(model, 0);
    for (int i = 0; i < count; ++i)
    {
        const Material* material = skins[i];
        if (!R_StreamMaterialHasTextures(material))
            continue;
        const XModelHighMipBounds& bounds = model->streamInfo.highMipBounds[i];
        float distSq = PointToBoxDistSq(localView, bounds.mins, bounds.maxs);
        if (distSq <= maxDistSq)
            R_StreamTouchImagesFromMaterial(material, distSq, streamFrontEndGlob.frame,
                                            streamFrontEndGlob.imageBeingLoaded);
    }
}

void R_StreamTouchPlacedModel(const XModel* model, const GfxScaledPlacement& placement, const float* viewPos,
                              float maxDistSq)
{
    float axis[3][3];
    UnitQuatToAxis(placement.base.quat, axis);
    // A zero scale is taken as 1, which avoids a division by zero. R_StreamUpdateStaticModel does
    // the same.
    float invScale = placement.scale != 0.0f ? 1.0f / placement.scale : 1.0f;
    float localView[3];
    R_StreamViewInFrame(viewPos, placement.base.origin, axis, invScale, localView);
    R_StreamTouchModel(model, localView, maxDistSq);
}

// Touches the scene's animated objects, then its plain models, then a tenth of its dynamic
// brushes. The budget is checked between the lists, not inside them, so a yield never falls in the
// middle of one.
void R_StreamUpdateDynamicModels(const float* viewPos, float maxDistSq)
{
    if (!scene)
        return;
    for (int i = 0; i < scene->sceneDObjCount && i < MAX_SCENE_DOBJS; ++i)
    {
        if (R_StreamMustExit())
            return;
        const GfxSceneEntity& ent = scene->sceneDObj[i];
        if (!ent.obj)
            continue;
        // Every part of an animated object is measured with the object's own placement, not with
        // the pose of its bones.
        int modelCount = DObjGetNumModels(ent.obj);
        for (int m = 0; m < modelCount; ++m)
            R_StreamTouchPlacedModel(DObjGetModel(ent.obj, m), ent.placement, viewPos, maxDistSq);
    }
    R_StreamCheckBudget();
    for (int i = 0; i < scene->sceneModelCount && i < MAX_SCENE_MODELS; ++i)
    {
        if (R_StreamMustExit())
            return;
        const GfxSceneModel& model = scene->sceneModel[i];
        R_StreamTouchPlacedModel(model.model, model.placement, viewPos, maxDistSq);
    }
    R_StreamCheckBudget();
    // The brush path needs the world, its definitions and the frame's surface buffer. If one is
    // absent the brushes are skipped but the offset still moves on.
    const GfxWorld* world = rgp.world;
    if (world && world->sceneDynBrush && frontEndDataOut && cm.dynEntDefList[DYNENT_DRAW_BRUSH])
    {
        // An offset of 3 visits brushes 3, 13, 23 and so on.
        for (unsigned i = unsigned(s_dynBrushOffset); i < scene->sceneDynBrushCount;
             i += STREAM_DYN_BRUSH_STRIDE)
        {
            if (R_StreamMustExit())
                return;
            const GfxSceneDynBrush& entry = world->sceneDynBrush[i];
            unsigned index = cm.dynEntDefList[DYNENT_DRAW_BRUSH][entry.dynEntId].brushModel;
            // The frame's scene took the brush from a model it checked; the thread does not raise errors.
            if (index >= world->modelCount)
                continue;
            const GfxBrushModel* bmodel = &world->models[index];
            float distSq = PointToBoxDistSq(viewPos, bmodel->bounds[0], bmodel->bounds[1]);
            // A brush nearer than 200 units counts as in use, not just high. One at exactly 200
            // units keeps its distance.
            if (distSq < STREAM_DIST_SQ_HIGH)
                distSq = 0.0f;
            if (distSq > maxDistSq)
                continue;
            // The surface id counts 4-byte units into the buffer: an id of 25 starts at byte 100.
            size_t offset = size_t(entry.info.surfId) * 4;
            for (unsigned s = 0; s < bmodel->surfaceCount; ++s)
            {
                size_t at = offset + s * sizeof(BModelSurface);
                // Checked for each record, so a run that would pass the end of the buffer stops at
                // the last record that fits whole.
                if (at + sizeof(BModelSurface) > sizeof(frontEndDataOut->surfsBuffer))
                    break;
                BModelSurface record;
                // Copied out rather than read through a cast pointer, so the record's place in the
                // byte buffer need not suit its type.
                std::memcpy(&record, frontEndDataOut->surfsBuffer + at, sizeof(record));
                const Material* material = record.surf ? record.surf->material : nullptr;
                if (R_StreamMaterialHasTextures(material))
                    R_StreamTouchImagesFromMaterial(material, distSq, streamFrontEndGlob.frame,
                                                    streamFrontEndGlob.imageBeingLoaded);
            }
        }
    }
    // Moves on after a full walk. A return for shutdown skips this line.
    s_dynBrushOffset = (s_dynBrushOffset + 1) % STREAM_DYN_BRUSH_STRIDE;
}

void R_StreamUpdateWorldSurface(const GfxSurface* surface, const float* viewPos, float maxDistSq)
{
    if (!R_StreamMaterialHasTextures(surface->material))
        return;
    // Measured to the box where the top mip matters, not to the surface's full bounds, so a large
    // surface does not ask for its finest texels from afar.
    float distSq = PointToBoxDistSq(viewPos, surface->topMipMins, surface->topMipMaxs);
    if (distSq <= maxDistSq)
        R_StreamTouchImagesFromMaterial(surface->material, distSq, streamFrontEndGlob.frame,
                                        streamFrontEndGlob.imageBeingLoaded);
}

void R_StreamUpdateStaticModel(const GfxStaticModelDrawInst& inst, const float* viewPos, float maxDistSq)
{
    float invScale = inst.scale != 0.0f ? 1.0f / inst.scale : 1.0f;
    float axis[3][3];
    // The stored axes carry the scale. Dividing it out leaves the unit axes that
    // R_StreamViewInFrame expects, which then applies the scale itself.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            axis[i][j] = inst.scaledAxes[i][j] * invScale;
    float localView[3];
    R_StreamViewInFrame(viewPos, inst.origin, axis, invScale, localView);
    R_StreamTouchModel(inst.model, localView, maxDistSq);
}

// Walks the tree depth first and drops a whole subtree once its box is out of range, which relies
// on each node's box enclosing everything below it. The budget is checked at every node, so the
// walk can pause here and resume in a later frame with its place kept on the stack. viewPos points
// at the shared copy, so the rest of the walk then uses the new view.
void R_StreamUpdateAabbNode_r(const GfxWorld* world, int nodeIndex, const float* viewPos, float maxDistSq)
{
    R_StreamCheckBudget();
    if (R_StreamMustExit())
        return;
    const GfxWorldStreamInfo& info = world->streamInfo;
    const GfxStreamingAabbTree& node = info.aabbTrees[nodeIndex];
    if (PointToBoxDistSq(viewPos, node.mins, node.maxs) > maxDistSq)
        return;
    for (int c = 0; c < node.childCount; ++c)
    {
        int child = node.firstChild + c;
        // Children lie after their parent inside the tree: a walk always ends.
        if (child <= nodeIndex || child >= info.aabbTreeCount)
            break;
        R_StreamUpdateAabbNode_r(world, child, viewPos, maxDistSq);
        // A nested call may have yielded and been woken for shutdown, so the exit is tested again
        // before the next child.
        if (R_StreamMustExit())
            return;
    }
    for (int k = 0; k < node.itemCount; ++k)
    {
        int item = node.firstItem + k;
        if (item >= info.leafRefCount)
            break;
        // One array holds two kinds of reference. A value of zero or more is a surface index, and
        // a negative one is the complement of a static model index: -1 means model 0 and -6 means
        // model 5.
        int ref = info.leafRefs[item];
        if (ref >= 0)
        {
            if (unsigned(ref) < world->dpvs.surfaceCount)
                R_StreamUpdateWorldSurface(&world->dpvs.surfaces[ref], viewPos, maxDistSq);
        }
        else if (unsigned(~ref) < world->dpvs.smodelCount)
            R_StreamUpdateStaticModel(world->dpvs.smodelDrawInsts[~ref], viewPos, maxDistSq);
    }
}

void R_StreamUpdateStatic(const float* viewPos, float maxDistSq)
{
    const GfxWorld* world = rgp.world;
    if (!world || world->streamInfo.aabbTreeCount <= 0 || !world->streamInfo.aabbTrees)
        return;
    R_StreamUpdateAabbNode_r(world, 0, viewPos, maxDistSq);
}

void R_StreamUpdateViewmodels()
{
    streamFrontEndGlob_t& g = streamFrontEndGlob;
    for (int i = 0; i < g.viewmodelsCount && i < STREAM_MAX_VIEWMODELS; ++i)
    {
        const XModel* model = g.viewmodels[i];
        if (!model)
            continue;
        Material** skins = XModelGetSkins(model, 0);
        int count = skins ? XModelGetSurfCount(model, 0) : 0;
        // The fixed negative distance lies below any box distance, so a view model's image wins
        // the choice within its size and its loaded slots are stamped as in use.
        for (int s = 0; s < count; ++s)
            if (R_StreamMaterialHasTextures(skins[s]))
                R_StreamTouchImagesFromMaterial(skins[s], STREAM_VIEWMODEL_DIST_SQ, g.frame,
                                                g.imageBeingLoaded);
    }
    // The list is used up by the pass and must be filled again for the next one. It survives while
    // a read is in flight, because this function is not called then.
    g.viewmodelsCount = 0;
}

void R_StreamUpdate_FindImageAndOptimize(const float* viewPos, unsigned int frame)
{
    streamFrontEndGlob_t& g = streamFrontEndGlob;
    g.frame = frame;
    // Without the setting the range is zero, which leaves just the boxes that contain the view,
    // plus the view models.
    float maxDist = r_streamMaxDist ? r_streamMaxDist->current.value : 0.0f;
    float maxDistSq = maxDist * maxDist;
    g.mostWantedImage1 = nullptr;
    g.mostWantedDistSq1 = -1.0f;
    g.mostWantedImage2 = nullptr;
    g.mostWantedDistSq2 = -1.0f;
    // Touching and choosing happen only when no read is in flight. Otherwise the pass just polls
    // the read, and the slot stamps go on ageing meanwhile.
    if (!g.imageBeingLoaded)
    {
        R_StreamUpdateDynamicModels(viewPos, maxDistSq);
        if (!R_StreamMustExit())
            R_StreamUpdateStatic(viewPos, maxDistSq);
        if (!R_StreamMustExit())
            R_StreamUpdateViewmodels();
        R_StreamCheckBudget();
        GfxImage* small = g.mostWantedImage1;
        GfxImage* large = g.mostWantedImage2;
        // Dropping the fraction makes near equal distances tie, and a tie goes to the small image:
        // 2500.2 for the large and 2500.7 for the small both become 2500. It also turns a distance
        // such as 0.5 into 0, so the slot is requested with the in-use priority.
        float smallDistSq = std::trunc(g.mostWantedDistSq1);
        float largeDistSq = std::trunc(g.mostWantedDistSq2);
        GfxImage* order[2] = {small, large};
        float orderDistSq[2] = {smallDistSq, largeDistSq};
        if (large && (!small || largeDistSq < smallDistSq))
        {
            order[0] = large;
            order[1] = small;
            orderDistSq[0] = largeDistSq;
            orderDistSq[1] = smallDistSq;
        }
        // The nearer image is tried first. The other gets its turn only when no slot could be had
        // for the first, and the loop ends at once if there is no candidate.
        for (int i = 0; i < 2 && order[i]; ++i)
        {
            g.imageToLoad = order[i];
            g.imageToLoadDistSq = orderDistSq[i];
            if (R_StreamExecuteRead())
                break;
        }
    }
    else
        R_StreamExecuteRead();
    R_StreamAlloc_RunOptimizationTask(0);
}

bool R_StreamDvarModified(const dvar_s* dvar)
{
    return dvar && dvar->modified;
}

void R_StreamUpdateInternal(const float* viewPos, unsigned int frame)
{
    if (!r_stream || !r_stream->current.enabled)
        return;
    // While this setting is on, every pass empties the caches instead of searching, so nothing new
    // is loaded.
    if (r_streamClear && r_streamClear->current.enabled)
        R_StreamSyncThenFlush();
    else
        R_StreamUpdate_FindImageAndOptimize(viewPos, frame);
    if (R_StreamMustExit())
        return;
    // A change to any of the three settings empties the caches. The marks are cleared before the
    // flush, which can yield, so a change made during it is still seen by a later pass.
    if (R_StreamDvarModified(r_streamSize) || R_StreamDvarModified(r_streamTaint) ||
        R_StreamDvarModified(r_stream))
    {
        Dvar_ClearModified(r_streamSize);
        Dvar_ClearModified(r_streamTaint);
        Dvar_ClearModified(r_stream);
        R_StreamSyncThenFlush();
    }
}

void R_StreamTextureThreadFunc(unsigned int)
{
    gStreamThreadMustExit = false;
    // This count of A stands over and above those given by the yields. The final wait in
    // R_StreamFreeThreadAndMemory can take it, since a thread that leaves its loop signals nothing
    // more.
    OSSignalSemaphore(&gSemaphoreA);
    // Holds the first pass back until R_StreamUpdate has stored a view and a frame number.
    OSWaitSemaphore(&gSemaphoreB);
    gStreamThreadIsRunning = true;
    gStreamThreadRawStartTime = StreamNow();
    while (!gStreamThreadMustExit)
    {
        gSleepsThisFrame = 0;
        // A value of -1 leaves the budget as it was, at first the one given when the thread was
        // started.
        if (r_streamTime && r_streamTime->current.value != -1.0f)
            gStreamThreadRawRunTime = StreamMsecToTicks(r_streamTime->current.value);
        R_StreamUpdateInternal(gStreamViewPosition, gStreamFrame);
        if (r_streamBlueRed && r_streamBlueRed->current.enabled &&
            ++s_blueRedPasses % STREAM_BLUE_RED_PASSES == 0)
            Com_Printf(CON_CHANNEL_DONT_FILTER, "Texture streamer sleeps per frame: %d, threadTime = %f\n",
                       gSleepsThisFrame, StreamTicksToMsec(gStreamThreadRawRunTime));
        if (gStreamThreadMustExit)
            break;
        // A pass that finished within its budget still has to yield once, or the loop would start
        // the next pass on the same frame and keep the main thread waiting. A pass that did yield
        // goes straight on with what is left of its new step.
        if (!gSleepsThisFrame)
            R_StreamYield();
        if (!gStreamThreadMustExit)
            R_StreamCheckBudget();
    }
    gStreamThreadIsRunning = false;
}
} // namespace

// Does two jobs for each streamed image. One that already has a slot gets its use stamped, and one
// that has none competes to be the nearest wanted image of its size. The material must have a
// texture table, which the callers in this pass check beforehand.
void R_StreamTouchImagesFromMaterial(const Material* material, float distSq, unsigned int frame,
                                     GfxImage* excludedImage)
{
    streamFrontEndGlob_t& g = streamFrontEndGlob;
    for (int i = 0; i < material->textureCount; ++i)
    {
        const MaterialTextureDef& def = material->textureTable[i];
        if (def.semantic == TS_WATER_MAP)
            continue;
        GfxImage* image = def.u.image;
        if (!image || !image->streaming)
            continue;
        // Values below 32768 are slot indices, and higher ones mean that the image holds no slot.
        if (image->streamSlot < 32768)
        {
            R_StreamMarkSlotUse(image->streamSlot, distSq, frame);
            continue;
        }
        if (image == excludedImage)
            continue;
        unsigned texels = unsigned(image->width) * image->height;
        // Only two sizes can be chosen: 4096 texels, such as 64 by 64, and 8192, such as 128 by
        // 64. An image of any other size is passed over.
        if (texels == 4096)
        {
            // The null test is needed because the distance starts at -1, which no box distance
            // could beat. On equal distances the image found first stays.
            if (!g.mostWantedImage1 || distSq < g.mostWantedDistSq1)
            {
                g.mostWantedImage1 = image;
                g.mostWantedDistSq1 = distSq;
            }
        }
        else if (texels == 8192)
        {
            if (!g.mostWantedImage2 || distSq < g.mostWantedDistSq2)
            {
                g.mostWantedImage2 = image;
                g.mostWantedDistSq2 = distSq;
            }
        }
    }
}

// Rates a slot by its youngest stamps, checking the nearest class first. A slot that leaves use is
// not lowered directly: it passes through the falling state for a while, whatever its new rating.
EStreamPriority R_Stream_AllocCallback_GetNewState(GfxImage* image, int oldPriority)
{
    streamFrontEndGlob_t& g = streamFrontEndGlob;
    unsigned slot = image ? image->streamSlot : STREAM_NO_SLOT;
    if (slot >= unsigned(STREAM_MAX_SLOTS))
        return EStreamPriority(oldPriority);
    StreamSlotInfo& info = g.slotInfo[slot];
    EStreamPriority rating = STREAM_PRIORITY_LOW;
    // The unsigned difference stays right when the frame counter wraps. A stamp from frame 100
    // counts up to frame 129 and has expired at 130.
    if (g.frame - info.lastPriorityUsedFrame < STREAM_USE_FRAMES)
        rating = STREAM_PRIORITY_IN_USE;
    else if (g.frame - info.lastPriorityHighFrame < STREAM_USE_FRAMES)
        rating = STREAM_PRIORITY_HIGH;
    else if (g.frame - info.lastPriorityMedFrame < STREAM_USE_FRAMES)
        rating = STREAM_PRIORITY_MEDIUM;
    EStreamPriority next = rating;
    if (oldPriority == STREAM_PRIORITY_IN_USE)
    {
        if (rating != STREAM_PRIORITY_IN_USE)
        {
            next = STREAM_PRIORITY_FALLING_FROM_USE;
            RB_StreamQueueCommandSetHighMip(image, nullptr);
        }
    }
    else if (oldPriority == STREAM_PRIORITY_FALLING_FROM_USE)
    {
        if (rating == STREAM_PRIORITY_IN_USE)
            RB_StreamQueueCommandSetHighMip(image, nullptr);
        else if (g.frame - info.lastUpdatedFrame < STREAM_FALLING_FRAMES)
            return STREAM_PRIORITY_FALLING_FROM_USE;
    }
    else if (rating == STREAM_PRIORITY_IN_USE)
        RB_StreamQueueCommandSetHighMip(image, nullptr);
    info.lastUpdatedFrame = g.frame;
    return next;
}

// Works on a local copy and writes to out only when all checks have passed, so a rejected file
// leaves the caller's image as it was. A null out just checks the file.
bool R_StreamParseHighMipHeader(const uint8_t* file, unsigned fileSize, unsigned slotSize, GfxImage* out)
{
    if (fileSize < STREAM_HIGHMIP_HEADER_BYTES || fileSize > slotSize)
        return false;
    auto u8 = [&](unsigned at) { return file[at]; };
    // Fields are put together byte by byte, highest first, so the result depends on neither the
    // alignment of the file data nor the byte order of the processor.
    auto u16 = [&](unsigned at) { return uint16_t(file[at] << 8 | file[at + 1]); };
    auto u32 = [&](unsigned at)
    {
        return uint32_t(file[at]) << 24 | uint32_t(file[at + 1]) << 16 | uint32_t(file[at + 2]) << 8 |
               file[at + 3];
    };
    GfxImage image{};
    image.mapType = int(u32(0));
    image.texture.Width = u16(4);
    image.texture.Height = u16(6);
    image.texture.TexelFormat = u8(8);
    image.texture.Levels = u8(9);
    image.texture.Dummy = u16(10);
    image.semantic = u8(52);
    image.cardMemory.platform = int(u32(56));
    image.width = u16(60);
    image.height = u16(62);
    image.depth = u16(64);
    image.category = u8(66);
    image.delayLoadPixels = u8(67) != 0;
    image.baseSize = u32(72);
    // The record cannot know its slot, so the image starts as holding none.
    image.streamSlot = STREAM_NO_SLOT;

    // Direct colour only: an indexed format would need a palette the file has no room for.
    switch (image.texture.TexelFormat)
    {
    case GX_TF_I4:
    case GX_TF_I8:
    case GX_TF_IA4:
    case GX_TF_IA8:
    case GX_TF_RGB565:
    case GX_TF_RGB5A3:
    case GX_TF_RGBA8:
    case GX_TF_CMPR:
        break;
    default:
        return false;
    }
    unsigned width = image.texture.Width;
    unsigned height = image.texture.Height;
    unsigned levels = image.texture.Levels;
    if (!width || !height || width > 1024 || height > 1024 || !levels)
        return false;
    // No more levels than halving the longer side down to one texel gives.
    unsigned longest = width > height ? width : height;
    // For a longer side of 64 the sizes are 64, 32, 16, 8, 4, 2 and 1, so at most 7 levels are
    // accepted.
    unsigned maxLevels = 1;
    while (longest > 1)
    {
        longest >>= 1;
        ++maxLevels;
    }
    if (levels > maxLevels)
        return false;
    unsigned texelBytes = 0;
    unsigned w = width, h = height;
    for (unsigned level = 0; level < levels; ++level)
    {
        texelBytes += GetSizeWii(w, h, 1, GXTexFmt(image.texture.TexelFormat));
        // Each side stops at one texel, so the shorter side of an oblong image stays at 1 while
        // the longer goes on halving.
        w = w > 1 ? w >> 1 : 1;
        h = h > 1 ? h >> 1 : 1;
    }
    // The subtraction cannot wrap, because a file shorter than the header was turned away at the
    // top.
    if (texelBytes > fileSize - STREAM_HIGHMIP_HEADER_BYTES)
        return false;
    if (out)
        *out = image;
    return true;
}

// Sets the idle state but starts no thread. Until this has run, R_StreamSyncThenFlush does
// nothing.
void R_StreamInit()
{
    streamFrontEndGlob_t& g = streamFrontEndGlob;
    g.frame = 0;
    g.allocForbidden = false;
    g.mostWantedImage1 = nullptr;
    g.mostWantedImage2 = nullptr;
    g.imageToLoad = nullptr;
    g.imageToLoadDistSq = 0.0f;
    g.viewmodelsCount = 0;
    R_StreamClearLoad();
    s_streamIsInitialized = true;
    OSInitSemaphore(&gSemaphoreA, 0);
    OSInitSemaphore(&gSemaphoreB, 0);
}

// R_StreamUpdate then returns at once and the thread stays parked in its last yield. A read in
// flight is not cancelled: it is installed by the next step after the resume or by a sync.
void R_StreamUpdateSuspend()
{
    COM_TRACE_CALL();
    gStreamUpdateSuspended = true;
}

void R_StreamUpdateResume()
{
    COM_TRACE_CALL();
    gStreamUpdateSuspended = false;
}

void R_StreamAllocThreadAndMemory(float streamTimePerFrame)
{
    COM_TRACE_CALL();
    // One thread in the slot: a second start before the stop would spawn over the running one.
    if (gStreamInitialized)
        return;
    gStreamInitialized = true;
    // Both counts start again from zero, so no signal left from an earlier run can release a wait
    // of this one.
    OSInitSemaphore(&gSemaphoreA, 0);
    OSInitSemaphore(&gSemaphoreB, 0);
    // Set before the spawn, because the new thread measures its first pass against it if the time
    // setting is absent or -1.
    gStreamThreadRawRunTime = StreamMsecToTicks(streamTimePerFrame);
    gStreamThreadShouldNotBeRunning = true;
    Sys_SpawnTextureStreamThread(R_StreamTextureThreadFunc);
}

void R_StreamFreeThreadAndMemory()
{
    COM_TRACE_CALL();
    if (!gStreamInitialized)
        return;
    // Ends any read and empties the caches while the thread is still parked. It has to come before
    // the flag is cleared, since without the flag it would return at once.
    R_StreamSyncThenFlush();
    gStreamInitialized = false;
    // Raised before B is signalled, so the thread finds it set when it wakes from its yield and
    // unwinds out of the pass.
    gStreamThreadMustExit = true;
    gStreamThreadShouldNotBeRunning = false;
    OSSignalSemaphore(&gSemaphoreB);
    OSWaitSemaphore(&gSemaphoreA);
    gStreamThreadShouldNotBeRunning = true;
    Sys_CancelTextureStreamThread();
}

void R_StreamUpdate(const float* viewPos, unsigned int frame)
{
    COM_TRACE_CALL();
    if (gStreamUpdateSuspended || !gStreamInitialized)
        return;
    gStreamViewPosition[0] = viewPos[0];
    gStreamViewPosition[1] = viewPos[1];
    gStreamViewPosition[2] = viewPos[2];
    gStreamFrame = frame;
    gStreamThreadShouldNotBeRunning = false;
    // The view and frame are stored before this signal, as the thread may use them as soon as it
    // wakes. The wait that follows pairs with the signal in R_StreamYield.
    OSSignalSemaphore(&gSemaphoreB);
    OSWaitSemaphore(&gSemaphoreA);
    gStreamThreadShouldNotBeRunning = true;
}

// Waits until no read is in flight, either installing the image or giving it up. The main thread
// may call it only while the stream thread is parked.
void R_Stream_Sync()
{
    StreamAssertNoStepUnderWay();
    Com_Printf(CON_CHANNEL_GFX, "R_Stream_Sync()\n");
    streamFrontEndGlob_t& g = streamFrontEndGlob;
    // Drops the pending choice, so the pass that follows has to choose afresh.
    g.imageToLoad = nullptr;
    g.imageToLoadDistSq = 0.0f;
    while (g.imageBeingLoaded)
    {
        kesUpdate();
        // With a read in flight this call only polls it, so the loop cannot start a new one.
        R_StreamLoadImage(g.imageBeingLoaded, g.imageBeingLoadedDistSq);
        if (!g.imageBeingLoaded)
            break;
        // The read completes in an interrupt, which needs the processor: the stream thread gives it up
        // at its lock-step yield (the main thread's frame then reports the read), the main thread in a
        // short sleep while the stream thread is parked.
        if (StreamOnStreamThread())
            R_StreamYield();
        else
            Sys_Sleep(1);
    }
}

// The sync must come first: a read in flight is still writing into its slot, which the flush would
// otherwise take away beneath it.
void R_StreamSyncThenFlush()
{
    if (!gStreamInitialized || !s_streamIsInitialized)
        return;
    R_Stream_Sync();
    R_StreamAlloc_Flush();
}

// The sync comes before the switch because R_StreamExecuteRead stops polling once streaming is
// disabled, and a read in flight would then keep its slot and file.
void R_StreamSyncThenSetEnable(bool enable)
{
    if (gStreamInitialized && s_streamIsInitialized)
        R_Stream_Sync();
    s_streamIsEnabled = enable;
}

#ifdef BRANDVELL_TEST_HOOKS
void R_StreamResetForTest()
{
    streamFrontEndGlob = {};
    // Needed after the zeroing above, which leaves the loading slot at 0, a valid index, where
    // idle means -1.
    R_StreamClearLoad();
    gStreamViewPosition[0] = gStreamViewPosition[1] = gStreamViewPosition[2] = 0.0f;
    gStreamFrame = 0;
    gStreamThreadRawRunTime = 0;
    gStreamThreadRawStartTime = 0;
    gSleepsThisFrame = 0;
    gStreamThreadMustExit = false;
    gStreamThreadIsRunning = false;
    gStreamThreadShouldNotBeRunning = false;
    gStreamInitialized = false;
    s_streamIsInitialized = false;
    s_streamIsEnabled = true;
    gStreamUpdateSuspended = false;
    s_dynBrushOffset = 0;
    s_blueRedPasses = 0;
}

bool R_StreamThreadIsRunningForTest()
{
    return gStreamThreadIsRunning;
}

int R_StreamSleepsThisFrameForTest()
{
    return gSleepsThisFrame;
}
#endif
