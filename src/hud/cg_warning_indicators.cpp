// The grenade list of one frame and the grenade and banzai warnings drawn from it and from the soldiers
// around the player.
#include "hud/cg_warning_indicators.h"

#include "bgame/bg_dvars.h"
#include "bgame/bg_public.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_area_entities.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_ik.h"
#include "cgame/cg_local.h"
#include "cgame/cg_view.h"
#include "client/cl_parse.h"
#include "client/cl_scrplace.h"
#include "core/dvar.h"
#include "core/q_angles.h"
#include "hud/cg_ads_overlay.h"
#include "hud/cg_draw_tools.h"
#include "hud/cg_hud_services.h"
#include "render/r_draw2d.h"

#include <cmath>

// Collects warnings for live grenades and draws them, together with warnings for charging
// soldiers, on a circle around the screen centre or crosshair. The grenade list is shared state:
// CG_ClearHudGrenades empties it, CG_AddHudGrenade filters one entity at a time and appends what
// passes, and CG_DrawGrenadeIndicators then reads it, so the three must run in that order. Banzai
// warnings keep no list; their draw call searches the area around the player itself. Both draw
// paths ask WarningCenter whether and where to draw, then hand world offsets to the pointer and
// icon functions, which share WarningSpot for the placement.
HudGrenade g_hudGrenades[MAX_HUD_GRENADES];
// Entries below this count are valid; those at or above it are leftovers. CG_AddHudGrenade keeps
// it at or below MAX_HUD_GRENADES, which the draw loop relies on for its bounds.
unsigned int g_hudGrenadeCount;

namespace
{
constexpr int kCursorHintThrowBack = 7; // cursor hints from here on offer a throw-back
constexpr float kBanzaiRange = 480.0f;  // how far around the player charging soldiers are looked for
constexpr int kBanzaiMaxEntities = 100; // entities looked at per frame
constexpr int kBanzaiContents = 0x4000; // the contents of an actor's body
// Puts soldier warnings on a wider circle than grenade warnings, which pass 0, so the two kinds do
// not cover each other in the same direction.
constexpr float kBanzaiExtraRadius = 30.0f;
constexpr float kDegToRad = 3.14159265f / 180.0f;
constexpr float kTwoPi = 6.28318531f;
constexpr float kColorRed[4] = {1.0f, 0.0f, 0.0f, 1.0f};

float LengthSq(const float* v)
{
    return v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
}

// Both types share the frag range, the frag speed limit and the frag icon. The callers treat
// whatever else reaches them as a flashbang.
bool IsFragType(weapProjExposion_t type)
{
    return type == WEAPPROJEXP_GRENADE || type == WEAPPROJEXP_HEAVY;
}

// The team of a client of the next snapshot; no team when the snapshot does not list it.
int SnapshotClientTeam(const snapshot_s* snap, int clientNum)
{
    for (int i = 0; i < snap->numClients; ++i)
    {
        // The lookup may give null, and such an entry is passed over, not taken as the end of the
        // list.
        const clientState_s* client = CL_GetSnapshotClient(snap, i);
        if (client && client->clientIndex == clientNum)
            return client->team;
    }
    return TEAM_FREE;
}

// Where the warnings centre: the crosshair while a scope is up (if warnings show there at all), else the
// screen centre. False when nothing is to be drawn.
bool WarningCenter(int localClientNum, float* centerX, float* centerY)
{
    const cg_s* cg = &cgArray[localClientNum];
    // The outputs are written only on the paths that return true, so a caller must not use them
    // after false.
    if (!cg->nextSnap)
        return false;
    const playerState_s* ps = &cg->predictedPlayerState;
    if (ps->pm_type == 4 || (ps->otherFlags & 0x2))
        return false;
    const ScreenPlacement* place = &scrPlaceView[localClientNum];
    float zoom = 0.0f;
    // Only the return value matters here; the zoom amount is not used for the placement.
    if (CG_GetWeapReticleZoom(cg, &zoom))
    {
        if (!cg_hudGrenadeIconInScope->current.enabled)
            return false;
        float x = 0.0f;
        float y = 0.0f;
        CG_CalcCrosshairPosition(cg, &x, &y);
        *centerX = ScrPlace_ApplyX(place, x, SCRPLACE_CENTER);
        *centerY = ScrPlace_ApplyY(place, y, SCRPLACE_CENTER);
        return true;
    }
    *centerX = ScrPlace_ApplyX(place, 0.0f, SCRPLACE_CENTER);
    *centerY = ScrPlace_ApplyY(place, 0.0f, SCRPLACE_CENTER);
    return true;
}

// The spot on the circle toward the threat: straight ahead is above the centre, to the left is left.
// Returns the threat's yaw relative to the view.
float WarningSpot(int localClientNum, float centerX, float centerY, const float* offset, float extraRadius,
                  float* x, float* y)
{
    const cg_s* cg = &cgArray[localClientNum];
    const ScreenPlacement* place = &scrPlaceView[localClientNum];
    // Only the horizontal direction counts, so a threat straight above or below has no useful
    // bearing. Subtracting the view yaw makes 0 mean straight ahead and 90 mean left.
    const float yaw = AngleNormalize360(vectoyaw(offset) - cg->predictedPlayerState.viewangles[1]);
    const float radians = yaw * kDegToRad;
    const float s = sinf(radians);
    const float c = cosf(radians);
    // The radius stays in virtual units until the lines below scale it per axis. With yaw 90 the
    // sine is 1 and the cosine 0, so the spot lies r to the left of the centre; with yaw 180 the
    // cosine is -1 and it lies r below, for a threat behind the player.
    const float r = (cg_hudGrenadeIconOffset->current.value + extraRadius) * cg_hudSplitscreenScale;
    *x = centerX - s * r * place->scaleVirtualToReal[0];
    *y = centerY - c * r * place->scaleVirtualToReal[1];
    return yaw;
}
} // namespace

