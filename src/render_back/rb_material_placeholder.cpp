// The game time until the lit passes are built: only the time itself reaches its code constant.
#include "render_back/rb_material.h"

#include "render_back/rb_state.h"

void R_SetGameTime(GfxCmdBufSourceState* source, float gameTime)
{
    source->input.consts[CONST_SRC_CODE_GAMETIME][3] = gameTime;
    ++source->constVersions[CONST_SRC_CODE_GAMETIME];
}
