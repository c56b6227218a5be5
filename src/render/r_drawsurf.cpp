/*
 * Fills, orders and gathers the lists of packed draw-surface keys that the scene holds per stage.
 * The world's surfaces get their keys once from their materials, effects reserve slots straight in
 * a stage's list, and the delayed-list writer stores chains of words in a shared buffer and adds a
 * key that points at each chain. A stage's keys are then sorted, and the merge copies a span of
 * stages into the frame's single array by primary sort key. The merge does no sorting itself, so
 * its lists must already be in ascending order of that key. Full buffers cost surfaces and raise a
 * warning once per frame.
 */
#include "render/r_drawsurf.h"

#include "render/r_backend_data.h"
#include "render/r_scene.h"
#include "render/r_warning.h"
#include "render/r_world.h"

#include <cstring>

// The place of a figure is its stage number, so the rows must keep the order of the stage
// numbering. A figure left out at the end would become zero without a compile error.
const int g_drawSurfStageCapacity[DRAWSURF_STAGE_COUNT] = {
    1024, 2048, 1024,             // lit: world, static models, entities
    128,  128,  128,              // decal
    256,  256,  256,              // effects, lit
    256,  256,  256,              // emissive: world, static models, entities
    256,  256,  256,              // effects, emissive
    256,  256,  256,              // reflected effects
    128,  128,  128,  16,         // sun shadow partition 0: world, static models, entities, code meshes
    128,  128,  128,  16,         // sun shadow partition 1
    64,   64,   64,   64, 64, 64, // spot shadows 0 and 1
    64,   64,   64,   64, 64, 64, // spot shadows 2 and 3
    64,                           // shadow casters
};

// ---- the material template key
// ---------------------------------------------------------------------------------

uint8_t R_GetMaterialSortKey(const Material* material)
{
    return material->info.sortKey;
}

GfxDrawSurf R_GetMaterialInfoPacked(const Material* material)
{
    return material->info.drawSurf;
}

// ---- the sort
// ----------------------------------------------------------------------------------------------------

namespace
{
constexpr int SORT_CUTOFF = 8;
// The larger part of every partition waits on the stack while the smaller one is taken on, so each entry
// at least halves the range below it: 30 entries cover any int count.
constexpr int SORT_STACK_SIZE = 30;

inline void Swap(GfxDrawSurf* a, GfxDrawSurf* b)
{
    GfxDrawSurf t = *a;
    *a = *b;
    *b = t;
}

// Selection of the largest key into the last place, then the range without it; a later key replaces the
// candidate only when strictly larger.
void SortShortRange(GfxDrawSurf* lo, GfxDrawSurf* hi)
{
    while (hi > lo)
    {
        GfxDrawSurf* max = lo;
        // The value is kept beside its pointer because the place it came from is overwritten with
        // *hi before the largest key is stored.
        GfxDrawSurf maxKey = *lo;
        for (GfxDrawSurf* p = lo + 1; p <= hi; ++p)
        {
            const GfxDrawSurf key = *p;
            const bool larger = key > maxKey;
            max = larger ? p : max;
            maxKey = larger ? key : maxKey;
        }
        *max = *hi;
        *hi = maxKey;
        --hi;
    }
}
} // namespace

