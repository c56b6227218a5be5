// Goal weights: the weight each entry of a tree should reach, over what time, at what rate, with
// which notify; knob setters fade out siblings, complete setters raise ancestors, restarts cross-fade.
#include "anim/xanim_goal.h"
#include "anim/dobj.h"
#include "anim/xanim_copy.h"

#include "script/scr_stringlist.h"

#include <algorithm>
#include <cmath>

namespace
{
// Finds or creates the node of an animation in an object's tree, restarts it if asked, and writes
// its goal weight, goal time, rate and notify. Nodes are indices into a shared pool, linked by
// parent, children and next, and index 0 ends each walk. The setters taking an animation index
// resolve it to a node and hand over to XAnimSetGoalWeightNode, where the goal state is written.
// Knob setters first fade the siblings, and complete setters then raise ancestors whose goal is 0.
// A restart can swap a node for a clone, so callers must carry on with the index it returns.
constexpr float XANIM_MIN_GOAL_WEIGHT = 0.001f;

XAnimInfo* Info(unsigned int index)
{
    return GetAnimInfo((int)index);
}

// Goals under 0.001 become 0, so 0.0005 means fade out while 0.001 is kept; negative goals become
// 0 as well.
float ClampGoal(float goalWeight)
{
    return goalWeight < XANIM_MIN_GOAL_WEIGHT ? 0.0f : goalWeight;
}

// Sends one node to weight 0. A node that still had a goal, or a forced one, takes the new blend
// time; a node already fading out keeps the shorter of the two times, so repeated clears never
// prolong a fade.
void XAnimClearGoalWeightInternal(XAnimTree_s* tree, unsigned int infoIndex, float blendTime, bool force)
{
    XAnimState& s = Info(infoIndex)->state;
    if (s.goalWeight != 0.0f || force)
        s.goalTime = blendTime;
    else
        s.goalTime = std::min(s.goalTime, blendTime);
    s.goalWeight = 0.0f;
    // Without a blend time the current weight drops now as well, and the flag marks the jump.
    if (blendTime == 0.0f)
    {
        s.weight = 0.0f;
        s.instantWeightChange = true;
    }
    XAnimClearServerNotify(Info(infoIndex));
}

// Siblings of a top-level node hang off the tree itself, because such a node has parent 0.
unsigned int FirstSibling(const XAnimTree_s* tree, unsigned int infoIndex)
{
    unsigned int parent = Info(infoIndex)->parent;
    return parent ? Info(parent)->children : tree->children;
}

// Fades out all siblings of a node over a time scaled by the largest weight change in the group.
// With goal 1, the node at 0.25, one sibling at 0.5 and a goal time of 0.2, the largest change is
// 0.75 and the siblings fade over 0.15. If nothing has to change, the time comes out as 0 and the
// siblings are cleared at once.
void XAnimClearGoalWeightKnobInternal(XAnimTree_s* tree, unsigned int infoIndex, float goalWeight,
                                      float goalTime)
{
    float largest = 0.0f;
    for (unsigned int sib = FirstSibling(tree, infoIndex); sib; sib = Info(sib)->next)
    {
        // The node counts with the distance to its goal, a sibling with its whole weight, since
        // that is what it has to lose.
        float w =
            sib == infoIndex ? std::fabs(goalWeight - Info(sib)->state.weight) : Info(sib)->state.weight;
        largest = std::max(largest, w);
    }
    for (unsigned int sib = FirstSibling(tree, infoIndex); sib; sib = Info(sib)->next)
        if (sib != infoIndex)
            XAnimClearGoalWeightInternal(tree, sib, largest * goalTime, false);
}

// Old and current time are rewound together, so no stretch of playback lies between them after a
// reset.
void XAnimResetTimeInternal(XAnimInfo* info)
{
    info->state.currentAnimTime = 0.0f;
    info->state.cycleCount = 0;
    info->state.oldTime = 0.0f;
    info->state.oldCycleCount = 0;
    info->notifyIndex = -1;
}

// Copies a node and its subtree under the given parent, with the times at 0 and the weights at 0,
// ready to blend in while the original fades out. Returns the index of the copy.
unsigned int XAnimCloneInitTime(XAnimTree_s* tree, unsigned int infoIndex, unsigned int parent)
{
    XAnimInfo* old = Info(infoIndex);
    // The copy holds the same bone map string as the original, so it needs a reference of its own.
    if (old->animToModel)
        SL_AddRefToString(old->animToModel, SCRIPTINSTANCE_SERVER);
    unsigned int copy = XAnimAllocInfoWithParent(tree, old->animToModel, old->animIndex, parent, 0);
    XAnimInfo* info = Info(copy);
    XAnimCloneAnimInfo(Info(infoIndex), info);
    XAnimResetTimeInternal(info);
    // These come after the cloning, which would otherwise overwrite them with the state of the
    // original.
    info->state.weight = 0.0f;
    info->state.instantWeightChange = true;
    // Walks the children of the original; their copies are linked under the new node, so the list
    // being walked does not grow.
    for (unsigned int child = Info(infoIndex)->children; child; child = Info(child)->next)
        XAnimCloneInitTime(tree, child, copy);
    return copy;
}

// The notify and the weights of the ancestors of a node set by the complete setters.
void RaiseAncestors(XAnimTree_s* tree, unsigned int infoIndex, float goalTime)
{
    // Ancestors that already have a goal keep their weight, rate and notify; only those at goal 0
    // would hide the node.
    for (unsigned int up = Info(infoIndex)->parent; up; up = Info(up)->parent)
        if (Info(up)->state.goalWeight == 0.0f)
            XAnimSetGoalWeightNode(tree, up, 1.0f, goalTime, 1.0f, 0, 0);
}

// Returns 0 when the tree has no node for the animation. After a restart the returned index may be
// that of a clone.
unsigned int FindOrRestart(XAnimTree_s* tree, unsigned int animIndex, float goalTime, bool bRestart)
{
    unsigned int infoIndex = XAnimGetInfoIndex(tree, animIndex);
    if (infoIndex && bRestart)
        infoIndex = XAnimRestart(tree, infoIndex, goalTime);
    return infoIndex;
}

unsigned int AllocInitialised(DObj_s* obj, unsigned int animIndex)
{
    XAnimInfo* info = XAnimAllocInfo(obj, animIndex, 0);
    XAnimInitInfo(info);
    // The distance from the start of the pool is the node index.
    return (unsigned int)(info - GetAnimInfo(0));
}

// Applies the knob setter to the animation, then repeats the knob step at each ancestor below the
// root entry, so that one branch alone gains weight. The entry of rootIndex ends the climb and its
// siblings are not faded. If it is never met, the result is 1, but the weights set on the way up
// stay set.
int KnobAll(DObj_s* obj, unsigned int animIndex, unsigned int rootIndex, float goalWeight, float goalTime,
            float rate, unsigned int notifyName, unsigned int notifyType, bool bRestart, bool complete)
{
    XAnimTree_s* tree = obj->tree;
    int code = complete ? XAnimSetCompleteGoalWeightKnob(obj, animIndex, goalWeight, goalTime, rate,
                                                         notifyName, notifyType, bRestart)
                        : XAnimSetGoalWeightKnob(obj, animIndex, goalWeight, goalTime, rate, notifyName,
                                                 notifyType, bRestart);
    // The setter returns a code and not an index, and may have created or replaced the node, so it
    // is looked up here.
    unsigned int infoIndex = XAnimGetInfoIndex(tree, animIndex);
    for (unsigned int up = infoIndex ? Info(infoIndex)->parent : 0; up; up = Info(up)->parent)
    {
        if (Info(up)->animIndex == rootIndex)
            return code;
        // The climb has to go on from the restarted node, since its clone is the one to gain
        // weight.
        if (bRestart)
            up = XAnimRestart(tree, up, goalTime);
        XAnimClearGoalWeightKnobInternal(tree, up, 1.0f, goalTime);
        if (complete)
            XAnimSetCompleteGoalWeightNode(tree, up, 1.0f, goalTime, 1.0f, 0, 0);
        else
            XAnimSetGoalWeightNode(tree, up, 1.0f, goalTime, 1.0f, 0, 0);
    }
    return 1;
}
} // namespace

