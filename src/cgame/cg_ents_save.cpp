// The client entities' sections of the client save: for network entities the last event handled and the
// use count, for client-only entities their whole record member by member through its stored layout,
// with the destructible as its table number and the target name as text.
#include "cgame/cg_ents_save.h"

#include "cgame/cg_client.h"
#include "cgame/cg_ents.h"
#include "cgame/cg_local.h"
#include "core/com_print.h"
#include "core/memfile.h"
#include "game/g_save_layout.h"
#include "game/g_save_records.h"
#include "game_physics/destructible.h"
#include "game_physics/phys_destructible.h"
#include "game_physics/phys_destructible_client.h"
#include "hud/hud_cgame.h"
#include "script/scr_stringlist.h"

#include <cstring>

SAVE_ENUM_RANGE(trType_t, TR_STATIONARY, TR_COUNT - 1);

namespace
{
const saveField_t noFields[] = {{0, SF_NONE}};

// The flag word follows the last named member; its bits are laid out as this program lays them out.
constexpr int CENT_FLAGS_OFS = int(offsetof(centity_s, firstAnimationTime)) + 4;
static_assert(sizeof(centity_s) >= size_t(CENT_FLAGS_OFS) + 4, "the flag word ends the client entity");

#define CENT_ROWS(T, p)                                                                                      \
    SAVE_INTS(T, p.pose.lightingHandle, 1), SAVE_BYTES(T, p.pose.eType), SAVE_BYTES(T, p.pose.eTypeUnion),   \
        SAVE_BYTES(T, p.pose.localClientNum), SAVE_BYTES(T, p.pose.isRagdoll),                               \
        SAVE_INTS(T, p.pose.ragdollHandle, 1), SAVE_INTS(T, p.pose.physObjId, 1),                            \
        SAVE_INTS(T, p.pose.physUserBody, 1), SAVE_BYTES(T, p.pose.destructiblePose),                        \
        SAVE_INTS(T, p.pose.startBurnTime, 1), SAVE_FLOATS(T, p.pose.wetness, 1),                            \
        SAVE_INTS(T, p.pose.cullIn, 1), SAVE_FLOATS(T, p.pose.origin, 3), SAVE_FLOATS(T, p.pose.angles, 3),  \
        SAVE_INTS(T, p.nextState.number, 1), SAVE_INTS(T, p.nextState.eType, 1),                             \
        SAVE_BYTES(T, p.nextState.surfType), SAVE_INTS(T, p.nextState.clientNum, 1),                         \
        SAVE_BYTES(T, p.nextState.iHeadIcon), SAVE_INTS(T, p.nextState.time2, 1),                            \
        SAVE_INTS(T, p.nextState.otherEntityNum, 1), SAVE_INTS(T, p.nextState.groundEntityNum, 1),           \
        SAVE_INTS(T, p.nextState.loopSound.soundAlias, 1), SAVE_INTS(T, p.nextState.loopSound.fadeTime, 1),  \
        SAVE_INTS(T, p.nextState.index.brushmodel, 1), SAVE_BYTES(T, p.nextState.weapon),                    \
        SAVE_BYTES(T, p.nextState.weaponModel), SAVE_INTS(T, p.nextState.solid, 1),                          \
        SAVE_INTS(T, p.nextState.eventParm, 1), LERP_ROWS(T, p.nextState.lerp),                              \
        SAVE_INTS(T, p.nextState.eventSequence, 1), SAVE_BYTES(T, p.nextState.events),                       \
        SAVE_INTS(T, p.nextState.eventParms, 4), SAVE_INTS(T, p.nextState.targetname, 1),                    \
        SAVE_BYTES(T, p.nextState.animtreeIndex), SAVE_BYTES(T, p.nextState.un1.scale),                      \
        SAVE_INTS(T, p.nextState.un3.hintString, 1), SAVE_INTS(T, p.nextState.partBits, 4),                  \
        LERP_ROWS(T, p.currentState), SAVE_INTS(T, p.previousEventSequence, 1), SAVE_INTS(T, p.miscTime, 1), \
        SAVE_INTS(T, p.lastMuzzleFlash, 1), SAVE_FLOATS(T, p.lightingOrigin, 3),                             \
        SAVE_INTS(T, p.nextRippleTime, 1), SAVE_INTS(T, p.numBulletImpacts, 1),                              \
        SAVE_INTS(T, p.attachModelNames, 2), SAVE_INTS(T, p.attachTagNames, 2),                              \
        SAVE_FLOATS(T, p.originError, 3), SAVE_FLOATS(T, p.anglesError, 3),                                  \
        SAVE_INTS(T, p.firstAnimationTime, 1)
#define LERP_ROWS(T, l)                                                                                      \
    SAVE_INTS(T, l.eFlags, 1), SAVE_INTS(T, l.pos.trType, 1), SAVE_INTS(T, l.pos.trTime, 1),                 \
        SAVE_INTS(T, l.pos.trDuration, 1), SAVE_FLOATS(T, l.pos.trBase, 3),                                  \
        SAVE_FLOATS(T, l.pos.trDelta, 3), SAVE_INTS(T, l.apos.trType, 1), SAVE_INTS(T, l.apos.trTime, 1),    \
        SAVE_INTS(T, l.apos.trDuration, 1), SAVE_FLOATS(T, l.apos.trBase, 3),                                \
        SAVE_FLOATS(T, l.apos.trDelta, 3), SAVE_INTS(T, l.useCount, 1)

// The slot's record without its unions and its pointers (the cached alias, the tree, the destructible,
// the vehicle, the scripted animation, the link and the vehicle info), which stay zero in the image.
const saveMember_t fakeCentityMembers[] = {
    SAVE_INTS(fake_centity_s, flags, 1),
    CENT_ROWS(fake_centity_s, cent),
    {int(offsetof(fake_centity_s, cent)) + CENT_FLAGS_OFS, 4, 1, SM_INT, SF_NONE, nullptr, 0, 0},
    SAVE_BYTES(fake_centity_s, soundAlias),
};
const saveRecordDesc_t fakeCentityDesc =
    SAVE_DESC("fake_centity_s", fake_centity_s, fakeCentityMembers, noFields);

// The pose's union, through the member its kind uses.
const saveMember_t poseFxMembers[] = {
    SAVE_INTS(CEntFx, triggerTime, 1),
    SAVE_INTS(CEntFx, effect, 1),
};
const saveRecordDesc_t poseFxDesc = SAVE_DESC("CEntFx", CEntFx, poseFxMembers, noFields);
const saveMember_t poseActorMembers[] = {
    SAVE_INTS(CEntActorInfo, proneType, 1), SAVE_FLOATS(CEntActorInfo, pitch, 1),
    SAVE_FLOATS(CEntActorInfo, roll, 1),    SAVE_FLOATS(CEntActorInfo, height_or_yaw, 1),
    SAVE_BYTES(CEntActorInfo, headBone),
};
const saveRecordDesc_t poseActorDesc = SAVE_DESC("CEntActorInfo", CEntActorInfo, poseActorMembers, noFields);
// While a player uses the turret its angles are the player's view angles, a pointer, which stays zero.
const saveMember_t poseTurretMembers[] = {
    SAVE_FLOATS(CEntTurretInfo, angles.pitch, 1),
    SAVE_FLOATS(CEntTurretInfo, angles.yaw, 1),
    SAVE_FLOATS(CEntTurretInfo, angles.barrelPitch, 1),
    SAVE_BYTES(CEntTurretInfo, playerUsing),
    SAVE_BYTES(CEntTurretInfo, tag_aim),
    SAVE_BYTES(CEntTurretInfo, tag_aim_animated),
    SAVE_BYTES(CEntTurretInfo, tag_flash),
};
const saveRecordDesc_t poseTurretDesc =
    SAVE_DESC("CEntTurretInfo", CEntTurretInfo, poseTurretMembers, noFields);
const saveMember_t poseTurretUsedMembers[] = {
    SAVE_BYTES(CEntTurretInfo, playerUsing),
    SAVE_BYTES(CEntTurretInfo, tag_aim),
    SAVE_BYTES(CEntTurretInfo, tag_aim_animated),
    SAVE_BYTES(CEntTurretInfo, tag_flash),
};
const saveRecordDesc_t poseTurretUsedDesc =
    SAVE_DESC("CEntTurretInfo", CEntTurretInfo, poseTurretUsedMembers, noFields);
const saveMember_t poseVehicleMembers[] = {
    SAVE_INTS(CEntVehicleInfo, pitch, 1),
    SAVE_INTS(CEntVehicleInfo, yaw, 1),
    SAVE_INTS(CEntVehicleInfo, roll, 1),
    SAVE_INTS(CEntVehicleInfo, barrelPitch, 1),
    SAVE_INTS(CEntVehicleInfo, steerYaw, 1),
    SAVE_INTS(CEntVehicleInfo, steerPitch, 1),
    SAVE_INTS(CEntVehicleInfo, gunnerPitch, 4),
    SAVE_INTS(CEntVehicleInfo, gunnerYaw, 4),
    SAVE_FLOATS(CEntVehicleInfo, time, 1),
    SAVE_INTS(CEntVehicleInfo, wheelFraction, 6),
    SAVE_BYTES(CEntVehicleInfo, wheelBoneIndex),
    SAVE_FLOATS(CEntVehicleInfo, ferroxWheelRotation, 6),
    SAVE_FLOATS(CEntVehicleInfo, ferroxWheelYaw, 6),
    SAVE_FLOATS(CEntVehicleInfo, ferroxWheelHeight, 6),
    SAVE_BYTES(CEntVehicleInfo, tag_body),
    SAVE_BYTES(CEntVehicleInfo, tag_turret),
    SAVE_BYTES(CEntVehicleInfo, tag_barrel),
    SAVE_BYTES(CEntVehicleInfo, tag_gunner_turret),
    SAVE_BYTES(CEntVehicleInfo, tag_gunner_barrel),
    SAVE_INTS(CEntVehicleInfo, wakeFx, 1),
};
const saveRecordDesc_t poseVehicleDesc =
    SAVE_DESC("CEntVehicleInfo", CEntVehicleInfo, poseVehicleMembers, noFields);

const saveRecordDesc_t* PoseUnionDesc(const cpose_t& pose)
{
    switch (pose.eTypeUnion)
    {
    case ET_FX:
    case ET_LOOP_FX:
        return &poseFxDesc;
    case ET_MG42:
        return pose.turret.playerUsing ? &poseTurretUsedDesc : &poseTurretDesc;
    case ET_VEHICLE:
    case ET_VEHICLE_CORPSE:
        return &poseVehicleDesc;
    case ET_ACTOR:
    case ET_ACTOR_CORPSE:
        return &poseActorDesc;
    default:
        return nullptr;
    }
}

bool IsVehicleType(int eType)
{
    return eType == ET_PLANE || eType == ET_VEHICLE || eType == ET_VEHICLE_CORPSE ||
           eType == ET_VEHICLE_COLLMAP;
}

// The image a record is converted through, one record at a time: fixed, so that the client's part of a
// save or a load makes no heap allocation.
alignas(16) uint8_t s_recordImage[SAVE_RECORD_MAX_BYTES];

void WriteImage(MemoryFile* memFile, const saveRecordDesc_t* desc, const void* src)
{
    G_EncodeStructImage(desc, src, s_recordImage);
    MemFile_WriteData(memFile, desc->size, s_recordImage);
}

void ReadImage(MemoryFile* memFile, const saveRecordDesc_t* desc, void* dest)
{
    MemFile_ReadData(memFile, desc->size, s_recordImage);
    G_DecodeStructImage(desc, s_recordImage, dest);
}

// The slot record: the record's members, then each union through the member the entity's kind uses.
void WriteFakeRecord(MemoryFile* memFile, const fake_centity_s& fake)
{
    WriteImage(memFile, &fakeCentityDesc, &fake);
    const centity_s& cent = fake.cent;
    const int eType = cent.nextState.eType;
    if (const saveRecordDesc_t* desc = G_SaveLerpUnionDesc(eType))
    {
        WriteImage(memFile, desc, &cent.nextState.lerp.u);
        WriteImage(memFile, desc, &cent.currentState.u);
    }
    if (IsVehicleType(eType))
        WriteImage(memFile, &EntityStateVehicleDesc, &cent.nextState.un2.vehicleState);
    else
        WriteImage(memFile, &EntityStateAnimDesc, &cent.nextState.un2.anim);
    if (const saveRecordDesc_t* desc = PoseUnionDesc(cent.pose))
        WriteImage(memFile, desc, &cent.pose.player);
}

void ReadFakeRecord(MemoryFile* memFile, fake_centity_s* fake)
{
    ReadImage(memFile, &fakeCentityDesc, fake);
    centity_s& cent = fake->cent;
    const int eType = cent.nextState.eType;
    if (const saveRecordDesc_t* desc = G_SaveLerpUnionDesc(eType))
    {
        ReadImage(memFile, desc, &cent.nextState.lerp.u);
        ReadImage(memFile, desc, &cent.currentState.u);
    }
    if (IsVehicleType(eType))
        ReadImage(memFile, &EntityStateVehicleDesc, &cent.nextState.un2.vehicleState);
    else
        ReadImage(memFile, &EntityStateAnimDesc, &cent.nextState.un2.anim);
    // The kind that chose the union's member is the one just read; a turret read as used has no angles.
    if (const saveRecordDesc_t* desc = PoseUnionDesc(cent.pose))
        ReadImage(memFile, desc, &cent.pose.player);
}

void WriteInt(MemoryFile* memFile, int value)
{
    const auto v = static_cast<uint32_t>(value);
    const uint8_t b[4] = {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
    MemFile_WriteData(memFile, 4, b);
}

int ReadInt(MemoryFile* memFile)
{
    uint8_t b[4] = {};
    MemFile_ReadData(memFile, 4, b);
    return static_cast<int>(uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3]);
}

// The next entity number of a section, or -1 at its end marker or where the stream has run out.
int ReadEntityNumber(MemoryFile* memFile)
{
    const int number = ReadInt(memFile);
    return memFile->memoryOverflow ? -1 : number;
}
} // namespace

