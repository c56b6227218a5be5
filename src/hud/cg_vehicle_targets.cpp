// The level scripts' target markers: up to 32 entities marked through config strings, each drawn over its
// entity or, off screen, pulled onto the screen's edge with an arrow; the lock-on launcher's crossed lines
// through its locked target; and the lock queries the menus ask.
#include "hud/cg_vehicle_hud.h"

#include "bgame/bg_player.h"
#include "bgame/bg_public.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_ik.h" // CG_EntityByNumber
#include "cgame/cg_local.h"
#include "cgame/cg_servercmd_services.h"
#include "cgame/cg_services.h"
#include "client/cl_draw.h"
#include "client/cl_local.h"
#include "client/cl_parse.h"
#include "core/dvar.h"
#include "core/info_string.h"
#include "core/q_angles.h"
#include "core/q_math.h"
#include "game/g_configstring_index.h"
#include "hud/cg_draw_tools.h"
#include "hud/cg_hud_fade.h"
#include "hud/cg_ownerdraw_drawers.h"
#include "hud/cg_player_hud.h"
#include "hud/hud_cgame.h"
#include "render/render.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace
{
// Marks a free slot. CG_GetTargetPos refuses this number as well, otherwise a query for 1023 would
// match a free slot and go on to use its leftover offset.
constexpr int TARGET_NONE = 1023;
constexpr int TARGET_FLAG_JAVELIN_ADS = 0x2;
constexpr int WEAPLOCK_LOCKING = 0x1;
constexpr int WEAPLOCK_LOCKED = 0x2;
constexpr int WEAPLOCK_TOP_ATTACK = 0x4;
constexpr int WEAPLOCK_DIRECT_ATTACK = 0x8;
constexpr float kScreenHeight = 480.0f;
constexpr float kHalfScreenHeight = 240.0f;
constexpr int kTargetMaterialImageTrack = 7;
// CG_TargetsChanged turns a config string index straight into an array slot, so the two counts
// have to change together.
static_assert(CG_MAX_TARGETS == MAX_CS_SCRIPT_TARGETS);

float FloatDvarOr(const char* name, float fallback)
{
    const dvar_s* dvar = Dvar_FindVar(name);
    return dvar ? dvar->current.value : fallback;
}

float ScreenWidth()
{
    // Width in units where the screen is 480 high: a 4:3 window gives 640, a 16:9 window about
    // 853.
    return kScreenHeight * cls.vidConfig.aspectRatioWindow;
}

// An info-string number as atoi reads it, kept to the int range.
int InfoInt(const char* text)
{
    // Text such as "12abc" reads as 12, and text that does not start with a number as 0. The clamp
    // matters where long is wider than int.
    const long value = strtol(text, nullptr, 10);
    return static_cast<int>(std::clamp<long>(value, INT_MIN, INT_MAX));
}

// Scales both coordinates so that the point keeps its line from the centre; a coordinate of 0 already
// lies on that line, and dividing by it would give nothing finite.
void ScaleToEdge(float edge, float along, float* screenPos)
{
    if (along == 0.0f)
        return;
    // With the edge at -300 and x at -600 the factor is 0.5, so (-600, 100) becomes (-300, 50).
    const float scale = edge / along;
    screenPos[0] *= scale;
    screenPos[1] *= scale;
}

// Pulls a position onto the usable screen, inside the clamp buffers, the safe area and the 4:3 area's
// margins; returns the edge it was pulled to.
Clip_t ClampScreenPosToEdges(int localClientNum, float* screenPos)
{
    const ScreenPlacement* scrPlace = &scrPlaceView[localClientNum];
    const float halfWidth = 0.5f * ScreenWidth();
    const float xAdjust = scrPlace->subScreen[0] * scrPlace->scaleRealToVirtual[0];
    const float yAdjust = scrPlace->subScreen[1] * scrPlace->scaleRealToVirtual[1];
    const float minX = scrPlace->virtualViewableMin[0];
    const float minY = scrPlace->virtualViewableMin[1];
    // Positions are measured from the screen's centre, y growing downward. The inset is the larger
    // of the buffer plus the sub-screen shift and the viewable minimum: on a 640 wide screen, a
    // buffer of 20, no shift and a minimum of 32 put this edge at -320 + 32 = -288.
    const float left =
        -halfWidth + std::max(FloatDvarOr("vehHudTargetScreenEdgeClampBufferLeft", 0.0f) + xAdjust, minX);
    const float right =
        halfWidth - std::max(FloatDvarOr("vehHudTargetScreenEdgeClampBufferRight", 0.0f) + xAdjust, minX);
    const float top = -kHalfScreenHeight +
                      std::max(FloatDvarOr("vehHudTargetScreenEdgeClampBufferTop", 0.0f) + yAdjust, minY);
    const float bottom =
        kHalfScreenHeight -
        std::max(FloatDvarOr("vehHudTargetScreenEdgeClampBufferBottom", 0.0f) + yAdjust, minY);
    Clip_t clip = CLIP_NONE;
    // The horizontal pull scales y too, so it has to come before the vertical test. With edges at
    // 320 and 240, (1280, 480) becomes (320, 120) and needs no second pull.
    if (screenPos[0] < left)
    {
        ScaleToEdge(left, screenPos[0], screenPos);
        clip = CLIP_LEFT;
    }
    else if (screenPos[0] > right)
    {
        ScaleToEdge(right, screenPos[0], screenPos);
        clip = CLIP_RIGHT;
    }
    // A point can still be too high or too low after the first pull: (640, 960) becomes (320, 480)
    // and then (160, 240). It has left the side edge by then, so the vertical edge is the one
    // returned.
    if (screenPos[1] < top)
    {
        ScaleToEdge(top, screenPos[1], screenPos);
        return CLIP_TOP;
    }
    if (screenPos[1] > bottom)
    {
        ScaleToEdge(bottom, screenPos[1], screenPos);
        return CLIP_BOTTOM;
    }
    return clip;
}

// The marked position of a target: its entity's origin plus the offset; false for an entity number that
// names no entity.
bool TargetPos(int localClientNum, const targetInfo_t& target, float* pos)
{
    // The pose is read at each call, so a marker follows its entity without a new config string.
    // On failure pos stays unwritten.
    const centity_s* cent = CG_EntityByNumber(localClientNum, target.entNum);
    if (!cent)
        return false;
    for (int i = 0; i < 3; ++i)
        pos[i] = cent->pose.origin[i] + target.offset[i];
    return true;
}

// A position's direction from the camera projected and clamped to the screen.
Clip_t ProjectAndClamp(int localClientNum, const float* pos, float* screenPos)
{
    const float* vieworg = cgArray[localClientNum].refdef.vieworg;
    const float dir[3] = {pos[0] - vieworg[0], pos[1] - vieworg[1], pos[2] - vieworg[2]};
    // The front-or-behind result can be dropped, because a direction behind the camera comes back
    // as a point outside the screen, which the clamp then turns into an edge.
    WorldDirToScreenPos(localClientNum, dir, screenPos);
    return ClampScreenPosToEdges(localClientNum, screenPos);
}

Material* TargetMaterial(int localClientNum, int index, Material* defaultMaterial)
{
    char name[64];
    // An index of -1 means that the config string named no material; a failed name lookup ends in
    // the same default.
    if (index == -1 || !CG_ServerMaterialName(localClientNum, index, name, sizeof(name)))
        return defaultMaterial;
    return Material_RegisterHandle(name, kTargetMaterialImageTrack);
}

// The off-screen arrow points past the edge it sits on.
float ClipArrowAngle(Clip_t clip)
{
    switch (clip)
    {
    case CLIP_RIGHT:
        return 90.0f;
    case CLIP_BOTTOM:
        return 180.0f;
    case CLIP_LEFT:
        return 270.0f;
    // CLIP_TOP lands here with 0, so the off-screen material has to point up when it is not
    // rotated.
    default:
        return 0.0f;
    }
}
} // namespace

