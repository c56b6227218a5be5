// Clones keep every node, weight, position and notify of the source; a transfer makes the client's tree
// follow the server's each frame while keeping its own nodes, bone maps and notetrack state. Both trees
// belong to one animation set. The display prints a tree's live nodes for debugging.
#include "anim/xanim_copy.h"

#include "anim/dobj.h"
#include "anim/xanim_goal.h"
#include "anim/xanim_time.h"

#include "core/com_print.h"
#include "core/q_shared.h"
#include "script/scr_stringlist.h"

namespace
{
// Copies and prints anim trees whose nodes live in one global pool and refer to each other by
// index, with 0 for no node. Cloning clears the destination and rebuilds it node by node with the
// full state. Transfer instead walks both trees side by side, reusing nodes that play the same
// animation, allocating those that are missing and clearing those the source lacks. DObjTransfer
// first advances the destination's own times and then transfers. The display walks a tree the same
// way, appending lines to one buffer through a shared position.
XAnimInfo* Info(unsigned int index)
{
    return GetAnimInfo((int)index);
}

// Returns 0 for a node without children, which ends the backward walks in XAnimTransfer_r at once.
unsigned int LastChild(unsigned int infoIndex)
{
    unsigned int child = Info(infoIndex)->children;
    while (child && Info(child)->next)
        child = Info(child)->next;
    return child;
}

// The destination's bone map is the source's, shared.
unsigned int AllocLike(XAnimTree_s* to, const XAnimInfo* from, unsigned int parent, int after)
{
    // The new node holds a reference of its own on the shared map, so either tree can drop its
    // nodes without taking the map from the other. Parent nodes have no map and need none.
    if (from->animToModel)
        SL_AddRefToString(from->animToModel, SCRIPTINSTANCE_SERVER);
    return XAnimAllocInfoWithParent(to, from->animToModel, from->animIndex, parent, after);
}

void ClearAtOnce(XAnimTree_s* tree, unsigned int infoIndex)
{
    XAnimClearTreeGoalWeightsInternal(tree, infoIndex, 0.0f, true);
}
} // namespace

void XAnimCloneAnimInfo(const XAnimInfo* from, XAnimInfo* to)
{
    // The whole state is taken over, current weights and times included, where a transfer picks
    // single fields.
    to->state = from->state;
    to->notifyChild = from->notifyChild;
    to->notifyIndex = from->notifyIndex;
    to->notifyName = from->notifyName;
    to->notifyType = from->notifyType;
    // A name already in the destination is overwritten without being released, so the destination
    // must be a node that holds none, such as one just allocated.
    if (to->notifyName)
        SL_AddRefToString(to->notifyName, SCRIPTINSTANCE_SERVER);
}

// Copies the node first and then its children in list order, since a child needs its parent's new
// index. The return value is the copy's index.
unsigned int XAnimCloneAnimTree_r(const XAnimTree_s* from, XAnimTree_s* to, unsigned int fromInfoIndex,
                                  unsigned int toParentIndex)
{
    unsigned int copy = AllocLike(to, Info(fromInfoIndex), toParentIndex, 1);
    XAnimCloneAnimInfo(Info(fromInfoIndex), Info(copy));
    for (unsigned int child = Info(fromInfoIndex)->children; child; child = Info(child)->next)
        XAnimCloneAnimTree_r(from, to, child, copy);
    return copy;
}

void XAnimCloneAnimTree(const XAnimTree_s* from, XAnimTree_s* to)
{
    XAnimClearTree(to);
    // An empty source leaves the destination empty, because it has been cleared by now.
    if (from->children)
        XAnimCloneAnimTree_r(from, to, from->children, 0);
}

