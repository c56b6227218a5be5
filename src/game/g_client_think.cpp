// The player's server frame: each new user command moves the player through the shared player move
// and becomes his entity, buttons and their notifies; once a frame a linked player is kept on his
// parent's tag, and the frame's end turns the client record into what the clients are sent. Also the
// touch passes of the frame and of a move.
#include "game/g_antilag.h"
#include "game/g_client.h"

#include "ai/sentient_local.h"
#include "game/g_client_services.h"
#include "game/g_configstring_index.h"
#include "game/g_dobj.h"
#include "game/g_dvars.h"
#include "game/g_entity.h"
#include "game/g_fixed_link.h"
#include "game/g_link.h"
#include "game/g_pmove.h"
#include "game/g_scr_entity.h"

#include "ai/ai_actor.h"
#include "ai/ai_sentient.h"
#include "anim/dobj.h"
#include "bgame/bg_animation.h"
#include "bgame/bg_body.h"
#include "bgame/bg_items.h"
#include "bgame/bg_lerp.h"
#include "bgame/bg_public.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_controllers.h"
#include "client/client.h"
#include "collision/cm_world.h"
#include "collision/sv_world.h"
#include "core/call_trace.h"
#include "core/com_dobj.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "core/q_angles.h"
#include "core/q_math.h"
#include "core/q_shared.h"
#include "script/scr_stringlist.h"
#include "script/scr_vm.h"
#include "server/sv_game.h"
#include "vehicle/veh_link.h"

#include <cmath>
#include <cstring>

// Carries a player through the server frame in two halves that meet in the client record. User
// commands come in through ClientThink, or through G_RunClient when g_synchronousClients is on,
// and ClientThink_real runs the move on the slot's record here, then copies the result to the
// entity, links it, and handles touches, buttons and use. ClientEndFrame later settles links,
// damage feedback, client info and animation for the clients. Presses gather in
// buttonsSinceLastFrame over the commands of a frame until ClientEndFrame clears them. The touch
// functions at the end serve both the move's contacts and the trigger search.
pmove_t g_pmove[MAX_GAME_CLIENTS];

