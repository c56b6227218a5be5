// Props across a break in play: the game-state block that shows a (re)connecting client the props that
// have moved, and the client save that keeps every prop with its physics body.
#include "effects/fx_dynent.h"

#include "core/com_print.h"
#include "core/memfile.h"
#include "core/q_angles.h"
#include "core/q_math.h"
#include "database/xasset.h"
#include "game/g_save_fields.h"
#include "game/g_save_layout.h"
#include "game_physics/phys_geom.h"
#include "game_physics/phys_object.h"
#include "server/msg.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace
{
// The absolute id that ends the block, as a short read back.
constexpr uint16_t GAMESTATE_END = 0xFFFF;
// Moves below this on every axis are not worth a record: the client's copy at the spawn pose is as good.
constexpr float GAMESTATE_MOVE_EPSILON = 0.01f;
constexpr uint16_t DYNENT_CL_ALL_FLAGS =
    DYNENT_CL_ACTIVE | DYNENT_CL_VISIBLE | DYNENT_CL_LINKED | DYNENT_CL_BURNING | DYNENT_CL_WATERLOGGED;
constexpr uint16_t DYNENT_MAX_BURN_TIME = 30000;

const saveField_t noFields[] = {{0, SF_NONE}};

const saveMember_t dynEntClientMembers[] = {
    SAVE_INTS(DynEntityClient, physObjId, 1),      SAVE_INTS(DynEntityClient, flags, 1),
    SAVE_INTS(DynEntityClient, lightingHandle, 1), SAVE_INTS(DynEntityClient, health, 1),
    SAVE_INTS(DynEntityClient, burnTime, 1),       SAVE_INTS(DynEntityClient, fadeTime, 1),
};
const saveRecordDesc_t dynEntClientDesc =
    SAVE_DESC("DynEntityClient", DynEntityClient, dynEntClientMembers, noFields);
static_assert(sizeof(DynEntityClient) == 16, "the stored client record is 16 bytes");

const saveMember_t dynEntPoseMembers[] = {
    SAVE_FLOATS(DynEntityPose, pose.quat, 4),
    SAVE_FLOATS(DynEntityPose, pose.origin, 3),
    SAVE_FLOATS(DynEntityPose, radius, 1),
};
const saveRecordDesc_t dynEntPoseDesc =
    SAVE_DESC("DynEntityPose", DynEntityPose, dynEntPoseMembers, noFields);
static_assert(sizeof(DynEntityPose) == 32, "the stored pose is 32 bytes");

DynEntityCollType ClientCollType(int drawType)
{
    return static_cast<DynEntityCollType>(DYNENT_COLL_CLIENT_FIRST + drawType);
}

// Spawned models are never stored; the count written still holds them.
int StoredRecordCount(int drawType, uint16_t count)
{
    return drawType == DYNENT_DRAW_MODEL ? cm.originalDynEntCount : count;
}

bool AllFinite(const float* v, int n)
{
    for (int i = 0; i < n; ++i)
    {
        if (!std::isfinite(v[i]))
            return false;
    }
    return true;
}

// A unit quaternion as stored: what a save or a message writes is normalised, a zero one is no rotation.
bool IsRotation(const float* q)
{
    const float lengthSq = q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3];
    return lengthSq > 0.5f && lengthSq < 2.0f;
}

void WriteRecord(MemoryFile* memFile, const saveRecordDesc_t* desc, const void* src)
{
    uint8_t image[32];
    G_EncodeStructImage(desc, src, image);
    MemFile_WriteData(memFile, desc->size, image);
}

void ReadRecord(MemoryFile* memFile, const saveRecordDesc_t* desc, void* dest)
{
    uint8_t image[32];
    MemFile_ReadData(memFile, desc->size, image);
    G_DecodeStructImage(desc, image, dest);
}

uint16_t ReadCount(MemoryFile* memFile)
{
    uint8_t b[2];
    MemFile_ReadData(memFile, 2, b);
    return static_cast<uint16_t>(b[0] << 8 | b[1]);
}

