// What the player looks at: the look-at entity whose name the HUD shows, the crosshair flags (a friend in
// the way blocks firing, an enemy in range colours the crosshair), look-at triggers, and the player's
// line of sight that friendly AI keeps out of.
#include "game/g_player_use.h"

#include "ai/actor_goal.h"
#include "ai/actor_local.h"
#include "ai/ai_actor.h"
#include "ai/ai_path.h"
#include "ai/ai_sentient.h"
#include "ai/path_claim.h"
#include "ai/sentient_local.h"
#include "bgame/bg_weapons_def.h"
#include "collision/collision.h"
#include "core/dvar.h"
#include "core/q_angles.h"
#include "core/q_math.h"
#include "game/g_client.h"
#include "game/g_client_services.h"
#include "game/g_configstring_index.h"
#include "game/g_dvars.h"
#include "game/g_spawn_funcs.h"
#include "game/g_trace.h"
#include "game/g_trigger.h"
#include "script/scr_stringlist.h"
#include "server/server.h"
#include "server/sv_local.h"
#include "vehicle/veh_scr_vehicle.h"

#include <cmath>
#include <string>

namespace
{
// Traces from the player's eye along the gun or view direction, keeps one entity as the look-at
// target and marks what stands in the crosshair in three flag bits. Player_UpdateLookAtEntity
// clears the last result, UpdateLookAt traces, and JudgeHit sorts the hit by contents, team and
// distance. The buddy takes the same path with a flag word of its own and never writes pLookatEnt.
// G_UpdateFriendlyOverlay turns pLookatEnt into two configuration strings, so it shows the result
// of the latest host update. The same sight line also drives the node bans and the grenade
// broadcast to friendly AI.
constexpr scriptInstance_t SV = SCRIPTINSTANCE_SERVER;

constexpr int WEAPFLAG_GRENADE_READY = 0x2;
constexpr int WEAPFLAG_FRIEND_IN_CROSSHAIR = 0x8;
constexpr int WEAPFLAG_ENEMY_IN_CROSSHAIR = 0x10;
constexpr int WEAPFLAG_FRIEND_WONT_MOVE = 0x4000;
// The bits one look-at update owns: both updates clear exactly these and leave the rest of the
// flag word, such as the grenade bit, alone.
constexpr int LOOKAT_FLAGS =
    WEAPFLAG_FRIEND_IN_CROSSHAIR | WEAPFLAG_ENEMY_IN_CROSSHAIR | WEAPFLAG_FRIEND_WONT_MOVE;

constexpr int EF_TURRET_OR_VEHICLE = 0x4300;

// The nodes a still player's line of sight bans: cover, concealment and turret nodes, at most four, within
// 80 units of height of the line's middle.
constexpr int LOS_BAN_MAX_NODES = 4;
constexpr float LOS_BAN_HALF_HEIGHT = 80.0f;
// Subtracting the two powers sets each bit from the first type up to and including the last. Were
// the types 3 and 5, 64 - 8 = 56 would set bits 3, 4 and 5.
constexpr int LOS_BAN_NODE_TYPES =
    ((1 << (NODE_CONCEALMENT_PRONE + 1)) - (1 << NODE_COVER_STAND)) | (1 << NODE_TURRET);
constexpr int EF_VEHICLE = 0x4000;
constexpr float LOOKAT_RANGE = 15000.0f;
// Contains CONTENTS_LOOKAT_TRIGGER, so the first trace can stop at a look-at trigger; UpdateLookAt
// takes that bit out for its second trace.
constexpr int LOOKAT_MASK = 0x2280E803;
constexpr int CONTENTS_LOOKAT_TRIGGER = 0x20000000;
// First of the name strings, two for each player: entity 0 has 273 and 274, entity 1 has 275 and
// 276.
constexpr int CS_LOOKAT_NAMES = 273;

// An entity without a sentient counts as TEAM_FREE, so callers need no null test of their own.
team_t SentientTeam(const gentity_s* ent)
{
    return ent->sentient ? ent->sentient->eTeam : TEAM_FREE;
}

bool IsClass(const gentity_s* ent, const char* classname)
{
    // Compares string handles, not characters. The test for a zero classname comes first, so an
    // unnamed entity never matches, whatever the lookup returns.
    return ent->classname && ent->classname == SL_FindString(classname, SV);
}

// Left squared to spare the root; callers must square the range they compare with.
float DistanceSquared(const float* a, const float* b)
{
    const float d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    return d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
}

// The look-at judgement of one hit, shared by the host (buddy false) and the buddy.
void JudgeHit(gentity_s* ent, gentity_s* hit, const trace_t& trace, const float* eye, const WeaponDef* weapon,
              int* weapFlags, bool buddy)
{
    gclient_s* client = ent->client;
    const float d2 = DistanceSquared(eye, hit->r.currentOrigin);
    const float nameDist = g_friendlyNameDist->current.value;
    const float fireDist = g_friendlyfireDist->current.value;
    // Without a weapon the range is zero, and since no squared distance is below zero an enemy
    // then never colours the crosshair.
    const float enemyRange = weapon ? weapon->enemyCrosshairRange : 0.0f;
    // The buddy's test takes one contents bit and the host's takes two, so a hit that carries just
    // 0x2000000 is a body for the host alone.
    const bool bodyContents =
        buddy ? (hit->r.contents & 0x4000) != 0 : (hit->r.contents & (0x2000000 | 0x4000)) != 0;
    if (bodyContents)
    {
        if (trace.surfaceFlags & 0x10)
            return;
        // The host passes over these hits completely, with no name and no flag; the buddy's
        // judgement skips this test.
        if (!buddy && ((hit->s.lerp.eFlags & 0x20) || (hit->actor && !hit->actor->bActivateCrosshair)))
            return;
        // The test is for not being the enemy, so a third team is handled like the player's own.
        if (SentientTeam(hit) != Sentient_EnemyTeam(SentientTeam(ent)))
        {
            // A target set earlier in the update, such as a look-at trigger, is kept; the flags
            // below are still worked out.
            if (!buddy && d2 < nameDist * nameDist && !client->pLookatEnt.isDefined())
                client->pLookatEnt.setEnt(hit);
            // Distance for the firing flag is separate from that for the name. With a dvar of 256,
            // a friend 200 units away gives 40000 < 65536 and is flagged.
            if (d2 < fireDist * fireDist)
            {
                *weapFlags |= WEAPFLAG_FRIEND_IN_CROSSHAIR;
                // An actor escapes this flag only when bDontAvoidPlayer is zero and its trace mask
                // has the 0x2000000 bit; if either fails, it is marked as one that won't move.
                if (hit->actor &&
                    !(hit->actor->bDontAvoidPlayer == 0 && (hit->actor->Physics.iTraceMask & 0x2000000)))
                    *weapFlags |= WEAPFLAG_FRIEND_WONT_MOVE;
            }
        }
        else if (d2 < enemyRange * enemyRange)
        {
            if (!buddy && !client->pLookatEnt.isDefined())
                client->pLookatEnt.setEnt(hit);
            *weapFlags |= WEAPFLAG_ENEMY_IN_CROSSHAIR;
        }
        // A body ends here even when it was out of range, so it never reaches the vehicle or text
        // rules.
        return;
    }
    // The rules below serve the host alone, and only while no target is set: a look-at trigger in
    // front also keeps a vehicle behind it from setting flags.
    if (buddy || client->pLookatEnt.isDefined())
        return;
    if (hit->s.eType == ET_VEHICLE)
    {
        if (d2 < nameDist * nameDist)
            client->pLookatEnt.setEnt(hit);
        // A vehicle colours the crosshair only for a player who has EF_VEHICLE set; on foot it can
        // give just its name.
        if (d2 < enemyRange * enemyRange && (client->ps.eFlags & EF_VEHICLE))
        {
            const team_t team = hit->scr_vehicle ? static_cast<team_t>(hit->scr_vehicle->team) : TEAM_FREE;
            *weapFlags |= team == Sentient_EnemyTeam(SentientTeam(ent)) ? WEAPFLAG_ENEMY_IN_CROSSHAIR
                                                                        : WEAPFLAG_FRIEND_IN_CROSSHAIR;
        }
        return;
    }
    if (hit->lookAtText0 && d2 < nameDist * nameDist)
    {
        client->pLookatEnt.setEnt(hit);
        // Nested in the name test, so a script mover needs look-at text and must be within both
        // distances to be flagged as a friend.
        if (hit->s.eType == ET_SCRIPTMOVER && d2 < fireDist * fireDist)
            *weapFlags |= WEAPFLAG_FRIEND_IN_CROSSHAIR;
    }
}

// The shared body of the host's and the buddy's update from the eye along forward.
void UpdateLookAt(gentity_s* ent, const float* eye, const float* forward, const WeaponDef* weapon,
                  int* weapFlags, bool buddy)
{
    gclient_s* client = ent->client;
    // With no weapon the bullet map is used.
    const uint8_t* map = weapon && weapon->bRifleBullet ? riflePriorityMap : bulletPriorityMap;
    float end[3];
    for (int i = 0; i < 3; ++i)
        end[i] = eye[i] + LOOKAT_RANGE * forward[i];
    trace_t trace;
    float start[3] = {eye[0], eye[1], eye[2]};
    float fwd[3] = {forward[0], forward[1], forward[2]};
    gentity_s* hit = Player_UpdateLookAtEntityTrace(&trace, start, end, ent->s.number, LOOKAT_MASK,
                                                    const_cast<uint8_t*>(map), fwd);

    // The sight-line work comes before the test for a hit, so AI is kept out of the line also when
    // the player looks at nothing.
    const float losRange = ai_playerLOSRange->current.value;
    // The line ends at what the trace struck or at the dvar's range, whichever is nearer: a
    // fraction of 0.1 gives 1500 units, cut to 1000 if the dvar says so.
    if (Player_CheckAlmostStationary(ent, forward))
        Player_BanNodesInFront(ent, std::fmin(LOOKAT_RANGE * trace.fraction, losRange), eye, forward);
    if ((client->ps.pm_flags & PMF_SIGHT_AIMING) && client->ps.fWeaponPosFrac == 1.0f &&
        ai_playerADS_LOSRange->current.value != 0.0f)
        Player_BlockFriendliesInADS(ent, ai_playerADS_LOSRange->current.value, eye, forward);
    Player_GrenadeThrowBlockFriendlies(ent, losRange, eye, forward);

    if (!hit)
        return;
    if (IsClass(hit, "trigger_lookat"))
    {
        // Set before JudgeHit runs, which leaves a defined target alone, so the trigger stays the
        // look-at entity whatever lies behind it.
        if (!buddy)
            client->pLookatEnt.setEnt(hit);
        // Fires for the host and the buddy alike. The second trace then leaves out the trigger bit
        // and finds what is behind, so a trigger does not hide a friend from the firing check.
        G_Trigger(hit, ent);
        hit = Player_UpdateLookAtEntityTrace(&trace, start, end, ent->s.number,
                                             LOOKAT_MASK & ~CONTENTS_LOOKAT_TRIGGER,
                                             const_cast<uint8_t*>(map), fwd);
        if (!hit)
            return;
    }
    JudgeHit(ent, hit, trace, eye, weapon, weapFlags, buddy);
}

unsigned int AimWeapon(const gentity_s* ent)
{
    // On a turret or vehicle the weapon belongs to the entity the view is locked to. That number
    // indexes g_entities directly, so it must be valid while either flag is up.
    const playerState_s& ps = ent->client->ps;
    if (ps.eFlags & EF_TURRET_OR_VEHICLE)
        return g_entities[ps.viewlocked_entNum].s.weapon;
    return ps.weapon;
}

void SetLine(int index, const char* text, bool marked)
{
    const std::string line = marked ? std::string("\x15") + text : std::string(text);
    SV_SetConfigstring(index, line.c_str());
}

const char* LocalizedText(int index)
{
    // One buffer serves each call, so a result must be used before the next call overwrites it.
    static char text[1024];
    SV_GetConfigstring(CS_LOCALIZED_STRINGS + index, text, sizeof(text));
    return text;
}
} // namespace