namespace
{
constexpr scriptInstance_t SV = SCRIPTINSTANCE_SERVER;

void Copy3(const float* in, float* out)
{
    for (int i = 0; i < 3; ++i)
        out[i] = in[i];
}

void Add3(const float* a, const float* b, float* out)
{
    for (int i = 0; i < 3; ++i)
        out[i] = a[i] + b[i];
}

void Clear3(float* v)
{
    for (int i = 0; i < 3; ++i)
        v[i] = 0.0f;
}

constexpr int CMD_TIME_AHEAD_MAX = 200;   // ms a command may run ahead of the level
constexpr int CMD_TIME_BEHIND_MAX = 1000; // ms it may lag behind
constexpr int BUTTON_ATTACK = 0x1;
constexpr int BUTTON_MELEE = 0x4;
constexpr int BUTTON_USE_MASK = 0x28; // activate, use-and-reload
constexpr int BUTTON_USE_RELOAD_BUDDY = 0x4000000;
constexpr int BUTTON_LOCATION_CONFIRM = 0x10000;
constexpr int BUTTON_LOCATION_CANCEL = 0x20000;
constexpr int BUTTON_STANCE_MASK = 0x1300; // kept while a map location is chosen
constexpr int EF_LEAVING_VEHICLE = EF_VEHICLE_TRANSITION;
constexpr int DEAD_TRACE_MASK = 0x810011;
constexpr int IN_CONTROL_AFTER_TOUCH_MSEC = 500;
constexpr int VEHICLE_ANIM_STAGE_EXIT = 8;
constexpr int SVF_PLAYER = 0x2;
constexpr int OTHERFLAG_PLAYING = 0x4;
constexpr int OTHERFLAG_SPECTATE_MASK = 0x18;
constexpr int CURSOR_HINT_FOLLOW = 6;
constexpr int DAMAGE_FEEDBACK_MSEC = 500;
constexpr int MAX_AREA_ENTITIES = 1024;
constexpr float TOUCH_SEARCH_GROW = 20.0f;

// Sends a notify of that name with the last paramcount pushed values.
void NotifyNamed(gentity_s* ent, const char* name, unsigned int paramcount)
{
    const unsigned int notify = SL_GetString(name, 0, SV);
    // The destructor drops the reference SL_GetString took on whichever way the function is left,
    // so the string's count stays balanced.
    struct Release
    {
        unsigned int value;
        ~Release() { SL_RemoveRefToString(SV, value); }
    } release{notify};
    Scr_Notify(ent, static_cast<uint16_t>(notify), paramcount);
}

bool IsDeadType(int pmType)
{
    // Depends on the order of the enum: each type from PM_DEAD upward counts as dead, so a new
    // living type has to be placed below it.
    return pmType >= PM_DEAD;
}

// A linked movement type (normal or dead on a tag) back to its unlinked one.
void DropLinkedType(playerState_s* ps)
{
    // The decrement works only while each linked value stands directly after its unlinked one in
    // the enum.
    if (ps->pm_type == PM_NORMAL_LINKED || ps->pm_type == PM_DEAD_LINKED)
        --ps->pm_type;
}

// The eight-bit event ring counts modulo 256.
bool EventSequenceMoved(const playerState_s* ps, int oldEventSequence)
{
    // Tested for inequality and not for growth, because the count wraps: a step from 255 to 0 is
    // still seen as a new event.
    return ps->eventSequence != oldEventSequence;
}

void UpdateButtons(gentity_s* ent, const usercmd_s* ucmd)
{
    gclient_s* client = ent->client;
    client->oldbuttons = client->buttons;
    // Read before the use bits are masked out below, so the script notify goes out once per real
    // press although the latch may repeat.
    const bool heldUse = (client->oldbuttons & BUTTON_USE_MASK) != 0;
    // A held use button counts as a new press until a use consumes it.
    if (!client->useButtonDone)
        client->oldbuttons &= ~BUTTON_USE_MASK;
    // The buddy's use button has its own done flag, so a use consumed by one of the two players
    // leaves the other's press pending.
    if (!client->useButtonDone_buddy)
        client->oldbuttons &= ~BUTTON_USE_RELOAD_BUDDY;
    client->buttons = ucmd->buttons;
    // Letting go of the button rearms it: the done flag drops and the next press can latch again.
    if (!(client->buttons & BUTTON_USE_MASK))
        client->useButtonDone = 0;
    if (!(client->buttons & BUTTON_USE_RELOAD_BUDDY))
        client->useButtonDone_buddy = 0;
    // A bit latches when it is down now and not in oldbuttons. With attack (0x1) held over two
    // commands, the second gives 0x1 & ~0x1 = 0. With use (0x20) held and not yet consumed,
    // oldbuttons has lost the bit, so 0x20 latches again.
    client->latched_buttons = client->buttons & ~client->oldbuttons;
    // Gathered over the commands of a frame, so a short press in an early command is still known
    // after a later command has replaced latched_buttons.
    client->buttonsSinceLastFrame |= client->latched_buttons;

    if (client->latched_buttons & BUTTON_ATTACK)
        NotifyNamed(ent, "action_notify_attack", 0);
    if (client->latched_buttons & BUTTON_MELEE)
        NotifyNamed(ent, "action_notify_melee", 0);
    if ((client->latched_buttons & BUTTON_USE_MASK) && !heldUse)
        NotifyNamed(ent, "action_notify_use_reload", 0);
}

void UpdateLocationSelection(gentity_s* ent, const usercmd_s* ucmd)
{
    gclient_s* client = ent->client;
    if (!client->ps.locationSelectionInfo)
        return;
    if (client->buttonsSinceLastFrame & BUTTON_LOCATION_CONFIRM)
    {
        // Maps the range -128 to 127 onto 0 to 1: -128 gives 0, the upper left edge, and 127 gives
        // 255 / 255 = 1, the far edge.
        const float u = static_cast<float>(ucmd->selectedLocation[0] + 128) / 255.0f;
        const float v = static_cast<float>(ucmd->selectedLocation[1] + 128) / 255.0f;
        const float* ul = level.compassMapUpperLeft;
        const float* size = level.compassMapWorldSize;
        const float* north = level.compassNorth;
        const float across = u * size[0];
        const float down = v * size[1];
        // Turns the map offsets by the north vector. With north at (0, 1) this comes to x = left +
        // across and y = top - down, so moving down the map lowers y. The height is left at 0.
        const float location[3] = {ul[0] + across * north[1] - down * north[0],
                                   ul[1] - across * north[0] - down * north[1], 0.0f};
        // The vector is pushed before the notify, which takes it as its one parameter.
        Scr_AddVector(location, SV);
        NotifyNamed(ent, "confirm_location", 1);
    }
    else if (client->buttonsSinceLastFrame & BUTTON_LOCATION_CANCEL)
    {
        NotifyNamed(ent, "cancel_location", 0);
    }
    // Runs after UpdateButtons, so the rest of this command sees nothing but the stance bits.
    // Clearing them from buttonsSinceLastFrame also keeps one confirm from being sent again by the
    // next command of the same frame.
    client->buttons &= BUTTON_STANCE_MASK;
    client->latched_buttons &= BUTTON_STANCE_MASK;
    client->buttonsSinceLastFrame &= BUTTON_STANCE_MASK;
}

int ActiveLocalClients()
{
    // ClientThink_real uses this count to leave out the automatic respawn when more than one local
    // client is active.
    int active = 0;
    for (int i = 0; i < cl_maxLocalClients; ++i)
        if (CL_IsLocalClientActive(i))
            ++active;
    return active;
}

clientInfo_t* ClientInfo(int clientNum)
{
    // An entity number outside the table falls back to entry 0, so callers get a usable pointer
    // for whatever number they hold.
    if (clientNum < 0 || clientNum >= MAX_ANIM_CLIENTINFO)
        clientNum = 0;
    return &level_bgs.clientinfo[clientNum];
}

void TouchNotifies(gentity_s* ent, gentity_s* other)
{
    // Without a running script system nothing may be pushed, as there is no notify to take the
    // values off again.
    if (!Scr_IsSystemActive(1, SV))
        return;
    // Each side is told about the other: the entity pushed is the partner, and it must be pushed
    // directly before the notify that consumes it.
    Scr_AddEntity(other);
    NotifyNamed(ent, "touch", 1);
    Scr_AddEntity(ent);
    NotifyNamed(other, "touch", 1);
}

// The contents bit of the triggers this entity sets off; 0 when it sets off none.
int TriggerContents(const gentity_s* ent)
{
    // The order of the tests matters. A vehicle is taken first, whatever else it has; entities
    // without a sentient come next, so the team can be read below; and a player gets the player
    // bit whichever team he is on.
    if (ent->scr_vehicle)
        return CONTENTS_TRIGGER_VEHICLE;
    if (!ent->sentient)
        return CONTENTS_TRIGGER_NONSENTIENT;
    if (ent->client)
        return CONTENTS_TRIGGER_PLAYER;
    switch (ent->sentient->eTeam)
    {
    case TEAM_AXIS:
        return CONTENTS_TRIGGER_AXIS;
    case TEAM_ALLIES:
        return CONTENTS_TRIGGER_ALLIES;
    case TEAM_NEUTRAL:
        return CONTENTS_TRIGGER_NEUTRAL;
    default:
        return 0;
    }
}
} // namespace