// Returns the destination node that now stands for the source node, either the one passed in or a
// new one, so that the caller can go on from its prev link.
unsigned int XAnimTransfer_r(const XAnimTree_s* from, XAnimTree_s* to, unsigned int fromInfoIndex,
                             unsigned int toInfoIndex, unsigned int toParentIndex)
{
    const XAnimInfo* f = Info(fromInfoIndex);
    // Siblings are ordered by animIndex and higher ones have been cleared by the caller, so a
    // lower index means the destination has no node for this animation.
    if (!toInfoIndex || Info(toInfoIndex)->animIndex < f->animIndex)
    {
        toInfoIndex = AllocLike(to, f, toParentIndex, 0);
        // A new node needs a starting state because the lines below set only some of its fields;
        // the clone overwrites everything and does without.
        XAnimInitInfo(Info(toInfoIndex));
    }
    XAnimState& t = Info(toInfoIndex)->state;
    // The destination keeps blending towards the copied goal, from the source's position at its step's
    // start.
    t.currentAnimTime = f->state.oldTime;
    // Goes with the time above: both come from the start of the step, so a loop that wrapped
    // during it is not counted early.
    t.cycleCount = f->state.oldCycleCount;
    t.goalWeight = f->state.goalWeight;
    t.rate = f->state.rate;
    t.goalTime = f->state.goalTime;
    // Otherwise the destination keeps its own weight and blends from there to the goal.
    if (f->state.instantWeightChange)
        t.weight = f->state.weight;

    // Children matched from the last: entries the source no longer plays are cleared at once.
    unsigned int toChild = LastChild(toInfoIndex);
    // Both lists must rise by animIndex. With source children 5 and 7 and destination children 3,
    // 5 and 9: 9 is cleared, 7 is allocated, 5 is matched, and 3 is left for the loop below. This
    // relies on a new node's prev being the next lower sibling.
    for (unsigned int fromChild = LastChild(fromInfoIndex); fromChild; fromChild = Info(fromChild)->prev)
    {
        while (toChild && Info(toChild)->animIndex > Info(fromChild)->animIndex)
        {
            // The prev link is read after the clear, so the clear must leave the node's links
            // readable.
            ClearAtOnce(to, toChild);
            toChild = Info(toChild)->prev;
        }
        toChild = Info(XAnimTransfer_r(from, to, fromChild, toChild, toInfoIndex))->prev;
    }
    for (; toChild; toChild = Info(toChild)->prev)
        ClearAtOnce(to, toChild);
    return toInfoIndex;
}

void XAnimTransfer(const XAnimTree_s* from, XAnimTree_s* to)
{
    // With nothing to follow, whatever the destination still plays is cleared from its root down.
    if (!from->children)
    {
        if (to->children)
            ClearAtOnce(to, to->children);
        return;
    }
    // An empty destination passes 0 here, which makes the recursion allocate the root.
    XAnimTransfer_r(from, to, from->children, to->children, 0);
}

void DObjTransfer(const XAnimTree_s* from, DObj_s* toObj, float dtime)
{
    if (!from)
        return;
    if (!toObj->tree)
        return;
    // Must run before the transfer, which overwrites the destination's current times with the
    // source's.
    if (toObj->tree->children)
    {
        XAnimState sync = {};
        bool hasTime = false;
        XAnimUpdateOldTime(toObj, toObj->tree->children, &sync, dtime, true, &hasTime);
    }
    XAnimTransfer(from, toObj->tree);
}

