// The client's props: their console variables, a level's set-up and tear-down, linking into the client's
// sectors and the renderer's cells, and the frame that copies the physics results into their poses.
// All of it is done for the first active local client only.
#include "effects/fx_dynent.h"

#include "anim/xmodel.h"
#include "anim/xmodel_trace.h"
#include "cgame/cg_entity_kinds.h"
#include "cgame/cg_local.h"
#include "client/cl_main.h"
#include "collision/collision.h"
#include "core/call_trace.h"
#include "core/dvar.h"
#include "core/q_angles.h"
#include "core/q_math.h"
#include "database/xasset.h"
#include "game_physics/phys_object.h"
#include "game_physics/phys_world.h"
#include "render/r_scene.h"
#include "render/r_world.h"

#include <cfloat>
#include <iterator>

// Null until DynEntCl_RegisterDvars has run: its table rows hold the addresses of these pointers,
// which registration fills.
const dvar_s* dynEnt_bulletForce;
const dvar_s* dynEnt_explodeForce;
const dvar_s* dynEnt_explodeUpbias;
const dvar_s* dynEnt_explodeSpinScale;
const dvar_s* dynEnt_explodeMinForce;
const dvar_s* dynEnt_explodeMaxEnts;
const dvar_s* dynEnt_spawnedLimit;