// The move record of a player state: its own client's; a state left over from following another client
// of a game with more slots falls back to the first.
pmove_t* G_PlayerMoveRecord(const playerState_s* ps)
{
    // Both ends are checked because clientNum comes from the player state, which may show a client
    // other than its owner.
    const int slot = ps->clientNum >= 0 && ps->clientNum < MAX_GAME_CLIENTS ? ps->clientNum : 0;
    return &g_pmove[slot];
}

// ---- think --------------------------------------------------------------------------------------------

void ClientThink(int clientNum)
{
    COM_TRACE_CALL();
    gentity_s* ent = &g_entities[clientNum];
    gclient_s* client = ent->client;
    if (!client)
        return;
    // The old command is kept before the new one overwrites it: the move needs both, and the
    // weapon change on a turret is found by comparing them.
    client->sess.oldcmd = client->sess.cmd;
    SV_GetUsercmd(clientNum, &client->sess.cmd);
    {
        // The shared game code works through the global bgs, which is set for the length of this
        // block; the destructor clears it again when the block is left.
        bgs = &level_bgs;
        struct ClearBgs
        {
            ~ClearBgs() { bgs = nullptr; }
        } clearBgs;
        client->lastCmdTime = level.time;
        // With g_synchronousClients on, the command is only stored here and G_RunClient runs it
        // once in the frame.
        if (!g_synchronousClients->current.enabled)
            ClientThink_real(ent, &client->sess.cmd);
    }
    // The extra head hit entity exists only for a leaning player, so it is removed as soon as the
    // lean is back at exactly zero.
    if (client->ps.leanf == 0.0f)
        G_RemoveHeadHitEnt(ent);
    else
        G_UpdateHeadHitEnt(ent);
}

void ClientVehicleInteraction(gentity_s* ent)
{
    gclient_s* client = ent->client;
    playerState_s* ps = &client->ps;
    // A player who is already leaving the vehicle is ignored, so a second press cannot restart the
    // exit.
    if (!(ps->eFlags & EF_VEHICLE_ACTIVE) || (ps->eFlags & EF_LEAVING_VEHICLE))
        return;
    // These latched bits come from the previous command, since UpdateButtons runs after the move
    // and this check before it.
    if (!(client->latched_buttons & BUTTON_USE_MASK))
        return;
    gentity_s* vehicle = ent->r.ownerNum.ent();
    if (vehicle && VEH_HasAnimSet(vehicle))
    {
        ps->vehicleAnimStage = VEHICLE_ANIM_STAGE_EXIT;
        ps->eFlags |= EF_LEAVING_VEHICLE;
    }
    // The press is used up even when the vehicle has no animation set and no exit was started.
    client->latched_buttons &= ~BUTTON_USE_MASK;
}

