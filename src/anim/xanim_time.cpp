// Advancing anim trees by a frame: the old-time pass blends weights and settles positions at the start
// of a step; the time pass moves positions from the step's start, so a repeated pass with a longer time
// never counts a wrap twice.
#include "anim/xanim_time.h"

#include "anim/xanim_goal.h"
#include "core/threads.h"
#include "script/scr_stringlist.h"
#include "script/scr_vm.h"

#include <cmath>
#include <cstring>

namespace
{
// Just below 1.0. A non-looping animation stops here first and reaches exactly 1.0, which the code
// reads as ended, only in a step that starts here.
constexpr float XANIM_NON_LOOP_END = 0.99999988f;
// Below this a blending weight is replaced by a thousandth of its goal, so a node fading in does
// not stay at zero and get skipped as weightless.
constexpr float XANIM_MIN_WEIGHT = 1.0000001e-6f;
// 2^24: every whole number of loops below it is a float; a multiple of 65536.
constexpr float XANIM_EXACT_LOOPS = 16777216.0f;

// Client notifies of the current update, kept sorted by timeFrac. DObjUpdateClientInfo empties it;
// DObjUpdateServerInfo adds to it without emptying it.
XAnimNotify_s g_notifyList[XANIM_NOTIFY_LIST_SIZE];
int g_notifyListSize;
// String id of "end", 0 until EndName first needs it.
unsigned int g_endNotetrackName;

XAnimInfo* Info(unsigned int index)
{
    return GetAnimInfo((int)index);
}

// True for a blend node whose whole subtree shares its position. Leaves are ruled out before the
// flags are read.
bool IsSync(const XAnimInfo* info)
{
    return !info->animToModel && (info->animParent.flags & (XANIM_FLAG_LOOPSYNC | XANIM_FLAG_NONLOOPSYNC));
}

bool IsSyncRoot(const XAnimInfo* info)
{
    return !info->animToModel && (info->animParent.flags & XANIM_FLAG_SYNC_ROOT);
}

// The reference taken on the first call is kept until XAnimReleaseEndNotetrackName gives it back.
unsigned int EndName()
{
    if (!g_endNotetrackName)
        g_endNotetrackName = SL_GetString_(SCRIPTINSTANCE_SERVER, "end", 0, 3);
    return g_endNotetrackName;
}

// The notetrack name is pushed first, as the single argument of the notify. entnum is one more
// than the entity number, and 0 means no entity, so callers must test it before coming here.
void NotifyServerNotetrack(const DObj_s* obj, unsigned int notifyName, unsigned int notetrackName)
{
    Scr_AddConstString(notetrackName, SCRIPTINSTANCE_SERVER);
    Scr_NotifyNum(SCRIPTINSTANCE_SERVER, obj->entnum - 1, 0, notifyName, 1);
}

// Sends the notetracks from index n that the step from cur to t passed (t < cur: wrapped). Within a
// step that neither wraps nor ends, between runs before each send after the first.
template <typename Send, typename Between>
void SelectNotetracks(const XAnimParts* parts, int n, float cur, float t, Send&& send, Between&& between)
{
    const XAnimNotifyInfo* notify = parts->notify;
    int count = parts->notifyCount;
    // n must be a valid index. A step covers cur up to but not including t, so a notetrack exactly
    // at t belongs to the next step and is not sent twice. The loops stop at the first time that
    // fails, so they depend on the array being sorted by time.
    if (t < cur)
    {
        if (t > notify[n].time)
        {
            for (int i = n; i < count && t > notify[i].time; ++i)
                send(i, true);
        }
        else if (cur <= notify[n].time)
        {
            // The tail of the old loop goes first, then the head of the new one. With notetracks
            // at 0.2 and 0.9, a step from 0.8 to 0.3 sends 0.9 unwrapped, then 0.2 wrapped.
            for (int i = n; i < count; ++i)
                send(i, false);
            for (int i = 0; i < count && notify[i].time < t; ++i)
                send(i, true);
        }
    }
    else if (t == 1.0f)
    {
        // On reaching the end everything left is sent, including a notetrack at exactly 1.0, which
        // the half-open test would leave out.
        if (cur <= notify[n].time)
            for (int i = n; i < count; ++i)
                send(i, false);
    }
    else if (cur <= notify[n].time && notify[n].time < t)
    {
        for (int i = n; i < count && notify[i].time < t; ++i)
        {
            if (i != n)
                between();
            send(i, false);
        }
    }
}

// Must run before the new position t is stored, because the start of the range is read from
// currentAnimTime.
void XAnimProcessServerNotify(const DObj_s* obj, XAnimInfo* info, const XAnimTree_s* tree, float t)
{
    if (!obj->entnum || !info->notifyName)
        return;
    float cur = info->state.currentAnimTime;
    // An animation already at its end sends "end" on every pass that gets here.
    if (cur == 1.0f)
    {
        NotifyServerNotetrack(obj, info->notifyName, EndName());
        return;
    }
    const XAnimParts* parts = XAnimGetParts(tree, info);
    if (parts && parts->notifyCount && info->notifyIndex == -1)
        XAnimUpdateServerNotifyIndex(info, parts);
    // With no notetrack to wait for, the script hears only "end", sent when the step wraps or
    // reaches 1.0.
    if (!parts || !parts->notifyCount || info->notifyIndex == -1)
    {
        if (t < cur || t == 1.0f)
            NotifyServerNotetrack(obj, info->notifyName, EndName());
        return;
    }
    // The threads each notify wakes run before the next notify, so that each is handled in its turn.
    SelectNotetracks(
        parts, info->notifyIndex, cur, t,
        [&](int i, bool) { NotifyServerNotetrack(obj, info->notifyName, parts->notify[i].name); },
        [] { Scr_RunCurrentThreads(SCRIPTINSTANCE_SERVER); });
}

// Runs after the state has moved and works from oldTime to currentAnimTime. d is the step in
// animation position, so dividing by it turns a distance into a fraction of the step, which orders
// the list.
void XAnimProcessClientNotify(const XAnimTree_s* tree, const XAnimInfo* info, float d)
{
    float old = info->state.oldTime, cur = info->state.currentAnimTime;
    if (old == 1.0f)
    {
        XAnimAddClientNotify(EndName(), 1.0f, info->notifyType);
        return;
    }
    if (!info->animToModel)
    {
        if (cur < old || cur == 1.0f)
            XAnimAddClientNotify(EndName(), (1.0f - old) / d, info->notifyType);
        return;
    }
    const XAnimParts* parts = info->parts;
    int n = XAnimGetNextNotifyIndex(parts, old);
    if (n < 0)
        return;
    SelectNotetracks(
        parts, n, old, cur,
        [&](int i, bool wrapped)
        {
            // A notetrack past the wrap lies one loop further on. From old 0.9 with d 0.2, a
            // notetrack at 0.05 gets (1 + 0.05 - 0.9) / 0.2 = 0.75.
            float time = parts->notify[i].time;
            XAnimAddClientNotify(parts->notify[i].name, ((wrapped ? 1.0f : 0.0f) + time - old) / d,
                                 info->notifyType);
        },
        [] {});
}

// Moves a state from its step's start by d; false when the position would move backwards.
bool AdvanceState(const XAnimState& s, float d, bool loop, float* outTime, int* outCycle)
{
    // Counts from the step's start, not the present position, so a second pass with a longer time
    // replaces the first instead of adding to it. Looping from 0.9 in cycle 3 with d 2.35 gives t
    // 3.25, stored as 0.25 in cycle 6.
    float t = s.oldTime + d;
    int cycle = s.oldCycleCount;
    if (t >= 1.0f)
    {
        if (!loop)
            t = s.oldTime >= XANIM_NON_LOOP_END ? 1.0f : XANIM_NON_LOOP_END;
        else
        {
            // All completed loops at once: the same bits as taking them off one by one (each of those
            // subtractions is exact below 2^24), but a step of a huge rate or frequency ends, where a
            // position past 2^25 would never fall by subtracting 1. An infinite step moves nothing.
            if (!std::isfinite(t))
                return false;
            float loops = std::floor(t);
            t -= loops;
            // Past 2^24 loops only the count's 16-bit remainder, which is all the state stores, is kept.
            cycle += loops < XANIM_EXACT_LOOPS ? (int)loops
                                               : (int)XANIM_EXACT_LOOPS + (int)std::fmod(loops, 65536.0f);
        }
    }
    // Compares cycle plus time on both sides. From cycle 2 at 0.1 back to cycle 1 at 0.9 gives -1
    // < -0.8, so the move is refused; standing still is accepted.
    if ((float)(cycle - s.cycleCount) < s.currentAnimTime - t)
        return false;
    *outTime = t;
    *outCycle = cycle;
    return true;
}

// Gives a node and its subtree the position of their sync node, whose state has already been
// advanced. The node may be freed here, so the caller must not use infoIndex afterwards.
void XAnimUpdateInfoSync(DObj_s* obj, unsigned int infoIndex, int notifyFlags, const XAnimState* sync,
                         float d)
{
    XAnimInfo* info = Info(infoIndex);
    if (info->state.weight == 0.0f)
    {
        XAnimCheckFreeInfo(obj->tree, infoIndex, 0);
        return;
    }
    // A node fading out is silent, and because the flags are passed down, so is everything below
    // it.
    if (info->state.goalWeight == 0.0f)
        notifyFlags = 0;
    // A node that began the step elsewhere is moved to the shared start first, so its notetracks
    // are picked from the same range as its siblings'. Its cached notetrack index no longer fits
    // and is dropped.
    if (info->state.oldTime != sync->oldTime || info->state.oldCycleCount != sync->oldCycleCount)
    {
        info->state.oldTime = info->state.currentAnimTime = sync->oldTime;
        info->state.oldCycleCount = info->state.cycleCount = sync->oldCycleCount;
        info->notifyIndex = -1;
    }
    // Server notifies need the old position and client notifies the new one, so the store has to
    // stay between the two calls.
    if (notifyFlags & XANIM_NOTIFY_SERVER)
        XAnimProcessServerNotify(obj, info, obj->tree, sync->currentAnimTime);
    info->state.currentAnimTime = sync->currentAnimTime;
    info->state.cycleCount = sync->cycleCount;
    info->notifyIndex = -1;
    if (notifyFlags & XANIM_NOTIFY_CLIENT)
        XAnimProcessClientNotify(obj->tree, info, d);
    for (unsigned int child = info->children; child;)
    {
        // The sibling is read first because the recursive call may free this child.
        unsigned int next = Info(child)->next;
        XAnimUpdateInfoSync(obj, child, notifyFlags, sync, d);
        child = next;
    }
}

// Advances one node that keeps its own time. If the move is refused, neither its state changes nor
// any notify is sent.
void UpdateState(DObj_s* obj, XAnimInfo* info, float d, bool loop, int notifyFlags)
{
    float t;
    int cycle;
    if (!AdvanceState(info->state, d, loop, &t, &cycle))
        return;
    if (notifyFlags & XANIM_NOTIFY_SERVER)
        XAnimProcessServerNotify(obj, info, obj->tree, t);
    info->state.currentAnimTime = t;
    // Only the low 16 bits of the count are kept.
    info->state.cycleCount = (int16_t)cycle;
    info->notifyIndex = -1;
    if (notifyFlags & XANIM_NOTIFY_CLIENT)
        XAnimProcessClientNotify(obj->tree, info, d);
}
} // namespace

