// Root motion of anim trees: how far and how much about the vertical axis the animations moved an object,
// from the delta tracks alone, so that the game can move an entity by what its animations did.
#pragma once

#include "anim/dobj.h"

struct XAnimSimpleRotPos
{
    float rot[2]; // turn (z, w), weighted
    float posWeight;
    float pos[3];
};

struct XAnimDeltaInfo
{
    bool bClear;
    bool bNormQuat;
    bool bAbs;
    bool bUseGoalWeight;
};

void XAnimCalcDelta(DObj_s* obj, unsigned int animIndex, float* rot, float* trans, bool bUseGoalWeight);
void XAnimCalcAbsDelta(DObj_s* obj, unsigned int animIndex, float* rot, float* trans);
void XAnimGetRelDelta(const XAnim_s* anims, unsigned int animIndex, float* rot, float* trans, float time1,
                      float time2);
void XAnimGetAbsDelta(const XAnim_s* anims, unsigned int animIndex, float* rot, float* trans, float time);

void XAnimCalcDeltaTree(const DObj_s* obj, unsigned int infoIndex, float weightScale,
                        XAnimDeltaInfo deltaInfo, XAnimSimpleRotPos* rotPos);
void XAnimCalcRelDeltaParts(const XAnimParts* parts, float weightScale, float time1, float time2,
                            XAnimSimpleRotPos* rotPos, int quatIndex);
void XAnimCalcAbsDeltaParts(const XAnimParts* parts, float weightScale, float time,
                            XAnimSimpleRotPos* rotPos);
void TransformToQuatRefFrame(const float* rot, float* trans);

// The turn at the 32767 scale, not normalised; posDelta[3] is 0.
void XAnim_CalcDeltaForTime(const XAnimParts* parts, float time, float* rotDelta, float* posDelta);
void XAnim_CalcRotDeltaEntire(const XAnimDeltaPart* deltaPart, float* rotDelta);
void XAnim_CalcPosDeltaEntire(const XAnimDeltaPart* deltaPart, float* posDelta);
template <typename T>
void XAnim_CalcRotDeltaDuring(const XAnimDeltaPart* deltaPart, float time, int numframes, float* rotDelta);
template <typename T>
void XAnim_CalcPosDeltaDuring(const XAnimDeltaPart* deltaPart, float time, int numframes, float* posDelta);
