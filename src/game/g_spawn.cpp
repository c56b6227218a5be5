// Spawning the map: the world entity from the first block of the entity string, every other block through
// the class-name dispatch to its spawn function, map keys into entity fields or script variables, the
// script structs, and the destructible definitions the clients are told of.
#include "game/g_spawn.h"

#include "game/g_configstring_index.h"
#include "game/g_dvars.h"
#include "game/g_entity.h"
#include "game/g_misc.h"
#include "game/g_spawn_funcs.h"
#include "game/g_spawn_vars.h"

#include "ai/ai_spawn.h"
#include "bgame/bg_items.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "core/q_angles.h"
#include "core/q_math.h"
#include "core/q_shared.h"
#include "game_physics/phys_destructible_def.h"
#include "game_script/gscr_spawn.h"
#include "game_script/scr_data.h"
#include "script/scr_array.h"
#include "script/scr_fields.h"
#include "script/scr_stringlist.h"
#include "script/scr_variable.h"
#include "script/scr_vm.h"
#include "server/server.h"
#include "server/sv_game.h"
#include "vehicle/veh_spawn.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace
{
// Turns the blocks of the map's entity string into live game state. level.spawnVar holds one block
// at a time, so a lookup by key answers for the block parsed last. G_LoadStructs goes through the
// whole text for script structs; G_SpawnEntitiesFromString goes through it for entities, the first
// block to SP_worldspawn and the later ones to G_CallSpawn. Both rewind the parse point when done,
// so that another pass can start at the top. G_CallSpawn chooses a handler by class name, fills a
// new entity from the block and runs the spawn function last. Entities made by scripts enter at
// G_CallSpawnEntity, which reads the entity's own classname instead of a block.
constexpr scriptInstance_t G_SCRIPTS = SCRIPTINSTANCE_SERVER;

// Spawn flag of a script model or origin that only clients build.
constexpr int SPAWNFLAG_CLIENTSIDE = 0x2;
// Entity-state flag: clients build the entity's destructible.
constexpr int EF_DESTRUCTIBLE = 0x20000;

// Classes a map or a script may spawn.
const SpawnFuncEntry s_bspOrDynamicSpawns[] = {
    {"info_player_start", SP_info_player_start},
    {"info_player_respawn", SP_info_player_respawn},
    {"info_notnull", SP_info_notnull},
    {"info_notnull_big", SP_info_notnull},
    {"info_volume", SP_info_volume},
    {"trigger_radius", SP_trigger_radius},
    {"sound_blend", SP_sound_blend},
    {"script_model", SP_script_model},
    {"script_origin", SP_script_origin},
    {"script_vehicle_collmap", SP_script_vehicle_collmap},
    {"script_camera", SP_script_camera},
};
static_assert(std::size(s_bspOrDynamicSpawns) == 11);

// Classes only a map spawns.
const SpawnFuncEntry s_bspOnlySpawns[] = {
    {"info_grenade_hint", SP_info_grenade_hint},
    {"trigger_use", trigger_use},
    {"trigger_use_touch", trigger_use_touch},
    {"trigger_multiple", SP_trigger_multiple},
    {"trigger_disk", SP_trigger_disk},
    {"trigger_friendlychain", SP_trigger_friendlychain},
    {"trigger_hurt", SP_trigger_hurt},
    {"trigger_once", SP_trigger_once},
    {"trigger_damage", SP_trigger_damage},
    {"trigger_lookat", SP_trigger_lookat},
    {"light", SP_light},
    {"misc_mg42", SP_turret},
    {"misc_turret", SP_turret},
    {"script_brushmodel", SP_script_brushmodel},
    // Structs are made by G_LoadStructs; the entity is dropped at once.
    {"script_struct", G_FreeEntity},
    {"script_vehicle", SP_script_vehicle},
};
static_assert(std::size(s_bspOnlySpawns) == 16);

// Case matters, and the length compared is the prefix's, so a name shorter than the prefix differs
// at its terminator.
bool G_HasPrefix(const char* name, const char* prefix)
{
    return !strncmp(name, prefix, strlen(prefix));
}

// Three numbers of a text, those missing 0.
void G_ParseVector(const char* text, float* v)
{
    // sscanf leaves untouched what it cannot read, so the zeros must be stored first: "10 20"
    // gives 10 20 0, and "1,2,3" stops at the comma and gives 1 0 0.
    v[0] = v[1] = v[2] = 0.0f;
    sscanf(text, "%f %f %f", &v[0], &v[1], &v[2]);
}

// The offset counts bytes, hence the step through unsigned char. Nothing checks T against the
// member, so the caller must take it from the row's type.
template <class T> T* G_EntityField(gentity_s* ent, int ofs)
{
    return reinterpret_cast<T*>(reinterpret_cast<unsigned char*>(ent) + ofs);
}

template <class T> const T* G_EntityField(const gentity_s* ent, int ofs)
{
    return reinterpret_cast<const T*>(reinterpret_cast<const unsigned char*>(ent) + ofs);
}

// A reference to a script object, let go when the holder goes, by an unwinding error too.
class ScrObjectRef
{
  public:
    explicit ScrObjectRef(unsigned int id) : id_(id) { AddRefToObject(G_SCRIPTS, id_); }
    ~ScrObjectRef() { RemoveRefToObject(G_SCRIPTS, id_); }
    // A copy would give back the same reference a second time when it went.
    ScrObjectRef(const ScrObjectRef&) = delete;
    ScrObjectRef& operator=(const ScrObjectRef&) = delete;

  private:
    unsigned int id_;
};

// Whether the block's key reads as the integer 1.
bool G_SpawnKeyIsOne(const char* key)
{
    const char* value;
    // The null default is not read, since a missing key ends the test first.
    return G_LevelSpawnString(key, nullptr, &value) && atoi(value) == 1;
}
} // namespace

