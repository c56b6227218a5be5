// The menus' drawing services the objectives list and the compass objectives use: a filled rectangle at
// placed coordinates and text placed without rounding to pixels.
#pragma once

#include "ui/ui_draw.h" // UI_FillRect, UI_DrawTextNoSnap