// Quicksort in place, ascending by the whole packed key, with an explicit stack instead of
// recursion. Ranges of up to SORT_CUTOFF keys go to SortShortRange.
void R_SortDrawSurfs(GfxDrawSurf* drawSurfs, int count)
{
    if (count < 2)
        return;
    GfxDrawSurf* loStack[SORT_STACK_SIZE];
    GfxDrawSurf* hiStack[SORT_STACK_SIZE];
    int stackDepth = 0;
    GfxDrawSurf* lo = drawSurfs;
    GfxDrawSurf* hi = drawSurfs + count - 1;
    for (;;)
    {
        const ptrdiff_t size = hi - lo + 1;
        if (size <= SORT_CUTOFF)
        {
            SortShortRange(lo, hi);
        }
        else
        {
            // The middle key becomes the pivot, so a list already in order still splits evenly. It
            // waits at lo, outside the scan, until the partition is done.
            Swap(lo, lo + size / 2);
            const GfxDrawSurf pivot = *lo;
            GfxDrawSurf* loguy = lo;
            // One past the end, since both scans step before they read.
            GfxDrawSurf* higuy = hi + 1;
            for (;;)
            {
                // The bound is tested before the key is read, as loguy may reach hi + 1. Both
                // scans pass over keys equal to the pivot: in a range of equal keys loguy ends at
                // hi + 1 and higuy at lo, both parts come out empty and the range is finished in
                // one pass.
                do
                    ++loguy;
                while (loguy <= hi && *loguy <= pivot);
                do
                    --higuy;
                while (higuy > lo && *higuy >= pivot);
                if (higuy < loguy)
                    break;
                Swap(loguy, higuy);
            }
            // This puts the pivot in its final place, so neither part includes it.
            Swap(lo, higuy);
            // lo..higuy-1 is at most the pivot, loguy..hi above it.
            if ((higuy - lo) - 1 >= hi - loguy)
            {
                // A part of fewer than two keys is already in order and is not stored.
                if (lo + 1 < higuy)
                {
                    loStack[stackDepth] = lo;
                    hiStack[stackDepth] = higuy - 1;
                    ++stackDepth;
                }
                // When the smaller part has nothing to sort, control falls through to the pop
                // below, which takes up the larger part just stored.
                if (loguy < hi)
                {
                    lo = loguy;
                    continue;
                }
            }
            else
            {
                if (loguy < hi)
                {
                    loStack[stackDepth] = loguy;
                    hiStack[stackDepth] = hi;
                    ++stackDepth;
                }
                if (lo + 1 < higuy)
                {
                    hi = higuy - 1;
                    continue;
                }
            }
        }
        if (stackDepth == 0)
            return;
        --stackDepth;
        lo = loStack[stackDepth];
        hi = hiStack[stackDepth];
    }
}

// ---- the world's key table
// ---------------------------------------------------------------------------------------

void R_SortWorldSurfaces()
{
    // Orders nothing itself: it gives each surface of model 0 its material's packed key, at the
    // surface's own index, and rebuilds the sun-shadow caster bits.
    GfxWorld* world = rgp.world;
    const unsigned int count = world->models[0].surfaceCount;
    const GfxSurface* surfaces = world->dpvs.surfaces;
    GfxDrawSurf* keys = world->dpvs.surfaceMaterials;
    uint32_t* casterBits = world->dpvs.surfaceCastsSunShadow;
    // The guard matters because count - 1 would wrap at zero. The size is rounded up to whole
    // words: 33 surfaces clear two.
    if (count != 0)
        memset(casterBits, 0, ((count - 1) / 32 + 1) * sizeof(uint32_t));
    for (unsigned int i = 0; i < count; ++i)
    {
        keys[i] = R_GetMaterialInfoPacked(surfaces[i].material);
        // A surface casts only if both its material's custom index and its own flags have their
        // lowest bit set. Surface 37 is bit 5 of word 1.
        if ((R_DrawSurfCustomIndex(keys[i]) & 1) && (surfaces[i].flags & 1))
            casterBits[i / 32] |= 1u << (i % 32);
    }
}

// ---- the effects' keys
// -------------------------------------------------------------------------------------------

GfxDrawSurf* R_AllocFxDrawSurf(unsigned int stage)
{
    // The slot is handed out unwritten, so the caller must store a key in it, and must be ready
    // for null when the stage is full.
    const int n = scene->drawSurfCount[stage];
    if (n >= scene->maxDrawSurfCount[stage])
    {
        R_WarnOncePerFrame(R_WARN_FX_DRAW_SURF_STAGE_FULL);
        return nullptr;
    }
    scene->drawSurfCount[stage] = n + 1;
    return &scene->drawSurfs[stage][n];
}

// ---- the delayed-list writer
// -------------------------------------------------------------------------------------

void R_InitDelayedCmdBuf(GfxDelayedCmdBuf* delayedCmdBuf)
{
    // A size of zero makes the first R_AllocDrawSurf take a chunk, and the empty key keeps
    // R_EndDrawSurfChain from writing, so the position of -1 is not used as an index.
    delayedCmdBuf->primDrawSurfPos = -1;
    delayedCmdBuf->primDrawSurfSize = 0;
    delayedCmdBuf->drawSurfKey = DRAWSURF_NONE;
}

void R_InitBspDrawSurf(GfxBspDrawSurfData* surfData)
{
    R_InitDelayedCmdBuf(&surfData->delayedCmdBuf);
}

void R_InitStaticModelDrawSurfLighting(GfxSModelDrawSurfLightingData* surfData)
{
    R_InitDelayedCmdBuf(&surfData->delayedCmdBuf);
}