namespace
{
// A pose's origin must move more than this on some axis before the prop is linked again.
constexpr float DYNENT_RELINK_EPSILON = 0.01f;

// Each value here is also cast to DynEntityCollType and used as an index into cm.dynEntCount, so
// the numbering of the two enums must stay in step.
constexpr DynEntityDrawType kDrawTypes[] = {DYNENT_DRAW_MODEL, DYNENT_DRAW_BRUSH};

// The tight world box of a local box turned and moved by the placement.
void WorldBoxOf(const float* localMins, const float* localMaxs, const GfxPlacement& pose, float* mins,
                float* maxs)
{
    // Row i of the matrix is local axis i in world space. For each world axis j, the sign of
    // axis[i][j] tells which local bound reaches lowest and which highest, so the eight corners
    // need no turning. With a quarter turn about z, local x 0 to 10 and y -2 to 2 become world x
    // -2 to 2 and y 0 to 10, before the origin is added.
    float axis[3][3];
    UnitQuatToAxis(pose.quat, axis);
    for (int j = 0; j < 3; ++j)
    {
        mins[j] = pose.origin[j];
        maxs[j] = pose.origin[j];
        for (int i = 0; i < 3; ++i)
        {
            const float a = axis[i][j];
            mins[j] += (a > 0.0f ? localMins[i] : localMaxs[i]) * a;
            maxs[j] += (a > 0.0f ? localMaxs[i] : localMins[i]) * a;
        }
    }
}

// Both link functions work out the box from the stored pose, so the pose must be written before
// this is called.
void LinkEntity(uint16_t id, DynEntityDrawType drawType)
{
    if (drawType == DYNENT_DRAW_MODEL)
        DynEntCl_LinkModel(id);
    else
        DynEntCl_LinkBrush(id);
}

// Split screen halves the work: even models that nothing holds and nothing starts take no part.
bool ThinnedForSplitScreen(uint16_t id, DynEntityDrawType drawType, const DynEntityDef* def)
{
    // Odd ids stay whatever else holds: of props 0 to 5, just 0, 2 and 4 can be left out.
    if (drawType != DYNENT_DRAW_MODEL || !splitscreen || !splitscreen->current.enabled || (id & 1))
        return false;
    for (const uint8_t index : def->physConstraints)
    {
        if (index != DYNENT_NO_CONSTRAINT)
            return false;
    }
    // A prop that starts with physics is never thinned, so the body pass in DynEntCl_InitEntities
    // needs no test for thinned props.
    return !(def->flags & DYNENT_DEF_START_PHYSICS);
}

// Spawned models go back to free slots; the placed ones keep their records.
void DropSpawnedModels(bool unlinkAll)
{
    // Spawned models take the ids from originalDynEntCount up. With 40 placed and 43 live, ids 40,
    // 41 and 42 are dropped and the count returns to 40.
    const uint16_t liveCount = cm.dynEntCount[DYNENT_COLL_CLIENT_MODEL];
    for (uint16_t id = cm.originalDynEntCount; id < liveCount; ++id)
    {
        const DynEntityDef* def = DynEnt_GetEntityDef(id, DYNENT_DRAW_MODEL);
        DynEntityClient* client = DynEnt_GetClientEntity(id, DYNENT_DRAW_MODEL);
        DynEnt_DestroyPhysics(PHYS_WORLD_ENTITIES, def, client);
        // Set-up unlinks whatever the flags say; tear-down passes false and unlinks just the
        // active ones.
        if (unlinkAll || (client->flags & DYNENT_CL_ACTIVE))
            DynEntCl_UnlinkEntity(id, DYNENT_DRAW_MODEL);
    }
    // Lowered after the loop, and before the callers walk the models by this count, so those walks
    // cover the placed props alone.
    cm.dynEntCount[DYNENT_COLL_CLIENT_MODEL] = cm.originalDynEntCount;
}

// Puts the props of one type back to their level-start state: pose and health from the definition,
// no body, fresh links. Bodies for those that start moving are made later by
// DynEntCl_InitEntities.
void SetUpDrawType(DynEntityDrawType drawType)
{
    // The sectors are emptied first; the loop then zeroes each record's own sector and chain link
    // to match, before anything is linked again.
    DynEnt_ClearCollWorld(static_cast<DynEntityCollType>(drawType));
    const uint16_t count = cm.dynEntCount[drawType];
    for (uint16_t id = 0; id < count; ++id)
    {
        const DynEntityDef* def = DynEnt_GetEntityDef(id, drawType);
        DynEntityClient* client = DynEnt_GetClientEntity(id, drawType);
        DynEnt_GetClientPose(id, drawType)->pose = def->pose;
        DynEnt_DestroyPhysics(PHYS_WORLD_ENTITIES, def, client);
        DynEntityColl* coll = DynEnt_GetEntityColl(static_cast<DynEntityCollType>(drawType), id);
        coll->sector = 0;
        coll->nextEntInSector = 0;
        if (ThinnedForSplitScreen(id, drawType, def))
        {
            // Without DYNENT_CL_ACTIVE the frame step, the water count and the tear-down's
            // unlinking pass this prop over.
            client->flags = 0;
            DynEntCl_UnlinkEntity(id, drawType);
            continue;
        }
        // A plain assignment, so a burning flag left from before goes too. The list of fires has
        // just been emptied, and a prop still flagged would be refused a new fire by
        // DynEntCl_SetBurning.
        client->flags = DYNENT_CL_VISIBLE;
        client->health = def->health;
        client->flags |= DYNENT_CL_ACTIVE;
        LinkEntity(id, drawType);
        // Presets with a mass of their own are left as they are. This comes before
        // DynEntCl_InitEntities makes any bodies from the definitions.
        if (def->physPreset->mass == 0.0f)
            DynEnt_CalcPhysPreset(def);
    }
}

// Expects the physics to have been run to this time already. Props without a body are skipped, so
// their poses stay as last written.
void StepDrawType(DynEntityDrawType drawType, int time)
{
    const uint16_t count = cm.dynEntCount[drawType];
    for (uint16_t id = 0; id < count; ++id)
    {
        DynEntityClient* client = DynEnt_GetClientEntity(id, drawType);
        if (!(client->flags & DYNENT_CL_ACTIVE) || !client->physObjId)
            continue;
        const DynEntityDef* def = DynEnt_GetEntityDef(id, drawType);
        // Tested before the sleep check, so a prop that comes to rest under water still loses its
        // fire. DynEntCl_SetBurning takes the entry off the list without counting it, and
        // DynEnt_UpdateBurning will not meet it again, so the counting is done here.
        if ((client->flags & DYNENT_CL_BURNING) && Phys_ObjUnderWater(client->physObjId))
        {
            DynEntCl_SetBurning(id, drawType, false);
            ++dynEnt_runCounts.firesOut;
            ++dynEnt_runCounts.firesDrowned;
        }
        if (def->flags & DYNENT_DEF_BUOYANT)
            Phys_ObjSetTimeBuoyant(client->physObjId, time);
        if (Phys_ObjIsAsleep(client->physObjId))
        {
            // It stays where it came to rest until something wakes it.
            DynEnt_DestroyPhysics(PHYS_WORLD_ENTITIES, def, client);
            continue;
        }
        DynEntityPose* pose = DynEnt_GetClientPose(id, drawType);
        // The turn goes straight into the pose, but the origin is held apart so that it can be
        // compared with the one the prop was last linked at.
        float newOrigin[3];
        Phys_ObjGetInterpolatedState(client->physObjId, newOrigin, pose->pose.quat);
        DynEnt_UpdateConstraints(client, def);
        // A turn alone keeps the old links: the box of a turn in place moves little.
        if (!VecNCompareCustomEpsilon(newOrigin, pose->pose.origin, DYNENT_RELINK_EPSILON, 3))
        {
            pose->pose.origin[0] = newOrigin[0];
            pose->pose.origin[1] = newOrigin[1];
            pose->pose.origin[2] = newOrigin[2];
            // The link reads the pose, so the new origin has to be in place by now.
            LinkEntity(id, drawType);
            ++dynEnt_runCounts.moves;
        }
    }
}
} // namespace