// Resets just the count; old entries stay in the array until they are overwritten. Without this
// call before a new round of adding, grenades would be listed again and the array would fill up,
// after which new ones are dropped.
void CG_ClearHudGrenades()
{
    g_hudGrenadeCount = 0;
}

// Tests the distance first, then the height, and returns a squared ratio, so no square root is
// needed. With a range of 256, a grenade 128 away gives 16384 / 65536 = 0.25, which
// CG_AddHudGrenade turns into a strength of 0.75.
float CG_AddHudGrenade_PositionCheck(cg_s* cgameGlob, const centity_s* grenadeEnt, const WeaponDef* weapDef)
{
    // Has to run before heightToCeiling is read below, or the limit would use the ceiling of an
    // earlier position.
    GetCeilingHeight(cgameGlob);
    const playerState_s* ps = &cgameGlob->predictedPlayerState;
    const float offset[3] = {grenadeEnt->pose.origin[0] - ps->origin[0],
                             grenadeEnt->pose.origin[1] - ps->origin[1],
                             grenadeEnt->pose.origin[2] - ps->origin[2]};
    float range = 0.0f;
    if (IsFragType(weapDef->projExplosion))
    {
        // The setting is a minimum for frags: with 256 set and a blast radius of 300, the range
        // becomes 300. Flashbangs use their setting as it is.
        range = cg_hudGrenadeIconMaxRangeFrag->current.value;
        // A frag range of 0 turns the frag warnings off, whatever the blast.
        if (range != 0.0f && static_cast<float>(weapDef->iExplosionRadius) > range)
            range = static_cast<float>(weapDef->iExplosionRadius);
    }
    else
    {
        range = cg_hudGrenadeIconMaxRangeFlash->current.value;
    }
    const float distSq = LengthSq(offset);
    const float rangeSq = range * range;
    if (distSq > rangeSq)
        return 0.0f;
    const float maxHeight = cg_hudGrenadeIconMaxHeight->current.value;
    if (offset[2] < 0.0f)
    {
        if (offset[2] < -maxHeight)
            return 0.0f;
    }
    else
    {
        // The upward limit starts from the eyes, not the origin, and is cut to the ceiling. With a
        // maximum height of 100 and a view height of 60, a grenade may be 160 above the origin;
        // under a ceiling at 120 it may be only 120 above. Downward the limit is plainly 100.
        float above = maxHeight + ps->viewHeightCurrent;
        if (cgameGlob->heightToCeiling < above)
            above = cgameGlob->heightToCeiling;
        if (offset[2] > above)
            return 0.0f;
    }
    if (rangeSq <= 0.0f)
        return 0.0f; // no range shows nothing, even a grenade right at the player
    float ratio = distSq / rangeSq;
    // 0 means out of range to the caller, so a grenade at the player's very position must still
    // return something above it.
    if (ratio < 0.001f)
        ratio = 0.001f;
    if (ratio > 1.0f)
        ratio = 1.0f;
    return ratio;
}

