// Friendly soldiers, enemies that just fired, and vehicles on the compass: each processed actor, player
// and vehicle entity refreshes a small record, weapon fire starts a ping on the shooter's record, and the
// marker layers draw from the records.
#include "hud/cg_compass_actors.h"

#include "bgame/bg_animation.h"
#include "cgame/cg_event.h"
#include "cgame/cg_local.h"
#include "cgame/cg_media.h"
#include "cgame/cg_players_services.h"
#include "cgame/cg_predict.h"
#include "cgame/cg_vehicle_client.h"
#include "client/cl_scrplace.h"
#include "core/call_trace.h"
#include "core/dvar.h"
#include "core/q_angles.h"
#include "core/q_math.h"
#include "game/g_dvars.h"
#include "hud/cg_compass.h"
#include "hud/cg_draw_tools.h"
#include "hud/cg_ownerdraw_drawers.h"
#include "hud/hud_cgame.h"
#include "hud/hud_client.h"
#include "ui/ui_draw.h"
#include "vehicle/veh_info.h"

#include <cmath>
#include <cstring>

// The header gives the count as a plain number. If either animation limit changes, the build stops
// here instead of letting ActorSlot index past the table.
static_assert(COMPASS_ACTOR_COUNT == MAX_ANIM_ACTORINFO + MAX_ANIM_CLIENTINFO);