// Forgets the id without giving up its reference, unlike XAnimReleaseEndNotetrackName.
void XAnimResetEndNotetrackName()
{
    g_endNotetrackName = 0;
}

void XAnimReleaseEndNotetrackName()
{
    if (g_endNotetrackName)
        SL_RemoveRefToString(SCRIPTINSTANCE_SERVER, g_endNotetrackName);
    g_endNotetrackName = 0;
}

// Earliest notetrack at or after time, the lower index on a tie, or -1 if none is left. With times
// 0.2, 0.5 and 0.9, time 0.5 gives 1 and 0.95 gives -1.
int XAnimGetNextNotifyIndex(const XAnimParts* parts, float time)
{
    int best = -1;
    for (int i = 0; i < parts->notifyCount; ++i)
        if (parts->notify[i].time >= time && (best < 0 || parts->notify[i].time < parts->notify[best].time))
            best = i;
    return best;
}

// A leaf uses its own notetracks; a blend node borrows those of the set entry in notifyChild, and
// has none when that is 0.
const XAnimParts* XAnimGetParts(const XAnimTree_s* tree, const XAnimInfo* info)
{
    if (info->animToModel)
        return info->parts;
    if (!info->notifyChild)
        return nullptr;
    return tree->anims->entries[info->notifyChild].parts;
}

