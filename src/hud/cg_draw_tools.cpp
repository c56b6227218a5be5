// The HUD's shared drawing operations. Rotation happens in virtual units so that non-square pixels keep
// the shapes; corners go top-left, top-right, bottom-right, bottom-left of the unrotated rectangle.
#include "hud/cg_draw_tools.h"

#include "cgame/cg_dvars.h"
#include "cgame/cg_local.h"
#include "client/cl_scrplace.h"
#include "client/cl_ui.h"
#include "core/dvar.h"
#include "core/q_shared.h"
#include "database/xasset.h"
#include "hud/cg_hud_services.h"
#include "render/r_draw2d.h"
#include "ui/ui.h"

#include <climits>
#include <cmath>

namespace
{
// Turns HUD coordinates into quads and text for the renderer, and supplies the fade and team
// colours used with them. Functions taking alignments place their coordinates through ScrPlace
// first, while the rotated quad functions expect physical pixels, convert them to virtual units
// for the rotation and convert back. Quads end in R_AddCmdDrawQuadPic, and the small developer
// strings all funnel into CG_DrawDevString. The fade helpers work on plain millisecond values and
// keep no state.
constexpr float kDegToRad = 0.017453292f;
constexpr float kCornerOffsets[4][2] = {{-1.0f, -1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}, {-1.0f, 1.0f}};
constexpr float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};

// Must remain the exact inverse of ToPhysical. If the two placement scales are reciprocals, the
// split-screen factor cancels out and an unrotated picture comes back at its original pixels.
float ToVirtual(const ScreenPlacement* scrPlace, float physical, int axis)
{
    return physical / cg_hudSplitscreenScale * scrPlace->scaleRealToVirtual[axis];
}

float ToPhysical(const ScreenPlacement* scrPlace, float virt, int axis)
{
    return virt * cg_hudSplitscreenScale * scrPlace->scaleVirtualToReal[axis];
}

// A water texture holds its simulation record, not an image.
const GfxImage* FirstImage(const Material* material)
{
    // The semantic has to be checked before the image member is read. Only the first texture is
    // considered, and the image itself may still be null, in which case the size functions return
    // 0.
    if (!material || !material->textureCount || !material->textureTable ||
        material->textureTable[0].semantic == TS_WATER_MAP)
        return nullptr;
    return material->textureTable[0].u.image;
}
} // namespace

// Rotates about the rectangle's centre, clockwise on screen for positive angles because y grows
// downward. At 90 degrees and unit scale, the top left corner of a 40 by 20 picture moves from 20
// left and 10 up of the centre to 10 right and 20 up.
void CG_DrawRotatedPicPhysical(const ScreenPlacement* scrPlace, float x, float y, float width, float height,
                               float angle, const float* color, Material* material)
{
    const float radians = angle * kDegToRad;
    const float s = sinf(radians);
    const float c = cosf(radians);
    const float hw = 0.5f * ToVirtual(scrPlace, width, 0);
    const float hh = 0.5f * ToVirtual(scrPlace, height, 1);
    const float cx = ToVirtual(scrPlace, x, 0) + hw;
    const float cy = ToVirtual(scrPlace, y, 1) + hh;
    float verts[4][2];
    for (int i = 0; i < 4; ++i)
    {
        const float u = kCornerOffsets[i][0];
        const float v = kCornerOffsets[i][1];
        verts[i][0] = ToPhysical(scrPlace, cx + c * hw * u - s * hh * v, 0);
        verts[i][1] = ToPhysical(scrPlace, cy + s * hw * u + c * hh * v, 1);
    }
    R_AddCmdDrawQuadPic(verts, color, material);
}

void CG_DrawRotatedPic(const ScreenPlacement* scrPlace, float x, float y, float width, float height,
                       int horzAlign, int vertAlign, float angle, const float* color, Material* material)
{
    // Rewrites the four local values in place as physical pixels, which is what the next call
    // expects.
    ScrPlace_ApplyRect(scrPlace, &x, &y, &width, &height, horzAlign, vertAlign);
    CG_DrawRotatedPicPhysical(scrPlace, x, y, width, height, angle, color, material);
}

