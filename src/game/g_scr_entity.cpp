// Entities and HUD elements as script objects: pushing and reading references, releasing an entity's
// object when it is freed, notifies and threads on entities, and the builtins that find entities by a
// string field.
#include "game/g_scr_entity.h"

#include "game/g_entity.h"

#include "game/g_hudelem.h"
#include "game_script/scr_const.h"

#include "core/q_shared.h"
#include "script/scr_array.h"
#include "script/scr_error.h"
#include "script/scr_stringlist.h"
#include "script/scr_vm.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace
{
constexpr scriptInstance_t G_SCRIPT = SCRIPTINSTANCE_SERVER;

// The generic field of the offset, which the lookups compare as a script string.
const ent_field_t& G_StringKeyField(int offset)
{
    const ent_field_t& field = fields[offset];
    if (field.type != F_STRING)
        Scr_ParamError(1, "key is not internally a string", G_SCRIPT);
    return field;
}

// The offset of a key that names no field is below 0; one of a class-specific table carries class bits.
void G_KeyError(const char* format, const char* key)
{
    char text[1024];
    std::snprintf(text, sizeof(text), format, key);
    Scr_ParamError(1, text, G_SCRIPT);
}
} // namespace

void Scr_AddEntity(gentity_s* ent, scriptInstance_t inst)
{
    Scr_AddEntityNum(ent->s.number, CLASS_NUM_ENTITY, inst, 0);
}

gentity_s* Scr_GetEntity(unsigned int index)
{
    const scr_entref_t ref = Scr_GetEntityRef(index, G_SCRIPT);
    if (ref.classnum != CLASS_NUM_ENTITY)
    {
        Scr_ParamError(index, "not an entity", G_SCRIPT);
        return nullptr;
    }
    return &g_entities[ref.entnum];
}

gentity_s* Scr_GetEntityAllowNull(unsigned int index, scriptInstance_t inst)
{
    if (Scr_GetType(index, inst) == VAR_UNDEFINED)
        return nullptr;
    const scr_entref_t ref = Scr_GetEntityRef(index, inst);
    if (ref.classnum != CLASS_NUM_ENTITY)
        return nullptr;
    return &g_entities[ref.entnum];
}

void Scr_AddHudElem(game_hudelem_s* hud)
{
    Scr_AddEntityNum(static_cast<int>(hud - g_hudelems), CLASS_NUM_HUDELEM, G_SCRIPT, 0);
}

void Scr_FreeHudElem(game_hudelem_s* hud)
{
    const int index = static_cast<int>(hud - g_hudelems);
    // Threads waiting on the element's death run before its object goes.
    Scr_NotifyNum(G_SCRIPT, index, CLASS_NUM_HUDELEM, scr_const.death, 0);
    Scr_FreeHudElemConstStrings(hud);
    Scr_FreeEntityNum(index, CLASS_NUM_HUDELEM, G_SCRIPT);
}

void Scr_FreeEntity(gentity_s* ent)
{
    Scr_FreeEntityFields(ent);
    Scr_FreeEntityNum(ent->s.number, CLASS_NUM_ENTITY, G_SCRIPT);
}

void Scr_Notify(gentity_s* ent, unsigned short stringValue, unsigned int paramcount)
{
    Scr_NotifyNum(G_SCRIPT, ent->s.number, CLASS_NUM_ENTITY, stringValue, paramcount);
}

unsigned short Scr_ExecEntThread(gentity_s* ent, int handle, unsigned int paramcount)
{
    return Scr_ExecEntThreadNum(G_SCRIPT, ent->s.number, CLASS_NUM_ENTITY, handle, paramcount, 0);
}

void Scr_GetEnt()
{
    if (Scr_GetNumParam(G_SCRIPT) != 2)
    {
        Scr_Error("illegal call to getent()\n", false);
        return;
    }
    const unsigned int name = Scr_GetConstString(0, G_SCRIPT);
    const char* key = Scr_GetString(1, G_SCRIPT);
    const int offset = Scr_GetOffset(CLASS_NUM_ENTITY, key, G_SCRIPT);
    if (offset < 0)
        return;
    if (offset & ENTFIELD_MASK)
    {
        Scr_ParamError(1, "key does not internally belong to generic entities", G_SCRIPT);
        return;
    }
    Scr_GetGenericEnt(offset, name);
}

void Scr_GetGenericEnt(int offset, unsigned int name)
{
    const int ofs = G_StringKeyField(offset).ofs;
    gentity_s* found = nullptr;
    for (gentity_s* ent = G_Find(nullptr, ofs, name); ent; ent = G_Find(ent, ofs, name))
    {
        if (!found)
        {
            found = ent;
            continue;
        }
        // Several entities may be named "player"; any of them will do.
        if (G_StringIs(name, "player"))
        {
            Scr_AddEntity(ent);
            return;
        }
        Scr_Error("getent used with more than one entity", false);
        found = ent;
    }
    if (found)
        Scr_AddEntity(found);
}

void Scr_GetEntArray()
{
    if (!Scr_GetNumParam(G_SCRIPT))
    {
        Scr_MakeArray(G_SCRIPT);
        for (int i = 0; i < level.num_entities; ++i)
        {
            if (!g_entities[i].r.inuse)
                continue;
            Scr_AddEntity(&g_entities[i]);
            Scr_AddArray(G_SCRIPT);
        }
        return;
    }
    const unsigned int name = Scr_GetConstString(0, G_SCRIPT);
    const char* key = Scr_GetString(1, G_SCRIPT);
    // The player is found by its connection, not by its class name.
    if (G_StringIs(name, "player") && !I_stricmp(key, "classname"))
    {
        Scr_MakeArray(G_SCRIPT);
        gentity_s* player = &g_entities[0];
        if (player->client && player->client->sess.connected == CON_CONNECTED)
        {
            Scr_AddEntity(player);
            Scr_AddArray(G_SCRIPT);
        }
        return;
    }
    const int offset = Scr_GetOffset(CLASS_NUM_ENTITY, key, G_SCRIPT);
    if (offset < 0)
    {
        G_KeyError("key '%s' does not internally belong to entities", key);
        return;
    }
    if (offset & ENTFIELD_MASK)
    {
        G_KeyError("key '%s' does not internally belong to generic entities", key);
        return;
    }
    Scr_GetGenericEntArray(offset, name);
}

void Scr_GetGenericEntArray(int offset, unsigned int name)
{
    const int ofs = G_StringKeyField(offset).ofs;
    Scr_MakeArray(G_SCRIPT);
    for (gentity_s* ent = G_Find(nullptr, ofs, name); ent; ent = G_Find(ent, ofs, name))
    {
        Scr_AddEntity(ent);
        Scr_AddArray(G_SCRIPT);
    }
}