// Clears a node and then everything below it, with the same blend time at each level.
void XAnimClearTreeGoalWeightsInternal(XAnimTree_s* tree, unsigned int infoIndex, float blendTime, bool force)
{
    XAnimClearGoalWeightInternal(tree, infoIndex, blendTime, true);
    int lastAnimIndex = -1;
    for (unsigned int child = Info(infoIndex)->children; child; child = Info(child)->next)
    {
        bool newest = (int)Info(child)->animIndex != lastAnimIndex;
        lastAnimIndex = Info(child)->animIndex;
        XAnimClearTreeGoalWeightsInternal(tree, child, blendTime, force && newest);
    }
}

// Follows goal weights, not current ones, to a leaf and returns its animation index, or 0 if no
// weighted path leads to one. Weights are compared among siblings only and are not multiplied down
// the tree.
unsigned int XAnimGetDescendantWithGreatestWeight(const XAnimTree_s* tree, unsigned int infoIndex)
{
    const XAnimInfo* info = Info(infoIndex);
    if (info->animToModel)
        return info->animIndex;
    float best = 0.0f;
    unsigned int bestAnim = 0;
    for (unsigned int child = info->children; child; child = Info(child)->next)
    {
        if (Info(child)->state.goalWeight <= best)
            continue;
        unsigned int found = XAnimGetDescendantWithGreatestWeight(tree, child);
        // A child counts only if a leaf was found below it. With an empty blend node at 0.7 and a
        // leaf at 0.3, the leaf wins.
        if (found)
        {
            best = Info(child)->state.goalWeight;
            bestAnim = found;
        }
    }
    return bestAnim;
}