// Here x and y are the pivot and verts are offsets from it, all in physical pixels. The shape need
// not be a rectangle or be centred on the pivot.
void CG_DrawRotatedQuadPic(const ScreenPlacement* scrPlace, float x, float y, const float (*verts)[2],
                           float angle, const float* color, Material* material)
{
    const float radians = angle * kDegToRad;
    const float s = sinf(radians);
    const float c = cosf(radians);
    const float cx = ToVirtual(scrPlace, x, 0);
    const float cy = ToVirtual(scrPlace, y, 1);
    float corners[4][2];
    for (int i = 0; i < 4; ++i)
    {
        const float vx = ToVirtual(scrPlace, verts[i][0], 0);
        const float vy = ToVirtual(scrPlace, verts[i][1], 1);
        corners[i][0] = ToPhysical(scrPlace, cx + c * vx - s * vy, 0);
        corners[i][1] = ToPhysical(scrPlace, cy + s * vx + c * vy, 1);
    }
    R_AddCmdDrawQuadPic(corners, color, material);
}

void CG_Draw2DLine(const ScreenPlacement* scrPlace, float x1, float y1, float x2, float y2, float width,
                   int horzAlign, int vertAlign, const float* color, Material* material)
{
    if (x1 == x2 && y1 == y2)
        return;
    const float p1[2] = {ScrPlace_ApplyX(scrPlace, x1, horzAlign), ScrPlace_ApplyY(scrPlace, y1, vertAlign)};
    const float p2[2] = {ScrPlace_ApplyX(scrPlace, x2, horzAlign), ScrPlace_ApplyY(scrPlace, y2, vertAlign)};
    float d[2] = {p2[0] - p1[0], p2[1] - p1[1]};
    const float length = sqrtf(d[0] * d[0] + d[1] * d[1]);
    if (length == 0.0f)
        return; // distinct virtual points that place on the same pixel
    d[0] /= length;
    d[1] /= length;
    // Half the width along the line's normal. A line from 0, 0 to 10, 0 of width 2 has the normal
    // 0, 1 and fills y -1 to 1. The width is in pixels, since only the end points went through
    // placement.
    const float n[2] = {0.5f * width * -d[1], 0.5f * width * d[0]};
    const float verts[4][2] = {{p1[0] + n[0], p1[1] + n[1]},
                               {p2[0] + n[0], p2[1] + n[1]},
                               {p2[0] - n[0], p2[1] - n[1]},
                               {p1[0] - n[0], p1[1] - n[1]}};
    R_AddCmdDrawQuadPic(verts, color, material);
}

void CG_DrawStringExt(const ScreenPlacement* scrPlace, float x, float y, const char* string,
                      const float* setColor, int, int shadow, float charHeight, int)
{
    // A height of 48 corresponds to scale 1. For a height of 24 the scale is 0.5 and the text is
    // drawn at y + 19.2. The two unnamed arguments have no effect.
    const float scale = charHeight / 48.0f;
    Font_s* font = UI_GetFontHandle(scrPlace, 5, scale);
    UI_DrawText(scrPlace, string, INT_MAX, font, x, y + 0.8f * charHeight, 1, 1, scale,
                setColor ? setColor : kWhite, shadow ? 3 : 0);
}

