// Warnings of danger near the local player around the screen centre: live grenades close by (collected
// while the frame adds its entities, drawn in the 2-D pass of the same frame) and enemy soldiers about to
// charge, each an icon and a turned pointer on a circle in the threat's direction.
#pragma once

struct cg_s;
struct centity_s;
struct Material;
struct WeaponDef;

constexpr unsigned int MAX_HUD_GRENADES = 32;

struct HudGrenade
{
    float origin[3];
    float predicted_dmg_ratio;  // 0..1, larger nearer the player
    float predicted_time_ratio; // 0..1, the share of the fuse used
    Material* material;
};

extern HudGrenade g_hudGrenades[MAX_HUD_GRENADES];
extern unsigned int g_hudGrenadeCount;

void CG_ClearHudGrenades();
// Writes the ceiling height of the client game while it checks the height limit.
void CG_AddHudGrenade(cg_s* cgameGlob, const centity_s* grenadeEnt);
// 0 when the grenade is out of range, else its squared distance over the squared range, 0.001..1.
float CG_AddHudGrenade_PositionCheck(cg_s* cgameGlob, const centity_s* grenadeEnt, const WeaponDef* weapDef);
void CG_DrawGrenadeIndicators(int localClientNum);
void CG_DrawBanzaiIndicators(int localClientNum);
// offset: the world vector from the player to the threat; extraRadius in virtual units beyond the circle.
void CG_DrawWarningPointer(int localClientNum, float centerX, float centerY, const float* offset,
                           const float* color, float extraRadius);
void CG_DrawWarningIcon(int localClientNum, float centerX, float centerY, const float* offset,
                        const float* color, Material* material, float extraRadius);
