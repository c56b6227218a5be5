// Drawing the open console: the input line with its prompt, the matching names below it (a list, the
// detailed view of one variable, or a count), the output window with its scroll bar and version, and the
// auto-complete state that cycling and committing change.
#include "client/cl_console.h"

#include "client/cl_input.h"
#include "client/cl_scrplace.h"
#include "core/cmd.h"
#include "core/com_print.h"
#include "core/common.h"
#include "core/dvar.h"
#include "core/kx_glue.h"
#include "core/localization.h"
#include "core/q_shared.h"
#include "core/threads.h"
#include "render/r_draw2d.h"
#include "render/r_font.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

// Upper limit on the names listed under the input line. Con_DrawInput counts matches before it
// draws any: above this limit it first retries with a narrower rule in prefix mode, then prints
// only the total if there are still too many.
int con_inputMaxMatchesShown = 24;
// Read by Con_IsAutoCompleteMatch only in prefix mode, where it lets the text match past the start
// of a name. CountMatches sets it and leaves it set, so the callbacks that draw the names judge
// them by the same rule that counted them.
bool con_ignoreMatchPrefixOnly;

namespace
{
// Working state of one input draw. The callbacks given to Dvar_ForEachName and Cmd_ForEach receive
// only a name, so the text to match, the counters and the pen position have to be reachable from
// here. The match index, count and choice also outlive the draw, because cycling and committing
// use them between frames.
struct ConDrawInputGlob
{
    // The match whose position equals matchIndex, copied so that it stays usable after the draw. A
    // longer name is cut to 63 characters.
    char autoCompleteChoice[64];
    // Position within the current matches, variables first and then commands; -1 means that
    // nothing is picked.
    int matchIndex;
    int matchCount;
    // During a draw this points into the tokenizer's arguments, so it must not be read once that
    // draw has ended the tokenized string.
    const char* inputText;
    int inputTextLen;
    bool hasExactMatch;
    bool mayAutoComplete;
    // Pen position: x and y are the left and top of the next text row, and leftX is where NextLine
    // returns to.
    float x;
    float y;
    float leftX;
    float fontHeight;
};

ConDrawInputGlob conDrawInputGlob = {{}, -1, 0, "", 0, false, false, 0.0f, 0.0f, 0.0f, 0.0f};
// The console-variable command the last drawn input began with (empty: none), for a commit that comes
// after the input's tokens are gone.
char s_dvarCommand[64];
// Starts at -1, which no length can equal, so the first draw resets matchIndex.
int s_prevInputTextLen = -1;

constexpr float con_versionColor[4] = {1.0f, 1.0f, 0.0f, 1.0f};
constexpr float con_inputCommandMatchColor[4] = {0.8f, 0.8f, 1.0f, 1.0f};
constexpr float con_inputDvarMatchColor[4] = {1.0f, 1.0f, 0.8f, 1.0f};
constexpr float con_inputDvarValueColor[4] = {1.0f, 1.0f, 1.0f, 1.0f};
constexpr float con_inputDvarInactiveValueColor[4] = {0.8f, 0.8f, 0.8f, 1.0f};
constexpr float con_inputDvarInfoColor[4] = {0.8f, 0.8f, 1.0f, 1.0f};
constexpr float con_inputDvarDescriptionColor[4] = {1.0f, 1.0f, 1.0f, 1.0f};

// With one of these as the first word and a second word present, it is the second word that gets
// completed, and only against variables in the normal count.
const char* const dvarCommands[] = {"set", "seta", "sets", "reset", "toggle", "togglep"};

constexpr int MAX_ARG_HINTS = 16;
constexpr int ARG_HINT_BYTES = 1024;

ConDrawInputGlob& g = conDrawInputGlob;

// The cast matters because tolower is undefined for negative values other than EOF, and a plain
// char above 127 may be negative.
int Fold(char c)
{
    return tolower(static_cast<unsigned char>(c));
}

// Also false while con_matchPrefixOnly is still null, which selects the looser rule of letters in
// order.
bool PrefixOnly()
{
    return con_matchPrefixOnly && Dvar_BoolValue(con_matchPrefixOnly);
}

// A colour from a vec4 console variable; white before the variable exists.
const float* DvarColor(const char* name, float* out)
{
    const dvar_s* dvar = Dvar_FindVar(name);
    for (int i = 0; i < 4; ++i)
        out[i] = dvar ? dvar->current.vector[i] : 1.0f;
    // Handing back the caller's array lets a call stand directly as a colour argument.
    return out;
}

// g.y is the top of the row while the text is placed from its lower edge, hence the added font
// height. The pen does not move; callers advance it themselves.
void DrawText(const char* text, int maxChars, const float* color)
{
    R_AddCmdDrawText(text, maxChars, cls.consoleFont, g.x, g.y + g.fontHeight, 1.0f, 1.0f, 0.0f, color, 0);
}

void NextLine()
{
    g.y += g.fontHeight;
    g.x = g.leftX;
}

// Frames the given number of rows starting at the pen, with 6 units of padding, and reaches the
// right screen edge. With screenMin 10, screenMax 630 and g.x 106, the left edge is 100 and the
// width 620 - 90 = 530, so the box ends at 630. Call it before drawing the rows, or it covers
// them.
void ConDrawInput_Box(int lines, const float* color)
{
    ConDraw_Box(g.x - 6.0f, g.y - 6.0f,
                (con.screenMax[0] - con.screenMin[0]) - (g.x - 6.0f - con.screenMin[0]),
                12.0f + g.fontHeight * static_cast<float>(lines), color);
}

bool IsInputMatch(const char* name)
{
    return Con_IsAutoCompleteMatch(name, g.inputText, g.inputTextLen);
}

// With an exact match only the exactly matching name is detailed.
bool IsDetailedMatch(const char* name)
{
    if (!IsInputMatch(name))
        return false;
    // The cheap length test comes first; a name of equal length is then compared without regard to
    // case.
    return !g.hasExactMatch ||
           (static_cast<int>(strlen(name)) == g.inputTextLen && !I_stricmp(name, g.inputText));
}

void ConDrawInput_IncrMatchCounter(const char* name)
{
    if (!IsInputMatch(name))
        return;
    // matchCount is still the zero-based position of this match, so matchIndex 2 catches the third
    // one. An index of -1 never equals it, and the choice stays empty.
    if (g.matchCount == g.matchIndex)
        I_strncpyz(g.autoCompleteChoice, name, sizeof(g.autoCompleteChoice));
    // The name has already matched, so equal length is enough to prove it is the same text apart
    // from case.
    if (static_cast<int>(strlen(name)) == g.inputTextLen)
        g.hasExactMatch = true;
    ++g.matchCount;
}

// Restarts the count under one matching rule and refills the choice for the current matchIndex. It
// can run several times in a draw; the last run decides the count, the choice and the rule used
// for drawing.
void CountMatches(bool withCommands, bool ignorePrefixOnly)
{
    con_ignoreMatchPrefixOnly = ignorePrefixOnly;
    g.matchCount = 0;
    g.hasExactMatch = false;
    g.autoCompleteChoice[0] = 0;
    // Variables come before commands here and in the drawn list, so matchIndex corresponds to the
    // row on screen. Changing one order without the other would make cycling pick a different
    // name.
    Dvar_ForEachName(ConDrawInput_IncrMatchCounter);
    if (withCommands)
        Cmd_ForEach(ConDrawInput_IncrMatchCounter);
}

void ConDrawInput_DvarMatch(const char* name)
{
    // The filter is repeated because the iteration passes every name, not just the counted ones.
    if (!IsInputMatch(name))
        return;
    DrawText(name, 24, con_inputDvarMatchColor);
    g.x = g.leftX + 250.0f;
    const dvar_s* dvar = Dvar_FindVar(name);
    DrawText(dvar ? Dvar_DisplayableValue(dvar) : "", 40, con_inputDvarValueColor);
    NextLine();
}

void ConDrawInput_CmdMatch(const char* name)
{
    if (!IsInputMatch(name))
        return;
    DrawText(name, 0x7FFFFFFF, con_inputCommandMatchColor);
    NextLine();
}

// Offset of the second word in the raw field text. For " set  foo" it skips one space, the word,
// then two spaces, and returns 6. Without a second word it returns the length of the text.
int ConDrawInput_TextFieldFirstArgChar()
{
    const char* buffer = g_consoleField.buffer;
    int i = 0;
    while (buffer[i] == ' ')
        ++i;
    while (buffer[i] && buffer[i] != ' ')
        ++i;
    while (buffer[i] == ' ')
        ++i;
    return i;
}

bool HintLess(const char* a, const char* b)
{
    return I_stricmp(a, b) < 0;
}

// Lists the strings that begin with the second word, sorted and without extension, in a box under
// that word. An empty second word draws nothing.
void ConDrawInput_AutoCompleteArg(const char** strings, int count)
{
    const char* typed = Cmd_Argv(1);
    const int typedLen = static_cast<int>(strlen(typed));
    if (!typedLen)
        return;
    // The hint pointers refer to this stack buffer, so they are valid only until the function
    // returns.
    char pool[ARG_HINT_BYTES];
    const char* hints[MAX_ARG_HINTS];
    int hintCount = 0;
    int used = 0;
    float widest = 0.0f;
    for (int i = 0; i < count; ++i)
    {
        if (!strings[i] || I_strnicmp(strings[i], typed, typedLen))
            continue;
        const int length = static_cast<int>(strlen(strings[i]));
        // Too many hints, or too much text, show none at all.
        if (hintCount == MAX_ARG_HINTS || used + length + 1 > ARG_HINT_BYTES)
            return;
        char* hint = pool + used;
        Com_StripExtension(strings[i], hint);
        // Room is reserved for the full string and its terminator, so a copy shortened by removing
        // the extension merely leaves a gap and the next hint cannot overlap it.
        used += length + 1;
        hints[hintCount++] = hint;
        widest = std::max(widest, static_cast<float>(R_TextWidth(hint, 0, cls.consoleFont)));
    }
    if (!hintCount)
        return;
    std::sort(hints, hints + hintCount, HintLess);
    // Measures the field text before the second word and steps back by the 6 units of padding, so
    // the hints line up with the word being typed.
    const float boxX = g.leftX +
                       static_cast<float>(R_TextWidth(
                           g_consoleField.buffer, ConDrawInput_TextFieldFirstArgChar(), cls.consoleFont)) -
                       6.0f;
    const float boxY = con.screenMin[1] + g.fontHeight + 6.0f;
    float hintBox[4];
    ConDraw_Box(boxX, boxY, widest + 12.0f, static_cast<float>(hintCount) * g.fontHeight + 12.0f,
                DvarColor("con_inputHintBoxColor", hintBox));
    g.x = boxX + 6.0f;
    g.y = boxY + 6.0f;
    for (int i = 0; i < hintCount; ++i)
    {
        DrawText(hints[i], 0x7FFFFFFF, con_inputDvarInfoColor);
        g.y += g.fontHeight;
    }
}

// Draws two boxes: the value and default, with a latched row between them if there is one, and
// below that the description and the allowed range. Names that are commands have no variable to
// find and return early.
void ConDrawInput_DetailedDvarMatch(const char* name)
{
    if (!IsDetailedMatch(name))
        return;
    const dvar_s* dvar = Dvar_FindVar(name);
    if (!dvar)
        return;
    float hintBox[4];
    DvarColor("con_inputHintBoxColor", hintBox);
    const bool latched = Dvar_HasLatchedValue(dvar);
    // The row count must agree with the rows drawn below: value and default, plus one when a
    // latched value exists.
    ConDrawInput_Box(latched ? 3 : 2, hintBox);
    DrawText(name, 24, con_inputDvarMatchColor);
    g.x = g.leftX + 250.0f;
    DrawText(Dvar_DisplayableValue(dvar), 40, con_inputDvarValueColor);
    NextLine();
    if (latched)
    {
        DrawText("  latched value", 0x7FFFFFFF, con_inputDvarInactiveValueColor);
        g.x = g.leftX + 250.0f;
        DrawText(Dvar_DisplayableLatchedValue(dvar), 40, con_inputDvarInactiveValueColor);
        NextLine();
    }
    DrawText("  default", 0x7FFFFFFF, con_inputDvarInactiveValueColor);
    g.x = g.leftX + 250.0f;
    DrawText(Dvar_DisplayableResetValue(dvar), 40, con_inputDvarInactiveValueColor);
    NextLine();
    // The extra row separates the boxes. Each box extends 6 units beyond its text, so a font
    // height of 16 leaves a visible gap of 4.
    NextLine();

    char range[1024];
    int rangeLines = 0;
    Dvar_DomainToString_GetLines(dvar->type, dvar->domain, range, sizeof(range), &rangeLines);
    int descriptionLines = 0;
    if (dvar->description && dvar->description[0])
    {
        // One line plus one for each line break, so "a\nb" counts as 2. The text goes out in a
        // single call, so the pen must be moved down by this count afterwards.
        descriptionLines = 1;
        for (const char* p = dvar->description; *p; ++p)
            descriptionLines += *p == '\n';
    }
    ConDrawInput_Box(descriptionLines + rangeLines + 1, hintBox);
    if (descriptionLines)
    {
        DrawText(dvar->description, 0x7FFFFFFF, con_inputDvarDescriptionColor);
        g.y += g.fontHeight * static_cast<float>(descriptionLines);
    }
    DrawText(range, 0x7FFFFFFF, con_inputDvarInfoColor);
    NextLine();
    if (dvar->type == DVAR_TYPE_ENUM && Cmd_Argc() == 2)
        ConDrawInput_AutoCompleteArg(dvar->domain.enumeration.strings, dvar->domain.enumeration.stringCount);
}

void ConDrawInput_DetailedCmdMatch(const char* name)
{
    if (!IsDetailedMatch(name))
        return;
    float hintBox[4];
    ConDrawInput_Box(1, DvarColor("con_inputHintBoxColor", hintBox));
    DrawText(name, 0x7FFFFFFF, con_inputCommandMatchColor);
    NextLine();
}

void Con_DrawInputPrompt(int localClientNum)
{
    Field_Draw(localClientNum, &g_consoleField, static_cast<int>(g.x), static_cast<int>(g.y),
               SCRPLACE_NOSCALE, SCRPLACE_NOSCALE);
}

// Appends at most count characters and clips to the room left: with size 8 and "abcde" in place,
// only 2 more fit. The line must already be terminated within size, or the subtraction wraps
// around, and count must not exceed the length of text, since memcpy ignores terminators.
void LineAppendBounded(char* line, size_t size, const char* text, size_t count)
{
    size_t used = strlen(line);
    count = std::min(count, size - 1 - used);
    memcpy(line + used, text, count);
    line[used + count] = 0;
}

void LineAppend(char* line, size_t size, const char* text)
{
    LineAppendBounded(line, size, text, strlen(text));
}

// Shows the picked name in place of the typed text, with the matching letters in green through the
// ^2 and ^7 colour codes. Only the display changes; the field keeps what was typed until
// Con_CommitToAutoComplete.
void Con_DrawAutoCompleteChoice(int localClientNum, bool isDvarCommand, const char* choice)
{
    char line[FIELD_BUFFER_SIZE] = {};
    if (isDvarCommand)
        snprintf(line, sizeof(line), "^2%s ", s_dvarCommand);
    int cursorPos;
    if (PrefixOnly())
    {
        const char* at = I_stristr(choice, g.inputText);
        if (!at)
        {
            LineAppend(line, sizeof(line), choice);
            cursorPos = 0;
        }
        else
        {
            // The name is split around the typed text: input "fov" and choice "cg_fov" give
            // "cg_^2fov^7 ".
            LineAppendBounded(line, sizeof(line), choice, static_cast<size_t>(at - choice));
            LineAppend(line, sizeof(line), "^2");
            LineAppendBounded(line, sizeof(line), at, static_cast<size_t>(g.inputTextLen));
            LineAppend(line, sizeof(line), "^7");
            LineAppend(line, sizeof(line), at + g.inputTextLen);
            LineAppend(line, sizeof(line), " ");
            cursorPos = SEH_PrintStrlen(line);
        }
    }
    else
    {
        // Walks the name as the in-order rule does and writes a colour code only where matching
        // starts or stops. Input "cgf" and choice "cg_fov" give "^2cg^7_^2f^7ov^7 ".
        bool green = false;
        int matched = 0;
        for (const char* p = choice; *p; ++p)
        {
            const bool match = matched < g.inputTextLen && Fold(*p) == Fold(g.inputText[matched]);
            if (match)
                ++matched;
            if (match != green)
            {
                LineAppend(line, sizeof(line), match ? "^2" : "^7");
                green = match;
            }
            LineAppendBounded(line, sizeof(line), p, 1);
        }
        LineAppend(line, sizeof(line), "^7 ");
        cursorPos = SEH_PrintStrlen(line);
    }
    Field_DrawTextOverride(localClientNum, &g_consoleField, static_cast<int>(g.x), static_cast<int>(g.y),
                           SCRPLACE_NOSCALE, SCRPLACE_NOSCALE, line, SEH_PrintStrlen(line), cursorPos);
}

void Con_DrawOutputScrollBar(float x, float y, float width, float height)
{
    float barColor[4];
    float sliderColor[4];
    DvarColor("con_outputBarColor", barColor);
    DvarColor("con_outputSliderColor", sliderColor);
    const float barX = x + width - 10.0f;
    ConDraw_Box(barX, y, 10.0f, height, barColor);
    const int active = con.consoleWindow.activeLineCount;
    const int visible = con.visibleLineCount;
    // When everything fits, the slider fills the bar. Returning here also keeps hidden above zero
    // for the divisions below.
    if (active <= visible)
    {
        ConDraw_Box(barX, y, 10.0f, height, sliderColor);
        return;
    }
    // Example: height 400, 20 visible of 120 lines gives hidden 100 and a slider of 400 * 20 / 100
    // = 80. A displayLineOffset of 70 gives f = 50 / 100 = 0.5, which puts the slider 160 below
    // the top of the bar.
    const float hidden = static_cast<float>(active - visible);
    // The slider never grows past its bar.
    const float sliderHeight =
        std::min(height, std::max(10.0f, ceilf(height * static_cast<float>(visible) / hidden)));
    const float f = std::clamp(static_cast<float>(con.displayLineOffset - visible) / hidden, 0.0f, 1.0f);
    ConDraw_Box(barX, y + f * (height - sliderHeight), 10.0f, sliderHeight, sliderColor);
}

void Con_DrawOutputText(float x, float y, float height)
{
    static const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    const MessageWindow& window = con.consoleWindow;
    const int visible = con.visibleLineCount;
    // displayLineOffset is one past the last line shown, so this is the line for the top row. It
    // is negative when too few lines exist: offset 5 with 20 visible gives -15, so drawing starts
    // at row 15 and the five lines sit at the bottom.
    const int first = con.displayLineOffset - visible;
    const float fontHeight = static_cast<float>(con.fontHeight);
    // The rows end at the bottom of the text area; row r's baseline is (visible - 1 - r) rows above it.
    const float bottom = y + height;
    for (int row = std::max(0, -first); row < visible; ++row)
    {
        const int lineIdx = first + row;
        if (lineIdx >= window.activeLineCount)
            break;
        const MessageLine& line = window.lines[(window.firstLineIndex + lineIdx) % window.lineCount];
        R_AddCmdDrawConsoleText(
            window.circularTextBuffer, window.textBufSize, line.textBufPos, line.textBufSize, cls.consoleFont,
            x, bottom - static_cast<float>(visible - 1 - row) * fontHeight, 1.0f, 1.0f, white, 0);
    }
}

void Con_DrawOuputWindow()
{
    float x = con.screenMin[0];
    // The top 32 units stay free for the input line.
    float y = con.screenMin[1] + 32.0f;
    float width = con.screenMax[0] - x;
    float height = con.screenMax[1] - y;
    float windowColor[4];
    ConDraw_Box(x, y, width, height, DvarColor("con_outputWindowColor", windowColor));
    x += 6.0f;
    y += 6.0f;
    width -= 12.0f;
    height -= 12.0f;
    SCR_DrawSmallStringExt(static_cast<int>(x), static_cast<int>(y + height - 18.0f), Con_GetVersionString(),
                           con_versionColor);
    Con_DrawOutputScrollBar(x, y, width, height);
    // The text area ends 30 units above the bottom of the inner area, which keeps the rows clear
    // of the version string; the scroll bar uses the full height.
    Con_DrawOutputText(x, y, height - 30.0f);
}

// Ends the string opened by Con_TokenizeInput on every way out of Con_DrawInput, including its
// early returns.
struct TokenizedInput
{
    ~TokenizedInput() { Cmd_EndTokenizedString(); }
};

// Puts the matching rule back to its default when the draw ends, so the last count's choice does
// not leak into later calls of Con_IsAutoCompleteMatch.
struct RestoreIgnorePrefixOnly
{
    ~RestoreIgnorePrefixOnly() { con_ignoreMatchPrefixOnly = false; }
};
} // namespace

