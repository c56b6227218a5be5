// The IK imports: console variables, bone lookups, the bones the skeleton must compute for IK, which
// objects get IK, the entity's state and transform, and the rules that fade each layer in and out.
#include "ik/ik_import.h"

#include "anim/dobj.h"
#include "bgame/bg_public.h"
#include "cgame/cg_ik.h"
#include "cgame/cg_local.h"
#include "core/common.h"
#include "core/dvar.h"
#include "core/q_angles.h"
#include "game/g_local.h"
#include "script/scr_stringlist.h"

#include <cstring>

const dvar_s* ik_enable;
const dvar_s* wiiIkEnabled;
const dvar_s* wiiAdsIkEnabled;
const dvar_s* wiiIkTest;
const dvar_s* ik_optimization;
const dvar_s* ik_pelvis_test;
const dvar_s* ik_hand_test;
const dvar_s* ik_enable_player_terrain;
const dvar_s* ik_enable_ai_terrain;

const IKBoneNames minBoneExtents[4] = {IKBONE_LHAND, IKBONE_RHAND, IKBONE_RWEAPON, IKBONE_NONE};

namespace
{
const char* const ikImportBoneStrings[IKBONE_COUNT] = {
    "tag_view",      "tag_torso",  "j_shoulder_le", "j_elbow_le", "j_wrist_le",
    "j_shoulder_ri", "j_elbow_ri", "j_wrist_ri",    "tag_weapon",
};
uint16_t ikImportBoneStringVars[IKBONE_COUNT];

constexpr uint16_t IK_DVAR_FLAGS = 0x4080;
constexpr int IK_ENTITY_FIRST = 2048;
constexpr int IK_ENTITY_LAST = 2175;

const DObj_s* Obj(const IKState* state)
{
    return (const DObj_s*)state->model;
}

bool HasBit(const int* bits, int b)
{
    return (bits[b >> 5] & (int)(0x80000000u >> (b & 31))) != 0;
}

void EnsureIKSystem()
{
    if (!ikSystem.bInitialized)
        IK_InitSystem();
}

// The server entity of a number, or null outside the server's entities.
const gentity_s* ServerEntity(int entNum)
{
    return entNum >= 0 && entNum < MAX_GENTITIES ? &g_entities[entNum] : nullptr;
}

// The entity state the imports read: the server entity's for a server object, else the client game's
// predicted player or client entity. An entity that does not exist reads as an empty state.
const entityState_s* IKImport_GetEntityState(const IKState* state, int entNum)
{
    static const entityState_s none{};
    if (entNum < 0)
        entNum = state->entityNum;
    if (IKImport_IsServer(state))
    {
        const gentity_s* ent = ServerEntity(entNum);
        return ent ? &ent->s : &none;
    }
    if (!cgArray)
        return &none;
    if (entNum == cgArray->predictedPlayerState.clientNum)
        return &cgArray->predictedPlayerEntity.nextState;
    const centity_s* cent = CG_EntityByNumber(IKImport_GetLocalClientIndex(state), entNum);
    return cent ? &cent->nextState : &none;
}
} // namespace

static constexpr DvarTableRow s_ikDvars[] = {
    Dvar_BoolRow(&ik_enable, "ik_enable", true, IK_DVAR_FLAGS, "Turn on/off IK"),
    Dvar_BoolRow(&wiiIkEnabled, "wiiIkEnabled", true, IK_DVAR_FLAGS, "Turn on/off Wii IK"),
    Dvar_BoolRow(&wiiAdsIkEnabled, "wiiAdsIkEnabled", false, IK_DVAR_FLAGS, "Turn on/off Wii IK in ADS"),
    Dvar_BoolRow(&wiiIkTest, "wiiIkTest", false, IK_DVAR_FLAGS,
                 "Use current IK dvar values instead of WeapDef values"),
    Dvar_BoolRow(&ik_optimization, "ik_optimization", true, IK_DVAR_FLAGS, "Turn on/off IK optimizations"),
    Dvar_BoolRow(&ik_pelvis_test, "ik_pelvis_test", false, IK_DVAR_FLAGS, "Turn on/off IK pelvis test"),
    Dvar_BoolRow(nullptr, "ik_foot_test", false, IK_DVAR_FLAGS, "Turn on/off IK foot test"),
    Dvar_BoolRow(&ik_hand_test, "ik_hand_test", false, IK_DVAR_FLAGS, "Turn on/off IK hand test"),
    Dvar_BoolRow(nullptr, "ik_left_hand_lerp_test", false, IK_DVAR_FLAGS, "Turn on/off left-hand lerp test"),
    Dvar_BoolRow(nullptr, "ik_right_hand_lerp_test", false, IK_DVAR_FLAGS,
                 "Turn on/off right-hand lerp test"),
    Dvar_BoolRow(nullptr, "ik_enable_player_hand", false, IK_DVAR_FLAGS, "Turn on/off player hand IK"),
    Dvar_BoolRow(&ik_enable_player_terrain, "ik_enable_player_terrain", true, IK_DVAR_FLAGS,
                 "Turn on/off player terrain IK"),
    Dvar_BoolRow(nullptr, "ik_enable_ai_hand", false, IK_DVAR_FLAGS, "Turn on/off AI hand IK"),
    Dvar_BoolRow(&ik_enable_ai_terrain, "ik_enable_ai_terrain", true, IK_DVAR_FLAGS,
                 "Turn on/off AI terrain IK"),
};