// Checks no bounds: the room must have been secured by R_AllocDrawSurf. Position and remaining
// size move together, so their sum stays the chunk's end.
void R_WritePrimDrawSurfWord(GfxDelayedCmdBuf* delayedCmdBuf, uint32_t word)
{
    frontEndDataOut->primDrawSurfsBuf[delayedCmdBuf->primDrawSurfPos] = word;
    ++delayedCmdBuf->primDrawSurfPos;
    --delayedCmdBuf->primDrawSurfSize;
}

// A zero word closes the chain. Calling this with no chain open does nothing, so it can be
// repeated.
void R_EndDrawSurfChain(GfxDelayedCmdBuf* delayedCmdBuf)
{
    if (delayedCmdBuf->drawSurfKey == DRAWSURF_NONE)
        return;
    R_WritePrimDrawSurfWord(delayedCmdBuf, 0);
    delayedCmdBuf->drawSurfKey = DRAWSURF_NONE;
}

// Makes room for one record of recordWords words under key, which the caller writes after a true
// result. Records with the same key share one chain and one list entry while the chunk lasts. On
// false no chain is open and nothing may be written.
bool R_AllocDrawSurf(GfxDelayedCmdBuf* delayedCmdBuf, GfxDrawSurf key, GfxDrawSurfList* list,
                     unsigned int recordWords)
{
    if (delayedCmdBuf->drawSurfKey != key)
        R_EndDrawSurfChain(delayedCmdBuf);
    // Equality counts as too small, because one word must stay for the closing zero: five words
    // left take a four-word record, four do not.
    if (delayedCmdBuf->primDrawSurfSize <= recordWords)
    {
        // The old chain is closed while the position still lies in its chunk. No chain crosses
        // chunks, so the same key gets a second list entry below.
        R_EndDrawSurfChain(delayedCmdBuf);
        const int start = frontEndDataOut->primDrawSurfPos;
        frontEndDataOut->primDrawSurfPos = start + PRIM_DRAW_SURF_CHUNK_WORDS;
        // The shared position has already moved on, so further claims fail too until it is reset.
        if (start >= GFX_PRIM_DRAW_SURF_WORDS)
        {
            delayedCmdBuf->primDrawSurfSize = 0;
            R_WarnOncePerFrame(R_WARN_PRIM_DRAW_SURF_BUFFER_FULL);
            return false;
        }
        delayedCmdBuf->primDrawSurfPos = start;
        delayedCmdBuf->primDrawSurfSize = PRIM_DRAW_SURF_CHUNK_WORDS;
    }
    if (delayedCmdBuf->drawSurfKey == key)
        return true;
    if (list->current >= list->end)
    {
        R_WarnOncePerFrame(R_WARN_DRAW_SURF_STAGE_FULL, "R_AllocDrawSurf");
        return false;
    }
    // The entry records where the chain starts, so it must be made before the caller's first word
    // moves the position.
    delayedCmdBuf->drawSurfKey = key;
    *list->current = R_DrawSurfSet(key, DRAWSURF_OBJECT_ID, (uint32_t)delayedCmdBuf->primDrawSurfPos);
    ++list->current;
    return true;
}

// ---- the merge into the frame's draw-surface array
// ----------------------------------------------------------------

void R_InitDrawSurfListInfo(GfxDrawSurfListInfo* info)
{
    memset(info, 0, sizeof(*info));
}

// Counts the leading run only: primary keys 3, 3, 5, 3 give 2 for key 3.
unsigned int R_GetKeyCount(const GfxDrawSurf* drawSurfs, unsigned int count, unsigned int primarySortKey)
{
    unsigned int n = 0;
    while (n < count && R_DrawSurfPrimarySortKey(drawSurfs[n]) == primarySortKey)
        ++n;
    return n;
}

void R_EmitDrawSurfList(const GfxDrawSurf* drawSurfs, unsigned int drawSurfCount, GfxDrawSurfListInfo*)
{
    if (drawSurfCount == 0)
        return;
    GfxBackEndData* data = frontEndDataOut;
    // A list that does not fit is dropped whole, unlike in the merge, which shortens it. Filling
    // the array exactly is allowed.
    if ((unsigned int)data->drawSurfCount + drawSurfCount > GFX_DRAW_SURF_LIMIT)
    {
        R_WarnOncePerFrame(R_WARN_DRAW_SURF_ARRAY_FULL);
        return;
    }
    memcpy(data->drawSurfs + data->drawSurfCount, drawSurfs, drawSurfCount * sizeof(GfxDrawSurf));
    data->drawSurfCount += (int)drawSurfCount;
}