// ---- network entities ----

void CG_SaveEntity(int localClientNum, int entnum, MemoryFile* memFile)
{
    const centity_s& cent = cg_entitiesArray[localClientNum][entnum];
    WriteInt(memFile, cent.previousEventSequence);
    WriteInt(memFile, cent.currentState.useCount);
}

void CG_SaveEntities(int localClientNum, MemoryFile* memFile)
{
    for (int entnum = 0; entnum < CG_MAX_ENTITIES; ++entnum)
    {
        if (!cg_entitiesArray[localClientNum][entnum].nextValid)
            continue;
        WriteInt(memFile, entnum);
        CG_SaveEntity(localClientNum, entnum, memFile);
    }
    WriteInt(memFile, -1);
}

void CG_LoadEntity(int localClientNum, int entnum, MemoryFile* memFile)
{
    centity_s& cent = cg_entitiesArray[localClientNum][entnum];
    cent.previousEventSequence = ReadInt(memFile);
    cent.currentState.useCount = ReadInt(memFile);
}

void CG_LoadEntities(int localClientNum, MemoryFile* memFile)
{
    for (int entnum = ReadEntityNumber(memFile); entnum >= 0; entnum = ReadEntityNumber(memFile))
    {
        if (entnum >= CG_MAX_ENTITIES)
        {
            Com_Error(ERR_DROP, "G_LoadGame: entitynum out of range (%i, MAX = %i)", entnum, CG_MAX_ENTITIES);
            Com_ErrorAbort();
        }
        CG_LoadEntity(localClientNum, entnum, memFile);
    }
}

