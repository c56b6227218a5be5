// The painters of items whose face is text (text and buttons, edit fields, yes/no, multi-value and
// enumeration items) and what every text item shares: the text rectangle from the alignment settings, the
// text colour of a frame, word wrap with balanced lines, and cinematic subtitles looked up by movie time.
#include "ui/ui_runtime.h"

#include "client/cl_bindings.h"
#include "client/cl_scrplace.h"
#include "core/com_config.h"
#include "core/dvar.h"
#include "core/q_shared.h"
#include "core/string_table.h"
#include "database/xasset.h"
#include "render/r_cinematic.h"
#include "render/r_font.h"
#include "ui/ui.h"
#include "ui/ui_draw.h"
#include "ui/ui_expression_convert.h"
#include "ui/ui_localize.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
// Finds the string an item shows, then its colour, then its rectangle, and draws it on one line or
// wrapped. Item_Text_Paint is the common path: the yes/no, multi-value and enumeration painters
// set item->text and call it, and the edit field calls it for its label before drawing the value.
// Item_TextColor moves the fade on and stores it in the item, and Item_SetTextExtents fills the
// per-client textRect that the drawing reads, so both run before the draw. Wrapped text goes
// through DrawWrappedText, which does its own alignment and reports the area it used.
constexpr int TEXT_BUFFER_SIZE = 1024;
constexpr int NO_CHAR_LIMIT = INT_MAX;

constexpr int ITEM_FLAG_SAVEGAME_INFO = 0x1;
constexpr int ITEM_FLAG_CINEMATIC_SUBTITLE = 0x2;

// textAlignMode packs two choices: the low two bits run across and the next two run down. A value
// of 9 is centre (1) with middle (8).
constexpr int TEXT_ALIGN_HORZ_MASK = 0x3;
constexpr int TEXT_ALIGN_CENTER = 1;
constexpr int TEXT_ALIGN_RIGHT = 2;
constexpr int TEXT_ALIGN_VERT_MASK = 0xC;
constexpr int TEXT_ALIGN_TOP = 4;
constexpr int TEXT_ALIGN_MIDDLE = 8;
constexpr int TEXT_ALIGN_BOTTOM = 12;

constexpr int ITEM_TEXTSTYLE_BLINK = 1;

constexpr float LOW_LIGHT_SCALE = 0.8f;
// Milliseconds for each step of one radian in the pulse, so a full swing takes about 471 ms.
constexpr int PULSE_DIVISOR_MS = 75;
constexpr int BLINK_DIVISOR_MS = 256;
constexpr float WRAPPED_LINE_GAP = 2.0f;
// Balanced wrap widths are tried this far apart.
constexpr int WRAP_WIDTH_STEP = 8;
constexpr float FIELD_LABEL_GAP = 8.0f;
constexpr int DECIMAL_FIELD_PLACES = 2;

// The two ends of a range: languages 1 to 4 count as dubbed, so the values between them matter as
// well.
constexpr int LANGUAGE_FRENCH = 1;
constexpr int LANGUAGE_SPANISH = 4;
constexpr int CINEMATIC_NAME_SIZE = 64;

constexpr int SUBTITLE_COLUMN_MOVIE = 0;
constexpr int SUBTITLE_COLUMN_START = 1;
constexpr int SUBTITLE_COLUMN_END = 2;
constexpr int SUBTITLE_COLUMN_TEXT = 3;

const float MY_SUBTITLE_GLOWCOLOR[4] = {0.0f, 0.3f, 0.0f, 1.0f};

// The subtitle an item shows this frame; items refer to it until their next paint.
char s_subtitleText[TEXT_BUFFER_SIZE];

bool HasFocusAndIsVisible(int flags)
{
    return (flags & WINDOW_VISIBLE) && (flags & WINDOW_HASFOCUS);
}

bool IsWhiteSpace(char c)
{
    // isspace takes the value of an unsigned char; a negative char, as accented letters can be,
    // would be undefined.
    return isspace(static_cast<unsigned char>(c)) != 0;
}

const char* SkipWhiteSpace(const char* text)
{
    while (*text && IsWhiteSpace(*text))
        ++text;
    return text;
}