void ClientThink_real(gentity_s* ent, usercmd_s* ucmd)
{
    gclient_s* client = ent->client;
    playerState_s* ps = &client->ps;
    if (client->sess.connected != CON_CONNECTED)
        return;
    // Keeps the command near the level's time, so a client cannot gain or lose much time by its
    // own clock. At level time 10000 the accepted range is 9000 to 10200. The limit is written
    // through the pointer, so the stored command carries it too.
    if (ucmd->serverTime > level.time + CMD_TIME_AHEAD_MAX)
        ucmd->serverTime = level.time + CMD_TIME_AHEAD_MAX;
    if (ucmd->serverTime < level.time - CMD_TIME_BEHIND_MAX)
        ucmd->serverTime = level.time - CMD_TIME_BEHIND_MAX;
    // A state that shows another client (a following spectator) goes on without new time.
    if (ucmd->serverTime - ps->commandTime < 1 && ps->clientNum == ent->s.number)
        return;
    // Intermission and spectators have their own think and leave before any of the body's move,
    // touch or use code.
    if (client->sess.sessionState == SESS_STATE_INTERMISSION)
    {
        ClientIntermissionThink(ent, ucmd);
        return;
    }
    if (client->sess.sessionState == SESS_STATE_SPECTATOR)
    {
        SpectatorThink(ent, ucmd);
        return;
    }
    if (!ClientInactivityTimer(client))
        return;
    ClientVehicleInteraction(ent);

    // The first match wins, so noclip and ufo hold even at zero health, and last stand comes
    // before the death test. For the rest, tagInfo chooses the linked form, which keeps a player
    // on a tag from moving freely.
    if (client->noclip)
        ps->pm_type = PM_NOCLIP;
    else if (client->ufo)
        ps->pm_type = PM_UFO;
    else if (client->revive)
        ps->pm_type = PM_REVIVE;
    else if (client->lastStand)
        ps->pm_type = PM_LASTSTAND;
    else if (ps->stats[0] <= 0)
        ps->pm_type = ent->tagInfo ? PM_DEAD_LINKED : PM_DEAD;
    else
        ps->pm_type = ent->tagInfo ? PM_NORMAL_LINKED : PM_NORMAL;

    // Rounds to the nearest whole number, so 799.6 becomes 800 where a plain cast would give 799.
    ps->gravity = static_cast<int>(floorf(g_gravity->current.value + 0.5f));
    ps->speed = g_speed->current.integer;
    // Taken before the move: ClientEvents needs it to find the events that the move added, and
    // both eventTime tests compare with it.
    const int oldEventSequence = ps->eventSequence;
    // Brings the 0 to 255 scale to 0 to 1; P_DamageFeedback holds the upper end at 255.
    client->currentAimSpreadScale = ps->aimSpreadScale / 255.0f;

    pmove_t* pm = G_PlayerMoveRecord(ps);
    // The record is reused from move to move, so the last request has to be cleared before the
    // fields below are filled in.
    PM_ClearMoveRequest(pm);
    pm->localClientNum = -1;
    pm->ps = ps;
    // Copied only now, after serverTime has been limited, so the move works with the corrected
    // time.
    pm->cmd = *ucmd;
    pm->oldcmd = client->sess.oldcmd;
    // A dead player collides by a fixed mask of his own, not by the entity's clipmask.
    pm->tracemask = IsDeadType(ps->pm_type) ? DEAD_TRACE_MASK : ent->clipmask;
    pm->handler = PMOVE_HANDLER_SERVER;
    Pmove(pm);

    if (pm->mantleStarted)
        G_AddPlayerMantleBlockage(pm->mantleEndPos, pm->mantleDuration, pm);
    if (pm->vehAnimState != PMOVE_VEH_ANIM_STATE_PLAYING)
        G_VehicleFinishedAnimating(ent, pm->vehAnimState);
    if (EventSequenceMoved(ps, oldEventSequence))
        ent->r.eventTime = level.time;

    G_PlayerStateToEntityStateExtrapolate(ps, &ent->s, ps->commandTime, 1);
    Copy3(ent->s.lerp.pos.trBase, ent->r.currentOrigin);
    // The bounds come from the move, where a change of stance shows, and must be on the entity
    // before SV_LinkEntity places it in the world by them.
    Copy3(pm->mins, ent->r.mins);
    Copy3(pm->maxs, ent->r.maxs);
    ClientEvents(ent, oldEventSequence);
    SV_LinkEntity(ent);
    // The entity is linked at its trajectory base; only afterwards does currentOrigin take the
    // player state's own position.
    Copy3(ps->origin, ent->r.currentOrigin);
    // The body turns with yaw alone, so looking up or down does not tilt it.
    ent->r.currentAngles[0] = 0.0f;
    ent->r.currentAngles[1] = ps->viewangles[1];
    ent->r.currentAngles[2] = 0.0f;

    ClientImpacts(ent, pm);
    Player_WaterUpdate(ent, pm);
    // inControlTime stands still for 500 ms after a touch and then follows the level time again.
    if (level.time >= client->lastTouchTime + IN_CONTROL_AFTER_TOUCH_MSEC)
        client->inControlTime = level.time;
    // Tested a second time so that an event added by the touches or the water pass is stamped as
    // well.
    if (EventSequenceMoved(ps, oldEventSequence))
        ent->r.eventTime = level.time;

    UpdateButtons(ent, ucmd);
    UpdateLocationSelection(ent, ucmd);

    // The move has dropped the flag while the animation is still recorded, which marks its end.
    // Clearing scriptedAnim afterwards makes the notify go out once.
    if (ps->scriptedAnim && !(ps->pm_flags & PMF_SCRIPTED_ANIM))
    {
        NotifyNamed(ent, "done", 0);
        ps->scriptedAnim = 0;
    }
    // On a turret or in a vehicle the switch is reported to the script, with the name of the
    // weapon asked for as its parameter.
    if ((ps->eFlags & (EF_TURRET_ACTIVE | EF_VEHICLE_ACTIVE)) && ucmd->weapon != client->sess.oldcmd.weapon)
    {
        Scr_AddString(BG_GetWeaponDef(ucmd->weapon)->szInternalName, SV);
        NotifyNamed(ent, "weapon_change_on_turret", 1);
    }
    // Turns a 16-bit angle into degrees: 16384 * 360 / 65536 = 90.
    client->fGunPitch = static_cast<float>(ucmd->wiimoteGunPitch) * 360.0f / 65536.0f;
    client->fGunYaw = static_cast<float>(ucmd->wiimoteGunYaw) * 360.0f / 65536.0f;

    Player_UpdateActivate(ent);
    Update_BuddyServerAngles(ent);
    Player_UpdateActivate_Buddy(ent);
    ps->weapon_buddy = ucmd->weapon_buddy;

    // The flag is taken off in the first command after the shock's start plus its duration has
    // passed.
    if (ps->shellshockTime + ps->shellshockDuration < level.time)
        ps->pm_flags &= ~PMF_SHELLSHOCKED;

    // Needs three things together: no second active local client, a dead movement type, and a
    // level time past respawnTime.
    if (ActiveLocalClients() <= 1 && IsDeadType(ps->pm_type) && level.time > client->respawnTime)
        respawn(ent);
}

