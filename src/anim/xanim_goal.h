// Goal weights of anim-tree entries: the setters return 0, 1 (knob-all: the root entry is not an
// ancestor) or 2 (a notify on a synchronised blend node with no weighted leaf below).
#pragma once

// Declares the calls that steer which animations of a tree play and how strongly. Those taking a
// DObj_s work by animation index and can create missing nodes, while those taking an infoIndex
// need a node that exists. A restart may replace a node, so an infoIndex kept from before it can
// point to the copy that is fading out.
struct DObj_s;
struct XAnimTree_s;

// The sole setter here that creates nothing when the goal is 0 and the animation has no node.
int XAnimSetGoalWeight(DObj_s* obj, unsigned int animIndex, float goalWeight, float goalTime, float rate,
                       unsigned int notifyName, unsigned int notifyType, bool bRestart);
int XAnimSetCompleteGoalWeight(DObj_s* obj, unsigned int animIndex, float goalWeight, float goalTime,
                               float rate, unsigned int notifyName, unsigned int notifyType, bool bRestart);
// For animations that exclude each other: raising one fades out its siblings under the same
// parent.
int XAnimSetGoalWeightKnob(DObj_s* obj, unsigned int animIndex, float goalWeight, float goalTime, float rate,
                           unsigned int notifyName, unsigned int notifyType, bool bRestart);
int XAnimSetCompleteGoalWeightKnob(DObj_s* obj, unsigned int animIndex, float goalWeight, float goalTime,
                                   float rate, unsigned int notifyName, unsigned int notifyType,
                                   bool bRestart);
// rootIndex must name an ancestor of animIndex; the branch between them is raised and its rivals
// at each level are faded.
int XAnimSetGoalWeightKnobAll(DObj_s* obj, unsigned int animIndex, unsigned int rootIndex, float goalWeight,
                              float goalTime, float rate, unsigned int notifyName, unsigned int notifyType,
                              bool bRestart);
int XAnimSetCompleteGoalWeightKnobAll(DObj_s* obj, unsigned int animIndex, unsigned int rootIndex,
                                      float goalWeight, float goalTime, float rate, unsigned int notifyName,
                                      unsigned int notifyType, bool bRestart);
// On the root node of the tree the goal, time and rate passed in are ignored.
int XAnimSetGoalWeightNode(XAnimTree_s* tree, unsigned int infoIndex, float goalWeight, float goalTime,
                           float rate, unsigned int notifyName, unsigned int notifyType);
int XAnimSetCompleteGoalWeightNode(XAnimTree_s* tree, unsigned int infoIndex, float goalWeight,
                                   float goalTime, float rate, unsigned int notifyName,
                                   unsigned int notifyType);
void XAnimClearTreeGoalWeights(XAnimTree_s* tree, unsigned int animIndex, float blendTime);
void XAnimClearTreeGoalWeightsStrict(XAnimTree_s* tree, unsigned int animIndex, float blendTime);
// Clears the goal weights of a node's subtree (at once with blend time 0).
void XAnimClearTreeGoalWeightsInternal(XAnimTree_s* tree, unsigned int infoIndex, float blendTime,
                                       bool force);
// Go on with the returned index, which differs from infoIndex when the node was cloned.
unsigned int XAnimRestart(XAnimTree_s* tree, unsigned int infoIndex, float goalTime);
unsigned int XAnimInitTime(XAnimTree_s* tree, unsigned int infoIndex, float goalTime);
// Rewinds the whole subtree at once, without a cross-fade.
void XAnimResetTime(unsigned int infoIndex);
void XAnimSetTime(XAnimTree_s* tree, unsigned int animIndex, float time);
void XAnimSetAnimRate(XAnimTree_s* tree, unsigned int animIndex, float rate);
// Returns an animation index and not a node index; 0 means no leaf was found.
unsigned int XAnimGetDescendantWithGreatestWeight(const XAnimTree_s* tree, unsigned int infoIndex);