// One draw type of a client save as read, before any of it reaches the level.
struct StoredDrawType
{
    uint16_t count = 0;
    std::vector<DynEntityClient> clients;
    std::vector<DynEntityPose> poses;
    std::vector<uint8_t> hasBody;
    std::vector<uint8_t> bodies; // PHYS_OBJ_SAVE_BYTES per entity with a body, in id order
};

// Reads and checks one draw type whole; any fault refuses the save with nothing changed yet.
void ReadStoredDrawType(MemoryFile* memFile, int drawType, StoredDrawType* stored)
{
    stored->count = ReadCount(memFile);
    const uint16_t live = cm.dynEntCount[ClientCollType(drawType)];
    if (drawType == DYNENT_DRAW_MODEL)
    {
        // The models written include the spawned ones the level had then; the placed ones never change.
        if (stored->count < cm.originalDynEntCount ||
            stored->count > cm.originalDynEntCount + DYNENT_SPARE_MODELS)
            G_SaveBad();
    }
    else if (stored->count != live)
        G_SaveBad();
    if (!stored->count)
        return;
    const int n = StoredRecordCount(drawType, stored->count);
    stored->clients.resize(size_t(n));
    stored->poses.resize(size_t(n));
    stored->hasBody.resize(size_t(n));
    for (DynEntityClient& client : stored->clients)
    {
        ReadRecord(memFile, &dynEntClientDesc, &client);
        if ((client.flags & ~DYNENT_CL_ALL_FLAGS) || client.burnTime > DYNENT_MAX_BURN_TIME)
            G_SaveBad();
    }
    for (DynEntityPose& pose : stored->poses)
    {
        ReadRecord(memFile, &dynEntPoseDesc, &pose);
        if (!AllFinite(pose.pose.quat, 4) || !IsRotation(pose.pose.quat) || !AllFinite(pose.pose.origin, 3) ||
            !AllFinite(&pose.radius, 1))
            G_SaveBad();
    }
    for (int id = 0; id < n; ++id)
    {
        uint8_t flag;
        MemFile_ReadData(memFile, 1, &flag);
        if (flag > 1)
            G_SaveBad();
        stored->hasBody[size_t(id)] = flag;
        if (flag)
        {
            const size_t at = stored->bodies.size();
            stored->bodies.resize(at + PHYS_OBJ_SAVE_BYTES);
            MemFile_ReadData(memFile, PHYS_OBJ_SAVE_BYTES, &stored->bodies[at]);
        }
    }
}

void TearDownDrawType(int drawType)
{
    const uint16_t live = cm.dynEntCount[ClientCollType(drawType)];
    const auto type = static_cast<DynEntityDrawType>(drawType);
    for (uint16_t id = 0; id < live; ++id)
    {
        DynEntityClient* client = DynEnt_GetClientEntity(id, type);
        DynEnt_DestroyPhysics(PHYS_WORLD_ENTITIES, DynEnt_GetEntityDef(id, type), client);
        if (client->flags & DYNENT_CL_ACTIVE)
            DynEntCl_UnlinkEntity(id, type);
    }
    DynEnt_ClearCollWorld(ClientCollType(drawType));
}

