// The renderer's fog slots, the switch between them with its fade, the frame's fog blended from them, and
// their save-game form.
#pragma once

#include "render/r_globals.h"

// Slots of rg.fogSettings beside GFX_FOG_SLOT_CURRENT (r_globals.h).
constexpr int GFX_FOG_SLOT_NONE = 0;   // all zero, never written after the clear
constexpr int GFX_FOG_SLOT_SERVER = 1; // R_SetFogFromServer's
constexpr int GFX_FOG_SLOT_FROM = 3;   // where a fade starts
constexpr int GFX_FOG_SLOT_TO = 4;     // a fade's target, with its start and finish times

// The save form: the five slots, 28 bytes each, then the selected index, every field big-endian.
constexpr int GFX_FOG_ARCHIVE_SLOT_BYTES = 28;
constexpr int GFX_FOG_ARCHIVE_SLOTS_BYTES = GFX_FOG_SLOT_COUNT * GFX_FOG_ARCHIVE_SLOT_BYTES;
constexpr int GFX_FOG_ARCHIVE_BYTES = GFX_FOG_ARCHIVE_SLOTS_BYTES + 4;
static_assert(GFX_FOG_ARCHIVE_BYTES == 144);

// from + frac × (to − from), truncated toward zero; frac is within [0, 1].
unsigned char LerpByte(unsigned char from, unsigned char to, float frac);

// Blends the current slot from the fade's two slots by scene time while no view of the frame has been
// rendered, and hands the current slot (or no fog, while slot 0 is selected) to the frame record.
void R_UpdateFrameFog();