gentity_s* Player_UpdateLookAtEntityTrace(trace_t* trace, float* start, float* end, int passEntNum,
                                          int contentMask, unsigned char* priorityMap, float* forward)
{
    // The trace is filled in even when null is returned, and UpdateLookAt relies on its fraction
    // afterwards.
    G_LocationalTrace(trace, start, end, passEntNum, contentMask, priorityMap);
    const int hitNum = Trace_GetEntityHitId(trace);
    // The world and the numbers above it are no look-at entities.
    if (hitNum >= ENTITYNUM_WORLD)
        return nullptr;
    float point[3];
    // Assumes that end lies LOOKAT_RANGE along forward from start; with any other length the point
    // would miss the hit. A fraction of 0.02 stands for 300 units.
    for (int i = 0; i < 3; ++i)
        point[i] = start[i] + LOOKAT_RANGE * trace->fraction * forward[i];
    // An entity hidden by effects, with visibility practically zero up to the hit point, counts as
    // not seen.
    if (SV_FX_GetVisibility(start, point) < 0.0001f)
        return nullptr;
    return &g_entities[hitNum];
}

void Player_UpdateLookAtEntity(gentity_s* ent)
{
    gclient_s* client = ent->client;
    playerState_s& ps = client->ps;
    // Flags and target must be cleared before the trace: JudgeHit only adds bits and does not
    // replace a target already set.
    ps.weapFlags &= ~LOOKAT_FLAGS;
    client->pLookatEnt.setEnt(nullptr);
    float eye[3];
    G_GetPlayerViewOrigin(&ps, eye);
    float angles[3] = {client->fGunPitch, client->fGunYaw, 0.0f};
    // In these states the view angles give the direction instead of the gun angles.
    if ((ps.eFlags & EF_TURRET_OR_VEHICLE) || (ps.pm_flags & (PMF_FROZEN | PMF_SCRIPTED_ANIM)))
    {
        for (int i = 0; i < 3; ++i)
            angles[i] = ps.viewangles[i];
    }
    float forward[3];
    AngleVectors(angles, forward, nullptr, nullptr);
    UpdateLookAt(ent, eye, forward, BG_GetWeaponDef(AimWeapon(ent)), &ps.weapFlags, false);
}

