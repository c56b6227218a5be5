// The tank's top-down body and turret barrel beside the compass: each turned by where it points relative
// to the view, both tinted from white through yellow to red as the tank is damaged.
#include "hud/cg_vehicle_hud.h"

#include "bgame/bg_public.h"
#include "cgame/cg_ik.h" // CG_EntityByNumber
#include "cgame/cg_local.h"
#include "cgame/cg_media.h" // CG_GetVehicleInfo
#include "cgame/cg_services.h"
#include "cgame/cg_view.h"
#include "client/cl_scrplace.h"
#include "core/com_dobj.h"
#include "core/dvar.h"
#include "core/q_angles.h"
#include "game_script/scr_const.h"
#include "hud/cg_draw_tools.h"
#include "hud/cg_ownerdraw_drawers.h"
#include "vehicle/veh_info.h"

namespace
{
constexpr int VEHICLE_TYPE_TANK = 1;
constexpr int VEHICLE_HEALTH_STEPS = 15;
constexpr float kTankWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
constexpr float kTankYellow[4] = {0.992f, 0.949f, 0.263f, 1.0f};
constexpr float kTankRed[4] = {0.862f, 0.075f, 0.122f, 1.0f};

// The tank the player rides; null when he rides nothing, rides no vehicle entity or a vehicle of another
// type.
const centity_s* RiddenTank(int localClientNum)
{
    const playerState_s* ps = CG_GetPredictedPlayerState(localClientNum);
    if (!(ps->eFlags & EF_VEHICLE_ACTIVE))
        return nullptr;
    const centity_s* cent = CG_EntityByNumber(localClientNum, ps->viewlocked_entNum);
    if (!cent || cent->nextState.eType != ET_VEHICLE)
        return nullptr;
    const auto type = static_cast<short>(cent->nextState.un2.vehicleState.vehicleType & 0xFFFF);
    const vehicle_info_t* info = CG_GetVehicleInfo(type);
    return info && info->type == VEHICLE_TYPE_TANK ? cent : nullptr;
}

// Both pictures follow the compass's size, as the stance icon does.
float CompassShiftedX(const rectDef_s* rect)
{
    const dvar_s* compassSize = Dvar_FindVar("compassSize");
    const float size = compassSize ? compassSize->current.value : 1.0f;
    return rect->x + 0.7f * cgsArray[0].compassWidth * (size - 1.0f);
}

float AngleFromView(int localClientNum, float yaw)
{
    return AngleDelta(cgArray[localClientNum].refdefViewAngles[1], yaw);
}
} // namespace

float CG_VehGetHealthPercentageEntity(const centity_s* cent)
{
    return static_cast<float>(cent->nextState.time2 & 0xF) / static_cast<float>(VEHICLE_HEALTH_STEPS);
}

void CG_GetTankHealthColor(float health, float* color)
{
    const float* hi = kTankYellow;
    const float* lo = kTankRed;
    float f = 2.0f * health;
    if (health > 0.5f)
    {
        hi = kTankWhite;
        lo = kTankYellow;
        f = (health - 0.5f) * 2.0f;
    }
    for (int i = 0; i < 4; ++i)
        color[i] = f * hi[i] + (1.0f - f) * lo[i];
}

void CG_DrawTankBody(int localClientNum, const rectDef_s* rect, Material* material, float*)
{
    const centity_s* tank = RiddenTank(localClientNum);
    if (!tank)
        return;
    float tint[4];
    CG_GetTankHealthColor(CG_VehGetHealthPercentageEntity(tank), tint);
    CG_DrawRotatedPic(&scrPlaceView[localClientNum], CompassShiftedX(rect), rect->y, rect->w, rect->h,
                      rect->horzAlign, rect->vertAlign, AngleFromView(localClientNum, tank->pose.angles[1]),
                      tint, material);
}

void CG_DrawTankBarrel(int localClientNum, const rectDef_s* rect, Material* material, float*)
{
    const centity_s* tank = RiddenTank(localClientNum);
    if (!tank)
        return;
    DObj_s* obj = Com_GetClientDObj(tank->nextState.number, localClientNum);
    if (!obj)
        return;
    float axis[3][3];
    float origin[3];
    if (!CG_DObjGetWorldTagMatrix(&tank->pose, obj, scr_const.tag_turret, axis, origin))
        return;
    float angles[3];
    AxisToAngles(axis, angles);
    float tint[4];
    CG_GetTankHealthColor(CG_VehGetHealthPercentageEntity(tank), tint);
    const ScreenPlacement* scrPlace = &scrPlaceView[localClientNum];
    float x = CompassShiftedX(rect);
    float y = rect->y;
    float w = rect->w;
    float h = rect->h;
    ScrPlace_ApplyRect(scrPlace, &x, &y, &w, &h, rect->horzAlign, rect->vertAlign);
    // The barrel turns about a point three quarters of the way down the picture.
    const float corners[4][2] = {
        {0.5f * w, -0.75f * h}, {-0.5f * w, -0.75f * h}, {-0.5f * w, 0.25f * h}, {0.5f * w, 0.25f * h}};
    CG_DrawRotatedQuadPic(scrPlace, x, y, corners, AngleFromView(localClientNum, angles[1]), tint, material);
}