// The row's type decides how the text is converted and stored. The row's callback is not run, so
// origin and angles are merely stored here and G_ParseEntityFields applies them afterwards.
void G_ParseEntityField(const char* key, const char* value, gentity_s* ent, int ignoreModel)
{
    const ent_field_t* f = fields;
    while (f->name && I_stricmp(f->name, key))
        ++f;
    if (!f->name)
    {
        // A key outside the table is tried as a script variable; one that names no script field
        // either is dropped without a message.
        G_SetEntityScriptVariable(key, value, ent);
        return;
    }
    switch (f->type)
    {
    case F_INT:
        *G_EntityField<int>(ent, f->ofs) = atoi(value);
        break;
    case F_SHORT:
        *G_EntityField<int16_t>(ent, f->ofs) = static_cast<int16_t>(atoi(value));
        break;
    case F_BYTE:
        *G_EntityField<uint8_t>(ent, f->ofs) = static_cast<uint8_t>(atoi(value));
        break;
    case F_FLOAT:
        *G_EntityField<float>(ent, f->ofs) = static_cast<float>(atof(value));
        break;
    case F_STRING:
    {
        // The new string is held before the old one is let go.
        uint16_t* field = G_EntityField<uint16_t>(ent, f->ofs);
        // The field may be set already, for one by an earlier pair with the same key. Its
        // reference has to be given back or that string would stay held for good.
        const unsigned int old = *field;
        *field = static_cast<uint16_t>(G_NewString(value));
        if (old)
            SL_RemoveRefToString(G_SCRIPTS, old);
        break;
    }
    case F_VECTOR:
        G_ParseVector(value, G_EntityField<float>(ent, f->ofs));
        break;
    case F_MODEL:
        // G_CallSpawn asks for this with actor_ classes, whose model key therefore has no effect
        // here.
        if (ignoreModel)
            break;
        // A star marks a brush model by number, so "*12" stores 12. A legacy name loses its first
        // seven characters before the model is set.
        if (value[0] == '*')
            ent->s.index.brushmodel = atoi(value + 1);
        else if (Com_IsLegacyXModelName(value))
            G_SetModel(ent, value + 7);
        else
            G_SetModel(ent, value);
        break;
    // A type without a case, such as the activator's F_ENTITY, ignores the map's value.
    default:
        break;
    }
}

