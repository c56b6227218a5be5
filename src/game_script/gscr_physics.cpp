// Level-script builtins for physics pushes, launches and lasting damage. Pushes and new props are events
// on temporary entities, which the client game's physics takes up.
#include "game_script/gscr_physics.h"

#include "anim/xmodel.h"
#include "anim/xmodel_trace.h"
#include "collision/sv_world.h"
#include "core/q_math.h"
#include "game/g_configstring_index.h"
#include "game/g_events.h"
#include "game/g_fire.h"
#include "game/g_local.h"
#include "game_script/gscr_field_setters.h"
#include "script/scr_error.h"
#include "script/scr_stringlist.h"
#include "script/scr_vm.h"
#include "server/sv_game.h"
#include "server/sv_local.h"

#include <cfloat>
#include <cmath>
#include <cstdio>

namespace
{
// Script parameters are read by index, checked, and end up in a temporary entity's event fields,
// in a damage call or in a live entity's movement. The three pushes share PushEvent, which reads
// the first three parameters and makes the event; each push then reads the fourth in its own type.
// A failed check raises a script error and returns at once, so a caller that gets null from
// PushEvent must stop there. The model questions hand their answer back by adding a value to the
// script machine.
constexpr scriptInstance_t SV = SCRIPTINSTANCE_SERVER;

void Error(const char* text)
{
    Scr_Error(SV, text, false);
}

// Steps 1 to 3 of every push: the event at the origin with its radii; null after an error.
gentity_s* PushEvent(int event, float* origin, float* innerRadius)
{
    // The fourth parameter is counted here but left to the caller, as it is a float magnitude for
    // the explosions and a vector for the jolt.
    if (Scr_GetNumParam(SV) != 4)
    {
        Error("Incorrect number of parameters");
        return nullptr;
    }
    Scr_GetVector(0, origin, SV);
    const int outer = Scr_GetInt(1, SV);
    gentity_s* ent = G_TempEntity(origin, event);
    // The outer radius travels as the event's own parameter, a 16-bit whole number, so only the
    // inner radius can carry a fraction.
    ent->s.eventParm = static_cast<uint16_t>(outer);
    *innerRadius = Scr_GetFloat(2, SV);
    if (*innerRadius < 0.0f)
    {
        Scr_ParamError(2, "Radius is negative", SV);
        return nullptr;
    }
    // Together with the check above this keeps 0 <= inner <= outer: with an outer radius of 200,
    // an inner 200 passes and 200.5 is refused. A negative outer radius fails here too, as even an
    // inner radius of 0 exceeds it.
    if (*innerRadius > static_cast<float>(outer))
    {
        Scr_ParamError(2, "Inner radius is outside the outer radius", SV);
        return nullptr;
    }
    return ent;
}

void Explosion(int event)
{
    float origin[3];
    float inner;
    gentity_s* ent = PushEvent(event, origin, &inner);
    if (!ent)
        return;
    const float magnitude = Scr_GetFloat(3, SV);
    ent->s.lerp.u.explosion.innerRadius = inner;
    ent->s.lerp.u.explosion.magnitude = magnitude;
    char text[160];
    // The text command carries four times the magnitude, while the event keeps the plain one:
    // magnitude 2.5 at the world origin gives "$ 0.00 0.00 0.00 10 10.00". The whole number goes
    // through Q_ClampedInt because a plain cast of a float beyond the int range is undefined.
    snprintf(text, sizeof(text), "%c %0.2f %0.2f %0.2f %i %0.2f", '$', origin[0], origin[1], origin[2],
             Q_ClampedInt(4.0f * magnitude), 4.0f * magnitude);
    SV_GameSendServerCommand(-1, SV_CMD_RELIABLE, text);
}

const XModel* ModelParam()
{
    return SV_XModelGet(Scr_GetString(0, SV));
}
} // namespace

void GScr_PhysicsExplosionSphere()
{
    Explosion(EV_PHYS_EXPLOSION_SPHERE);
}

void GScr_PhysicsExplosionCylinder()
{
    Explosion(EV_PHYS_EXPLOSION_CYLINDER);
}

void GScr_PhysicsJolt()
{
    float origin[3];
    float inner;
    gentity_s* ent = PushEvent(EV_PHYS_EXPLOSION_JOLT, origin, &inner);
    if (!ent)
        return;
    // The jolt has its own member in the event union, so the inner radius is stored by each caller
    // and not in PushEvent.
    ent->s.lerp.u.explosionJolt.innerRadius = inner;
    float impulse[3];
    Scr_GetVector(3, impulse, SV);
    // Never a zero impulse: the client takes a zero vector for no jolt at all.
    if (impulse[0] == 0.0f && impulse[1] == 0.0f && impulse[2] == 0.0f)
        impulse[0] = FLT_MIN;
    for (int i = 0; i < 3; ++i)
        ent->s.lerp.u.explosionJolt.impulse[i] = impulse[i];
}

