// The menu painter: every menu of a context that should be seen, once a frame, with its window (style,
// fade, border), its items through their type's painter, the frame's blur request and the developer's
// outlines and list of the menus drawn. Painting only queues 2-D render commands.
#include "ui/ui_runtime.h"

#include "cgame/cg_ik.h"
#include "client/cl_input.h"
#include "client/cl_scrplace.h"
#include "core/call_trace.h"
#include "core/dvar.h"
#include "core/q_shared.h"
#include "render/render.h"
#include "ui/ui.h"
#include "ui/ui_assets.h"
#include "ui/ui_draw.h"
#include "ui/ui_expression_convert.h"
#include "ui/ui_settings.h"

#include <climits>
#include <cmath>
#include <cstring>

// Turns a context's loaded and open menus into queued draw calls, once for each call of
// Menu_PaintAll. Control runs from there to Menu_Paint, then to Window_Paint for the menu's own
// frame and to Item_Paint for its items. Item_Paint refreshes what an item's expressions drive,
// paints its window and leaves the content to its type's painter. What lasts between frames is
// kept in the windows: rectangles, colour bytes, flags and the next fade time. The blur radius
// gathers in the context, so it is zeroed before the first menu. g_debugMode turns on the outlines
// and debug text.
int g_debugMode;