// Writes goal, time, rate and notify of one node. The result is 2 if a synchronised blend node
// gets a notify but has no weighted leaf below to drive it; the goal and the notify name are
// stored even then.
int XAnimSetGoalWeightNode(XAnimTree_s* tree, unsigned int infoIndex, float goalWeight, float goalTime,
                           float rate, unsigned int notifyName, unsigned int notifyType)
{
    XAnimInfo* info = Info(infoIndex);
    // Runs while the node still holds its old notify, as the notify fields are overwritten further
    // down.
    XAnimClearServerNotify(info);
    // The root node stays at full weight and rate 1 whatever the caller asks, since the whole tree
    // hangs below it.
    if (infoIndex == tree->children)
    {
        goalWeight = 1.0f;
        goalTime = 0.0f;
        rate = 1.0f;
    }
    XAnimState& s = info->state;
    if (goalTime == 0.0f)
    {
        s.weight = goalWeight;
        s.goalTime = 0.0f;
        s.instantWeightChange = true;
    }
    else
    {
        // A blend in starts from a thousandth of its goal and not from 0, so the node has some
        // weight from the start.
        if (s.weight == 0.0f)
            s.weight = XANIM_MIN_GOAL_WEIGHT * goalWeight;
        float d = s.weight - goalWeight;
        // The new time is taken whole if the weight is already at the goal or the old goal lay on
        // the same side of the new one as the weight does. At weight 0.2 with old goal 0 and new
        // goal 1, the node turns round and gets the full time. With old goal 1 it is already on
        // its way and keeps the shorter time.
        if (d == 0.0f || d * (s.goalWeight - goalWeight) > 0.0f)
            s.goalTime = goalTime;
        else
            s.goalTime = std::min(s.goalTime, goalTime);
        // Sets a floor in proportion to the change left, so a short stored time cannot make the
        // weight jump. From 0.25 to 1 with a goal time of 0.4 the floor is 0.4 * 0.75 / 1 = 0.3.
        // Fades to 0 have no floor, which also keeps the divisor above 0.
        if (goalWeight != 0.0f)
            s.goalTime = std::max(s.goalTime, goalTime * std::fabs(goalWeight - s.weight) /
                                                  std::max(goalWeight, s.weight));
    }
    s.goalWeight = goalWeight;
    s.rate = rate;
    // The node keeps the name, so it takes its own reference.
    if (notifyName)
        SL_AddRefToString(notifyName, SCRIPTINSTANCE_SERVER);
    info->notifyName = (uint16_t)notifyName;
    info->notifyType = (uint16_t)notifyType;
    // A synchronised blend node has no notetracks of its own, so its heaviest leaf is recorded for
    // the notify.
    if (notifyName && !info->animToModel &&
        (info->animParent.flags & (XANIM_FLAG_LOOPSYNC | XANIM_FLAG_NONLOOPSYNC)))
    {
        info->notifyChild = (uint16_t)XAnimGetDescendantWithGreatestWeight(tree, infoIndex);
        return info->notifyChild ? 0 : 2;
    }
    info->notifyChild = 0;
    return 0;
}