// ---- matching -------------------------------------------------------------------------------------------

bool Con_IsAutoCompleteMatch(const char* query, const char* matchToText, int matchTextLen)
{
    // Without prefix mode, the letters need only appear in order, not side by side: "cgf" matches
    // "cg_fov". Empty text matches nothing.
    if (!PrefixOnly())
    {
        if (matchTextLen <= 0)
            return false;
        int matched = 0;
        for (const char* q = query; *q; ++q)
            if (Fold(*q) == Fold(matchToText[matched]) && ++matched == matchTextLen)
                return true;
        return false;
    }
    if (!con_ignoreMatchPrefixOnly)
        return !I_strnicmp(query, matchToText, matchTextLen);
    if (matchTextLen <= 0)
        return false;
    int matched = 0;
    for (const char* q = query; *q; ++q)
    {
        if (Fold(*q) == Fold(matchToText[matched]))
        {
            if (++matched == matchTextLen)
                return true;
        }
        else
            matched = 0;
    }
    return false;
}

void Con_AutoCompleteFromList(const char** strings, unsigned int stringCount, const char* prefix,
                              char* completed, unsigned int sizeofCompleted)
{
    if (!sizeofCompleted)
        return;
    // Ends up holding the longest start shared by the matching strings: "seta" and "sets" with
    // prefix "se" give "set". With no match it stays empty.
    completed[0] = 0;
    const size_t prefixLen = strlen(prefix);
    for (unsigned int i = 0; i < stringCount; ++i)
    {
        const char* s = strings[i];
        if (!s || I_strnicmp(s, prefix, static_cast<int>(prefixLen)))
            continue;
        if (!completed[0])
        {
            I_strncpyz(completed, s, static_cast<int>(sizeofCompleted));
            continue;
        }
        // The comparison can start after the prefix, which both strings are known to share apart
        // from case. The minimum covers a first match that was cut shorter than the prefix by a
        // small buffer.
        size_t at = std::min(prefixLen, strlen(completed));
        // A shorter s stops the loop at its terminator, so s is not read past its end.
        while (completed[at] && completed[at] == s[at])
            ++at;
        completed[at] = 0;
    }
}