void XAnimDisplay(const XAnimTree_s* tree, unsigned int infoIndex, int depth, char* buffer, int bufferSize,
                  int* bufferPos)
{
    const XAnimInfo* info = Info(infoIndex);
    const XAnimState& s = info->state;
    for (int i = 0; i < depth; ++i)
        Com_sprintfPos(buffer, bufferSize, bufferPos, " ");
    // Zero weight is tested first, so a node about to fade in from 0 still shows as silent; a
    // settled weight gets no colour.
    const char* color = s.weight == 0.0f          ? "^0"
                        : s.weight < s.goalWeight ? "^4"
                        : s.weight > s.goalWeight ? "^1"
                                                  : "";
    const char* name = XAnimGetAnimDebugName(tree->anims, info->animIndex);
    const char* notify =
        info->notifyName ? SL_ConvertToString(info->notifyName, SCRIPTINSTANCE_SERVER) : nullptr;
    // A bone map marks a leaf, the only kind of node whose parts are read here, and a leaf has no
    // children to print.
    if (info->animToModel)
    {
        // A step that wrapped ends below its start: from 0.9 to 0.1 gives -0.8, corrected to 0.2.
        // At a frequency of 0.5 cycles a second that is 0.4 seconds.
        float delta = s.currentAnimTime - s.oldTime;
        if (delta < 0.0f)
            delta += 1.0f;
        float frequency = info->parts->frequency;
        float realTimeDelta = frequency != 0.0f ? delta / frequency : 0.0f;
        if (notify)
            Com_sprintfPos(
                buffer, bufferSize, bufferPos,
                "%s%s: (weight) %.2f -> %.2f, (rate) %.2f, (time) %.2f -> %.2f, (realtimedelta) %.2f, "
                "'%s'\n",
                color, name, s.weight, s.goalWeight, s.rate, s.oldTime, s.currentAnimTime, realTimeDelta,
                notify);
        else
            Com_sprintfPos(
                buffer, bufferSize, bufferPos,
                "%s%s: (weight) %.2f -> %.2f, (rate) %.2f, (time) %.2f -> %.2f, (realtimedelta) %.2f\n",
                color, name, s.weight, s.goalWeight, s.rate, s.oldTime, s.currentAnimTime, realTimeDelta);
        return;
    }
    // A parent's rate and times are printed only if the animation set gives it a time of its own.
    bool hasTime = XAnimHasTime(tree->anims, info->animIndex);
    if (hasTime && notify)
        Com_sprintfPos(buffer, bufferSize, bufferPos,
                       "%s%s: (weight) %.2f -> %.2f, (rate) %.2f, (time) %.2f -> %.2f, '%s'\n", color, name,
                       s.weight, s.goalWeight, s.rate, s.oldTime, s.currentAnimTime, notify);
    else if (notify)
        Com_sprintfPos(buffer, bufferSize, bufferPos, "%s%s: (weight) %.2f -> %.2f, '%s'\n", color, name,
                       s.weight, s.goalWeight, notify);
    else if (hasTime)
        Com_sprintfPos(buffer, bufferSize, bufferPos,
                       "%s%s: (weight) %.2f -> %.2f, (rate) %.2f, (time) %.2f -> %.2f\n", color, name,
                       s.weight, s.goalWeight, s.rate, s.oldTime, s.currentAnimTime);
    else
        Com_sprintfPos(buffer, bufferSize, bufferPos, "%s%s: (weight) %.2f -> %.2f\n", color, name, s.weight,
                       s.goalWeight);
    for (unsigned int child = info->children; child; child = Info(child)->next)
        XAnimDisplay(tree, child, depth + 1, buffer, bufferSize, bufferPos);
}

void DObjDisplayAnimToBuffer(const DObj_s* obj, const char* header, char* buffer, int bufferSize)
{
    // Every append moves this position on, so header, nodes and closing newline follow one
    // another.
    int pos = 0;
    const XAnimTree_s* tree = obj->tree;
    if (!tree)
    {
        Com_sprintfPos(buffer, bufferSize, &pos, "%sNO TREE\n", header);
        return;
    }
    if (!tree->children)
    {
        Com_sprintfPos(buffer, bufferSize, &pos, "%sNO TREE CHILDREN\n", header);
        return;
    }
    Com_sprintfPos(buffer, bufferSize, &pos, "%s", header);
    XAnimDisplay(tree, tree->children, 0, buffer, bufferSize, &pos);
    Com_sprintfPos(buffer, bufferSize, &pos, "\n");
}

void DObjDisplayAnim(const DObj_s* obj, const char* header)
{
    char buffer[2048];
    buffer[0] = 0;
    DObjDisplayAnimToBuffer(obj, header, buffer, sizeof(buffer));
    // Printed through "%s" so that a percent sign in an animation or notify name is not read as a
    // format.
    Com_Printf(CON_CHANNEL_ANIM, "%s", buffer);
}
