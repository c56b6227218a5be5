// The script fields of vehicle entities: members of the vehicle record that level scripts read and some
// of them write, declared among the entity fields under the vehicle class bits.
#include "vehicle/veh_scr_fields.h"

#include "game/g_local.h"
#include "game/g_scr_entity.h"
#include "script/scr_array.h"
#include "script/scr_error.h"
#include "script/scr_vm.h"
#include "vehicle/veh_scr_vehicle.h"

#include <cassert>
#include <cstddef>
#include <iterator>

// One vehicle field: the record member it stands for and, where a plain copy by type is not enough, its
// own setter or getter (null: the generic copy).
struct vehicle_fields_s
{
    const char* name;
    int ofs;
    fieldtype_t type;
    unsigned int whichbits; // the bits of an F_BITFLAG member
    void (*setter)(scr_vehicle_s* veh, const vehicle_fields_s* field);
    void (*getter)(scr_vehicle_s* veh, const vehicle_fields_s* field);
};

namespace
{
constexpr scriptInstance_t SV = SCRIPTINSTANCE_SERVER;
constexpr int CONTENTS_USABLE = 0x200000;

// The record is not standard-layout only because of the wheel-trace visitor at its end; the members
// named here lie before it, at the offsets the compiler gives them.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// ORDER: a row's index is its field number below ENTFIELD_VEHICLE.
const vehicle_fields_s vehfields[] = {
    {"vehspeed", int(offsetof(scr_vehicle_s, speed)), F_FLOAT, 0, VehicleScr_ReadOnly, nullptr},
    {"velocity", int(offsetof(scr_vehicle_s, phys.vel)), F_VECTOR, 0, VehicleScr_ReadOnly, nullptr},
    {"mantleenabled", int(offsetof(scr_vehicle_s, flags)), F_BITFLAG, VEH_FLAG_MANTLE_ENABLED,
     VehicleScr_SetVehicleMantle, nullptr},
    {"turretlocked", int(offsetof(scr_vehicle_s, flags)), F_BITFLAG, VEH_FLAG_TURRET_LOCKED, nullptr,
     nullptr},
    {"noplayerdamage", int(offsetof(scr_vehicle_s, flags)), F_BITFLAG, VEH_FLAG_NO_PLAYER_DAMAGE, nullptr,
     nullptr},
    {"turretrotscale", int(offsetof(scr_vehicle_s, turretRotScale)), F_FLOAT, 0, nullptr, nullptr},
    {nullptr, 0, F_INT, 0, nullptr, nullptr},
};
#pragma GCC diagnostic pop
constexpr int VEH_FIELD_COUNT = static_cast<int>(std::size(vehfields)) - 1;
static_assert(VEH_FIELD_COUNT == 6);

const vehicle_fields_s& VehicleScr_Field(int offset)
{
    // Field numbers come from GScr_AddFieldsForVehicle, never from a script.
    assert(offset >= 0 && offset < VEH_FIELD_COUNT);
    return vehfields[offset];
}
} // namespace

void VehicleScr_ReadOnly(scr_vehicle_s* veh, const vehicle_fields_s* field)
{
    Scr_ErrorF(SV, "vehicle field %s is read-only", field->name);
}

void VehicleScr_SetVehicleMantle(scr_vehicle_s* veh, const vehicle_fields_s* field)
{
    gentity_s* ent = &g_entities[veh->entNum];
    if (Scr_GetInt(0, SV))
    {
        veh->flags |= VEH_FLAG_MANTLE_ENABLED;
        ent->r.contents |= CONTENTS_USABLE;
    }
    else
    {
        veh->flags &= ~VEH_FLAG_MANTLE_ENABLED;
        ent->r.contents &= ~CONTENTS_USABLE;
    }
}

void GScr_AddFieldsForVehicle()
{
    for (int i = 0; vehfields[i].name; ++i)
        Scr_AddClassField(CLASS_NUM_ENTITY, vehfields[i].name,
                          static_cast<unsigned int>(ENTFIELD_VEHICLE | i), SV);
}

void Scr_SetVehicleField(scr_vehicle_s* vehicle, int offset, scriptInstance_t inst)
{
    const vehicle_fields_s& field = VehicleScr_Field(offset);
    if (field.setter)
        field.setter(vehicle, &field);
    else
        Scr_SetGenericField(reinterpret_cast<unsigned char*>(vehicle), field.type, field.ofs, inst,
                            field.whichbits);
}

void Scr_GetVehicleField(scr_vehicle_s* vehicle, int offset, scriptInstance_t inst)
{
    const vehicle_fields_s& field = VehicleScr_Field(offset);
    if (field.getter)
        field.getter(vehicle, &field);
    else
        Scr_GetGenericField(reinterpret_cast<unsigned char*>(vehicle), field.type, field.ofs, inst,
                            field.whichbits);
}
