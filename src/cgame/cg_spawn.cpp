// The client-only entities (numbers 1024..2047 of each local client): their slots, their spawning from
// the map's entity string at level start and after a map restart, the key/value fields they read, and
// the two kinds of brush volumes the entity string also holds.
#include "cgame/cg_spawn.h"

#include "anim/xmodel.h"
#include "cgame/cg_ents.h"
#include "cgame/cg_main.h"
#include "cgame/cg_snapshot.h"
#include "cgame/cscr_builtins.h"
#include "cgame/cscr_methods_services.h"
#include "collision/cm_types.h"
#include "collision/collision.h"
#include "core/com_print.h"
#include "core/common.h"
#include "core/q_shared.h"
#include "core/telemetry.h"
#include "effects/effects.h"
#include "game/g_spawn.h"
#include "game/g_spawn_vars.h"
#include "game_physics/phys_destructible_def.h"
#include "hud/hud_pmove.h"
#include "script/scr_stringlist.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

// These lists carry no local client index: they hold the volumes of the last pass over the entity
// string. Each box is six floats, the lowest corner in 0..2 and the highest in 3..5, both in world
// space.
int num_occlusion_overrides;
float occlusion_overrides[MAX_OCCLUSION_OVERRIDES][6];
int num_undertow_volumes;
unsigned int undertow_volumes[MAX_UNDERTOW_VOLUMES];
float undertow_origins[MAX_UNDERTOW_VOLUMES][3];

namespace
{
constexpr scriptInstance_t CL = SCRIPTINSTANCE_CLIENT;
constexpr int CHANNEL_SERVER = 15;
constexpr int HIGH_WATER_FAKE_ENTITIES = 12;
constexpr int MAX_NEW_STRING = 16384;
constexpr int SPAWNFLAG_CLIENTSIDE = 0x2;

// Offsets are measured from the start of centity_s, not from the pose, so that one base pointer
// serves each row of the field table, whichever part of the entity the row lies in.
constexpr int PoseOfs(size_t member)
{
    return static_cast<int>(offsetof(centity_s, pose) + member);
}

constexpr int StateOfs(size_t member)
{
    return static_cast<int>(offsetof(centity_s, nextState) + member);
}

// Both the key reader and the release of script strings walk this table up to the row with the
// null name, so that row must stay last. The offset of the model row is not used for writing: the
// F_MODEL case sets the brush model index by name.
const cent_field_t client_spawn_fields[] = {
    {"origin", PoseOfs(offsetof(cpose_t, origin)), F_VECTOR},
    {"angles", PoseOfs(offsetof(cpose_t, angles)), F_VECTOR},
    {"model", StateOfs(offsetof(entityState_s, index)), F_MODEL},
    {"targetname", StateOfs(offsetof(entityState_s, targetname)), F_STRING},
    {nullptr, 0, F_INT},
};

void ReadVector(const char* value, float* out)
{
    // Zeroing first gives components missing from the text a defined value: "10 20" reads as (10,
    // 20, 0), and text without numbers as the zero vector.
    out[0] = out[1] = out[2] = 0.0f;
    sscanf(value, "%f %f %f", &out[0], &out[1], &out[2]);
}

// The origin and brush model of a volume entity; false when it lacks either, which leaves nothing to
// read.
bool ReadVolume(int* model, float* origin)
{
    const char* originText;
    const char* modelText;
    if (!G_SpawnString(&cg_level.spawnVar, "origin", nullptr, &originText) ||
        !G_SpawnString(&cg_level.spawnVar, "model", nullptr, &modelText))
        return false;
    // The model text has the form "*12": its first character is skipped and 12 is read. Empty text
    // gives model 0 without reading past its terminator.
    ReadVector(originText, origin);
    *model = modelText[0] ? CScr_LeadingInt(modelText + 1) : 0;
    // A number that names no brush model of the loaded map has no bounds to read.
    return *model >= 0 && static_cast<unsigned int>(*model) < cm.numSubModels;
}
} // namespace

