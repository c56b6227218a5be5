// Setting a mountable weapon down on the ledge the player move found, as a turret the player mans, and
// taking him off it again.
#include "game/g_weapon.h"

#include "game/g_client_services.h"
#include "game/g_entity.h"
#include "game/g_scr_entity.h"
#include "game/g_trace.h"

#include "ai/ai_sentient.h"
#include "ai/ai_turret.h"
#include "anim/xmodel_trace.h"
#include "bgame/bg_public.h"
#include "bgame/bg_weapons_def.h"
#include "collision/collision.h"
#include "core/call_trace.h"
#include "core/q_angles.h"
#include "script/scr_stringlist.h"

#include <cmath>

namespace
{
// This one value sets the vertical search range in SurfaceHeight, the depth below the ledge point
// at which the edge is traced, and part of that trace's spare length, so a change moves all three.
constexpr float traceOffset = 12.0f;
constexpr float traceNoHitPushDist = 4.0f;
constexpr float bipodNudgeDist = 2.0f;
constexpr float bipodNudgeForcedDist = 6.0f;
constexpr float STAND_MOUNT_HEIGHT = 40.0f;
constexpr float CROUCH_MOUNT_HEIGHT = 20.0f;
constexpr int DEPLOY_CONTENTS = 0x41;

// A fraction of 0 means the trace could not move from its start and 1 means it met nothing;
// neither gives a point to stand the gun on.
bool Between(float fraction)
{
    return fraction > 0.0f && fraction < 1.0f;
}

void Push(float* p, const float* dir, float dist)
{
    p[0] += dist * dir[0];
    p[1] += dist * dir[1];
}

// The height of the surface under p between traceOffset above and below it, when the box finds one.
bool SurfaceHeight(const float* p, const float* mins, const float* maxs, int passEntityNum, float* z)
{
    // The sweep runs 24 units downwards from 12 above p: a fraction of 0.25 puts the surface at
    // p[2] + 12 - 6, which is 6 above p.
    const float start[3] = {p[0], p[1], p[2] + traceOffset};
    const float end[3] = {p[0], p[1], p[2] - traceOffset};
    trace_t tr{};
    G_TraceCapsule(&tr, start, mins, maxs, end, passEntityNum, DEPLOY_CONTENTS, nullptr, 0);
    // A miss leaves *z as it was; PlaceOnLedge relies on this to keep the ledge height when
    // neither box finds a surface.
    if (!Between(tr.fraction))
        return false;
    *z = start[2] + tr.fraction * (end[2] - start[2]);
    return true;
}

// Where the gun stands: at the edge of the ledge along its direction, on the surface found there.
void PlaceOnLedge(const gentity_s* ent, const float* ledge, const float* toLedge, float* p)
{
    const playerState_s& ps = ent->client->ps;
    const float dx = ledge[0] - ps.origin[0];
    const float dy = ledge[1] - ps.origin[1];
    // The trace is centred on the ledge point and reaches 13 units farther to each side than the
    // player stands from it. At 30 units away reach is 43 and the whole trace 86.
    const float reach = std::sqrt(dx * dx + dy * dy) + traceOffset + 1.0f;

    const float start[3] = {ledge[0] - reach * toLedge[0], ledge[1] - reach * toLedge[1],
                            ledge[2] - traceOffset};
    const float end[3] = {ledge[0] + reach * toLedge[0], ledge[1] + reach * toLedge[1],
                          ledge[2] - traceOffset};
    // The thin box stops almost exactly at the face it meets. Starting 12 below the ledge point
    // and 24 high, it covers 12 units to either side of the ledge height.
    constexpr float edgeMins[3] = {-0.1f, -0.1f, 0.0f};
    constexpr float edgeMaxs[3] = {0.1f, 0.1f, 24.0f};
    trace_t tr{};
    G_TraceCapsule(&tr, start, edgeMins, edgeMaxs, end, ent->s.number, DEPLOY_CONTENTS, nullptr, 0);
    p[0] = ledge[0];
    p[1] = ledge[1];
    p[2] = ledge[2];
    if (Between(tr.fraction))
    {
        // With a reach of 43 and a fraction of 0.4 the edge lies 34.4 units from the start, 8.6
        // short of the ledge point. Only x and y change; the height is left to the surface search.
        const float along = tr.fraction * 2.0f * reach;
        p[0] = start[0] + along * toLedge[0];
        p[1] = start[1] + along * toLedge[1];
    }
    else
    {
        Push(p, toLedge, traceNoHitPushDist);
    }

    constexpr float narrowMins[3] = {-4.0f, -4.0f, 0.0f};
    constexpr float narrowMaxs[3] = {4.0f, 4.0f, 8.0f};
    constexpr float wideMins[3] = {-12.0f, -12.0f, 0.0f};
    constexpr float wideMaxs[3] = {12.0f, 12.0f, 24.0f};
    const float unmoved[3] = {p[0], p[1], p[2]};
    float z = p[2];
    // The narrow box goes first, and its hit earns the extra nudge. The wide box is tried only
    // after a miss and supplies a height alone.
    if (SurfaceHeight(unmoved, narrowMins, narrowMaxs, ent->s.number, &z))
        Push(p, toLedge, bipodNudgeDist);
    else
        SurfaceHeight(unmoved, wideMins, wideMaxs, ent->s.number, &z);
    p[2] = z;
    // This push comes on every path: the gun ends 8 units past the edge after a narrow hit, 6
    // otherwise, with 4 more when no edge was found.
    Push(p, toLedge, bipodNudgeForcedDist);
}
} // namespace