// The length of the next line at the wrap width; at least one character, so that a renderer answer of
// nothing still advances, and never more than a line buffer holds.
int NextLineLength(const char* text, int wrapWidth, Font_s* font, float normalizedScale)
{
    int length = R_TextLineWrapPosition(text, TEXT_BUFFER_SIZE, wrapWidth, font, normalizedScale);
    if (length < 1)
        length = 1;
    if (length > TEXT_BUFFER_SIZE - 1)
        length = TEXT_BUFFER_SIZE - 1;
    return length;
}

void DrawWrappedText(const ScreenPlacement* scrPlace, const char* text, const rectDef_s* rect, Font_s* font,
                     float x, float y, float scale, const float* color, int style, int textAlignMode,
                     rectDef_s* textRect, bool subtitled, const float* glowColor, bool cinematic)
{
    // Kept because y moves on with each line and the height is taken from the difference at the
    // end.
    const float startY = y;
    // Starts with no width at the far right, so the first line with any width replaces both x and
    // w.
    rectDef_s used = {x + rect->w, y, 0.0f, 0.0f, rect->horzAlign, rect->vertAlign};
    const int textHeight = UI_TextHeight(font, scale);
    const int textWidth = UI_TextWidth(text, 0, font, scale);
    const float normalizedScale = R_NormalizedTextScale(font, scale);

    const int horzAlign = textAlignMode & TEXT_ALIGN_HORZ_MASK;
    // From here x is an anchor rather than a left edge; the loop takes half or all of a line's
    // width off it for centred or right-aligned text.
    if (horzAlign == TEXT_ALIGN_CENTER)
        x += 0.5f * rect->w;
    else if (horzAlign != 0)
        x += rect->w;
    // y is the line text is drawn on, so top alignment moves down by one text height. Middle in a
    // rectangle 40 high with text 10 high gives 25. This places the first line; the others follow
    // below it.
    switch (textAlignMode & TEXT_ALIGN_VERT_MASK)
    {
    case TEXT_ALIGN_TOP:
        y += static_cast<float>(textHeight);
        break;
    case TEXT_ALIGN_MIDDLE:
        y += 0.5f * (rect->h + static_cast<float>(textHeight));
        break;
    case TEXT_ALIGN_BOTTOM:
        y += rect->h;
        break;
    default:
        break;
    }

    int wrapWidth = Expression_FloatToInt(rect->w);
    // Centred text that needs more than one line gets lines of even width rather than a full first line
    // and a short last one. Only a positive width can be divided into lines.
    if (rect->w > 0.0f && static_cast<float>(textWidth) > rect->w && horzAlign == TEXT_ALIGN_CENTER)
    {
        // Text 500 wide in a rectangle of 200 needs 3 lines, so the guess is 167. The widths 167,
        // 175, 183, 191 and 199 are then tried, and the full 200 is used if none gives 3 lines.
        const float lines = std::ceil(static_cast<float>(textWidth) / rect->w);
        const int guess = Expression_FloatToInt(std::ceil(static_cast<float>(textWidth) / lines));
        wrapWidth = UI_PickWordWrapLineWidth(text, TEXT_BUFFER_SIZE, font, normalizedScale,
                                             Expression_FloatToInt(lines), guess, wrapWidth);
    }

    char line[TEXT_BUFFER_SIZE];
    // Ends for any text because NextLineLength returns at least 1.
    for (const char* at = text; *at;)
    {
        const int length = NextLineLength(at, wrapWidth, font, normalizedScale);
        // length is at most TEXT_BUFFER_SIZE - 1, which leaves room for the 0 written next.
        memcpy(line, at, static_cast<size_t>(length));
        line[length] = '\0';
        const float lineWidth = static_cast<float>(UI_TextWidth(line, 0, font, scale));
        float lineX = x;
        if (horzAlign == TEXT_ALIGN_CENTER)
            lineX = x - 0.5f * lineWidth;
        else if (horzAlign == TEXT_ALIGN_RIGHT)
            lineX = x - lineWidth;
        if (subtitled)
            UI_DrawTextWithGlow(scrPlace, line, NO_CHAR_LIMIT, font, lineX, y, rect->horzAlign,
                                rect->vertAlign, scale, color, style, glowColor, true, cinematic);
        else
            UI_DrawText(scrPlace, line, NO_CHAR_LIMIT, font, lineX, y, rect->horzAlign, rect->vertAlign,
                        scale, color, style);
        y += static_cast<float>(textHeight) + WRAPPED_LINE_GAP;
        if (lineWidth > used.w)
        {
            used.x = lineX;
            used.w = lineWidth;
        }
        // White space at a break is dropped, so a wrapped line does not start with a blank that
        // would upset its alignment.
        at = SkipWhiteSpace(at + length);
    }
    used.h = y - startY;
    if (textRect)
        *textRect = used;
}