void DynEntCl_RegisterDvars()
{
    COM_TRACE_CALL();
    // After the name, each row gives the default, the lowest and the highest value:
    // dynEnt_spawnedLimit starts at 50 and stays within 0 to 256.
    const DvarTableRow rows[] = {
        Dvar_FloatRow(&dynEnt_bulletForce, "dynEnt_bulletForce", 800.0f, 0.0f, 1000000.0f, DVAR_CHEAT,
                      "Force applied from bullet hit"),
        Dvar_FloatRow(&dynEnt_explodeForce, "dynEnt_explodeForce", 12500.0f, 0.0f, 1000000.0f, DVAR_CHEAT,
                      "Force applied from explosion hit"),
        Dvar_FloatRow(&dynEnt_explodeUpbias, "dynEnt_explodeUpbias", 0.5f, 0.0f, 2.0f, DVAR_CHEAT,
                      "Upward bias applied to force directions from explosion hits"),
        Dvar_FloatRow(&dynEnt_explodeSpinScale, "dynEnt_explodeSpinScale", 4.0f, 0.0f, 100.0f, DVAR_CHEAT,
                      "Scale of the random offset from the center of mass for explosion forces."),
        Dvar_FloatRow(&dynEnt_explodeMinForce, "dynEnt_explodeMinForce", 40.0f, 0.0f, FLT_MAX, DVAR_CHEAT,
                      "Force below which dynents won't even bother waking up"),
        Dvar_IntRow(&dynEnt_explodeMaxEnts, "dynEnt_explodeMaxEnts", 20, 0, 4096, DVAR_CHEAT,
                    "The maximum number of dynents that can be awakened by one explosion"),
        Dvar_IntRow(&dynEnt_spawnedLimit, "dynEnt_spawnedLimit", 50, 0, 256, DVAR_CHEAT,
                    "Maximum number of extra dynamic entities that can be spawned (from script or "
                    "destructible debris)"),
    };
    Dvar_RegisterTable(rows);
    DynEntPieces_RegisterDvars();
}

