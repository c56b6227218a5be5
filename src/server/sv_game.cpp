// The server's services to the game module, and the skeleton memory the server's animated objects
// share within one server step.
#include "server/sv_game.h"

#include "anim/dobj.h"
#include "anim/xanim_copy.h"
#include "anim/xanim_time.h"
#include "anim/xmodel_trace.h"
#include "client/client.h"
#include "collision/collision.h"
#include "collision/sv_world.h"
#include "core/com_dobj.h"
#include "core/com_print.h"
#include "core/common.h"
#include "core/dvar.h"
#include "core/hunk.h"
#include "core/q_shared.h"
#include "game/g_server.h"
#include "server/sv_world_data.h"

#include <cstdint>

// Answers the game module's requests by turning client numbers and entities into the server's own
// records and passing the work on. Client requests go through SV_GameClient and object requests
// through SV_EntityDObj; both give null when there is nothing to act on, and the callers then do
// nothing or return a neutral value. Skeletons come from one fixed buffer with a moving position
// in sv, and sv.skelTimeStamp tells which of them belong to the current step.
// SV_ResetSkeletonCache starts a new step, after which blocks handed out earlier may be
// overwritten.
int gameInitialized;

namespace
{
constexpr int CS_MAPCENTER = 12;
// The two round contact shapes an entity may stand for instead of its collision model.
constexpr uint16_t SVF_CONTACT_CYLINDER = 0x20;
constexpr uint16_t SVF_CONTACT_OUTSIDE_CYLINDER = 0x40;
constexpr float CONTACT_OUTSIDE_INSET = 64.0f;
// "No bone cached yet" for the bone index lookup.
constexpr unsigned char BONE_INDEX_UNCACHED = 254;

// The skeletons of one server step ("g_sv_skel_memory"); blocks are handed out from the start in 16-byte
// steps and taken back all at once when the step ends.
alignas(16) char g_sv_skel_memory[SV_SKEL_MEMORY_SIZE];
// Null until the first reset or the first allocation, whichever comes first; both set it.
char* g_sv_skel_memory_start;

// The tests run left to right, so sv_maxclients is known to be non-null before its value is read.
// Null covers a negative number, one past the limit, and a time when no slots are allocated.
client_t* SV_GameClient(int clientNum)
{
    if (clientNum < 0 || !svs.clients || !sv_maxclients || clientNum >= sv_maxclients->current.integer)
        return nullptr;
    return &svs.clients[clientNum];
}

DObj_s* SV_EntityDObj(gentity_s* ent)
{
    return Com_GetServerDObj(SV_GEntityState(ent)->number);
}

// Rounds up to a multiple of 16 by adding 15 and clearing the low four bits. The move is at most
// 15 bytes, which the 16 bytes held back in SV_SKEL_MEMORY_USABLE cover.
char* SV_SkelMemoryStart()
{
    return reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(g_sv_skel_memory) + 15) & ~uintptr_t(15));
}
} // namespace

// The game's client records are larger than a playerState_s, so the step is sv.gameClientSize
// bytes: number 2 lies 2 * gameClientSize bytes in. The cast holds as long as the player state is
// at the very start of each record.
playerState_s* SV_GameClientNum(int num)
{
    return reinterpret_cast<playerState_s*>(reinterpret_cast<uint8_t*>(sv.gameClients) +
                                            (ptrdiff_t)sv.gameClientSize * num);
}

void SV_GameSendServerCommand(int clientNum, svscmd_type type, const char* text)
{
    if (clientNum == -1)
    {
        // The text travels as an argument of "%s", so a percent sign inside it is not taken for a
        // format directive.
        SV_SendServerCommand(nullptr, type, "%s", text);
        return;
    }
    if (client_t* cl = SV_GameClient(clientNum))
        SV_SendServerCommand(cl, type, "%s", text);
}

void SV_GameDropClient(int clientNum, const char* reason)
{
    if (client_t* cl = SV_GameClient(clientNum))
        SV_DropClient(cl, reason, true);
}

// Keeps the exact floats for the server and a text form in a config string. %g writes six
// significant digits, so 1234.5678 becomes "1234.57" and a reader of the string may see a slightly
// different centre from SV_GetMapCenter.
void SV_SetMapCenter(const float* mapCenter)
{
    svs.mapCenter[0] = mapCenter[0];
    svs.mapCenter[1] = mapCenter[1];
    svs.mapCenter[2] = mapCenter[2];
    char text[96];
    Com_sprintf(text, sizeof(text), "%g %g %g", mapCenter[0], mapCenter[1], mapCenter[2]);
    SV_SetConfigstring(CS_MAPCENTER, text);
}

const float* SV_GetMapCenter()
{
    return svs.mapCenter;
}

void SV_SetBrushModel(gentity_s* ent)
{
    // Bounds and contents are taken from the model before SV_LinkEntity runs, so the entity is
    // linked with its new extent. The brush model index must already be in the entity state.
    entityShared_t* r = SV_GEntityShared(ent);
    const auto model = static_cast<unsigned int>(SV_GEntityState(ent)->index.brushmodel);
    CM_ModelBounds(model, r->mins, r->maxs);
    r->bmodel = 1;
    r->contents = CM_ContentsOfModel(model);
    SV_LinkEntity(ent);
}