void ApplyDrawType(int drawType, const StoredDrawType& stored)
{
    const auto type = static_cast<DynEntityDrawType>(drawType);
    if (drawType == DYNENT_DRAW_MODEL)
        cm.dynEntCount[DYNENT_COLL_CLIENT_MODEL] = cm.originalDynEntCount;
    const int n = stored.count ? StoredRecordCount(drawType, stored.count) : 0;
    size_t body = 0;
    for (int i = 0; i < n; ++i)
    {
        const auto id = static_cast<uint16_t>(i);
        DynEntityDef* def = DynEnt_GetEntityDef(id, type);
        DynEntityClient* client = DynEnt_GetClientEntity(id, type);
        *client = stored.clients[size_t(i)];
        *DynEnt_GetClientPose(id, type) = stored.poses[size_t(i)];
        client->physObjId = 0;
        // The burn list is not saved, so no fire of the save's props is tracked after it: a prop kept
        // flagged could never be lit again.
        client->flags &= static_cast<uint16_t>(~DYNENT_CL_BURNING);
        if (stored.hasBody[size_t(i)])
        {
            client->physObjId =
                Phys_ObjLoadFromBytes(PHYS_WORLD_ENTITIES, &stored.bodies[body], create_gjk_geom(def, false));
            body += PHYS_OBJ_SAVE_BYTES;
            if (client->physObjId && def->physPreset && def->physPreset->gravityScale != 1.0f)
                Phys_ObjSetGravityScale(client->physObjId, def->physPreset->gravityScale);
        }
        if (!(client->flags & DYNENT_CL_LINKED))
            DynEntCl_UnlinkEntity(id, type);
    }
}

void RelinkDrawType(int drawType)
{
    const DynEntityCollType collType = ClientCollType(drawType);
    const auto type = static_cast<DynEntityDrawType>(drawType);
    DynEnt_ClearCollWorld(collType);
    const uint16_t live = cm.dynEntCount[collType];
    for (uint16_t id = 0; id < live; ++id)
    {
        DynEntityColl* coll = DynEnt_GetEntityColl(collType, id);
        coll->sector = 0;
        coll->nextEntInSector = 0;
        DynEntityClient* client = DynEnt_GetClientEntity(id, type);
        if (client->flags & DYNENT_CL_VISIBLE)
        {
            if (type == DYNENT_DRAW_MODEL)
                DynEntCl_LinkModel(id);
            else
                DynEntCl_LinkBrush(id);
            continue;
        }
        DynEntCl_UnlinkEntity(id, type);
        if (client->health > 0 && client->physObjId)
            DynEnt_DestroyPhysics(PHYS_WORLD_ENTITIES, DynEnt_GetEntityDef(id, type), client);
    }
}
// One line naming the client's props' poses by a hash of their bits, so that a save and its load in
// another process can be seen to hold the same scene.
void PrintPoses(const char* when)
{
    uint32_t hash = 2166136261u;
    int poses = 0;
    for (int drawType = 0; drawType < DYNENT_DRAW_COUNT; ++drawType)
    {
        const auto type = static_cast<DynEntityDrawType>(drawType);
        const uint16_t count = cm.dynEntCount[ClientCollType(drawType)];
        for (uint16_t id = 0; id < count; ++id)
        {
            const GfxPlacement& pose = DynEnt_GetClientPose(id, type)->pose;
            uint8_t bytes[7 * sizeof(float)];
            std::memcpy(bytes, pose.quat, 4 * sizeof(float));
            std::memcpy(bytes + 4 * sizeof(float), pose.origin, 3 * sizeof(float));
            for (const uint8_t byte : bytes)
                hash = (hash ^ byte) * 16777619u;
            ++poses;
        }
    }
    Com_Printf(CON_CHANNEL_SYSTEM, "props %s: %d poses, hash %08x\n", when, poses, hash);
}
} // namespace

void MSG_WritePosition(msg_t& msg, const float* v)
{
    for (int i = 0; i < 3; ++i)
        MSG_WriteBits(&msg, static_cast<int>(std::bit_cast<uint32_t>(v[i])), 32);
}

void MSG_ReadPosition(msg_t& msg, float* v)
{
    for (int i = 0; i < 3; ++i)
        v[i] = std::bit_cast<float>(static_cast<uint32_t>(MSG_ReadBits(&msg, 32)));
}

void MSG_WriteQuat(msg_t& msg, const float* q)
{
    // +1 and -1 both wrap to byte 0; a unit quaternion with one non-zero component survives that.
    for (int i = 0; i < 4; ++i)
        MSG_WriteByte(&msg, (MSG_FloatToInt(q[i] * 128.0f) + 128) & 0xFF);
}