const char* Con_TokenizeInput()
{
    // Opens a tokenized string that the caller must close with Cmd_EndTokenizedString. The
    // returned pointer lies inside its first argument, so it must not be used after that.
    Cmd_TokenizeString(g_consoleField.buffer);
    const char* cmd = Cmd_Argv(0);
    // One leading slash or backslash is skipped, so "/map" is matched as "map".
    if (*cmd == '\\' || *cmd == '/')
        ++cmd;
    while (*cmd == ' ')
        ++cmd;
    return cmd;
}

bool Con_AnySpaceAfterCommand()
{
    // Leading spaces do not count: "  map" is false and "map " is true. Callers use it to tell a
    // finished name from one still being typed.
    const char* p = g_consoleField.buffer;
    while (*p == ' ')
        ++p;
    while (*p && *p != ' ')
        ++p;
    return *p == ' ';
}

bool Con_IsDvarCommand(const char* cmd)
{
    for (const char* name : dvarCommands)
        if (!I_stricmp(cmd, name))
            return true;
    return false;
}

// ---- the auto-complete state ------------------------------------------------------------------------------

bool Con_CycleAutoComplete(int step)
{
    // Uses the counts left by the last draw. An exact name followed by a space means arguments are
    // being typed and no list is shown, so there is nothing to step through.
    if (!g.mayAutoComplete || g.matchCount < 2 || g.matchCount >= con_inputMaxMatchesShown ||
        (g.hasExactMatch && Con_AnySpaceAfterCommand()))
        return false;
    // Wraps at both ends. From -1, a step of 1 picks the first match, while a step of -1 gives -2
    // and so picks the last. Only the index moves here; the next draw's count fills in the name.
    g.matchIndex += step;
    if (g.matchIndex < 0)
        g.matchIndex = g.matchCount - 1;
    else if (g.matchIndex >= g.matchCount)
        g.matchIndex = 0;
    return true;
}