// Runs in two passes: first the props of both types are posed and linked, then bodies are made. A
// body is thus never created while other props still hold poses or links from an earlier run.
void DynEntCl_InitEntities(int localClientNum)
{
    COM_TRACE_CALL();
    if (localClientNum != CL_GetFirstActiveLocalClient())
        return;
    DynEnt_ResetBurning();
    DynEnt_ResetFading();
    // The physics world the pieces' bodies lived in starts again with the level.
    DynEntPieces_Reset();
    DropSpawnedModels(true);
    for (const DynEntityDrawType drawType : kDrawTypes)
        SetUpDrawType(drawType);
    for (const DynEntityDrawType drawType : kDrawTypes)
    {
        const uint16_t count = cm.dynEntCount[drawType];
        for (uint16_t id = 0; id < count; ++id)
        {
            const DynEntityDef* def = DynEnt_GetEntityDef(id, drawType);
            if (def->flags & DYNENT_DEF_START_PHYSICS)
                DynEntCl_CreatePhysObj(def, DynEnt_GetClientEntity(id, drawType),
                                       &DynEnt_GetClientPose(id, drawType)->pose);
        }
    }
    DynEntCl_ResetSpareSlots();
}

// Sorts the active models by two points on the vertical line through the origin. For a box from
// height 10 to 30, a water surface at 20 counts it afloat and one at 50 sunk; with the bottom
// point dry it is not counted.
void DynEntCl_NoteWaterProps()
{
    if (!cm.isInUse)
        return;
    int inWater = 0;
    int afloat = 0;
    int sunk = 0;
    const uint16_t count = cm.dynEntCount[DYNENT_DRAW_MODEL];
    for (uint16_t id = 0; id < count; ++id)
    {
        if (!(DynEnt_GetClientEntity(id, DYNENT_DRAW_MODEL)->flags & DYNENT_CL_ACTIVE))
            continue;
        // Its lowest and highest points under its pose's origin, from the box it is linked with.
        const float* origin = DynEnt_GetClientPose(id, DYNENT_DRAW_MODEL)->pose.origin;
        const DynEntityColl* coll = DynEnt_GetEntityColl(DYNENT_COLL_CLIENT_MODEL, id);
        const float bottom[3] = {origin[0], origin[1], coll->linkMins[2]};
        const float top[3] = {origin[0], origin[1], coll->linkMaxs[2]};
        if (!(CM_PointContents(bottom, 0) & CONTENTS_WATER))
            continue;
        ++inWater;
        if (CM_PointContents(top, 0) & CONTENTS_WATER)
            ++sunk;
        else
            ++afloat;
    }
    // Stored rather than added, so a repeated call replaces the earlier figures; inWater equals
    // afloat plus sunk.
    dynEnt_runCounts.inWater = inWater;
    dynEnt_runCounts.afloat = afloat;
    dynEnt_runCounts.sunk = sunk;
}

void DynEntCl_Shutdown(int localClientNum)
{
    COM_TRACE_CALL();
    const int first = CL_GetFirstActiveLocalClient();
    // The negative test matters when no client is active: a localClientNum of the same negative
    // value would otherwise pass.
    if (first < 0 || localClientNum != first)
        return;
    // What lies in the water as the level ends, for the run's summary.
    DynEntCl_NoteWaterProps();
    // From here the state is taken apart; the water count above had to come first, as it reads the
    // active flags and the linked boxes.
    DynEnt_ResetBurning();
    DynEnt_ResetFading();
    DynEntPieces_Reset();
    DropSpawnedModels(false);
    for (const DynEntityDrawType drawType : kDrawTypes)
    {
        const uint16_t count = cm.dynEntCount[drawType];
        for (uint16_t id = 0; id < count; ++id)
        {
            DynEntityClient* client = DynEnt_GetClientEntity(id, drawType);
            DynEnt_DestroyPhysics(PHYS_WORLD_ENTITIES, DynEnt_GetEntityDef(id, drawType), client);
            // Props thinned for split screen were unlinked during set-up and are not active, so
            // they are passed over.
            if (client->flags & DYNENT_CL_ACTIVE)
                DynEntCl_UnlinkEntity(id, drawType);
        }
        DynEnt_ClearCollWorld(static_cast<DynEntityCollType>(drawType));
    }
    DynEntCl_ResetSpareSlots();
}

