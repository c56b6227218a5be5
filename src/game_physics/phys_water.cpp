// The water state of physics objects as the props, vehicles and ragdolls read and set it. No force comes
// from it here: buoyancy is only kept, saved and restored.
#include "game_physics/phys_object.h"

#include "core/dvar.h"
#include "game_physics/phys_world.h"
#include "physics/rigid_body.h"

#include <cmath>
#include <cstdint>
#include <limits>

int Phys_ObjUnderWater(int id) { return Phys_GetUserData(id)->underwater > 0 ? 1 : 0; }

int Phys_ObjGetTimeBuoyant(int id) { return Phys_GetUserData(id)->timeBuoyant; }

void Phys_ObjSetTimeBuoyant(int id, int time) { Phys_GetUserData(id)->timeBuoyant = time; }

bool Phys_ObjIsWaterLogged(int id)
{
    const PhysObjUserData* record = Phys_GetUserData(id);
    if (record->timeBuoyant == -1)
        return false;
    // In 64 bits, so that a long float time near the top of the range does not wrap into the past.
    const int64_t sinksAt = int64_t{record->timeBuoyant} + phys_maxFloatTime->current.integer;
    return sinksAt < physGlob->timeLastUpdate;
}

void Phys_ObjSetWaterLogged(int id)
{
    PhysObjUserData* record = Phys_GetUserData(id);
    record->timeBuoyant = 1;
    record->underwater = 0;
}

void Phys_ObjSetGravityScale(int id, float scale)
{
    Phys_GetUserData(id)->body->m_gravity_acc_vec =
        math::Dir3(0.0f, 0.0f, phys_gravity->current.value * scale);
}

void Phys_ObjSetBuoyancy(int id, float scale)
{
    // Toward zero; a product beyond the int range saturates instead of being undefined, and no number is 0.
    const float value = phys_gravity->current.value * -scale;
    int buoyancy;
    if (std::isnan(value))
        buoyancy = 0;
    else if (value >= 2147483648.0f)
        buoyancy = std::numeric_limits<int>::max();
    else if (value <= -2147483648.0f)
        buoyancy = std::numeric_limits<int>::min();
    else
        buoyancy = static_cast<int>(value);
    Phys_GetUserData(id)->buoyancy = buoyancy;
}