void XAnimAddClientNotify(unsigned int notetrackName, float frac, unsigned int notifyType)
{
    if (!Sys_IsMainThread() || g_notifyListSize >= XANIM_NOTIFY_LIST_SIZE)
        return; // a full list drops the rest of the update's notifies
    // Walks back past later entries only, so notifies with equal fractions stay in the order they
    // were added.
    int at = g_notifyListSize;
    while (at > 0 && g_notifyList[at - 1].timeFrac > frac)
        --at;
    std::memmove(&g_notifyList[at + 1], &g_notifyList[at], sizeof(XAnimNotify_s) * (g_notifyListSize - at));
    g_notifyList[at] = {SL_ConvertToString(notetrackName, SCRIPTINSTANCE_SERVER), notifyType, frac};
    ++g_notifyListSize;
}

int DObjGetClientNotifyList(XAnimNotify_s** notifyList)
{
    *notifyList = g_notifyList;
    return g_notifyListSize;
}

// Weighted mean of the children's rate times frequency. Weights 1 and 3 at rate 1 with frequencies
// 0.5 and 1.0 give 3.5 / 4 = 0.875. The node's own rate is left to the caller.
float XAnimGetAverageRateFrequency(const XAnimTree_s* tree, unsigned int infoIndex)
{
    const XAnimInfo* info = Info(infoIndex);
    if (info->animToModel)
        return info->parts->frequency;
    float sum = 0.0f, weights = 0.0f;
    for (unsigned int child = info->children; child; child = Info(child)->next)
    {
        const XAnimState& s = Info(child)->state;
        if (s.weight == 0.0f)
            continue;
        float f = XAnimGetAverageRateFrequency(tree, child);
        // A child without a frequency is left out of both sums, so that it does not slow the
        // others down.
        if (f == 0.0f)
            continue;
        sum += s.weight * s.rate * f;
        weights += s.weight;
    }
    return weights != 0.0f ? sum / weights : 0.0f;
}

