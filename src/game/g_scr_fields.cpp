// Entity fields as script fields: their declaration to the script system, the set and get callbacks it
// makes with an object class, number and field offset, and the typed conversion between script values
// and record members.
#include "game/g_scr_entity.h"

#include "ai/actor_local.h"
#include "game/g_configstring_index.h"
#include "game/g_hudelem.h"
#include "ai/sentient_local.h"

#include "ai/ai_scr_fields.h"
#include "script/scr_array.h"
#include "script/scr_error.h"
#include "script/scr_fields.h"
#include "script/scr_stringlist.h"
#include "script/scr_vm.h"
#include "vehicle/veh_scr_fields.h"

#include <cassert>
#include <cstdint>
#include <cstring>

namespace
{
// Turns a script's read or write of a field into an access to the game's own record.
// GScr_InstallFieldHandlers gives the script system two callbacks, which drop the player number
// and pass on to Scr_SetObjectField and Scr_GetObjectField; these choose the owner by object
// class. For entities the top bits of the offset choose again, between actor, sentient, client,
// vehicle and generic fields. A generic field is a row of the table fields, whose type and byte
// offset drive Scr_SetGenericField and Scr_GetGenericField. Values travel on the script stack: a
// set reads parameter 0, a get pushes one value or none.
constexpr scriptInstance_t G_SCRIPT = SCRIPTINSTANCE_SERVER;

// Members are read and stored by value: the record may be any of the game's, and the member's place is
// only known as a byte offset.
template <typename T> T G_LoadMember(const unsigned char* member)
{
    T value;
    // Copying the bytes makes no assumption about the member's alignment or declared type, which
    // dereferencing a cast pointer would.
    std::memcpy(&value, member, sizeof(value));
    return value;
}

// The T named at the call fixes how many bytes are written: with uint8_t one byte changes and the
// neighbouring members keep their values.
template <typename T> void G_StoreMember(unsigned char* member, T value)
{
    std::memcpy(member, &value, sizeof(value));
}

// The script system knows which player a script object belongs to; the server game has one.
int G_SetObjectFieldHandler(unsigned int classnum, int entnum, int clientNum, int offset,
                            scriptInstance_t inst)
{
    return Scr_SetObjectField(classnum, entnum, offset, inst);
}

void G_GetObjectFieldHandler(unsigned int classnum, int entnum, int clientNum, int offset,
                             scriptInstance_t inst)
{
    Scr_GetObjectField(classnum, entnum, offset, inst);
}

const ent_field_t& G_GenericEntityField(int offset)
{
    // Offsets come from GScr_AddFieldsForEntity, never from a script.
    assert(offset >= 0 && offset < G_ENTITY_FIELD_COUNT);
    // A generic offset has no class bits, so it is the row number as it stands: offset 5 is
    // fields[5].
    return fields[offset];
}
} // namespace

void GScr_InstallFieldHandlers()
{
    // Only the server instance's slot is filled; the pair is ordered set first, then get.
    g_scrFieldHandlers[G_SCRIPT] = {G_SetObjectFieldHandler, G_GetObjectFieldHandler};
}

void GScr_AddFieldsForEntity()
{
    // The row number becomes the field's offset, which leaves the class bits 0 (ENTFIELD_ENTITY)
    // as long as the table has no more than 8192 rows: row 8192 would be 0x2000 and be taken for a
    // sentient field. A row without a name ends the table.
    for (int i = 0; fields[i].name; ++i)
        Scr_AddClassField(CLASS_NUM_ENTITY, fields[i].name, static_cast<unsigned int>(i), G_SCRIPT);
    // These fields belong to class 0 as well; the class bits in their offsets are what leads
    // Scr_SetEntityField and Scr_GetEntityField to the right record.
    GScr_AddFieldsForActor();
    GScr_AddFieldsForSentient();
    GScr_AddFieldsForClient();
    GScr_AddFieldsForVehicle();
}

void GScr_AddFieldsForMorvel()
{
    Scr_AddFields("morvel", "txt", G_SCRIPT);
}