int XAnimSetCompleteGoalWeightNode(XAnimTree_s* tree, unsigned int infoIndex, float goalWeight,
                                   float goalTime, float rate, unsigned int notifyName,
                                   unsigned int notifyType)
{
    // The code of the node itself is returned; the codes of its ancestors are dropped.
    int code = XAnimSetGoalWeightNode(tree, infoIndex, goalWeight, goalTime, rate, notifyName, notifyType);
    RaiseAncestors(tree, infoIndex, goalTime);
    return code;
}

int XAnimSetGoalWeight(DObj_s* obj, unsigned int animIndex, float goalWeight, float goalTime, float rate,
                       unsigned int notifyName, unsigned int notifyType, bool bRestart)
{
    goalWeight = ClampGoal(goalWeight);
    unsigned int infoIndex = FindOrRestart(obj->tree, animIndex, goalTime, bRestart);
    if (!infoIndex)
    {
        // Fading out an animation that is not in the tree needs no node. The complete and knob
        // setters create one even for goal 0.
        if (goalWeight == 0.0f)
            return 0;
        infoIndex = AllocInitialised(obj, animIndex);
    }
    return XAnimSetGoalWeightNode(obj->tree, infoIndex, goalWeight, goalTime, rate, notifyName, notifyType);
}

int XAnimSetCompleteGoalWeight(DObj_s* obj, unsigned int animIndex, float goalWeight, float goalTime,
                               float rate, unsigned int notifyName, unsigned int notifyType, bool bRestart)
{
    goalWeight = ClampGoal(goalWeight);
    unsigned int infoIndex = FindOrRestart(obj->tree, animIndex, goalTime, bRestart);
    if (!infoIndex)
        infoIndex = AllocInitialised(obj, animIndex);
    return XAnimSetCompleteGoalWeightNode(obj->tree, infoIndex, goalWeight, goalTime, rate, notifyName,
                                          notifyType);
}

int XAnimSetGoalWeightKnob(DObj_s* obj, unsigned int animIndex, float goalWeight, float goalTime, float rate,
                           unsigned int notifyName, unsigned int notifyType, bool bRestart)
{
    goalWeight = ClampGoal(goalWeight);
    unsigned int infoIndex = FindOrRestart(obj->tree, animIndex, goalTime, bRestart);
    if (!infoIndex)
        infoIndex = AllocInitialised(obj, animIndex);
    // Must follow the lookup and restart, so that the original of a cloned node is faded as a
    // sibling of its clone.
    XAnimClearGoalWeightKnobInternal(obj->tree, infoIndex, goalWeight, goalTime);
    return XAnimSetGoalWeightNode(obj->tree, infoIndex, goalWeight, goalTime, rate, notifyName, notifyType);
}

int XAnimSetCompleteGoalWeightKnob(DObj_s* obj, unsigned int animIndex, float goalWeight, float goalTime,
                                   float rate, unsigned int notifyName, unsigned int notifyType,
                                   bool bRestart)
{
    goalWeight = ClampGoal(goalWeight);
    unsigned int infoIndex = FindOrRestart(obj->tree, animIndex, goalTime, bRestart);
    if (!infoIndex)
        infoIndex = AllocInitialised(obj, animIndex);
    XAnimClearGoalWeightKnobInternal(obj->tree, infoIndex, goalWeight, goalTime);
    return XAnimSetCompleteGoalWeightNode(obj->tree, infoIndex, goalWeight, goalTime, rate, notifyName,
                                          notifyType);
}

int XAnimSetGoalWeightKnobAll(DObj_s* obj, unsigned int animIndex, unsigned int rootIndex, float goalWeight,
                              float goalTime, float rate, unsigned int notifyName, unsigned int notifyType,
                              bool bRestart)
{
    return KnobAll(obj, animIndex, rootIndex, goalWeight, goalTime, rate, notifyName, notifyType, bRestart,
                   false);
}

