// What the player's HUD drawers reach in parts built alongside or later: the HUD fade and the paused-HUD
// test, the menus' pictures, text extents and wrapped text, and the key-name prompts.
#pragma once

#include "hud/cg_hud_fade.h" // CG_IsHudHidden, CG_FadeHudMenu
#include "ui/ui_draw.h"      // UI_DrawHandlePic, UI_TextHeight, UI_DrawWrappedText
#include "ui/ui_localize.h"  // UI_ReplaceConversionString

// The name of the key holding binding bindNum (0 or 1) of the command, written into keys (256 bytes).
int UI_GetKeyBindingLocalizedString(int localClientNum, const char* command, char* keys, int bindNum);
