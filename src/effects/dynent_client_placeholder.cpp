// The client's props (set-up, linking, the frame, physics objects and constraints, breakable pieces,
// spawned models and fading) with the least behaviour until they are built: none is set up, none moves,
// and the frame still runs the physics to the client game's time. The steps the scene's order is checked
// by are recorded.
#include "effects/fx_dynent.h"

#include "cgame/cg_local.h"
#include "client/client.h"
#include "core/call_trace.h"
#include "game_physics/phys_world.h"

void DynEntCl_RegisterDvars()
{
    COM_TRACE_CALL();
}
void DynEntCl_InitEntities(int)
{
    COM_TRACE_CALL();
}
void DynEntCl_Shutdown(int)
{
    COM_TRACE_CALL();
}
void DynEntCl_LinkModel(uint16_t) {}
void DynEntCl_LinkBrush(uint16_t) {}
void DynEntCl_UnlinkEntity(uint16_t, DynEntityDrawType) {}
float DynEntCl_UpdateBModelWorldBounds(const DynEntityDef*, const GfxPlacement*)
{
    return 0.0f;
}

// Once a frame: for the first active local client, with its client game's time.
void DynEntCl_ProcessEntities(int localClientNum)
{
    COM_TRACE_CALL();
    if (!cgArray)
        return;
    for (int i = 0; i < CG_MAX_LOCAL_CLIENTS; ++i)
    {
        if (!CL_IsLocalClientActive(i))
            continue;
        if (i == localClientNum)
            Phys_RunToTime(cgArray[i].time);
        return;
    }
}

int DynEntCl_CreatePhysObj(const DynEntityDef*, DynEntityClient*, const GfxPlacement*)
{
    return 0;
}
void DynEnt_DestroyPhysics(PhysWorld, const DynEntityDef*, DynEntityClient*) {}
void DynEnt_CalcPhysPreset(const DynEntityDef*) {}
void DynEnt_SetupConstraints(const DynEntityDef*) {}
void DynEnt_UpdateConstraints(DynEntityClient*, const DynEntityDef*) {}
int DynEnt_GetDamage(const DynEntityClient*, const DynEntityDef*)
{
    return 0;
}

void DynEntPieces_RegisterDvars() {}
void DynEntPieces_SpawnPieces(int, const XModelPieces*, const float*, const float (*)[3], const float*,
                              const float*)
{
}
bool DynEntPieces_SpawnPhysicsModel(int, const XModel*, const float*, const float*, const float (*)[3],
                                    const float*, const float*)
{
    return false;
}
int DynEntPieces_SpawnPhysObj(const char*, int, const float*, const float*, const float*, const float*,
                              const float*, const float*, const PhysPreset*, unsigned int)
{
    return 0;
}
void DynEntPieces_CalcForceDir(const float* hitDir, float, float* forceDir)
{
    forceDir[0] = hitDir[0];
    forceDir[1] = hitDir[1];
    forceDir[2] = hitDir[2];
}
void DynEntPieces_AddDrawSurfs(int)
{
    COM_TRACE_CALL();
}
void DynEntPieces_Reset() {}

uint16_t DynEntCl_CreateEntityModel(XModel*, const float*, const float*, const float*, const float*, int)
{
    COM_TRACE_CALL();
    return DYNENT_INVALID_ID;
}
uint16_t DynEntCl_AddEntityModel()
{
    return DYNENT_INVALID_ID;
}
void DynEntCl_DestroyEntityModel(uint16_t) {}
void DynEntCl_CleanUpOldModels() {}
void DynEntCl_SetFadeOut(uint16_t, DynEntityDrawType) {}
void DynEnt_UpdateFading(int) {}
float DynEntCl_GetFadeTime(uint16_t, DynEntityDrawType)
{
    return 0.0f;
}
void DynEnt_ResetFading() {}
void DynEntCl_ResetSpareSlots() {}
