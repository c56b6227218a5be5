// Script HUD elements on the client: the texts the level scripts show (labels, numbers and timers, with
// the key-binding directives inside them expanded), their layout and 2-D drawing, and the waypoints that
// mark places and entities of the world.
#pragma once

#include "bgame/bg_public.h"

struct dvar_s;
struct Font_s;
struct ScreenPlacement;
struct refdef_s;

// Every text of an element is built into a buffer of this size, its terminator included.
constexpr int HUDELEM_STRING_SIZE = 256;

// What one element comes to in one frame: its place and size in physical pixels, its texts and font.
struct cg_hudelem_t
{
    float x;
    float y;
    float rotation;
    float width;
    float height;
    char hudElemLabel[HUDELEM_STRING_SIZE];
    float labelWidth;
    char hudElemText[HUDELEM_STRING_SIZE];
    float textWidth;
    Font_s* font;
    float fontScale;
    float fontHeight;
    float color[4];
    int timeNow; // client ms; every interpolation of the element is taken at this time
};

extern const dvar_s* hudElemPausedBrightness;

// ---- texts
// Localizes hudElemString and expands its directives into translatedString (HUDELEM_STRING_SIZE bytes);
// the output is left as it was when the localized text does not fit.
void CG_TranslateHudElemMessage(int localClientNum, const char* hudElemString, const char* what,
                                char* translatedString);
// The localized config string of a label or text index; index 0 (none) leaves out alone.
void SafeTranslateHudElemString(int localClientNum, int index, char* out);
// The time a timer or clock shows at client time `time`, in ms, never below 0.
int GetHudElemTime(const hudelem_s* elem, int time);
// "m:ss" or "h:mm:ss", and "m:ss.t" or "h:mm:ss.t"; the text lives until the next few formats.
const char* HudElemTimerString(const hudelem_s* elem, int time);
const char* HudElemTenthsTimerString(const hudelem_s* elem, int time);
// Puts the text into the label's "&&1" (or after the label) and makes the whole the element's text.
void ConsolidateHudElemText(const hudelem_s* elem, cg_hudelem_t* cgElem, char* hudElemString);
// Copies a string shorter than HUDELEM_STRING_SIZE; a longer one is not copied.
void CopyStringToHudElemString(const char* string, char* hudElemString);
float HudElemStringWidth(const char* string, const hudelem_s* elem, const cg_hudelem_t* cgElem);

// ---- layout and drawing
// Draws the elements of the next snapshot's player state of one layer: 0 below the menus, 1 above.
void CG_Draw2dHudElems(int localClientNum, int foreground);
// The in-use elements of the next snapshot in drawing order (ascending sort, equal sorts in array order);
// elems holds MAX_HUDELEMS_TOTAL. Returns the count.
int GetSortedHudElems(int localClientNum, hudelem_s** elems);
void GetHudElemInfo(int localClientNum, const hudelem_s* elem, cg_hudelem_t* cgElem, char* hudElemString);
// A colour of four bytes as floats, its red, green and blue dimmed while the game is paused.
void HudElemColorToFloats(hudelem_color_t color, float* out);

// ---- waypoints
void CG_HudElemRegisterDvars();
void DrawOffscreenViewableWaypoint(int localClientNum, const hudelem_s* elem);
// The world point relative to the view origin along the view's forward, left and up axes.
void GetViewAxisProjections(const refdef_s* refdef, const float* worldPoint, float* projections);
// The screen position of a world point in physical pixels; false when it lies behind the camera, where
// the position is pushed far outside the screen in the mirrored direction.
bool WorldPosToScreenPos(int localClientNum, const float* worldPos, float* outScreenPos);
float GetScaleForDistance(int localClientNum, const float* worldPos);
float HudElemWaypointHeight(int localClientNum, const hudelem_s* elem);
// Queues the waypoints that have no off-screen material as world sprites.
void CG_AddDrawSurfsFor3dHudElems(int localClientNum);
void AddDrawSurfForHudElemWaypoint(int localClientNum, const hudelem_s* elem);
