// The client game's records for a target that draws HUD layers through the owner-draw dispatch: cleared
// as fuzz_cgame.h clears them, with the HUD fade's variables and the screen placements the layers draw
// through.
#pragma once

#include "fuzz/fuzz_cgame.h"

#include "client/cl_draw.h"
#include "hud/cg_hud_fade.h"
#include "hud/cg_ownerdraw.h"

inline FuzzCgRecords* FuzzHud_Start()
{
    FuzzCgRecords* r = FuzzCg_Start();
    FuzzCg_Reset(r);
    CG_AntiBurnInHUD_RegisterDvars();
    CL_SetupScreenPlacements();
    return r;
}

// One owner-draw layer at (x, y) of size w x h, in white, inside the full virtual screen.
inline void FuzzHud_DrawLayer(int id, float x, float y, float w, float h, Font_s* font, Material* material)
{
    const rectDef_s parent = {0.0f, 0.0f, 640.0f, 480.0f, 1, 1};
    float color[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    CG_OwnerDraw(0, parent, x, y, w, h, 1, 1, 0.0f, 0.0f, id, 0, 0, 0.0f, font, 0.3f, color, material, 0, 0);
}
