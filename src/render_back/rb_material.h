// The material time and game time code constant of the lit and decal passes.
#pragma once

struct GfxCmdBufSourceState;

// Code constant 18 from a time in seconds.
void R_SetGameTime(GfxCmdBufSourceState* source, float gameTime);