void IKImport_InitVars()
{
    Dvar_RegisterTable(s_ikDvars);
}

bool IKImport_GetVar_IK_Enable()
{
    return ik_enable && ik_enable->current.enabled;
}

bool IKImport_GetVar_IK_Optimization()
{
    return ik_optimization && ik_optimization->current.enabled;
}

bool IKImport_GetVar_IK_Pelvis_Test()
{
    return ik_pelvis_test->current.enabled;
}

bool IKImport_GetVar_IK_Hand_Test()
{
    return ik_hand_test->current.enabled;
}

void IKImport_GetBoneStrings(char** out)
{
    for (int bone = 0; bone < IKBONE_COUNT; ++bone)
    {
        ikImportBoneStringVars[bone] =
            (uint16_t)Scr_AllocString(ikImportBoneStrings[bone], 1, SCRIPTINSTANCE_SERVER);
        out[bone] = (char*)ikImportBoneStrings[bone];
    }
}

// A tag found only in an attached model counts as absent.
bool IKImport_GetBoneLookups(IKState* state, IKBoneNames bone)
{
    const DObj_s* obj = Obj(state);
    unsigned char index = 254;
    if (!obj->numModels || !DObjGetBoneIndex(obj, ikImportBoneStringVars[bone], &index) ||
        index >= obj->models[0]->numBones)
        return false;
    state->objBoneToIKBone[index] = (uint8_t)(bone + 1);
    state->ikBoneToObjBone[bone] = index;
    return true;
}

int IKImport_CalcAnimatedIKBonesBits(IKState* state)
{
    state->animatedIKBonesBits = 0;
    for (int bone = 0; bone < IKBONE_COUNT; ++bone)
        if (HasBit(Obj(state)->skel.partBits.anim, state->ikBoneToObjBone[bone]))
            state->animatedIKBonesBits |= (int)(0x80000000u >> bone);
    return 1;
}

void IKImport_RecurseSetIKPartBits(const DObj_s* obj, int boneIndex, int* partBits)
{
    const XModel* model = obj->models[0];
    // Each step goes to a lower bone number, so the walk ends at a root bone.
    for (;;)
    {
        partBits[boneIndex >> 5] |= (int)(0x80000000u >> (boneIndex & 31));
        if (boneIndex < model->numRootBones)
            return;
        int parent = boneIndex - model->parentList[boneIndex - model->numRootBones];
        if (parent >= boneIndex || parent < 0)
            return;
        boneIndex = parent;
    }
}

void IKImport_SetIKPartBits(const DObj_s* obj, int* partBits)
{
    EnsureIKSystem();
    if (!ikStates || !IKImport_GetVar_IK_Enable() || !obj->numModels)
        return;
    unsigned char* model = (unsigned char*)obj;
    IKState* state = IK_GetIKStateForEntity(obj->entnum - 1, model);
    if (!state)
        state = IK_CreateIKForEntity(obj->entnum - 1, model);
    if (!state->isIKModel)
        return;
    for (const IKBoneNames* bone = minBoneExtents; *bone != IKBONE_NONE; ++bone)
    {
        int b = state->ikBoneToObjBone[*bone];
        if (b < obj->models[0]->numBones)
            IKImport_RecurseSetIKPartBits(obj, b, partBits);
    }
}

bool IKImport_CheckIKPartBits(const IKState* state)
{
    return state->isIKModel != 0;
}

