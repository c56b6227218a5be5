// The renderer's settings as one table, registered in its order: the sun's first, then the renderer's own
// by family.
#include "render/r_dvars.h"

#include "core/dvar.h"
#include "render/r_simple_water.h"

#include <cfloat>
#include <climits>
#include <iterator>
#include <string_view>

// Defines the pointers through which the renderer reads its settings, and the one constant table
// that registers them. Each table row ties a pointer's address to a console name, a default, a
// range where the kind has one, flags and a help text. Registration walks the table in three runs:
// the sun rows, the rows up to and including r_outdoorFeather, then the rest. The pointers have
// static storage, so they are null until their row has been registered, and code that reads a
// setting must run after that. Compile-time checks keep the table and the split points in step.
const dvar_s* r_sunsprite_shader;
// Measured against a 640x480 screen with an 80 degree view, so the default of 16 is 16/480, or one
// thirtieth, of the screen's height.
const dvar_s* r_sunsprite_size;
const dvar_s* r_sunflare_shader;
const dvar_s* r_sunflare_min_size;
// The min and max in the angle names speak of the effect's strength, not of the angle. The minimum
// angle is therefore the larger number: with the defaults the flare is absent beyond 45 degrees
// from the sun and full within 2 degrees.
const dvar_s* r_sunflare_min_angle;
// The default of 2500 is almost four times the 640 pixel width it is measured against, so a full
// flare reaches well past the screen's edges.
const dvar_s* r_sunflare_max_size;
const dvar_s* r_sunflare_max_angle;
const dvar_s* r_sunflare_max_alpha;
const dvar_s* r_sunflare_fadein;
const dvar_s* r_sunflare_fadeout;
// Follows the flare's naming: the minimum belongs to the wider angle. With the defaults there is
// no blinding beyond 30 degrees from the sun and full blinding within 5.
const dvar_s* r_sunblind_min_angle;
const dvar_s* r_sunblind_max_angle;
const dvar_s* r_sunblind_max_darken;
// The two fades are set apart so that blinding can come on faster than it leaves: the defaults
// take half a second to reach full strength and three seconds to clear, a ratio of one to six.
const dvar_s* r_sunblind_fadein;
const dvar_s* r_sunblind_fadeout;
const dvar_s* r_sunglare_min_angle;
const dvar_s* r_sunglare_max_angle;
const dvar_s* r_sunglare_max_lighten;
const dvar_s* r_sunglare_fadein;
const dvar_s* r_sunglare_fadeout;
// The last of the 21 sun settings. Its row closes the part of the table that R_RegisterSunDvars
// registers, and a static assertion below holds it in that place.
const dvar_s* r_sun_fx_position;
// Takes the full range of an int, so no whole number is out of bounds for it.
const dvar_s* r_ignore;
const dvar_s* r_fullscreen;
const dvar_s* r_gamma;
// The default is already the top of the range, so this setting can only lower the filtering
// quality.
const dvar_s* r_texFilterAnisoMax;
// A change here or in r_debugShader makes R_UpdateFrontEndDvarOptions wait for the render thread
// and choose the draw method again. Both marks are tested and cleared together there, so the two
// settings share one such pass per frame.
const dvar_s* r_fullbright;
// Its integer value is used directly as a row number into s_debugShaderConsts, and that row is
// copied into the back end's constants every frame, whether or not the setting changed.
const dvar_s* r_debugShader;
// The ranges give scale and bias opposite jobs: a scale starts at 1 and can only grow, which
// lowers detail, while a bias ends at 0 and can only fall, which raises it. The defaults, 1 and 0,
// are the neutral values. The same holds for the skinned pair.
const dvar_s* r_lodScaleRigid;
const dvar_s* r_lodBiasRigid;
const dvar_s* r_lodScaleSkinned;
const dvar_s* r_lodBiasSkinned;
const dvar_s* r_sizeCull;
const dvar_s* r_prepassSizeCull;
const dvar_s* r_cycleSizeCull;
const dvar_s* r_worldLod;
// The range starts at 0.001 and not at 0 because a perspective projection needs a near plane in
// front of the eye.
const dvar_s* r_znear;
// The view model has a near plane of its own, and a closer one: at the defaults, parts of it
// between 0.1 and 0.8 units from the eye are kept, though world geometry at that distance would be
// clipped.
const dvar_s* r_znear_depthhack;
// Zero is both the default and the lowest value allowed, and it means off, not a fog that is
// opaque at the camera.
const dvar_s* r_zfar;
const dvar_s* r_fog;
const dvar_s* r_dither;
const dvar_s* r_envMapSpecular;
// Shares its value names with the color and specular overrides, but R_AreAnyImageOverridesActive
// does not look at it, so changing it alone leaves rg.hasAnyImageOverrides as it was.
const dvar_s* r_lightMap;
// This setting, r_normalMap and r_specularMap are compared with 1, the place of "Unchanged" in
// their name lists, on every frame. If one of the three differs, rg.hasAnyImageOverrides becomes
// true.
const dvar_s* r_colorMap;
const dvar_s* r_normalMap;
const dvar_s* r_specularMap;
const dvar_s* r_specularColorScale;
const dvar_s* r_diffuseColorScale;
const dvar_s* r_resampleScene;
const dvar_s* r_showPenetration;
const dvar_s* r_debugLineWidth;
// Three states in one number: 0 logs nothing, 1 begins a new log, 2 adds to the one that is there.
const dvar_s* r_vc_makelog;
const dvar_s* r_vc_showlog;
const dvar_s* r_showLightGrid;
// A change only makes the front end wait for the render thread once. There is nothing to rebuild,
// but the back end must not be drawing while the value it works with changes.
const dvar_s* r_showMissingLightGrid;
const dvar_s* r_cacheSModelLighting;
const dvar_s* r_cacheModelLighting;
// This setting and the six after it form one group. R_LightTweaksModified tests and clears all
// seven marks in one pass, and one change among them is enough to update the lights. Without a
// loaded world it returns before it touches the marks, so edits made before a level loads stay
// pending and are applied on a later frame with a world.
const dvar_s* r_lightTweakAmbient;
const dvar_s* r_lightTweakDiffuseFraction;
const dvar_s* r_lightTweakSunLight;
// The three tweak colors default to pure red, pure green and pure blue, in this order. None of
// them is a neutral white, so a color that nobody sets still carries a strong tint.
const dvar_s* r_lightTweakAmbientColor;
const dvar_s* r_lightTweakSunColor;
const dvar_s* r_lightTweakSunDiffuseColor;
// Holds angles in degrees, each from -360 to 360, and not a direction vector. The default of three
// zeros is therefore a valid direction.
const dvar_s* r_lightTweakSunDirection;
// Chooses between the world's environment map values and the four settings after it, so changing
// those four has no effect while this is off.
const dvar_s* r_envMapOverride;
const dvar_s* r_envMapMinIntensity;
// Its range begins at 0.01 where the dimmest intensity may go down to 0, so the bright end cannot
// be set to zero.
const dvar_s* r_envMapMaxIntensity;
const dvar_s* r_envMapExponent;
const dvar_s* r_envMapSunIntensity;
const dvar_s* r_showSunDirectionDebug;
// A count of frames, not a switch: 1 logs a single frame and 0, the default, logs none.
const dvar_s* r_logFile;
const dvar_s* r_norefresh;
const dvar_s* r_scaleViewport;
const dvar_s* r_smp_backend;
const dvar_s* r_vsync;
// The value is a place in s_clearNames, so the default of 2 means "blink" and the last choice, 4,
// takes the fog color.
const dvar_s* r_clear;
const dvar_s* r_clearColor;
// Paired with r_clearColor: when the clear color blinks, the two take turns from frame to frame.
// The defaults, a light blue and an orange, are far enough apart for undrawn areas to flicker
// visibly.
const dvar_s* r_clearColor2;
// The default equals the upper bound, so the setting can only take lights away.
const dvar_s* r_dlightLimit;
const dvar_s* r_dlightMaxRadius;
// The three limits on animated, static and brush models start at 512, the top of their range.
// Lowering one helps to find out which kind of model a frame spends its time on; none can be
// raised past 512 without changing its row.
const dvar_s* r_dobjLimit;
const dvar_s* r_modelLimit;
const dvar_s* r_brushLimit;
// The bound of 0.99 keeps the inner cone narrower than the outer one, so some falloff between them
// is left at every allowed value.
const dvar_s* r_spotLightFovInnerFraction;
const dvar_s* r_spotLightStartRadius;
const dvar_s* r_spotLightEndRadius;
const dvar_s* r_spotLightShadows;
const dvar_s* r_spotLightSModelShadows;
const dvar_s* r_spotLightEntityShadows;
const dvar_s* r_spotLightBrightness;
const dvar_s* r_drawWater;
const dvar_s* r_lockPvs;
const dvar_s* r_skipPvs;
const dvar_s* r_noPvsCull;
// The value is a cosine, so a larger number means a smaller angle: the default of 0.7 is an angle
// of about 45.6 degrees, 1 is 0 degrees and 0 is 90 degrees.
const dvar_s* r_portalBevels;
const dvar_s* r_portalBevelsOnly;
const dvar_s* r_singleCell;
const dvar_s* r_portalWalkLimit;
// A share of the screen's area, not of its width: 0.02 of a 640x480 screen is 6144 pixels, about
// 78 by 78.
const dvar_s* r_portalMinClipArea;
// Exempts the first levels of the portal walk from r_portalMinClipArea. With the default of 2,
// portals with no parent or one parent ignore the area limit, and it applies from two parents on.
const dvar_s* r_portalMinRecurseDepth;
const dvar_s* r_showFbColorDebug;
const dvar_s* r_showFloatZDebug;
// The four distances are handed to the model code every frame, high as level 0 through lowest as
// level 3, but only while r_forceLod is at "none". The default of -1 is also the lowest value the
// range allows.
const dvar_s* r_highLodDist;
const dvar_s* r_mediumLodDist;
const dvar_s* r_lowLodDist;
const dvar_s* r_lowestLodDist;
// A value from 0 to 3 replaces the four distances above. For "medium", which is 1, R_SetTestLods
// gives level 1 a distance of 0 and levels 0, 2 and 3 a distance of 0.001. The value 4, "none",
// goes back to the distances.
const dvar_s* r_forceLod;
const dvar_s* sc_enable;
const dvar_s* sc_blur;
const dvar_s* sc_count;
const dvar_s* sc_debugCasterCount;
const dvar_s* sc_debugReceiverCount;
const dvar_s* sc_showOverlay;
const dvar_s* sc_showDebug;
// Bounded by the same 16 as sc_count. The default of 8 asks for half of the cookies that sc_count
// permits.
const dvar_s* sc_wantCount;
const dvar_s* sc_wantCountMargin;
const dvar_s* sc_fadeRange;
const dvar_s* sc_shadowInRate;
const dvar_s* sc_shadowOutRate;
const dvar_s* sc_length;
// Bias and scale are kept apart for casters that are off the screen. The default scale of 20 is
// far above the 1.0 of the rigid and skinned model scales.
const dvar_s* sc_offscreenCasterLodBias;
const dvar_s* sc_offscreenCasterLodScale;
const dvar_s* sm_enable;
const dvar_s* sm_sunEnable;
const dvar_s* sm_spotEnable;
// The bound of 4 agrees with the scene's stage lists: from list 26 each spot shadow takes three,
// so four of them fill 26 to 37. Lists for a fifth would begin at 38, which is
// DRAWSURF_STAGE_SHADOW, so raising the bound means renumbering the stages as well.
const dvar_s* sm_maxLights;
// The lower bound of 0.01 keeps the fade time above zero, so a rate can be taken from it by
// division.
const dvar_s* sm_spotShadowFadeTime;
const dvar_s* sm_lightScore_eyeProjectDist;
// A fraction of each light's own radius, so the measured point moves further out for larger
// lights: at the default of 0.125 a light of radius 400 is measured 50 units along its shadow
// direction.
const dvar_s* sm_lightScore_spotProjectFrac;
const dvar_s* sm_sunAlwaysCastsShadow;
// The bounds are powers of two, from one sixteenth to 32, and the default is one quarter.
const dvar_s* sm_sunSampleSizeNear;
// Three zeros stand for "no override", so the world's origin itself cannot be asked for as a
// center; a point slightly beside it can.
const dvar_s* sm_sunShadowCenter;
const dvar_s* sm_sunShadowScale;
const dvar_s* sm_strictCull;
const dvar_s* sm_fastSunShadow;
const dvar_s* sm_qualitySpotShadow;
const dvar_s* sm_fullResSpotShadowEnable;
const dvar_s* r_stream;
const dvar_s* r_streamClear;
const dvar_s* r_streamDebug;
const dvar_s* r_streamFakeLagMsec;
const dvar_s* r_streamMaxDist;
const dvar_s* r_streamShowStats;
const dvar_s* r_streamShowList;
// Zero is a marker for the built-in size and not a request for an empty stream memory.
const dvar_s* r_streamSize;
const dvar_s* r_streamTaint;
const dvar_s* r_streamBlueRed;
// Here -1 is the marker for "no limit", because 0 has a meaning of its own as a time.
const dvar_s* r_streamTime;
const dvar_s* r_xGeomStreamDebug;
const dvar_s* r_geomStreamDebug;
// Stands apart from r_blur: this one grants permission, while r_blur is a strength that adds blur
// by hand and starts at 0.
const dvar_s* r_blur_allowed;
const dvar_s* r_blur;
// The setting alone does not decide. Distortion is on only when this is set and exactly one local
// client is active, so split screen turns it off. The render thread is waited for only when that
// combined result differs from the last frame's, not on every change of the setting.
const dvar_s* r_distortion;
const dvar_s* r_glow_allowed;
const dvar_s* r_glow;
// Switches the source of the glow values, while r_glowTweakEnable is one of the values it switches
// to. Both start false, so to see tweaked glow you set the two of them.
const dvar_s* r_glowUseTweaks;
const dvar_s* r_glowTweakEnable;
// Given in pixels at 640x480, so the default of 5 is about one percent of the screen's height,
// whatever the real resolution.
const dvar_s* r_glowTweakRadius0;
const dvar_s* r_glowTweakBloomIntensity0;
const dvar_s* r_glowTweakBloomCutoff;
const dvar_s* r_glowTweakBloomDesaturation;
const dvar_s* r_glowTweakRayExpansion;
const dvar_s* r_glowTweakRayIntensity;
// As with glow, this picks the source of the film values and r_filmTweakEnable is itself one of
// them. r_contrast, r_brightness and r_desaturation, declared among the film tweaks, are settings
// of their own and not part of the override.
const dvar_s* r_filmUseTweaks;
const dvar_s* r_filmTweakEnable;
const dvar_s* r_filmTweakContrast;
const dvar_s* r_contrast;
const dvar_s* r_brightness;
// Not on the same scale as r_filmTweakDesaturation: this one runs from 0 to 4 and starts at 1, the
// film tweak runs from 0 to 1 and starts at 0.2. A number cannot be carried over from one to the
// other.
const dvar_s* r_desaturation;
const dvar_s* r_filmTweakBrightness;
const dvar_s* r_filmTweakDesaturation;
const dvar_s* r_filmTweakInvert;
// The default tints pull in opposite directions: the dark tint holds red at 0.7 and leaves blue at
// 1.0, while the light tint lifts red to 1.1 and holds blue at 0.85. Shadows turn cool and
// highlights warm.
const dvar_s* r_filmTweakDarkTint;
const dvar_s* r_filmTweakLightTint;
const dvar_s* r_motionblur_enable;
const dvar_s* r_motionblur_frameBased_enable;
// A count kept as a float, so fractions are accepted. Its lowest value, 1, is also its default.
const dvar_s* r_motionblur_numberOfSamples;
// Registered as four components, of which the defaults 0.5 and 0.5 in the first two put the origin
// in the middle of the screen. One range, 0 to 1, covers all four.
const dvar_s* r_motionblur_blurOrigin;
// The default sits on the lower bound, 0.001. The share of the view's turn can therefore be raised
// but not brought to zero with this setting.
const dvar_s* r_motionblur_directionFactor;
const dvar_s* r_motionblur_positionFactor;
const dvar_s* r_motionblur_maxblur;
const dvar_s* r_flameFX_enable;
const dvar_s* r_flameFX_distortionScaleFactor;
const dvar_s* r_flameFX_magnitude;
// A whole number of frames per second. The default of 15 shows each frame for about 67
// milliseconds, and the lower bound of 1 keeps that period finite.
const dvar_s* r_flameFX_FPS;
const dvar_s* r_flameFX_contrast;
const dvar_s* r_flameFX_brightness;
const dvar_s* r_flameFX_desaturation;
const dvar_s* r_flameFX_darkTint;
const dvar_s* r_flameFX_lightTint;
const dvar_s* r_flameFX_fadeDuration;
// Two switches cover this film: this one starts true and permits it, while
// r_waterSheetingFX_enable starts false and asks for it. The flame film has only the second kind.
const dvar_s* r_waterSheetingFX_allowed;
const dvar_s* r_waterSheetingFX_enable;
const dvar_s* r_waterSheetingFX_distortionScaleFactor;
const dvar_s* r_waterSheetingFX_magnitude;
const dvar_s* r_waterSheetingFX_radius;
// Most of this film's color defaults are neutral: contrast 1, brightness 0, desaturation 0 and a
// dark tint of 1 1 1. The look comes from the distortion, the blur radius and the light tint.
const dvar_s* r_waterSheetingFX_contrast;
const dvar_s* r_waterSheetingFX_brightness;
const dvar_s* r_waterSheetingFX_desaturation;
const dvar_s* r_waterSheetingFX_darkTint;
// Red is lowered to 0.78 while green and blue stay at 1, so bright areas lean towards cyan.
const dvar_s* r_waterSheetingFX_lightTint;
const dvar_s* r_waterSheetingFX_fadeDuration;
const dvar_s* r_reviveFX_debug;
// The revive film is described twice, once for the screen's edge and once for its center, and the
// defaults are stronger at the edge: contrast 2.84 against 1.9, full desaturation against 0.845. A
// change of look usually means editing both sets.
const dvar_s* r_reviveFX_contrastEdge;
// Ranges from 0 to 1, unlike the flame and water brightness, which may go down to -1. The revive
// film can brighten the picture but cannot darken it with this setting or its center twin.
const dvar_s* r_reviveFX_brightnessEdge;
const dvar_s* r_reviveFX_desaturationEdge;
const dvar_s* r_reviveFX_darkTintEdge;
const dvar_s* r_reviveFX_lightTintEdge;
// Only the edge has a blur radius; there is no center setting to match it.
const dvar_s* r_reviveFX_blurRadiusEdge;
const dvar_s* r_reviveFX_motionblurWeight;
const dvar_s* r_reviveFX_contrastCenter;
const dvar_s* r_reviveFX_brightnessCenter;
const dvar_s* r_reviveFX_desaturationCenter;
const dvar_s* r_reviveFX_darkTintCenter;
const dvar_s* r_reviveFX_lightTintCenter;
// One duration for the whole film, shared by the edge and the center.
const dvar_s* r_reviveFX_fadeDuration;
const dvar_s* r_poisonFX_debug_enable;
// Gives the strength while r_poisonFX_debug_enable shows the film. It starts at full strength, so
// switching the debug view on is enough to see the effect.
const dvar_s* r_poisonFX_debug_amount;
const dvar_s* r_poisonFX_pulse;
const dvar_s* r_poisonFX_warpX;
const dvar_s* r_poisonFX_warpY;
const dvar_s* r_poisonFX_dvisionA;
// Both double vision offsets default to 0, so the second image has no displacement until one of
// them is set.
const dvar_s* r_poisonFX_dvisionX;
const dvar_s* r_poisonFX_dvisionY;
// Together with r_poisonFX_blurMax this gives the limits of the film's blur, 0 to 4 by default.
// Each row bounds its own value alone, so keep the smaller number here when you set both.
const dvar_s* r_poisonFX_blurMin;
const dvar_s* r_poisonFX_blurMax;
// This group is neutral at its defaults: strengths of 0, switches off and a white tint. None of
// these effects shows until something sets it.
const dvar_s* r_wiiDesaturation;
const dvar_s* r_wiiDesaturationTint;
const dvar_s* r_wiiDesaturationBrighten;
const dvar_s* r_wiiMotionBlur;
const dvar_s* r_wiiSickness;
// The range is written as -FLT_MAX to FLT_MAX because FLT_MIN is the smallest normal positive
// float and not the most negative one. Every finite value is allowed.
const dvar_s* r_outdoorAwayBias;
const dvar_s* r_outdoorDownBias;
// The back end reads a copy of this value, not the setting. R_SetOutdoorFeatherConst writes it
// into all four components of a shader constant, and only when the modified mark is set, which is
// why registration has to set that mark once by hand.
const dvar_s* r_outdoorFeather;
// While this is on and a world is loaded, the sun's values are copied from the settings into the
// world's sun on every frame, without a check for changes. Edits to the sun settings show at once.
const dvar_s* r_sun_from_dvars;
// Runs from -1 to 0, so the default is the upper end and changes go downwards.
const dvar_s* r_grassBurn;
const dvar_s* r_grassEnable;
// A blend weight, so both ends are plain cases: 0 shows one sky alone, 1 the other, and 0.5 an
// even mix.
const dvar_s* r_skyTransition;
const dvar_s* r_burnedDestructibleColor;
// Decides whether the two settings after it are used in place of the values the characters would
// otherwise have.
const dvar_s* r_vntr_override_enable;
const dvar_s* r_vntr_override_characterCharredAmount;
const dvar_s* r_vntr_override_wetness;
const dvar_s* r_debugShowPrimaryLights;
const dvar_s* r_debugShowDynamicLights;
const dvar_s* r_debugShowCoronas;
const dvar_s* r_use_separate_char_tech;
const dvar_s* r_drawDebugFogParams;
// The console name is "developer", without the prefix of this pointer, and R_DvarIndex finds the
// row only under that name. Its row stands between r_sun_from_dvars and the two rows that have no
// pointer here; the order of these definitions has no bearing on registration.
const dvar_s* r_developer;