// Only the entity case can give 0. The other classes answer 1 whatever happened, an unknown class
// included, which is ignored.
int Scr_SetObjectField(unsigned int classnum, int entnum, int offset, scriptInstance_t inst)
{
    switch (classnum)
    {
    case CLASS_NUM_ENTITY:
        return Scr_SetEntityField(entnum, offset, inst);
    case CLASS_NUM_HUDELEM:
        Scr_SetHudElemField(entnum, offset, inst);
        return 1;
    case CLASS_NUM_PATHNODE:
        Scr_SetPathnodeField(entnum, offset, inst);
        return 1;
    case CLASS_NUM_VEHICLENODE:
        // The script error already reports the refused write, so the result stays 1; 0 is kept for
        // an entity without the needed record.
        Scr_Error(inst, "vehicle node is read-only", false);
        return 1;
    default:
        return 1;
    }
}

// An unknown class pushes nothing, so the script reads undefined.
void Scr_GetObjectField(unsigned int classnum, int entnum, int offset, scriptInstance_t inst)
{
    switch (classnum)
    {
    case CLASS_NUM_ENTITY:
        Scr_GetEntityField(entnum, offset);
        break;
    case CLASS_NUM_HUDELEM:
        Scr_GetHudElemField(entnum, offset, inst);
        break;
    case CLASS_NUM_PATHNODE:
        Scr_GetPathnodeField(entnum, offset, inst);
        break;
    case CLASS_NUM_VEHICLENODE:
        GScr_GetVehicleNodeField(entnum, offset, inst);
        break;
    default:
        break;
    }
}

int Scr_SetEntityField(int entnum, int offset, scriptInstance_t inst)
{
    gentity_s* ent = &g_entities[entnum];
    // Offset 0x4003 splits into table 0x4000, the actor fields, and index 3 within that table.
    const int index = offset & ~ENTFIELD_MASK;
    switch (offset & ENTFIELD_MASK)
    {
    case ENTFIELD_ACTOR:
        // Without the record the value is neither read nor stored, and the 0 tells the caller so.
        // The sentient, client and vehicle cases follow the same rule.
        if (!ent->actor)
            return 0;
        Scr_SetActorField(ent->actor, index, inst);
        return 1;
    case ENTFIELD_SENTIENT:
        if (!ent->sentient)
            return 0;
        Scr_SetSentientField(ent->sentient, index, inst);
        return 1;
    case ENTFIELD_CLIENT:
        if (!ent->client)
            return 0;
        Scr_SetClientField(ent->client, index, inst);
        return 1;
    case ENTFIELD_VEHICLE:
        if (!ent->scr_vehicle)
            return 0;
        Scr_SetVehicleField(ent->scr_vehicle, index, inst);
        return 1;
    default:
        break;
    }
    const ent_field_t& field = G_GenericEntityField(offset);
    // A row's callback replaces the typed store altogether. It is handed the entity and the offset
    // but not the value, which it has to take from parameter 0 itself.
    if (field.callback)
        field.callback(ent, offset);
    else
        Scr_SetGenericField(reinterpret_cast<unsigned char*>(ent), field.type, field.ofs, inst, 0);
    return 1;
}

void Scr_GetEntityField(int entnum, int offset)
{
    gentity_s* ent = &g_entities[entnum];
    const int index = offset & ~ENTFIELD_MASK;
    switch (offset & ENTFIELD_MASK)
    {
    case ENTFIELD_ACTOR:
        if (ent->actor)
            Scr_GetActorField(ent->actor, index, G_SCRIPT);
        return;
    case ENTFIELD_SENTIENT:
        if (ent->sentient)
            Scr_GetSentientField(ent->sentient, index, G_SCRIPT);
        return;
    case ENTFIELD_CLIENT:
        if (ent->client)
            Scr_GetClientField(ent->client, index, G_SCRIPT);
        return;
    case ENTFIELD_VEHICLE:
        if (ent->scr_vehicle)
            Scr_GetVehicleField(ent->scr_vehicle, index, G_SCRIPT);
        return;
    default:
        break;
    }
    const ent_field_t& field = G_GenericEntityField(offset);
    // Reads do not consult the row's callback: even a field whose writes go through one is read
    // straight from its member.
    Scr_GetGenericField(reinterpret_cast<unsigned char*>(ent), field.type, field.ofs, G_SCRIPT, 0);
}

