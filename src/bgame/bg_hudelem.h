// The HUD element interpolations that the server and the client evaluate alike.
#pragma once

#include "bgame/bg_public.h"

// The font scale at time (ms): from fromFontScale toward fontScale over fontScaleTime.
void BG_LerpFontScale(const hudelem_s* elem, int time, float* out);
// The colour at time (ms): from fromColor toward color over fadeTime.
void BG_LerpHudColors(const hudelem_s* elem, int time, hudelem_color_t* out);