void MSG_ReadQuat(msg_t& msg, float* q)
{
    for (int i = 0; i < 4; ++i)
        q[i] = static_cast<float>(MSG_ReadByte(&msg) - 128) * 0.0078125f;
    Vec4Normalize(q);
}

void DynEnt_WriteGameState(msg_t& msg)
{
    const int startSize = msg.cursize;
    for (int drawType = 0; drawType < DYNENT_DRAW_COUNT; ++drawType)
    {
        const auto type = static_cast<DynEntityDrawType>(drawType);
        const uint16_t count =
            type == DYNENT_DRAW_MODEL ? cm.originalDynEntCount : cm.dynEntCount[DYNENT_COLL_CLIENT_BRUSH];
        for (uint16_t id = 0; id < count; ++id)
        {
            const DynEntityClient* client = DynEnt_GetClientEntity(id, type);
            if (!(client->flags & DYNENT_CL_ACTIVE))
                continue;
            const DynEntityPose* pose = DynEnt_GetClientPose(id, type);
            const DynEntityDef* def = DynEnt_GetEntityDef(id, type);
            if (VecNCompareCustomEpsilon(pose->pose.origin, def->pose.origin, GAMESTATE_MOVE_EPSILON, 3))
                continue;
            MSG_WriteShort(&msg, DynEnt_GetClientAbsId(id, type));
            float origin[3] = {pose->pose.origin[0], pose->pose.origin[1], pose->pose.origin[2]};
            MSG_WritePosition(msg, origin);
            MSG_WriteQuat(msg, pose->pose.quat);
            if (!client->physObjId)
            {
                MSG_WriteBit0(&msg);
                continue;
            }
            MSG_WriteBit1(&msg);
            float linear[3];
            float angular[3];
            Phys_ObjGetVelocities(client->physObjId, linear, angular);
            MSG_WritePosition(msg, linear);
            MSG_WritePosition(msg, angular);
        }
    }
    MSG_WriteShort(&msg, -1);
    char text[96];
    std::snprintf(text, sizeof(text), "--\nDynEnt_WriteGameState wrote %i bytes\n--\n",
                  msg.cursize - startSize);
    Com_PrintMessage(CON_CHANNEL_DONT_FILTER, text, 0);
}

void DynEnt_ReadGameState(msg_t& msg, int localClientNum)
{
    for (;;)
    {
        const auto absId = static_cast<uint16_t>(MSG_ReadShort(&msg));
        if (absId == GAMESTATE_END || msg.overflowed)
            return;
        float origin[3];
        float quat[4];
        float linear[3] = {};
        float angular[3] = {};
        MSG_ReadPosition(msg, origin);
        MSG_ReadQuat(msg, quat);
        const bool hasPhysics = MSG_ReadBit(&msg) == 1;
        if (hasPhysics)
        {
            MSG_ReadPosition(msg, linear);
            MSG_ReadPosition(msg, angular);
        }
        // A cut message reads as -1s: none of it describes a prop.
        if (msg.overflowed)
            return;
        if (localClientNum != 0)
            continue;
        uint16_t id;
        DynEntityDrawType drawType;
        DynEnt_GetClientIdDrawType(absId, &id, &drawType);
        if (id >= cm.dynEntCount[DYNENT_COLL_CLIENT_FIRST + drawType])
        {
            Com_DPrintf(CON_CHANNEL_CLIENT,
                        "DynEnt_ReadGameState: dropped the record of prop %i: no such prop\n", absId);
            continue;
        }
        // Four bytes of 128 read as no rotation at all, which no body can take.
        if (!AllFinite(origin, 3) || !AllFinite(linear, 3) || !AllFinite(angular, 3) || !IsRotation(quat))
        {
            Com_DPrintf(CON_CHANNEL_CLIENT, "DynEnt_ReadGameState: dropped the record of prop %i: no pose\n",
                        absId);
            continue;
        }
        DynEntityPose* pose = DynEnt_GetClientPose(id, drawType);
        std::memcpy(pose->pose.origin, origin, sizeof(origin));
        std::memcpy(pose->pose.quat, quat, sizeof(quat));
        DynEntityClient* client = DynEnt_GetClientEntity(id, drawType);
        if (hasPhysics && !client->physObjId)
            DynEntCl_CreatePhysObj(DynEnt_GetEntityDef(id, drawType), client, &pose->pose);
        // A body the prop already has is placed at the pose too: the frame step draws the prop where its
        // body is, so a body left where it was would take the prop back there. A record without
        // velocities was at rest.
        if (client->physObjId)
        {
            Phys_ObjSetOrientation(client->physObjId, origin, quat);
            Phys_ObjSetVelocity(client->physObjId, linear);
            Phys_ObjSetAngularVelocity(client->physObjId, angular);
        }
    }
}

