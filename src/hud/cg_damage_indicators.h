// The local player's reactions to being hurt: the red flash over the screen and the arrows around the
// screen centre that point toward where the damage came from.
#pragma once

struct cg_s;

void CG_DrawFlashDamage(const cg_s* cgameGlob);
void CG_DrawDamageDirectionIndicators(int localClientNum);
