// The renderer's settings of the full-screen films, registered with the renderer's start-up.
#include "render/r_fx_dvars.h"

#include "core/dvar.h"

// Each setting here is a global pointer, null until registration, paired with a row of one static
// table that carries the pointer's address along with the name, default and limits. A single call
// hands the table to the dvar system, so code that reads these pointers has to run after it. The
// two films share seven kinds of setting, and only the burning film adds an animation rate and a
// fade time.
const dvar_s* r_waterSheetingFX_contrast;
const dvar_s* r_waterSheetingFX_brightness;
const dvar_s* r_waterSheetingFX_desaturation;
const dvar_s* r_waterSheetingFX_lightTint;
const dvar_s* r_waterSheetingFX_darkTint;
const dvar_s* r_waterSheetingFX_magnitude;
const dvar_s* r_waterSheetingFX_distortionScaleFactor;
const dvar_s* r_flameFX_contrast;
const dvar_s* r_flameFX_brightness;
const dvar_s* r_flameFX_desaturation;
const dvar_s* r_flameFX_lightTint;
const dvar_s* r_flameFX_darkTint;
const dvar_s* r_flameFX_magnitude;
const dvar_s* r_flameFX_distortionScaleFactor;
const dvar_s* r_flameFX_FPS;
const dvar_s* r_flameFX_fadeDuration;

// A scalar row gives the default, then the lowest and highest value: the water contrast starts at
// 1 and runs from 0 to 4. A vector row lists its default components first, then one pair of limits
// shared by them all: the burning film's light tint starts at 1.32779, 1.32472, 1.10718 and each
// component stays between 0 and 2, so a tint may brighten as well as darken.
static constexpr DvarTableRow s_fxDvars[] = {
    Dvar_FloatRow(&r_waterSheetingFX_contrast, "r_waterSheetingFX_contrast", 1.0f, 0.0f, 4.0f, 0,
                  "Water sheeting film contrast"),
    Dvar_FloatRow(&r_waterSheetingFX_brightness, "r_waterSheetingFX_brightness", 0.0f, -1.0f, 1.0f, 0,
                  "Water sheeting film brightness"),
    Dvar_FloatRow(&r_waterSheetingFX_desaturation, "r_waterSheetingFX_desaturation", 0.0f, 0.0f, 1.0f, 0,
                  "Water sheeting film desaturation"),
    Dvar_Vec3Row(&r_waterSheetingFX_lightTint, "r_waterSheetingFX_lightTint", 0.780261f, 1.0f, 1.0f, 0.0f,
                 2.0f, 0, "Water sheeting film light tint"),
    Dvar_Vec3Row(&r_waterSheetingFX_darkTint, "r_waterSheetingFX_darkTint", 1.0f, 1.0f, 1.0f, 0.0f, 2.0f, 0,
                 "Water sheeting film dark tint"),
    Dvar_FloatRow(&r_waterSheetingFX_magnitude, "r_waterSheetingFX_magnitude", 0.0655388f, 0.0f, 1.0f, 0,
                  "Water sheeting distortion magnitude"),
    Dvar_Vec4Row(&r_waterSheetingFX_distortionScaleFactor, "r_waterSheetingFX_distortionScaleFactor",
                 0.021961f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0, "Water sheeting distortion scales"),
    Dvar_FloatRow(&r_flameFX_contrast, "r_flameFX_contrast", 1.25249f, 0.0f, 4.0f, 0,
                  "Burning film contrast"),
    Dvar_FloatRow(&r_flameFX_brightness, "r_flameFX_brightness", 0.0688476f, -1.0f, 1.0f, 0,
                  "Burning film brightness"),
    Dvar_FloatRow(&r_flameFX_desaturation, "r_flameFX_desaturation", 0.228803f, 0.0f, 1.0f, 0,
                  "Burning film desaturation"),
    Dvar_Vec3Row(&r_flameFX_lightTint, "r_flameFX_lightTint", 1.32779f, 1.32472f, 1.10718f, 0.0f, 2.0f, 0,
                 "Burning film light tint"),
    Dvar_Vec3Row(&r_flameFX_darkTint, "r_flameFX_darkTint", 1.16924f, 1.0238f, 1.08897f, 0.0f, 2.0f, 0,
                 "Burning film dark tint"),
    Dvar_FloatRow(&r_flameFX_magnitude, "r_flameFX_magnitude", 0.0215147f, 0.0f, 1.0f, 0,
                  "Burning film distortion magnitude"),
    Dvar_Vec4Row(&r_flameFX_distortionScaleFactor, "r_flameFX_distortionScaleFactor", 0.0f, 1.0f, 1.0f,
                 0.511918f, 0.0f, 1.0f, 0, "Burning film distortion scales"),
    Dvar_IntRow(&r_flameFX_FPS, "r_flameFX_FPS", 15, 1, 60, 0, "Burning film animation rate"),
    Dvar_FloatRow(&r_flameFX_fadeDuration, "r_flameFX_fadeDuration", 0.5f, 0.0f, 15.0f, 0,
                  "Burning film fade-out in seconds"),
};

// The table is passed whole, without a count beside it, so a new setting needs a pointer, a row
// and its extern declaration but no change here.
void R_RegisterFullscreenFxDvars()
{
    Dvar_RegisterTable(s_fxDvars);
}
