// The compass's console variables. Several are read by no code and stay for the menus that name them.
#include "hud/cg_compass.h"

#include "core/dvar.h"
#include "game/g_dvars.h" // compassMaxRange, which the server game registers as well

#include <cfloat>

const dvar_s* compass;
// Zero is an accepted value. In cg_compass_frame_placeholder.cpp this scales the partial compass
// and its icons but not the full map, and a value of 0 ends in a fatal error once the scaled
// rectangle is checked.
const dvar_s* compassSize;
// Its limits are independent of compassMaxRange, so the two can be set equal or even in reverse
// order. Code that divides by their difference has to handle a difference of zero.
const dvar_s* compassMinRange;
// A fraction of the pointer radius rather than a world distance: CG_CalcCompassPointerRadius uses
// it as the value that a marker at compassMinRange gets before scaling.
const dvar_s* compassMinRadius;
// Zero is allowed here, whereas compassRadarPingFadeTime cannot go below 0.01, so a fade that
// divides by this time needs its own check for zero.
const dvar_s* compassSoundPingFadeTime;
const dvar_s* compassClampIcons;
// Width and height are separate variables, so an icon can be stretched; changing one leaves the
// other as it was.
const dvar_s* compassFriendlyWidth;
const dvar_s* compassFriendlyHeight;
const dvar_s* compassPlayerWidth;
const dvar_s* compassPlayerHeight;
// One vector holds three settings that share the limits 0 to FLT_MAX. The defaults are x 740, y
// 3590 and z 400, meaning 400 game units to one coordinate unit. Because z may be 0, a reader that
// divides by it has to check first.
const dvar_s* compassCoords;
const dvar_s* compassECoordCutoff;
const dvar_s* compassRotation;
// The lower limit of 0.01 keeps the stretch above zero, and the default of 0.5 lies about halfway
// to the upper limit of 1.
const dvar_s* compassTickertapeStretch;
// The default of 4 seconds equals that of compassRadarUpdateTime, so a detected enemy stays
// visible for about one update interval. Raising only the update time leaves a gap between sweeps
// in which the ping has already faded.
const dvar_s* compassRadarPingFadeTime;
const dvar_s* compassRadarUpdateTime;
// A proportion, not a pixel count: 0.4 means four tenths of the compass size. The full map has its
// own value, cg_hudMapRadarLineThickness, with a default of 0.15 of the map width.
const dvar_s* compassRadarLineThickness;
const dvar_s* compassObjectiveWidth;
const dvar_s* compassObjectiveHeight;
const dvar_s* compassObjectiveArrowWidth;
const dvar_s* compassObjectiveArrowHeight;
const dvar_s* compassObjectiveArrowOffset;
const dvar_s* compassObjectiveArrowRotateDist;
// Separate from compassMaxRange, with a default of 2048 against 3500, so changing the general
// range does not move this one.
const dvar_s* compassObjectiveMaxRange;
// The default of 1.0 is also the upper limit, so objectives do not dim towards the edge until this
// is lowered.
const dvar_s* compassObjectiveMinAlpha;
// Zero is valid and asks for no rings, so code that divides by the count has to allow for it.
const dvar_s* compassObjectiveNumRings;
// The upper limit is the largest 32-bit signed integer. The defaults multiply to 10 * 10000 =
// 100000, but near the limit a product with the ring count overflows an int.
const dvar_s* compassObjectiveRingTime;
const dvar_s* compassObjectiveRingSize;
// The tiny positive lower limit rules out a scale of exactly zero, unlike the icon sizes, which
// may be 0.
const dvar_s* compassObjectiveTextScale;
const dvar_s* compassObjectiveTextHeight;
const dvar_s* compassObjectiveDrawLines;
// The full map's counterpart of compassObjectiveWidth. CalcCompassPointerSize uses it without
// applying compassSize.
const dvar_s* compassObjectiveIconWidth;
const dvar_s* compassObjectiveIconHeight;
// Measured in metres, unlike the ranges in world units, so a distance has to be converted before
// it is compared with this.
const dvar_s* compassObjectiveNearbyDist;
// The total width of the transition band around compassObjectiveNearbyDist. With the defaults of 2
// and 8 the band runs from 7 to 9 metres.
const dvar_s* compassObjectiveMinDistRange;
// At the defaults the tickertape icon goes at 10 metres, before the nearby transition starts at 9.
// Moving either distance alone can make the two overlap.
const dvar_s* compassObjectiveDetailDist;
// Limited to zero or below, while compassObjectiveMaxHeight is limited to zero or above. The band
// therefore cannot invert and always contains a height of 0; by default it spans -70 to 70.
const dvar_s* compassObjectiveMinHeight;
const dvar_s* compassObjectiveMaxHeight;
// An integer limited to 0 and 1, so it has to be read as an integer and not as a bool.
const dvar_s* compassPartialType;
// Horizontal reach and height are limited by separate variables, 500 and 100 by default, next to a
// minimum speed of 140. The feature itself starts off, through compassEnemyFootstepEnabled.
const dvar_s* compassEnemyFootstepMaxRange;
const dvar_s* compassEnemyFootstepMaxZ;
const dvar_s* compassEnemyFootstepMinSpeed;
const dvar_s* compassEnemyFootstepEnabled;
const dvar_s* compassShowEnemies;
const dvar_s* compassIconTankWidth;
const dvar_s* compassIconTankHeight;
const dvar_s* compassIconOtherVehWidth;
const dvar_s* compassIconOtherVehHeight;
const dvar_s* cg_hudMapRadarLineThickness;
const dvar_s* cg_hudMapFriendlyWidth;
const dvar_s* cg_hudMapFriendlyHeight;
const dvar_s* cg_hudMapPlayerWidth;
const dvar_s* cg_hudMapPlayerHeight;
// A wish rather than a guarantee: CG_CompassCalcDimensions cuts the border to a quarter of the
// map's width or height when the map is small.
const dvar_s* cg_hudMapBorderWidth;

