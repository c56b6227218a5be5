// The client scripts' entity builtins: reserving and releasing client-only slots, spawning client-only
// entities, finding entities by a key's value, listing entities and local players, liveness, and the
// local player's position, eye and view angles. Every number a script passes in is checked before it
// indexes a table.
#include "cgame/cscr_entity.h"

#include "cgame/cg_ents.h"
#include "cgame/cg_local.h"
#include "cgame/cg_predict.h"
#include "cgame/cscr_builtins.h"
#include "cgame/cscr_fields.h"
#include "client/cl_local.h"
#include "client/cl_parse.h"
#include "core/q_shared.h"
#include "core/telemetry.h"
#include "script/scr_array.h"
#include "script/scr_error.h"
#include "script/scr_stringlist.h"
#include "script/scr_vm.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace
{
constexpr scriptInstance_t CL = SCRIPTINSTANCE_CLIENT;
constexpr unsigned int CLASS_ENTITY = 0;
// The telemetry mark of the client-only entity count.
constexpr int BLACKBOX_FAKE_ENTITY_COUNT = 12;
// Field numbers with these bits belong to one class's own fields, not to every entity's.
constexpr int CLASS_FIELD_BITS = 0xE000;
// How far "getlocalclienteyepos" leans the eye: the lean's roll and distance.
constexpr float EYE_LEAN_ROLL = 16.0f;
constexpr float EYE_LEAN_DIST = 20.0f;

void ParamErrorF(unsigned int index, const char* format, int value)
{
    char text[128];
    std::snprintf(text, sizeof(text), format, value);
    Scr_ParamError(index, text, CL);
}

void AddEntity(int localClientNum, int entnum)
{
    Scr_AddEntityNum(entnum, CLASS_ENTITY, CL, localClientNum);
}

// The player state the eye and view angles are read from: the next snapshot's, or the predicted one
// before the first snapshot has come.
const playerState_s& LocalPlayerState()
{
    const cg_s& cgameGlob = cgArray[0];
    return cgameGlob.nextSnap ? cgameGlob.nextSnap->ps : cgameGlob.predictedPlayerState;
}

struct KeyMatch
{
    int ofs;           // where the 16-bit value lives inside centity_s
    unsigned int hash; // what network entities hold
    unsigned int name; // what client-only entities hold; 0 when the text is no canonical string
};

uint16_t FieldValue(const centity_s* cent, int ofs)
{
    uint16_t value;
    std::memcpy(&value, reinterpret_cast<const unsigned char*>(cent) + ofs, sizeof(value));
    return value;
}

bool Matches(const centity_s* cent, int entnum, const KeyMatch& match)
{
    if (!cent->nextValid)
        return false;
    const uint16_t value = FieldValue(cent, match.ofs);
    if (!value)
        return false;
    return entnum < CG_MAX_ENTITIES ? value == (match.hash & 0xFFFF) : value == match.name;
}

// The key and value of arguments 2 and 1 made into the test of a key's value; false when the key names
// no entity field and `quietWhenUnknown` lets that pass. Argument errors name argument 1, as scripts
// were written against.
bool ReadKeyMatch(bool quietWhenUnknown, KeyMatch* match)
{
    const char* value = Scr_GetString(1, CL);
    const char* key = Scr_GetString(2, CL);
    char text[256];
    const int offset = Scr_GetOffset(CLASS_ENTITY, key, CL);
    if (offset < 0)
    {
        if (quietWhenUnknown)
            return false;
        std::snprintf(text, sizeof(text), "key '%s' does not internally belong to entities", key);
        Scr_ParamError(1, text, CL);
        return false;
    }
    if (offset & CLASS_FIELD_BITS)
    {
        if (quietWhenUnknown)
        {
            Scr_ParamError(1, "key does not internally belong to generic entities", CL);
            return false;
        }
        std::snprintf(text, sizeof(text), "key '%s' does not internally belong to generic entities", key);
        Scr_ParamError(1, text, CL);
        return false;
    }
    bool isString = false;
    if (!CScr_GetEntityFieldPlace(offset, &match->ofs, &isString) || !isString)
    {
        Scr_ParamError(1, "key is not internally a string", CL);
        return false;
    }
    match->hash = Scr_GetHashCode(value, static_cast<unsigned int>(std::strlen(value)));
    match->name = SL_FindString(value, CL);
    return true;
}
} // namespace

// ---- checked numbers ------------------------------------------------------------------------------------