int XAnimSetCompleteGoalWeightKnobAll(DObj_s* obj, unsigned int animIndex, unsigned int rootIndex,
                                      float goalWeight, float goalTime, float rate, unsigned int notifyName,
                                      unsigned int notifyType, bool bRestart)
{
    return KnobAll(obj, animIndex, rootIndex, goalWeight, goalTime, rate, notifyName, notifyType, bRestart,
                   true);
}

void XAnimClearTreeGoalWeights(XAnimTree_s* tree, unsigned int animIndex, float blendTime)
{
    unsigned int infoIndex = XAnimGetInfoIndex(tree, animIndex);
    if (infoIndex)
        XAnimClearTreeGoalWeightsInternal(tree, infoIndex, blendTime, true);
}

// Clears the subtrees of the entry's children but leaves the entry itself as it is. The children
// come from the animation list, so those without a node are passed over.
void XAnimClearTreeGoalWeightsStrict(XAnimTree_s* tree, unsigned int animIndex, float blendTime)
{
    if (!tree)
        return;
    unsigned int n = XAnimGetNumChildren(tree->anims, animIndex);
    for (unsigned int i = 0; i < n; ++i)
        XAnimClearTreeGoalWeights(tree, XAnimGetChildAt(tree->anims, animIndex, i), blendTime);
}

void XAnimResetTime(unsigned int infoIndex)
{
    XAnimResetTimeInternal(Info(infoIndex));
    for (unsigned int child = Info(infoIndex)->children; child; child = Info(child)->next)
        XAnimResetTime(child);
}

// Rewinds a subtree and returns the node to use from now on. A visible node with a goal time is
// cloned, the clone starting at time 0 while the original fades out; otherwise the subtree is
// rewound in place.
unsigned int XAnimInitTime(XAnimTree_s* tree, unsigned int infoIndex, float goalTime)
{
    XAnimInfo* info = Info(infoIndex);
    // A node at its very start has nothing to rewind, and a clone would only blend it with itself.
    if (info->state.currentAnimTime == 0.0f && info->state.cycleCount == 0)
        return infoIndex;
    if (info->state.cycleCount != info->state.oldCycleCount)
        return infoIndex;
    if (goalTime != 0.0f && info->state.weight != 0.0f)
    {
        unsigned int copy = XAnimCloneInitTime(tree, infoIndex, info->parent);
        XAnimClearTreeGoalWeightsInternal(tree, infoIndex, goalTime, true);
        return copy;
    }
    XAnimResetTime(infoIndex);
    return infoIndex;
}

// Synchronised nodes share their timing, so the restart is applied to the nearest sync root at or
// above the node, and the whole group starts over. Without a sync root a leaf restarts alone and a
// blend node is returned unchanged.
unsigned int XAnimRestart(XAnimTree_s* tree, unsigned int infoIndex, float goalTime)
{
    unsigned int animIndex = Info(infoIndex)->animIndex;
    for (unsigned int up = infoIndex; up; up = Info(up)->parent)
    {
        if (!Info(up)->animToModel && (Info(up)->animParent.flags & XANIM_FLAG_SYNC_ROOT))
        {
            XAnimInitTime(tree, up, goalTime);
            // A cross-fade of the group gives the animation a second node under the clone, so the
            // old index cannot simply be returned.
            return XAnimGetInfoIndex(tree, animIndex);
        }
    }
    if (Info(infoIndex)->animToModel)
        return XAnimInitTime(tree, infoIndex, goalTime);
    return infoIndex;
}

// Jumps one node to a time without touching its children or weights. Old and current time are set
// alike, so the jump itself does not count as playback.
void XAnimSetTime(XAnimTree_s* tree, unsigned int animIndex, float time)
{
    unsigned int infoIndex = XAnimGetInfoIndex(tree, animIndex);
    if (!infoIndex)
        return;
    XAnimInfo* info = Info(infoIndex);
    info->state.currentAnimTime = time;
    info->state.oldTime = time;
    info->state.cycleCount = 0;
    info->state.oldCycleCount = 0;
    info->notifyIndex = -1;
}

// Has no effect without a node, and the rate lasts only until the next goal setter writes its own.
void XAnimSetAnimRate(XAnimTree_s* tree, unsigned int animIndex, float rate)
{
    unsigned int infoIndex = XAnimGetInfoIndex(tree, animIndex);
    if (infoIndex)
        Info(infoIndex)->state.rate = rate;
}