// Takes the lowest free slot of the local client and returns null when all are in use, so callers
// must check. With client-only numbers starting at 1024, slot 5 becomes entity 1029.
centity_s* CG_Spawn(int localClientNum)
{
    for (int slot = 0; slot < CG_MAX_FAKE_ENTITIES; ++slot)
    {
        if (cg_fakeEntitiesInuseArray[localClientNum][slot])
            continue;
        // The count is one past the highest slot in use, not the number of entities: with slots 0
        // and 2 taken it is 3. Filling a gap below it leaves it alone.
        if (cg_numFakeEntities[localClientNum] < slot + 1)
        {
            cg_numFakeEntities[localClientNum] = slot + 1;
            Blackbox_HighWaterMark(HIGH_WATER_FAKE_ENTITIES, slot + 1);
        }
        // Only the fields below are set. A reused slot relies on CG_Free having zeroed the rest of
        // the entity.
        cg_fakeEntitiesInuseArray[localClientNum][slot] = 1;
        centity_s* cent = &cg_fakeEntitiesArray[localClientNum][slot].cent;
        cent->nextValid = true;
        cent->nextState.number = CG_MAX_ENTITIES + slot;
        cent->nextState.clientNum = localClientNum;
        cent->pose.localClientNum = static_cast<uint8_t>(localClientNum);
        return cent;
    }
    return nullptr;
}

// Undoes CG_Spawn for one entity. Numbers outside the client-only range are ignored. The entity is
// cleared last, since the steps before it still need its type, effect handle and other fields.
void CG_Free(int localClientNum, int entNum)
{
    const int slot = entNum - CG_MAX_ENTITIES;
    if (slot < 0 || slot >= CG_MAX_FAKE_ENTITIES)
        return;
    fake_centity_s& fake = cg_fakeEntitiesArray[localClientNum][slot];
    centity_s& cent = fake.cent;
    // The effect must be let go while its handle is still stored here; the clearing below would
    // lose the handle and leave the effect without an owner.
    if (cent.nextState.eType == ET_FX || cent.nextState.eType == ET_LOOP_FX)
    {
        if (FxEffect* effect = UniqueHandleToEffect(localClientNum, cent.pose.fx.effect))
            FX_ThroughWithEffect(localClientNum, effect, true);
        cent.pose.fx.effect = 0;
    }
    CG_ShutdownEntity(localClientNum, &cent);
    CG_SafeDObjFree(localClientNum, entNum);
    fake.flags = 0;
    fake.soundAlias[0] = 0;
    fake.soundAliasPtr = nullptr;
    cg_fakeEntitiesInuseArray[localClientNum][slot] = 0;
    std::memset(static_cast<void*>(&cent), 0, sizeof(cent));
    // Lowers the count past every free slot at the end, not just this one. With slots 0 and 3 in
    // use, freeing 3 takes it from 4 to 1.
    int& count = cg_numFakeEntities[localClientNum];
    while (count > 0 && !cg_fakeEntitiesInuseArray[localClientNum][count - 1])
        --count;
}

void CG_ShutdownFakeEntities(int localClientNum)
{
    // The loop runs over the whole slot range because CG_Free lowers cg_numFakeEntities as it
    // goes, so that count would be a moving bound.
    for (int slot = 0; slot < CG_MAX_FAKE_ENTITIES; ++slot)
    {
        if (cg_fakeEntitiesInuseArray[localClientNum][slot])
            CG_Free(localClientNum, CG_MAX_ENTITIES + slot);
    }
    std::memset(cg_fakeEntitiesInuseArray[localClientNum], 0, sizeof(cg_fakeEntitiesInuseArray[0]));
    cg_numFakeEntities[localClientNum] = 0;
}

void CG_InitFakeEntities(int localClientNum)
{
    // Freeing first keeps a map restart from adding a second copy of each entity to those already
    // there.
    CG_ShutdownFakeEntities(localClientNum);
    CG_SpawnEntitiesFromString(localClientNum);
}

void CG_SpawnEntitiesFromString(int localClientNum)
{
    // The volume lists are shared by the local clients, so each pass starts them afresh; otherwise
    // a second client's pass would append the same volumes again.
    num_occlusion_overrides = 0;
    num_undertow_volumes = 0;
    G_ResetEntityParsePoint();
    // The first block is the world entity.
    if (G_ParseSpawnVars(&cg_level.spawnVar))
    {
        // Each parse refills cg_level.spawnVar, which CG_CallSpawn and its helpers read, so one
        // entity must be finished before the next block is parsed.
        while (G_ParseSpawnVars(&cg_level.spawnVar))
            CG_CallSpawn(localClientNum);
    }
    G_ResetEntityParsePoint();
}