namespace
{
// The values are matched against the number held in a window's style, so they must keep their
// numbers. A style with no case in Window_PaintStyle paints no inside, but the window still gets
// its border.
enum WindowStyle
{
    WINDOW_STYLE_EMPTY = 0,
    WINDOW_STYLE_FILLED = 1,
    WINDOW_STYLE_GRADIENT = 2,
    WINDOW_STYLE_SHADER = 3,
    WINDOW_STYLE_TEAMCOLOR = 4, // draws nothing
    WINDOW_STYLE_DVAR_SHADER = 5,
    WINDOW_STYLE_LOADBAR = 6,
};

// Anything but WINDOW_BORDER_NONE also insets the fill in Window_Paint and shifts the origin in
// ToWindowCoords, even a value that Window_PaintBorder has no case for.
enum WindowBorder
{
    WINDOW_BORDER_NONE = 0,
    WINDOW_BORDER_FULL = 1,
    WINDOW_BORDER_HORZ = 2,
    WINDOW_BORDER_VERT = 3,
    WINDOW_BORDER_KCGRADIENT = 4,
    WINDOW_BORDER_RAISED = 5,
    WINDOW_BORDER_SUNKEN = 6,
    WINDOW_BORDER_FOCUS = 7,
};

// Bytes of the stack buffer in Menu_PaintAll, terminator included, so the list holds at most 1023
// characters.
constexpr int VISIBLE_LIST_SIZE = 1024;
// A line of the visible-menu list breaks after the name that finds it longer than this.
constexpr int VISIBLE_LIST_LINE = 80;
// ui_borderLowLightScale before the UI's settings are registered: its default.
constexpr float BORDER_LOW_LIGHT_SCALE_DEFAULT = 0.6f;
// A menu name in the debug text is cut here, so that no name overruns the formatting buffer.
constexpr int DEBUG_NAME_MAX = 256;

// In debug mode white outlines each window and colours the debug text, green outlines an item's
// text rectangle and magenta outlines the whole menu.
const float WHITE[4] = {1.0f, 1.0f, 1.0f, 1.0f};
const float GREEN[4] = {0.0f, 1.0f, 0.0f, 1.0f};
const float MAGENTA[4] = {1.0f, 0.0f, 1.0f, 1.0f};
const float UNFOCUSED_BORDER[4] = {0.05f, 0.06f, 0.05f, 0.65f};
const float VISIBLE_LIST_COLOR[4] = {0.75f, 1.0f, 0.5f, 1.0f};

void Rect_Outline(const ScreenPlacement* scrPlace, const rectDef_s& r, const float* color)
{
    UI_DrawRect(scrPlace, r.x, r.y, r.w, r.h, r.horzAlign, r.vertAlign, 1.0f, color);
}

// A material-style window's tint: its fore colour once something set it, else none.
const float* Window_MaterialTint(int localClientNum, const windowDef_t* w, const float* foreColor)
{
    return (w->dynamicFlags[localClientNum] & WINDOW_FORECOLORSET) ? foreColor : nullptr;
}

// May change backColor's alpha through Fade; Window_Paint writes that colour back to the window
// afterwards, which is how a fade moves on from frame to frame.
void Window_PaintStyle(UiContext* dc, windowDef_t* w, const rectDef_s& fill, float* foreColor,
                       float* backColor, float fadeAmount, float fadeInAmount, float fadeClamp,
                       float fadeCycle)
{
    const int lc = dc->localClientNum;
    const ScreenPlacement* scrPlace = &scrPlaceView[lc];
    switch (w->style)
    {
    case WINDOW_STYLE_FILLED:
        if (w->background)
        {
            int flags = w->dynamicFlags[lc];
            // Fade works on a copy of the flags, stored again on the next line; without that store
            // a finished fade would not clear its flags. In this painter only a filled window with
            // a material fades.
            Fade(&flags, &backColor[3], fadeClamp, &w->nextTime, Expression_FloatToInt(fadeCycle), 1, fadeAmount,
                 fadeInAmount, dc);
            Window_SetDynamicFlags(lc, w, flags);
            UI_DrawHandlePic(scrPlace, fill.x, fill.y, fill.w, fill.h, fill.horzAlign, fill.vertAlign,
                             backColor, w->background);
        }
        else
        {
            UI_FillRect(scrPlace, fill.x, fill.y, fill.w, fill.h, fill.horzAlign, fill.vertAlign, backColor);
        }
        break;
    case WINDOW_STYLE_GRADIENT:
    {
        // GradientBar_Paint takes a rectangle that is not const, so it gets a copy.
        rectDef_s bar = fill;
        GradientBar_Paint(scrPlace, &bar, backColor);
        break;
    }
    case WINDOW_STYLE_SHADER:
        UI_DrawHandlePic(scrPlace, fill.x, fill.y, fill.w, fill.h, fill.horzAlign, fill.vertAlign,
                         Window_MaterialTint(lc, w, foreColor), w->background);
        break;
    case WINDOW_STYLE_DVAR_SHADER:
        if (w->background)
            UI_DrawHandlePic(scrPlace, fill.x, fill.y, fill.w, fill.h, fill.horzAlign, fill.vertAlign,
                             Window_MaterialTint(lc, w, foreColor), w->background);
        break;
    case WINDOW_STYLE_LOADBAR:
        UI_DrawLoadBar(scrPlace, fill.x, fill.y, fill.w, fill.h, fill.horzAlign, fill.vertAlign,
                       Window_MaterialTint(lc, w, foreColor), w->background);
        break;
    default:
        break;
    }
}

// Draws on the window's full rectangle, not on the inset fill, and runs after the style so that
// the border lies on top.
void Window_PaintBorder(int localClientNum, const windowDef_t* w, const float* borderColor)
{
    const ScreenPlacement* scrPlace = &scrPlaceView[localClientNum];
    const rectDef_s& r = w->rect;
    const float size = w->borderSize;
    const float scale =
        ui_borderLowLightScale ? ui_borderLowLightScale->current.value : BORDER_LOW_LIGHT_SCALE_DEFAULT;
    // Only red, green and blue are darkened and alpha is kept: at the default 0.6 a channel of 0.5
    // becomes 0.3.
    const float lowLight[4] = {borderColor[0] * scale, borderColor[1] * scale, borderColor[2] * scale,
                               borderColor[3]};
    switch (w->border)
    {
    case WINDOW_BORDER_FULL:
        UI_DrawRect(scrPlace, r.x, r.y, r.w, r.h, r.horzAlign, r.vertAlign, size, borderColor);
        break;
    case WINDOW_BORDER_HORZ:
        UI_DrawTopBottom(scrPlace, r.x, r.y, r.w, r.h, r.horzAlign, r.vertAlign, size, borderColor);
        break;
    case WINDOW_BORDER_VERT:
        UI_DrawSides(scrPlace, r.x, r.y, r.w, r.h, r.horzAlign, r.vertAlign, size, borderColor);
        break;
    case WINDOW_BORDER_KCGRADIENT:
    {
        float color[4] = {borderColor[0], borderColor[1], borderColor[2], borderColor[3]};
        rectDef_s bar = {r.x, r.y, r.w, size, r.horzAlign, r.vertAlign};
        GradientBar_Paint(scrPlace, &bar, color);
        bar.y = r.y + r.h - 1.0f;
        GradientBar_Paint(scrPlace, &bar, color);
        break;
    }
    // Raised and sunken differ only in the order of the two colours, which swaps the lit and the
    // shaded edges.
    case WINDOW_BORDER_RAISED:
        UI_DrawHighlightRect(scrPlace, r.x, r.y, r.w, r.h, r.horzAlign, r.vertAlign, size, borderColor,
                             lowLight);
        break;
    case WINDOW_BORDER_SUNKEN:
        UI_DrawHighlightRect(scrPlace, r.x, r.y, r.w, r.h, r.horzAlign, r.vertAlign, size, lowLight,
                             borderColor);
        break;
    case WINDOW_BORDER_FOCUS:
        // A focused window gets a border of fixed width 2 in its own colour; without the focus it
        // has its own width and the dim fixed colour.
        if (w->dynamicFlags[localClientNum] & WINDOW_HASFOCUS)
            UI_DrawHighlightRect(scrPlace, r.x, r.y, r.w, r.h, r.horzAlign, r.vertAlign, 2.0f, borderColor,
                                 borderColor);
        else
            UI_DrawHighlightRect(scrPlace, r.x, r.y, r.w, r.h, r.horzAlign, r.vertAlign, size,
                                 UNFOCUSED_BORDER, UNFOCUSED_BORDER);
        break;
    default:
        break;
    }
}

// Runs after the item's window is painted, so the content lies over the background. A type without
// a case shows its window alone.
void Item_PaintType(UiContext* dc, itemDef_s* item)
{
    switch (item->type)
    {
    case ITEM_TYPE_TEXT:
    case ITEM_TYPE_BUTTON:
        Item_Text_Paint(dc, item);
        break;
    case ITEM_TYPE_EDITFIELD:
    case ITEM_TYPE_NUMERICFIELD:
    case ITEM_TYPE_VALIDFILEFIELD:
    case ITEM_TYPE_DECIMALFIELD:
    case ITEM_TYPE_UPREDITFIELD:
        Item_TextField_Paint(dc, item);
        break;
    case ITEM_TYPE_LISTBOX:
        Item_ListBox_Paint(dc, item);
        break;
    case ITEM_TYPE_OWNERDRAW:
        Item_OwnerDraw_Paint(dc, item);
        break;
    case ITEM_TYPE_SLIDER:
        Item_Slider_Paint(dc, item);
        break;
    case ITEM_TYPE_YESNO:
        Item_YesNo_Paint(dc, item);
        break;
    case ITEM_TYPE_MULTI:
        Item_Multi_Paint(dc, item);
        break;
    case ITEM_TYPE_DVARENUM:
        Item_DvarEnum_Paint(dc, item);
        break;
    case ITEM_TYPE_BIND:
    case ITEM_TYPE_BIND2:
        Item_Bind_Paint(dc, item);
        break;
    case ITEM_TYPE_GAME_MESSAGE_WINDOW:
        Item_GameMsgWindow_Paint(dc, item);
        break;
    case ITEM_TYPE_EXTERNAL_UI:
        Item_ExternalUi_Paint(dc, item);
        break;
    default:
        break;
    }
}

// Legacy split-screen scaling for one menu's paint; normal scaling comes back however the paint ends.
struct LegacyScalingScope
{
    bool on;
    explicit LegacyScalingScope(bool legacy) : on(legacy)
    {
        if (on)
            ScrPlace_SetLegacySplitscreenScaling();
    }
    ~LegacyScalingScope()
    {
        // Runs on any way out of the painting scope, and only if this scope switched the scaling,
        // so other menus cause no switch.
        if (on)
            ScrPlace_SetNormalSplitscreenScaling();
    }
    // Copying is ruled out because a copy's destructor would bring normal scaling back while the
    // menu is still painting.
    LegacyScalingScope(const LegacyScalingScope&) = delete;
    LegacyScalingScope& operator=(const LegacyScalingScope&) = delete;
};

// A menu's name as the developer texts show it; a menu may have none.
const char* Menu_ListedName(const menuDef_t* menu)
{
    return menu->window.name ? menu->window.name : "";
}

void Menu_DrawDebugText(int localClientNum, const char* text, float y)
{
    const ScreenPlacement* scrPlace = &scrPlaceView[localClientNum];
    // The font is picked for the same 0.5 scale that the text is drawn at, so the two values must
    // change together.
    UI_DrawText(scrPlace, text, INT_MAX, UI_GetFontHandle(scrPlace, 0, 0.5f), 5.0f, y, 0, 0, 0.5f, WHITE, 0);
}
} // namespace