// Only a view model can start the IK system, so objects of code that runs without script strings
// (tools, readers) never do.
bool IKImport_IsIKEntity(const DObj_s* obj)
{
    if (!obj->numModels || obj->entnum < IK_ENTITY_FIRST + 1 || obj->entnum > IK_ENTITY_LAST + 1)
        return false;
    EnsureIKSystem();
    return IKImport_GetVar_IK_Enable();
}

int IKImport_GetDObjIKStateIndex(const unsigned char* model)
{
    return DObjGetIKStateIndex((const DObj_s*)model);
}

void IKImport_SetDObjIKStateIndex(unsigned char* model, int index)
{
    DObjSetIKStateIndex((DObj_s*)model, index);
}

bool IKImport_IsServer(const IKState* state)
{
    return DObjIsServer(Obj(state));
}

bool IKImport_IsServerModel(const unsigned char* model)
{
    return DObjIsServer((const DObj_s*)model);
}

bool IKImport_IsLocalClient(const IKState* state)
{
    return DObjIsLocalPlayer(Obj(state));
}

int IKImport_GetLocalClientIndex(const IKState* state)
{
    return DObjGetLocalClientIndex(Obj(state));
}

int IKImport_GetLocalClientIndexForModel(const unsigned char* model)
{
    return DObjGetLocalClientIndex((const DObj_s*)model);
}

bool IKImport_IsClient(const IKState* state)
{
    return state->entityNum < 1;
}

int IKImport_GetFrameNum()
{
    return com_frameNumber;
}

const LerpEntityState* IKImport_GetLerpEntityState(const IKState* state, int entNum)
{
    return &IKImport_GetEntityState(state, entNum)->lerp;
}

void IKImport_GetEntityXform(IKState* state)
{
    // An entity that is not there leaves the transform as it was.
    const float* origin;
    const float* yawSource;
    if (IKImport_IsServer(state))
    {
        const gentity_s* ent = ServerEntity(state->entityNum);
        if (!ent || !ent->r.inuse)
            return;
        origin = ent->r.currentOrigin;
        yawSource = ent->r.currentAngles;
        if (ent->client)
            std::memcpy(state->angles, ent->client->ps.viewangles, sizeof(state->angles));
    }
    else if (!cgArray)
        return;
    else if (IKImport_IsLocalClient(state) && cgArray->predictedPlayerState.clientNum == state->entityNum)
    {
        origin = cgArray->predictedPlayerEntity.pose.origin;
        yawSource = cgArray->predictedPlayerEntity.pose.angles;
        std::memcpy(state->angles, cgArray->predictedPlayerState.viewangles, sizeof(state->angles));
    }
    else
    {
        const centity_s* cent = CG_EntityByNumber(IKImport_GetLocalClientIndex(state), state->entityNum);
        if (!cent)
            return;
        origin = cent->pose.origin;
        yawSource = cent->pose.angles;
        const clientInfo_t& player = cgArray->bgs.clientinfo[0];
        if (state->entityNum == 0 && player.infoValid)
            std::memcpy(state->angles, player.playerAngles, sizeof(state->angles));
    }
    std::memcpy(state->origin, origin, sizeof(state->origin));
    const float yaw[3] = {0, yawSource[1], 0};
    float axis[3][3];
    AnglesToAxis(yaw, axis);
    for (int r = 0; r < 3; ++r)
    {
        for (int c = 0; c < 3; ++c)
            state->entityXform[r][c] = axis[r][c];
        state->entityXform[r][3] = 0;
        state->entityXform[3][r] = origin[r];
    }
    state->entityXform[3][3] = 1;
}

bool IKImport_IsMountedTurret(const IKState* state)
{
    return (IKImport_GetLerpEntityState(state, -1)->eFlags & EF_TURRET_ACTIVE) != 0;
}

bool IKImport_IsFiring(const IKState* state)
{
    const entityState_s* es = IKImport_GetEntityState(state, -1);
    if (es->lerp.eFlags & EF_TURRET_ACTIVE)
        es = IKImport_GetEntityState(state, es->otherEntityNum);
    return (es->lerp.eFlags & EF_FIRING) != 0;
}

bool IKImport_BypassTerrainMapping(const IKState* state)
{
    int e = state->entityNum;
    if (e > 1023)
        return true;
    if (e == 0)
        return !ik_enable_player_terrain->current.enabled;
    return !ik_enable_ai_terrain->current.enabled;
}