// The order is shared with s_debugShaderConsts, which has one row for each of these five names. A
// name added here without a row there would let the per-frame copy read past the end of that
// array. The closing null ends the list and is not a value.
static const char* s_debugShaderNames[] = {"none",          "normal",      "basisTangent",
                                           "basisBinormal", "basisNormal", nullptr};
// "Unchanged" has to stay at place 1, because the check for active overrides compares with that
// number and the rows below use it as their default. New names belong after it, before the null.
static const char* s_imageOverrideNames[] = {"Black", "Unchanged", "White", "Gray", nullptr};
// Shorter than the list above, but "Unchanged" is again at place 1, so the same comparison works
// for normal maps.
static const char* s_normalMapNames[] = {"Flat", "Unchanged", nullptr};
static const char* s_showPenetrationNames[] = {"off", "flash penetrable materials",
                                               "flash non-penetrable materials", nullptr};
static const char* s_clearNames[] = {"never", "dev-only blink", "blink", "steady", "fog color", nullptr};
static const char* s_showFbColorDebugNames[] = {"None", "Screen", "Feedback", nullptr};
// The first four names match the model code's levels 0 to 3, and "none" at place 4 is the value
// R_SetTestLods tests for. A new level name put before "none" would shift it and break that test.
static const char* s_forceLodNames[] = {"high", "medium", "low", "lowest", "none", nullptr};