void GScr_Rope() {}

void GScr_GetNumParts()
{
    if (Scr_GetNumParam(SV) != 1)
    {
        Error("Incorrect use of getnumparts()");
        return;
    }
    Scr_AddInt(XModelNumBones(ModelParam()), SV);
}

void GScr_GetPartName()
{
    if (Scr_GetNumParam(SV) != 2)
    {
        Error("Incorrect usage for getpartname()");
        return;
    }
    const XModel* model = ModelParam();
    const int count = XModelNumBones(model);
    const unsigned int index = static_cast<unsigned int>(Scr_GetInt(1, SV));
    // The unsigned compare catches both ends at once: an index of -1 becomes 4294967295 and is
    // refused like one past the last bone.
    if (index >= static_cast<unsigned int>(count))
    {
        char text[64];
        snprintf(text, sizeof(text), "index out of range (0 - %d)", count - 1);
        Scr_ParamError(1, text, SV);
        return;
    }
    const unsigned int name = XModelBoneNames(model)[index];
    // A zero string id means that the bone has no name, and the blame goes to the model parameter,
    // not to the index.
    if (!name)
    {
        Scr_ParamError(0, "bad model", SV);
        return;
    }
    Scr_AddConstString(name, SV);
}

void GScr_ModelHasPhysPreset()
{
    const XModel* model = ModelParam();
    // A model that is not found answers 0 here instead of raising an error.
    Scr_AddInt(model && model->physPreset, SV);
}

void GScr_TimedRadiusDamage()
{
    if (Scr_GetNumParam(SV) != 6)
    {
        Error("Incorrect usage for timedradiusdamage()");
        return;
    }
    float position[3];
    Scr_GetVector(0, position, SV);
    TimedRadiusDamage(position, Scr_GetFloat(1, SV), Scr_GetInt(2, SV), Scr_GetFloat(3, SV),
                      Scr_GetFloat(4, SV), Scr_GetInt(5, SV), -1);
}

void GScr_CreateDynEntAndLaunch()
{
    const unsigned int params = Scr_GetNumParam(SV);
    if (params < 5)
    {
        Error("CreateDynEntAndLaunch called with invalid params. CreateDynEntAndLaunch( <model>, <pos>, "
              "<angles>, "
              "<hitpos>, <force>, <fx> )");
        return;
    }
    const int model = G_ModelIndex(Scr_GetString(0, SV));
    float pos[3];
    float angles[3];
    float hitPos[3];
    float force[3];
    Scr_GetVector(1, pos, SV);
    Scr_GetVector(2, angles, SV);
    Scr_GetVector(3, hitPos, SV);
    Scr_GetVector(4, force, SV);
    const int fxId = params > 5 ? Scr_GetInt(5, SV) : 0;
    gentity_s* ent = G_TempEntity(pos, EV_CREATE_DYNENT);
    for (int i = 0; i < 3; ++i)
    {
        // The event borrows the trajectory fields as plain storage: the position delta holds the
        // hit position and the angle delta holds the force, so neither is a rate of change here.
        // The spawn position is the temporary entity's own origin.
        ent->s.lerp.pos.trDelta[i] = hitPos[i];
        ent->s.lerp.apos.trBase[i] = angles[i];
        ent->s.lerp.apos.trDelta[i] = force[i];
    }
    ent->s.lerp.u.createDynEnt.model = model;
    ent->s.lerp.u.createDynEnt.fxId = fxId;
}

void GScr_Launch(scr_entref_t entref)
{
    gentity_s* ent = GetEntity(entref);
    if (Scr_GetNumParam(SV) != 1)
    {
        Error("Incorrect number of parameters\n");
        return;
    }
    float velocity[3];
    Scr_GetVector(0, velocity, SV);
    // NaN and infinity are stopped before they reach the trajectory, where every position worked
    // out from them would be unusable too.
    if (!std::isfinite(velocity[0]) || !std::isfinite(velocity[1]) || !std::isfinite(velocity[2]))
    {
        char text[160];
        snprintf(text, sizeof(text), "invalid velocity parameter in launch command: %f %f %f", velocity[0],
                 velocity[1], velocity[2]);
        Error(text);
        return;
    }
    ent->s.lerp.pos.trType = TR_GRAVITY;
    // The trajectory counts its time from trTime, so the new velocity in trDelta must be paired
    // with the current level time; an old start time would make the entity jump ahead along its
    // path.
    ent->s.lerp.pos.trTime = level.time;
    for (int i = 0; i < 3; ++i)
        ent->s.lerp.pos.trDelta[i] = velocity[i];
    ent->physicsObject = 1;
    ent->r.contents = 0;
    // Linking comes last so that the world takes in the entity with its contents already cleared.
    SV_LinkEntity(ent);
}