// Pairs are applied in block order, so when a key of the table is repeated its last value stays,
// while G_SpawnString finds the first.
void G_ParseEntityFields(gentity_s* ent, int ignoreModel)
{
    const SpawnVar& spawnVar = level.spawnVar;
    for (int i = 0; i < spawnVar.numSpawnVars; ++i)
        G_ParseEntityField(spawnVar.spawnVars[i][0], spawnVar.spawnVars[i][1], ent, ignoreModel);
    // Keys come in any order, so the stored origin and angles go through their setters only after
    // the loop, also when the block gave neither.
    G_SetOrigin(ent, ent->r.currentOrigin);
    G_SetAngle(ent, ent->r.currentAngles);
}

// A result other than 0 leaves one value on the script stack, which the caller must store at once
// in an entity or a struct.
unsigned int G_SetEntityScriptVariableInternal(const char* key, const char* value)
{
    int type;
    const unsigned int index = Scr_FindField(key, &type, G_SCRIPTS);
    if (!index)
        return 0;
    // The field's declared type picks the conversion, not the look of the text: "5" is pushed as a
    // string for a string field and as a number for an int field.
    switch (type)
    {
    case VAR_STRING:
        Scr_AddString(value, G_SCRIPTS);
        break;
    case VAR_FLOAT:
        Scr_AddFloat(static_cast<float>(atof(value)), G_SCRIPTS);
        break;
    case VAR_INT:
        Scr_AddInt(atoi(value), G_SCRIPTS);
        break;
    case VAR_VECTOR:
    {
        float v[3];
        G_ParseVector(value, v);
        Scr_AddVector(v, G_SCRIPTS);
        break;
    }
    default:
        // Nothing is pushed, so there is nothing for the caller to store.
        return 0;
    }
    return index;
}

unsigned int G_SetEntityScriptVariable(const char* key, const char* value, gentity_s* ent)
{
    const unsigned int index = G_SetEntityScriptVariableInternal(key, value);
    // The store takes its value from the script stack, so it must be skipped when nothing was
    // pushed.
    if (index)
        Scr_SetDynamicEntityField(ent->s.number, 0, index, G_SCRIPTS);
    return index;
}

// Runs the script function that makes an empty struct, then stores in it the pairs of the current
// block whose keys are declared script fields. The other keys are skipped.
void G_SpawnStruct()
{
    // Without the struct script no struct can be made.
    if (!g_scr_data.createstruct)
        return;
    Scr_AddExecThread(G_SCRIPTS, g_scr_data.createstruct, 0);
    // Read outside a builtin, a value of another type would be a fatal script error: the script is data
    // from the disc, so the level ends instead.
    if (Scr_GetType(0, G_SCRIPTS) != VAR_OBJECT ||
        GetObjectType(G_SCRIPTS, Scr_GetObject(0, G_SCRIPTS)) != VAR_STRUCT)
    {
        Scr_ClearOutParams(G_SCRIPTS);
        Com_Error(ERR_DROP,
                  PLAIN_TEXT "G_SpawnStruct: createstruct of codescripts/struct returned no struct");
    }
    // The type test above has to come first, as asking for an object is valid only when the
    // returned value is one.
    const unsigned int structId = Scr_GetObject(0, G_SCRIPTS);
    // Pushing the first value lets go of the returned one; this reference keeps the struct meanwhile.
    const ScrObjectRef hold(structId);
    const SpawnVar& spawnVar = level.spawnVar;
    for (int i = 0; i < spawnVar.numSpawnVars; ++i)
    {
        const unsigned int index =
            G_SetEntityScriptVariableInternal(spawnVar.spawnVars[i][0], spawnVar.spawnVars[i][1]);
        if (index)
            Scr_SetStructField(structId, index, G_SCRIPTS);
    }
    // With no key stored, the value the script returned is still there and is cleared here. The
    // reference in hold goes after this, at the end of the function.
    Scr_ClearOutParams(G_SCRIPTS);
}

