// The seven fields client scripts read and write on entities, and the accessors the script machine
// calls for fields of the client instance's objects. An entity number from 1024 names a client-only
// entity of the local client.
#include "cgame/cscr_fields.h"

#include "anim/xmodel.h"
#include "cgame/cg_local.h"
#include "cgame/cg_media.h"
#include "game/g_scr_entity.h"
#include "game/g_spawn.h"
#include "script/scr_array.h"
#include "script/scr_error.h"
#include "script/scr_vm.h"
#include "vehicle/veh_info.h"

#include <cstddef>
#include <cstdio>

namespace
{
// Client scripts reach entity data through a table whose row index doubles as the field number.
// CScr_AddFieldsForEntity registers those numbers and installs the two object accessors; a later
// access arrives with a class, an entity number, a local client and a field number. The accessor
// finds the row, resolves the entity, then calls the row's own getter or setter or, where it has
// none, gives the row's type and byte offset to the generic routine. Values travel over the script
// stack.
constexpr scriptInstance_t CL = SCRIPTINSTANCE_CLIENT;
constexpr unsigned int CLASS_ENTITY = 0;

struct cent_field_s
{
    const char* name;
    // Byte offset from the start of centity_s, not from the pose or state that holds the member.
    int ofs;
    fieldtype_t type;
    // Null here or in getter sends that direction of access to the generic routine, which then
    // relies on type and ofs matching the real member.
    void (*setter)(centity_s* cent, const cent_field_s* field);
    void (*getter)(centity_s* cent, const cent_field_s* field);
};

void CScr_ReadOnly(centity_s*, const cent_field_s* field)
{
    char text[128];
    snprintf(text, sizeof(text), "centity field %s is read-only", field->name);
    Scr_Error(CL, text, false);
}

// A vehicle corpse falls to the default and reads "NA", although CScr_GetVehicleType and
// CScr_GetModel accept that type.
void CScr_GetType(centity_s* cent, const cent_field_s*)
{
    switch (cent->nextState.eType)
    {
    case ET_VEHICLE:
        Scr_AddString("vehicle", CL);
        return;
    case ET_PLAYER:
        Scr_AddString("player", CL);
        return;
    case ET_ACTOR:
        Scr_AddString("actor", CL);
        return;
    default:
        Scr_AddString("NA", CL);
        return;
    }
}

void CScr_GetVehicleType(centity_s* cent, const cent_field_s*)
{
    if (cent->nextState.eType != ET_VEHICLE && cent->nextState.eType != ET_VEHICLE_CORPSE)
    {
        Scr_Error(CL, ".vehicletype can only be used on vehicles.", false);
        return;
    }
    // The index comes from the network: one outside the definitions names none of them.
    const auto index = static_cast<short>(cent->nextState.un2.vehicleState.vehicleType & 0xFFFF);
    // The cast to short turns 0xFFFF into -1, which stops here before the array is indexed.
    // Nothing is pushed and no error is raised, so the script sees undefined.
    if (index < 0 || index >= CG_MAX_VEHICLE_INFOS)
        return;
    Scr_AddString(CG_GetVehicleInfo(index)->name, CL);
}

void AddGameModelName(int localClientNum, int index)
{
    // An index out of range, an empty slot and a model without a name all push "", so the read
    // still yields a string.
    const XModel* model =
        index >= 0 && index < CG_MAX_MODELS ? cgsArray[localClientNum].gameModels[index] : nullptr;
    Scr_AddString(model && model->name ? model->name : "", CL);
}

void CScr_GetModel(centity_s* cent, const cent_field_s*)
{
    switch (cent->nextState.eType)
    {
    case ET_ACTOR:
    case ET_ACTOR_CORPSE:
        AddGameModelName(cent->pose.localClientNum, cent->nextState.index.xmodel);
        return;
    case ET_VEHICLE:
    case ET_VEHICLE_CORPSE:
        AddGameModelName(cent->pose.localClientNum, cent->nextState.un3.vehicleXModel);
        return;
    default:
        Scr_AddString("NA", CL);
        return;
    }
}

constexpr int StateOfs(size_t member)
{
    return static_cast<int>(offsetof(centity_s, nextState) + member);
}

// The position of a row is its field number, and a new field goes before the empty last row, which
// CENT_FIELD_COUNT leaves out.
const cent_field_s cent_fields[] = {
    {"origin", static_cast<int>(offsetof(centity_s, pose) + offsetof(cpose_t, origin)), F_VECTOR, nullptr,
     nullptr},
    {"angles", static_cast<int>(offsetof(centity_s, pose) + offsetof(cpose_t, angles)), F_VECTOR, nullptr,
     nullptr},
    {"weapon", StateOfs(offsetof(entityState_s, weapon)), F_BYTE, nullptr, nullptr},
    {"targetname", StateOfs(offsetof(entityState_s, targetname)), F_STRING, nullptr, nullptr},
    {"type", StateOfs(offsetof(entityState_s, eType)), F_STRING, CScr_ReadOnly, CScr_GetType},
    {"vehicletype", StateOfs(offsetof(entityState_s, un2.vehicleState.vehicleType)), F_STRING, CScr_ReadOnly,
     CScr_GetVehicleType},
    {"model", StateOfs(offsetof(entityState_s, eType)), F_STRING, CScr_ReadOnly, CScr_GetModel},
    {"", 0, F_INT, nullptr, nullptr},
};
// With 8 rows this is 7, so the valid field numbers are 0 to 6.
constexpr int CENT_FIELD_COUNT = static_cast<int>(std::size(cent_fields)) - 1;

// The entity a reference names, or null after raising the error for a number no builtin hands out.
centity_s* ResolveEntity(int entnum, int clientNum)
{
    if (clientNum < 0 || clientNum >= CG_MAX_LOCAL_CLIENTS || entnum < 0 ||
        entnum >= CG_MAX_ENTITIES + CG_MAX_FAKE_ENTITIES)
    {
        Scr_Error(CL, "not an entity", false);
        return nullptr;
    }
    if (entnum < CG_MAX_ENTITIES)
        return &cg_entitiesArray[clientNum][entnum];
    // Entity number 1030 gives slot 6 of the local client's client-only entities; the centity_s is
    // a member of that slot.
    return &cg_fakeEntitiesArray[clientNum][entnum - CG_MAX_ENTITIES].cent;
}

const cent_field_s* FieldRow(int offset)
{
    return offset >= 0 && offset < CENT_FIELD_COUNT ? &cent_fields[offset] : nullptr;
}
} // namespace

