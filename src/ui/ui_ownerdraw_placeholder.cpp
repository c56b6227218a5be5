// The menus' owner draws with the least behaviour until the front end is built: the entry hands the client
// game its ids once it runs and dispatches the menus' own ids, whose drawers each record their call.
#include "ui/ui_ownerdraw.h"

#include "client/cl_input.h"
#include "core/call_trace.h"
#include "hud/cg_ownerdraw.h"
#include "render/render.h"

// ---- the menus' own owner draws -------------------------------------------------------------------

void UI_DrawKeyBindStatus(int, const rectDef_s*, Font_s*, float, const float*, int)
{
    // The arguments are left unnamed because none is used: the call record is the only effect, and
    // it shows that the dispatch below reached this drawer.
    COM_TRACE_CALL();
}

void UI_DrawLoggedInUser(int, const rectDef_s*, Font_s*, float, const float*, int)
{
    COM_TRACE_CALL();
}

void UI_DrawReservedSlots(int, const rectDef_s*, Font_s*, const float*, float, int)
{
    COM_TRACE_CALL();
}

void UI_DrawLoggedInUserName(int, const rectDef_s*, Font_s*, float, const float*, int)
{
    COM_TRACE_CALL();
}

void UI_DrawGameTypeOnMapName(int, const rectDef_s*, Font_s*, const float*, float, int)
{
    COM_TRACE_CALL();
}

void UI_DrawDifficultyInfo(int, const rectDef_s*, Font_s*, float, const float*, int)
{
    COM_TRACE_CALL();
}

void UI_DrawDifficultyIcon(int, const rectDef_s*, const float*)
{
    // Records the call without reading the mission dvars, so it runs whether or not a difficulty
    // is set.
    COM_TRACE_CALL();
}

// Defines the same function as ui_ownerdraw.cpp with the same signature, so a program can link
// only one of the two files. The order matters here as well: the client game first, the menus' own
// ids after.
void UI_OwnerDraw(int localClientNum, float x, float y, float w, float h, int horzAlign, int vertAlign,
                  float text_x, float text_y, int ownerDraw, int ownerDrawFlags, int align, float special,
                  Font_s* font, float scale, float* color, Material* material, int textStyle,
                  rectDef_s parentRect, int textAlignMode)
{
    if (CL_IsCgameInitialized(localClientNum))
    {
        // The client game may overwrite the colour; the menus' own ids see the item's.
        float cgColor[4] = {color[0], color[1], color[2], color[3]};
        // The client game is called for any id, those from 250 to 299 included, and receives the
        // text offset apart from the position.
        CG_OwnerDraw(localClientNum, parentRect, x, y, w, h, horzAlign, vertAlign, text_x, text_y, ownerDraw,
                     ownerDrawFlags, align, special, font, scale, cgColor, material, textStyle,
                     textAlignMode);
    }
    // Ids 250 and 299 still pass; 249 and 300 end here, after the client game has had them.
    if (ownerDraw < 250 || ownerDraw > 299)
        return;
    // The drawers get one rectangle with the offset already added: y 40 with text_y 12 gives 52,
    // while width and height stay as the item has them.
    const rectDef_s textRect = {
        x + text_x, y + text_y, w, h, static_cast<uint8_t>(horzAlign), static_cast<uint8_t>(vertAlign)};
    switch (ownerDraw)
    {
    case UI_KEYBINDSTATUS:
        UI_DrawKeyBindStatus(localClientNum, &textRect, font, scale, color, textStyle);
        break;
    case UI_SAVEGAMESHOT:
        UI_DrawSaveGameShot(localClientNum, &textRect, scale, color);
        break;
    case UI_LOGGEDINUSER:
        UI_DrawLoggedInUser(localClientNum, &textRect, font, scale, color, textStyle);
        break;
    case UI_RESERVEDSLOTS:
        // This drawer and the game type's take the colour before the scale, unlike the other text
        // drawers.
        UI_DrawReservedSlots(localClientNum, &textRect, font, color, scale, textStyle);
        break;
    case UI_LOGGEDINUSERNAME:
        UI_DrawLoggedInUserName(localClientNum, &textRect, font, scale, color, textStyle);
        break;
    case UI_CINEMATIC_LETTERBOXED:
        // Uses nothing of the rectangle built above.
        R_Cinematic_DrawStretchPic_Letterboxed();
        break;
    case UI_GAMETYPE_MAPNAME:
        UI_DrawGameTypeOnMapName(localClientNum, &textRect, font, color, scale, textStyle);
        break;
    case UI_DIFFICULTY_INFO:
        UI_DrawDifficultyInfo(localClientNum, &textRect, font, scale, color, textStyle);
        break;
    case UI_DIFFICULTY_ICON:
        UI_DrawDifficultyIcon(localClientNum, &textRect, color);
        break;
    // An unlisted id in the range ends without a record from any of the drawers above.
    default:
        break;
    }
}
