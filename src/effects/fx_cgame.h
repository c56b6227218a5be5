// Effect, dynamic-entity and flame entry points the client game's start-up, frame and shutdown call.
#pragma once

#include "effects/fx_dynent.h"

struct refdef_s;
struct FxSystem;

// The effects update of one frame, handed to each of the frame's update steps; it lives in the client
// game's frame until the frame's last effects step has run.
struct FxCmd
{
    FxSystem* system = nullptr;
    int localClientNum = 0;
    bool useReflection = false; // copied into the frame's vertex generation
    float reflectionHeight = 0.0f;
};

void FX_BeginUpdate(int localClientNum);
void FX_RewindTo(int localClientNum, int time);
void FX_SetNextUpdateTime(int localClientNum, int time);
void FX_FillUpdateCmd(int localClientNum, FxCmd* cmd);
void FX_SetNextUpdateCamera(int localClientNum, const refdef_s* refdef, float zfar);
void FX_InitSystem(int localClientNum);
void FX_KillAllEffects(int localClientNum);
void FX_ShutdownSystem(int localClientNum);
void CG_Flame_Update_Source(int localClientNum);
void CG_Flame_Age_All_Objects(int serverTime);
void Flame_Init_DVars();
// The client flames' scene entries and their code-mesh vertices, while the scene is generated.
void CG_Flame_Render(int localClientNum);
void Flame_Generate_Verts(int localClientNum);