// ---- the frame ----------------------------------------------------------------------------------------

void G_RunClient(gentity_s* ent)
{
    gclient_s* client = ent->client;
    playerState_s* ps = &client->ps;
    if (g_synchronousClients->current.enabled)
    {
        // The stored command is given the current time; otherwise a repeated command would bring
        // no new time and ClientThink_real would return without moving.
        client->sess.cmd.serverTime = level.time;
        ClientThink_real(ent, &client->sess.cmd);
    }
    if (!client->noclip)
    {
        if (ent->tagInfo)
        {
            // The link is renewed here each frame, so the player follows a parent that moved even
            // when no command of his own arrived.
            ps->pm_type = client->sess.sessionState == SESS_STATE_DEAD ? PM_DEAD_LINKED : PM_NORMAL_LINKED;
            G_SetFixedLink(ent, FIXED_LINK_ANGLES_NONE);
            // Taken as copies, because the two setters below change the same entity that these
            // values are read from.
            const float origin[3] = {ent->r.currentOrigin[0], ent->r.currentOrigin[1],
                                     ent->r.currentOrigin[2]};
            const float angles[3] = {ent->r.currentAngles[0], ent->r.currentAngles[1],
                                     ent->r.currentAngles[2]};
            G_SetOrigin(ent, origin);
            G_SetAngle(ent, angles);
            // Both trajectories become interpolated ones with no time and no delta, so clients
            // blend between snapshots and do not carry a linked player on past his tag.
            for (trajectory_t* tr : {&ent->s.lerp.pos, &ent->s.lerp.apos})
            {
                tr->trType = TR_INTERPOLATE;
                tr->trTime = 0;
                tr->trDuration = 0;
                Clear3(tr->trDelta);
            }
            SV_LinkEntity(ent);
            // The player state takes the tag's position last, so the next move starts from where
            // the entity now is.
            Copy3(ent->r.currentOrigin, ps->origin);
        }
        else
        {
            // Off the tag the linked type must go as well, or the player would stay held in place.
            DropLinkedType(ps);
        }
    }
    CM_CheckForTraps(ent);
}

void P_DamageFeedback(gentity_s* player)
{
    gclient_s* client = player->client;
    playerState_s* ps = &client->ps;
    if (IsDeadType(ps->pm_type))
        return;
    // Since damageTime is set 20 ms into the past below, the count is cleared more than 480 ms
    // after the last feedback.
    if (level.time - client->damageTime > DAMAGE_FEEDBACK_MSEC)
        ps->damageCount = 0;
    // The test on maxHealth also keeps the division below from dividing by zero.
    if (client->damage_blood <= 0 || client->sess.maxHealth <= 0)
        return;
    // The blood taken may be as much as an int holds: its share of the health is taken in 64 bits.
    const long long share = static_cast<long long>(client->damage_blood) * 100 / client->sess.maxHealth;
    // The count is the damage as a percentage of full health, held at 127: 30 of 200 gives 15, and
    // 300 of 100 gives 300, cut to 127.
    const int count = share > 127 ? 127 : static_cast<int>(share);
    ps->aimSpreadScale += static_cast<float>(count);
    if (ps->aimSpreadScale > 255.0f)
        ps->aimSpreadScale = 255.0f;
    if (client->damage_fromWorld)
    {
        // The pair 255 and 255 stands for damage without a direction.
        ps->damagePitch = 255;
        ps->damageYaw = 255;
        client->damage_fromWorld = 0;
    }
    else
    {
        float angles[3];
        vectoangles(client->damage_from, angles);
        // A direction a script gave that is not a number points nowhere: it is fed back as the world's.
        if (std::isfinite(angles[PITCH]) && std::isfinite(angles[YAW]))
        {
            // Packs the degrees into 256 steps: 90 gives 64 and 270 gives 192.
            ps->damagePitch = static_cast<int>(angles[PITCH] / 360.0f * 256.0f);
            ps->damageYaw = static_cast<int>(angles[YAW] / 360.0f * 256.0f);
        }
        else
        {
            ps->damagePitch = 255;
            ps->damageYaw = 255;
        }
    }
    // Counting up makes two equal hits in a row differ in the player state, so the second one is
    // noticed too.
    ++ps->damageEvent;
    client->damageTime = level.time - 20;
    ps->damageCount = count;
    // Cleared once reported, so the same damage is not fed back again next frame.
    client->damage_blood = 0;
}

