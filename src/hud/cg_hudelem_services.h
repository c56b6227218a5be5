// What the script HUD elements' texts reach in the menus: the keys bound to a command and the animation
// of the button glyphs in a text.
#pragma once

#include "hud/cg_player_hud_services.h" // UI_GetKeyBindingLocalizedString
#include "ui/ui_localize.h"             // UI_FilterStringForButtonAnimation