void CG_TargetsChanged(int localClientNum, int num)
{
    const int slot = num - CS_SCRIPT_TARGETS;
    if (slot < 0 || slot >= CG_MAX_TARGETS)
        return;
    targetInfo_t* target = &cgArray[localClientNum].targets[slot];
    const char* info = CL_GetConfigString(localClientNum, num);
    // An empty string frees the slot. The other fields keep their old values, which the readers
    // below do not reach because they test entNum first.
    if (!info[0])
    {
        target->entNum = TARGET_NONE;
        return;
    }
    const char* ent = Info_ValueForKey(info, "ent");
    target->entNum = ent[0] ? InfoInt(ent) : TARGET_NONE;
    // Zeroed first because sscanf leaves unmatched components alone: "10 5" gives (10, 5, 0)
    // instead of keeping the z of the slot's previous target.
    target->offset[0] = target->offset[1] = target->offset[2] = 0.0f;
    const char* offs = Info_ValueForKey(info, "offs");
    if (offs[0])
        sscanf(offs, "%f %f %f", &target->offset[0], &target->offset[1], &target->offset[2]);
    const char* mat = Info_ValueForKey(info, "mat");
    // A missing key becomes -1, not 0, since TargetMaterial would look 0 up as a real index.
    target->materialIndex = mat[0] ? InfoInt(mat) : -1;
    const char* offmat = Info_ValueForKey(info, "offmat");
    target->offscreenMaterialIndex = offmat[0] ? InfoInt(offmat) : -1;
    const char* flags = Info_ValueForKey(info, "flags");
    target->flags = flags[0] ? InfoInt(flags) : 0;
}