// ---- client-only entities ----

void CG_SaveFakeEntity(int localClientNum, int entnum, MemoryFile* memFile)
{
    const fake_centity_s& fake = cg_fakeEntitiesArray[localClientNum][entnum - CG_MAX_ENTITIES];
    WriteFakeRecord(memFile, fake);
    int index = 0;
    if (fake.cent.destructible)
    {
        index = CG_GetDestructibleIndex(fake.cent.destructible);
        if (index > MAX_DESTRUCTIBLES)
        {
            Com_Error(ERR_DROP, "\x15save fake entity: Destructible out of range (%i)", index);
            Com_ErrorAbort();
        }
    }
    WriteInt(memFile, index);
    if (const unsigned int name = fake.cent.nextState.targetname)
    {
        const char* text = SL_ConvertToString(name, SCRIPTINSTANCE_CLIENT);
        MemFile_WriteData(memFile, int(std::strlen(text)) + 1, text);
    }
}

void CG_SaveFakeEntities(int localClientNum, MemoryFile* memFile)
{
    for (int slot = 0; slot < CG_MAX_FAKE_ENTITIES; ++slot)
    {
        if (!cg_fakeEntitiesInuseArray[localClientNum][slot])
            continue;
        WriteInt(memFile, slot + CG_MAX_ENTITIES);
        CG_SaveFakeEntity(localClientNum, slot + CG_MAX_ENTITIES, memFile);
    }
    WriteInt(memFile, -1);
}