// The order of the rows carries meaning: the first 21 are the sun's, and the row of
// r_outdoorFeather, at index 232, splits the rest. The table is a constant expression, which is
// possible because the pointers have static storage and fixed addresses, so its size and positions
// can be checked while compiling. A new row also needs a higher R_DVAR_COUNT, and a new sun row a
// higher R_SUN_DVAR_COUNT. Two rows pass a null pointer: sv_cheats and com_statmon are registered,
// but no variable here keeps them.
static constexpr DvarTableRow s_rendererDvars[] = {
    // Sun flare, blinding and glare
    Dvar_StringRow(&r_sunsprite_shader, "r_sunsprite_shader", "sun", 0,
                   "name for static sprite; can be any material"),
    Dvar_FloatRow(&r_sunsprite_size, "r_sunsprite_size", 16.0f, 1.0f, 1000.0f, 0,
                  "diameter in pixels at 640x480 and 80 fov"),
    Dvar_StringRow(&r_sunflare_shader, "r_sunflare_shader", "sun_flare", 0,
                   "name for flare effect; can be any material"),
    Dvar_FloatRow(&r_sunflare_min_size, "r_sunflare_min_size", 0.0f, 0.0f, 10000.0f, 0,
                  "smallest size of flare effect in pixels at 640x480"),
    Dvar_FloatRow(&r_sunflare_min_angle, "r_sunflare_min_angle", 45.0f, 0.0f, 90.0f, 0,
                  "angle from sun in degrees outside which effect is 0"),
    Dvar_FloatRow(&r_sunflare_max_size, "r_sunflare_max_size", 2500.0f, 0.0f, 10000.0f, 0,
                  "largest size of flare effect in pixels at 640x480"),
    Dvar_FloatRow(&r_sunflare_max_angle, "r_sunflare_max_angle", 2.0f, 0.0f, 90.0f, 0,
                  "angle from sun in degrees inside which effect is max"),
    Dvar_FloatRow(&r_sunflare_max_alpha, "r_sunflare_max_alpha", 1.0f, 0.0f, 1.0f, 0,
                  "0-1 vertex color and alpha of sun at max effect"),
    Dvar_FloatRow(&r_sunflare_fadein, "r_sunflare_fadein", 1.0f, 0.0f, 60.0f, 0,
                  "time in seconds to fade alpha from 0% to 100%"),
    Dvar_FloatRow(&r_sunflare_fadeout, "r_sunflare_fadeout", 1.0f, 0.0f, 60.0f, 0,
                  "time in seconds to fade alpha from 100% to 0%"),
    Dvar_FloatRow(&r_sunblind_min_angle, "r_sunblind_min_angle", 30.0f, 0.0f, 90.0f, 0,
                  "angle from sun in degrees outside which blinding is 0"),
    Dvar_FloatRow(&r_sunblind_max_angle, "r_sunblind_max_angle", 5.0f, 0.0f, 90.0f, 0,
                  "angle from sun in degrees inside which blinding is max"),
    Dvar_FloatRow(&r_sunblind_max_darken, "r_sunblind_max_darken", 0.75f, 0.0f, 1.0f, 0,
                  "0-1 fraction for how black the world is at max blind"),
    Dvar_FloatRow(&r_sunblind_fadein, "r_sunblind_fadein", 0.5f, 0.0f, 60.0f, 0,
                  "time in seconds to fade blind from 0% to 100%"),
    Dvar_FloatRow(&r_sunblind_fadeout, "r_sunblind_fadeout", 3.0f, 0.0f, 60.0f, 0,
                  "time in seconds to fade blind from 100% to 0%"),
    Dvar_FloatRow(&r_sunglare_min_angle, "r_sunglare_min_angle", 30.0f, 0.0f, 90.0f, 0,
                  "angle from sun in degrees inside which glare is maximum"),
    Dvar_FloatRow(&r_sunglare_max_angle, "r_sunglare_max_angle", 5.0f, 0.0f, 90.0f, 0,
                  "angle from sun in degrees inside which glare is minimum"),
    Dvar_FloatRow(&r_sunglare_max_lighten, "r_sunglare_max_lighten", 0.75f, 0.0f, 1.0f, 0,
                  "0-1 fraction for how white the world is at max glare"),
    Dvar_FloatRow(&r_sunglare_fadein, "r_sunglare_fadein", 0.5f, 0.0f, 60.0f, 0,
                  "time in seconds to fade glare from 0% to 100%"),
    Dvar_FloatRow(&r_sunglare_fadeout, "r_sunglare_fadeout", 3.0f, 0.0f, 60.0f, 0,
                  "time in seconds to fade glare from 100% to 0%"),
    Dvar_Vec3Row(&r_sun_fx_position, "r_sun_fx_position", 0.0f, 0.0f, 0.0f, -360.0f, 360.0f, 0,
                 "Position in degrees of the sun effect"),
    // General, debugging and level of detail
    Dvar_IntRow(&r_ignore, "r_ignore", 0, INT_MIN, INT_MAX, 0, "Ignored; for debugging"),
    Dvar_BoolRow(&r_fullscreen, "r_fullscreen", true, 0x20, "Display the game full screen"),
    Dvar_FloatRow(&r_gamma, "r_gamma", 1.0f, 0.5f, 1.5f, 0, "Gamma value"),
    Dvar_IntRow(&r_texFilterAnisoMax, "r_texFilterAnisoMax", 16, 1, 16, 0,
                "Maximum anisotropy to use for texture filtering"),
    Dvar_BoolRow(&r_fullbright, "r_fullbright", false, 0x80, "Toggles rendering without lighting"),
    Dvar_EnumRow(&r_debugShader, "r_debugShader", s_debugShaderNames, 0, 0x80,
                 "Enable shader debugging information"),
    Dvar_FloatRow(&r_lodScaleRigid, "r_lodScaleRigid", 1.0f, 1.0f, 4.0f, 0,
                  "Scale the level of detail distance for rigid models (larger reduces detail)"),
    Dvar_FloatRow(&r_lodBiasRigid, "r_lodBiasRigid", 0.0f, -1000.0f, 0.0f, 0,
                  "Bias the level of detail distance for rigid models (negative increases detail)"),
    Dvar_FloatRow(&r_lodScaleSkinned, "r_lodScaleSkinned", 1.0f, 1.0f, 4.0f, 0,
                  "Scale the level of detail distance for skinned models (larger reduces detail)"),
    Dvar_FloatRow(&r_lodBiasSkinned, "r_lodBiasSkinned", 0.0f, -1000.0f, 0.0f, 0,
                  "Bias the level of detail distance for skinned models (negative increases detail)"),
    Dvar_FloatRow(&r_sizeCull, "r_sizeCull", 0.005f, 0.0f, 1.0f, 0,
                  "Cull objects whose screen size falls below this fraction"),
    Dvar_FloatRow(&r_prepassSizeCull, "r_prepassSizeCull", 0.1f, 0.0f, 1.0f, 0,
                  "Leave objects whose screen size falls below this fraction out of the depth prepass"),
    Dvar_BoolRow(&r_cycleSizeCull, "r_cycleSizeCull", false, 0, "Cycle through the size cull settings"),
    Dvar_BoolRow(&r_worldLod, "r_worldLod", true, 0x80, "Use the world's level of detail"),
    // Clip planes, fog and material overrides
    Dvar_FloatRow(
        &r_znear, "r_znear", 0.8f, 0.001f, 10000.0f, 0x80,
        "Things closer than this aren't drawn.  Reducing this increases z-fighting in the distance."),
    Dvar_FloatRow(&r_znear_depthhack, "r_znear_depthhack", 0.1f, 0.001f, 16.0f, 0x80,
                  "Viewmodel near clip plane"),
    Dvar_FloatRow(&r_zfar, "r_zfar", 0.0f, 0.0f, FLT_MAX, 0x80,
                  "Change the distance at which culling fog reaches 100% opacity; 0 is off"),
    Dvar_BoolRow(&r_fog, "r_fog", true, 0x80, "Set to 0 to disable fog"),
    Dvar_BoolRow(&r_dither, "r_dither", false, 0x80, "Dither the frame buffer"),
    Dvar_BoolRow(&r_envMapSpecular, "r_envMapSpecular", true, 0, "Enable environment map specular lighting"),
    Dvar_EnumRow(&r_lightMap, "r_lightMap", s_imageOverrideNames, 1, 0x80,
                 "Replace all lightmaps with pure black or pure white"),
    Dvar_EnumRow(&r_colorMap, "r_colorMap", s_imageOverrideNames, 1, 0x80,
                 "Replace all color maps with pure black or pure white"),
    Dvar_EnumRow(&r_normalMap, "r_normalMap", s_normalMapNames, 1, 0x80,
                 "Replace all normal maps with a flat normal map"),
    Dvar_EnumRow(&r_specularMap, "r_specularMap", s_imageOverrideNames, 1, 0x80,
                 "Replace all specular maps with pure black (off) or pure white (super shiny)"),
    Dvar_FloatRow(&r_specularColorScale, "r_specularColorScale", 1.0f, 0.0f, 100.0f, 0x1080,
                  "Set greater than 1 to brighten specular highlights"),
    Dvar_FloatRow(&r_diffuseColorScale, "r_diffuseColorScale", 1.0f, 0.0f, 100.0f, 0x1080,
                  "Globally scale the diffuse color of all point lights"),
    Dvar_BoolRow(&r_resampleScene, "r_resampleScene", true, 0x80,
                 "Upscale the frame buffer with sharpen filter and color correction"),
    Dvar_EnumRow(&r_showPenetration, "r_showPenetration", s_showPenetrationNames, 0, 0x80,
                 "Flash the materials that bullets can or cannot penetrate"),
    // Light grid, lighting tweaks and environment maps
    Dvar_FloatRow(&r_debugLineWidth, "r_debugLineWidth", 1.0f, 0.0f, 16.0f, 0,
                  "Width of server side debug lines"),
    Dvar_IntRow(&r_vc_makelog, "r_vc_makelog", 0, 0, 2, 0x20,
                "Enable logging of light grid points for the vis cache.  1 starts from scratch, 2 appends."),
    Dvar_IntRow(&r_vc_showlog, "r_vc_showlog", 0, 0, 1024, 0,
                "Show this many rows of light grid points for the vis cache"),
    Dvar_BoolRow(&r_showLightGrid, "r_showLightGrid", false, 0x80, "Show light grid debugging information"),
    Dvar_BoolRow(&r_showMissingLightGrid, "r_showMissingLightGrid", false, 0x80,
                 "Use rainbow colors for entities that are outside the light grid"),
    Dvar_BoolRow(&r_cacheSModelLighting, "r_cacheSModelLighting", true, 0,
                 "Speed up static model lighting by caching previous results"),
    Dvar_BoolRow(&r_cacheModelLighting, "r_cacheModelLighting", true, 0,
                 "Speed up model lighting by caching previous results"),
    Dvar_FloatRow(&r_lightTweakAmbient, "r_lightTweakAmbient", 0.1f, 0.0f, 4.0f, 0x240,
                  "Ambient light strength"),
    Dvar_FloatRow(&r_lightTweakDiffuseFraction, "r_lightTweakDiffuseFraction", 0.5f, 0.0f, 1.0f, 0x240,
                  "diffuse light fraction"),
    Dvar_FloatRow(&r_lightTweakSunLight, "r_lightTweakSunLight", 1.0f, 0.0f, 4.0f, 0x280,
                  "Sunlight strength"),
    Dvar_ColorRow(&r_lightTweakAmbientColor, "r_lightTweakAmbientColor", 1.0f, 0.0f, 0.0f, 1.0f, 0x240,
                  "Light ambient color"),
    Dvar_ColorRow(&r_lightTweakSunColor, "r_lightTweakSunColor", 0.0f, 1.0f, 0.0f, 1.0f, 0x280, "Sun color"),
    Dvar_ColorRow(&r_lightTweakSunDiffuseColor, "r_lightTweakSunDiffuseColor", 0.0f, 0.0f, 1.0f, 1.0f, 0x240,
                  "Sun diffuse color"),
    Dvar_Vec3Row(&r_lightTweakSunDirection, "r_lightTweakSunDirection", 0.0f, 0.0f, 0.0f, -360.0f, 360.0f,
                 0x1280, "Sun direction in degrees"),
    Dvar_BoolRow(&r_envMapOverride, "r_envMapOverride", false, 0,
                 "Use the environment map settings below instead of the world's"),
    Dvar_FloatRow(&r_envMapMinIntensity, "r_envMapMinIntensity", 0.2f, 0.0f, 2.0f, 0,
                  "Intensity of the environment map at its dimmest"),
    Dvar_FloatRow(&r_envMapMaxIntensity, "r_envMapMaxIntensity", 0.5f, 0.01f, 2.0f, 0,
                  "Intensity of the environment map at its brightest"),
    Dvar_FloatRow(&r_envMapExponent, "r_envMapExponent", 5.0f, 0.05f, 20.0f, 0,
                  "Reflection exponent of the environment map"),
    Dvar_FloatRow(&r_envMapSunIntensity, "r_envMapSunIntensity", 2.0f, 0.0f, 4.0f, 0,
                  "Intensity of the sun in the environment map"),
    Dvar_BoolRow(&r_showSunDirectionDebug, "r_showSunDirectionDebug", false, 0,
                 "Draw the sun's direction for debugging"),
    // Output, clearing and limits
    Dvar_IntRow(&r_logFile, "r_logFile", 0, 0, INT_MAX, 0,
                "Write all graphics hardware calls for this many frames to a log file"),
    Dvar_BoolRow(&r_norefresh, "r_norefresh", false, 0x80, "Skip all rendering.  Useful for benchmarking."),
    Dvar_FloatRow(
        &r_scaleViewport, "r_scaleViewport", 1.0f, 0.0f, 1.0f, 0x80,
        "Scale 3D viewports by this fraction.  Use this to see if framerate is pixel shader bound."),
    Dvar_BoolRow(&r_smp_backend, "r_smp_backend", true, 0, "Run the renderer's back end on its own thread"),
    Dvar_BoolRow(&r_vsync, "r_vsync", true, 0, "Wait for the vertical blank before showing a frame"),
    Dvar_EnumRow(&r_clear, "r_clear", s_clearNames, 2, 0, "Controls how the color buffer is cleared"),
    Dvar_ColorRow(&r_clearColor, "r_clearColor", 0.5f, 0.75f, 1.0f, 1.0f, 0,
                  "Color to clear the screen to when clearing the frame buffer"),
    Dvar_ColorRow(&r_clearColor2, "r_clearColor2", 1.0f, 0.5f, 0.0f, 1.0f, 0,
                  "Color to clear every second frame to (for use during development)"),
    Dvar_IntRow(&r_dlightLimit, "r_dlightLimit", 4, 0, 4, 0,
                "Maximum number of dynamic lights drawn simultaneously"),
    Dvar_FloatRow(&r_dlightMaxRadius, "r_dlightMaxRadius", 10000.0f, 1.0f, 10000.0f, 0,
                  "Largest radius of a dynamic light"),
    Dvar_IntRow(&r_dobjLimit, "r_dobjLimit", 512, 0, 512, 0,
                "Maximum number of animated models drawn in a view"),
    Dvar_IntRow(&r_modelLimit, "r_modelLimit", 512, 0, 512, 0,
                "Maximum number of static models drawn in a view"),
    Dvar_IntRow(&r_brushLimit, "r_brushLimit", 512, 0, 512, 0,
                "Maximum number of brush models drawn in a view"),
    // Spot lights and water
    Dvar_FloatRow(&r_spotLightFovInnerFraction, "r_spotLightFovInnerFraction", 0.7f, 0.0f, 0.99f, 0x80,
                  "Relative radius of the inner cone of a spot light, where it is at full brightness"),
    Dvar_FloatRow(&r_spotLightStartRadius, "r_spotLightStartRadius", 36.0f, 0.0f, 1200.0f, 0x1080,
                  "Radius of the circle at the start of a spot light"),
    Dvar_FloatRow(&r_spotLightEndRadius, "r_spotLightEndRadius", 196.0f, 1.0f, 1200.0f, 0x1080,
                  "Radius of the circle at the end of a spot light"),
    Dvar_BoolRow(&r_spotLightShadows, "r_spotLightShadows", true, 0x80, "Enable shadows from spot lights"),
    Dvar_BoolRow(&r_spotLightSModelShadows, "r_spotLightSModelShadows", true, 0x80,
                 "Enable static model shadows from spot lights"),
    Dvar_BoolRow(&r_spotLightEntityShadows, "r_spotLightEntityShadows", true, 0x80,
                 "Enable entity shadows from spot lights"),
    Dvar_FloatRow(&r_spotLightBrightness, "r_spotLightBrightness", 14.0f, 0.0f, 16.0f, 0x1080,
                  "Brightness scale of spot lights"),
    Dvar_BoolRow(&r_drawWater, "r_drawWater", true, 0x80, "Enable water animation"),
    // Visibility (portals and cells)
    Dvar_BoolRow(
        &r_lockPvs, "r_lockPvs", false, 0x80,
        "Lock the viewpoint used for determining what is visible to the current position and direction"),
    Dvar_BoolRow(&r_skipPvs, "r_skipPvs", false, 0x80,
                 "Skip the determination of what is in the potentially visible set (disables most drawing)"),
    Dvar_BoolRow(&r_noPvsCull, "r_noPvsCull", false, 0x80,
                 "Draw everything the potentially visible set would leave out"),
    Dvar_FloatRow(&r_portalBevels, "r_portalBevels", 0.7f, 0.0f, 1.0f, 0,
                  "Helps cull geometry by angles of portals that are acute when projected onto the screen, "
                  "value is the cosine of the angle"),
    Dvar_BoolRow(&r_portalBevelsOnly, "r_portalBevelsOnly", false, 0,
                 "Use screen-space bounding box of portals rather than the actual shape of the portal "
                 "projected onto the screen"),
    Dvar_BoolRow(&r_singleCell, "r_singleCell", false, 0x80,
                 "Only draw things in the same cell as the camera.  Most useful for seeing how big the "
                 "current cell is."),
    Dvar_IntRow(&r_portalWalkLimit, "r_portalWalkLimit", 0, 0, 100, 0x80,
                "Stop portal recursion after this many iterations.  Useful for debugging portal errors."),
    Dvar_FloatRow(
        &r_portalMinClipArea, "r_portalMinClipArea", 0.02f, 0.0f, 1.0f, 0,
        "Don't clip child portals by a parent portal smaller than this fraction of the screen area."),
    Dvar_IntRow(&r_portalMinRecurseDepth, "r_portalMinRecurseDepth", 2, 0, 100, 0x80,
                "Ignore r_portalMinClipArea for portals with fewer than this many parent portals."),
    Dvar_EnumRow(&r_showFbColorDebug, "r_showFbColorDebug", s_showFbColorDebugNames, 0, 0x80,
                 "Show front buffer color debugging information"),
    Dvar_BoolRow(&r_showFloatZDebug, "r_showFloatZDebug", false, 0x80,
                 "Show float z buffer used to eliminate hard edges on particles near geometry"),
    // Level-of-detail distances
    Dvar_FloatRow(&r_highLodDist, "r_highLodDist", -1.0f, -1.0f, FLT_MAX, 0x80,
                  "Distance for high level of detail"),
    Dvar_FloatRow(&r_mediumLodDist, "r_mediumLodDist", -1.0f, -1.0f, FLT_MAX, 0x80,
                  "Distance for medium level of detail"),
    Dvar_FloatRow(&r_lowLodDist, "r_lowLodDist", -1.0f, -1.0f, FLT_MAX, 0x80,
                  "Distance for low level of detail"),
    Dvar_FloatRow(&r_lowestLodDist, "r_lowestLodDist", -1.0f, -1.0f, FLT_MAX, 0x80,
                  "Distance for lowest level of detail"),
    Dvar_EnumRow(&r_forceLod, "r_forceLod", s_forceLodNames, 4, 0x80,
                 "Force all level of detail to this level"),
    // Shadow cookies
    Dvar_BoolRow(&sc_enable, "sc_enable", true, 0, "Enable shadow cookies"),
    Dvar_IntRow(&sc_blur, "sc_blur", 2, 0, 4, 0x80, "Blur passes of the shadow cookies"),
    Dvar_IntRow(&sc_count, "sc_count", 16, 0, 16, 0x80, "Number of shadow cookies"),
    Dvar_IntRow(&sc_debugCasterCount, "sc_debugCasterCount", 16, 0, 16, 0x80,
                "Show debugging information for the shadow cookie caster count"),
    Dvar_IntRow(&sc_debugReceiverCount, "sc_debugReceiverCount", 16, 0, 16, 0x80,
                "Show debugging information for the shadow cookie receiver count"),
    Dvar_BoolRow(&sc_showOverlay, "sc_showOverlay", false, 0x80, "Show shadow overlay for shadow cookies"),
    Dvar_BoolRow(&sc_showDebug, "sc_showDebug", false, 0x80, "Show debugging information for shadow cookies"),
    Dvar_IntRow(&sc_wantCount, "sc_wantCount", 8, 0, 16, 0x80, "Number of desired shadows"),
    Dvar_IntRow(&sc_wantCountMargin, "sc_wantCountMargin", 1, 0, 16, 0x80,
                "Margin of error on number of desired shadows"),
    Dvar_FloatRow(&sc_fadeRange, "sc_fadeRange", 0.25f, 0.0f, 1.0f, 0x80, "Shadow cookie fade range"),
    Dvar_FloatRow(&sc_shadowInRate, "sc_shadowInRate", 0.4f, 0.0f, 20.0f, 0x80,
                  "Rate at which the shadow cookie horizon moves inwards"),
    Dvar_FloatRow(&sc_shadowOutRate, "sc_shadowOutRate", 0.4f, 0.0f, 20.0f, 0x80,
                  "Rate at which the shadow cookie horizon moves outwards"),
    Dvar_FloatRow(&sc_length, "sc_length", 400.0f, 1.0f, 2000.0f, 0x80, "Length of shadow cookies"),
    Dvar_FloatRow(&sc_offscreenCasterLodBias, "sc_offscreenCasterLodBias", 0.0f, -FLT_MAX, FLT_MAX, 0x80,
                  "Level of detail bias of shadow casters off the screen"),
    Dvar_FloatRow(&sc_offscreenCasterLodScale, "sc_offscreenCasterLodScale", 20.0f, 0.0f, FLT_MAX, 0x80,
                  "Level of detail scale of shadow casters off the screen"),
    // Shadow maps
    Dvar_BoolRow(&sm_enable, "sm_enable", true, 0, "Enable shadow mapping"),
    Dvar_BoolRow(&sm_sunEnable, "sm_sunEnable", true, 0x1080, "Enable sun shadow mapping"),
    Dvar_BoolRow(&sm_spotEnable, "sm_spotEnable", true, 0x1080, "Enable spot shadow mapping"),
    Dvar_IntRow(&sm_maxLights, "sm_maxLights", 4, 0, 4, 0,
                "Limits how many primary lights can have shadow maps"),
    Dvar_FloatRow(&sm_spotShadowFadeTime, "sm_spotShadowFadeTime", 1.0f, 0.01f, 5.0f, 0,
                  "How many seconds it takes for a primary light shadow map to fade in or out"),
    Dvar_FloatRow(&sm_lightScore_eyeProjectDist, "sm_lightScore_eyeProjectDist", 64.0f, 0.0f, 1024.0f, 0,
                  "When picking shadows for primary lights, measure distance from a point this far in front "
                  "of the camera."),
    Dvar_FloatRow(&sm_lightScore_spotProjectFrac, "sm_lightScore_spotProjectFrac", 0.125f, 0.0f, 1.0f, 0,
                  "When picking shadows for primary lights, measure distance to a point this fraction of the "
                  "light's radius along its shadow direction."),
    Dvar_BoolRow(&sm_sunAlwaysCastsShadow, "sm_sunAlwaysCastsShadow", false, 0x1080,
                 "Let the sun cast shadows even where it is not a primary light"),
    Dvar_FloatRow(&sm_sunSampleSizeNear, "sm_sunSampleSizeNear", 0.25f, 0.0625f, 32.0f, 0x1080,
                  "Shadow sample size of the sun near the camera"),
    Dvar_Vec3Row(&sm_sunShadowCenter, "sm_sunShadowCenter", 0.0f, 0.0f, 0.0f, -FLT_MAX, FLT_MAX, 0x1080,
                 "Sun shadow center, 0 0 0 means don't override"),
    Dvar_FloatRow(&sm_sunShadowScale, "sm_sunShadowScale", 1.0f, 0.25f, 1.0f, 0x1080,
                  "Sun shadow scale optimization"),
    Dvar_BoolRow(&sm_strictCull, "sm_strictCull", true, 0x80, "Strict shadow map cull"),
    Dvar_BoolRow(&sm_fastSunShadow, "sm_fastSunShadow", true, 0x80, "Fast sun shadow"),
    Dvar_BoolRow(&sm_qualitySpotShadow, "sm_qualitySpotShadow", true, 0x80, "Better quality spot shadows"),
    Dvar_BoolRow(&sm_fullResSpotShadowEnable, "sm_fullResSpotShadowEnable", false, 0x1080,
                 "Draw spot shadows at full resolution"),
    // Streaming
    Dvar_BoolRow(&r_stream, "r_stream", true, 0x80, "Allow streaming"),
    Dvar_BoolRow(&r_streamClear, "r_streamClear", false, 0x80, "Clear all streamed images"),
    Dvar_BoolRow(&r_streamDebug, "r_streamDebug", false, 0x80, "Show debugging information for streaming"),
    Dvar_IntRow(&r_streamFakeLagMsec, "r_streamFakeLagMsec", 0, 0, 2000, 0x80,
                "Extra milliseconds of delay for each streamed read"),
    Dvar_FloatRow(&r_streamMaxDist, "r_streamMaxDist", 600.0f, 0.0f, FLT_MAX, 0x80,
                  "Largest distance at which images are streamed in"),
    Dvar_BoolRow(&r_streamShowStats, "r_streamShowStats", false, 0x80, "Show streaming statistics"),
    Dvar_BoolRow(&r_streamShowList, "r_streamShowList", false, 0x80, "Show the list of streamed images"),
    Dvar_IntRow(&r_streamSize, "r_streamSize", 0, 0, 256, 0x80,
                "Size of the stream memory in megabytes; 0 is the default"),
    Dvar_IntRow(&r_streamTaint, "r_streamTaint", 0, 0, 3, 0x80, "Color streamed images for debugging"),
    Dvar_BoolRow(&r_streamBlueRed, "r_streamBlueRed", false, 0x80,
                 "Color streamed images blue and red by their state"),
    Dvar_FloatRow(&r_streamTime, "r_streamTime", -1.0f, -1.0f, 5.0f, 0,
                  "Seconds allowed for streaming each frame; -1 is no limit"),
    Dvar_IntRow(&r_xGeomStreamDebug, "r_xGeomStreamDebug", 0, 0, 2, 0x80,
                "Show debugging information for model geometry streaming"),
    Dvar_IntRow(&r_geomStreamDebug, "r_geomStreamDebug", 0, 0, 2, 0x80,
                "Show debugging information for world geometry streaming"),
    // Blur, distortion and glow
    Dvar_BoolRow(&r_blur_allowed, "r_blur_allowed", true, 0, "Allow blurring"),
    Dvar_FloatRow(&r_blur, "r_blur", 0.0f, 0.0f, 32.0f, 0x80, "Dev tweak to blur the screen"),
    Dvar_BoolRow(&r_distortion, "r_distortion", true, 0, "Enable distortion"),
    Dvar_BoolRow(&r_glow_allowed, "r_glow_allowed", true, 0, "Allow glow"),
    Dvar_BoolRow(&r_glow, "r_glow", true, 0x80, "Enable glow"),
    Dvar_BoolRow(&r_glowUseTweaks, "r_glowUseTweaks", false, 0x80, "Override glow with tweak dvar values"),
    Dvar_BoolRow(&r_glowTweakEnable, "r_glowTweakEnable", false, 0x80, "Tweak dev var; enable glow"),
    Dvar_FloatRow(&r_glowTweakRadius0, "r_glowTweakRadius0", 5.0f, 0.0f, 32.0f, 0x80,
                  "Tweak dev var; blur radius in pixels at 640x480"),
    Dvar_FloatRow(&r_glowTweakBloomIntensity0, "r_glowTweakBloomIntensity0", 1.0f, 0.0f, 20.0f, 0x80,
                  "Tweak dev var; glow bloom intensity"),
    Dvar_FloatRow(&r_glowTweakBloomCutoff, "r_glowTweakBloomCutoff", 0.5f, 0.0f, 1.0f, 0x80,
                  "Tweak dev var; glow bloom cutoff fraction"),
    Dvar_FloatRow(&r_glowTweakBloomDesaturation, "r_glowTweakBloomDesaturation", 0.0f, 0.0f, 1.0f, 0x80,
                  "Tweak dev var; glow bloom desaturation"),
    Dvar_FloatRow(&r_glowTweakRayExpansion, "r_glowTweakRayExpansion", 0.0f, 0.0f, 4.0f, 0x80,
                  "Tweak dev var; glow ray expansion"),
    Dvar_FloatRow(&r_glowTweakRayIntensity, "r_glowTweakRayIntensity", 1.0f, 0.0f, 20.0f, 0x80,
                  "Tweak dev var; glow ray intensity"),
    // Film colour
    Dvar_BoolRow(&r_filmUseTweaks, "r_filmUseTweaks", false, 0x80,
                 "Override film effects with tweak dvar values"),
    Dvar_BoolRow(&r_filmTweakEnable, "r_filmTweakEnable", false, 0x1000,
                 "Tweak dev var; enable film color effects"),
    Dvar_FloatRow(&r_filmTweakContrast, "r_filmTweakContrast", 1.4f, 0.0f, 4.0f, 0x1000,
                  "Tweak dev var; film color contrast"),
    Dvar_FloatRow(&r_contrast, "r_contrast", 1.0f, 0.0f, 4.0f, 0x80, "Contrast adjustment"),
    Dvar_FloatRow(&r_brightness, "r_brightness", 0.0f, -1.0f, 1.0f, 0x80, "Brightness adjustment"),
    Dvar_FloatRow(&r_desaturation, "r_desaturation", 1.0f, 0.0f, 4.0f, 0x80, "Desaturation adjustment"),
    Dvar_FloatRow(&r_filmTweakBrightness, "r_filmTweakBrightness", 0.0f, -1.0f, 1.0f, 0x1000,
                  "Tweak dev var; film color brightness"),
    Dvar_FloatRow(&r_filmTweakDesaturation, "r_filmTweakDesaturation", 0.2f, 0.0f, 1.0f, 0x1000,
                  "Tweak dev var; desaturation applied after all 3D drawing"),
    Dvar_BoolRow(&r_filmTweakInvert, "r_filmTweakInvert", false, 0x1000,
                 "Tweak dev var; enable inverted video"),
    Dvar_Vec3Row(&r_filmTweakDarkTint, "r_filmTweakDarkTint", 0.7f, 0.85f, 1.0f, 0.0f, 2.0f, 0x1000,
                 "Tweak dev var; film color dark tint color"),
    Dvar_Vec3Row(&r_filmTweakLightTint, "r_filmTweakLightTint", 1.1f, 1.05f, 0.85f, 0.0f, 2.0f, 0x1000,
                 "Tweak dev var; film color light tint color"),
    // Motion blur
    Dvar_BoolRow(&r_motionblur_enable, "r_motionblur_enable", true, 0x1000, "Enable motion blur"),
    Dvar_BoolRow(&r_motionblur_frameBased_enable, "r_motionblur_frameBased_enable", false, 0x1000,
                 "Blur by the change of view between frames"),
    Dvar_FloatRow(&r_motionblur_numberOfSamples, "r_motionblur_numberOfSamples", 1.0f, 1.0f, 100.0f, 0x1080,
                  "Number of motion blur samples"),
    Dvar_Vec4Row(&r_motionblur_blurOrigin, "r_motionblur_blurOrigin", 0.5f, 0.5f, 0.0f, 1.0f, 0.0f, 1.0f,
                 0x80, "Screen position the motion blur spreads from"),
    Dvar_FloatRow(&r_motionblur_directionFactor, "r_motionblur_directionFactor", 0.001f, 0.001f, 0.05f,
                  0x1080, "Share of the view's turn in the motion blur"),
    Dvar_FloatRow(&r_motionblur_positionFactor, "r_motionblur_positionFactor", 0.01f, 0.001f, 4.0f, 0x1080,
                  "Share of the view's movement in the motion blur"),
    Dvar_FloatRow(&r_motionblur_maxblur, "r_motionblur_maxblur", 30.0f, 1.0f, 40.0f, 0x1000,
                  "Largest motion blur in pixels"),
    // Flamethrower effect
    Dvar_BoolRow(&r_flameFX_enable, "r_flameFX_enable", false, 0, "Enable the burning film"),
    Dvar_Vec4Row(&r_flameFX_distortionScaleFactor, "r_flameFX_distortionScaleFactor", 0.0f, 1.0f, 1.0f,
                 0.511918f, 0.0f, 1.0f, 0x1080, "Burning film distortion scales"),
    Dvar_FloatRow(&r_flameFX_magnitude, "r_flameFX_magnitude", 0.0215147f, 0.0f, 1.0f, 0x1080,
                  "Burning film distortion magnitude"),
    Dvar_IntRow(&r_flameFX_FPS, "r_flameFX_FPS", 15, 1, 60, 0x1080, "Burning film animation rate"),
    Dvar_FloatRow(&r_flameFX_contrast, "r_flameFX_contrast", 1.25249f, 0.0f, 4.0f, 0x1000,
                  "Burning film contrast"),
    Dvar_FloatRow(&r_flameFX_brightness, "r_flameFX_brightness", 0.0688476f, -1.0f, 1.0f, 0x1000,
                  "Burning film brightness"),
    Dvar_FloatRow(&r_flameFX_desaturation, "r_flameFX_desaturation", 0.228803f, 0.0f, 1.0f, 0x1000,
                  "Burning film desaturation"),
    Dvar_Vec3Row(&r_flameFX_darkTint, "r_flameFX_darkTint", 1.16924f, 1.0238f, 1.08897f, 0.0f, 2.0f, 0x1000,
                 "Burning film dark tint"),
    Dvar_Vec3Row(&r_flameFX_lightTint, "r_flameFX_lightTint", 1.32779f, 1.32472f, 1.10718f, 0.0f, 2.0f,
                 0x1000, "Burning film light tint"),
    Dvar_FloatRow(&r_flameFX_fadeDuration, "r_flameFX_fadeDuration", 0.5f, 0.0f, 15.0f, 0x1000,
                  "Burning film fade-out in seconds"),
    // Water sheeting effect
    Dvar_BoolRow(&r_waterSheetingFX_allowed, "r_waterSheetingFX_allowed", true, 0,
                 "Allow the water sheeting film"),
    Dvar_BoolRow(&r_waterSheetingFX_enable, "r_waterSheetingFX_enable", false, 0,
                 "Enable the water sheeting film"),
    Dvar_Vec4Row(&r_waterSheetingFX_distortionScaleFactor, "r_waterSheetingFX_distortionScaleFactor",
                 0.021961f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0, "Water sheeting distortion scales"),
    Dvar_FloatRow(&r_waterSheetingFX_magnitude, "r_waterSheetingFX_magnitude", 0.0655388f, 0.0f, 1.0f, 0,
                  "Water sheeting distortion magnitude"),
    Dvar_FloatRow(&r_waterSheetingFX_radius, "r_waterSheetingFX_radius", 4.44051f, 0.0f, 32.0f, 0,
                  "Water sheeting blur radius"),
    Dvar_FloatRow(&r_waterSheetingFX_contrast, "r_waterSheetingFX_contrast", 1.0f, 0.0f, 4.0f, 0,
                  "Water sheeting film contrast"),
    Dvar_FloatRow(&r_waterSheetingFX_brightness, "r_waterSheetingFX_brightness", 0.0f, -1.0f, 1.0f, 0,
                  "Water sheeting film brightness"),
    Dvar_FloatRow(&r_waterSheetingFX_desaturation, "r_waterSheetingFX_desaturation", 0.0f, 0.0f, 1.0f, 0,
                  "Water sheeting film desaturation"),
    Dvar_Vec3Row(&r_waterSheetingFX_darkTint, "r_waterSheetingFX_darkTint", 1.0f, 1.0f, 1.0f, 0.0f, 2.0f, 0,
                 "Water sheeting film dark tint"),
    Dvar_Vec3Row(&r_waterSheetingFX_lightTint, "r_waterSheetingFX_lightTint", 0.780261f, 1.0f, 1.0f, 0.0f,
                 2.0f, 0, "Water sheeting film light tint"),
    Dvar_FloatRow(&r_waterSheetingFX_fadeDuration, "r_waterSheetingFX_fadeDuration", 2.0f, 0.0f, 15.0f, 0,
                  "Water sheeting film fade-out in seconds"),
    // Revive effect
    Dvar_BoolRow(&r_reviveFX_debug, "r_reviveFX_debug", false, 0, "Show the revive film for tweaking"),
    Dvar_FloatRow(&r_reviveFX_contrastEdge, "r_reviveFX_contrastEdge", 2.84f, 0.0f, 4.0f, 0x1000,
                  "Revive film contrast at the screen's edge"),
    Dvar_FloatRow(&r_reviveFX_brightnessEdge, "r_reviveFX_brightnessEdge", 0.264f, 0.0f, 1.0f, 0x1000,
                  "Revive film brightness at the screen's edge"),
    Dvar_FloatRow(&r_reviveFX_desaturationEdge, "r_reviveFX_desaturationEdge", 1.0f, 0.0f, 1.0f, 0x1000,
                  "Revive film desaturation at the screen's edge"),
    Dvar_Vec3Row(&r_reviveFX_darkTintEdge, "r_reviveFX_darkTintEdge", 0.931f, 0.955f, 0.939f, 0.0f, 2.0f,
                 0x1000, "Revive film dark tint at the screen's edge"),
    Dvar_Vec3Row(&r_reviveFX_lightTintEdge, "r_reviveFX_lightTintEdge", 1.0f, 1.03f, 1.02f, 0.0f, 2.0f,
                 0x1000, "Revive film light tint at the screen's edge"),
    Dvar_FloatRow(&r_reviveFX_blurRadiusEdge, "r_reviveFX_blurRadiusEdge", 6.4f, 1.0f, 32.0f, 0x1000,
                  "Revive film blur radius at the screen's edge"),
    Dvar_FloatRow(&r_reviveFX_motionblurWeight, "r_reviveFX_motionblurWeight", 0.4f, 0.0f, 1.0f, 0x1080,
                  "Revive film motion blur weight"),
    Dvar_FloatRow(&r_reviveFX_contrastCenter, "r_reviveFX_contrastCenter", 1.9f, 0.0f, 4.0f, 0,
                  "Revive film contrast at the screen's centre"),
    Dvar_FloatRow(&r_reviveFX_brightnessCenter, "r_reviveFX_brightnessCenter", 0.234f, 0.0f, 1.0f, 0,
                  "Revive film brightness at the screen's centre"),
    Dvar_FloatRow(&r_reviveFX_desaturationCenter, "r_reviveFX_desaturationCenter", 0.845f, 0.0f, 1.0f, 0,
                  "Revive film desaturation at the screen's centre"),
    Dvar_Vec3Row(&r_reviveFX_darkTintCenter, "r_reviveFX_darkTintCenter", 0.978f, 1.01f, 0.975f, 0.0f, 2.0f,
                 0, "Revive film dark tint at the screen's centre"),
    Dvar_Vec3Row(&r_reviveFX_lightTintCenter, "r_reviveFX_lightTintCenter", 1.02f, 1.0f, 0.99f, 0.0f, 2.0f, 0,
                 "Revive film light tint at the screen's centre"),
    Dvar_FloatRow(&r_reviveFX_fadeDuration, "r_reviveFX_fadeDuration", 5.0f, 0.0f, 15.0f, 0x1000,
                  "Revive film fade-out in seconds"),
    // Poison effect
    Dvar_BoolRow(&r_poisonFX_debug_enable, "r_poisonFX_debug_enable", false, 0x4000,
                 "Show the poison film for tweaking"),
    Dvar_FloatRow(&r_poisonFX_debug_amount, "r_poisonFX_debug_amount", 1.0f, 0.0f, 1.0f, 0x4000,
                  "Strength of the poison film while tweaking"),
    Dvar_FloatRow(&r_poisonFX_pulse, "r_poisonFX_pulse", 1.1f, 1.0f, 2.0f, 0x4000, "Poison film pulse rate"),
    Dvar_FloatRow(&r_poisonFX_warpX, "r_poisonFX_warpX", 0.2f, -0.3f, 0.3f, 0x4000,
                  "Poison film horizontal warp"),
    Dvar_FloatRow(&r_poisonFX_warpY, "r_poisonFX_warpY", -0.15f, -0.3f, 0.3f, 0x4000,
                  "Poison film vertical warp"),
    Dvar_FloatRow(&r_poisonFX_dvisionA, "r_poisonFX_dvisionA", 0.0f, -360.0f, 360.0f, 0x4000,
                  "Poison film double vision angle"),
    Dvar_FloatRow(&r_poisonFX_dvisionX, "r_poisonFX_dvisionX", 0.0f, -20.0f, 20.0f, 0x4000,
                  "Poison film double vision horizontal offset"),
    Dvar_FloatRow(&r_poisonFX_dvisionY, "r_poisonFX_dvisionY", 0.0f, -20.0f, 20.0f, 0x4000,
                  "Poison film double vision vertical offset"),
    Dvar_FloatRow(&r_poisonFX_blurMin, "r_poisonFX_blurMin", 0.0f, 0.0f, 20.0f, 0x4000,
                  "Poison film least blur"),
    Dvar_FloatRow(&r_poisonFX_blurMax, "r_poisonFX_blurMax", 4.0f, 0.0f, 20.0f, 0x4000,
                  "Poison film greatest blur"),
    // Console post effects
    Dvar_FloatRow(&r_wiiDesaturation, "r_wiiDesaturation", 0.0f, 0.0f, 1.0f, 0x5400,
                  "Strength of the console's desaturation"),
    Dvar_Vec3Row(&r_wiiDesaturationTint, "r_wiiDesaturationTint", 1.0f, 1.0f, 1.0f, 0.0f, 1.0f, 0x5400,
                 "Tint of the console's desaturation"),
    Dvar_BoolRow(&r_wiiDesaturationBrighten, "r_wiiDesaturationBrighten", false, 0x5400,
                 "Brighten the picture with the console's desaturation"),
    Dvar_BoolRow(&r_wiiMotionBlur, "r_wiiMotionBlur", false, 0x5400, "Enable the console's motion blur"),
    Dvar_FloatRow(&r_wiiSickness, "r_wiiSickness", 0.0f, 0.0f, 1.0f, 0x5400,
                  "Strength of the console's sickness effect"),
    // Outdoor map, sun and shared settings
    Dvar_FloatRow(&r_outdoorAwayBias, "r_outdoorAwayBias", 32.0f, -FLT_MAX, FLT_MAX, 0x1000,
                  "Affects the height map lookup for making sure snow doesn't go indoors"),
    Dvar_FloatRow(&r_outdoorDownBias, "r_outdoorDownBias", 0.0f, -FLT_MAX, FLT_MAX, 0x1000,
                  "Affects the height map lookup for making sure snow doesn't go indoors"),
    Dvar_FloatRow(&r_outdoorFeather, "r_outdoorFeather", 8.0f, -FLT_MAX, FLT_MAX, 0x1000,
                  "Outdoor z-feathering value"),
    Dvar_BoolRow(&r_sun_from_dvars, "r_sun_from_dvars", false, 0x80,
                 "Set sun flare values from dvars rather than the level"),
    Dvar_IntRow(&r_developer, "developer", 0, 0, 2, 0, "Enable development environment"),
    Dvar_BoolRow(nullptr, "sv_cheats", true, 0x48, "Enable cheats on the server"),
    Dvar_BoolRow(nullptr, "com_statmon", false, 0, "Draw stats monitor"),
    // Foliage, sky, destructibles and material overrides
    Dvar_FloatRow(&r_grassBurn, "r_grassBurn", 0.0f, -1.0f, 0.0f, 0, "Amount of burned grass"),
    Dvar_BoolRow(&r_grassEnable, "r_grassEnable", true, 0, "Enable grass"),
    Dvar_FloatRow(&r_skyTransition, "r_skyTransition", 0.0f, 0.0f, 1.0f, 0x4000,
                  "Blend between the two skies"),
    Dvar_FloatRow(&r_burnedDestructibleColor, "r_burnedDestructibleColor", 0.4f, 0.0f, 1.0f, 0,
                  "Color scale of burned destructibles"),
    Dvar_BoolRow(&r_vntr_override_enable, "r_vntr_override_enable", false, 0,
                 "Use the override settings below for character burning and wetness"),
    Dvar_FloatRow(&r_vntr_override_characterCharredAmount, "r_vntr_override_characterCharredAmount", 0.0f,
                  0.0f, 1.0f, 0x80, "Amount characters are charred"),
    Dvar_FloatRow(&r_vntr_override_wetness, "r_vntr_override_wetness", 0.0f, 0.0f, 1.0f, 0x80,
                  "Amount characters are wet"),
    // Debug displays
    Dvar_BoolRow(&r_debugShowPrimaryLights, "r_debugShowPrimaryLights", false, 0x80,
                 "Show the primary lights"),
    Dvar_BoolRow(&r_debugShowDynamicLights, "r_debugShowDynamicLights", false, 0x80,
                 "Show the dynamic lights"),
    Dvar_BoolRow(&r_debugShowCoronas, "r_debugShowCoronas", false, 0x80, "Show the light coronas"),
    Dvar_BoolRow(&r_use_separate_char_tech, "r_use_separate_char_tech", true, 0x80,
                 "Draw characters with their own techniques"),
    Dvar_BoolRow(&r_drawDebugFogParams, "r_drawDebugFogParams", false, 0x80, "Show the fog settings"),
};
// R_DVAR_COUNT lives in the header and does not follow the table by itself. Here 247 rows with a
// pointer and 2 without make 249. R_DvarIndex loops up to this count, so a mismatch would make it
// miss rows or run past the end.
static_assert(std::size(s_rendererDvars) == R_DVAR_COUNT);

