// The worker-command dispatcher and the effects commands the client game issues each frame.
#include "render/r_workers.h"

#include "render/r_dpvs.h"
#include "render/r_draw2d.h"

#include "effects/fx_worker.h"
#include "render/r_cgame.h"
#include "render/r_model_pose.h"
#include "render/r_model_skin.h"
#include "render/r_water_sim.h"

jqBatch g_NugePhysicsCmd[NUGE_PHYSICS_CMD_COUNT];

namespace
{

// Runs the last effects stage of one client as a fixed sequence: the update is finished and closed
// first, then mark vertices, non-sprite surfaces and lastly the effect vertices are produced from
// its result.
void R_ProcessCmd_UpdateFxRemaining(FxCmd* cmd)
{
    FX_UpdateRemaining(cmd);
    FX_EndUpdate(cmd->localClientNum);
    // This goes back through the dispatcher and has finished when the call returns; the handler
    // reads only localClientNum from cmd.
    R_AddWorkerCmd(WRKCMD_GENERATE_MARK_VERTS, cmd);
    R_DrawLogEffectsDrawBegin();
    FX_AddNonSpriteDrawSurfs(cmd);
    R_DrawLogEffectsDrawEnd();
    // A stack record is enough here, since the command that reads it completes before this
    // function returns.
    FxGenerateVertsCmd genCmd;
    FX_FillGenerateVertsCmd(cmd->localClientNum, &genCmd);
    // The reflection settings come from the caller's command and are written after the fill, so
    // whatever the fill stores in these two fields cannot replace them.
    genCmd.useReflection = cmd->useReflection;
    genCmd.reflectionHeight = cmd->reflectionHeight;
    R_AddWorkerCmd(WRKCMD_GENERATE_FX_VERTS, &genCmd);
}

// The type alone decides how data is read, with a cast per case, so a caller must pair each type
// with the layout its case expects.
void R_ProcessWorkerCmdInternal(WorkerCmdType type, void* data)
{
    switch (type)
    {
    case WRKCMD_WATER_SIMULATION:
        R_WaterSimulationCmd(data);
        return;
    case WRKCMD_UPDATE_FX_SPOT_LIGHT:
        // The pass ends by adding the spot light, the one scene entry of the effects outside their
        // non-sprite drawing.
        R_DrawLogEffectsDrawBegin();
        FX_UpdateSpotLight(static_cast<FxCmd*>(data));
        R_DrawLogEffectsDrawEnd();
        return;
    case WRKCMD_UPDATE_FX_NON_DEPENDENT:
        FX_UpdateNonDependent(static_cast<FxCmd*>(data));
        return;
    case WRKCMD_UPDATE_FX_REMAINING:
        R_ProcessCmd_UpdateFxRemaining(static_cast<FxCmd*>(data));
        return;
    case WRKCMD_GENERATE_FX_VERTS:
        FX_GenerateVerts(static_cast<FxGenerateVertsCmd*>(data));
        return;
    case WRKCMD_GENERATE_MARK_VERTS:
        FX_GenerateMarkVertsForWorld(static_cast<FxCmd*>(data)->localClientNum);
        return;
    case WRKCMD_DPVS_CELL_STATIC:
        R_AddCellStaticSurfacesInFrustumCmd(data);
        return;
    case WRKCMD_DPVS_CELL_SCENE_ENT:
        R_AddCellSceneEntSurfacesInFrustumCmd(data);
        return;
    case WRKCMD_DPVS_CELL_DYN_MODEL:
        R_AddCellDynModelSurfacesInFrustumCmd(data);
        return;
    case WRKCMD_DPVS_CELL_DYN_BRUSH:
        R_AddCellDynBrushSurfacesInFrustumCmd(data);
        return;
    case WRKCMD_DPVS_ENTITY:
        R_AddEntitySurfacesInFrustumCmd(data);
        return;
    case WRKCMD_ADD_SCENE_ENT:
        // Here data is the address of a pointer to the view, not the view itself, hence the extra
        // dereference.
        R_AddAllSceneEntSurfacesCamera(*static_cast<const GfxViewInfo* const*>(data));
        return;
    case WRKCMD_BOUNDS_ENT_DELAYED:
        R_UpdateGfxEntityBoundsCmd(data);
        return;
    case WRKCMD_SKIN_ENT_DELAYED:
        R_SkinGfxEntityCmd(data);
        return;
    case WRKCMD_SKIN_XMODEL:
        R_SkinXModelCmd(data);
        return;
    case WRKCMD_NUGE_PHYSICS:
    {
        jqBatch* batch = static_cast<jqBatch*>(data);
        // The batch carries its own code: Module must be set before the command is issued, as a
        // default-built batch holds null there.
        batch->Module->Code(batch);
        return;
    }
    default:
        // Type 10 has no command, and types past the table do nothing.
        return;
    }
}
} // namespace

// Commands can nest: WRKCMD_UPDATE_FX_REMAINING issues types 14 and 13 from inside its own
// handler, and both complete before the outer call returns.
void R_AddWorkerCmd(WorkerCmdType type, void* data)
{
    R_ProcessWorkerCmdInternal(type, data);
}

void R_WaitWorkerCmds() {}

void R_UpdateSpotLightEffect(FxCmd* cmd)
{
    R_AddWorkerCmd(WRKCMD_UPDATE_FX_SPOT_LIGHT, cmd);
}

void R_UpdateNonDependentEffects(FxCmd* cmd)
{
    R_AddWorkerCmd(WRKCMD_UPDATE_FX_NON_DEPENDENT, cmd);
}

void R_UpdateRemainingEffects(FxCmd* cmd)
{
    R_AddWorkerCmd(WRKCMD_UPDATE_FX_REMAINING, cmd);
}

void R_UpdateXModelBoundsDelayed(GfxSceneEntity* sceneEnt)
{
    // The command takes the address of a word holding the entity pointer, so the pointer is copied
    // to a local and its address passed. That local dies on return, which is fine only while
    // commands run inside R_AddWorkerCmd.
    GfxSceneEntity* word = sceneEnt;
    R_AddWorkerCmd(WRKCMD_BOUNDS_ENT_DELAYED, &word);
}

void R_SkinGfxEntityDelayed(GfxSceneEntity* sceneEnt)
{
    // Same convention as the bounds command: data points at the pointer, and passing sceneEnt
    // directly would hand over the entity's own bytes instead.
    GfxSceneEntity* word = sceneEnt;
    R_AddWorkerCmd(WRKCMD_SKIN_ENT_DELAYED, &word);
}
