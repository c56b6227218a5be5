// The pieces a destructible prop breaks into: free boxes in the physics world, pushed away from the hit
// and drawn from their bodies. Not props: nothing traces or damages them.
#include "effects/fx_dynent.h"

#include "anim/xmodel.h"
#include "anim/xmodel_trace.h"
#include "core/call_trace.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "core/kx_glue.h"
#include "core/q_angles.h"
#include "core/q_math.h"
#include "database/xasset.h"
#include "game_physics/phys_geom.h"
#include "game_physics/phys_object.h"
#include "render/render.h"

// Spawns, draws and clears the loose pieces of broken props. Each spawn places a box body in the
// physics world, pushes it along the hit and appends a record to a fixed array; drawing reads each
// body's interpolated state back through the handle in its record. numPieces is both the fill mark
// and the next free slot, shared by spawning, drawing and reset. The dvars must be registered
// before the first spawn, which reads them without a null test.
const dvar_s* dynEntPieces_velocity;
const dvar_s* dynEntPieces_angularVelocity;
const dvar_s* dynEntPieces_impactForce;

namespace
{
// A model without collision surfaces breaks as this surface type.
constexpr int PIECES_DEFAULT_SURFACE_TYPE = 13;
// Pieces' shape ids run from here, one per spawn attempt, apart from the props' typed ids.
constexpr unsigned int PIECES_FIRST_GEOM_ID = 5000;

// Filled in order and emptied only with the physics world that holds the bodies.
BreakablePiece g_breakablePieces[DYNENT_MAX_PIECES];
int numPieces;
unsigned int nextPieceGeomId = PIECES_FIRST_GEOM_ID;

// Uses the first collision surface's five type bits, as DynEnt_GetSurfaceType does, but falls back
// to the default type instead of 0.
int PieceSurfaceType(const XModel* model)
{
    if (model->numCollSurfs > 0 && model->collSurfs)
        return (model->collSurfs[0].surfFlags >> 20) & 31;
    return PIECES_DEFAULT_SURFACE_TYPE;
}

// Walks the world's linked list comparing handles, so the cost grows with the number of bodies.
// Without physics globals no body counts as listed.
bool IsListedBody(int handle)
{
    if (!physGlob)
        return false;
    for (const PhysObjUserData* record = physGlob->objects_by_world[PHYS_WORLD_ENTITIES].m_first; record;
         record = record->m_next_link)
    {
        if (Phys_GetHandle(record) == handle)
            return true;
    }
    return false;
}

void PrintMissingPreset(const char* modelName)
{
    Com_PrintWarning(CON_CHANNEL_ERROR, "Failed to spawn pieces model '%s'.  It is missing physics preset.\n",
                     modelName);
}
} // namespace

void DynEntPieces_RegisterDvars()
{
    const DvarTableRow rows[] = {
        Dvar_Vec3Row(&dynEntPieces_velocity, "dynEntPieces_velocity", 0.0f, 0.0f, 0.0f, -1000.0f, 1000.0f,
                     DVAR_CHEAT, "Initial breakable pieces velocity"),
        Dvar_Vec3Row(&dynEntPieces_angularVelocity, "dynEntPieces_angularVelocity", 0.0f, 0.0f, 0.0f, -180.0f,
                     180.0f, DVAR_CHEAT, "Initial breakable pieces angular velocity"),
        Dvar_FloatRow(&dynEntPieces_impactForce, "dynEntPieces_impactForce", 1000.0f, 0.0f, 1000000.0f,
                      DVAR_CHEAT, "Force applied when breakable is destroyed"),
    };
    Dvar_RegisterTable(rows);
}

void DynEntPieces_SpawnPieces(int localClientNum, const XModelPieces* pieces, const float* origin,
                              const float (*axis)[3], const float* hitPos, const float* hitDir)
{
    // A piece that fails to spawn is skipped and the rest still go ahead, since the result is
    // ignored. Only model and offset differ between pieces; the hit is shared.
    for (int i = 0; i < pieces->numpieces; ++i)
    {
        const XModelPiece& piece = pieces->pieces[i];
        DynEntPieces_SpawnPhysicsModel(localClientNum, piece.model, piece.offset, origin, axis, hitPos,
                                       hitDir);
    }
}