void DeployWeapon(gentity_s* ent, int, float)
{
    COM_TRACE_CALL();
    gclient_s* client = ent->client;
    const playerState_s& ps = client->ps;
    const WeaponDef* def = BG_GetWeaponDef(ps.weapon);
    // Tested before anything is spawned, so a refusal changes nothing. The null test on def must
    // stay ahead of the read of mountableWeapon.
    if ((ps.eFlags & EF_TURRET_ACTIVE) || client->lastStand || ps.groundEntityNum == ENTITYNUM_NONE ||
        ps.velocity[2] < 0.0f || !def || !def->mountableWeapon)
        return;

    const float ledge[3] = {ps.mountPos[0], ps.mountPos[1], ps.mountPos[2]};
    const float ledgeAngles[3] = {0.0f, ps.mountDir, 0.0f};
    float toLedge[3];
    AngleVectors(ledgeAngles, toLedge, nullptr, nullptr);
    toLedge[2] = 0.0f;

    float p[3];
    PlaceOnLedge(ent, ledge, toLedge, p);

    // The ledge is measured from the player's base position, and both limits are exclusive: 45
    // picks the standing weapon, exactly 40 the crouched one and exactly 20 the prone one.
    const float height = ledge[2] - ent->s.lerp.pos.trBase[2];
    const char* weaponinfo = height > STAND_MOUNT_HEIGHT    ? def->standMountedWeapdef
                             : height > CROUCH_MOUNT_HEIGHT ? def->crouchMountedWeapdef
                                                            : def->proneMountedWeapdef;
    gentity_s* turret =
        SpawnTurretInternal(SL_GetString("deployed_turret", 0, SCRIPTINSTANCE_SERVER), p, weaponinfo);
    if (!turret)
        return;
    SetModelInternal(turret, def->mountedModel ? XModelGetName(def->mountedModel) : "");
    for (int k = 0; k < 3; ++k)
    {
        // The current angles and the base of the angular trajectory get the same values, so the
        // two descriptions of the turret's facing agree.
        turret->r.currentAngles[k] = ledgeAngles[k];
        turret->s.lerp.apos.trBase[k] = ledgeAngles[k];
    }
    // Manning comes last, when the turret already has its model and its facing along the ledge.
    turret_use(turret, ent, ent);
}

void BreakDownWeapon(gentity_s* ent, int)
{
    COM_TRACE_CALL();
    gclient_s* client = ent->client;
    if (client->lastStand || client->ps.viewlocked_entNum < 0 ||
        client->ps.viewlocked_entNum >= MAX_GENTITIES)
        return;
    // The turret is found through the player's view lock, not remembered from DeployWeapon; the
    // range test above keeps the index inside g_entities.
    gentity_s* turret = &g_entities[client->ps.viewlocked_entNum];
    // The view can also be locked to an entity that is no turret, such as a vehicle, and then
    // nothing happens.
    if (turret->pTurretInfo)
        G_ClientStopUsingTurret(turret);
}