namespace
{
// Slots from here on are players. CG_CompassDrawActors tells players from actors by this bound
// alone, since a record does not hold its kind.
constexpr int PLAYER_SLOT_BASE = MAX_ANIM_ACTORINFO;

// Both tables start zeroed, which is the state CG_ClearCompassPingData restores: no refresh, no
// ping, and each vehicle record free.
CompassActor s_compassActors[CG_MAX_LOCAL_CLIENTS][COMPASS_ACTOR_COUNT];
CompassVehicle s_compassVehicles[CG_MAX_LOCAL_CLIENTS][COMPASS_VEHICLE_COUNT];

// The record slot of an actor or player entity and its team; -1 for none. The local player has no
// record, and a player has one only while its client number has an entry in the client table.
int ActorSlot(const cg_s* cgameGlob, const centity_s* cent, int* team)
{
    if (cent->nextState.eType == ET_ACTOR)
    {
        // An actor is identified by its actor index, not its entity number. The range test must
        // precede the lookup in actorinfo, and team is written only when a slot is returned, so
        // callers set a default first.
        const int index = cent->nextState.lerp.u.actor.index;
        if (index < 0 || index >= MAX_ANIM_ACTORINFO)
            return -1;
        *team = cgameGlob->bgs.actorinfo[index].team;
        return index;
    }
    if (cent->nextState.eType == ET_PLAYER)
    {
        const int number = cent->nextState.number;
        // The local player's number comes from the next snapshot, so no player gets a slot before
        // there is one.
        if (!cgameGlob->nextSnap || number == cgameGlob->nextSnap->ps.clientNum)
            return -1;
        if (number < 0 || number >= MAX_ANIM_CLIENTINFO)
            return -1;
        *team = cgameGlob->bgs.clientinfo[number].team;
        return PLAYER_SLOT_BASE + number;
    }
    return -1;
}

// The ping's overlay alpha while it shows; false once it has faded.
bool PingAlpha(const CompassActor* actor, int time, float* alpha)
{
    // Zero is reserved for no ping, and alpha is left unwritten whenever the result is false.
    if (actor->beginFadeTime == 0)
        return false;
    const float fadeMs = 1000.0f * compassSoundPingFadeTime->current.value;
    if (static_cast<float>(actor->beginFadeTime) + fadeMs < static_cast<float>(time))
        return false;
    // A start time still ahead holds the ping at full strength. With a fade of 2 seconds and a
    // start at 10000, time 10500 gives 1 - 500/2000 = 0.75, and after 12000 the ping is gone.
    if (time <= actor->beginFadeTime)
        *alpha = 1.0f;
    else
        *alpha = 1.0f - static_cast<float>(time - actor->beginFadeTime) / fadeMs;
    return true;
}

// The top-left corner of an icon of size w x h at bearing yawTo (degrees) around (cx, cy), as far out as
// its world distance dist from the view puts it.
void PolarPlace(float yawTo, float dist, float cx, float cy, float w, float h, float* x, float* y)
{
    // Bearing 0 is up and angles grow counterclockwise, hence the minus signs. At bearing 90 with
    // r = 30, a 10 x 10 icon around (100, 100) gets its corner at (65, 95), so its middle is 30
    // left of the centre.
    float r;
    CG_CalcCompassPointerRadius(&r, dist);
    float sine;
    float cosine;
    math::SinCos(yawTo * DEG2RAD_F, &sine, &cosine);
    *x = cx - w / 2.0f - sine * r;
    *y = cy - h / 2.0f - cosine * r;
}

float BearingFromView(const cg_s* cgameGlob, const float* worldXY, float* dist)
{
    // Height is left out, so a marker far above or below the player is placed by its ground
    // distance alone.
    const float delta[3] = {worldXY[0] - cgameGlob->refdef.vieworg[0],
                            worldXY[1] - cgameGlob->refdef.vieworg[1], 0.0f};
    *dist = std::sqrt(delta[0] * delta[0] + delta[1] * delta[1]);
    // This is the clamp that CG_CalcCompassPointerRadius leaves to its caller; anything farther
    // away sits on the rim.
    if (*dist > compassMaxRange->current.value)
        *dist = compassMaxRange->current.value;
    // compassYaw is the eased heading measured from north, so both it and north's own yaw come off
    // the world bearing. A bearing of 120 with a heading of 20 and north at 90 gives 10, almost
    // straight up and a little to the left.
    return AngleNormalize360(AngleNormalize360(vectoyaw(delta) - cgameGlob->compassYaw) -
                             cgameGlob->compassNorthYaw);
}

float FacingAngle(const cg_s* cgameGlob, CompassType compassType, float yaw)
{
    // The angle is 0 when the marker faces the way that is up on the compass: the view yaw when
    // the partial compass rotates, otherwise north. With north at 90, a yaw of 30 gives 60.
    if (compassType == COMPASS_TYPE_PARTIAL && compassRotation->current.enabled)
        return AngleNormalize360(cgameGlob->refdefViewAngles[1] - yaw);
    return AngleNormalize360(cgameGlob->compassNorthYaw - yaw);
}

// Vehicles with a destructible show as their definition's kind; the others carry their compass type.
int VehicleCompassType(const centity_s* cent)
{
    if (!cent->destructible)
        return cent->nextState.un1.vehicleCompassType;
    // The definition's index is the low 16 bits of vehicleType, read as a signed number.
    const vehicle_info_t* info =
        CG_GetVehicleInfo(static_cast<int16_t>(cent->nextState.un2.vehicleState.vehicleType & 0xFFFF));
    // A vehicle without a definition becomes -1 and falls to the default kind.
    switch (info ? info->type : -1)
    {
    case 0: // "4 wheel"
        return 6;
    case 2: // "plane"
        return 5;
    case 5: // "helicopter"
        return 4;
    default: // "tank", "boat", "artillery" and any other
        return 1;
    }
}

// Alpha is capped by the fade, not multiplied by it: 0.8 under a fade of 0.5 becomes 0.5, and an
// item already fainter than the fade keeps its own value.
float Lowered(float value, float limit)
{
    return value > limit ? limit : value;
}

// The fade and the compass's centre for a layer of markers; false when there is no snapshot yet or the
// compass is faded out.
bool BeginMarkerLayer(int localClientNum, CompassType compassType, const cg_s* cgameGlob,
                      const rectDef_s* parentRect, const rectDef_s* rect, float* fade, float* cx, float* cy)
{
    if (!cgameGlob->nextSnap)
        return false;
    *fade = CG_FadeCompass(localClientNum, cgameGlob->compassFadeTime, compassType);
    // Leaving here also skips CG_CompassCalcDimensions, whose size check is fatal, so a faded-out
    // layer never reaches that check.
    if (*fade == 0.0f)
        return false;
    float x;
    float y;
    float w;
    float h;
    CG_CompassCalcDimensions(compassType, cgameGlob, parentRect, rect, &x, &y, &w, &h);
    *cx = x + w / 2.0f;
    *cy = y + h / 2.0f;
    return true;
}
} // namespace

