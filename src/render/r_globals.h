// The renderer's globals as its settings, utilities and sun read them; the records live with the frame's.
#pragma once

#include "render/r_backend_data.h"

// Slots of rg.fogSettings: 0 no fog, 1 the server's, 2 the one in effect this frame, 3 and 4 a
// transition's start and target.
constexpr int GFX_FOG_SLOT_COUNT = 5;
constexpr int GFX_FOG_SLOT_CURRENT = 2;