void CG_ParseAllTargets(int localClientNum)
{
    for (int i = 0; i < CG_MAX_TARGETS; ++i)
        CG_TargetsChanged(localClientNum, CS_SCRIPT_TARGETS + i);
}

bool WorldDirToScreenPos(int localClientNum, const float* worldDir, float* outScreenPos)
{
    const cg_s* cgameGlob = &cgArray[localClientNum];
    float axis[3][3];
    AnglesToAxis(cgameGlob->refdefViewAngles, axis);
    float d[3];
    // d is the direction in the camera's frame: forward, left, up. In front of the camera just the
    // ratios count, so worldDir need not have unit length.
    MatrixTransposeTransformVector(worldDir, axis, d);
    const float w = ScreenWidth();
    if (d[0] > 0.0f)
    {
        // With a width of 640 and tanHalfFovX of 1, d = (100, -50, 0) gives -320 * -0.5 = 160, a
        // point right of the centre.
        outScreenPos[0] = 0.5f * -w * (d[1] / d[0]) / cgameGlob->refdef.tanHalfFovX;
        outScreenPos[1] = -kHalfScreenHeight * (d[2] / d[0]) / cgameGlob->refdef.tanHalfFovY;
        return true;
    }
    // Dividing by a depth of zero or less would fail or mirror the point, so the sideways and
    // vertical parts alone give the way to the edge.
    float x = -d[1];
    float y = -d[2];
    // Straight behind there is no side to prefer. The point goes to y = 960, below the screen, so
    // the clamp puts it on the bottom edge.
    if (x == 0.0f && y == 0.0f)
    {
        outScreenPos[0] = 0.0f;
        outScreenPos[1] = 2.0f * kScreenHeight;
        return false;
    }
    // Pushed off screen along its direction for the clamp; a zero component never grows, and a factor of
    // 1 or less would not either.
    if (w > 1.0f)
    {
        // Both parts take the same factor, which keeps the direction. At a width of 640, x = 2 and
        // y = 0 become 1280 and 0 after one turn.
        while (x != 0.0f && std::fabs(x) < w)
        {
            x *= w;
            y *= w;
        }
        while (y != 0.0f && std::fabs(y) < kScreenHeight)
        {
            x *= kScreenHeight;
            y *= kScreenHeight;
        }
    }
    outScreenPos[0] = x;
    outScreenPos[1] = y;
    return false;
}

bool CG_GetTargetPos(int localClientNum, int entNum, float* pos)
{
    for (const targetInfo_t& target : cgArray[localClientNum].targets)
    {
        // The first slot that marks the entity decides, even when TargetPos then fails.
        if (target.entNum == entNum && entNum != TARGET_NONE)
            return TargetPos(localClientNum, target, pos);
    }
    return false;
}

bool CG_JavelinADS(int localClientNum)
{
    const playerState_s* ps = CG_GetPredictedPlayerState(localClientNum);
    const int weapon = BG_GetViewmodelWeaponIndex(ps);
    if (weapon <= 0)
        return false;
    const WeaponDef* def = CG_HudWeaponDef(static_cast<unsigned int>(weapon));
    // The fraction must be exactly 1, so the result stays false while the launcher is still being
    // raised or lowered.
    return def && ps->fWeaponPosFrac == 1.0f && def->overlayInterface == WEAPOVERLAYINTERFACE_JAVELIN;
}