// Frees the parts of a subtree that no longer matter, children first, since a node can go only
// once it has none. A node stays while its goal weight is nonzero, or while it and the nodes above
// it have weight. The caller must treat infoIndex as possibly freed.
void XAnimCheckFreeInfo(XAnimTree_s* tree, unsigned int infoIndex, int hasWeight)
{
    XAnimInfo* info = Info(infoIndex);
    if (info->state.weight == 0.0f)
        hasWeight = 0;
    for (unsigned int child = info->children; child;)
    {
        unsigned int next = Info(child)->next;
        XAnimCheckFreeInfo(tree, child, hasWeight);
        child = next;
    }
    if (!info->children && !hasWeight && info->state.goalWeight == 0.0f)
        XAnimFreeInfo(tree, infoIndex);
}

// Moves weights towards their goals, then makes the present position the start of the next step.
// childHasTimeForParent is only ever set to true, so the caller must clear it first.
void XAnimUpdateOldTime(DObj_s* obj, unsigned int infoIndex, XAnimState* syncState, float dtime,
                        bool hasWeight, bool* childHasTimeForParent)
{
    XAnimInfo* info = Info(infoIndex);
    XAnimState& s = info->state;
    // Under a weightless parent a gradual blend would not be seen, so the weight jumps to its
    // goal, as it does when the blend ends within this step.
    if (!hasWeight || s.goalTime <= dtime)
    {
        s.weight = s.goalWeight;
        s.goalTime = 0.0f;
    }
    else
    {
        // Covers the share of the remaining gap that dtime is of the remaining time: from 0.2 to
        // 1.0 with 0.4 left, a step of 0.1 gives 0.4 and leaves 0.3.
        s.weight += dtime * (s.goalWeight - s.weight) / s.goalTime;
        if (s.weight < XANIM_MIN_WEIGHT)
            s.weight = 0.001f * s.goalWeight;
        s.goalTime -= dtime;
    }
    bool childrenHaveWeight = hasWeight && s.weight != 0.0f;
    s.instantWeightChange = false;
    bool hasTime = false;
    if (info->animToModel)
        hasTime = info->parts->frequency != 0.0f;
    else
    {
        // Below a sync root, idle nodes follow that root's state; elsewhere they follow the state
        // handed down from above.
        XAnimState* childSync = IsSyncRoot(info) ? &s : syncState;
        for (unsigned int child = info->children; child;)
        {
            unsigned int next = Info(child)->next;
            bool childTime = false;
            XAnimUpdateOldTime(obj, child, childSync, dtime, childrenHaveWeight, &childTime);
            hasTime = hasTime || childTime;
            child = next;
        }
    }
    // A subtree that is playing keeps its own position. An idle sync root is started again at 0,
    // and any other idle node takes the shared position so that it is in step when it gains
    // weight.
    if (childrenHaveWeight && hasTime)
        *childHasTimeForParent = true;
    else if (IsSyncRoot(info))
        infoIndex = XAnimInitTime(obj->tree, infoIndex, 0.0f);
    else if (s.currentAnimTime != syncState->currentAnimTime || s.cycleCount != syncState->cycleCount)
    {
        s.currentAnimTime = syncState->currentAnimTime;
        s.cycleCount = syncState->cycleCount;
        info->notifyIndex = -1;
    }
    // Looked up again because XAnimInitTime returns the index to go on with, and info and s may
    // refer to another node.
    XAnimState& now = Info(infoIndex)->state;
    now.oldTime = now.currentAnimTime;
    now.oldCycleCount = now.cycleCount;
}