int G_UpdateClientInfo(gentity_s* ent)
{
    gclient_s* client = ent->client;
    clientInfo_t* ci = ClientInfo(ent->s.clientNum);
    clientState_s* cs = &client->sess.cs;
    // Becomes 1 when the name of the body model, or the model or tag name in a filled attachment
    // slot, differs from the cached one. ClientEndFrame then frees the player's animated object so
    // that it is built anew.
    int changed = 0;

    const char* model = ent->model ? SL_ConvertToString(G_ModelName(ent->model), SV) : nullptr;
    if (!model)
        model = "";
    cs->modelindex = ent->model;
    if (std::strcmp(model, ci->model) != 0)
    {
        I_strncpyz(ci->model, model, sizeof(ci->model));
        changed = 1;
    }
    // oldteam holds the team from the previous call, so a change can be seen until the next one.
    ci->oldteam = ci->team;
    ci->team = cs->team;

    for (int i = 0; i < MAX_ATTACHMENTS; ++i)
    {
        // An empty slot is cleared in both the cached names and the sent indices, so nothing from
        // an earlier attachment stays behind.
        if (!ent->attachModelNames[i])
        {
            ci->attachModelNames[i][0] = '\0';
            ci->attachTagNames[i][0] = '\0';
            cs->attachModelIndex[i] = 0;
            cs->attachTagIndex[i] = 0;
            continue;
        }
        const char* attachModel = SL_ConvertToString(G_ModelName(ent->attachModelNames[i]), SV);
        const char* attachTag = ent->attachTagNames[i] ? SL_ConvertToString(ent->attachTagNames[i], SV) : "";
        if (!attachModel)
            attachModel = "";
        cs->attachModelIndex[i] = ent->attachModelNames[i];
        cs->attachTagIndex[i] = G_TagIndex(attachTag);
        if (std::strcmp(attachModel, ci->attachModelNames[i]) != 0)
        {
            I_strncpyz(ci->attachModelNames[i], attachModel, sizeof(ci->attachModelNames[i]));
            changed = 1;
        }
        if (std::strcmp(attachTag, ci->attachTagNames[i]) != 0)
        {
            I_strncpyz(ci->attachTagNames[i], attachTag, sizeof(ci->attachTagNames[i]));
            changed = 1;
        }
    }

    // Only a living linked player is sent as attached; for PM_DEAD_LINKED and the unlinked types
    // the fields are reset.
    if (client->ps.pm_type == PM_NORMAL_LINKED)
    {
        if (ent->tagInfo)
        {
            cs->attachedEntNum = ent->tagInfo->parent->s.number;
            cs->attachedTagIndex =
                ent->tagInfo->name ? G_TagIndex(SL_ConvertToString(ent->tagInfo->name, SV)) : 0;
        }
        else
        {
            Com_PrintWarning(CON_CHANNEL_SYSTEM, "G_UpdateClientInfo(): Entity attached, but no tag info\n");
            cs->attachedEntNum = ENTITYNUM_NONE;
            cs->attachedTagIndex = 0;
        }
    }
    else
    {
        cs->attachedEntNum = ENTITYNUM_NONE;
        cs->attachedTagIndex = 0;
    }
    return changed;
}