bool SV_EntityContact(const float* mins, const float* maxs, gentity_s* gEnt)
{
    const entityShared_t* r = SV_GEntityShared(gEnt);
    const float* origin = r->currentOrigin;
    if (!(r->svFlags & (SVF_CONTACT_CYLINDER | SVF_CONTACT_OUTSIDE_CYLINDER)))
    {
        static const float zero[3] = {};
        trace_t trace;
        // Start and end are both zero, so the box does not move and startsolid alone says whether
        // it overlaps the model. The mask -1 has all bits set and so excludes no contents.
        CM_TransformedBoxTraceExternal(&trace, zero, zero, mins, maxs,
                                       SV_ClipHandleForEntity(SV_SvEntityForGentity(gEnt)), -1, origin,
                                       r->currentAngles);
        return trace.startsolid;
    }
    if (r->svFlags & SVF_CONTACT_CYLINDER)
    {
        // The cylinder stands on the entity's origin and is r->maxs[2] high. Boxes that just meet
        // its top or bottom do not count as contact.
        if (maxs[2] <= origin[2] || mins[2] >= origin[2] + r->maxs[2])
            return false;
    }
    const float centre[2] = {(mins[0] + maxs[0]) * 0.5f, (mins[1] + maxs[1]) * 0.5f};
    // Adds the box's half width in x to the entity's radius, which reduces the test to the
    // distance between two centres. With r->maxs[0] = 200 and a box 30 wide, the radius is 215:
    // the plain cylinder reports contact closer than 215, the outside form from 215 - 64 = 151
    // outwards. Squares are compared to avoid a square root.
    float radius = r->maxs[0] + (maxs[0] - centre[0]);
    const float dx = origin[0] - centre[0];
    const float dy = origin[1] - centre[1];
    const float distSq = dx * dx + dy * dy;
    // Tested first, so an entity with both flags behaves as the plain cylinder. The outside form
    // has no height test.
    if (r->svFlags & SVF_CONTACT_CYLINDER)
        return distSq < radius * radius;
    radius -= CONTACT_OUTSIDE_INSET;
    return distSq >= radius * radius;
}

void SV_GetUsercmd(int clientNum, usercmd_s* cmd)
{
    *cmd = svs.clients[clientNum].lastUsercmd;
}

void SV_SetUsercmdButtonsWeapons(int localClientNum, int buttons, int weapon, int offHandIndex)
{
    CL_SetUsercmdButtonsWeapons(localClientNum, buttons, weapon, offHandIndex);
}

void SV_SetUsercmdWeapon_Buddy(int localClientNum, int weapon)
{
    CL_SetUsercmdWeapon_Buddy(localClientNum, weapon);
}

void* SV_AllocXModelPrecache(int size)
{
    return Hunk_AllocInternal(size);
}

void* SV_AllocXModelPrecacheColl(int size)
{
    return Hunk_AllocInternal(size);
}

XModel* SV_XModelGet(const char* name)
{
    return XModelPrecache(name, SV_AllocXModelPrecache, SV_AllocXModelPrecacheColl);
}

void SV_DObjDumpInfo(gentity_s* ent)
{
    if (!Dvar_IntValue(com_developer))
        return;
    if (const DObj_s* obj = SV_EntityDObj(ent))
        DObjDumpInfo(obj);
    else
        Com_Printf(CON_CHANNEL_SERVER, "no model.\n");
}

void SV_ResetSkeletonCache()
{
    // Zero is skipped when the counter wraps, because a freshly cleared sv holds 0 and no live
    // step may share that stamp.
    if (!++sv.skelTimeStamp)
        sv.skelTimeStamp = 1;
    // The high-water mark has to be taken before the position goes back to 0.
    if (sv.skelMemPos > sv.maxSkelMemPos)
        sv.maxSkelMemPos = sv.skelMemPos;
    g_sv_skel_memory_start = SV_SkelMemoryStart();
    sv.skelMemPos = 0;
}

void* SV_AllocSkelMemory(unsigned int size)
{
    // Rounds up to 16 so that the next block stays aligned: 100 becomes 112, and 112 stays 112.
    const unsigned int rounded = (size + 15) & ~15u;
    // Such a request would not fit even an empty buffer, so starting over could not help it.
    if (rounded > static_cast<unsigned int>(SV_SKEL_MEMORY_USABLE))
        Com_Error(ERR_DROP, "SV_AllocSkelMemory: %u bytes do not fit the skeleton memory of %i bytes", size,
                  SV_SKEL_MEMORY_USABLE);
    if (!g_sv_skel_memory_start)
        g_sv_skel_memory_start = SV_SkelMemoryStart();
    char* block = g_sv_skel_memory_start + sv.skelMemPos;
    sv.skelMemPos += static_cast<int>(rounded);
    // Example: at position 130960 a request of 112 reaches 131072, past the usable 131056. The
    // cache is reset, the request gets the start of the buffer and the position becomes 112. Any
    // allocation can therefore reuse memory handed out earlier in the same step, so don't hold a
    // skeleton pointer across one.
    if (sv.skelMemPos > SV_SKEL_MEMORY_USABLE)
    {
        static int warnedStamp;
        if (warnedStamp != sv.skelTimeStamp)
        {
            Com_PrintWarning(CON_CHANNEL_SERVER, "WARNING: SV_SKEL_MEMORY_SIZE exceeded\n");
            warnedStamp = sv.skelTimeStamp;
        }
        // Every skeleton of the step is given up; the ones still needed are built again.
        SV_ResetSkeletonCache();
        block = g_sv_skel_memory_start;
        sv.skelMemPos = static_cast<int>(rounded);
    }
    return block;
}

