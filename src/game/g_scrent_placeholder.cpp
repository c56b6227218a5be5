// Placeholder until the HUD elements are built: HUD elements have no fields to set or read and hold no
// script strings.
#include "game/g_hudelem.h"

game_hudelem_s g_hudelems[MAX_GAME_HUDELEMS];

void Scr_SetHudElemField(int hudelemIndex, int offset, scriptInstance_t inst) {}

void Scr_GetHudElemField(int hudelemIndex, int offset, scriptInstance_t inst) {}

void Scr_FreeHudElemConstStrings(game_hudelem_s* hud) {}