// Reads and writes four components: byte 51 becomes 0.2 and byte 255 becomes 1.0. UI_ColorToBytes
// turns these values back into the same bytes, so an unchanged colour survives being stored each
// frame.
void UI_ColorFromBytes(const uint8_t* bytes, float* color)
{
    for (int i = 0; i < 4; ++i)
        color[i] = static_cast<float>(bytes[i]) / 255.0f;
}

void UI_ColorToBytes(const float* color, uint8_t* bytes)
{
    for (int i = 0; i < 4; ++i)
    {
        // Held to 0..255 before it is converted.
        const float scaled = 255.0f * color[i] + 0.5f;
        // The added half rounds to the nearest byte: 0.5 gives 127.5, then 128. The first test is
        // written as a negation so that a NaN, which fails every comparison, becomes 0 and never
        // reaches the cast.
        bytes[i] = !(scaled > 0.0f) ? 0 : scaled >= 255.0f ? 255 : static_cast<uint8_t>(scaled);
    }
}

// Moves one value a step at a time, at most one step per call however late the call is. With the
// time at 1000, nextTime at 990, an offset of 50 and a fadeAmount of 0.1, a value of 0.5 drops to
// 0.4 and the next step waits until after 1050. Window_Paint keeps the alpha as a byte, so a step
// under half a byte, about 0.00196, is rounded away and the fade stands still.
void Fade(int* flags, float* f, float clamp, int* nextTime, int offsetTime, int bFlags, float fadeAmount,
          float fadeInAmount, UiContext* dc)
{
    if (!(*flags & (WINDOW_FADINGOUT | WINDOW_FADINGIN)))
        return;
    // The time must be past nextTime, not just equal to it.
    if (dc->realTime <= *nextTime)
        return;
    // Wraps as the console's clock does, where a menu's cycle is out of all proportion.
    *nextTime = static_cast<int>(static_cast<unsigned>(dc->realTime) + static_cast<unsigned>(offsetTime));
    // Fading out wins if both flags are set.
    if (*flags & WINDOW_FADINGOUT)
    {
        *f -= fadeAmount;
        // A finished fade-out also drops WINDOW_VISIBLE, so the window is hidden from then on. The
        // value may end a little below zero; UI_ColorToBytes stores that as 0.
        if (bFlags && *f <= 0.0f)
            *flags &= ~static_cast<int>(WINDOW_FADINGOUT | WINDOW_VISIBLE);
    }
    else
    {
        *f += fadeInAmount;
        // The fade-in stops exactly at clamp: 0.95 plus 0.1 with a clamp of 1 gives 1, not 1.05.
        // With bFlags at zero the value is held but the flag stays set.
        if (*f >= clamp)
        {
            *f = clamp;
            if (bFlags)
                *flags &= ~static_cast<int>(WINDOW_FADINGIN);
        }
    }
}

