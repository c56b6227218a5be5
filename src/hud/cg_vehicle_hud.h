// The vehicle HUD's shared operations: the tank's health tint, the script targets with their projection
// onto the screen, the lock-on queries the menus ask, and the vehicle reticle's lock-on and dvars.
#pragma once

struct centity_s;
struct rectDef_s;

// The edge a screen position was pulled to.
enum Clip_t
{
    CLIP_NONE = 0,
    CLIP_TOP = 1,
    CLIP_BOTTOM = 2,
    CLIP_RIGHT = 3,
    CLIP_LEFT = 4,
};

// The vehicle's health 0..1 from the fifteenths its state carries.
float CG_VehGetHealthPercentageEntity(const centity_s* cent);
// White above half health, through yellow at half, to red at none; writes four floats.
void CG_GetTankHealthColor(float health, float* color);

// A world direction from the camera in virtual units from the screen centre (x right, y down); true when
// it points in front of the camera, else the point is pushed off screen in its direction.
bool WorldDirToScreenPos(int localClientNum, const float* worldDir, float* outScreenPos);
// The weapon in view is a lock-on launcher aimed fully down its sight.
bool CG_JavelinADS(int localClientNum);
// The menus' lock indicator: on when locked, blinking at blinkRate a second while locking, off otherwise.
bool CG_UICheckWeapLockBlink(int localClientNum, float blinkRate);
bool CG_UICheckWeapLockAttackTop(int localClientNum);
bool CG_UICheckWeapLockAttackDirect(int localClientNum);
// The marked position of the script target on entNum (its entity's origin plus the target's offset); false
// and pos untouched when no target marks it.
bool CG_GetTargetPos(int localClientNum, int entNum, float* pos);

void CG_DrawPipOnAStickReticle(int localClientNum, const rectDef_s* rect, const float* color);
void CG_DrawBouncingDiamond(int localClientNum, const rectDef_s* rect, const float* color);
void CG_VehicleReticleRegisterDvars();