// The collision sectors and the renderer get the same box, so what is hit and what is drawn agree
// on where the prop is.
void DynEntCl_LinkModel(uint16_t dynEntId)
{
    const DynEntityDef* def = DynEnt_GetEntityDef(dynEntId, DYNENT_DRAW_MODEL);
    DynEntityPose* pose = DynEnt_GetClientPose(dynEntId, DYNENT_DRAW_MODEL);
    pose->radius = XModelGetRadius(def->xModel);
    float localMins[3];
    float localMaxs[3];
    XModelGetBounds(def->xModel, localMins, localMaxs);
    float mins[3];
    float maxs[3];
    WorldBoxOf(localMins, localMaxs, pose->pose, mins, maxs);
    DynEnt_LinkEntity(DYNENT_COLL_CLIENT_MODEL, dynEntId, mins, maxs);
    R_LinkDynEnt(dynEntId, DYNENT_DRAW_MODEL, mins, maxs);
}

void DynEntCl_LinkBrush(uint16_t dynEntId)
{
    const DynEntityDef* def = DynEnt_GetEntityDef(dynEntId, DYNENT_DRAW_BRUSH);
    DynEntityPose* pose = DynEnt_GetClientPose(dynEntId, DYNENT_DRAW_BRUSH);
    // This call also refreshes the brush model's writable bounds, which the two links below read;
    // moved after them, they would use the box of the previous pose.
    pose->radius = DynEntCl_UpdateBModelWorldBounds(def, &pose->pose);
    const GfxBrushModel* bmodel = R_GetBrushModel(def->brushModel);
    DynEnt_LinkEntity(DYNENT_COLL_CLIENT_BRUSH, dynEntId, bmodel->writable.mins, bmodel->writable.maxs);
    R_LinkDynEnt(dynEntId, DYNENT_DRAW_BRUSH, bmodel->writable.mins, bmodel->writable.maxs);
}

// Undoes both halves of a link; dropping just one would leave the prop listed in the other system.
void DynEntCl_UnlinkEntity(uint16_t dynEntId, DynEntityDrawType drawType)
{
    DynEnt_UnlinkEntity(static_cast<DynEntityCollType>(drawType), dynEntId);
    R_UnlinkDynEnt(dynEntId, drawType);
}

float DynEntCl_UpdateBModelWorldBounds(const DynEntityDef* def, const GfxPlacement* pose)
{
    GfxBrushModel* bmodel = R_GetBrushModel(def->brushModel);
    WorldBoxOf(bmodel->bounds[0], bmodel->bounds[1], *pose, bmodel->writable.mins, bmodel->writable.maxs);
    // Taken from the local bounds, so the radius stays the same however the brush is moved or
    // turned.
    return RadiusFromBounds(bmodel->bounds[0], bmodel->bounds[1]);
}

void DynEntCl_ProcessEntities(int localClientNum)
{
    COM_TRACE_CALL();
    if (!cgArray || localClientNum != CL_GetFirstActiveLocalClient())
        return;
    const int time = cgArray[localClientNum].time;
    // The physics must reach this frame's time before the poses are copied from it.
    Phys_RunToTime(time);
    for (const DynEntityDrawType drawType : kDrawTypes)
        StepDrawType(drawType, time);
    // Comes after the step, so fires drowned in this frame are already off the list. A prop that
    // burning sets in motion here gets its first pose from physics in the next frame.
    DynEnt_UpdateBurning();
    DynEnt_UpdateFading(time);
}