int CG_DrawDevString(const ScreenPlacement* scrPlace, float x, float y, float xScale, float yScale,
                     const char* text, const float* color, int align, Font_s* font)
{
    xScale *= cg_small_dev_string_fontscale->current.value;
    yScale *= cg_small_dev_string_fontscale->current.value;
    // The low two bits align horizontally: 2 ends the text at x, 3 centres it, and other values
    // start it there. The next two bits shift it down: 4 by the full text height, 12 by half. So 7
    // means centred and one full height lower.
    switch (align & 3)
    {
    case 2:
        x -= xScale * static_cast<float>(R_TextWidth(text, 0, font));
        break;
    case 3:
        x -= 0.5f * xScale * static_cast<float>(R_TextWidth(text, 0, font));
        break;
    default:
        break;
    }
    switch (align & 12)
    {
    case 4:
        y += yScale * static_cast<float>(R_TextHeight(font));
        break;
    case 12:
        y += 0.5f * yScale * static_cast<float>(R_TextHeight(font));
        break;
    default:
        break;
    }
    CL_DrawText(scrPlace, text, INT_MAX, font, x, y, 1, 1, xScale, yScale, color, 0);
    // The scaled line height, truncated to an integer, which a caller can use to advance to the
    // next line.
    return static_cast<int>(static_cast<float>(R_TextHeight(font)) * yScale);
}

void CG_DrawSmallDevString(const ScreenPlacement* scrPlace, float x, float y, const char* text, float alpha,
                           int align)
{
    const float color[4] = {1.0f, 1.0f, 1.0f, alpha};
    CG_DrawSmallDevStringColor(scrPlace, x, y, text, color, align);
}

void CG_DrawSmallDevStringColor(const ScreenPlacement* scrPlace, float x, float y, const char* text,
                                const float* color, int align)
{
    CG_DrawDevString(scrPlace, x, y, 1.0f, 1.0f, text, color, align, cgMedia.smallDevFont);
}

float CG_GetPicWidth(Material* material)
{
    const GfxImage* image = FirstImage(material);
    return image ? static_cast<float>(image->width) : 0.0f;
}

float CG_GetPicHeight(Material* material)
{
    const GfxImage* image = FirstImage(material);
    return image ? static_cast<float>(image->height) : 0.0f;
}

// Gives 1 until the last fadeMsec, then falls linearly: with a total of 1000 and a fade of 200,
// alpha is 0.5 after 900. The result is not clamped and turns negative past the end, which
// CG_FadeColor rules out beforehand. A fade of zero never divides.
float CG_FadeAlpha(int timeNow, int startMsec, int totalMsec, int fadeMsec)
{
    const int left = totalMsec - (timeNow - startMsec);
    if (fadeMsec > 0 && left < fadeMsec)
        return static_cast<float>(left) / static_cast<float>(fadeMsec);
    return 1.0f;
}

std::optional<CgColor> CG_FadeColor(int timeNow, int startMsec, int totalMsec, int fadeMsec)
{
    // A start time of 0 means nothing is running. The end is exclusive, so an elapsed time equal
    // to totalMsec already yields no colour.
    if (!startMsec || timeNow - startMsec >= totalMsec)
        return std::nullopt;
    return CgColor{{1.0f, 1.0f, 1.0f, CG_FadeAlpha(timeNow, startMsec, totalMsec, fadeMsec)}};
}

void CG_RelativeTeamColor(int clientNum, const char* dvarPrefix, float* color, int localClientNum)
{
    // Alpha is an input as well: it is saved here because the dvar lookup below writes into the
    // same array, and restored at the end.
    const float alpha = color[3];
    const cg_s* cg = &cgArray[localClientNum];
    const int own = cg->clientNum;
    bool myTeam = clientNum == own;
    // Both numbers are range-checked before indexing clientinfo. Team 0 matches nobody, so two
    // different clients on team 0 get the enemy colour, whereas the local client always gets its
    // own team's.
    if (!myTeam && clientNum >= 0 && clientNum < MAX_ANIM_CLIENTINFO && own >= 0 && own < MAX_ANIM_CLIENTINFO)
    {
        const int team = cg->bgs.clientinfo[clientNum].team;
        myTeam = team != 0 && team == cg->bgs.clientinfo[own].team;
    }
    char name[32];
    // The longer suffix takes 10 characters and the terminator one, which leaves room for a prefix
    // of up to 21.
    Com_sprintf(name, sizeof(name), myTeam ? "%s_MyTeam" : "%s_EnemyTeam", dvarPrefix);
    Dvar_GetUnpackedColorByName(name, color);
    color[3] = alpha;
}