// Finds a row's position by its console name, while compiling, so the split points below follow
// the rows when others are added or moved and need no numbers kept by hand.
static constexpr int R_DvarIndex(std::string_view name)
{
    for (int i = 0; i < R_DVAR_COUNT; ++i)
    {
        // One side is a string_view, so this compares the characters, with case, and not the
        // addresses of the two strings.
        if (name == s_rendererDvars[i].name)
            return i;
    }
    // A missing name gives an index no row can have. Both uses compare the result in a static
    // assertion, so a renamed row stops the build and does not register the wrong rows.
    return -1;
}

// The outdoor feather is marked changed right after its registration, so that the first frame writes it
// into the back end's constant though nobody set it.
static constexpr int R_OUTDOOR_FEATHER_ROW = R_DvarIndex("r_outdoorFeather");
// Guards the arithmetic in R_RegisterDvars. It rejects the -1 of a missing row, and it keeps the
// feather's row behind the sun's, as the middle run's length is 232 + 1 - 21 = 212 and would go
// wrong if the row were among the first 21.
static_assert(R_OUTDOOR_FEATHER_ROW > R_SUN_DVAR_COUNT);
// Ties the count in the header to the table: the last sun row has index 20, so the count must be
// 21. A row slipped in among the sun's without raising the count would push this one out of the
// first run and fail here.
static_assert(R_DvarIndex("r_sun_fx_position") == R_SUN_DVAR_COUNT - 1);