// Advances positions without touching weights. Each plain blend node scales the time by its rate
// before passing it down, so a leaf's step is dtime times the rates on its path times its
// frequency.
void XAnimUpdateTimeAndNotetrack(DObj_s* obj, unsigned int infoIndex, float dtime, int notifyFlags)
{
    XAnimInfo* info = Info(infoIndex);
    if (info->state.weight == 0.0f)
    {
        XAnimCheckFreeInfo(obj->tree, infoIndex, 0);
        return;
    }
    if (info->state.goalWeight == 0.0f)
        notifyFlags = 0;
    if (info->animToModel)
    {
        float d = dtime * info->state.rate * info->parts->frequency;
        if (d != 0.0f)
            UpdateState(obj, info, d, info->parts->bLoop, notifyFlags);
        return;
    }
    if (IsSync(info))
    {
        float d = dtime * info->state.rate * XAnimGetAverageRateFrequency(obj->tree, infoIndex);
        // A stopped node does not move, but weightless nodes below it are still cleaned up.
        if (d == 0.0f)
        {
            XAnimCheckFreeInfo(obj->tree, infoIndex, 1);
            return;
        }
        UpdateState(obj, info, d, !(info->animParent.flags & XANIM_FLAG_NONLOOPSYNC), notifyFlags);
        for (unsigned int child = info->children; child;)
        {
            unsigned int next = Info(child)->next;
            // Passes the stored state, so children match their sync node even when its own move
            // was refused.
            XAnimUpdateInfoSync(obj, child, notifyFlags, &info->state, d);
            child = next;
        }
        return;
    }
    float d = dtime * info->state.rate;
    if (d == 0.0f)
    {
        XAnimCheckFreeInfo(obj->tree, infoIndex, 1);
        return;
    }
    for (unsigned int child = info->children; child;)
    {
        unsigned int next = Info(child)->next;
        XAnimUpdateTimeAndNotetrack(obj, child, d, notifyFlags);
        child = next;
    }
}

// Runs both passes for one whole frame, emptying the notify list first, even for an object without
// a tree.
void DObjUpdateClientInfo(DObj_s* obj, float dtime, int notifyFlags)
{
    g_notifyListSize = 0;
    if (!obj->tree || !obj->tree->children)
        return;
    XAnimState sync = {};
    bool hasTime = false;
    XAnimUpdateOldTime(obj, obj->tree->children, &sync, dtime, true, &hasTime);
    // The root is read again, not kept from before, since the old-time pass may change the tree.
    if (obj->tree->children)
        XAnimUpdateTimeAndNotetrack(obj, obj->tree->children, dtime, notifyFlags);
}