void Player_UpdateLookAtEntity_Buddy(gentity_s* ent)
{
    const dvar_s* buddyActive = Dvar_FindVar("wii_buddyActive");
    // With the dvar missing or off, weapFlags_buddy is left untouched.
    if (!buddyActive || !buddyActive->current.enabled)
        return;
    gclient_s* client = ent->client;
    playerState_s& ps = client->ps;
    ps.weapFlags_buddy &= ~LOOKAT_FLAGS;
    float eye[3];
    G_GetPlayerViewOrigin(&ps, eye);
    float angles[3] = {client->fGunPitch_buddy, client->fGunYaw_buddy, 0.0f};
    if (ps.eFlags & EF_VEHICLE)
    {
        for (int i = 0; i < 3; ++i)
            angles[i] = ps.viewangles[i];
    }
    float forward[3];
    AngleVectors(angles, forward, nullptr, nullptr);
    UpdateLookAt(ent, eye, forward, BG_GetWeaponDef(AimWeapon(ent)), &ps.weapFlags_buddy, true);
}

void G_UpdateFriendlyOverlay(gentity_s* ent)
{
    // The entity number picks the pair of strings, so this is meant for player entities: number 2
    // writes 277 and 278.
    const int line1 = CS_LOOKAT_NAMES + 2 * ent->s.number;
    const int line2 = line1 + 1;
    const gentity_s* look = ent->client->pLookatEnt.ent();
    if (!look)
    {
        SetLine(line1, "none", false);
        return;
    }
    // An actor with a proper name shows that name and its weapon's overlay name; one without falls
    // through to the look-at text.
    if (look->s.eType == ET_ACTOR && look->actor && look->actor->properName)
    {
        SetLine(line1, SL_ConvertToString(look->actor->properName, SV), true);
        const char* weaponName =
            look->actor->weaponName ? SL_ConvertToString(look->actor->weaponName, SV) : "";
        const WeaponDef* def = BG_GetWeaponDef(G_GetWeaponIndexForName(weaponName));
        SetLine(line2, def && def->szOverlayName ? def->szOverlayName : "", false);
        return;
    }
    uint16_t text0 = look->lookAtText0;
    uint16_t text1 = look->lookAtText1;
    // A vehicle's texts come from its scr_vehicle and replace the entity's own; zero stands for no
    // text.
    if (look->s.eType == ET_VEHICLE)
    {
        text0 = look->scr_vehicle ? look->scr_vehicle->lookAtText0 : 0;
        text1 = look->scr_vehicle ? look->scr_vehicle->lookAtText1 : 0;
    }
    if (!text0)
    {
        SetLine(line1, "none", false);
        return;
    }
    // SetLine must finish with the first text before the second LocalizedText call reuses the
    // buffer.
    SetLine(line1, LocalizedText(text0), true);
    SetLine(line2, text1 ? LocalizedText(text1) : "none", false);
}

