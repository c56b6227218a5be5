// The client game's small services that other subsystems call: vision-set names and switches, the pad
// hooks of kill-cam and spectator input, the lagometer, game messages and local-player queries.
#include "cgame/cg_services.h"

#include "bgame/bg_weapons.h"
#include "cgame/cg_db.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_ik.h"
#include "cgame/cg_local.h"
#include "cgame/cg_pmove.h"
#include "cgame/cg_servercmd_services.h"
#include "client/cl_input.h"
#include "client/client.h"
#include "core/cmd.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "core/q_angles.h"
#include "core/q_shared.h"
#include "script/scr_fields.h"
#include "vehicle/veh_info.h"

#include <cstring>

// Shared by the two CG_AddLagometer functions below, which each write one ring of samples and
// advance that ring's own count, so frame and snapshot slots do not line up with each other.
lagometer_t lagometer;

namespace
{
constexpr int kVisionDvarFlags = 0x1000;
constexpr int kOtherFlagSpectating = 0x2;
// Handles below this are entity numbers in CG_GetDObjOrientation; that value and higher ones
// select the view model.
constexpr int kMaxEntityHandles = 2048;

connstate_t ConnectionState(int localClientNum)
{
    return clientUIActives[localClientNum].connectionState;
}

// Queues a press and its release together, so one button event acts as a full tap. The format must
// hold exactly two integer conversions, since the key number is passed twice; it lets the command
// tell which key pressed it.
bool AddKeyCommands(int localClientNum, const char* format, int key)
{
    char text[128];
    Com_sprintf(text, sizeof(text), format, key, key);
    Cbuf_AddText(localClientNum, text);
    return true;
}

bool CG_GamepadCheckStartAndBack(int localClientNum, int key, const char* binding)
{
    // Start and back keep the player's own binding in kill cam and while spectating. An unbound
    // button returns false, so the caller still sees it as unused.
    if ((key != K_BUTTON_START && key != K_BUTTON_BACK) || !binding || !*binding)
        return false;
    char text[1024];
    Com_sprintf(text, sizeof(text), "%s %i\n", binding, key);
    Cbuf_AddText(localClientNum, text);
    return true;
}

bool CG_GamepadKillCamInput(int localClientNum, int key, const char* binding)
{
    // X is tied to use/reload here whatever its binding says; other keys fall through to the start
    // and back check.
    if (key == K_BUTTON_X)
        return AddKeyCommands(localClientNum, "+usereload %i\n-usereload %i\n", key);
    return CG_GamepadCheckStartAndBack(localClientNum, key, binding);
}

bool CG_GamepadSpectatorInput(int localClientNum, int key, const char* binding)
{
    switch (key)
    {
    case K_BUTTON_A:
        return AddKeyCommands(localClientNum, "+specPrev %i\n-specPrev %i\n", key);
    case K_BUTTON_B:
        return AddKeyCommands(localClientNum, "+specNext %i\n-specNext %i\n", key);
    case K_BUTTON_Y:
        return AddKeyCommands(localClientNum, "+toggleSpec %i\n-toggleSpec %i\n", key);
    default:
        return CG_GamepadCheckStartAndBack(localClientNum, key, binding);
    }
}

// The client entity of a local client's next snapshot found by its client number; null when none.
centity_s* NextSnapshotEntity(int clientNum, int entityNum)
{
    if (!cgArray || entityNum < 0 || entityNum >= CG_MAX_ENTITIES)
        return nullptr;
    for (int lc = 0; lc < CG_MAX_LOCAL_CLIENTS; ++lc)
    {
        // The first local client with this number decides the result: if its entity is not in the
        // next snapshot the answer is null, and later local clients are not tried.
        if (cgArray[lc].clientNum != clientNum)
            continue;
        centity_s* cent = &cg_entitiesArray[lc][entityNum];
        return cent->nextValid ? cent : nullptr;
    }
    return nullptr;
}
} // namespace

// Stores the default names only, each cut to the size of its field; nothing is loaded or blended
// here.
void CG_InitVisionSets(int localClientNum)
{
    cg_s* cg = &cgArray[localClientNum];
    I_strncpyz(cg->visionNameVampire0, "vampire_low", sizeof(cg->visionNameVampire0));
    I_strncpyz(cg->visionNameVampire1, "vampire_high", sizeof(cg->visionNameVampire1));
    I_strncpyz(cg->visionNameBerserker0, "mak_flare", sizeof(cg->visionNameBerserker0));
    I_strncpyz(cg->visionNameBerserker1, "berserker", sizeof(cg->visionNameBerserker1));
    I_strncpyz(cg->visionNameLastStand, "laststand", sizeof(cg->visionNameLastStand));
    I_strncpyz(cg->visionNameDeath, "death", sizeof(cg->visionNameDeath));
}