void ClientEndFrame(gentity_s* ent)
{
    gclient_s* client = ent->client;
    if (!client)
        return; // a player slot whose client has left
    playerState_s* ps = &client->ps;
    // Set first so that each early return below leaves the entity marked as not playing; a playing
    // client gets his real handler near the end.
    ent->handler = EH_CLIENT_NOT_PLAYING;
    ps->deltaTime = 0;
    ps->gravity = static_cast<int>(g_gravity->current.value);
    ps->moveSpeedScaleMultiplier = client->sess.moveSpeedScaleMultiplier;
    // Worked out anew each frame from its two sources, so the freeze ends by itself once neither
    // holds.
    if (client->bFrozen || client->linkAnglesLocked)
        ps->pm_flags |= PMF_FROZEN;
    else
        ps->pm_flags &= ~PMF_FROZEN;

    if (client->sess.connected != CON_CONNECTED)
    {
        // Each way out past the connection test clears the gathered presses, so none leaks into
        // the next frame.
        client->buttonsSinceLastFrame = 0;
        return;
    }
    if (client->sess.sessionState == SESS_STATE_INTERMISSION)
    {
        IntermissionClientEndFrame(ent);
        client->buttonsSinceLastFrame = 0;
        return;
    }
    if (client->sess.sessionState == SESS_STATE_SPECTATOR)
    {
        SpectatorClientEndFrame(ent);
        ps->cursorHint = CURSOR_HINT_FOLLOW;
        ps->cursorHintString = -1;
        // The spectator's hint points at the client he is following.
        ps->cursorHintEntIndex = client->spectatorClient;
        client->buttonsSinceLastFrame = 0;
        return;
    }
    if (ps->clientNum != ent->s.number)
    {
        // Left over from following another client: back into the own body where the view was.
        const float origin[3] = {ps->origin[0], ps->origin[1], ps->origin[2]};
        // Origin and angles are copied out because ClientSpawn wipes the player state they come
        // from. It also sets ps.clientNum to this entity, so the end of frame it runs does not
        // come back into this branch, and that inner call has already done this frame's work.
        const float angles[3] = {0.0f, ps->viewangles[1], 0.0f};
        ClientSpawn(ent, origin, angles);
        client->buttonsSinceLastFrame = 0;
        return;
    }

    ent->r.svFlags = static_cast<uint16_t>((ent->r.svFlags | SVF_PLAYER) & ~SVF_NOCLIENT);
    ent->takedamage = 1;
    // Marks the player as playing and takes off the spectating bits; ClientSpawn tests the playing
    // bit before it releases a turret.
    ps->otherFlags = (ps->otherFlags | OTHERFLAG_PLAYING) & ~OTHERFLAG_SPECTATE_MASK;
    ps->viewmodelIndex = client->sess.viewmodelIndex;
    // Renewed each frame so that switching noclip or ufo changes whether the body is solid.
    G_SetClientContents(ent);
    client->dropWeaponTime = 0;

    if (ps->eFlags & EF_TURRET_ACTIVE)
        turret_think_client(&g_entities[ps->viewlocked_entNum]);

    if (!client->noclip && !client->ufo)
    {
        if (ent->tagInfo)
        {
            // Decided by stats[0] as it stood before ent->health is copied into it further down.
            ps->pm_type = ps->stats[0] > 0 ? PM_NORMAL_LINKED : PM_DEAD_LINKED;
            G_SetPlayerFixedLink(ent);
            Copy3(ent->r.currentOrigin, ps->origin);
        }
        else
        {
            // Forgets the last link angles, so a later link does not start from those of an old
            // parent.
            client->prevLinkAnglesSet = false;
            DropLinkedType(ps);
        }
        G_UpdateGroundTilt(client);
    }
    if (ent->sentient)
        Sentient_UpdateActualChainPos(ent->sentient);

    // The look and hint searches wait until the player state has a command time and the level has
    // run for more than 500 ms.
    if (ps->commandTime && level.time > 500)
    {
        Player_UpdateLookAtEntity(ent);
        Player_UpdateCursorHints(ent);
        Player_UpdateLookAtEntity_Buddy(ent);
        Player_UpdateCursorHints_Buddy(ent);
    }
    // Comes before the copy into the entity state below, which is meant to see this frame's
    // finished player state.
    P_DamageFeedback(ent);
    ps->stats[0] = ent->health;
    ps->loopSound = ent->s.loopSound;
    G_PlayerStateToEntityStateExtrapolate(ps, &ent->s, ps->commandTime, 1);
    ent->handler = ent->health > 0 ? EH_CLIENT : EH_CLIENT_DEAD;

    const int changed = G_UpdateClientInfo(ent);
    clientInfo_t* ci = ClientInfo(ent->s.clientNum);
    ci->lerpMoveDir = static_cast<float>(ent->s.lerp.u.player.movementDir);
    ci->lerpLean = ent->s.lerp.u.player.leanf;
    Copy3(ps->viewangles, ci->playerAngles);
    // The old object goes first; Com_GetServerDObj is asked only afterwards, so the update is not
    // handed an object that was just freed.
    if (changed)
        G_SafeDObjFree(ent);
    BG_UpdatePlayerDObj(-1, Com_GetServerDObj(ent->s.number), &ent->s, ci,
                        static_cast<int>(ent->attachIgnoreCollision));
    BG_PlayerAnimation(-1, &ent->s, ci);
    // Recorded last, when position and pose for this frame are settled, so a later rewind finds
    // the player as the clients were shown him.
    G_AntiLag_RecordClientPos(ent);
    client->buttonsSinceLastFrame = 0;
}

void G_PlayerStateToEntityStateExtrapolate(playerState_s* ps, entityState_s* s, int time, int snap)
{
    // The shared copy rebuilds the trajectory as an interpolated one: the extrapolation goes on after it.
    BG_PlayerStateToEntityState(ps, s, snap, PMOVE_HANDLER_SERVER);
    Copy3(ps->velocity, s->lerp.pos.trDelta);
    s->lerp.pos.trTime = time;
    // Velocity is per second and the motion stops after 50 ms: at 200 units a second a client
    // carries the player at most 200 * 0.05 = 10 units past the base.
    s->lerp.pos.trDuration = 50;
    s->lerp.pos.trType = TR_LINEAR_STOP;
}

void G_SetClientContents(gentity_s* ent)
{
    const gclient_s* client = ent->client;
    // With contents 0 the body is not hit by traces or area searches; noclip, ufo and the dead
    // session state all get this.
    if (client->noclip || client->ufo || client->sess.sessionState == SESS_STATE_DEAD)
        ent->r.contents = 0;
    else
        ent->r.contents = CONTENTS_BODY;
}

void G_PlayerController(const gentity_s* self, int* partBits)
{
    // The order is part of the contract with BG_Player_DoControllers, which receives the bone
    // numbers by position, so both arrays must change together.
    static const char* const boneNames[] = {"back_low", "back_mid", "back_up", "neck", "head", "pelvis"};
    clientInfo_t* ci = ClientInfo(self->s.clientNum);
    BG_Player_DoControllersSetup(&self->s, ci, 66);
    DObj_s* obj = Com_GetServerDObj(self->s.number);
    if (!obj)
        return;
    // The bone numbers are cached from call to call; a cached number is checked before a search.
    static unsigned char bones[6] = {254, 254, 254, 254, 254, 254};
    for (int i = 0; i < 6; ++i)
    {
        // SL_FindString only looks a name up and adds none; for an unknown name the bone keeps its
        // previous number.
        const unsigned int name = SL_FindString(boneNames[i], SV);
        if (name)
            DObjGetBoneIndex(obj, name, &bones[i]);
    }
    BG_Player_DoControllers(ci, obj, partBits, bones);
}