// Seconds of the subtitle table in milliseconds; a cell outside what the clock holds is held to it.
unsigned int SubtitleMsec(const char* seconds)
{
    const float msec = static_cast<float>(atof(seconds)) * 1000.0f;
    // Written as a negation so that a NaN is caught here too; negative times and cells without a
    // number also become 0.
    if (!(msec > 0.0f))
        return 0;
    // 4294967296 is 2 to the 32nd; converting a float that large to unsigned int is undefined.
    if (!(msec < 4294967296.0f))
        return UINT_MAX;
    return static_cast<unsigned int>(msec);
}

const char* DvarValueText(const char* dvarName, char* buffer)
{
    // The buffer must hold TEXT_BUFFER_SIZE bytes; a longer value is cut there.
    I_strncpyz(buffer, Dvar_GetVariantString(dvarName), TEXT_BUFFER_SIZE);
    return buffer;
}
} // namespace

void UI_PulseColor(const UiContext* dc, const float* base, float* color)
{
    float lowLight[4];
    for (int i = 0; i < 4; ++i)
        lowLight[i] = LOW_LIGHT_SCALE * base[i];
    // The integer division makes the pulse move in steps of 75 ms. At 750 ms t is 10, its sine is
    // about -0.54 and the blend fraction about 0.23.
    const float t = static_cast<float>(dc->realTime / PULSE_DIVISOR_MS);
    // Alpha is scaled with the other three parts, so a pulsing text also turns slightly more
    // transparent. The sine is shifted into 0 to 1 to serve as a fraction.
    LerpColor(base, lowLight, color, 0.5f + 0.5f * sinf(t));
}

bool UI_BlinkIsOn(const UiContext* dc)
{
    // On for 256 ms and off for the next 256: at 300 ms the quotient is 1 and the blink is off, at
    // 512 it is 2 and on again.
    return (dc->realTime / BLINK_DIVISOR_MS) % 2 == 0;
}

void Item_SetTextExtents(int localClientNum, itemDef_s* item, const char* text)
{
    const int horzAlign = item->textAlignMode & TEXT_ALIGN_HORZ_MASK;
    const bool ownerDraw = item->type == ITEM_TYPE_OWNERDRAW;
    // Owner draws are kept apart because their value's width comes from UI_OwnerDrawWidth rather
    // than from a dvar's text.
    const bool showsDvar = !ownerDraw && item->dvar && *item->dvar;
    // A left-aligned text of its own is measured once; a value that moves it is measured every time.
    const bool recompute =
        (horzAlign != 0 && (ownerDraw || showsDvar)) || item->textRect[localClientNum].w == 0.0f;
    // A left-aligned item thus keeps its first rectangle when its text changes, until something
    // sets the width back to 0.
    if (!recompute)
        return;

    const windowDef_t& window = item->window;
    Font_s* font = UI_GetFontHandle(&scrPlaceView[localClientNum], item->fontEnum, item->textscale);
    rectDef_s rect = {item->textalignx,
                      item->textaligny,
                      static_cast<float>(UI_TextWidth(text, 0, font, item->textscale)),
                      static_cast<float>(UI_TextHeight(font, item->textscale)),
                      window.rect.horzAlign,
                      window.rect.vertAlign};
    if (horzAlign != 0)
    {
        // The free width is what the label and its value leave together. In a window 200 wide, a
        // label of 40 and a value of 60 leave 100: centring moves the label in by 50 and right
        // alignment by 100, so the value still fits behind it.
        float adjust = window.rect.w - rect.w;
        if (ownerDraw)
            adjust -= static_cast<float>(UI_OwnerDrawWidth(window.ownerDraw, font, item->textscale));
        else if (showsDvar && Item_IsTextField(item))
            adjust -=
                static_cast<float>(UI_TextWidth(Dvar_GetVariantString(item->dvar), 0, font, item->textscale));
        if (horzAlign == TEXT_ALIGN_CENTER)
            adjust *= 0.5f;
        rect.x += adjust;
    }
    switch (item->textAlignMode & TEXT_ALIGN_VERT_MASK)
    {
    case TEXT_ALIGN_TOP:
        rect.y += rect.h;
        break;
    case TEXT_ALIGN_MIDDLE:
        rect.y += 0.5f * (window.rect.h + rect.h);
        break;
    case TEXT_ALIGN_BOTTOM:
        rect.y += window.rect.h;
        break;
    default:
        break;
    }
    // Up to here the rectangle is relative to the item's window; the painters expect the result in
    // the window's outer coordinates.
    ToWindowCoords(&rect.x, &rect.y, &item->window);
    Item_SetTextRect(localClientNum, item, &rect);
}

