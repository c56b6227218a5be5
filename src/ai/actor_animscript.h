// The actor's forms of the animation goal-weight calls.
#pragma once

struct actor_s;
struct DObj_s;
struct XAnimTree_s;

void Actor_AnimSetGoalWeight(actor_s* self, DObj_s* obj, XAnimTree_s* tree, unsigned int animIndex,
                             float goalWeight, float goalTime, float rate, unsigned int notifyName,
                             unsigned int notifyType, int bRestart);
void Actor_AnimSetCompleteGoalWeight(actor_s* self, DObj_s* obj, XAnimTree_s* tree, unsigned int animIndex,
                                     float goalWeight, float goalTime, float rate, unsigned int notifyName,
                                     unsigned int notifyType, int bRestart);
void Actor_AnimClearGoalWeight(actor_s* self, XAnimTree_s* tree, unsigned int animIndex, float blendTime);