bool DynEntPieces_SpawnPhysicsModel(int, const XModel* model, const float* offset, const float* origin,
                                    const float (*axis)[3], const float* hitPos, const float* hitDir)
{
    float mins[3];
    float maxs[3];
    XModelGetBounds(model, mins, maxs);
    // A box flat along even one axis has no volume, so it is refused before any shape is made or
    // id used up.
    if (mins[0] == maxs[0] || mins[1] == maxs[1] || mins[2] == maxs[2])
    {
        Com_PrintWarning(CON_CHANNEL_ERROR, "Failed to spawn pieces model '%s'.  No bounds.\n", model->name);
        return false;
    }
    // Tested here because the upward velocity is read from the preset before the body is created.
    const PhysPreset* preset = model->physPreset;
    if (!preset)
    {
        PrintMissingPreset(model->name);
        return false;
    }
    // The offset is in the prop's frame and the rows of axis are that frame's directions in the
    // world. With origin (100, 0, 0), offset (10, 0, 0) and axis[0] = (0, 1, 0), the piece starts
    // at (100, 10, 0).
    float position[3];
    for (int i = 0; i < 3; ++i)
        position[i] = origin[i] + offset[0] * axis[0][i] + offset[1] * axis[1][i] + offset[2] * axis[2][i];
    float quat[4];
    AxisToQuat(axis, quat);
    const float* v = dynEntPieces_velocity->current.vector;
    // The preset's upward speed adds to the dvar's z: 50 from the dvar and 100 from the preset
    // give 150.
    const float velocity[3] = {v[0], v[1], v[2] + preset->piecesUpwardVelocity};
    const float* angularVelocity = dynEntPieces_angularVelocity->current.vector;
    int handle;
    {
        // The id is read and advanced under the same lock as the body's creation, so two spawns
        // holding it in turn never share a shape id.
        CriticalSectionLock lock(CRITSECT_PHYSICS);
        handle = DynEntPieces_SpawnPhysObj(model->name, PieceSurfaceType(model), mins, maxs, position, quat,
                                           velocity, angularVelocity, preset, nextPieceGeomId);
        ++nextPieceGeomId;
    }
    // Zero also means the piece list is full, so this return keeps the append below inside the
    // array.
    if (!handle)
        return false;
    float forceDir[3];
    DynEntPieces_CalcForceDir(hitDir, preset->piecesSpreadFraction, forceDir);
    Phys_ObjBulletImpact(handle, hitPos, forceDir, dynEntPieces_impactForce->current.value,
                         preset->bulletForceScale);
    BreakablePiece& record = g_breakablePieces[numPieces++];
    record.model = model;
    record.physObjId = handle;
    record.lightingHandle = 0;
    record.active = true;
    // A running total: DynEntPieces_Reset empties the list but leaves this count alone.
    ++dynEnt_runCounts.pieces;
    return true;
}

int DynEntPieces_SpawnPhysObj(const char* modelName, int stype, const float* mins, const float* maxs,
                              const float* position, const float* quat, const float* velocity,
                              const float* angularVelocity, const PhysPreset* physPreset, unsigned int id)
{
    // Checked before a shape or body exists, so a full list costs nothing. Pieces are not
    // recycled; room returns only with DynEntPieces_Reset.
    if (numPieces >= DYNENT_MAX_PIECES)
        return 0;
    if (!physPreset)
    {
        PrintMissingPreset(modelName);
        return 0;
    }
    gjk_base_t* shape = create_aabb_gjk_geom(mins, maxs, id, stype, false);
    const int handle = Phys_ObjCreate(PHYS_WORLD_ENTITIES, position, quat, velocity, physPreset, shape, -1);
    if (!handle)
    {
        Com_PrintWarning(CON_CHANNEL_ERROR, "Failed to create physics object for '%s'.\n", modelName);
        return 0;
    }
    // Phys_ObjCreate takes only the linear velocity, so the spin is set once the handle is known
    // to be good.
    Phys_ObjSetAngularVelocity(handle, angularVelocity);
    return handle;
}

// Blends each component from the hit direction towards a random value: fraction 0 keeps hitDir, 1
// is fully random. With hitDir 1, random -0.5 and fraction 0.25 the result is 0.625. The result is
// not normalised, so its length affects the push.
void DynEntPieces_CalcForceDir(const float* hitDir, float spreadFraction, float* forceDir)
{
    float r[3];
    // Maps a random 0 to -1 and 32767 to 1.
    for (float& component : r)
        component = 2.0f * static_cast<float>(Q_rand()) / 32767.0f - 1.0f;
    for (int i = 0; i < 3; ++i)
        forceDir[i] = hitDir[i] + spreadFraction * (r[i] - hitDir[i]);
}

void DynEntPieces_AddDrawSurfs(int)
{
    COM_TRACE_CALL();
    for (int i = 0; i < numPieces; ++i)
    {
        BreakablePiece& piece = g_breakablePieces[i];
        if (!piece.active)
            continue;
        GfxScaledPlacement placement;
        {
            // The lock covers only the read of the body's state; the renderer is called after it
            // is released.
            CriticalSectionLock lock(CRITSECT_PHYSICS);
            Phys_ObjGetInterpolatedState(piece.physObjId, placement.base.origin, placement.base.quat);
        }
        placement.scale = 1.0f;
        // The lighting handle is passed by address from the record, so a value stored there lasts
        // until the next draw.
        R_FilterXModelIntoScene(piece.model, &placement, 0, &piece.lightingHandle);
    }
}

void DynEntPieces_Reset()
{
    // The physics world outlives the level, so the pieces' bodies go with their records; a body the
    // world no longer lists (it was emptied under them) is only forgotten.
    for (int i = 0; i < numPieces; ++i)
    {
        const int handle = g_breakablePieces[i].physObjId;
        if (handle && IsListedBody(handle))
            Phys_ObjDestroy(PHYS_WORLD_ENTITIES, handle);
    }
    // Clears the whole array, not just the used part, so no old handle or model pointer remains.
    for (BreakablePiece& piece : g_breakablePieces)
        piece = BreakablePiece{};
    numPieces = 0;
    // Ids can start over because the bodies that used them have been dealt with above.
    nextPieceGeomId = PIECES_FIRST_GEOM_ID;
}
