// What the drawing of players and actors calls of the HUD, the effects and the entity kinds' shared code.
#pragma once

#include "effects/fx_beam.h" // FxSprite, FX_SpriteAdd

struct centity_s;
struct DObj_s;
struct GfxScaledPlacement;
struct Material;
struct playerState_s;

void CG_CompassUpdateActorInfo(int localClientNum, int entnum);
void CG_AddPlayerWeapon(int localClientNum, const GfxScaledPlacement* placement, const playerState_s* ps,
                        centity_s* cent, int drawWeapon);
void FX_MarkEntUpdateBegin(void* context, DObj_s* obj, bool isBrush, unsigned short brushIndex);
void FX_MarkEntUpdateEnd(void* context, int localClientNum, int entnum, DObj_s* obj, bool isBrush,
                         unsigned short brushIndex);
void CG_DoFootsteps(int localClientNum, centity_s* cent);