void CG_LoadFakeEntity(int localClientNum, int entnum, MemoryFile* memFile)
{
    const int slot = entnum - CG_MAX_ENTITIES;
    // The record is read and checked whole before the slot takes it: a refused record leaves the slot
    // empty, so no shutdown of the slot releases the file's handles. The copy is static: the record is
    // large and the load holds no allocation.
    static fake_centity_s read;
    ReadFakeRecord(memFile, &read);
    // A slot is found again by its number, and its objects under its local client: a record naming
    // another is not this program's save.
    if (read.cent.nextState.number != entnum || read.cent.pose.localClientNum != localClientNum)
        G_SaveBad();
    // The file's string number means only whether a name follows; it is never a string of this run.
    const bool named = read.cent.nextState.targetname != 0;
    read.cent.nextState.targetname = 0;
    // Handles of physics objects and ragdolls belong to the run that saved them: made again on demand.
    read.cent.pose.physObjId = 0;
    read.cent.pose.ragdollHandle = 0;
    read.cent.pose.isRagdoll = false;
    read.cent.pose.physUserBody = 0;
    const int index = ReadInt(memFile);
    if (index < 0 || index > MAX_DESTRUCTIBLES)
    {
        Com_Error(ERR_DROP, "\x15ReadField: destructible out of range (%i)", index);
        Com_ErrorAbort();
    }
    const char* name = named ? MemFile_ReadCString(memFile) : nullptr;

    fake_centity_s* fake = &cg_fakeEntitiesArray[localClientNum][slot];
    std::memcpy(static_cast<void*>(fake), &read, sizeof(*fake));
    fake->cent.destructible = index ? CG_GetDestructibleByIndex(index) : nullptr;
    if (name)
        fake->cent.nextState.targetname = static_cast<uint16_t>(SL_GetString(name, 0, SCRIPTINSTANCE_CLIENT));
    cg_fakeEntitiesInuseArray[localClientNum][slot] = 1;
    if (cg_numFakeEntities[localClientNum] < slot + 1)
        cg_numFakeEntities[localClientNum] = slot + 1;
}