// ---- the player's line of sight for friendly AI ---------------------------------------------------------

int Player_CheckAlmostStationary(gentity_s* ent, const float* forward)
{
    gclient_s* client = ent->client;
    // Only the heading on the ground counts. Looking straight up or down leaves a zero direction,
    // whose dot product of 0 reads as a turn.
    float dir[2] = {forward[0], forward[1]};
    const float length = std::sqrt(dir[0] * dir[0] + dir[1] * dir[1]);
    if (length > 0.0f)
    {
        dir[0] /= length;
        dir[1] /= length;
    }
    const float* origin = ent->r.currentOrigin;
    const float dx = origin[0] - client->playerLOSCheckPos[0];
    const float dy = origin[1] - client->playerLOSCheckPos[1];
    const float turn = client->playerLOSCheckDir[0] * dir[0] + client->playerLOSCheckDir[1] * dir[1];
    // 0.9848 is the cosine of about 10 degrees, so a larger turn than that restarts the wait.
    if (dx * dx + dy * dy > ai_playerLOSHalfWidth->current.value || turn < 0.9848f)
    {
        client->playerLOSCheckPos[0] = origin[0];
        client->playerLOSCheckPos[1] = origin[1];
        client->playerLOSCheckDir[0] = dir[0];
        client->playerLOSCheckDir[1] = dir[1];
        client->playerLOSPosTime = level.time;
        return 0;
    }
    // The reference closes a quarter of the gap each call, so slow drift is followed without a
    // restart: from 0 towards 4 it moves to 1.
    for (int i = 0; i < 2; ++i)
    {
        client->playerLOSCheckPos[i] += 0.25f * (origin[i] - client->playerLOSCheckPos[i]);
        client->playerLOSCheckDir[i] += 0.25f * (dir[i] - client->playerLOSCheckDir[i]);
    }
    // Answers 1 at most once per interval. With a start at 10000 and 1500 to wait, calls before
    // 11500 give 0; the timer then starts again.
    if (client->playerLOSPosTime + ai_playerLOSMinTime->current.integer > level.time)
        return 0;
    client->playerLOSPosTime = level.time;
    return 1;
}