bool Con_HasActiveAutoComplete()
{
    // Both tests are needed: the index can be set before a draw has supplied the name for it.
    return g.matchIndex >= 0 && g.autoCompleteChoice[0];
}

bool Con_CommitToAutoComplete()
{
    if (!Con_HasActiveAutoComplete())
        return false;
    field_t& field = g_consoleField;
    // Rebuilds the whole input from the two saved copies, for example "set cg_fov ". Text typed
    // after the name is replaced too.
    if (s_dvarCommand[0])
        snprintf(field.buffer, sizeof(field.buffer), "%s %s", s_dvarCommand, g.autoCompleteChoice);
    else
        I_strncpyz(field.buffer, g.autoCompleteChoice, sizeof(field.buffer));
    // The space finishes the name, so typing goes on with an argument and the next draw can show
    // the details of an exact match.
    LineAppend(field.buffer, sizeof(field.buffer), " ");
    field.cursor = static_cast<int>(strlen(field.buffer));
    field.drawWidth = SEH_PrintStrlen(field.buffer);
    // Clears the choice so that a repeated commit returns false rather than rewriting the field.
    // It must follow the copy above, which reads the choice.
    Con_CancelAutoComplete();
    return true;
}

bool Con_CancelAutoComplete()
{
    const bool active = Con_HasActiveAutoComplete();
    if (active)
    {
        g.matchIndex = -1;
        g.autoCompleteChoice[0] = 0;
    }
    return active;
}

