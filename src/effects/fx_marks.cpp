// Impact marks: this game leaves none (its three switches are turned off as they are registered), so
// every operation of the marks system exists for its callers and does nothing.
#include "effects/effects.h"
#include "effects/fx_scene.h"
#include "effects/fx_system.h"
#include "effects/fx_worker.h"

#include "cgame/cg_players_services.h"

void FX_InitMarksSystem(FxMarksSystem*) {}

void FX_BeginMarks(int) {}

void FX_CreateImpactMark(int, const FxElemDef*, const FxSpatialFrame*, int, unsigned int) {}

void FX_MarkEntDetachAll(int, int) {}

void FX_MarkEntUpdateBegin(void*, DObj_s*, bool, unsigned short) {}

void FX_MarkEntUpdateEnd(void*, int, int, DObj_s*, bool, unsigned short) {}

void FX_BeginGeneratingMarkVertsForEntModels(int, FxMarkDObjUpdateContext*) {}

void FX_GenerateMarkVertsForEntDObj(int, int, FxMarkDObjUpdateContext*, uint16_t, unsigned int, const DObj_s*,
                                    const cpose_t*)
{
}

void FX_GenerateMarkVertsForEntXModel(int, int, FxMarkDObjUpdateContext*, uint16_t, unsigned int,
                                      const GfxScaledPlacement*)
{
}

void FX_GenerateMarkVertsForEntBrush(int, int, FxMarkDObjUpdateContext*, unsigned int, const GfxPlacement*) {}

void FX_EndGeneratingMarkVertsForEntModels(int) {}

void FX_GenerateMarkVertsForStaticModels(int, unsigned int, const uint8_t*) {}

// Impact marks are not drawn on this platform: there are no world mark vertices to generate.
void FX_GenerateMarkVertsForWorld(int) {}