float Item_GetTextAlignAdj(int align, float width, float textWidth)
{
    float adjust;
    if (align == TEXT_ALIGN_CENTER)
        adjust = 0.5f * (width - textWidth);
    else if (align == TEXT_ALIGN_RIGHT)
        adjust = width - textWidth;
    else
        return 0.0f;
    // Text wider than its cell starts at the left edge instead of spilling out on that side. For a
    // width of 100, text of 60 moves by 20 centred or 40 right-aligned, and text of 120 by 0.
    return adjust < 0.0f ? 0.0f : adjust;
}

void Item_TextColor(UiContext* dc, itemDef_s* item, float (*newColor)[4])
{
    const int localClientNum = dc->localClientNum;
    // The variable need not exist; the test below handles both a missing one and one that is not a
    // string.
    const UILocalVar* choiceGroup = UILocalVar_Find(UI_GetLocalVarsContext(localClientNum), "ui_choicegroup");
    menuDef_t* parent = item->parent;

    float stored[4];
    UI_ColorFromBytes(item->window.foreColor, stored);
    float faded[4] = {stored[0], stored[1], stored[2], stored[3]};
    int flags = item->window.dynamicFlags[localClientNum];
    // Runs before the focus test because it may change the flags, and the choice of colour uses
    // the flags it leaves.
    Fade(&flags, &faded[3], parent->fadeClamp, &item->window.nextTime, parent->fadeCycle, 1,
         parent->fadeAmount, parent->fadeInAmount, dc);
    Window_SetDynamicFlags(localClientNum, &item->window, flags);

    if (HasFocusAndIsVisible(flags))
    {
        // A popup's own choices pulse; in a full menu the chosen group keeps its colour.
        const bool popMenuChoice = choiceGroup && choiceGroup->type == UILOCALVAR_STRING &&
                                   choiceGroup->u.string && !I_strcmp(choiceGroup->u.string, "popmenu") &&
                                   !(parent->window.staticFlags & WINDOW_POPUP);
        // Uses the colour from before this frame's fade, whereas an unfocused item shows the faded
        // one.
        if (popMenuChoice)
            memcpy(*newColor, stored, sizeof(stored));
        else
        {
            float focus[4];
            UI_ColorFromBytes(parent->focusColor, focus);
            UI_PulseColor(dc, focus, *newColor);
        }
    }
    else if (item->textStyle == ITEM_TEXTSTYLE_BLINK && UI_BlinkIsOn(dc))
        UI_PulseColor(dc, faded, *newColor);
    else
        memcpy(*newColor, faded, sizeof(faded));

    // The fade persists through the stored colour.
    UI_ColorToBytes(faded, item->window.foreColor);

    // Comes last so that the disabled colour replaces a pulse or blink. It goes to the caller
    // alone and not into foreColor, so the item gets its own colour back once it is enabled.
    if (item->enableDvar && *item->enableDvar && item->dvarTest && *item->dvarTest &&
        (item->dvarFlags & (ITEM_DVAR_ENABLE | ITEM_DVAR_DISABLE)) &&
        !Item_EnableShowViaDvar(item, ITEM_DVAR_ENABLE))
        UI_ColorFromBytes(parent->disableColor, *newColor);
}