void Con_AllowAutoCompleteCycling(bool isAllowed)
{
    g.mayAutoComplete = isAllowed;
}

bool Con_HasTooManyMatchesToShow()
{
    return g.matchCount > con_inputMaxMatchesShown;
}

// ---- drawing ----------------------------------------------------------------------------------------------

void ConDraw_Box(float x, float y, float w, float h, const float* color)
{
    // The fill goes first, then four edges 2 units thick are laid over it inside the rectangle, at
    // half the brightness but the same alpha.
    R_AddCmdDrawStretchPic(x, y, w, h, 0.0f, 0.0f, 0.0f, 0.0f, color, cls.whiteMaterial);
    const float dark[4] = {color[0] * 0.5f, color[1] * 0.5f, color[2] * 0.5f, color[3]};
    R_AddCmdDrawStretchPic(x, y, 2.0f, h, 0.0f, 0.0f, 0.0f, 0.0f, dark, cls.whiteMaterial);
    R_AddCmdDrawStretchPic(x + w - 2.0f, y, 2.0f, h, 0.0f, 0.0f, 0.0f, 0.0f, dark, cls.whiteMaterial);
    R_AddCmdDrawStretchPic(x, y, w, 2.0f, 0.0f, 0.0f, 0.0f, 0.0f, dark, cls.whiteMaterial);
    R_AddCmdDrawStretchPic(x, y + h - 2.0f, w, 2.0f, 0.0f, 0.0f, 0.0f, 0.0f, dark, cls.whiteMaterial);
}