// Each early return lies above the point where a slot is taken, so a rejected grenade leaves the
// list untouched. A grenade is listed when its kind, distance, height, thrower and speed all pass
// and there is still room.
void CG_AddHudGrenade(cg_s* cgameGlob, const centity_s* grenadeEnt)
{
    const entityState_s* es = &grenadeEnt->nextState;
    const WeaponDef* weapDef = BG_GetWeaponDef(es->weapon);
    if (!weapDef)
        return;
    if (weapDef->weapType != WEAPTYPE_GRENADE && weapDef->weapType != WEAPTYPE_MINE)
        return;
    const weapProjExposion_t type = weapDef->projExplosion;
    if (!IsFragType(type) && type != WEAPPROJEXP_FLASHBANG)
        return;
    if (!weapDef->timedDetonation)
        return;
    const float ratio = CG_AddHudGrenade_PositionCheck(cgameGlob, grenadeEnt, weapDef);
    if (ratio == 0.0f)
        return;
    const snapshot_s* snap = cgameGlob->nextSnap;
    if (!snap)
        return;
    const int thrower = es->lerp.u.missile.parentClientNum;
    const int ownNum = snap->ps.clientNum;
    // The player's own grenades skip the team test and so do warn. A thrower the snapshot does not
    // list counts as TEAM_FREE, which never equals ownTeam here, so that grenade warns too.
    // Team-mates' grenades are dropped only while friendly fire is off.
    if (thrower != ownNum)
    {
        const int ownTeam = SnapshotClientTeam(snap, ownNum);
        if (ownTeam != TEAM_FREE && SnapshotClientTeam(snap, thrower) == ownTeam &&
            !BG_GetFriendlyFireStatus())
            return;
    }
    // trDelta is the velocity of the trajectory. Squared speed is compared with the squared limit,
    // so a frag warns while it still moves slowly enough, whereas a flashbang must be almost at
    // rest, at no more than 1 unit per second.
    const float speedSq = LengthSq(es->lerp.pos.trDelta);
    if (IsFragType(type))
    {
        const float maxSpeed = bg_maxGrenadeIndicatorSpeed->current.value;
        if (speedSq > maxSpeed * maxSpeed)
            return;
    }
    else if (speedSq > 1.0f)
    {
        return;
    }
    if (g_hudGrenadeCount >= MAX_HUD_GRENADES)
        return;
    Material* material = nullptr;
    if (IsFragType(type))
    {
        // The hint must name this very entity, so with several grenades near the player only the
        // one that can be picked up gets the throw-back icon.
        const bool throwBack =
            snap->ps.cursorHint >= kCursorHintThrowBack && snap->ps.cursorHintEntIndex == es->number;
        material = throwBack ? cgMedia.grenadeIconThrowBack : cgMedia.grenadeIconFrag;
    }
    else
    {
        if (!cg_hudGrenadeIconEnabledFlash->current.enabled)
            return;
        material = cgMedia.grenadeIconFlash;
    }
    HudGrenade* grenade = &g_hudGrenades[g_hudGrenadeCount++];
    grenade->origin[0] = grenadeEnt->pose.origin[0];
    grenade->origin[1] = grenadeEnt->pose.origin[1];
    grenade->origin[2] = grenadeEnt->pose.origin[2];
    // Inverts the ratio so that nearer is stronger. As the ratio is 0.001 to 1, this runs from 0
    // at the edge of the range to 0.999 at the player.
    grenade->predicted_dmg_ratio = 1.0f - ratio;
    const LerpEntityStateMissile& missile = es->lerp.u.missile;
    // A missile without a fuse time keeps 1, which draws it fully in the target colour and avoids
    // dividing by zero. Otherwise a launch at 10000 with a fuse of 4000 gives 0.25 at time 11000;
    // the clamp covers times before the launch or after the fuse has run out.
    float timeRatio = 1.0f;
    if (missile.fuseTime)
    {
        timeRatio =
            static_cast<float>(cgameGlob->time - missile.launchTime) / static_cast<float>(missile.fuseTime);
        timeRatio = timeRatio < 0.0f ? 0.0f : (timeRatio > 1.0f ? 1.0f : timeRatio);
    }
    grenade->predicted_time_ratio = timeRatio;
    grenade->material = material;
}