void Player_BanNodesInFront(gentity_s* ent, float dist, const float* start, const float* forward)
{
    float end[3];
    float mid[3];
    for (int i = 0; i < 3; ++i)
    {
        end[i] = start[i] + dist * forward[i];
        mid[i] = 0.5f * (start[i] + end[i]);
    }
    const float dx = end[0] - start[0];
    const float dy = end[1] - start[1];
    const float lengthSq = dx * dx + dy * dy;
    pathsort_t found[LOS_BAN_MAX_NODES];
    // The search takes a cylinder round the middle of the line, its radius half the ground length;
    // a level 1000-unit sight searches 500 units about its centre. The width test below narrows
    // that to a strip.
    const int count = Path_NodesInCylinder(mid, 0.5f * std::sqrt(lengthSq), LOS_BAN_HALF_HEIGHT, found,
                                           LOS_BAN_MAX_NODES, LOS_BAN_NODE_TYPES);
    const float halfWidth = ai_playerLOSHalfWidth->current.value;
    for (int i = 0; i < count; ++i)
    {
        pathnode_t* node = found[i].node;
        const float* at = node->constant.vOrigin;
        // A sight straight up or down has no line across the ground: the distance is to the eye's foot.
        const float offSq = lengthSq > 0.0f ? PointToLineDistSq2D(at, start, end)
                                            : (at[0] - start[0]) * (at[0] - start[0]) +
                                                  (at[1] - start[1]) * (at[1] - start[1]);
        if (offSq > halfWidth * halfWidth)
            continue;
        sentient_s* owner = node->dynamic.pOwner.sentient();
        // An owner whose claim has moved to another node is ignored, and the node is banned as if
        // free.
        if (owner && owner->pClaimedNode == node)
        {
            actor_s* soldier = owner->ent->actor;
            // The node is left alone when its owner is already there, is no actor, is on another
            // team or must keep its claim.
            if (Actor_PointNearNode(owner->ent->r.currentOrigin, node) || !soldier ||
                owner->eTeam != SentientTeam(ent) || Actor_KeepClaimedNode(soldier))
                continue;
            // The claim is taken away only if the soldier has another cover node in its goal; with
            // a single one it keeps the claim, though the ban time is still set.
            if (soldier->numCoverNodesInGoal > 1)
            {
                Path_RelinquishNodeSoon(owner);
                node->dynamic.pOwner.setSentient(nullptr);
            }
        }
        node->dynamic.inPlayerLOSTime = level.time + ai_playerLOSMinTime->current.integer;
    }
}

void Player_BlockFriendliesInADS(gentity_s* ent, float dist, const float* start, const float* forward) {}

void Player_GrenadeThrowBlockFriendlies(gentity_s* ent, float dist, const float* start, const float* forward)
{
    // The event goes out only while the grenade bit is up, and the shifted one addresses the
    // player's own team alone.
    if (!(ent->client->ps.weapFlags & WEAPFLAG_GRENADE_READY))
        return;
    float end[3];
    for (int i = 0; i < 3; ++i)
        end[i] = start[i] + dist * forward[i];
    Actor_BroadcastLineEvent(ent, AI_EV_BLOCK_FRIENDLIES, 1 << SentientTeam(ent), start, end, 0.0f);
}
