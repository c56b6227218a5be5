// The debug overlays: the frame-time ring behind the statistics line and the sound channel table.
#include "hud/cg_debug_overlays.h"

#include "cgame/cg_dvars.h"
#include "cgame/cg_local.h"
#include "client/cl_scrplace.h"
#include "core/dvar.h"
#include "core/pmem.h"
#include "core/q_shared.h"
#include "host/os/os.h"
#include "hud/cg_draw_tools.h"
#include "platform/gpad.h"
#include "platform/kes/kes.h"
#include "platform/net_startup.h"
#include "render_back/rb_perf.h"
#include "sound/snd_overlay.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace
{
// Shows one debug page at a time, chosen by wiiDrawDebugState: frame and memory statistics, the
// view position, stream requests or the sound table. CG_DrawFPS is the entry point and must run
// once a frame, because it times the gap between its own calls even when no page is shown. The
// sound table copies the sound system's records, sorts them by the chosen comparison and prints a
// row for each. That table can also be drawn directly through CG_DrawSoundOverlay.
constexpr float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
constexpr float kBytesPerMB = 1024.0f * 1024.0f;
constexpr float kDevScale = 0.75f;
constexpr int kAlignLeftTop = 5;
constexpr float kSoundCharHeight = 14.0f;

// Frame durations in timer ticks, by sample count mod 16.
bool s_haveFrameTime;
OSTime s_prevFrameTime;
uint32_t s_frameTicks[CG_FPS_SAMPLES];
unsigned int s_frameSampleCount;

void RecordFrameTime()
{
    const OSTime now = OSGetTime();
    if (!s_haveFrameTime)
    {
        // Makes the first sample 0 instead of the whole time since the timer's start.
        s_prevFrameTime = now;
        s_haveFrameTime = true;
    }
    // The oldest sample is overwritten once the ring is full. The difference is cut to 32 bits,
    // enough for any ordinary frame.
    s_frameTicks[s_frameSampleCount % CG_FPS_SAMPLES] = static_cast<uint32_t>(now - s_prevFrameTime);
    ++s_frameSampleCount;
    s_prevFrameTime = now;
}

// Frames a second of a duration in ticks; 0 for no time at all rather than a division by it.
float FramesPerSecond(float ticks)
{
    return ticks > 0.0f ? static_cast<float>(OS_TIMER_CLOCK) / ticks : 0.0f;
}

float Megabytes(uint32_t bytes)
{
    return static_cast<float>(bytes) / kBytesPerMB;
}

void DrawStatistics()
{
    // Needs 64 bits, as the sum of several 32-bit durations may not fit in 32.
    uint64_t sum = 0;
    // Slots not yet filled count as 0, so the figures settle only after the ring has been filled
    // with real durations.
    uint32_t smallest = s_frameTicks[0];
    uint32_t largest = s_frameTicks[0];
    for (uint32_t ticks : s_frameTicks)
    {
        sum += ticks;
        smallest = std::min(smallest, ticks);
        largest = std::max(largest, ticks);
    }
    // The mean duration is inverted, not the rates averaged: frames of 10 and 30 ms count as 20
    // ms, or 50 frames a second.
    const float average = FramesPerSecond(static_cast<float>(sum) / static_cast<float>(CG_FPS_SAMPLES));
    char text[256];
    // The longest frame gives the lowest rate, so largest is printed before smallest to make the
    // bracket run from low to high.
    Com_sprintf(text, sizeof(text), "%4.1f [%4.1f-%4.1f] %4.1f %4.1f [%.1f,%.1f] min [%.1f,%.1f] %s",
                static_cast<double>(average),
                static_cast<double>(FramesPerSecond(static_cast<float>(largest))),
                static_cast<double>(FramesPerSecond(static_cast<float>(smallest))),
                static_cast<double>(R_WiiGetCpuMS()), static_cast<double>(R_WiiGetSkinVertsMS()),
                static_cast<double>(Megabytes(PMem_GetFreeAmount())),
                static_cast<double>(Megabytes(PMem_GetFreeMem2Amount())),
                static_cast<double>(Megabytes(PMem_GetMinFreeAmount())),
                static_cast<double>(Megabytes(PMem_GetMinFreeMem2Amount())), localIpString);
    CG_DrawDevString(&scrPlaceFull, 0.0f, -10.0f, kDevScale, kDevScale, text, kWhite, kAlignLeftTop,
                     cgMedia.smallDevFont);
}

void DrawViewPosition()
{
    const cg_s* cg = &cgArray[0];
    char text[128];
    // The last two numbers are yaw and then pitch, the reverse of their order in the array.
    Com_sprintf(text, sizeof(text), "viewpos (%.1f %.1f %.1f) %.1f %.1f",
                static_cast<double>(cg->refdef.vieworg[0]), static_cast<double>(cg->refdef.vieworg[1]),
                static_cast<double>(cg->refdef.vieworg[2]), static_cast<double>(cg->refdefViewAngles[1]),
                static_cast<double>(cg->refdefViewAngles[0]));
    CG_DrawSmallDevString(&scrPlaceFull, 0.0f, -10.0f, text, 1.0f, kAlignLeftTop);
}

void DrawStreamRequests()
{
    CG_DrawDevString(&scrPlaceFull, 0.0f, 0.0f, kDevScale, kDevScale, kesGetRequestDebug(), kWhite,
                     kAlignLeftTop, cgMedia.smallDevFont);
    CG_DrawDevString(&scrPlaceFull, 0.0f, 300.0f, kDevScale, kDevScale, kesGetDriverRequestDebug(), kWhite,
                     kAlignLeftTop, cgMedia.smallDevFont);
}

const snd_overlay_info_t* Info(const void* p)
{
    return static_cast<const snd_overlay_info_t*>(p);
}

template <typename T> int ThreeWay(T a, T b)
{
    // Comparing instead of subtracting avoids integer overflow and keeps fractions of floats,
    // which a cast to int would lose.
    return a < b ? -1 : (b < a ? 1 : 0);
}

// The activity test, then the key, then the channel.
template <typename T> int ByKeyThenChannel(const void* a, const void* b, T key, bool descending)
{
    // Tested ahead of the key and unaffected by descending, so empty channels end up last in
    // either direction.
    if (const int active = CG_CompareSndIsActive(Info(a), Info(b)))
        return active;
    // Descending order only swaps the two operands: priorities 80 and 50 then put 80 first. The
    // tie-break on the channel still ascends.
    const int byKey =
        descending ? ThreeWay(key(Info(b)), key(Info(a))) : ThreeWay(key(Info(a)), key(Info(b)));
    return byKey ? byKey : ThreeWay(Info(a)->channel, Info(b)->channel);
}

// In the order of the values of snd_drawSort.
int (*const CG_SoundCompares[])(const void*, const void*) = {
    CG_CompareSndInfoPriority, CG_CompareSndInfoChannel, CG_CompareSndInfoAlias,
    CG_CompareSndInfoDryLevel, CG_CompareSndInfoEntity,  CG_CompareSndInfoDistance,
};

const char* EnumName(const dvar_s* var)
{
    const int index = var->current.integer;
    // The value indexes the dvar's own string table, so one outside it gives an empty name rather
    // than a read past the end.
    if (index < 0 || index >= var->domain.enumeration.stringCount)
        return "";
    return var->domain.enumeration.strings[index];
}
} // namespace