void CG_RegisterVisionSetsDvars()
{
    Dvar_RegisterFloat(
        "nightVisionFadeInOutTime", 0.1f, 0.0f, 10000.0f, kVisionDvarFlags,
        "How long the fade to/from black lasts when putting on or removing night vision goggles.");
    Dvar_RegisterFloat("nightVisionPowerOnTime", 0.3f, 0.0f, 10000.0f, kVisionDvarFlags,
                       "How long the black-to-nightvision fade lasts when turning on the goggles.");
    // CG_LookingThroughNightVision reads this dvar by its name, so the two strings must stay the
    // same.
    Dvar_RegisterBool("nightVisionDisableEffects", false, kVisionDvarFlags, "");
    Dvar_RegisterBool("kamikazeDisableEffects", false, kVisionDvarFlags, "");
    Dvar_RegisterBool("flareDisableEffects", false, kVisionDvarFlags, "");
}

void CG_DisableDeathVision(int localClientNum)
{
    cgArray[0].visionsetDeathEnable = 0;
}

bool CG_LookingThroughNightVision(int localClientNum)
{
    // The connection state is tested first, so the predicted player state is read only once the
    // client is active.
    if (ConnectionState(localClientNum) < CA_ACTIVE || Dvar_GetBool("nightVisionDisableEffects"))
        return false;
    return (cgArray[localClientNum].predictedPlayerState.weapFlags & 0x40) != 0;
}

void CG_VisionSetsUpdate(int localClientNum) {}

void CG_VisionSetApplyToRefdef(int localClientNum) {}

void CG_VisionSetMyChanges() {}

bool CG_ShouldUpdateViewAngles(int localClientNum)
{
    // The mask of -1 has every bit set, so a single active catcher of whatever kind is enough to
    // stop view updates.
    return !Key_IsCatcherActive(localClientNum, -1);
}

bool CG_ShouldUpdateCharacterPosition(int localClientNum)
{
    return !Key_IsCatcherActive(localClientNum, -1);
}

// Kill cam is tested before spectating, so a spectator watching a kill cam gets the X, start and
// back handling and not the spectator keys. False leaves the button to the caller.
bool CG_TranslateGamepadButton(int localClientNum, int key, const char* binding)
{
    const cg_s* cg = &cgArray[localClientNum];
    if (cg->inKillCam)
        return CG_GamepadKillCamInput(localClientNum, key, binding);
    const playerState_s* ps = &cg->predictedPlayerState;
    if (ps->pm_type == 4 || (ps->otherFlags & kOtherFlagSpectating))
        return CG_GamepadSpectatorInput(localClientNum, key, binding);
    return false;
}

void CG_AddLagometerFrameInfo(const cg_s* cgameGlob)
{
    // The sample is negative while the client draws a time before its newest snapshot and positive
    // once it has run past it: time 1030 with a snapshot at 1050 stores -20. With frameCount at
    // 130 it lands in slot 2, over the sample from 128 frames earlier.
    lagometer.frameSamples[lagometer.frameCount % LAGOMETER_SAMPLE_COUNT] =
        cgameGlob->time - cgameGlob->latestSnapshotTime;
    ++lagometer.frameCount;
}

// A null snapshot still uses up a slot, so a gap shows at its right place in the sequence.
void CG_AddLagometerSnapshotInfo(const snapshot_s* snap)
{
    const int index = lagometer.snapshotCount % LAGOMETER_SAMPLE_COUNT;
    if (snap)
    {
        lagometer.snapshotSamples[index] = snap->ping;
        lagometer.snapshotFlags[index] = snap->snapFlags;
    }
    else
    {
        // -1 marks the missing snapshot. The flags of this slot keep their earlier value, so a
        // reader must look at the sample before the flags.
        lagometer.snapshotSamples[index] = -1;
    }
    ++lagometer.snapshotCount;
}

void CG_GameMessage(int localClientNum, const char* msg, int flags)
{
    CL_ConsolePrint(localClientNum, CON_CHANNEL_GAMENOTIFY, msg, 0, cg_gameMessageWidth->current.integer,
                    flags);
}

void CG_BoldGameMessage(int localClientNum, const char* msg, int flags)
{
    CL_ConsolePrint(localClientNum, CON_CHANNEL_BOLDGAME, msg, 0, cg_gameBoldMessageWidth->current.integer,
                    flags);
}

const playerState_s* CG_GetPredictedPlayerState(int localClientNum)
{
    return &cgArray[0].predictedPlayerState;
}

int CG_GetClientNumForLocalClient(int localClientNum)
{
    return cgArray ? cgArray[localClientNum].clientNum : 0;
}

// The range test relies on the ragdoll types lying next to each other in the enum; a type inserted
// between the two ends would count as ragdoll too.
bool CG_IsRagdollTrajectory(const trajectory_t* tr)
{
    return Dvar_GetBool("ragdoll_enable") && tr->trType >= TR_RAGDOLL && tr->trType <= TR_RAGDOLL_INTERPOLATE;
}