// The script's own setup runs before the first struct is made. Blocks of other classes are read
// and passed over, as G_CallSpawn deals with them in the entity pass.
void G_LoadStructs()
{
    if (g_scr_data.initstructs)
        Scr_FreeThread(Scr_ExecThread(G_SCRIPTS, g_scr_data.initstructs, 0), G_SCRIPTS);
    while (G_ParseSpawnVars(&level.spawnVar))
    {
        const char* classname;
        G_LevelSpawnString("classname", "", &classname);
        if (strcmp(classname, "script_struct"))
            continue;
        const char* label;
        G_LevelSpawnString("script_label", "", &label);
        // A struct with one of these labels is not made at all: the entity pass does not make it
        // either, since the spawn function of script_struct frees the entity.
        if (!I_stricmp(label, "random") || !I_stricmp(label, "looper") || !I_stricmp(label, "line_emitter"))
            continue;
        G_SpawnStruct();
    }
    // The loop has used up the text; without the rewind a following entity pass would find no
    // first block.
    G_ResetEntityParsePoint();
}

// Writes straight into dest by byte offset. No row callback, G_SetOrigin or G_SetAngle runs, so a
// copied origin or angle is only the stored value.
void G_DuplicateEntityFields(gentity_s* dest, const gentity_s* source)
{
    for (const ent_field_t* f = fields; f->name; ++f)
    {
        switch (f->type)
        {
        case F_STRING:
            // Strings are counted, so a plain copy of the index would leave two holders with one
            // reference.
            Scr_SetString(G_EntityField<uint16_t>(dest, f->ofs), *G_EntityField<uint16_t>(source, f->ofs),
                          G_SCRIPTS);
            break;
        case F_VECTOR:
            memcpy(G_EntityField<float>(dest, f->ofs), G_EntityField<float>(source, f->ofs),
                   3 * sizeof(float));
            break;
        case F_INT:
            *G_EntityField<int>(dest, f->ofs) = *G_EntityField<int>(source, f->ofs);
            break;
        case F_SHORT:
        case F_MODEL: // the model index
            *G_EntityField<uint16_t>(dest, f->ofs) = *G_EntityField<uint16_t>(source, f->ofs);
            break;
        case F_BYTE:
            *G_EntityField<uint8_t>(dest, f->ofs) = *G_EntityField<uint8_t>(source, f->ofs);
            break;
        case F_FLOAT:
            *G_EntityField<float>(dest, f->ofs) = *G_EntityField<float>(source, f->ofs);
            break;
        default: // the activator is not the spawner's to give
            break;
        }
    }
}

// The counterpart of G_DuplicateEntityFields for values kept as script variables rather than in
// gentity_s, which is why it goes by entity number.
void G_DuplicateScriptFields(gentity_s* dest, const gentity_s* source)
{
    Scr_CopyEntityNum(source->s.number, dest->s.number, 0, G_SCRIPTS);
}

// The weapon's name is what follows the seven characters of "weapon_", so "weapon_abc" looks up
// "abc". Null means the class is no item, and the callers then go on to the spawn tables.
gitem_s* G_GetItemForClassname(const char* classname, unsigned char model)
{
    if (!G_HasPrefix(classname, "weapon_"))
        return nullptr;
    const unsigned int weapon = G_GetWeaponIndexForName(classname + 7);
    if (!weapon)
        return nullptr;
    return BG_FindItemForWeapon(weapon, model);
}