int UI_PickWordWrapLineWidth(const char* text, int bufferSize, Font_s* font, float normalizedScale,
                             int targetLineCount, int widthGuess, int widthLimit)
{
    // Tries widths upward from the guess and takes the first that gives exactly the wanted number
    // of lines. A guess at or above the limit skips the loop and returns the limit.
    for (int width = widthGuess; width < widthLimit; width += WRAP_WIDTH_STEP)
    {
        int lineCount = 0;
        // Past the target the count can only differ from it.
        for (const char* at = text; *at && lineCount <= targetLineCount; ++lineCount)
        {
            // Must break lines the way DrawWrappedText does, white space included, or the width
            // chosen here would give a different number of lines when drawn.
            int length = R_TextLineWrapPosition(at, bufferSize, width, font, normalizedScale);
            if (length < 1)
                length = 1;
            at = SkipWhiteSpace(at + length);
        }
        if (lineCount == targetLineCount)
            return width;
        // Adding the step to a width this near INT_MAX would overflow a signed int.
        if (width > INT_MAX - WRAP_WIDTH_STEP)
            break;
    }
    return widthLimit;
}

void UI_DrawWrappedText(const ScreenPlacement* scrPlace, const char* text, const rectDef_s* rect,
                        Font_s* font, float x, float y, float scale, const float* color, int style,
                        int textAlignMode, rectDef_s* textRect)
{
    DrawWrappedText(scrPlace, text, rect, font, x, y, scale, color, style, textAlignMode, textRect, false,
                    nullptr, false);
}

void UI_DrawWrappedTextSubtitled(const ScreenPlacement* scrPlace, const char* text, const rectDef_s* rect,
                                 Font_s* font, float x, float y, float scale, const float* color, int style,
                                 int textAlignMode, rectDef_s* textRect, const float* glowColor,
                                 bool cinematic)
{
    DrawWrappedText(scrPlace, text, rect, font, x, y, scale, color, style, textAlignMode, textRect, true,
                    glowColor, cinematic);
}

void Item_Text_AutoWrapped_Paint(int localClientNum, itemDef_s* item, const char* text, const float* color,
                                 bool subtitle, const float* subtitleGlowColor, bool cinematic)
{
    // Starts from the item's own text offset and not from textRect, because DrawWrappedText
    // applies the alignment itself.
    float x = item->textalignx;
    float y = item->textaligny;
    ToWindowCoords(&x, &y, &item->window);
    const ScreenPlacement* scrPlace = &scrPlaceView[localClientNum];
    Font_s* font = UI_GetFontHandle(scrPlace, item->fontEnum, item->textscale);
    rectDef_s used;
    DrawWrappedText(scrPlace, text, &item->window.rect, font, x, y, item->textscale, color, item->textStyle,
                    item->textAlignMode, &used, subtitle, subtitleGlowColor, cinematic);
    // Replaces the one-line measure that Item_SetTextExtents made, so later readers of textRect
    // get the wrapped area.
    Item_SetTextRect(localClientNum, item, &used);
}

void UI_GetSubtitleText(const StringTable* table, char* outText, int outTextSize)
{
    if (outTextSize <= 0)
        return;
    // Set before the early returns, so a caller with a buffer gets a valid string, empty when no
    // subtitle applies.
    outText[0] = '\0';
    if (!Dvar_GetBool("cg_subtitles"))
        return;
    char movie[CINEMATIC_NAME_SIZE];
    unsigned int msec = 0;
    // Fails when there is no movie to report on, and the text then stays empty.
    if (!R_Cinematic_GetFilenameAndTimeInMsec(movie, sizeof(movie), &msec))
        return;
    // These languages have the movies' speech dubbed.
    const int language = Dvar_GetInt("loc_language");
    if (language >= LANGUAGE_FRENCH && language <= LANGUAGE_SPANISH)
        return;

    int length = 0;
    if (Dvar_GetBool("ui_cinematicsTimestamp"))
    {
        // The tenths are cut, not rounded: 12345 ms gives "12.3s ".
        snprintf(outText, static_cast<size_t>(outTextSize), "%i.%01is ", static_cast<int>(msec / 1000),
                 static_cast<int>(msec % 1000 / 100));
        // strlen rather than the result of snprintf, which counts what would have been written. A
        // cut text thus still leaves at least one byte for the copy below.
        length = static_cast<int>(strlen(outText));
    }
    // The time stamp stays in the output when there is no table, or when no row fits.
    if (!table)
        return;
    // Rows are sorted by movie, then by time.
    int low = 0;
    // With an empty table high is -1 and the search ends at once.
    int high = table->rowCount - 1;
    while (low <= high)
    {
        const int middle = (low + high) >> 1;
        // strcmp decides the order, so the table has to be sorted by byte value with case counted,
        // and one movie's time spans must not overlap.
        const int order =
            strcmp(movie, StringTable_GetColumnValueForRow(table, middle, SUBTITLE_COLUMN_MOVIE));
        if (order < 0)
            high = middle - 1;
        else if (order > 0)
            low = middle + 1;
        else if (msec < SubtitleMsec(StringTable_GetColumnValueForRow(table, middle, SUBTITLE_COLUMN_START)))
            high = middle - 1;
        else if (msec >= SubtitleMsec(StringTable_GetColumnValueForRow(table, middle, SUBTITLE_COLUMN_END)))
            low = middle + 1;
        else
        {
            I_strncpyz(outText + length,
                       StringTable_GetColumnValueForRow(table, middle, SUBTITLE_COLUMN_TEXT),
                       outTextSize - length);
            return;
        }
    }
}