// Registers only the leading sun rows, in a function of its own, so that the sun's settings can be
// had without the rest. R_RegisterDvars calls it itself.
void R_RegisterSunDvars()
{
    // The span covers rows 0 to 20 and copies nothing. Taking the first 21 is valid only while the
    // table is at least that long, which the assertions above ensure.
    Dvar_RegisterTable(std::span(s_rendererDvars).first(R_SUN_DVAR_COUNT));
}

// Registers the whole table in three consecutive runs, 21 + 212 + 16 = 249 rows, so that each row
// is taken exactly once. The simple water settings, which are kept elsewhere, go in between the
// first run and the second.
void R_RegisterDvars()
{
    // A view of the table, used to cut the second and third runs from it without copying rows.
    const std::span<const DvarTableRow> rows(s_rendererDvars);
    R_RegisterSunDvars();
    R_SimpleWaterRegisterDvars();
    // Rows 21 to 232. The + 1 makes the run include r_outdoorFeather's own row, which has to be
    // registered before the next line can use its pointer.
    Dvar_RegisterTable(rows.subspan(R_SUN_DVAR_COUNT, R_OUTDOOR_FEATHER_ROW + 1 - R_SUN_DVAR_COUNT));
    // Works only after the run above has filled the pointer. The mark stays until
    // R_UpdateFrontEndDvarOptions finds it on its next call, clears it and writes the feather, 8
    // by default, into the four components of the constant.
    Dvar_SetModified(r_outdoorFeather);
    // The remaining rows, from r_sun_from_dvars at index 233 to the last. Starting one past the
    // feather keeps its row from being registered a second time, after its mark was set.
    Dvar_RegisterTable(rows.subspan(R_OUTDOOR_FEATHER_ROW + 1));
}

#ifdef BRANDVELL_TEST_HOOKS
// Gives tests a read-only view of the table itself, so they can examine names, defaults and ranges
// without registering anything. The table is static, so the view stays valid for the whole run.
std::span<const DvarTableRow> R_DvarTable()
{
    return s_rendererDvars;
}
#endif