void Scr_SetGenericField(unsigned char* b, fieldtype_t type, int ofs, scriptInstance_t inst,
                         unsigned int whichbits)
{
    unsigned char* member = b + ofs;
    switch (type)
    {
    case F_INT:
        G_StoreMember<int32_t>(member, Scr_GetInt(0, inst));
        break;
    case F_SHORT:
        // Keeps the low 16 bits: 70000 is stored as 4464. The byte case below keeps 8, so 300
        // becomes 44.
        G_StoreMember<int16_t>(member, static_cast<int16_t>(Scr_GetInt(0, inst)));
        break;
    case F_BYTE:
        G_StoreMember<uint8_t>(member, static_cast<uint8_t>(Scr_GetInt(0, inst)));
        break;
    case F_FLOAT:
        G_StoreMember<float>(member, Scr_GetFloat(0, inst));
        break;
    case F_STRING:
        // Script strings are reference counted, so this goes through Scr_SetString with the
        // member's address instead of a plain store of the number.
        Scr_SetString(reinterpret_cast<uint16_t*>(member), Scr_GetConstStringIncludeNull(0, inst), inst);
        break;
    case F_VECTOR:
    {
        float vec[3];
        Scr_GetVector(0, vec, inst);
        std::memcpy(member, vec, sizeof(vec));
        break;
    }
    case F_ENTITY:
        // An undefined parameter or a reference of another class gives null and so clears the
        // member. The handle, actor and sentient cases below rely on the same null.
        G_StoreMember<gentity_s*>(member, Scr_GetEntityAllowNull(0, inst));
        break;
    case F_ENTHANDLE:
        reinterpret_cast<EntHandle*>(member)->setEnt(Scr_GetEntityAllowNull(0, inst));
        break;
    case F_ACTOR:
    {
        const gentity_s* ent = Scr_GetEntityAllowNull(0, inst);
        // An entity that is no actor has a null actor pointer, so assigning it clears the member
        // just as undefined does.
        G_StoreMember<actor_s*>(member, ent ? ent->actor : nullptr);
        break;
    }
    case F_SENTIENT:
    {
        const gentity_s* ent = Scr_GetEntityAllowNull(0, inst);
        G_StoreMember<sentient_s*>(member, ent ? ent->sentient : nullptr);
        break;
    }
    case F_SENTIENTHANDLE:
    {
        const gentity_s* ent = Scr_GetEntityAllowNull(0, inst);
        reinterpret_cast<SentientHandle*>(member)->setSentient(ent ? ent->sentient : nullptr);
        break;
    }
    case F_PATHNODE:
        G_StoreMember<pathnode_t*>(member, Scr_GetPathnode(0, inst));
        break;
    case F_VECTORHACK:
    {
        // Only the yaw of the vector is kept.
        float vec[3];
        Scr_GetVector(0, vec, inst);
        G_StoreMember<float>(member, vec[1]);
        break;
    }
    case F_BITFLAG:
    {
        // Only the bits in whichbits change: with member 0xA and whichbits 0x4, a nonzero value
        // gives 0xE and zero leaves 0xA. With whichbits 0, as Scr_SetEntityField passes, the
        // member keeps its value.
        const unsigned int bits = G_LoadMember<uint32_t>(member);
        G_StoreMember<uint32_t>(member, Scr_GetInt(0, inst) ? bits | whichbits : bits & ~whichbits);
        break;
    }
    default:
        // Character arrays, clients, models, objects and actor groups are not assigned from scripts.
        break;
    }
}