namespace
{
// The number of leading keys of a list whose primary sort key is k: R_GetKeyCount's answer, found eight
// keys to a test (the sort key's bits of the eight differences from k's, joined) before single steps
// find the end inside the last eight.
unsigned int RunLength(const GfxDrawSurf* keys, unsigned int count, unsigned int k)
{
    const GfxDrawSurf base = static_cast<GfxDrawSurf>(k) << DRAWSURF_PRIMARY_SORT_KEY.shift;
    constexpr GfxDrawSurf SORT_KEY_BITS = R_DrawSurfFieldMask(DRAWSURF_PRIMARY_SORT_KEY);
    const GfxDrawSurf* p = keys;
    const GfxDrawSurf* const end = keys + count;
    while (end - p >= 8)
    {
        // A key with the wanted sort key leaves zeros in those bits, and differences in the other
        // fields are masked off. With 20 keys and a run of 13, the first block passes, the second
        // fails, and five single steps reach 13.
        const GfxDrawSurf differs = (p[0] ^ base) | (p[1] ^ base) | (p[2] ^ base) | (p[3] ^ base) |
                                    (p[4] ^ base) | (p[5] ^ base) | (p[6] ^ base) | (p[7] ^ base);
        if (differs & SORT_KEY_BITS)
            break;
        p += 8;
    }
    while (p < end && !((*p ^ base) & SORT_KEY_BITS))
        ++p;
    return (unsigned int)(p - keys);
}
} // namespace

// Among equal primary keys the lower stage comes first and each list keeps its own order. Lists
// with primary keys 2, 2, 5 and 2, 4 give 2, 2 from the first, 2 and 4 from the second, then 5.
void R_MergeAndEmitDrawSurfLists(unsigned int firstStage, unsigned int stageCount, GfxDrawSurfListInfo*)
{
    GfxBackEndData* data = frontEndDataOut;
    int free = GFX_DRAW_SURF_LIMIT - data->drawSurfCount;
    if (free <= 0)
        return;
    const GfxDrawSurf* lists[DRAWSURF_STAGE_COUNT];
    unsigned int counts[DRAWSURF_STAGE_COUNT];
    unsigned int pending = 0;
    for (unsigned int stage = firstStage; stage < firstStage + stageCount; ++stage)
    {
        // Earlier stages have first claim on the room. A list that is too long loses its tail, and
        // the shortened count is written back to the scene.
        if (scene->drawSurfCount[stage] > free)
        {
            scene->drawSurfCount[stage] = free;
            R_WarnOncePerFrame(R_WARN_DRAW_SURF_ARRAY_FULL);
        }
        const int count = scene->drawSurfCount[stage];
        if (count > 0)
        {
            free -= count;
            lists[pending] = scene->drawSurfs[stage];
            counts[pending] = (unsigned int)count;
            ++pending;
        }
    }
    // Room for every pending key was made above: the runs are copied without further checks.
    GfxDrawSurf* out = data->drawSurfs + data->drawSurfCount;
    while (pending > 1)
    {
        unsigned int key = R_DrawSurfPrimarySortKey(lists[0][0]);
        for (unsigned int i = 1; i < pending; ++i)
        {
            const unsigned int k = R_DrawSurfPrimarySortKey(lists[i][0]);
            if (k < key)
                key = k;
        }
        unsigned int kept = 0;
        // The key leads at least one list, so each pass copies something. kept never passes i, so
        // closing the gaps overwrites no unread entry and preserves the stage order.
        for (unsigned int i = 0; i < pending; ++i)
        {
            const unsigned int n = RunLength(lists[i], counts[i], key);
            memcpy(out, lists[i], n * sizeof(GfxDrawSurf));
            out += n;
            if (n < counts[i])
            {
                lists[kept] = lists[i] + n;
                counts[kept] = counts[i] - n;
                ++kept;
            }
        }
        pending = kept;
    }
    // Nothing is left here if the last lists ran out in the same pass or all stages were empty.
    if (pending == 1)
    {
        memcpy(out, lists[0], counts[0] * sizeof(GfxDrawSurf));
        out += counts[0];
    }
    data->drawSurfCount = (int)(out - data->drawSurfs);
}