// Acts on the block now in cg_level.spawnVar. A class name or setting that matches no case below
// is passed over silently, as the entity string also holds entities that are not created here.
void CG_CallSpawn(int localClientNum)
{
    const SpawnVar* spawnVar = &cg_level.spawnVar;
    const char* classname;
    G_SpawnString(spawnVar, "classname", "", &classname);
    if (!classname[0])
    {
        Com_Printf(CHANNEL_SERVER, "CG_CallSpawn: NULL classname\n");
        return;
    }
    const char* text;
    G_SpawnString(spawnVar, "spawnflags", "0", &text);
    // Only bit 0x2 counts: spawnflags "6" selects the client, "5" does not.
    const bool clientSide = (atoi(text) & SPAWNFLAG_CLIENTSIDE) != 0;

    if (!std::strcmp(classname, "script_model") || !std::strcmp(classname, "script_origin"))
    {
        const char* defName;
        if (G_SpawnString(spawnVar, "destructibledef", nullptr, &defName))
        {
            // A definition that is missing or not client-only creates nothing here, and the
            // "clientside" key and spawnflag are then not consulted.
            DestructibleDef* def = DestructibleDefPrecache(defName);
            if (def && def->clientOnly)
            {
                if (centity_s* cent = CG_Spawn(localClientNum))
                {
                    // The 1 makes the field reader skip the "model" key; origin, angles and
                    // targetname are still read before the destructible is created.
                    CG_ParseEntityFields(cent, 1, localClientNum);
                    CG_DestructibleClientOnlyCreate(cent, def);
                }
                return;
            }
        }
        else
        {
            G_SpawnString(spawnVar, "clientside", "0", &text);
            if (clientSide || atof(text) == 1.0)
            {
                if (centity_s* cent = CG_Spawn(localClientNum))
                {
                    // The fields must be read first: CG_InitScriptMover copies the pose's origin
                    // and angles into the trajectories.
                    CG_ParseEntityFields(cent, 0, localClientNum);
                    CG_InitScriptMover(cent);
                }
                return;
            }
        }
    }

    if (!std::strcmp(classname, "occlusion_override"))
    {
        if (num_occlusion_overrides >= MAX_OCCLUSION_OVERRIDES)
            return;
        int model;
        float origin[3];
        if (!ReadVolume(&model, origin))
            return;
        float mins[3];
        float maxs[3];
        // The bounds are relative to the model, so the origin is added to each. With origin x 100
        // and bounds -16..16, box[0] is 84 and box[3] is 116. ReadVolume has already checked the
        // model number against the loaded map.
        CM_ModelBounds(static_cast<unsigned int>(model), mins, maxs);
        float* box = occlusion_overrides[num_occlusion_overrides];
        for (int i = 0; i < 3; ++i)
        {
            box[i] = origin[i] + mins[i];
            box[3 + i] = origin[i] + maxs[i];
        }
        ++num_occlusion_overrides;
        return;
    }

    if (!std::strcmp(classname, "undertow_volume"))
    {
        if (num_undertow_volumes >= MAX_UNDERTOW_VOLUMES)
            return;
        int model;
        float origin[3];
        if (!ReadVolume(&model, origin))
            return;
        // Model and origin go to the same index of two parallel arrays, and the count rises only
        // once both are written.
        undertow_volumes[num_undertow_volumes] = static_cast<unsigned short>(model);
        for (int i = 0; i < 3; ++i)
            undertow_origins[num_undertow_volumes][i] = origin[i];
        ++num_undertow_volumes;
    }
}

// Pairs are applied in the order they were parsed, so when a key appears twice the later value
// stands.
void CG_ParseEntityFields(centity_s* ent, int ignoreModel, int localClientNum)
{
    const SpawnVar* spawnVar = &cg_level.spawnVar;
    for (int i = 0; i < spawnVar->numSpawnVars; ++i)
        CG_ParseEntityField(spawnVar->spawnVars[i][0], spawnVar->spawnVars[i][1], ent, ignoreModel,
                            localClientNum);
}