void CG_DrawWarningPointer(int localClientNum, float centerX, float centerY, const float* offset,
                           const float* color, float extraRadius)
{
    float x = 0.0f;
    float y = 0.0f;
    const float yaw = WarningSpot(localClientNum, centerX, centerY, offset, extraRadius, &x, &y);
    const ScreenPlacement* place = &scrPlaceView[localClientNum];
    const float sx = cg_hudSplitscreenScale * place->scaleVirtualToReal[0];
    const float sy = cg_hudSplitscreenScale * place->scaleVirtualToReal[1];
    const float w = cg_hudGrenadePointerWidth->current.value;
    const float h = cg_hudGrenadePointerHeight->current.value;
    const float* pivot = cg_hudGrenadePointerPivot->current.vector;
    // The pivot, in image units from the top-left, lies on the spot.
    const float verts[4][2] = {{-pivot[0] * sx, -pivot[1] * sy},
                               {(w - pivot[0]) * sx, -pivot[1] * sy},
                               {(w - pivot[0]) * sx, (h - pivot[1]) * sy},
                               {-pivot[0] * sx, (h - pivot[1]) * sy}};
    CG_DrawRotatedQuadPic(place, x, y, verts, -yaw, color, cgMedia.grenadePointer);
}

// The icon is centred on the same spot as the pointer but stays upright, so the yaw WarningSpot
// returns is ignored and the corners are absolute screen positions.
void CG_DrawWarningIcon(int localClientNum, float centerX, float centerY, const float* offset,
                        const float* color, Material* material, float extraRadius)
{
    float x = 0.0f;
    float y = 0.0f;
    WarningSpot(localClientNum, centerX, centerY, offset, extraRadius, &x, &y);
    const ScreenPlacement* place = &scrPlaceView[localClientNum];
    const float halfW =
        0.5f * cg_hudGrenadeIconWidth->current.value * cg_hudSplitscreenScale * place->scaleVirtualToReal[0];
    const float halfH =
        0.5f * cg_hudGrenadeIconHeight->current.value * cg_hudSplitscreenScale * place->scaleVirtualToReal[1];
    const float verts[4][2] = {
        {x - halfW, y - halfH}, {x + halfW, y - halfH}, {x + halfW, y + halfH}, {x - halfW, y + halfH}};
    R_AddCmdDrawQuadPic(verts, color, material);
}

void CG_DrawGrenadeIndicators(int localClientNum)
{
    float centerX = 0.0f;
    float centerY = 0.0f;
    if (!WarningCenter(localClientNum, &centerX, &centerY))
        return;
    const float* origin = cgArray[localClientNum].predictedPlayerState.origin;
    const float* start = cg_hudGrenadeIndicatorStartColor->current.vector;
    const float* target = cg_hudGrenadeIndicatorTargetColor->current.vector;
    for (unsigned int i = 0; i < g_hudGrenadeCount; ++i)
    {
        const HudGrenade& grenade = g_hudGrenades[i];
        // Taken from the predicted origin at draw time, so the direction follows the player's
        // latest movement rather than the position at which the grenade was listed.
        const float offset[3] = {grenade.origin[0] - origin[0], grenade.origin[1] - origin[1],
                                 grenade.origin[2] - origin[2]};
        float color[4];
        // Blends from start to target as the fuse burns: a channel going from 1 to 0 stands at
        // 0.75 after a quarter of the fuse.
        for (int c = 0; c < 3; ++c)
            color[c] = start[c] + grenade.predicted_time_ratio * (target[c] - start[c]);
        const float alpha = grenade.predicted_dmg_ratio;
        // The floor of 0.1 keeps a grenade at the edge of the range faintly visible, where its
        // strength is 0.
        color[3] = alpha < 0.1f ? 0.1f : (alpha > 1.0f ? 1.0f : alpha);
        float pointerColor[4] = {color[0], color[1], color[2], color[3]};
        // The pointer goes first so that the icon lies on top where the two overlap.
        CG_DrawWarningPointer(localClientNum, centerX, centerY, offset, pointerColor, 0.0f);
        CG_DrawWarningIcon(localClientNum, centerX, centerY, offset, color, grenade.material, 0.0f);
    }
}

