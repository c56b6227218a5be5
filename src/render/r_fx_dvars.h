// The renderer's settings of the full-screen films: water sheeting and the burning film.
#pragma once

// The forward declaration is enough for the pointers below, so a file that includes this one needs
// the full dvar definition only where it reads a value.
struct dvar_s;

extern const dvar_s* r_waterSheetingFX_contrast;
extern const dvar_s* r_waterSheetingFX_brightness;
extern const dvar_s* r_waterSheetingFX_desaturation;
extern const dvar_s* r_waterSheetingFX_lightTint;
extern const dvar_s* r_waterSheetingFX_darkTint;
extern const dvar_s* r_waterSheetingFX_magnitude;
extern const dvar_s* r_waterSheetingFX_distortionScaleFactor;
extern const dvar_s* r_flameFX_contrast;
extern const dvar_s* r_flameFX_brightness;
extern const dvar_s* r_flameFX_desaturation;
extern const dvar_s* r_flameFX_lightTint;
extern const dvar_s* r_flameFX_darkTint;
extern const dvar_s* r_flameFX_magnitude;
extern const dvar_s* r_flameFX_distortionScaleFactor;
extern const dvar_s* r_flameFX_FPS;
extern const dvar_s* r_flameFX_fadeDuration;

// Has to run before any of the pointers above is read through, since they start out null.
void R_RegisterFullscreenFxDvars();