void GradientBar_Paint(const ScreenPlacement* scrPlace, rectDef_s* rect, float* color)
{
    UI_DrawHandlePic(scrPlace, rect->x, rect->y, rect->w, rect->h, rect->horzAlign, rect->vertAlign, color,
                     sharedUiInfo.assets.gradientBar);
}

// Changes the caller's point in place, from window-relative to the space of the window's
// rectangle. For a window at 100, 50 with a border of size 2, the point 10, 10 becomes 112, 62.
void ToWindowCoords(float* x, float* y, const windowDef_t* window)
{
    if (window->border)
    {
        *x += window->borderSize;
        *y += window->borderSize;
    }
    *x += window->rect.x;
    *y += window->rect.y;
}

// Works on float copies of the window's colours and stores only the back colour again. An empty
// style without a border returns before that, so nothing of the window changes.
void Window_Paint(UiContext* dc, windowDef_t* w, float fadeAmount, float fadeInAmount, float fadeClamp,
                  float fadeCycle)
{
    const ScreenPlacement* scrPlace = &scrPlaceView[dc->localClientNum];
    if (!w)
        return;
    if (g_debugMode)
        Rect_Outline(scrPlace, w->rect, WHITE);
    if (w->style == WINDOW_STYLE_EMPTY && w->border == WINDOW_BORDER_NONE)
        return;
    rectDef_s fill = w->rect;
    if (w->border != WINDOW_BORDER_NONE)
    {
        // The inside starts one border width in and loses that width plus one from its size: a 100
        // wide window with a border of 2 has its fill moved by 2 and 97 wide.
        fill.x += w->borderSize;
        fill.y += w->borderSize;
        fill.w -= w->borderSize + 1.0f;
        fill.h -= w->borderSize + 1.0f;
    }
    float foreColor[4], backColor[4], borderColor[4];
    UI_ColorFromBytes(w->foreColor, foreColor);
    UI_ColorFromBytes(w->backColor, backColor);
    UI_ColorFromBytes(w->borderColor, borderColor);
    // The style comes first, as the border must cover the edge of the fill.
    Window_PaintStyle(dc, w, fill, foreColor, backColor, fadeAmount, fadeInAmount, fadeClamp, fadeCycle);
    Window_PaintBorder(dc->localClientNum, w, borderColor);
    // A fade's alpha lives on in the stored colour from frame to frame.
    UI_ColorToBytes(backColor, w->backColor);
}