// Returns a spawn callback, or null when no row has exactly this name; the first matching row
// wins.
void (*G_FindSpawnFunc(const char* classname, const SpawnFuncEntry* table, int count))(gentity_s*)
{
    for (int i = 0; i < count; ++i)
        if (!strcmp(table[i].classname, classname))
            return table[i].callback;
    return nullptr;
}

// Reads the current block, so it must run before the next one is parsed. Without the key the
// entity is left as it is.
void G_SetupDestructible(gentity_s* ent)
{
    const char* name;
    if (G_LevelSpawnString("destructibledef", nullptr, &name))
        G_SetupDestructible(ent, name);
}

// Entities with the same definition share a slot. With "a" and "b" in slots 0 and 1, "B" finds
// slot 1 because case is ignored, and "c" is written to slot 2.
void G_SetupDestructible(gentity_s* ent, const char* destructibleName)
{
    int id = 0;
    for (; id < MAX_CS_DESTRUCTIBLES; ++id)
    {
        const unsigned int held = SV_GetConfigstringConst(CS_DESTRUCTIBLES + id);
        const char* current = held ? SL_ConvertToString(held, G_SCRIPTS) : "";
        // Slots are filled from 0 upward, so the first empty one ends the search: the name is not
        // registered yet and takes this slot.
        if (!current[0])
        {
            SV_SetConfigstring(CS_DESTRUCTIBLES + id, destructibleName);
            break;
        }
        if (!I_stricmp(current, destructibleName))
            break;
    }
    // An id of 64 would name no slot the clients know.
    if (id == MAX_CS_DESTRUCTIBLES)
        Com_Error(ERR_DROP,
                  PLAIN_TEXT "Too many different destructibledef key values. Max allowed is %i different "
                             "definitions",
                  MAX_CS_DESTRUCTIBLES);
    ent->s.un1.destructibleid = static_cast<uint8_t>(id);
    ent->s.lerp.eFlags |= EF_DESTRUCTIBLE;
}