// A record counts as active when it has a sample name. Two of the same state compare equal, which
// lets the caller go on to its own key.
int CG_CompareSndIsActive(const snd_overlay_info_t* a, const snd_overlay_info_t* b)
{
    const bool activeA = a->pszSampleName[0] != '\0';
    const bool activeB = b->pszSampleName[0] != '\0';
    if (activeA == activeB)
        return 0;
    return activeA ? -1 : 1;
}

int CG_CompareSndInfoPriority(const void* a, const void* b)
{
    return ByKeyThenChannel(
        a, b, [](const snd_overlay_info_t* s) { return s->fGlobalPriority; }, true);
}

int CG_CompareSndInfoChannel(const void* a, const void* b)
{
    if (const int active = CG_CompareSndIsActive(Info(a), Info(b)))
        return active;
    return ThreeWay(Info(a)->channel, Info(b)->channel);
}

int CG_CompareSndInfoAlias(const void* a, const void* b)
{
    if (const int active = CG_CompareSndIsActive(Info(a), Info(b)))
        return active;
    // Ignores case. Unlike the keyed comparisons it has no tie-break on the channel, so sounds
    // sharing an alias compare equal and rely on the stable sort.
    const int byName = I_stricmp(Info(a)->aliasName, Info(b)->aliasName);
    return byName < 0 ? -1 : (byName > 0 ? 1 : 0);
}

int CG_CompareSndInfoDryLevel(const void* a, const void* b)
{
    return ByKeyThenChannel(
        a, b, [](const snd_overlay_info_t* s) { return s->fDry; }, true);
}

// Highest entity number first, then by channel.
int CG_CompareSndInfoEntity(const void* a, const void* b)
{
    return ByKeyThenChannel(
        a, b, [](const snd_overlay_info_t* s) { return s->iEntity; }, true);
}