void CG_ParseEntityField(const char* key, const char* value, centity_s* ent, int ignoreModel,
                         int localClientNum)
{
    const cent_field_t* field = client_spawn_fields;
    while (field->name && I_stricmp(field->name, key) != 0)
        ++field;
    // Keys without a row, such as "classname", are expected and ignored.
    if (!field->name)
        return;
    unsigned char* place = reinterpret_cast<unsigned char*>(ent) + field->ofs;
    switch (field->type)
    {
    case F_INT:
    {
        const int number = atoi(value);
        // Copying bytes avoids writing through a typed pointer made from a byte offset; the other
        // numeric cases do the same.
        std::memcpy(place, &number, sizeof(number));
        return;
    }
    case F_SHORT:
    {
        const auto number = static_cast<short>(atoi(value));
        std::memcpy(place, &number, sizeof(number));
        return;
    }
    case F_BYTE:
        *place = static_cast<unsigned char>(atoi(value));
        return;
    case F_FLOAT:
    {
        const auto number = static_cast<float>(atof(value));
        std::memcpy(place, &number, sizeof(number));
        return;
    }
    case F_STRING:
    {
        uint16_t* string = reinterpret_cast<uint16_t*>(place);
        // Lets go of the string the field held before the new one overwrites it, which matters
        // when the key is repeated.
        Scr_SetString(string, 0, CL);
        *string = static_cast<uint16_t>(CG_NewString(value));
        return;
    }
    case F_VECTOR:
    {
        float vector[3];
        ReadVector(value, vector);
        std::memcpy(place, vector, sizeof(vector));
        return;
    }
    case F_MODEL:
        if (ignoreModel)
            return;
        // "*7" stores brush model 7 directly. Any other text is looked up among the client's
        // loaded models, and stores -1 when none has that name.
        if (value[0] == '*')
            ent->nextState.index.brushmodel = CScr_LeadingInt(value + 1);
        else
        {
            ent->nextState.index.brushmodel = CG_GetModelIndex(value, localClientNum);
            ent->nextValid = true;
        }
        return;
    default:
        return;
    }
}

// Makes a script string of the value after resolving escapes: backslash and n become a newline,
// while backslash and any other character become a single backslash. A lone backslash at the end
// is kept.
unsigned int CG_NewString(const char* string)
{
    // The length includes the terminator, so the longest text accepted has 16383 characters.
    // Escapes only shorten it, so the reserved space is enough.
    const size_t length = std::strlen(string) + 1;
    if (length > static_cast<size_t>(MAX_NEW_STRING))
        Com_Error(ERR_DROP, PLAIN_TEXT "CG_NewString: len = %i > %i\n", static_cast<int>(length),
                  MAX_NEW_STRING);
    std::string text;
    text.reserve(length);
    for (size_t i = 0; string[i]; ++i)
    {
        if (string[i] == '\\' && string[i + 1])
        {
            ++i;
            text += string[i] == 'n' ? '\n' : '\\';
        }
        else
        {
            text += string[i];
        }
    }
    return SL_GetString(text.c_str(), 0, CL);
}

// Names are compared without regard to case, empty slots are skipped and the lowest match wins.
// Index 0 is a possible result, so only -1 means not found.
int CG_GetModelIndex(const char* name, int localClientNum)
{
    XModel* const* models = cgsArray[localClientNum].gameModels;
    for (int i = 0; i < CG_MAX_MODELS; ++i)
    {
        if (models[i] && models[i]->name && !I_stricmp(models[i]->name, name))
            return i;
    }
    return -1;
}

// Turns an entity whose pose is already filled in into a script mover at rest there.
void CG_InitScriptMover(centity_s* cent)
{
    cent->nextState.lerp.eFlags |= 0x10;
    cent->nextState.eType = ET_SCRIPTMOVER;
    cent->pose.eType = ET_SCRIPTMOVER;
    trajectory_t& pos = cent->nextState.lerp.pos;
    trajectory_t& apos = cent->nextState.lerp.apos;
    pos = {};
    apos = {};
    pos.trType = TR_STATIONARY;
    apos.trType = TR_STATIONARY;
    for (int i = 0; i < 3; ++i)
    {
        // The next and current states get the same base, so both place the mover at its pose from
        // the start.
        pos.trBase[i] = cent->pose.origin[i];
        cent->currentState.pos.trBase[i] = cent->pose.origin[i];
        apos.trBase[i] = cent->pose.angles[i];
        cent->currentState.apos.trBase[i] = cent->pose.angles[i];
    }
    cent->nextState.lerp.u.scriptMover = {};
    // The zeroing above would leave 0, which is an entity number; "attached to nothing" needs its
    // own value.
    cent->nextState.lerp.u.scriptMover.attachedEntNum = CG_ENTNUM_NONE;
}

// The base must be the start of the structure the rows' offsets were measured from. Rows of other
// types hold no script string and are skipped.
void CScr_FreeFields(const cent_field_t* rows, unsigned char* base)
{
    for (const cent_field_t* field = rows; field->name; ++field)
    {
        if (field->type == F_STRING)
            Scr_SetString(reinterpret_cast<uint16_t*>(base + field->ofs), 0, CL);
    }
}

// Entities numbered below the client-only range are left alone. CG_Free zeroes both the number and
// the string fields, so a call after it would find nothing to release.
void CScr_FreeEntityFields(centity_s* cent)
{
    if (cent->nextState.number >= CG_MAX_ENTITIES)
        CScr_FreeFields(client_spawn_fields, reinterpret_cast<unsigned char*>(cent));
}