// References and strings that are null or 0 push nothing, so the script sees undefined; plain
// numbers and vectors are pushed even when zero.
void Scr_GetGenericField(unsigned char* b, fieldtype_t type, int ofs, scriptInstance_t inst,
                         unsigned int whichbits)
{
    const unsigned char* member = b + ofs;
    switch (type)
    {
    case F_INT:
        Scr_AddInt(G_LoadMember<int32_t>(member), inst);
        break;
    case F_SHORT:
        Scr_AddInt(G_LoadMember<int16_t>(member), inst);
        break;
    case F_BYTE:
        Scr_AddInt(G_LoadMember<uint8_t>(member), inst);
        break;
    case F_FLOAT:
        Scr_AddFloat(G_LoadMember<float>(member), inst);
        break;
    case F_LSTRING:
        // The characters lie in the record itself, so the member's address is the string; no
        // pointer is loaded.
        Scr_AddString(reinterpret_cast<const char*>(member), inst);
        break;
    case F_STRING:
        if (const uint16_t stringValue = G_LoadMember<uint16_t>(member))
            Scr_AddConstString(stringValue, inst);
        break;
    case F_VECTOR:
    {
        float vec[3];
        std::memcpy(vec, member, sizeof(vec));
        Scr_AddVector(vec, inst);
        break;
    }
    case F_ENTITY:
        if (gentity_s* ent = G_LoadMember<gentity_s*>(member))
            Scr_AddEntity(ent, inst);
        break;
    case F_ENTHANDLE:
        // A handle holds the entity number plus one, so that 0 can mean none: number 5 is
        // g_entities[4]. Sentient handles count the same way into g_sentients.
        if (const uint16_t number = G_LoadMember<EntHandle>(member).number)
            Scr_AddEntity(&g_entities[number - 1], inst);
        break;
    case F_ACTOR:
        if (const actor_s* actor = G_LoadMember<actor_s*>(member))
            Scr_AddEntity(actor->ent, inst);
        break;
    case F_SENTIENT:
        if (const sentient_s* sentient = G_LoadMember<sentient_s*>(member))
            Scr_AddEntity(sentient->ent, inst);
        break;
    case F_SENTIENTHANDLE:
        if (const uint16_t number = G_LoadMember<SentientHandle>(member).number)
            Scr_AddEntity(g_sentients[number - 1].ent, inst);
        break;
    case F_PATHNODE:
        if (pathnode_t* node = G_LoadMember<pathnode_t*>(member))
            Scr_AddPathnode(node, inst);
        break;
    case F_VECTORHACK:
    {
        // Undoes the packing of the set: a vector assigned as (10, 90, 5) reads back as (0, 90,
        // 0).
        const float vec[3] = {0.0f, G_LoadMember<float>(member), 0.0f};
        Scr_AddVector(vec, inst);
        break;
    }
    case F_MODEL:
        // Outside a level the store holds no strings at all, not even the empty name of model 0.
        if (const unsigned int name = G_ModelName(G_LoadMember<uint16_t>(member)))
            Scr_AddConstString(name, inst);
        break;
    case F_OBJECT:
        if (const uint16_t id = G_LoadMember<uint16_t>(member))
            Scr_AddObject(id, inst);
        break;
    case F_BITFLAG:
        // Gives 1 or 0, not the masked bits: a member of 0xE tested with 0x4 yields 1.
        Scr_AddInt((G_LoadMember<uint32_t>(member) & whichbits) != 0, inst);
        break;
    default:
        // Clients and actor groups have no script value.
        break;
    }
}

// Takes the two arguments Scr_SetEntityField passes to a row's callback, so a row can name it to
// refuse writes. It stores nothing.
void Scr_ReadOnlyField(gentity_s* ent, int offset)
{
    Scr_Error("Tried to set a read only entity field", false);
}

void GScr_SetDynamicEntityField(gentity_s* ent, unsigned int index)
{
    // The script object is found by class and number, hence s.number and not the pointer.
    Scr_SetDynamicEntityField(ent->s.number, CLASS_NUM_ENTITY, index, G_SCRIPT);
}