namespace
{
// Each row holds the address of a pointer, so registration can store its result there. A new
// variable needs both a pointer and a row, since a pointer without a row stays null.
// compassMaxRange has a row here but is declared through g_dvars.h, because the server game
// registers it too, and the two registrations should keep the same default and limits. Flags are
// bit masks that combine: 0x1080 is 0x1000 with 0x80. The row builder also fixes the value type
// that readers must use.
const DvarTableRow s_compassDvars[] = {
    Dvar_BoolRow(&compass, "compass", true, 0x1008, "Display Compass"),
    Dvar_FloatRow(&compassSize, "compassSize", 1.0f, 0.0f, FLT_MAX, 0, "Scale the compass"),
    Dvar_FloatRow(
        &compassMaxRange, "compassMaxRange", 3500.0f, 0.0001f, FLT_MAX, 0x1080,
        "The maximum range from the player in world space that objects will be shown on the compass"),
    Dvar_FloatRow(&compassMinRange, "compassMinRange", 0.0001f, 0.0001f, FLT_MAX, 0,
                  "The minimum range from the player in world space that objects will appear on the compass"),
    Dvar_FloatRow(&compassMinRadius, "compassMinRadius", 0.0001f, 0.0001f, FLT_MAX, 0,
                  "The minimum radius from the center of the compass that objects will appear."),
    Dvar_FloatRow(&compassSoundPingFadeTime, "compassSoundPingFadeTime", 2.0f, 0.0f, 10.0f, 0x80,
                  "The time in seconds for the sound overlay on the compass to fade"),
    Dvar_BoolRow(&compassClampIcons, "compassClampIcons", true, 0x80,
                 "If true, friendlies and enemy pings clamp to the edge of the radar.  If false, they "
                 "disappear off the edge."),
    Dvar_FloatRow(&compassFriendlyWidth, "compassFriendlyWidth", 10.0f, 0.0f, FLT_MAX, 0,
                  "The size of the friendly icon on the compass"),
    Dvar_FloatRow(&compassFriendlyHeight, "compassFriendlyHeight", 10.0f, 0.0f, FLT_MAX, 0,
                  "The size of the friendly icon on the compass"),
    Dvar_FloatRow(&compassPlayerWidth, "compassPlayerWidth", 25.0f, 0.0f, FLT_MAX, 0,
                  "The size of the player's icon on the compass"),
    Dvar_FloatRow(&compassPlayerHeight, "compassPlayerHeight", 25.0f, 0.0f, FLT_MAX, 0,
                  "The size of the player's icon on the compass"),
    Dvar_Vec3Row(&compassCoords, "compassCoords", 740.0f, 3590.0f, 400.0f, 0.0f, FLT_MAX, 0,
                 "x = North-South coord base value, \ny = East-West coord base value, \nz = scale (game "
                 "units per coord unit)"),
    Dvar_FloatRow(&compassECoordCutoff, "compassECoordCutoff", 37.0f, 0.0f, FLT_MAX, 0,
                  "Left cutoff for the scrolling east-west coords"),
    Dvar_BoolRow(&compassRotation, "compassRotation", true, 0, "Style of compass"),
    Dvar_FloatRow(&compassTickertapeStretch, "compassTickertapeStretch", 0.5f, 0.01f, 1.0f, 0,
                  "How far the tickertape should stretch from its center."),
    Dvar_FloatRow(&compassRadarPingFadeTime, "compassRadarPingFadeTime", 4.0f, 0.01f, 60.0f, 0x80,
                  "How long an enemy is visible on the compass after it is detected by radar"),
    Dvar_FloatRow(&compassRadarUpdateTime, "compassRadarUpdateTime", 4.0f, 0.01f, 60.0f, 0x80,
                  "Time between radar updates"),
    Dvar_FloatRow(&compassRadarLineThickness, "compassRadarLineThickness", 0.4f, 0.01f, 10.0f, 0x80,
                  "Thickness, relative to the compass size, of the radar texture that sweeps across the map"),
    Dvar_FloatRow(&compassObjectiveWidth, "compassObjectiveWidth", 20.0f, 0.0f, FLT_MAX, 0,
                  "The size of the objective on the compass"),
    Dvar_FloatRow(&compassObjectiveHeight, "compassObjectiveHeight", 20.0f, 0.0f, FLT_MAX, 0,
                  "The size of the objective on the compass"),
    Dvar_FloatRow(&compassObjectiveArrowWidth, "compassObjectiveArrowWidth", 20.0f, 0.0f, FLT_MAX, 0,
                  "The size of the objective arrow on the compass"),
    Dvar_FloatRow(&compassObjectiveArrowHeight, "compassObjectiveArrowHeight", 20.0f, 0.0f, FLT_MAX, 0,
                  "The size of the objective arrow on the compass"),
    Dvar_FloatRow(&compassObjectiveArrowOffset, "compassObjectiveArrowOffset", 2.0f, 0.0f, FLT_MAX, 0,
                  "The offset of the objective arrow inward from the edge of the compass map"),
    Dvar_FloatRow(&compassObjectiveArrowRotateDist, "compassObjectiveArrowRotateDist", 5.0f, 0.0f, FLT_MAX, 0,
                  "Distance from the corner of the compass map at which the objective arrow rotates to 45 "
                  "degrees"),
    Dvar_FloatRow(&compassObjectiveMaxRange, "compassObjectiveMaxRange", 2048.0f, 0.0f, FLT_MAX, 0,
                  "The maximum range at which an objective is visible on the compass"),
    Dvar_FloatRow(&compassObjectiveMinAlpha, "compassObjectiveMinAlpha", 1.0f, 0.0f, 1.0f, 0,
                  "The minimum alpha for an objective at the edge of the compass"),
    Dvar_IntRow(&compassObjectiveNumRings, "compassObjectiveNumRings", 10, 0, 20, 0,
                "The number of rings when a new objective appears"),
    Dvar_IntRow(&compassObjectiveRingTime, "compassObjectiveRingTime", 10000, 0, 2147483647, 0,
                "The amount of time between each ring when an objective appears"),
    Dvar_FloatRow(&compassObjectiveRingSize, "compassObjectiveRingSize", 80.0f, 0.0f, FLT_MAX, 0,
                  "The maximum objective ring sige when a new objective appears on the compass"),
    Dvar_FloatRow(&compassObjectiveTextScale, "compassObjectiveTextScale", 0.3f, 0.00001f, FLT_MAX, 0,
                  "Scale to apply to hud objectives"),
    Dvar_FloatRow(&compassObjectiveTextHeight, "compassObjectiveTextHeight", 18.0f, 0.00001f, FLT_MAX, 0,
                  "Objective text height"),
    Dvar_BoolRow(&compassObjectiveDrawLines, "compassObjectiveDrawLines", true, 0,
                 "Draw horizontal and vertical lines to the active target, if it is within the minimap "
                 "boundries"),
    Dvar_FloatRow(&compassObjectiveIconWidth, "compassObjectiveIconWidth", 32.0f, 0.0f, FLT_MAX, 0,
                  "The size of the objective on the full map"),
    Dvar_FloatRow(&compassObjectiveIconHeight, "compassObjectiveIconHeight", 32.0f, 0.0f, FLT_MAX, 0,
                  "The size of the objective on the full map"),
    Dvar_FloatRow(&compassObjectiveNearbyDist, "compassObjectiveNearbyDist", 8.0f, 0.01f, FLT_MAX, 0x1000,
                  "When an objective is closer than this distance (in meters), an \"Objective Nearby\" type "
                  "of indicator is shown."),
    Dvar_FloatRow(&compassObjectiveMinDistRange, "compassObjectiveMinDistRange", 2.0f, 0.01f, FLT_MAX, 0x1000,
                  "The distance that objective transition effects play over, centered on "
                  "compassObjectiveNearbyDist."),
    Dvar_FloatRow(&compassObjectiveDetailDist, "compassObjectiveDetailDist", 10.0f, 0.01f, FLT_MAX, 0x1000,
                  "When an objective is closer than this distance (in meters), the icon will not be drawn "
                  "on the tickertape."),
    Dvar_FloatRow(&compassObjectiveMinHeight, "compassObjectiveMinHeight", -70.0f, -FLT_MAX, 0.0f, 0x1000,
                  "The minimum height that an objective is considered to be on this level"),
    Dvar_FloatRow(&compassObjectiveMaxHeight, "compassObjectiveMaxHeight", 70.0f, 0.0f, FLT_MAX, 0x1000,
                  "The maximum height that an objective is considered to be on this level"),
    Dvar_IntRow(&compassPartialType, "compassPartialType", 0, 0, 1, 0,
                "The style of compass to use 2d or 3d"),
    Dvar_FloatRow(&compassEnemyFootstepMaxRange, "compassEnemyFootstepMaxRange", 500.0f, 0.0f, FLT_MAX, 0x80,
                  "The maximum distance at which an enemy may appear on the compass due to 'footsteps'"),
    Dvar_FloatRow(&compassEnemyFootstepMaxZ, "compassEnemyFootstepMaxZ", 100.0f, 0.0f, FLT_MAX, 0x80,
                  "The maximum vertical distance enemy may be from the player and appear on the compass due "
                  "to 'footsteps'"),
    Dvar_FloatRow(&compassEnemyFootstepMinSpeed, "compassEnemyFootstepMinSpeed", 140.0f, 0.0f, FLT_MAX, 0x80,
                  "The minimum speed an enemy must be moving to appear on the compass due to 'footsteps'"),
    Dvar_BoolRow(&compassEnemyFootstepEnabled, "compassEnemyFootstepEnabled", false, 0x80,
                 "Enables enemies showing on the compass because of moving rapidly nearby."),
    Dvar_BoolRow(&compassShowEnemies, "compassShowEnemies", true, 0x80,
                 "Enables enemies showing on the compass."),
    Dvar_FloatRow(&compassIconTankWidth, "compassIconTankWidth", 25.0f, 0.0f, FLT_MAX, 0, ""),
    Dvar_FloatRow(&compassIconTankHeight, "compassIconTankHeight", 25.0f, 0.0f, FLT_MAX, 0, ""),
    Dvar_FloatRow(&compassIconOtherVehWidth, "compassIconOtherVehWidth", 40.0f, 0.0f, FLT_MAX, 0, ""),
    Dvar_FloatRow(&compassIconOtherVehHeight, "compassIconOtherVehHeight", 40.0f, 0.0f, FLT_MAX, 0, ""),
    Dvar_FloatRow(&cg_hudMapRadarLineThickness, "cg_hudMapRadarLineThickness", 0.15f, 0.01f, 10.0f, 0x80,
                  "Thickness, relative to the map width, of the radar texture that sweeps across the full "
                  "screen map"),
    Dvar_FloatRow(&cg_hudMapFriendlyWidth, "cg_hudMapFriendlyWidth", 15.0f, 0.0f, FLT_MAX, 0,
                  "The size of the friendly icon on the full map"),
    Dvar_FloatRow(&cg_hudMapFriendlyHeight, "cg_hudMapFriendlyHeight", 15.0f, 0.0f, FLT_MAX, 0,
                  "The size of the friendly icon on the full map"),
    Dvar_FloatRow(&cg_hudMapPlayerWidth, "cg_hudMapPlayerWidth", 20.0f, 0.0f, FLT_MAX, 0,
                  "The size of the player's icon on the full map"),
    Dvar_FloatRow(&cg_hudMapPlayerHeight, "cg_hudMapPlayerHeight", 20.0f, 0.0f, FLT_MAX, 0,
                  "The size of the player's icon on the full map"),
    Dvar_FloatRow(&cg_hudMapBorderWidth, "cg_hudMapBorderWidth", 2.0f, 0.0f, FLT_MAX, 0,
                  "The size of the full map's border, filled by the CG_PLAYER_FULLMAP_BORDER ownerdraw"),
};
} // namespace

// Call this before any compass or full-map drawing, because readers go straight through the
// pointers.
void CG_CompassRegisterDvars()
{
    // No row count is passed, so adding or removing a row needs no change here.
    Dvar_RegisterTable(s_compassDvars);
}