void Item_Text_Paint(UiContext* dc, itemDef_s* item)
{
    const int localClientNum = dc->localClientNum;
    const bool subtitle = (item->itemFlags & ITEM_FLAG_CINEMATIC_SUBTITLE) != 0;
    if (item->itemFlags & ITEM_FLAG_SAVEGAME_INFO)
        item->text = UI_GetSavegameInfo(localClientNum);
    if (subtitle && dc->cinematicSubtitles)
    {
        // One buffer serves every subtitle item. Each fills it and draws from it within this same
        // call, so they do not disturb one another's drawing.
        UI_GetSubtitleText(dc->cinematicSubtitles, s_subtitleText, sizeof(s_subtitleText));
        item->text = s_subtitleText;
    }

    char dvarText[TEXT_BUFFER_SIZE];
    const char* text;
    // The first source present wins: the item's own text, then its expression, then its dvar. An
    // empty own text still counts as present and hides the other two.
    if (item->text)
        text = item->text;
    else if (item->textExp.numEntries)
        text = GetExpressionResultString(localClientNum, &item->textExp);
    else if (item->dvar)
        text = DvarValueText(item->dvar, dvarText);
    else
        return;
    if (!text)
        return;
    // A leading '@' marks a key to translate. The test follows the choice of source, so it applies
    // to expressions and dvar values as well.
    if (text[0] == '@')
        text = UI_SafeTranslateString(text + 1);
    // Leaves before the colour step, so an item with nothing to show does not advance its fade.
    if (!*text)
        return;

    float color[4];
    Item_TextColor(dc, item, &color);
    // Must come before textRect is read below; for wrapped items the rectangle is replaced again
    // after drawing.
    Item_SetTextExtents(localClientNum, item, text);

    if (item->window.staticFlags & WINDOW_AUTOWRAPPED)
    {
        // A subtitle passes true twice, once to draw with a glow and once to mark the text as
        // cinematic.
        Item_Text_AutoWrapped_Paint(localClientNum, item, text, color, subtitle, MY_SUBTITLE_GLOWCOLOR,
                                    subtitle);
        return;
    }
    const ScreenPlacement* scrPlace = &scrPlaceView[localClientNum];
    Font_s* font = UI_GetFontHandle(scrPlace, item->fontEnum, item->textscale);
    const rectDef_s& textRect = item->textRect[localClientNum];
    const rectDef_s& rect = item->window.rect;
    if (subtitle)
        UI_DrawTextWithGlow(scrPlace, text, NO_CHAR_LIMIT, font, textRect.x, textRect.y, rect.horzAlign,
                            rect.vertAlign, item->textscale, color, item->textStyle, MY_SUBTITLE_GLOWCOLOR,
                            true, true);
    else
        UI_DrawText(scrPlace, text, NO_CHAR_LIMIT, font, textRect.x, textRect.y, rect.horzAlign,
                    rect.vertAlign, item->textscale, color, item->textStyle);
}

