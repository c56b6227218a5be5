// Physics objects of entities: creation from the model's bounds and physics preset with the launch
// push, the per-frame pose read back from the simulation, and the return to a stationary trajectory
// when the body sleeps.
#include "game/g_physics_object.h"

#include "game/g_local.h"

#include "anim/dobj.h"
#include "anim/xmodel.h"
#include "collision/collision.h"
#include "core/com_dobj.h"
#include "core/com_print.h"
#include "core/kx_glue.h"
#include "core/q_angles.h"
#include "core/q_math.h"
#include "database/xasset.h"
#include "game_physics/phys_object.h"
#include "script/scr_stringlist.h"

#include <cstring>

namespace
{
constexpr int PHYS_NO_OBJECT = -1; // creation failed; the entity stays stationary

// The sections are empty in this build; the guard keeps enter and leave paired through an unwind.
class PhysCriticalSection
{
  public:
    // Stores the section before entering it, since the destructor leaves whichever section is
    // stored here. Copying is deleted because a copy would leave the same section a second time.
    explicit PhysCriticalSection(CriticalSection section) : section_(section)
    {
        Sys_EnterCriticalSection(section_);
    }
    ~PhysCriticalSection() { Sys_LeaveCriticalSection(section_); }
    PhysCriticalSection(const PhysCriticalSection&) = delete;
    PhysCriticalSection& operator=(const PhysCriticalSection&) = delete;

  private:
    CriticalSection section_;
};

void SetStationary(gentity_s* ent)
{
    ent->s.lerp.pos.trType = TR_STATIONARY;
    ent->s.lerp.apos.trType = TR_STATIONARY;
}

bool IsScriptBrushModel(const gentity_s* ent)
{
    const char* classname = SL_ConvertToString(ent->classname, SCRIPTINSTANCE_SERVER);
    return classname && !std::strcmp(classname, "script_brushmodel");
}
} // namespace

// The start pose comes from the trBase of both trajectories, and the body starts with zero
// velocity. The trDelta fields are not velocities here: pos.trDelta is the point the launch push
// acts on, and apos.trDelta its direction and strength.
void G_CreatePhysicsObject(gentity_s* ent)
{
    // Held for the whole creation. The CRITSECT_PHYSICS section below nests inside it, so code
    // that needs both must enter them in this order.
    PhysCriticalSection update(CRITSECT_PHYSICS_UPDATE);
    const float velocity[3] = {0.0f, 0.0f, 0.0f};
    const float* position = ent->s.lerp.pos.trBase;
    float quat[4];
    AnglesToQuat(ent->s.lerp.apos.trBase, quat);

    float mins[3] = {}, maxs[3] = {}, size[3];
    // Storage for a preset worked out from the bounds. It must live until the launch push at the
    // end, which still reads bulletForceScale through the preset pointer.
    PhysPreset computed{};
    const PhysPreset* preset = nullptr;
    const char* name = "sbmodel";
    if (IsScriptBrushModel(ent))
    {
        const unsigned int model = (unsigned int)ent->s.index.brushmodel;
        CM_ModelBounds(model, mins, maxs);
        for (int c = 0; c < 3; ++c)
            size[c] = maxs[c] - mins[c];
        Phys_CalcPreset(&computed, size, Phys_SurfaceTypeOfFlags(CM_ModelSurfaceFlags(model)));
        preset = &computed;
    }
    else
    {
        // An entity without a DObj leaves the preset null and ends in the failure branch below,
        // with an empty name in the warning.
        const DObj_s* obj = Com_GetServerDObj(ent->s.number);
        name = obj ? DObjGetName(obj) : "";
        if (obj)
        {
            preset = Phys_PresetOfDObj(obj, mins, maxs, &computed);
        }
    }
    if (!preset)
    {
        // The failure is stored as -1 because 0 means "not created yet": with 0,
        // G_CalcEntityPhysicsPositions would try again and print the warning on every call.
        ent->physObjId = PHYS_NO_OBJECT;
        Com_PrintWarning(CON_CHANNEL_ERROR, "Failed to create physics object for '%s'.  No physics preset.\n",
                         name);
        return;
    }

    int id;
    {
        PhysCriticalSection create(CRITSECT_PHYSICS);
        gjk_base_t* geom = create_gjk_geom(ent, false);
        id = Phys_ObjCreate(PHYS_WORLD_ENTITIES, position, quat, velocity, preset, geom, ent->s.number);
    }
    if (!id)
    {
        Com_PrintWarning(CON_CHANNEL_ERROR, "Failed to create physics object for '%s'.\n", name);
        ent->physObjId = PHYS_NO_OBJECT;
        return;
    }
    ent->physObjId = id;
    // A shared object is already moving: only a new one gets the launch push.
    if (Phys_GetUserData(id)->refcount == 1)
    {
        float dir[3];
        // Splits the push into a unit direction and its length: an apos.trDelta of (0, 0, 200)
        // gives dir (0, 0, 1) and speed 200.
        const float speed = Vec3NormalizeTo(ent->s.lerp.apos.trDelta, dir);
        Phys_ObjBulletImpact(id, ent->s.lerp.pos.trDelta, dir, speed, preset->bulletForceScale);
    }
}

void G_UpdatePhysicsPose(gentity_s* ent)
{
    float quat[4];
    {
        PhysCriticalSection read(CRITSECT_PHYSICS);
        Phys_ObjGetInterpolatedState(ent->physObjId, ent->r.currentOrigin, quat);
    }
    UnitQuatToAngles(quat, ent->r.currentAngles);
}

void G_CalcEntityPhysicsPositions(gentity_s* ent)
{
    // physObjId holds the state: 0 has no object yet and creates one now, -1 failed and turns
    // stationary, and another value is a live object whose pose is read.
    if (ent->physObjId == 0)
    {
        G_CreatePhysicsObject(ent);
        if (ent->physObjId != PHYS_NO_OBJECT)
        {
            Phys_GetUserData(ent->physObjId)->trDuration = 0;
            ent->s.lerp.pos.trDuration = 0;
        }
    }
    if (ent->physObjId == PHYS_NO_OBJECT)
    {
        SetStationary(ent);
        return;
    }
    // The pose is read before the sleep test, so the resting place is already in r.currentOrigin
    // and r.currentAngles when the object is destroyed below.
    G_UpdatePhysicsPose(ent);
    if (!Phys_ObjIsAsleep(ent->physObjId))
        return;
    {
        PhysCriticalSection destroy(CRITSECT_PHYSICS_UPDATE);
        Phys_ObjDestroy(PHYS_WORLD_ENTITIES, ent->physObjId);
    }
    ent->physObjId = 0;
    SetStationary(ent);
    ent->s.groundEntityNum = ENTITYNUM_WORLD;
    // A stationary trajectory stays at its trBase, which still holds the launch pose. Without
    // these copies the entity would jump back to where it started.
    std::memcpy(ent->s.lerp.pos.trBase, ent->r.currentOrigin, sizeof(ent->s.lerp.pos.trBase));
    std::memcpy(ent->s.lerp.apos.trBase, ent->r.currentAngles, sizeof(ent->s.lerp.apos.trBase));
}