bool IKImport_ConditionLayerTest(bool condition, IKLayerNames layer, const IKLayerNames* list, int count)
{
    for (int i = 0; i < count; ++i)
        if (list[i] == layer)
            return true;
    return false;
}

float IKImport_GetLayerLerp(IKState* state, IKLayerNames layer, float lerpTime)
{
    ikLerpInfo_t* info = &state->lerpInfo[layer];
    if (info->lastUpdateTime == state->timeMS)
        return info->lerp;
    float dt = (float)(state->timeMS - info->lastUpdateTime) * 0.001f;
    info->lastUpdateTime = state->timeMS;
    if (dt > 1.0f || dt < 0.0f)
        info->lerp = 0.0f;
    if (dt < 0.0f)
        dt = 0.0f;
    const LerpEntityState* les = IKImport_GetLerpEntityState(state, -1);
    int eFlags = les->eFlags;

    static const IKLayerNames vehicleList[] = {IKLAYER_VEHICLE_GUNNER_OFFSET};
    static const IKLayerNames turretList[] = {IKLAYER_TERRAIN_MAPPING, IKLAYER_TURRET_FIRING};
    static const IKLayerNames proneList[] = {IKLAYER_PLAYER_CONTROLLERS, IKLAYER_WII_HANDS};
    bool gunner = layer == IKLAYER_VEHICLE_GUNNER_OFFSET;
    bool vehicle = gunner ? (eFlags & EF_VEHICLE_ACTIVE) && !(eFlags & EF_VEHICLE_TRANSITION)
                          : (eFlags & (EF_VEHICLE_ACTIVE | EF_VEHICLE_TRANSITION)) != 0;
    // A player the server game keeps under the state's number holds the IK off while he reloads.
    bool reloading = false;
    if (const gentity_s* ent = ServerEntity(state->entityNum); ent && ent->client)
    {
        const int weaponState = ent->client->ps.weaponstate;
        reloading = weaponState >= WEAPON_RELOADING && weaponState <= WEAPON_RELOAD_END;
    }
    struct Rule
    {
        bool condition;
        const IKLayerNames* list;
        int count;
    } rules[] = {
        {(eFlags & EF_IK_CULLED) != 0, nullptr, 0},
        {vehicle, vehicleList, 1},
        {(eFlags & EF_TURRET_ACTIVE) != 0, turretList, 2},
        {(eFlags & EF_PRONE) != 0, proneList, 2},
        {reloading, nullptr, 0},
    };
    bool on = !gunner;
    for (const Rule& rule : rules)
    {
        bool listed = IKImport_ConditionLayerTest(rule.condition, layer, rule.list, rule.count);
        if (gunner)
            on = on || (rule.condition && listed);
        else
            on = on && (!rule.condition || listed);
    }
    switch (layer)
    {
    case IKLAYER_PELVIS_TEST:
        on = on && IKImport_GetVar_IK_Pelvis_Test();
        break;
    case IKLAYER_TERRAIN_MAPPING:
        on = on && !IKImport_BypassTerrainMapping(state);
        break;
    case IKLAYER_HAND_TEST:
        on = on && IKImport_GetVar_IK_Hand_Test();
        break;
    case IKLAYER_LEFT_HAND_ON_GUN:
    case IKLAYER_RIGHT_HAND_ON_GUN:
        on = IKImport_GetVar_IK_Hand_Test();
        break;
    case IKLAYER_TURRET_FIRING:
        on = on && IKImport_IsMountedTurret(state) && IKImport_IsFiring(state);
        break;
    case IKLAYER_CROUCH_ACTIVE:
        on = (eFlags & EF_CROUCHING) != 0;
        break;
    case IKLAYER_PLAYER_CONTROLLERS:
        on = on && IKImport_IsClient(state);
        break;
    default:
        break;
    }
    if (les->pos.trType >= TR_RAGDOLL && les->pos.trType <= TR_RAGDOLL_INTERPOLATE)
    {
        lerpTime = 0.1f;
        on = false;
    }
    if (lerpTime != 0.0f)
    {
        info->lerp += on ? dt / lerpTime : -dt / lerpTime;
        info->lerp = info->lerp < 0.0f ? 0.0f : info->lerp > 1.0f ? 1.0f : info->lerp;
    }
    else
        info->lerp = on ? 1.0f : 0.0f;
    info->goalState = on;
    return info->lerp;
}