void Item_TextField_Paint(UiContext* dc, itemDef_s* item)
{
    const editFieldDef_s* editDef = Item_GetEditFieldDef(item);
    if (!editDef)
        return;
    // Draws the label and leaves its rectangle in textRect, from which the value's position is
    // worked out.
    Item_Text_Paint(dc, item);
    const int localClientNum = dc->localClientNum;

    char value[TEXT_BUFFER_SIZE] = "";
    if (item->dvar)
    {
        if (item->type == ITEM_TYPE_DECIMALFIELD)
        {
            // The locale's decimal separator, which the edit field also takes.
            const dvar_s* dvar = Dvar_FindVar(item->dvar);
            // Any other type of dvar leaves the value empty in a decimal field.
            if (dvar && dvar->type == DVAR_TYPE_FLOAT)
                Com_LocalizedFloatToString(dvar->current.value, value, sizeof(value), DECIMAL_FIELD_PLACES);
        }
        else
            DvarValueText(item->dvar, value);
    }
    Item_SetTextExtents(localClientNum, item, value);

    float color[4];
    // The fade is not run again here; foreColor already carries what Item_TextColor last stored.
    if (HasFocusAndIsVisible(item->window.dynamicFlags[localClientNum]))
    {
        float focus[4];
        UI_ColorFromBytes(item->parent->focusColor, focus);
        UI_PulseColor(dc, focus, color);
    }
    else
        UI_ColorFromBytes(item->window.foreColor, color);

    const rectDef_s& textRect = item->textRect[localClientNum];
    const float x = textRect.x + textRect.w + (item->text && *item->text ? FIELD_LABEL_GAP : 0.0f);
    const float y = textRect.y;
    // The offset comes from menu data and the editor; a value shorter than it shows nothing.
    const int valueLength = static_cast<int>(strlen(value));
    // Clamping keeps value + paintOffset inside the string: for "12345" an offset of 7 becomes 5,
    // which points at the closing 0.
    int paintOffset = editDef->paintOffset;
    if (paintOffset < 0)
        paintOffset = 0;
    else if (paintOffset > valueLength)
        paintOffset = valueLength;
    // A maxPaintChars of 0 means no limit.
    const int maxChars = editDef->maxPaintChars ? editDef->maxPaintChars : NO_CHAR_LIMIT;

    const ScreenPlacement* scrPlace = &scrPlaceView[localClientNum];
    Font_s* font = UI_GetFontHandle(scrPlace, item->fontEnum, item->textscale);
    const rectDef_s& rect = item->window.rect;
    // The cursor belongs to the one item being edited, and only while editing is on; focus alone
    // does not show it.
    if (item == g_editItem && g_editingField)
    {
        // The cursor counts from the first character shown; taken wide, since neither number is bounded.
        const int64_t cursor = static_cast<int64_t>(item->cursorPos[localClientNum]) - paintOffset;
        // With cursorPos 12 and an offset of 8 the cursor goes to place 4 of the shown text.
        // Overstrike mode is shown as an underscore, insert mode as a bar.
        UI_DrawTextWithCursor(scrPlace, value + paintOffset, maxChars, font, x, y, rect.horzAlign,
                              rect.vertAlign, item->textscale, color, item->textStyle,
                              static_cast<int>(std::clamp<int64_t>(cursor, INT_MIN, INT_MAX)),
                              Key_GetOverstrikeMode(localClientNum) ? '_' : '|');
    }
    else
        UI_DrawText(scrPlace, value + paintOffset, maxChars, font, x, y, rect.horzAlign, rect.vertAlign,
                    item->textscale, color, item->textStyle);
}

void Item_YesNo_Paint(UiContext* dc, itemDef_s* item)
{
    // Any number other than zero is yes, 0.5 included. A value that is not a number reads as 0, so
    // it shows no, as does an item without a dvar.
    const float value = item->dvar ? static_cast<float>(atof(Dvar_GetVariantString(item->dvar))) : 0.0f;
    // Written anew at each paint, so a text given to the item in the menu data does not show.
    item->text = UI_SafeTranslateString(value != 0.0f ? "EXE_YES" : "EXE_NO");
    Item_Text_Paint(dc, item);
}

void Item_Multi_Paint(UiContext* dc, itemDef_s* item)
{
    // The setting takes the place of item->text; should it be null, Item_Text_Paint goes on to the
    // expression and the dvar.
    item->text = Item_Multi_Setting(item);
    Item_Text_Paint(dc, item);
}

void Item_DvarEnum_Paint(UiContext* dc, itemDef_s* item)
{
    item->text = Item_DvarEnum_Setting(item);
    Item_Text_Paint(dc, item);
}