// The order matters: the flags are settled before the visibility test, and the rectangle and
// material before the window is painted, so this frame already shows the new values.
void Item_Paint(UiContext* dc, itemDef_s* item)
{
    if (!item)
        return;
    const int lc = dc->localClientNum;
    menuDef_t* parent = item->parent;
    windowDef_t* w = &item->window;
    // Visibility is set anew from the owner-draw flags on each paint. Losing it takes the focus
    // away as well, so that keys do not go to an item that cannot be seen.
    if (w->ownerDrawFlags)
    {
        if (UI_OwnerDrawVisible(w->ownerDrawFlags))
            Window_AddDynamicFlags(lc, w, WINDOW_VISIBLE);
        else
            Window_RemoveDynamicFlags(lc, w, WINDOW_VISIBLE | WINDOW_HASFOCUS);
    }
    if ((item->dvarFlags & (ITEM_DVAR_SHOW | ITEM_DVAR_HIDE)) &&
        !Item_EnableShowViaDvar(item, ITEM_DVAR_SHOW))
    {
        // A hidden item cannot keep the focus: the menu moves it on as the down arrow would.
        const int flags = w->dynamicFlags[lc];
        if ((flags & WINDOW_VISIBLE) && (flags & WINDOW_HASFOCUS))
        {
            // The press is followed by its release, so the menu does not see the key as held down.
            // The item's focus flag is tested first, otherwise a hidden item would move the focus
            // on every frame.
            Menu_HandleKey(dc, parent, K_DOWNARROW, 1);
            Menu_HandleKey(dc, parent, K_DOWNARROW, 0);
        }
        return;
    }
    // An item without entries in an expression keeps its stored value, here and below. This alpha
    // is written into the colour's byte, so it is held to 0..1, and it is refreshed even for an
    // item that the next test finds hidden.
    if (item->forecolorAExp.numEntries)
    {
        float color[4];
        UI_ColorFromBytes(w->foreColor, color);
        color[3] = GetExpressionFloat(lc, &item->forecolorAExp);
        UI_ColorToBytes(color, w->foreColor);
    }
    if (!Item_IsVisible(lc, item))
        return;
    // Positions are relative to the menu, whose own rectangle Menu_Paint has already updated: a
    // menu at 100 and a result of 20 put the item at 120. Width and height below are taken as they
    // come.
    if (item->rectXExp.numEntries)
        w->rect.x = parent->window.rect.x + GetExpressionFloat(lc, &item->rectXExp);
    if (item->rectYExp.numEntries)
        w->rect.y = parent->window.rect.y + GetExpressionFloat(lc, &item->rectYExp);
    if (item->rectWExp.numEntries)
        w->rect.w = GetExpressionFloat(lc, &item->rectWExp);
    if (item->rectHExp.numEntries)
        w->rect.h = GetExpressionFloat(lc, &item->rectHExp);
    const char* materialName = nullptr;
    if (w->style == WINDOW_STYLE_DVAR_SHADER)
        materialName = item->dvar ? Dvar_GetString(item->dvar) : "";
    else if (item->materialExp.numEntries)
        materialName = GetExpressionResultString(lc, &item->materialExp);
    // Null means that neither a dvar nor an expression names a material, and the window's own
    // background then stays.
    if (materialName)
    {
        // Lower-casing happens in a copy, so the dvar's or the expression's string is left alone.
        // A name is cut to 63 characters. Registering on each paint is what makes a changed name
        // show at once.
        char name[64];
        I_strncpyz(name, materialName, sizeof(name));
        I_strlwr(name);
        w->background = Material_RegisterHandle(name, item->imageTrack);
    }
    Window_Paint(dc, w, parent->fadeAmount, parent->fadeInAmount, parent->fadeClamp,
                 static_cast<float>(parent->fadeCycle));
    if (g_debugMode)
        Rect_Outline(&scrPlaceView[lc], *Item_CorrectedTextRect(lc, item), GREEN);
    // For this style the picture is the whole item, so its type's painter is not run.
    if (w->style == WINDOW_STYLE_DVAR_SHADER)
        return;
    Item_PaintType(dc, item);
}

