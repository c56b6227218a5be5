// The screen commands' executors are the command table's (render_back/rb_rendercmds.h); this holds what
// they write that others read.
#pragma once

// The material colour: four floats of the source state's code inputs.
constexpr int CONST_SRC_CODE_MATERIAL_COLOR = 41;
