// The HUD element interpolations of font scale and colour over time.
#include "bgame/bg_hudelem.h"

namespace
{
// How far a change that started at startTime and lasts duration has come at time; negative while it
// has not begun, or when there is nothing to interpolate.
float BG_HudLerpFraction(int time, int startTime, int duration)
{
    // In 64 bits: the times come from scripts and messages, and their difference may not fit an int.
    const long long elapsed = static_cast<long long>(time) - startTime;
    if (duration <= 0 || elapsed >= duration)
        return -1.0f;
    return static_cast<float>(elapsed < 0 ? 0 : elapsed) / static_cast<float>(duration);
}

uint8_t BG_LerpColorChannel(uint8_t from, uint8_t to, float f)
{
    const int diff = static_cast<int>(to) - static_cast<int>(from);
    return static_cast<uint8_t>(static_cast<int>(static_cast<float>(from) + f * static_cast<float>(diff)));
}
} // namespace

void BG_LerpFontScale(const hudelem_s* elem, int time, float* out)
{
    const float f = BG_HudLerpFraction(time, elem->fontScaleStartTime, elem->fontScaleTime);
    if (f < 0.0f)
        *out = elem->fontScale;
    else
        *out = elem->fromFontScale + f * (elem->fontScale - elem->fromFontScale);
}

void BG_LerpHudColors(const hudelem_s* elem, int time, hudelem_color_t* out)
{
    const float f = BG_HudLerpFraction(time, elem->fadeStartTime, elem->fadeTime);
    if (f < 0.0f)
    {
        *out = elem->color;
        return;
    }
    out->r = BG_LerpColorChannel(elem->fromColor.r, elem->color.r, f);
    out->g = BG_LerpColorChannel(elem->fromColor.g, elem->color.g, f);
    out->b = BG_LerpColorChannel(elem->fromColor.b, elem->color.b, f);
    out->a = BG_LerpColorChannel(elem->fromColor.a, elem->color.a, f);
}
