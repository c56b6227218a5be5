// What the control painters call of the item text painter, the menu painter's fade, list geometry, item
// visibility and the front end's feeders, with the least behaviour until those are built: a text is drawn
// at its window's corner, fades and the cursor override do nothing, a thumb sits at its track's start,
// every item is enabled, and the test-map feeder (44) lists the UI's test maps in the item's colours.
#include "ui/ui_runtime.h"

#include "client/cl_scrplace.h"
#include "ui/ui.h"
#include "ui/ui_draw.h"
#include "ui/ui_localize.h"

namespace
{
constexpr float FEEDER_TESTMAPS = 44.0f;

void ColorFromBytes(const uint8_t* bytes, float (*color)[4])
{
    for (int i = 0; i < 4; ++i)
        (*color)[i] = static_cast<float>(bytes[i]) / 255.0f;
}
} // namespace

void Item_Text_Paint(UiContext* dc, itemDef_s* item)
{
    const int lc = dc->localClientNum;
    if (!item->text || !item->text[0])
        return;
    const char* text = item->text[0] == '@' ? UI_SafeTranslateString(item->text + 1) : item->text;
    const ScreenPlacement* place = &scrPlaceView[lc];
    const rectDef_s& r = item->window.rect;
    Font_s* font = UI_GetFontHandle(place, item->fontEnum, item->textscale);
    const float x = r.x + item->textalignx;
    const float y = r.y + item->textaligny;
    const rectDef_s textRect = {x,
                                y,
                                static_cast<float>(UI_TextWidth(text, 0, font, item->textscale)),
                                static_cast<float>(UI_TextHeight(font, item->textscale)),
                                r.horzAlign,
                                r.vertAlign};
    Item_SetTextRect(lc, item, &textRect);
    float color[4];
    ColorFromBytes(item->window.foreColor, &color);
    UI_DrawText(place, text, 0x7FFFFFFF, font, x, y, r.horzAlign, r.vertAlign, item->textscale, color,
                item->textStyle);
}

float Item_GetTextAlignAdj(int align, float width, float textWidth)
{
    float adjust = 0.0f;
    if (align == 1)
        adjust = (width - textWidth) / 2.0f;
    else if (align == 2)
        adjust = width - textWidth;
    return adjust < 0.0f ? 0.0f : adjust;
}

void Fade(int* flags, float* f, float clamp, int* nextTime, int offsetTime, int bFlags, float fadeAmount,
          float fadeInAmount, UiContext* dc)
{
}

float Item_ListBox_ThumbDrawPosition(UiContext* dc, itemDef_s* item)
{
    const rectDef_s& r = item->window.rect;
    return (item->window.staticFlags & WINDOW_HORIZONTAL ? r.x : r.y) + 17.0f;
}

int Item_EnableShowViaDvar(const itemDef_s* item, int flag)
{
    return 1;
}

int UI_FeederCount(int localClientNum, float feederID)
{
    return feederID == FEEDER_TESTMAPS ? UI_GetInfo(localClientNum)->testmapCount : 0;
}

const char* UI_FeederItemText(int localClientNum, itemDef_s* item, float feederID, int index, int column,
                              Material** handle, float* angle)
{
    *handle = nullptr;
    const uiInfo_s* info = UI_GetInfo(localClientNum);
    if (feederID == FEEDER_TESTMAPS && index >= 0 && index < info->testmapCount)
        return info->testmapList[index].mapName;
    return "";
}

Material* UI_FeederItemImage(float feederID, int index)
{
    return nullptr;
}

void UI_FeederItemColor(int localClientNum, itemDef_s* item, float feederID, int index, int column,
                        float (*color)[4], bool onFocus)
{
    ColorFromBytes(item->window.foreColor, color);
}

void UI_FeederBackColor(int localClientNum, itemDef_s* item, float feederID, int index, float (*color)[4])
{
    ColorFromBytes(item->window.backColor, color);
}

void UI_OverrideCursorPos(int localClientNum, itemDef_s* item) {}