// Runs the old-time pass alone. It has to come before the DObjUpdateServerInfo calls of a frame,
// which all measure from the step start set here.
void DObjInitServerTime(DObj_s* obj, float dtime)
{
    if (!obj->tree || !obj->tree->children)
        return;
    XAnimState sync = {};
    bool hasTime = false;
    XAnimUpdateOldTime(obj, obj->tree->children, &sync, dtime, true, &hasTime);
}

// ---- server notetrack stops ---------------------------------------------------------------------------
// How far into the frame the earliest pending notetrack of the tree lies, predicted from the positions the
// time pass would produce; nothing of the tree changes but the nodes' cached next-notetrack indices.

void XAnimUpdateServerNotifyIndex(XAnimInfo* info, const XAnimParts* parts)
{
    // At 1.0 the animation has ended and no next notetrack is looked up.
    if (info->state.currentAnimTime != 1.0f)
        info->notifyIndex = (int16_t)XAnimGetNextNotifyIndex(parts, info->state.currentAnimTime);
}

// Fraction of the step d at which notifyTime is reached, or 1.0 if it is not. state holds the
// step's start; nextState holds the present position in oldTime and the predicted one in
// currentAnimTime.
float XAnimGetNotifyFracLeaf(const XAnimState* state, const XAnimState* nextState, float notifyTime, float d)
{
    float cur = nextState->oldTime, next = nextState->currentAnimTime;
    if (cur == 1.0f)
        return 1.0f;
    // Measured from the frame's start, so the answer holds while the frame is applied in pieces.
    float fromStart = (float)(nextState->oldCycleCount - state->oldCycleCount) + notifyTime - state->oldTime;
    // The predicted step wraps. With step start 0.8, present position 0.9, d 0.3 and a notetrack
    // at 0.05, the answer is (0.05 - 0.8 + 1) / 0.3, about 0.83.
    if (next < cur)
    {
        if (notifyTime < next)
            return (fromStart + 1.0f) / d;
        return cur <= notifyTime ? fromStart / d : 1.0f;
    }
    // Uses the same half-open range as SelectNotetracks, with the same exception for reaching 1.0,
    // so prediction and sending agree.
    if ((notifyTime < next || next == 1.0f) && cur <= notifyTime)
        return fromStart / d;
    return 1.0f;
}

float XAnimGetNextServerNotifyFrac(const DObj_s* obj, XAnimInfo* info, const XAnimState* syncState,
                                   const XAnimState* nextSyncState, float d)
{
    if (!obj->entnum || !info->notifyName)
        return 1.0f;
    const XAnimParts* parts = XAnimGetParts(obj->tree, info);
    // Without notetracks the only event to wait for is the end of the animation, at time 1.0.
    if (!parts || !parts->notifyCount)
        return XAnimGetNotifyFracLeaf(syncState, nextSyncState, 1.0f, d);
    if (info->notifyIndex == -1)
        XAnimUpdateServerNotifyIndex(info, parts);
    if (info->notifyIndex == -1)
        return XAnimGetNotifyFracLeaf(syncState, nextSyncState, 1.0f, d);
    return XAnimGetNotifyFracLeaf(syncState, nextSyncState, parts->notify[info->notifyIndex].time, d);
}

namespace
{
// The state after a step of d from the node's step start; false when the position would move backwards.
bool XAnimPredictState(const XAnimState& s, float d, bool loop, XAnimState* next)
{
    float t;
    int cycle;
    if (!AdvanceState(s, d, loop, &t, &cycle))
        return false;
    *next = s;
    next->currentAnimTime = t;
    // Unlike in a stored state, oldTime here is the present position rather than the step's start;
    // XAnimGetNotifyFracLeaf relies on this.
    next->oldTime = s.currentAnimTime;
    next->cycleCount = (int16_t)cycle;
    next->oldCycleCount = s.cycleCount;
    return true;
}
} // namespace