void CG_LoadFakeEntities(int localClientNum, MemoryFile* memFile)
{
    // The map's client-only destructibles spawned again here find the loaded records of their numbers
    // and take them over, and releasing them frees those records: the loaded ones are kept aside and put
    // back, for the saved entities to be handed them by number.
    static Destructible loaded[DESTRUCTIBLE_TABLE_SIZE];
    static bool clientOnly[DESTRUCTIBLE_TABLE_SIZE];
    Destructible* table = CG_DestructibleClientTable();
    for (int slot = 0; table && slot < DESTRUCTIBLE_TABLE_SIZE; ++slot)
    {
        clientOnly[slot] = table[slot].entNum != DESTRUCTIBLE_FREE_ENTNUM &&
                           table[slot].entNum >= DESTRUCTIBLE_CLIENT_ONLY_FIRST;
        if (clientOnly[slot])
            loaded[slot] = table[slot];
    }
    CG_InitFakeEntities(localClientNum);
    // Only the saved entities remain: the map's respawned ones are released, then every slot is empty.
    CG_ShutdownFakeEntities(localClientNum);
    if (table)
    {
        int inUse = 0;
        for (int slot = 0; slot < DESTRUCTIBLE_TABLE_SIZE; ++slot)
        {
            if (clientOnly[slot])
                table[slot] = loaded[slot];
            inUse += table[slot].entNum != DESTRUCTIBLE_FREE_ENTNUM ? 1 : 0;
        }
        CG_DestructibleClientCount() = inUse;
    }
    std::memset(static_cast<void*>(cg_fakeEntitiesArray[localClientNum]), 0, sizeof(cg_fakeEntitiesArray[0]));
    std::memset(cg_fakeEntitiesInuseArray[localClientNum], 0, sizeof(cg_fakeEntitiesInuseArray[0]));
    cg_numFakeEntities[localClientNum] = 0;
    for (int entnum = ReadEntityNumber(memFile); entnum >= 0; entnum = ReadEntityNumber(memFile))
    {
        if (entnum < CG_MAX_ENTITIES || entnum >= CG_MAX_ENTITY_NUMBERS)
        {
            Com_Error(ERR_DROP, "G_LoadGame: entitynum out of range (%i, MAX = %i)", entnum,
                      CG_MAX_ENTITY_NUMBERS);
            Com_ErrorAbort();
        }
        CG_LoadFakeEntity(localClientNum, entnum, memFile);
    }
}
