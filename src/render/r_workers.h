// Worker commands: independent pieces of a frame's work by type and data. Each runs at once on the issuing
// thread, so the data may live on the caller's stack and waiting for them does nothing.
#pragma once

enum WorkerCmdType
{
    WRKCMD_WATER_SIMULATION = 0,
    WRKCMD_UPDATE_FX_SPOT_LIGHT = 1,
    WRKCMD_UPDATE_FX_NON_DEPENDENT = 2,
    WRKCMD_UPDATE_FX_REMAINING = 3,
    WRKCMD_DPVS_CELL_STATIC = 4,
    WRKCMD_DPVS_CELL_SCENE_ENT = 5,
    WRKCMD_DPVS_CELL_DYN_MODEL = 6,
    WRKCMD_DPVS_CELL_DYN_BRUSH = 7,
    WRKCMD_DPVS_ENTITY = 8,
    WRKCMD_ADD_SCENE_ENT = 9,
    WRKCMD_BOUNDS_ENT_DELAYED = 11,
    WRKCMD_SKIN_ENT_DELAYED = 12,
    WRKCMD_GENERATE_FX_VERTS = 13,
    WRKCMD_GENERATE_MARK_VERTS = 14,
    WRKCMD_SKIN_XMODEL = 15,
    WRKCMD_NUGE_PHYSICS = 16,
};

struct GfxSceneEntity;

void R_AddWorkerCmd(WorkerCmdType type, void* data);
void R_WaitWorkerCmds();
void R_UpdateXModelBoundsDelayed(GfxSceneEntity* sceneEnt);
void R_SkinGfxEntityDelayed(GfxSceneEntity* sceneEnt);

// A job batch of the physics job interface: the physics command runs its module's code with the batch.
struct jqBatch;
struct jqModule
{
    void (*Code)(jqBatch* batch);
    const char* Name;
};
struct jqBatch
{
    void* Input = nullptr;
    void* Output = nullptr;
    unsigned int ParamData[12] = {};
    jqModule* Module = nullptr;
    int GroupID = -1; // -1 once built
    void* _Batch = nullptr;
};
constexpr int NUGE_PHYSICS_CMD_COUNT = 6;
// Built with the module's data; nothing in this program issues them.
extern jqBatch g_NugePhysicsCmd[NUGE_PHYSICS_CMD_COUNT];