// Earliest fraction in a subtree that shares one position. Weightless and fading children are
// skipped because the time pass sends nothing for them.
float XAnimGetServerNotifyFracSyncTotal(const DObj_s* obj, XAnimInfo* info, const XAnimState* syncState,
                                        const XAnimState* nextSyncState, float d)
{
    float frac = XAnimGetNextServerNotifyFrac(obj, info, syncState, nextSyncState, d);
    for (unsigned int child = info->children; child; child = Info(child)->next)
    {
        XAnimInfo* c = Info(child);
        if (c->state.weight == 0.0f || c->state.goalWeight == 0.0f)
            continue;
        float childFrac = XAnimGetServerNotifyFracSyncTotal(obj, c, syncState, nextSyncState, d);
        if (childFrac < frac)
            frac = childFrac;
    }
    return frac;
}

float XAnimFindServerNoteTrackLeafNode(const DObj_s* obj, XAnimInfo* info, float dtime)
{
    float d = dtime * info->state.rate * info->parts->frequency;
    if (d == 0.0f)
        return 1.0f;
    XAnimState next;
    // A refused move sends no notify, so there is nothing to stop for.
    if (!XAnimPredictState(info->state, d, info->parts->bLoop, &next))
        return 1.0f;
    return XAnimGetNextServerNotifyFrac(obj, info, &info->state, &next, d);
}

float XAnimFindServerNoteTrackSyncSubTree(const DObj_s* obj, XAnimInfo* info, float d)
{
    XAnimState next;
    if (!XAnimPredictState(info->state, d, !(info->animParent.flags & XANIM_FLAG_NONLOOPSYNC), &next))
        return 1.0f;
    return XAnimGetServerNotifyFracSyncTotal(obj, info, &info->state, &next, d);
}

// Follows the same branches and time scaling as XAnimUpdateTimeAndNotetrack; a change to one needs
// the same change in the other, or the stop no longer matches the notetrack. Each level scales
// time linearly, so a child's fraction of its step is also a fraction of the frame.
float XAnimFindServerNoteTrack(const DObj_s* obj, unsigned int infoIndex, float dtime)
{
    XAnimInfo* info = Info(infoIndex);
    if (info->state.weight == 0.0f || info->state.goalWeight == 0.0f)
        return 1.0f;
    if (info->animToModel)
        return XAnimFindServerNoteTrackLeafNode(obj, info, dtime);
    if (IsSync(info))
    {
        float d = dtime * info->state.rate * XAnimGetAverageRateFrequency(obj->tree, infoIndex);
        return d == 0.0f ? 1.0f : XAnimFindServerNoteTrackSyncSubTree(obj, info, d);
    }
    float d = dtime * info->state.rate;
    if (d == 0.0f)
        return 1.0f;
    float frac = 1.0f;
    for (unsigned int child = info->children; child; child = Info(child)->next)
    {
        float childFrac = XAnimFindServerNoteTrack(obj, child, d);
        if (childFrac < frac)
            frac = childFrac;
    }
    return frac;
}

// Returns 1 if it stopped early at a notetrack, and 0 when all of dtime was applied or there is no
// tree. After a 1, dtime still counts from the frame's start, since positions are worked out from
// there.
int DObjUpdateServerInfo(DObj_s* obj, float dtime, int notify)
{
    if (!obj->tree || !obj->tree->children)
        return 0;
    unsigned int root = obj->tree->children;
    if (!notify)
    {
        XAnimUpdateTimeAndNotetrack(obj, root, dtime, 0);
        return 0;
    }
    // Stop just past the earliest notetrack so that the scripts see it before the rest of the frame.
    float frac = XAnimFindServerNoteTrack(obj, root, dtime);
    if (frac != 1.0f)
    {
        // The small extra carries the step past the notetrack, which the half-open range would
        // otherwise leave out. With dtime 0.05 and frac 0.4 the step is 0.021.
        float t = dtime * frac + 0.001f;
        if (t <= dtime)
        {
            XAnimUpdateTimeAndNotetrack(obj, root, t, XANIM_NOTIFY_SERVER | XANIM_NOTIFY_CLIENT);
            return 1;
        }
    }
    // Also reached when the notetrack lies so late that the extra would overrun the frame: frac
    // 0.99 of 0.05 gives 0.0505, so the whole frame is applied at once.
    XAnimUpdateTimeAndNotetrack(obj, root, dtime, XANIM_NOTIFY_SERVER | XANIM_NOTIFY_CLIENT);
    return 0;
}