void CG_ClearCompassPingData()
{
    COM_TRACE_CALL();
    // Clears the records of all local clients, not just one.
    std::memset(s_compassActors, 0, sizeof(s_compassActors));
    std::memset(s_compassVehicles, 0, sizeof(s_compassVehicles));
}

void CG_CompassUpdateActorInfo(int localClientNum, int entnum)
{
    COM_TRACE_CALL_ARGS("%d", entnum);
    // The number indexes the entity array directly below, so it is checked first.
    if (entnum < 0 || entnum >= CG_MAX_ENTITIES)
        return;
    const cg_s* cgameGlob = &cgArray[0];
    const centity_s* cent = &cg_entitiesArray[localClientNum][entnum];
    int team = TEAM_FREE;
    const int slot = ActorSlot(cgameGlob, cent, &team);
    if (slot < 0)
        return;
    // beginFadeTime is not touched, so a ping started by weapon fire runs on through refreshes and
    // is drawn at the refreshed position.
    CompassActor* actor = &s_compassActors[localClientNum][slot];
    actor->lastUpdate = cgameGlob->time;
    actor->lastPos[0] = cent->pose.origin[0];
    actor->lastPos[1] = cent->pose.origin[1];
    actor->lastYaw = cent->pose.angles[1];
    // Only TEAM_AXIS counts as enemy; any other team, TEAM_FREE included, is drawn with the
    // friendly markers.
    actor->enemy = team == TEAM_AXIS;
}

void CG_CompassAddWeaponPingInfo(int localClientNum, const centity_s* cent, const float* origin, int msec)
{
    COM_TRACE_CALL_ARGS("%d %d", localClientNum, msec);
    const cg_s* cgameGlob = &cgArray[0];
    int team = TEAM_FREE;
    const int slot = ActorSlot(cgameGlob, cent, &team);
    // Neutral and dead shooters start no ping, though CG_CompassUpdateActorInfo still refreshes
    // their records.
    if (slot < 0 || team == TEAM_NEUTRAL || team == TEAM_DEAD)
        return;
    CompassActor* actor = &s_compassActors[localClientNum][slot];
    // msec is how long the ping stays at full strength before it fades. Fired at 10000 with msec
    // 500, it starts to fade at 10500.
    actor->beginFadeTime = cgameGlob->time + msec;
    actor->enemy = team == TEAM_AXIS;
    // An enemy is shown by its ping alone, so the record needs a position even if it was never
    // refreshed. A friendly marker keeps the position from its last refresh, and lastUpdate is
    // left alone in both cases.
    if (actor->enemy)
    {
        actor->lastPos[0] = origin[0];
        actor->lastPos[1] = origin[1];
    }
}

void CG_ResetCompassActorMarkers(int localClientNum, int time)
{
    for (CompassActor& actor : s_compassActors[localClientNum])
    {
        // After the clock is set back, a start time left in the future would hold its ping at full
        // strength until the clock caught up. Pings already fading at the given time are kept.
        if (actor.beginFadeTime > time)
            actor.beginFadeTime = 0;
    }
}

CompassVehicle* Compass_GetVehicle(int localClientNum, int entityNum)
{
    CompassVehicle* records = s_compassVehicles[localClientNum];
    // The search by number covers the whole table before a free record is considered; otherwise a
    // vehicle could end up with two records.
    for (int i = 0; i < COMPASS_VEHICLE_COUNT; ++i)
    {
        if (records[i].entityNum == entityNum)
            return &records[i];
    }
    CompassVehicle* taken = nullptr;
    for (int i = 0; i < COMPASS_VEHICLE_COUNT && !taken; ++i)
    {
        if (records[i].lastUpdate == 0)
            taken = &records[i];
    }
    if (!taken)
    {
        taken = &records[0];
        // With no free record the oldest lastUpdate loses its place; on a tie the lower index is
        // taken.
        for (int i = 1; i < COMPASS_VEHICLE_COUNT; ++i)
        {
            if (records[i].lastUpdate < taken->lastUpdate)
                taken = &records[i];
        }
    }
    *taken = {};
    // The record was just zeroed, so it still counts as free until the caller sets lastUpdate.
    taken->entityNum = entityNum;
    // The pointer leads into the shared table, and a later call may hand the same record to
    // another vehicle, so it should not be kept across calls.
    return taken;
}

