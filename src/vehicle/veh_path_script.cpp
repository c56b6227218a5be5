// Vehicle path nodes as script objects (class 3 of the server instance, numbered by their table index):
// the builtins that find them, their read-only fields, and nodes passed to the vehicle methods.
#include "vehicle/veh_local.h"
#include "vehicle/veh_paths_local.h"
#include "vehicle/veh_scr_fields.h"

#include "game/g_scr_entity.h"
#include "script/scr_array.h"
#include "script/scr_error.h"
#include "script/scr_vm.h"

#include <cstring>

namespace
{
constexpr scriptInstance_t SV = SCRIPTINSTANCE_SERVER;

void VP_AddNode(int index)
{
    Scr_AddEntityNum(index, CLASS_NUM_VEHICLENODE, SV, 0);
}

uint16_t VP_StringField(const vehicle_node_t* node, int ofs)
{
    uint16_t value;
    std::memcpy(&value, reinterpret_cast<const unsigned char*>(node) + ofs, sizeof(value));
    return value;
}

// The offset of the string field the key (parameter 1) names; -1 for a key that names no field, and
// after the parameter error for one of another kind.
int VP_KeyOffset(const char* key)
{
    const int field = Scr_GetOffset(CLASS_NUM_VEHICLENODE, key, SV);
    if (field < 0 || field >= VN_FIELD_COUNT)
        return -1;
    if (vn_fields[field].type != F_STRING)
    {
        Scr_ParamError(1, "key is not internally a string", SV);
        return -1;
    }
    return vn_fields[field].ofs;
}

// Whether node i's field at ofs holds value; an empty field never matches.
bool VP_Matches(int i, int ofs, unsigned int value)
{
    const uint16_t s = VP_StringField(VP_GetNode(i), ofs);
    return s && s == value;
}
} // namespace

void GScr_GetVehicleNode()
{
    const unsigned int value = Scr_GetConstString(0, SV);
    const int ofs = VP_KeyOffset(Scr_GetString(1, SV));
    if (ofs < 0)
        return;
    int found = -1;
    for (int i = 0; i < VP_GetNodeCount(); ++i)
    {
        if (!VP_Matches(i, ofs, value))
            continue;
        if (found >= 0)
        {
            Scr_Error(SV, "GetVehicleNode used with more than one node", false);
            return;
        }
        found = i;
    }
    if (found >= 0)
        VP_AddNode(found);
}

void GScr_GetVehicleNodeArray()
{
    const unsigned int value = Scr_GetConstString(0, SV);
    const int ofs = VP_KeyOffset(Scr_GetString(1, SV));
    if (ofs < 0)
        return;
    Scr_MakeArray(SV);
    for (int i = 0; i < VP_GetNodeCount(); ++i)
    {
        if (!VP_Matches(i, ofs, value))
            continue;
        VP_AddNode(i);
        Scr_AddArray(SV);
    }
}

void GScr_GetAllVehicleNodes()
{
    Scr_MakeArray(SV);
    for (int i = 0; i < VP_GetNodeCount(); ++i)
    {
        VP_AddNode(i);
        Scr_AddArray(SV);
    }
}

int GScr_GetVehicleNodeIndex(unsigned int paramIndex)
{
    if (Scr_GetType(paramIndex, SV) == VAR_OBJECT && Scr_GetPointerType(paramIndex, SV) == VAR_ENTITY)
    {
        const scr_entref_t ref = Scr_GetEntityRef(paramIndex, SV);
        if (ref.classnum == CLASS_NUM_VEHICLENODE && VP_GetNode(ref.entnum))
            return ref.entnum;
    }
    Scr_ParamError(paramIndex, "Not a vehicle node", SV);
    return -1;
}

void GScr_AddFieldsForVehicleNode()
{
    for (int i = 0; i < VN_FIELD_COUNT; ++i)
        Scr_AddClassField(CLASS_NUM_VEHICLENODE, vn_fields[i].name, static_cast<unsigned int>(i), SV);
}

void GScr_GetVehicleNodeField(int nodeIndex, int offset, scriptInstance_t inst)
{
    vehicle_node_t* node = VP_GetNode(nodeIndex);
    if (!node || offset < 0 || offset >= VN_FIELD_COUNT)
        return;
    Scr_GetGenericField(reinterpret_cast<unsigned char*>(node), vn_fields[offset].type, vn_fields[offset].ofs,
                        inst, 0);
}