int SV_DObjCreateSkelForBone(DObj_s* obj, int boneIndex)
{
    if (DObjSkelExists(obj, sv.skelTimeStamp))
        return DObjSkelIsBoneUpToDate(obj, boneIndex);
    char* memory =
        static_cast<char*>(SV_AllocSkelMemory(static_cast<unsigned int>(DObjGetAllocSkelSize(obj))));
    // The stamp must be read after the allocation, which may have reset the cache and moved it on;
    // a skeleton marked with the earlier stamp would already count as out of date.
    DObjCreateSkel(obj, memory, sv.skelTimeStamp);
    return 0;
}

int SV_DObjCreateSkelForBones(DObj_s* obj, int* partBits)
{
    if (DObjSkelExists(obj, sv.skelTimeStamp))
        return DObjSkelAreBonesUpToDate(obj, partBits);
    char* memory =
        static_cast<char*>(SV_AllocSkelMemory(static_cast<unsigned int>(DObjGetAllocSkelSize(obj))));
    DObjCreateSkel(obj, memory, sv.skelTimeStamp);
    return 0;
}

int SV_DObjUpdateServerTime(gentity_s* ent, float dtime, int notify)
{
    DObj_s* obj = SV_EntityDObj(ent);
    return obj ? DObjUpdateServerInfo(obj, dtime, notify) : 0;
}

void SV_DObjInitServerTime(gentity_s* ent, float dtime)
{
    if (DObj_s* obj = SV_EntityDObj(ent))
        DObjInitServerTime(obj, dtime);
}

int SV_DObjGetBoneIndex(gentity_s* ent, unsigned int boneName)
{
    const DObj_s* obj = SV_EntityDObj(ent);
    if (!obj)
        return -1;
    unsigned char index = BONE_INDEX_UNCACHED;
    // The index is a byte, seeded with the uncached marker so that the lookup does not take it for
    // a known bone. A missing bone gives -1, the same as a missing object.
    return DObjGetBoneIndex(obj, boneName, &index) ? index : -1;
}

DObjAnimMat* SV_DObjGetMatrixArray(gentity_s* ent)
{
    return SV_DObjGetRotTransArray(ent);
}

DObjAnimMat* SV_DObjGetRotTransArray(gentity_s* ent)
{
    const DObj_s* obj = SV_EntityDObj(ent);
    return obj ? DObjGetRotTransArray(obj) : nullptr;
}

int SV_DObjSetRotTransIndex(gentity_s* ent, const int* partBits, int boneIndex)
{
    DObj_s* obj = SV_EntityDObj(ent);
    return obj ? DObjSetRotTransIndex(obj, partBits, boneIndex) : 0;
}

void SV_DObjGetBounds(gentity_s* ent, float* mins, float* maxs)
{
    if (const DObj_s* obj = SV_EntityDObj(ent))
        DObjGetBounds(obj, mins, maxs);
}

XAnimTree_s* SV_DObjGetTree(gentity_s* ent)
{
    const DObj_s* obj = SV_EntityDObj(ent);
    return obj ? DObjGetTree(obj) : nullptr;
}

bool SV_DObjExists(gentity_s* ent)
{
    return SV_EntityDObj(ent) != nullptr;
}

void SV_DObjDisplayAnim(gentity_s* ent, const char* header)
{
    if (const DObj_s* obj = SV_EntityDObj(ent))
        DObjDisplayAnim(obj, header);
}

int SV_GetGuid(int clientNum)
{
    const client_t* cl = SV_GameClient(clientNum);
    return cl ? cl->guid : 0;
}

bool SV_IsLocalClient(int clientNum)
{
    const client_t* cl = SV_GameClient(clientNum);
    return cl && NET_IsLocalAddress(cl->header.netchan.remoteAddress);
}

// Console commands reach the game just while the level runs; during a spawn the state is
// SS_LOADING and the result is 0 without a call.
int SV_GameCommand()
{
    return sv.state == SS_GAME ? ConsoleCommand() : 0;
}

int SV_GetCheckSum()
{
    return sv.checksum;
}

const char* SV_Archived_Dvar_GetVariantString(const char* dvarName)
{
    return Dvar_GetVariantString(dvarName);
}
