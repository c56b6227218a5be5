// What the client game queues on the effects system for one frame (beams and line lights) and the
// one-shot and tracked effects it bolts to an entity's bone.
#pragma once

#include <cstdint>

struct FxEffectDef;
struct Material;

// A colour as four bytes red, green, blue, alpha in memory order; alpha is the last byte.
union FxColor
{
    uint8_t array[4];
    uint32_t packed;
};

struct FxBeam
{
    float begin[3];
    float end[3];
    FxColor beginColor;
    FxColor endColor;
    float beginRadius;
    float endRadius;
    Material* material;
    Material* material2;
    int segmentCount;
    int perpSegmentCount;
    float wiggleDist;
    void* segmentVerts;
    int flags;
    float animFrac;
};

// A light along a line.
struct FxPostLight
{
    float begin[3];
    float end[3];
    float radius;
    FxColor color;
    Material* material;
};

void FX_Beam_Add(const FxBeam* beam);
void FX_PostLight_Add(const FxPostLight* light);
// A one-shot effect bolted to bone boneIndex of the entity's animated object, or its origin for 255.
void FX_PlayBoltedEffect(int localClientNum, const FxEffectDef* def, int startMsec, int dobjHandle,
                         unsigned int boneIndex);
// A tracked effect following bone boneIndex of the entity's animated object, placed at the bone's own
// current placement or at the given world origin and axes; its referenced handle.
unsigned int FX_SpawnBoltedEffect(int localClientNum, const FxEffectDef* def, int msecBegin, int dobjHandle,
                                  int boneIndex);
unsigned int FX_SpawnBoltedEffect(int localClientNum, const FxEffectDef* def, int msecBegin, int dobjHandle,
                                  int boneIndex, const float* origin, const float axis[3][3]);

#ifdef BRANDVELL_TEST_HOOKS
// The last beam and light queued, kept by the least forms for tests.
extern FxBeam fx_lastBeam;
extern FxPostLight fx_lastPostLight;
#endif