void CG_CompassUpdateVehicleInfo(int localClientNum, int entnum)
{
    COM_TRACE_CALL_ARGS("%d", entnum);
    // The entity is looked up before the record is requested, so a number without an entity cannot
    // push another vehicle out of the table.
    const centity_s* cent = CG_EntityByNumber(localClientNum, entnum);
    if (!cent)
        return;
    CompassVehicle* vehicle = Compass_GetVehicle(localClientNum, entnum);
    vehicle->lastUpdate = cgArray[0].time;
    vehicle->lastPos[0] = cent->pose.origin[0];
    vehicle->lastPos[1] = cent->pose.origin[1];
    vehicle->lastYaw = cent->pose.angles[1];
    // Only the exact value 1 shows the vehicle. A hidden one still keeps a fresh record, which the
    // draw loop passes over.
    vehicle->drawOnCompass = cent->nextState.lerp.u.vehicle.drawOnCompass == 1 ? 1 : 0;
}

void CG_CompassDrawActors(int localClientNum, CompassType compassType, const rectDef_s* parentRect,
                          const rectDef_s* rect, Material* material, float* color)
{
    const cg_s* cgameGlob = &cgArray[0];
    float fade;
    float cx;
    float cy;
    if (!BeginMarkerLayer(localClientNum, compassType, cgameGlob, parentRect, rect, &fade, &cx, &cy))
        return;
    const ScreenPlacement* scrPlace = &scrPlaceView[localClientNum];
    // The overlay shares the item's tint but has its own alpha, set again for each marker that has
    // an overlay.
    float overlay[4] = {color[0], color[1], color[2], color[3]};
    const int time = cgameGlob->time;
    CompassActor* actors = s_compassActors[localClientNum];
    float iconW;
    float iconH;
    CalcCompassFriendlySize(compassType, &iconW, &iconH);
    for (int slot = 0; slot < COMPASS_ACTOR_COUNT; ++slot)
    {
        CompassActor* actor = &actors[slot];
        // A stamp from the future would pass the age test below until the clock reached it.
        if (actor->lastUpdate > time)
            actor->lastUpdate = 0; // time went back
        // At time 10000 a record stamped 9200 is still drawn and one stamped 9199 is not. Enemies
        // are left to the second loop.
        if (actor->lastUpdate < time - COMPASS_MARKER_LIFE_MS || actor->enemy)
            continue;
        float dist;
        const float yawTo = BearingFromView(cgameGlob, actor->lastPos, &dist);
        float iconX;
        float iconY;
        PolarPlace(yawTo, dist, cx, cy, iconW, iconH, &iconX, &iconY);
        const float angle = FacingAngle(cgameGlob, compassType, actor->lastYaw);
        Material* overlayMaterial = nullptr;
        float pingAlpha;
        // Players always carry the co-op overlay and show no firing ping; actors get an overlay
        // only while their ping lasts.
        if (slot >= PLAYER_SLOT_BASE)
        {
            overlayMaterial = cgMedia.objective_coop;
            overlay[3] = 1.0f;
        }
        else if (PingAlpha(actor, time, &pingAlpha))
        {
            overlayMaterial = cgMedia.compassping_friendlyfiring;
            overlay[3] = pingAlpha;
        }
        // This writes to the caller's colour. Repeating it for each marker changes nothing
        // further, because the fade is the same throughout the layer.
        color[3] = Lowered(color[3], fade);
        overlay[3] = Lowered(overlay[3], fade);
        // A fully opaque overlay replaces the base icon.
        if (!overlayMaterial || overlay[3] != 1.0f)
            CG_DrawRotatedPic(scrPlace, iconX, iconY, iconW, iconH, rect->horzAlign, rect->vertAlign, angle,
                              color, material);
        // Drawn second so that it lies over the base icon. A player at full fade shows the overlay
        // alone; once the compass fades below 1 both pictures are drawn.
        if (overlayMaterial)
            CG_DrawRotatedPic(scrPlace, iconX, iconY, iconW, iconH, rect->horzAlign, rect->vertAlign, angle,
                              overlay, overlayMaterial);
    }
    if (!compassShowEnemies->current.enabled)
        return;
    // Enemies come after the friendly markers and so lie on top of them. There is no age test: the
    // ping decides how long an enemy shows, even if its record has not been refreshed lately.
    for (int slot = 0; slot < COMPASS_ACTOR_COUNT; ++slot)
    {
        const CompassActor* actor = &actors[slot];
        float pingAlpha;
        if (!actor->enemy || !PingAlpha(actor, time, &pingAlpha))
            continue;
        float dist;
        const float yawTo = BearingFromView(cgameGlob, actor->lastPos, &dist);
        float iconX;
        float iconY;
        PolarPlace(yawTo, dist, cx, cy, iconW, iconH, &iconX, &iconY);
        overlay[3] = Lowered(pingAlpha, fade);
        // Drawn without rotation, so the marker gives the enemy's position but not its facing.
        UI_DrawHandlePic(scrPlace, iconX, iconY, iconW, iconH, rect->horzAlign, rect->vertAlign, overlay,
                         cgMedia.compassping_enemyfiring);
    }
}