// Handles one block. No branch takes an entity before the class is known to need one, so an
// ignored or unknown class does not use up an entity slot.
void G_CallSpawn()
{
    const char* classname;
    // A block without a classname reads as empty text, matches no row and ends at the message
    // about a missing spawn function.
    G_LevelSpawnString("classname", "", &classname);
    if (!classname)
    {
        Com_Printf(CON_CHANNEL_SERVER, "G_CallSpawn: NULL classname\n");
        return;
    }
    if (G_HasPrefix(classname, "dyn_"))
        return;
    if (G_HasPrefix(classname, "node_"))
    {
        G_SpawnPathnodeDynamic();
        return;
    }
    if (!strcmp(classname, "info_vehicle_node"))
    {
        SP_info_vehicle_node(0);
        return;
    }
    if (!strcmp(classname, "info_vehicle_node_rotate"))
    {
        SP_info_vehicle_node(1);
        return;
    }
    if (!strcmp(classname, "info_intermission"))
    {
        // This class has no spawn function; the entity only carries the block's fields.
        G_ParseEntityFields(G_Spawn(), 0);
        return;
    }
    if (G_HasPrefix(classname, "actor_"))
    {
        gentity_s* ent = G_Spawn();
        G_ParseEntityFields(ent, 1);
        SP_actor(ent);
        return;
    }
    if (gitem_s* item = G_GetItemForClassname(classname, 0))
    {
        gentity_s* ent = G_Spawn();
        G_ParseEntityFields(ent, 0);
        G_SpawnItem(ent, item);
        return;
    }

    const char* spawnflags;
    G_LevelSpawnString("spawnflags", "", &spawnflags);
    // Tests one bit: spawnflags 6 is 4 + 2 and counts as client side, 5 is 4 + 1 and does not. A
    // missing key reads as 0.
    const bool clientSide = (atoi(spawnflags) & SPAWNFLAG_CLIENTSIDE) != 0;
    if (!strcmp(classname, "script_model"))
    {
        const char* destructibleName;
        if (G_LevelSpawnString("destructibledef", nullptr, &destructibleName))
        {
            // The definition is loaded even if no entity follows. When the key is present the
            // client-side flag and key are not looked at: only clientOnly stops the spawn, and a
            // null definition lets it go on.
            const DestructibleDef* def = DestructibleDefPrecache(destructibleName);
            if (def && def->clientOnly)
                return;
        }
        else if (clientSide || G_SpawnKeyIsOne("clientside"))
        {
            // Clients build it; the server only gives its model an index.
            const char* model;
            G_LevelSpawnString("model", "", &model);
            if (model[0])
                G_ModelIndex(model);
            return;
        }
    }
    else if (!strcmp(classname, "script_origin"))
    {
        if (clientSide || G_SpawnKeyIsOne("clientside"))
            return;
    }
    else if (!strcmp(classname, "occlusion_override") || !strcmp(classname, "undertow_volume") ||
             !strcmp(classname, "rope"))
    {
        return;
    }

    // The shared table comes first, then the map's own, so a map can spawn whatever a script can,
    // but not the reverse.
    void (*spawn)(gentity_s*) =
        G_FindSpawnFunc(classname, s_bspOrDynamicSpawns, static_cast<int>(std::size(s_bspOrDynamicSpawns)));
    if (!spawn)
        spawn = G_FindSpawnFunc(classname, s_bspOnlySpawns, static_cast<int>(std::size(s_bspOnlySpawns)));
    if (!spawn)
    {
        // These two classes are expected in maps without a spawn function and are skipped
        // silently.
        if (strcmp(classname, "lod_info") && strcmp(classname, "stream_info"))
            Com_Printf(CON_CHANNEL_SERVER, "%s doesn't have a spawn function\n", classname);
        return;
    }
    gentity_s* ent = G_Spawn();
    // The order matters: the spawn function comes last so that it finds the block's fields, the
    // destructible and the updated model object in place. It may also free the entity, so ent must
    // not be used after the call.
    G_ParseEntityFields(ent, 0);
    G_SetupDestructible(ent);
    G_DObjUpdate(ent);
    spawn(ent);
}

// There is no block here, so the caller must have set the fields beforehand, and destructibledef
// is not read.
int G_CallSpawnEntity(gentity_s* ent)
{
    if (!ent->classname)
    {
        Com_Printf(CON_CHANNEL_SERVER, "G_CallSpawnEntity: NULL classname\n");
        return 0;
    }
    const char* classname = SL_ConvertToString(ent->classname, G_SCRIPTS);
    if (G_HasPrefix(classname, "actor_"))
        Com_Error(ERR_DROP, PLAIN_TEXT "cannot spawn AI directly; use spawners instead\n");
    if (gitem_s* item = G_GetItemForClassname(classname, 0))
    {
        G_SpawnItem(ent, item);
        return 1;
    }
    void (*spawn)(gentity_s*) =
        G_FindSpawnFunc(classname, s_bspOrDynamicSpawns, static_cast<int>(std::size(s_bspOrDynamicSpawns)));
    // A class found only in the map table, such as trigger_multiple, ends here too. The entity is
    // not freed; that is left to the caller.
    if (!spawn)
    {
        Com_Printf(CON_CHANNEL_SERVER, "%s cannot be spawned dynamically\n", classname);
        return 0;
    }
    spawn(ent);
    return 1;
}