void CG_SaveDynEntities(int localClientNum, MemoryFile* memFile)
{
    if (localClientNum != 0)
        return;
    for (int drawType = 0; drawType < DYNENT_DRAW_COUNT; ++drawType)
    {
        const auto type = static_cast<DynEntityDrawType>(drawType);
        const uint16_t count = cm.dynEntCount[ClientCollType(drawType)];
        const uint8_t countBytes[2] = {static_cast<uint8_t>(count >> 8), static_cast<uint8_t>(count)};
        MemFile_WriteData(memFile, 2, countBytes);
        if (!count)
            continue;
        const int n = StoredRecordCount(drawType, count);
        for (int id = 0; id < n; ++id)
            WriteRecord(memFile, &dynEntClientDesc, DynEnt_GetClientEntity(static_cast<uint16_t>(id), type));
        for (int id = 0; id < n; ++id)
            WriteRecord(memFile, &dynEntPoseDesc, DynEnt_GetClientPose(static_cast<uint16_t>(id), type));
        for (int id = 0; id < n; ++id)
        {
            const int physObjId = DynEnt_GetClientEntity(static_cast<uint16_t>(id), type)->physObjId;
            const uint8_t flag = physObjId ? 1 : 0;
            MemFile_WriteData(memFile, 1, &flag);
            if (physObjId)
                Phys_ObjSave(physObjId, memFile);
        }
    }
    PrintPoses("in the save");
}

void CG_LoadDynEntities(int localClientNum, MemoryFile* memFile)
{
    if (localClientNum != 0)
        return;
    // The whole stream is read and checked before the level is touched: a refused save leaves it as it was.
    StoredDrawType stored[DYNENT_DRAW_COUNT];
    for (int drawType = 0; drawType < DYNENT_DRAW_COUNT; ++drawType)
        ReadStoredDrawType(memFile, drawType, &stored[drawType]);

    for (int drawType = 0; drawType < DYNENT_DRAW_COUNT; ++drawType)
        TearDownDrawType(drawType);
    DynEnt_ResetBurning();
    for (int drawType = 0; drawType < DYNENT_DRAW_COUNT; ++drawType)
        ApplyDrawType(drawType, stored[drawType]);
    for (int drawType = 0; drawType < DYNENT_DRAW_COUNT; ++drawType)
    {
        const auto type = static_cast<DynEntityDrawType>(drawType);
        const uint16_t live = cm.dynEntCount[ClientCollType(drawType)];
        for (uint16_t id = 0; id < live; ++id)
        {
            if (DynEnt_GetClientEntity(id, type)->physObjId)
                DynEnt_SetupConstraints(DynEnt_GetEntityDef(id, type));
        }
    }
    for (int drawType = 0; drawType < DYNENT_DRAW_COUNT; ++drawType)
        RelinkDrawType(drawType);
    DynEntCl_ResetSpareSlots();
    PrintPoses("from the save");
}

void DynEnt_SaveEntities(MemoryFile*) {}
void DynEnt_LoadEntities(MemoryFile*) {}