void CG_CompassDrawVehicles(int localClientNum, CompassType compassType, const rectDef_s* parentRect,
                            const rectDef_s* rect, Material* material, const float* color, int vehicleType)
{
    const cg_s* cgameGlob = &cgArray[0];
    float fade;
    float cx;
    float cy;
    if (!BeginMarkerLayer(localClientNum, compassType, cgameGlob, parentRect, rect, &fade, &cx, &cy))
        return;
    const ScreenPlacement* scrPlace = &scrPlaceView[localClientNum];
    // The caller's colour is const here, so the fade goes into a copy.
    float c[4] = {color[0], color[1], color[2], color[3]};
    const int time = cgameGlob->time;
    // Kinds 1 to 3 share the tank icon size. One call draws a single kind, so the size can be
    // worked out once before the loop.
    const bool tank = vehicleType >= 1 && vehicleType <= 3;
    const float size = compassSize->current.value;
    const float iconW = size * (tank ? compassIconTankWidth : compassIconOtherVehWidth)->current.value;
    const float iconH = size * (tank ? compassIconTankHeight : compassIconOtherVehHeight)->current.value;
    for (CompassVehicle& vehicle : s_compassVehicles[localClientNum])
    {
        if (vehicle.lastUpdate > time)
            vehicle.lastUpdate = 0;
        if (vehicle.lastUpdate < time - COMPASS_MARKER_LIFE_MS || !vehicle.drawOnCompass)
            continue;
        // The kind is read from the entity as it is now, since the record does not store it; a
        // record whose entity is no longer found is passed over.
        const centity_s* cent = CG_EntityByNumber(localClientNum, vehicle.entityNum);
        if (!cent || VehicleCompassType(cent) != vehicleType)
            continue;
        float dist;
        float yawTo;
        // So close to the origin the stored pair is taken as a direction, not a place: (0, 1)
        // means yaw 90, whatever the view position is.
        if (std::fabs(vehicle.lastPos[0]) <= 1.0f && std::fabs(vehicle.lastPos[1]) <= 1.0f)
        {
            // A vehicle at the world origin sits on the rim in the direction of its stored vector.
            const float dir[3] = {vehicle.lastPos[0], vehicle.lastPos[1], 0.0f};
            yawTo = AngleNormalize360(AngleNormalize360(vectoyaw(dir) - cgameGlob->compassYaw) -
                                      cgameGlob->compassNorthYaw);
            // The maximum range gives a radius fraction of 1 in CG_CalcCompassPointerRadius,
            // provided the two ranges differ.
            dist = compassMaxRange->current.value;
        }
        else
        {
            yawTo = BearingFromView(cgameGlob, vehicle.lastPos, &dist);
        }
        float iconX;
        float iconY;
        PolarPlace(yawTo, dist, cx, cy, iconW, iconH, &iconX, &iconY);
        const float angle = FacingAngle(cgameGlob, compassType, vehicle.lastYaw);
        // The icon's alpha is capped by the fade in the local copy, which is shared by all
        // vehicles of this call.
        c[3] = Lowered(c[3], fade);
        CG_DrawRotatedPic(scrPlace, iconX, iconY, iconW, iconH, rect->horzAlign, rect->vertAlign, angle, c,
                          material);
    }
}