// Sets level-wide state from the first block. The block does not pass through G_ParseEntityFields,
// so a key that is not read here has no effect on the world entity.
void SP_worldspawn()
{
    const char* text;
    G_LevelSpawnString("classname", "", &text);
    if (I_stricmp(text, "worldspawn"))
        Com_Error(ERR_DROP, PLAIN_TEXT "SP_worldspawn: The first entity isn't 'worldspawn'");

    SV_SetConfigstring(CS_GAME_VERSION, "brv-sp");

    G_LevelSpawnString("ambienttrack", "", &text);
    if (text[0])
    {
        // A value of the block fits its 2,048 characters, so the track's text is never cut.
        char ambient[MAX_SPAWN_VARS_CHARS + 3];
        // The track goes out as a key and value pair: a track foo becomes n\foo.
        snprintf(ambient, sizeof(ambient), "n\\%s", text);
        SV_SetConfigstring(CS_AMBIENT, ambient);
    }
    else
    {
        SV_SetConfigstring(CS_AMBIENT, "");
    }

    G_LevelSpawnString("message", "", &text);
    SV_SetConfigstring(CS_MESSAGE, text);

    float gravity;
    // The dvar is written on every map, so a map without the key goes back to 800 whatever was set
    // before.
    G_SpawnFloat("gravity", "800", &gravity);
    Dvar_SetFloat(g_gravity, gravity);

    if (G_LevelSpawnString("northyaw", "", &text))
    {
        SV_SetConfigstring(CS_NORTH_YAW, text);
        // Degrees to radians, then a unit vector: a yaw of 90 gives about 1.5708 and a north of
        // (0, 1).
        const float yaw = static_cast<float>(atof(text)) * 0.017453292f;
        level.compassNorth[0] = cosf(yaw);
        level.compassNorth[1] = sinf(yaw);
    }
    else
    {
        SV_SetConfigstring(CS_NORTH_YAW, "0");
        level.compassNorth[0] = 1.0f;
        level.compassNorth[1] = 0.0f;
    }

    // The world has a fixed slot and does not come from G_Spawn, so its number, class and in-use
    // mark are set by hand.
    gentity_s* world = &g_entities[ENTITYNUM_WORLD];
    world->s.number = ENTITYNUM_WORLD;
    G_SetConstString(&world->classname, "worldspawn");
    world->r.inuse = 1;

    float ambient, diffuseFraction, sunLight;
    G_SpawnFloat("ambient", "0", &ambient);
    G_SpawnFloat("diffuseFraction", "0", &diffuseFraction);
    G_SpawnFloat("sunLight", "1", &sunLight);
    float sunColor[3] = {};
    G_LevelSpawnString("sunColor", "1 1 1", &text);
    sscanf(text, "%g %g %g", &sunColor[0], &sunColor[1], &sunColor[2]);
    // Normalised before scaling, so that brightness comes from strength and the key gives only the
    // hue.
    ColorNormalize(sunColor, sunColor);
    float sunAngles[3] = {};
    G_LevelSpawnString("sunDirection", "0 0 0", &text);
    sscanf(text, "%g %g %g", &sunAngles[0], &sunAngles[1], &sunAngles[2]);
    // With sunLight 1.5, ambient 0.25 and diffuseFraction 0.2 this is 0.8 * 1.25 = 1.0. An ambient
    // above sunLight turns it negative, and it is then held at 0 so that no colour goes below
    // black.
    float strength = (1.0f - diffuseFraction) * (sunLight - ambient);
    if (strength < 0.0f)
        strength = 0.0f;
    for (int i = 0; i < 3; ++i)
        level.mapSunColor[i] = sunColor[i] * strength;
    // Only the forward vector is needed. The default angles of 0 0 0 give (1, 0, 0).
    AngleVectors(sunAngles, level.mapSunDirection, nullptr, nullptr);
}

void G_SpawnEntitiesFromString()
{
    // Needs the parse point at the start of the text; if it is at the end, this reports that there
    // are no entities.
    if (!G_ParseSpawnVars(&level.spawnVar))
        Com_Error(ERR_DROP, PLAIN_TEXT "SpawnEntities: no entities");
    SP_worldspawn();
    while (G_ParseSpawnVars(&level.spawnVar))
        G_CallSpawn();
    G_ResetEntityParsePoint();
}
