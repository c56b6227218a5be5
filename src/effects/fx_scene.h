// What the renderer's view pipeline asks of the effects and the dynamic props once a frame: their physics
// and frame steps, the moving breakable pieces, and the impact marks on entities and static models.
#pragma once

#include "effects/fx_dynent.h"

#include <cstdint>

struct DObj_s;
struct cpose_t;
struct GfxScaledPlacement;
struct GfxPlacement;
struct dvar_s;

// The impact-mark switches; null until the effects register their settings.
extern const dvar_s* fx_marks;
extern const dvar_s* fx_marks_smodels;
extern const dvar_s* fx_marks_ents;

// The state of one pass of mark generation over the scene's entities.
struct FxMarkDObjUpdateContext
{
    int entityCount;
};

void FX_RunPhysics(int localClientNum);
void FX_GenerateMarkVertsForStaticModels(int localClientNum, unsigned int smodelCount, const uint8_t* smodelVisData);
void FX_BeginGeneratingMarkVertsForEntModels(int localClientNum, FxMarkDObjUpdateContext* markState);
void FX_GenerateMarkVertsForEntDObj(int localClientNum, int entnum, FxMarkDObjUpdateContext* markState,
                                    uint16_t lightHandle, unsigned int reflectionProbeIndex, const DObj_s* obj,
                                    const cpose_t* pose);
void FX_GenerateMarkVertsForEntXModel(int localClientNum, int entnum, FxMarkDObjUpdateContext* markState,
                                      uint16_t lightHandle, unsigned int reflectionProbeIndex,
                                      const GfxScaledPlacement* placement);
void FX_GenerateMarkVertsForEntBrush(int localClientNum, int entnum, FxMarkDObjUpdateContext* markState,
                                     unsigned int reflectionProbeIndex, const GfxPlacement* placement);
void FX_EndGeneratingMarkVertsForEntModels(int localClientNum);