// Reports the table row only and ignores getters: "type" and "model" both give the offset of eType
// with isString true.
bool CScr_GetEntityFieldPlace(int offset, int* ofs, bool* isString)
{
    const cent_field_s* field = FieldRow(offset);
    if (!field)
        return false;
    *ofs = field->ofs;
    *isString = field->type == F_STRING;
    return true;
}

void CScr_GetEntityField(int entnum, int clientNum, int offset)
{
    const cent_field_s* field = FieldRow(offset);
    // The field is checked first, so an unknown field number returns silently and only a bad
    // entity or client number raises an error.
    centity_s* cent = field ? ResolveEntity(entnum, clientNum) : nullptr;
    if (!cent)
        return;
    if (field->getter)
        field->getter(cent, field);
    else
        Scr_GetGenericField(reinterpret_cast<unsigned char*>(cent), field->type, field->ofs, CL, 0);
}

void CScr_SetEntityField(int entnum, int clientNum, int offset)
{
    const cent_field_s* field = FieldRow(offset);
    centity_s* cent = field ? ResolveEntity(entnum, clientNum) : nullptr;
    if (!cent)
        return;
    if (field->setter)
        field->setter(cent, field);
    else
        Scr_SetGenericField(reinterpret_cast<unsigned char*>(cent), field->type, field->ofs, CL, 0);
}

void CScr_GetObjectField(unsigned int classnum, int entnum, int clientNum, int offset, scriptInstance_t)
{
    if (classnum == CLASS_ENTITY)
        CScr_GetEntityField(entnum, clientNum, offset);
}

int CScr_SetObjectField(unsigned int classnum, int entnum, int clientNum, int offset, scriptInstance_t)
{
    if (classnum == CLASS_ENTITY)
        CScr_SetEntityField(entnum, clientNum, offset);
    return 1;
}

void CScr_AddFieldsForEntity()
{
    g_scrFieldHandlers[CL] = {CScr_SetObjectField, CScr_GetObjectField};
    // The loop index becomes the field number that FieldRow later uses as its index, so both must
    // count the same rows.
    for (int i = 0; i < CENT_FIELD_COUNT; ++i)
        Scr_AddClassField(CLASS_ENTITY, cent_fields[i].name, static_cast<unsigned int>(i), CL);
}