gentity_s* G_GetPlayer(int)
{
    // The number passed in is ignored: the answer is the first entity.
    return &g_entities[0];
}

int G_IsClientPlaying(int clientNum)
{
    // clientNum indexes the array directly and must already be a valid slot.
    const gclient_s* client = &level.clients[clientNum];
    return client->sess.connected == CON_CONNECTED && client->sess.sessionState == SESS_STATE_PLAYING;
}

int G_GetFirstConnectedLocalClient()
{
    const clientConnected_t connected = level.clients[0].sess.connected;
    // Only slot 0 is looked at, and a client still connecting counts as well; -1 means there is
    // none.
    return connected == CON_CONNECTING || connected == CON_CONNECTED ? 0 : -1;
}

void G_ResetPlayerMoveProximity()
{
    for (pmove_t& pm : g_pmove)
    {
        pm.proximity_data.nprims = 0;
        for (int i = 0; i < 3; ++i)
        {
            // The box is turned inside out, with its minimum above its maximum, so it holds
            // nothing and the first point added to it sets both ends.
            pm.proximity_data.m_mn[i] = 1e38f;
            pm.proximity_data.m_mx[i] = -1e38f;
        }
    }
}

// ---- touches ------------------------------------------------------------------------------------------

void G_DoTouchTriggers(gentity_s* ent)
{
    const int contents = TriggerContents(ent);
    if (!contents)
        return;
    float mins[3];
    float maxs[3];
    for (int i = 0; i < 3; ++i)
    {
        // A coarse search 20 units wider on each side, so an absmin of 100 becomes 80; the tests
        // in the loop decide what is really touched.
        mins[i] = ent->r.absmin[i] - TOUCH_SEARCH_GROW;
        maxs[i] = ent->r.absmax[i] + TOUCH_SEARCH_GROW;
    }
    int touch[MAX_AREA_ENTITIES];
    const int num = CM_AreaEntities(mins, maxs, touch, MAX_AREA_ENTITIES, contents);

    float boxMins[3];
    float boxMaxs[3];
    // The contact test uses the true box at the current origin, not the widened search box.
    Add3(ent->r.currentOrigin, ent->r.mins, boxMins);
    Add3(ent->r.currentOrigin, ent->r.maxs, boxMaxs);
    ExpandBoundsToWidth(boxMins, boxMaxs);

    for (int i = 0; i < num; ++i)
    {
        gentity_s* hit = &g_entities[touch[i]];
        void (*hitTouch)(gentity_s*, gentity_s*, int) = entityHandlers[hit->handler].touch;
        void (*ownTouch)(gentity_s*, gentity_s*, int) = entityHandlers[ent->handler].touch;
        // With no handler on either side the pair is passed over entirely, the script notifies
        // included.
        if (!hitTouch && !ownTouch)
            continue;
        // Items have a touch rule of their own and react to players only, so other entities pass
        // them by.
        if (hit->s.eType == ET_ITEM)
        {
            if (!ent->client || !BG_PlayerTouchesItem(&ent->client->ps, &hit->s, level.time))
                continue;
        }
        else if (!SV_EntityContact(boxMins, boxMaxs, hit))
        {
            continue;
        }
        TouchNotifies(hit, ent);
        // Callbacks may change the rows: read them again.
        if ((hitTouch = entityHandlers[hit->handler].touch))
            hitTouch(hit, ent, 1);
        // The entity's own handler is run here only for actors; a player's is left to G_TouchEnts.
        if (ent->actor && (ownTouch = entityHandlers[ent->handler].touch))
            ownTouch(ent, hit, 1);
    }
}

void G_TouchEnts(gentity_s* ent, int numtouch, const int* touchents)
{
    for (int i = 0; i < numtouch; ++i)
    {
        bool seen = false;
        // A move can bump into the same entity several times. With the list 5, 7, 5 the second 5
        // is found among the earlier entries and skipped, so a pair is handled once per move.
        for (int j = 0; j < i && !seen; ++j)
            seen = touchents[j] == touchents[i];
        if (seen)
            continue;
        gentity_s* other = &g_entities[touchents[i]];
        TouchNotifies(ent, other);
        if (void (*touch)(gentity_s*, gentity_s*, int) = entityHandlers[ent->handler].touch)
            touch(ent, other, 1);
        // The other's row is read only now, because the notifies and the first callback may have
        // changed its handler.
        if (void (*touch)(gentity_s*, gentity_s*, int) = entityHandlers[other->handler].touch)
            touch(other, ent, 1);
    }
}

void ClientImpacts(gentity_s* ent, const pmove_t* pm)
{
    // Called after the entity has been moved and linked, so touch handlers see the player where
    // the move left him.
    G_TouchEnts(ent, pm->numtouch, pm->touchents);
}
