// The TEV program of a decoded pipe state as stable text, one line per item, for tests that compare a
// set-up with a readable table.
#pragma once

#include "host/gx/gx_control.h"

#include <string>
#include <vector>

namespace tevdump
{
// "stage N: map M coord C | C(a, b, c, d) -> R | A(a, b, c, d) -> R", with " swap r/t" when a swap table
// is selected, " kc K"/" ka K" for konst selections the stage reads, an operation other than the plain
// clamped add, and "no texture" for a stage that samples nothing.
std::vector<std::string> Stages(const GXHostState& state);
// "coord N: SRC mtx M [bias]": each texture generation's source, its matrix id and the range-bias bit.
std::vector<std::string> TexGens(const GXHostState& state);
// "swap N: r g b a" for the first `count` swap tables.
std::vector<std::string> SwapTables(const GXHostState& state, int count);
// "chan N: lit|unlit lights 0xMM diffuse D attn A mat reg|vtx RRGGBBAA amb reg|vtx RRGGBBAA" for the
// colour part of each rasterised channel in use.
std::vector<std::string> Channels(const GXHostState& state);
// "light N: RRGGBBAA pos (x, y, z)" for each loaded hardware light.
std::vector<std::string> Lights(const GXHostState& state);
// The fog type of the fog registers (0 none, 4 exponential ...).
uint32_t FogType(const GXHostState& state);
} // namespace tevdump