void CG_GetDObjOrientation(int localClientNum, int handle, float (*axis)[3], float* origin)
{
    if (handle < kMaxEntityHandles)
    {
        const centity_s* cent = CG_EntityByNumber(localClientNum, handle);
        // The outputs stay untouched when the entity is not found, and the void return does not
        // tell, so a caller should fill axis and origin beforehand.
        if (!cent)
            return;
        AnglesToAxis(cent->pose.angles, axis);
        for (int i = 0; i < 3; ++i)
            origin[i] = cent->pose.origin[i];
        return;
    }
    const cg_s* cg = &cgArray[localClientNum];
    for (int row = 0; row < 3; ++row)
        for (int i = 0; i < 3; ++i)
            axis[row][i] = cg->viewModelAxis[row][i];
    // Rows 0 to 2 of viewModelAxis are the rotation and row 3 is the position.
    for (int i = 0; i < 3; ++i)
        origin[i] = cg->viewModelAxis[3][i];
}

// Players are the one entity type that cannot be walked on. Numbers outside the entity array
// answer 1 and are never used as an index.
int CG_IsEntWalkable(int localClientNum, int entityNum)
{
    if (entityNum < 0 || entityNum >= CG_MAX_ENTITIES)
        return 1;
    return cg_entitiesArray[localClientNum][entityNum].nextState.eType == ET_PLAYER ? 0 : 1;
}

// Returns 1 when the angles were written. On 0 the caller's array is left as it was.
int CG_GetEntityAngles(int clientNum, int entityNum, float* angles)
{
    const centity_s* cent = NextSnapshotEntity(clientNum, entityNum);
    if (!cent)
        return 0;
    for (int i = 0; i < 3; ++i)
        angles[i] = cent->pose.angles[i];
    return 1;
}

unsigned short CG_GetVehicleTypeString(int clientNum, int vehicleEntityNum)
{
    const centity_s* cent = NextSnapshotEntity(clientNum, vehicleEntityNum);
    if (!cent || !cg_vehicleInfos)
        return 0;
    // The mask keeps the low 16 bits and makes the index non-negative, so the single upper bound
    // test below covers the whole range: 0x10002 becomes 2.
    const int type = cent->nextState.un2.vehicleState.vehicleType & 0xFFFF;
    if (type >= CG_MAX_VEHICLE_INFOS)
        return 0;
    return static_cast<unsigned short>(
        SL_GetCanonicalString(SCRIPTINSTANCE_SERVER, cg_vehicleInfos[type].animSet));
}

// Online games count as mature whatever the player's own setting is; the setting decides only
// offline.
bool CG_IsMature()
{
    if (Dvar_GetBool("onlinegame"))
        return true;
    return cg_mature->current.enabled;
}

bool CG_IsPlayerDead(int localClientNum)
{
    if (ConnectionState(localClientNum) < CA_PRIMED)
        return false;
    const cg_s* cg = &cgArray[localClientNum];
    if (!cg->nextSnap)
        return false;
    const playerState_s* ps = &cg->nextSnap->ps;
    // Zero health, a clear 0x4 bit or a set 0x2 bit each suffice. The 0x2 bit is the one
    // CG_TranslateGamepadButton treats as spectating, so spectators count as dead here, while a
    // client without a snapshot counts as alive.
    return ps->stats[0] == 0 || !(ps->otherFlags & 0x4) || (ps->otherFlags & 0x2);
}

int CG_GetPlayerClipAmmoCount(int localClientNum)
{
    const cg_s* cg = &cgArray[localClientNum];
    if (!cg->nextSnap)
        return 0;
    const playerState_s* ps = &cg->nextSnap->ps;
    // Ammo is stored by clip index and not by weapon number, so the weapon must be mapped first
    // and the result checked against the array.
    const int clip = BG_ClipForWeapon(ps->weapon);
    if (clip < 0 || clip >= MAX_AMMO_INDEX)
        return 0;
    return ps->ammoclip[clip];
}

const char* CG_GetTeamName(team_t team)
{
    // The order must match the values of team_t, and the 5 in the test below must match the number
    // of names. Other values give an empty string, never null.
    static const char* const names[] = {"TEAM_FREE", "TEAM_AXIS", "TEAM_ALLIES", "TEAM_NEUTRAL", "TEAM_DEAD"};
    const int index = static_cast<int>(team);
    return index >= 0 && index < 5 ? names[index] : "";
}

// The answer depends on the connection alone and not on the player state.
// CG_GetPlayerOpposingTeamName uses the same test, so the two change sides together.
const char* CG_GetPlayerTeamName(int localClientNum)
{
    return ConnectionState(localClientNum) >= CA_ACTIVE ? "TEAM_ALLIES" : "TEAM_FREE";
}

const char* CG_GetPlayerOpposingTeamName(int localClientNum)
{
    return ConnectionState(localClientNum) >= CA_ACTIVE ? "TEAM_AXIS" : "TEAM_FREE";
}

float GetWiimoteAimX(int localClientNum)
{
    return clients ? clients[0].wiimoteAimX : 0.0f;
}

float GetWiimoteAimY(int localClientNum)
{
    return clients ? clients[0].wiimoteAimY : 0.0f;
}