// The one keyed comparison that ascends, so the nearest sounds head the table.
int CG_CompareSndInfoDistance(const void* a, const void* b)
{
    return ByKeyThenChannel(
        a, b, [](const snd_overlay_info_t* s) { return s->fDistance; }, false);
}

void CG_DrawSoundOverlay(const ScreenPlacement* scrPlace)
{
    // Static keeps the table off the stack. Each call reuses it, and only the first count records
    // belong to the current call.
    static snd_overlay_info_t records[CG_SOUND_OVERLAY_MAX];
    int count = SND_GetSoundOverlay(static_cast<snd_overlay_type_t>(snd_drawInfo->current.integer), records,
                                    CG_SOUND_OVERLAY_MAX);
    if (count <= 0)
        return;
    // Guards the sort and the loops against a reported count larger than the buffer.
    count = std::min(count, CG_SOUND_OVERLAY_MAX);
    int sortKey = snd_drawSort->current.integer;
    // The value indexes the comparison table, so anything outside it falls back to the first
    // entry, priority.
    if (sortKey < 0 || sortKey >= static_cast<int>(std::size(CG_SoundCompares)))
        sortKey = 0;
    int (*compare)(const void*, const void*) = CG_SoundCompares[sortKey];
    // Records the comparison finds equal keep the order the sound system reported them in.
    std::stable_sort(records, records + count,
                     [compare](const snd_overlay_info_t& a, const snd_overlay_info_t& b)
                     { return compare(&a, &b) < 0; });
    // The heading counts only the active records, while the table below also lists the empty ones.
    int active = 0;
    for (int i = 0; i < count; ++i)
        if (records[i].pszSampleName[0])
            ++active;
    float x = -30.0f;
    float y = -15.0f;
    char line[256];
    Com_sprintf(line, sizeof(line), "%s sounds  reverb: %s  channels in use %d  sort by %s",
                EnumName(snd_drawInfo), Snd_GetCurrentReverb(), active, EnumName(snd_drawSort));
    CG_DrawStringExt(scrPlace, x, y, line, kWhite, 0, 1, kSoundCharHeight, 0);
    y += 10.0f;
    // The padding of 35 matches the channel's 2 columns, a space and the alias's 32, so the
    // headings stand over their numbers.
    Com_sprintf(line, sizeof(line), "^3%35s gpri los    d/w     dist  pit  ent", "");
    CG_DrawStringExt(scrPlace, x, y, line, kWhite, 0, 1, kSoundCharHeight, 0);
    y += 14.0f;
    for (int i = 0; i < count; ++i)
    {
        const snd_overlay_info_t& r = records[i];
        // An active row shows its record's channel. An empty one shows its place in the sorted
        // list, which need not be its channel.
        if (r.pszSampleName[0])
            Com_sprintf(line, sizeof(line), "%2i %-32s %4.0f %+.2d %1.2f/%1.2f %5.0f %1.2f %.4d", r.channel,
                        r.aliasName, static_cast<double>(r.fGlobalPriority),
                        static_cast<int>(r.fLosOcclusion), static_cast<double>(r.fDry),
                        static_cast<double>(r.fWet), static_cast<double>(r.fDistance),
                        static_cast<double>(r.fPitch), r.iEntity);
        else
            Com_sprintf(line, sizeof(line), "%2i", i);
        CG_DrawStringExt(scrPlace, x, y, line, kWhite, 0, 1, kSoundCharHeight, 0);
        y += 10.0f;
    }
}

void CG_DrawFPS()
{
    // Recorded before the early return below, so the ring already holds recent frames when the
    // statistics are switched on.
    RecordFrameTime();
    wiiDrawDebugState %= CG_DEBUG_STATE_COUNT;
    // The remainder of a negative number is negative in C++, so -1 is moved up to the last state
    // and stepping backwards wraps around.
    if (wiiDrawDebugState < 0)
        wiiDrawDebugState += CG_DEBUG_STATE_COUNT;
    const int mode = wiiDrawDebugState;
    if (!cgMedia.smallDevFont || mode == 0)
        return;
    switch (mode)
    {
    case 1:
        DrawStatistics();
        break;
    case 2:
        DrawViewPosition();
        break;
    case 3:
        DrawStreamRequests();
        break;
    default:
        // Set on each frame of this page, so another choice of snd_drawInfo doesn't last while it
        // is shown. The value stays in place after the page is left.
        Dvar_SetInt(snd_drawInfo, SND_OVERLAY_STREAM);
        CG_DrawSoundOverlay(&scrPlaceFull);
        break;
    }
}
