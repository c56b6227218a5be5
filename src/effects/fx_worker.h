// The effects steps the renderer's worker commands run, in the order a frame needs them: spot light,
// effects that depend on nothing, the rest, the update's end, mark vertices, draw surfaces, vertices.
#pragma once

#include "effects/fx_cgame.h"

struct FxSystem;
struct FxBeamInfo;
struct FxPostLightInfo;
struct FxSpriteList;

// What one frame's vertex generation of one client's effects works from.
struct FxGenerateVertsCmd
{
    FxSystem* system;
    FxBeamInfo* beamInfo;
    FxPostLightInfo* postLightInfo;
    FxSpriteList* spriteInfo;
    int localClientNum;
    float vieworg[3];
    float viewaxis[3][3];
    bool useReflection;
    float reflectionHeight;
};

void FX_UpdateSpotLight(FxCmd* cmd);
void FX_UpdateNonDependent(FxCmd* cmd);
void FX_UpdateRemaining(FxCmd* cmd);
void FX_EndUpdate(int localClientNum);
void FX_AddNonSpriteDrawSurfs(FxCmd* cmd);
void FX_FillGenerateVertsCmd(int localClientNum, FxGenerateVertsCmd* cmd);
void FX_GenerateVerts(FxGenerateVertsCmd* cmd);
void FX_GenerateMarkVertsForWorld(int localClientNum);