int CScr_ReadLocalClientParam(unsigned int index)
{
    const int localClientNum = Scr_GetInt(index, CL);
    if (localClientNum >= 0 && localClientNum < CG_MAX_LOCAL_CLIENTS)
        return localClientNum;
    ParamErrorF(index, "invalid local client number %d", localClientNum);
    return 0; // reached only where an error does not unwind
}

int CScr_ReadFakeSlotParam(unsigned int index)
{
    const int slot = Scr_GetInt(index, CL);
    if (slot >= 0 && slot < CG_MAX_FAKE_ENTITIES)
        return slot;
    ParamErrorF(index, "invalid fake ent slot %d", slot);
    return 0;
}

int CScr_ReadEntityNumParam(unsigned int index)
{
    const int entnum = Scr_GetInt(index, CL);
    if (entnum >= 0 && entnum < CG_MAX_ENTITY_NUMBERS)
        return entnum;
    ParamErrorF(index, "invalid entity number %d", entnum);
    return 0;
}

fake_centity_s* CScr_ReadFakeEntityParams(unsigned int clientIndex, unsigned int slotIndex,
                                          int* localClientNum, int* slot)
{
    *localClientNum = CScr_ReadLocalClientParam(clientIndex);
    *slot = CScr_ReadFakeSlotParam(slotIndex);
    return &cg_fakeEntitiesArray[*localClientNum][*slot];
}

// ---- client-only slots ----------------------------------------------------------------------------------

int CScr_GetFakeEntity(int localClientNum)
{
    unsigned char* inuse = cg_fakeEntitiesInuseArray[localClientNum];
    for (int slot = 0; slot < CG_MAX_FAKE_ENTITIES; ++slot)
    {
        if (inuse[slot])
            continue;
        int& count = cg_numFakeEntities[localClientNum];
        if (count < slot + 1)
        {
            count = slot + 1;
            Blackbox_HighWaterMark(BLACKBOX_FAKE_ENTITY_COUNT, count);
        }
        // Whatever the slot held before is gone; the script starts from an empty entity.
        fake_centity_s& fake = cg_fakeEntitiesArray[localClientNum][slot];
        std::memset(static_cast<void*>(&fake), 0, sizeof(fake));
        inuse[slot] = 1;
        fake.cent.nextState.number = CG_MAX_ENTITIES + slot;
        fake.cent.pose.localClientNum = static_cast<uint8_t>(localClientNum);
        return slot;
    }
    return -1;
}

void CScr_FreeFakeEntity(int localClientNum, int slot)
{
    CG_Free(localClientNum, CG_MAX_ENTITIES + slot);
    int& count = cg_numFakeEntities[localClientNum];
    while (count > 0 && !cg_fakeEntitiesInuseArray[localClientNum][count - 1])
        --count;
}

void CScr_SpawnFakeEnt()
{
    Scr_AddInt(CScr_GetFakeEntity(CScr_ReadLocalClientParam(0)), CL);
}

void CScr_DeleteFakeEnt()
{
    const int localClientNum = CScr_ReadLocalClientParam(0);
    CScr_FreeFakeEntity(localClientNum, CScr_ReadFakeSlotParam(1));
}

void CScr_SetFakeEntOrg()
{
    int localClientNum;
    int slot;
    fake_centity_s* fake = CScr_ReadFakeEntityParams(0, 1, &localClientNum, &slot);
    if (!cg_fakeEntitiesInuseArray[localClientNum][slot])
    {
        Scr_ParamError(1, "Fake ent is not in use!", CL);
        return;
    }
    Scr_GetVector(2, fake->cent.pose.origin, CL);
}

// ---- spawning and finding -------------------------------------------------------------------------------

void CScr_Spawn()
{
    const int localClientNum = CScr_ReadLocalClientParam(0);
    float origin[3];
    Scr_GetVector(1, origin, CL);
    // The class is read before the entity is taken, so a bad argument leaves no entity behind.
    const char* classname = Scr_GetNumParam(CL) > 2 ? Scr_GetString(2, CL) : "";
    centity_s* cent = CG_Spawn(localClientNum);
    if (!cent)
        return;
    cent->pose.origin[0] = origin[0];
    cent->pose.origin[1] = origin[1];
    cent->pose.origin[2] = origin[2];
    if (!I_stricmp(classname, "script_model") || !I_stricmp(classname, "script_origin"))
        CG_InitScriptMover(cent);
    AddEntity(localClientNum, cent->nextState.number);
}