void CG_DrawBanzaiIndicators(int localClientNum)
{
    float centerX = 0.0f;
    float centerY = 0.0f;
    if (!WarningCenter(localClientNum, &centerX, &centerY))
        return;
    const cg_s* cg = &cgArray[localClientNum];
    const float* origin = cg->predictedPlayerState.origin;
    const float mins[3] = {origin[0] - kBanzaiRange, origin[1] - kBanzaiRange, origin[2] - kBanzaiRange};
    const float maxs[3] = {origin[0] + kBanzaiRange, origin[1] + kBanzaiRange, origin[2] + kBanzaiRange};
    int list[kBanzaiMaxEntities];
    // The search covers a box, and it returns at most kBanzaiMaxEntities entities, so in a dense
    // crowd some soldiers may go without a warning.
    const int count = CG_AreaEntities(mins, maxs, list, kBanzaiMaxEntities, kBanzaiContents);
    if (count <= 0)
        return;
    const float minPulse = cg_hudGrenadePointerPulseMin->current.value;
    // Swings alpha between the two settings: 0.2 and 1.0 give a middle of 0.6 and a half swing of
    // 0.4. Time is in milliseconds, so a frequency of 2 makes two pulses a second. It is computed
    // once, before the loop, so all soldiers pulse in step.
    const float half = 0.5f * (cg_hudGrenadePointerPulseMax->current.value - minPulse);
    const float mid = minPulse + half;
    const float phase =
        kTwoPi / 1000.0f * static_cast<float>(cg->time) * cg_hudGrenadePointerPulseFreq->current.value;
    float alpha = mid + half * sinf(phase);
    alpha = alpha < 0.0f ? 0.0f : (alpha > 1.0f ? 1.0f : alpha);
    for (int i = 0; i < count; ++i)
    {
        // Client-only entities are numbered from 1024 on.
        const centity_s* cent = CG_EntityByNumber(localClientNum, list[i]);
        if (!cent || cent->nextState.eType != ET_ACTOR)
            continue;
        const int actor = cent->nextState.lerp.u.actor.index;
        // The index comes from the entity state and must be checked before it selects an entry of
        // actorinfo.
        if (actor < 0 || actor >= MAX_ANIM_ACTORINFO)
            continue;
        const actorInfo_t& info = cg->bgs.actorinfo[actor];
        if (info.team != TEAM_AXIS)
            continue;
        Material* material = nullptr;
        // The warning type doubles as the switch: a soldier with any value but 1 or 2 is not
        // drawn.
        if (info.hudwarningType == 1)
            material = cgMedia.banzaiIcon;
        else if (info.hudwarningType == 2)
            material = cgMedia.banzaiGrenadeIcon;
        else
            continue;
        const float offset[3] = {cent->pose.origin[0] - origin[0], cent->pose.origin[1] - origin[1],
                                 cent->pose.origin[2] - origin[2]};
        // Trims the search box to a sphere; a corner of the box is about 831 units away, well
        // beyond 480.
        if (LengthSq(offset) > kBanzaiRange * kBanzaiRange)
            continue;
        float pointerColor[4] = {kColorRed[0], kColorRed[1], kColorRed[2], alpha};
        float iconColor[4] = {kColorRed[0], kColorRed[1], kColorRed[2], alpha};
        CG_DrawWarningPointer(localClientNum, centerX, centerY, offset, pointerColor, kBanzaiExtraRadius);
        CG_DrawWarningIcon(localClientNum, centerX, centerY, offset, iconColor, material, kBanzaiExtraRadius);
    }
}