// Returns 1 only when the menu was painted, which Menu_PaintAll uses to decide what to list. The
// filter and the visibility test come before anything with an effect, so a skipped menu adds no
// sound and no blur.
int Menu_Paint(UiContext* dc, menuDef_t* menu)
{
    const int lc = dc->localClientNum;
    const char* only = ui_showMenuOnly ? ui_showMenuOnly->current.string : "";
    // The comparison ignores case. A menu without a name is not filtered out.
    if (only && only[0] && menu->window.name && I_stricmp(menu->window.name, only))
        return 0;
    if (!Menu_IsVisible(dc, menu))
        return 0;
    if (menu->soundName && menu->soundName[0])
        UI_PlayLocalSoundAliasByName(lc, menu->soundName);
    // Radii combine as the root of the sum of squares, so the order of the menus does not matter:
    // 3 and then 4 give 5.
    if (menu->blurRadius != 0.0f)
        dc->blurRadiusOut =
            std::sqrt(dc->blurRadiusOut * dc->blurRadiusOut + menu->blurRadius * menu->blurRadius);
    // Created before the position is updated and alive until the return, so placement and painting
    // of this menu use the same scaling.
    const LegacyScalingScope scaling((menu->window.staticFlags & WINDOW_LEGACYSPLITSCREENSCALE) != 0);
    if (menu->rectXExp.numEntries)
        menu->window.rect.x = GetExpressionFloat(lc, &menu->rectXExp);
    if (menu->rectYExp.numEntries)
        menu->window.rect.y = GetExpressionFloat(lc, &menu->rectYExp);
    Menu_UpdatePosition(lc, menu);
    const ScreenPlacement* scrPlace = &scrPlaceView[lc];
    // The picture covers the whole 640 by 480 virtual screen whatever the menu's own rectangle is,
    // and the window is painted over it.
    if (menu->fullScreen && menu->window.background)
        UI_DrawHandlePic(scrPlace, 0.0f, 0.0f, 640.0f, 480.0f, menu->window.rect.horzAlign,
                         menu->window.rect.vertAlign, nullptr, menu->window.background);
    Window_Paint(dc, &menu->window, menu->fadeAmount, menu->fadeInAmount, menu->fadeClamp,
                 static_cast<float>(menu->fadeCycle));
    // Later items are painted over earlier ones.
    for (int i = 0; i < menu->itemCount; ++i)
        Item_Paint(dc, menu->items[i]);
    if (g_debugMode)
        Rect_Outline(scrPlace, menu->window.rect, MAGENTA);
    return 1;
}

// Has to run before the first append, because appending measures the text already in the buffer.
void Menu_PaintAll_BeginVisibleList(char* stringBegin, unsigned long stringSize)
{
    I_strncpyz(stringBegin, "ui_showlist: ", static_cast<int>(stringSize));
}