void CScr_GetEnt()
{
    if (Scr_GetNumParam(CL) != 3)
    {
        Scr_Error(CL, "illegal call to getent()\n", false);
        return;
    }
    const int localClientNum = CScr_ReadLocalClientParam(0);
    KeyMatch match;
    if (!ReadKeyMatch(true, &match))
        return;
    int found = -1;
    for (int entnum = 0; entnum < CG_MAX_ENTITY_NUMBERS; ++entnum)
    {
        if (!Matches(CG_EntityByNumber(localClientNum, entnum), entnum, match))
            continue;
        if (found >= 0)
        {
            Scr_Error(CL, "getent used with more than one entity", false);
            return;
        }
        found = entnum;
    }
    if (found >= 0)
        AddEntity(localClientNum, found);
}

void CScr_GetEntArray()
{
    const int localClientNum = CScr_ReadLocalClientParam(0);
    KeyMatch match;
    const bool byKey = Scr_GetNumParam(CL) != 1;
    if (byKey && !ReadKeyMatch(false, &match))
        return;
    Scr_MakeArray(CL);
    for (int entnum = 0; entnum < CG_MAX_ENTITY_NUMBERS; ++entnum)
    {
        const centity_s* cent = CG_EntityByNumber(localClientNum, entnum);
        if (byKey ? !Matches(cent, entnum, match) : !cent->nextValid)
            continue;
        AddEntity(localClientNum, entnum);
        Scr_AddArray(CL);
    }
}

void CScr_GetEntNum()
{
    if (Scr_GetNumParam(CL) != 2)
    {
        Scr_Error(CL, "CScr_GetEntNum takes 2 params.", false);
        return;
    }
    const int localClientNum = CScr_ReadLocalClientParam(0);
    const int entnum = CScr_ReadEntityNumParam(1);
    if (!CG_EntityByNumber(localClientNum, entnum)->nextValid)
    {
        Scr_Error(CL, "GetEntNum used on nonexistant ent.", false);
        return;
    }
    AddEntity(localClientNum, entnum);
}

void CScr_GetLocalPlayers()
{
    Scr_MakeArray(CL);
    for (int localClientNum = 0; localClientNum < cl_maxLocalClients; ++localClientNum)
    {
        if (!CL_IsCgameInitialized(localClientNum))
            continue;
        AddEntity(0, cgArray[0].predictedPlayerState.clientNum);
        Scr_AddArray(CL);
    }
}

void CScr_IsAlive()
{
    if (Scr_GetType(0, CL) != VAR_OBJECT || Scr_GetPointerType(0, CL) != VAR_ENTITY ||
        Scr_GetEntityRef(0, CL).classnum != CLASS_ENTITY)
    {
        Scr_ParamError(0, "IsAlive param isn't an entity.", CL);
        return;
    }
    const scr_entref_t entref = Scr_GetEntityRef(0, CL);
    const centity_s* cent =
        entref.client < CG_MAX_LOCAL_CLIENTS ? CG_EntityByNumber(entref.client, entref.entnum) : nullptr;
    if (!cent)
    {
        Scr_ParamError(0, "IsAlive param isn't an entity.", CL);
        return;
    }
    switch (cent->nextState.eType)
    {
    case ET_ACTOR:
    case ET_VEHICLE:
        Scr_AddInt(1, CL);
        return;
    case ET_ACTOR_CORPSE:
    case ET_VEHICLE_CORPSE:
        Scr_AddInt(0, CL);
        return;
    default:
        Scr_Error(CL, "IsAlive called on the wrong kind of entity", false);
        return;
    }
}

// ---- the local player -----------------------------------------------------------------------------------

void CScr_GetLocalClientPos()
{
    Scr_GetInt(0, CL);
    Scr_AddVector(cgArray[0].predictedPlayerState.origin, CL);
}

void CScr_GetLocalClientEyePos()
{
    Scr_GetInt(0, CL);
    const playerState_s& ps = LocalPlayerState();
    float eye[3] = {ps.origin[0], ps.origin[1], ps.origin[2] + ps.viewHeightCurrent};
    AddLeanToPosition(eye, ps.viewangles[1], ps.leanf, EYE_LEAN_ROLL, EYE_LEAN_DIST);
    Scr_AddVector(eye, CL);
}

void CScr_GetLocalClientAngles()
{
    Scr_GetInt(0, CL);
    Scr_AddVector(LocalPlayerState().viewangles, CL);
}