bool CG_UICheckWeapLockBlink(int localClientNum, float blinkRate)
{
    const int flags = CG_GetPredictedPlayerState(localClientNum)->weapLockFlags;
    if (flags & WEAPLOCK_LOCKED)
        return true;
    if (!(flags & WEAPLOCK_LOCKING))
        return false;
    // Written as a negated test so that NaN is caught along with zero and negative rates; the
    // light then stays on while locking.
    if (!(blinkRate > 0.0f))
        return true;
    // A rate from a menu file may ask for periods shorter than a millisecond or longer than the clock.
    const float periodMs = 1000.0f / blinkRate;
    // The lower bound keeps the division below from dividing by zero: a rate of 5000 gives 0.2 ms,
    // which truncates to 0 and is raised to 1. The upper test keeps the cast within int.
    const int period = periodMs >= 2147483520.0f ? INT_MAX : std::max(1, static_cast<int>(periodMs));
    // Odd periods are lit. A rate of 4 gives 250 ms: time 1000 is period 4 and dark, 1250 is
    // period 5 and lit, so a full cycle takes two periods.
    return ((cgArray[localClientNum].time / period) & 1) != 0;
}

bool CG_UICheckWeapLockAttackTop(int localClientNum)
{
    return (CG_GetPredictedPlayerState(localClientNum)->weapLockFlags & WEAPLOCK_TOP_ATTACK) != 0;
}

bool CG_UICheckWeapLockAttackDirect(int localClientNum)
{
    return (CG_GetPredictedPlayerState(localClientNum)->weapLockFlags & WEAPLOCK_DIRECT_ATTACK) != 0;
}

void CG_DrawVehicleTargets(int localClientNum, const rectDef_s* rect, const float* color,
                           Material* defaultMaterial)
{
    const ScreenPlacement* scrPlace = &scrPlaceView[localClientNum];
    const float size = FloatDvarOr("vehHudTargetSize", 30.0f);
    for (const targetInfo_t& target : cgArray[localClientNum].targets)
    {
        if (target.entNum == TARGET_NONE || target.entNum == localClientNum)
            continue;
        if ((target.flags & TARGET_FLAG_JAVELIN_ADS) && !CG_JavelinADS(localClientNum))
            continue;
        float pos[3];
        if (!TargetPos(localClientNum, target, pos))
            continue;
        float screenPos[2];
        const Clip_t clip = ProjectAndClamp(localClientNum, pos, screenPos);
        // Without an off-screen material a clamped target keeps its normal one, drawn unrotated at
        // the edge.
        const bool arrow = clip != CLIP_NONE && target.offscreenMaterialIndex != -1;
        Material* material = TargetMaterial(
            localClientNum, arrow ? target.offscreenMaterialIndex : target.materialIndex, defaultMaterial);
        // The clamp placed the centre of the icon, so at the default size of 30 up to 15 units can
        // reach past the clamped edge.
        const float x = screenPos[0] - 0.5f * size;
        const float y = screenPos[1] - 0.5f * size;
        if (arrow)
            CG_DrawRotatedPic(scrPlace, x, y, size, size, rect->horzAlign, rect->vertAlign,
                              ClipArrowAngle(clip), color, material);
        else
            CL_DrawStretchPic(scrPlace, x, y, size, size, rect->horzAlign, rect->vertAlign, 0.0f, 0.0f, 1.0f,
                              1.0f, color, material);
    }
}

void CG_DrawJavelinTargets(int localClientNum, const rectDef_s* rect, const float* color,
                           Material* defaultMaterial)
{
    const playerState_s* ps = CG_GetPredictedPlayerState(localClientNum);
    if (!(ps->weapLockFlags & WEAPLOCK_LOCKED))
        return;
    float pos[3];
    // A lock alone is not enough: the locked entity must also be marked in one of the target
    // slots.
    if (!CG_GetTargetPos(localClientNum, ps->weapLockedEntnum, pos))
        return;
    float screenPos[2];
    // Lines through a clamped point would cross at the edge and not on the target, so nothing is
    // drawn then.
    if (ProjectAndClamp(localClientNum, pos, screenPos) != CLIP_NONE)
        return;
    const ScreenPlacement* scrPlace = &scrPlaceView[localClientNum];
    CL_DrawStretchPic(scrPlace, screenPos[0], -kHalfScreenHeight, 2.0f, kScreenHeight, rect->horzAlign,
                      rect->vertAlign, 0.0f, 0.0f, 1.0f, 1.0f, color, defaultMaterial);
    CL_DrawStretchPic(scrPlace, -320.0f, screenPos[1], 640.0f, 2.0f, rect->horzAlign, rect->vertAlign, 0.0f,
                      0.0f, 1.0f, 1.0f, color, defaultMaterial);
}
