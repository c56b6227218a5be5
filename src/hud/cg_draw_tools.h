// The HUD's shared drawing operations: rotated pictures and quadrilaterals, thick 2-D lines, development
// text, picture sizes, time-based fade alphas and the colour of a player relative to the local player's side.
#pragma once

#include <optional>

struct Font_s;
struct Material;
struct ScreenPlacement;

struct CgColor
{
    float rgba[4];
};

// A rectangle in physical pixels (x, y its top-left corner) rotated by angle degrees about its centre.
void CG_DrawRotatedPicPhysical(const ScreenPlacement* scrPlace, float x, float y, float width, float height,
                               float angle, const float* color, Material* material);
// The same for a rectangle in virtual units with alignment codes.
void CG_DrawRotatedPic(const ScreenPlacement* scrPlace, float x, float y, float width, float height,
                       int horzAlign, int vertAlign, float angle, const float* color, Material* material);
// A quadrilateral of four corner offsets around the centre (x, y), all in physical pixels, rotated by angle.
void CG_DrawRotatedQuadPic(const ScreenPlacement* scrPlace, float x, float y, const float (*verts)[2],
                           float angle, const float* color, Material* material);
// A line between two points in virtual units, width in physical pixels; nothing when the points are equal.
void CG_Draw2DLine(const ScreenPlacement* scrPlace, float x1, float y1, float x2, float y2, float width,
                   int horzAlign, int vertAlign, const float* color, Material* material);
void CG_DrawStringExt(const ScreenPlacement* scrPlace, float x, float y, const char* string,
                      const float* setColor, int forceColor, int shadow, float charHeight, int maxChars);
// Returns the drawn height in pixels.
int CG_DrawDevString(const ScreenPlacement* scrPlace, float x, float y, float xScale, float yScale,
                     const char* text, const float* color, int align, Font_s* font);
void CG_DrawSmallDevString(const ScreenPlacement* scrPlace, float x, float y, const char* text, float alpha,
                           int align);
void CG_DrawSmallDevStringColor(const ScreenPlacement* scrPlace, float x, float y, const char* text,
                                const float* color, int align);

// The width and height of the image of the material's first texture; 0 when it has no image.
float CG_GetPicWidth(Material* material);
float CG_GetPicHeight(Material* material);

float CG_FadeAlpha(int timeNow, int startMsec, int totalMsec, int fadeMsec);
// White with the fade alpha; nothing once the time has run out or when nothing started (startMsec 0).
std::optional<CgColor> CG_FadeColor(int timeNow, int startMsec, int totalMsec, int fadeMsec);
// Fills the colour from "<prefix>_MyTeam" or "<prefix>_EnemyTeam", keeping its alpha.
void CG_RelativeTeamColor(int clientNum, const char* dvarPrefix, float* color, int localClientNum);