const char* Con_GetVersionString()
{
    // Each call rewrites this shared buffer, so the result must not be freed or expected to keep
    // its text.
    static char version[128];
    snprintf(version, sizeof(version), "Build %s %s", getBuildNumber(), "wii");
    return version;
}

void Con_DrawConsole(int localClientNum)
{
    // Runs even while the console is closed, and before drawing, which relies on the console's
    // dimensions.
    Con_CheckResize();
    if (Key_IsCatcherActive(localClientNum, KEYCATCH_CONSOLE))
        Con_DrawSolidConsole(localClientNum);
}

void Con_DrawSolidConsole(int localClientNum)
{
    {
        // A line still being built is ended first so that it can appear in the output. The inner
        // scope releases the lock before any drawing starts.
        CriticalSectionLock lock(CRITSECT_CONSOLE);
        if (con.lineOffset)
            Con_Linefeed(localClientNum, con.prevChannel, 0);
    }
    if (!Key_IsCatcherActive(localClientNum, KEYCATCH_CONSOLE))
        con.outputVisible = false;
    if (con.outputVisible)
        Con_DrawOuputWindow();
    Con_DrawInput(localClientNum);
}

void Con_DrawInput(int localClientNum)
{
    // The draw state and the remembered command have no lock, so only the main thread may go on
    // from here.
    if (!Key_IsCatcherActive(localClientNum, KEYCATCH_CONSOLE) || !Sys_IsMainThread())
        return;
    char prompt[128];
    snprintf(prompt, sizeof(prompt), "%s.%s.%d: %s> ", "1", "0", getBuildNumberAsInt(), getBuildName());
    // Must be set before the first box or text, since both derive their positions from it.
    g.fontHeight = static_cast<float>(R_TextHeight(cls.consoleFont));
    g.x = g.leftX = con.screenMin[0] + 6.0f;
    g.y = con.screenMin[1] + 6.0f;
    float inputBox[4];
    ConDrawInput_Box(1, DvarColor("con_inputBoxColor", inputBox));
    DrawText(prompt, 0x7FFFFFFF, con_versionColor);
    g.x += static_cast<float>(R_TextWidth(prompt, 0, cls.consoleFont));
    // From here on, rows start after the prompt, so names line up under the typed text.
    g.leftX = g.x;
    g_consoleField.widthInPixels = static_cast<int>(con.screenMax[0] - 6.0f - g.x);

    const char* token = Con_TokenizeInput();
    // Declared right after tokenizing and before the first early return, so that each exit below
    // cleans up.
    TokenizedInput tokenized;
    RestoreIgnorePrefixOnly restoreIgnore;
    g.inputText = token;
    g.inputTextLen = static_cast<int>(strlen(token));
    g.autoCompleteChoice[0] = 0;
    s_dvarCommand[0] = 0;
    // A choice made among the matches of another text means nothing for this one.
    if (g.inputTextLen != s_prevInputTextLen)
        g.matchIndex = -1;
    s_prevInputTextLen = g.inputTextLen;
    if (!g.inputTextLen)
    {
        Con_AllowAutoCompleteCycling(false);
        Con_DrawInputPrompt(localClientNum);
        return;
    }
    // "set" alone is still completed as an ordinary name; "set cg_f" completes "cg_f" among the
    // variables.
    const bool isDvarCommand = Cmd_Argc() >= 2 && Con_IsDvarCommand(token);
    if (isDvarCommand)
    {
        I_strncpyz(s_dvarCommand, token, sizeof(s_dvarCommand));
        g.inputText = Cmd_Argv(1);
        g.inputTextLen = static_cast<int>(strlen(g.inputText));
        if (!g.inputTextLen)
        {
            Con_AllowAutoCompleteCycling(false);
            Con_DrawInputPrompt(localClientNum);
            return;
        }
    }

    if (!PrefixOnly())
        CountMatches(!isDvarCommand, false);
    else
    {
        // Prefix mode first accepts the text anywhere in a name and narrows to real prefixes only
        // when that finds too many. If 30 names hold "fov" and 3 begin with it, those 3 are
        // listed; if none do, the wide count is restored so that the total can be reported.
        CountMatches(!isDvarCommand, true);
        if (g.matchCount > con_inputMaxMatchesShown)
        {
            // Too many names hold the text: the prefix recount takes commands as well, even after a
            // variable command, so a command that shares the prefix keeps a lone variable in the list.
            CountMatches(true, false);
            if (!g.matchCount)
                CountMatches(!isDvarCommand, true);
        }
    }
    if (!g.matchCount)
    {
        Con_DrawInputPrompt(localClientNum);
        return;
    }
    // An index beyond the new matches, or one for which no name was captured, is dropped. After
    // this, a non-negative index guarantees a name to draw.
    if (g.matchIndex >= g.matchCount || !g.autoCompleteChoice[0])
        g.matchIndex = -1;
    if (g.matchIndex >= 0)
        Con_DrawAutoCompleteChoice(localClientNum, isDvarCommand, g.autoCompleteChoice);
    else
        Con_DrawInputPrompt(localClientNum);

    // Moves past the input row and leaves one empty row before the box.
    g.y += 2.0f * g.fontHeight;
    g.x = g.leftX;
    float hintBox[4];
    DvarColor("con_inputHintBoxColor", hintBox);
    if (g.matchCount > con_inputMaxMatchesShown)
    {
        char line[128];
        snprintf(line, sizeof(line),
                 "%i matches (too many to show here, press shift+tilde to open full console)", g.matchCount);
        ConDrawInput_Box(1, hintBox);
        DrawText(line, 0x7FFFFFFF, con_inputDvarMatchColor);
    }
    else if (g.matchCount == 1 || (g.hasExactMatch && Con_AnySpaceAfterCommand()))
    {
        Dvar_ForEachName(ConDrawInput_DetailedDvarMatch);
        if (!isDvarCommand)
            Cmd_ForEach(ConDrawInput_DetailedCmdMatch);
    }
    else
    {
        // The box is sized from the count before any row is drawn, which is why counting has to be
        // a separate pass.
        ConDrawInput_Box(g.matchCount, hintBox);
        Dvar_ForEachName(ConDrawInput_DvarMatch);
        if (!isDvarCommand)
            Cmd_ForEach(ConDrawInput_CmdMatch);
    }
}