// Adds the name first and then the separator, which depends on how long the current line was
// before the name.
void Menu_PaintAll_AppendToVisibleList(char* stringBegin, unsigned long stringSize,
                                       const char* stringToAppend)
{
    const int size = static_cast<int>(stringSize);
    char* end = stringBegin + strlen(stringBegin);
    // A full list takes nothing more: appending to it would be a fatal overflow.
    if (end - stringBegin >= size - 1)
        return;
    I_strncat(stringBegin, size, stringToAppend);
    const char* lineStart = stringBegin;
    for (const char* c = stringBegin; c < end; ++c)
        if (*c == '\n')
            lineStart = c + 1;
    // The length is measured up to where the name began: 79 characters before it still give a
    // comma and a space, while 80 give a line break. The two spaces that open a continued line
    // count towards its length.
    const char* separator = end - lineStart + 1 > VISIBLE_LIST_LINE ? ",\n  " : ", ";
    // Measured again because the name may have filled the buffer.
    if (static_cast<int>(strlen(stringBegin)) < size - 1)
        I_strncat(stringBegin, size, separator);
}

// The list sits at height 400 when a frame rate is known and at 320 otherwise.
void Menu_PaintAll_DrawVisibleList(char* stringBegin, UiContext* dc)
{
    UI_DrawText(&scrPlaceFull, stringBegin, INT_MAX, sharedUiInfo.assets.smallFont, 0.0f,
                dc->FPS != 0.0f ? 400.0f : 320.0f, 0, 0, 0.2f, VISIBLE_LIST_COLOR, 0);
}

void Menu_PaintAll(UiContext* dc)
{
    COM_TRACE_CALL();
    PIXBeginNamedEvent(0, "menu paint all");
    // Read once, so that starting, filling and drawing the list agree. The buffer is set only when
    // this is true and must not be read otherwise.
    const bool showList = Dvar_BoolValue(ui_showList);
    char visibleList[VISIBLE_LIST_SIZE];
    if (showList)
        Menu_PaintAll_BeginVisibleList(visibleList, sizeof(visibleList));
    dc->blurRadiusOut = 0.0f;
    // Loaded menus that show themselves without being open come first.
    for (int i = 0; i < Menu_Count(dc); ++i)
    {
        menuDef_t* menu = dc->Menus[i];
        // Menu_Paint stands before showList on purpose: the other way round, these menus would be
        // painted only while the list is on. Menus on the stack are left to the second loop, so
        // none is painted twice.
        if (!Menus_MenuIsInStack(dc, menu) && Menu_Paint(dc, menu) && showList)
            Menu_PaintAll_AppendToVisibleList(visibleList, sizeof(visibleList), Menu_ListedName(menu));
    }
    // A full-screen menu hides everything below it on the stack.
    int start = 0;
    // Searches from the top down for the highest full-screen menu: with four open menus and
    // full-screen ones at 1 and 2, painting starts at 2. With none it starts at 0. Only the flag
    // counts, whether or not that menu turns out to be visible.
    for (int i = dc->openMenuCount - 1; i >= 0; --i)
    {
        if (dc->menuStack[i]->fullScreen)
        {
            start = i;
            break;
        }
    }
    // Goes from the bottom up, so the menu on top of the stack is painted last and covers the
    // others.
    for (int i = start; i < dc->openMenuCount; ++i)
    {
        menuDef_t* menu = dc->menuStack[i];
        if (!Menu_Paint(dc, menu))
            continue;
        if (showList)
            Menu_PaintAll_AppendToVisibleList(visibleList, sizeof(visibleList), Menu_ListedName(menu));
        if (g_debugMode)
            Menu_DrawDebugText(dc->localClientNum, va("menu: %.*s", DEBUG_NAME_MAX, Menu_ListedName(menu)),
                               45.0f);
    }
    if (g_debugMode)
        Menu_DrawDebugText(dc->localClientNum, va("fps: %f", static_cast<double>(dc->FPS)), 25.0f);
    // Drawn after all menus so that the list lies over them.
    if (showList)
        Menu_PaintAll_DrawVisibleList(visibleList, dc);
}
