// Key numbers that are also characters of text, and the edit lines: text fields with their editing keys,
// the console line with its history and the tab completion of command and variable names, and the chat
// line.
#include "client/cl_console.h"

#include "client/cl_input.h"
#include "client/cl_scrplace.h"
#include "core/cmd.h"
#include "core/com_config.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "core/localization.h"
#include "core/q_shared.h"
#include "core/threads.h"
#include "platform/sys_services.h"
#include "render/r_draw2d.h"
#include "ui/ui.h"

#include <cctype>
#include <cstdio>
#include <cstring>

field_t g_consoleField;
// A ring indexed by line number modulo COMMAND_HISTORY. Whole fields are stored, so a recalled
// line comes back with its cursor and scroll as well as its text.
field_t historyEditLines[COMMAND_HISTORY];
// Counts the lines stored so far and is not wrapped itself; the modulo is taken where a slot is
// read or written.
int nextHistoryLine;
// The line being browsed. It equals nextHistoryLine right after a line is stored, and Up and Down
// move it between there and the oldest line still in the ring.
int historyLine;
PlayerKeyState playerKeys[1];

namespace
{
// The last index of a field's buffer, kept for the terminator: with 256 bytes a field holds at
// most 255 characters.
constexpr int FIELD_MAX_CHARS = FIELD_BUFFER_SIZE - 1;
constexpr int SHORTEST_MATCH_SIZE = 1024;

const char* s_completionString = "";
// The text that completion will put on the line: the beginning shared by the matches so far, or a
// whole name while only one has matched.
char s_shortestMatch[SHORTEST_MATCH_SIZE];
int s_matchCount;
int s_prefixMatchCount;
// True while the shared beginning is itself a complete name, as "map" is among "map" and
// "map_restart".
bool s_hasExactMatch;
// Makes the first Tab complete and the Tabs directly after it cycle. Console_Key sets it again on
// each key, and only Tab clears it.
bool s_shouldCompleteCmd = true;

// The C library's letters and digits; characters above 127 are neither.
bool IsAlnum(char c)
{
    // A plain char may be negative, and isalnum is undefined for negative values other than EOF,
    // hence the cast before the range test.
    const auto u = static_cast<unsigned char>(c);
    return u < 128 && isalnum(u);
}

int FieldLength(const field_t* edit)
{
    return static_cast<int>(strnlen(edit->buffer, FIELD_MAX_CHARS));
}

// A field whose cursor or scroll lie outside its text is brought back inside it before it is edited.
int FieldNormalize(field_t* edit)
{
    // The terminator is forced before the length is measured, so the string calls that follow stop
    // inside the buffer. Callers rely on the returned length matching the normalized text.
    edit->buffer[FIELD_MAX_CHARS] = 0;
    const int len = FieldLength(edit);
    if (edit->cursor < 0 || edit->cursor > len)
        edit->cursor = edit->cursor < 0 ? 0 : len;
    if (edit->scroll < 0 || edit->scroll > len)
        edit->scroll = 0;
    return len;
}

// Appends to a 256-byte line, cutting what does not fit.
void LineAppend(char* line, const char* text)
{
    // With 250 characters already in the line there is room for 5 more, so a 10-character text
    // loses its last 5. A full line is left unchanged.
    size_t used = strnlen(line, FIELD_BUFFER_SIZE - 1);
    size_t room = FIELD_BUFFER_SIZE - 1 - used;
    size_t length = strnlen(text, room);
    memcpy(line + used, text, length);
    line[used + length] = 0;
}

// The sizes are set after Field_Clear so that they hold whatever the clear does to them. fixedSize
// makes the scroll and draw code use the console font.
void SetUpConsoleField(field_t* edit)
{
    Field_Clear(edit);
    edit->widthInPixels = g_console_field_width;
    edit->charHeight = g_console_char_height;
    edit->fixedSize = 1;
}

// Chat goes out as one quoted argument: quotes, command separators and line breaks are taken out, so that
// typed text never adds a command of its own.
void SanitizeChat(const char* in, char* out, size_t size)
{
    // The bound n + 1 < size keeps one byte for the terminator, so a long line is cut instead of
    // overrunning. The size must be at least 1.
    size_t n = 0;
    for (; *in && n + 1 < size; ++in)
        if (*in != '"' && *in != ';' && *in != '\n' && *in != '\r')
            out[n++] = *in;
    out[n] = 0;
}

// Called once for each command or variable name; the results build up in the s_ match state, which
// has to be reset before a search. Names that begin with the typed text win over names that only
// contain it.
void FindMatches(const char* name)
{
    const int len = static_cast<int>(strlen(s_completionString));
    if (!Con_IsAutoCompleteMatch(name, s_completionString, len))
        return;
    const bool prefixOnly = con_matchPrefixOnly && Dvar_BoolValue(con_matchPrefixOnly);
    // In prefix-only mode an accepted name counts as a prefix match without a second comparison;
    // in the wider mode the beginning is compared here.
    const bool prefix = (!con_ignoreMatchPrefixOnly && prefixOnly) || !I_strnicmp(name, s_completionString, len);
    ++s_matchCount;
    // The first match is taken whole. The first prefix match also replaces whatever earlier
    // non-prefix matches left behind.
    if (s_matchCount == 1 || (prefix && !s_prefixMatchCount))
    {
        I_strncpyz(s_shortestMatch, name, sizeof(s_shortestMatch));
        s_hasExactMatch = true;
    }
    else if (!s_prefixMatchCount)
        I_strncpyz(s_shortestMatch, s_completionString, sizeof(s_shortestMatch));
    else if (prefix)
    {
        // Cuts the candidate down to the beginning it shares with this name, ignoring case.
        // "map_restart" followed by "map_rotate" leaves "map_r".
        int i = 0;
        while (s_shortestMatch[i] && name[i] && tolower(static_cast<unsigned char>(s_shortestMatch[i])) ==
                                                    tolower(static_cast<unsigned char>(name[i])))
            ++i;
        // The shared part is a full name if this name ends here, or if it was one before and has
        // not been shortened. "map" then "map_restart" stays exact; "map_restart" then
        // "map_rotate" does not.
        const bool exact = !name[i] || (s_hasExactMatch && !s_shortestMatch[i]);
        s_shortestMatch[i] = 0;
        s_hasExactMatch = exact;
    }
    if (prefix)
        ++s_prefixMatchCount;
}

// One complete search from a clean state, commands before variables. The two lengths record the
// shared text after each pass, so a difference tells the caller that the variables changed the
// result. Without a command search the first length is 0.
void RunMatches(bool searchCommands, bool ignorePrefixOnly, size_t* afterCommands, size_t* afterDvars)
{
    con_ignoreMatchPrefixOnly = ignorePrefixOnly;
    s_matchCount = 0;
    s_prefixMatchCount = 0;
    s_shortestMatch[0] = 0;
    s_hasExactMatch = false;
    if (searchCommands)
        Cmd_ForEach(FindMatches);
    *afterCommands = strlen(s_shortestMatch);
    Dvar_ForEachName(FindMatches);
    *afterDvars = strlen(s_shortestMatch);
}

// With prefix-only matching on, the wide search is tried first and narrowed only when it finds
// more than can be shown. If the narrow search finds nothing, the wide one is run again so its
// matches are not lost. con_ignoreMatchPrefixOnly is left as the last search set it, and
// PrintMatch depends on that.
void UpdateMatches(bool searchCommands, size_t* afterCommands, size_t* afterDvars)
{
    if (!con_matchPrefixOnly || !Dvar_BoolValue(con_matchPrefixOnly))
    {
        RunMatches(searchCommands, false, afterCommands, afterDvars);
        return;
    }
    RunMatches(searchCommands, true, afterCommands, afterDvars);
    if (s_matchCount > con_inputMaxMatchesShown)
    {
        RunMatches(searchCommands, false, afterCommands, afterDvars);
        if (!s_matchCount)
            RunMatches(searchCommands, true, afterCommands, afterDvars);
    }
}

void PrintMatch(const char* name)
{
    // Filters by the shared text and not by the typed text, so the list fits what now stands on
    // the line. A name must also begin with that text unless the wide search of prefix-only mode
    // was used last.
    if (!I_stristr(name, s_shortestMatch))
        return;
    const bool prefixOnly = con_matchPrefixOnly && Dvar_BoolValue(con_matchPrefixOnly);
    if (!(con_ignoreMatchPrefixOnly && prefixOnly) &&
        I_strnicmp(name, s_shortestMatch, static_cast<int>(strlen(s_shortestMatch))))
        return;
    Com_Printf(CON_CHANNEL_DONT_FILTER, "    %s\n", name);
}

// Puts back what followed the completed word. For the old line "ma foo" and the start "ma", " foo"
// is added behind "\map", giving "\map foo" with the user's own spacing.
void ConcatRemaining(const char* oldLine, const char* start, int firstRemaining)
{
    const char* rest = strstr(oldLine, start);
    if (rest)
    {
        LineAppend(g_consoleField.buffer, rest + strlen(start));
        return;
    }
    // The word was not found literally in the old line, so the rest is rebuilt from the parsed
    // arguments, one space apart, with quotes around those that contain a space.
    for (int i = firstRemaining; i < Cmd_Argc(); ++i)
    {
        const char* arg = Cmd_Argv(i);
        LineAppend(g_consoleField.buffer, " ");
        const bool quote = strchr(arg, ' ') != nullptr;
        if (quote)
            LineAppend(g_consoleField.buffer, "\"");
        LineAppend(g_consoleField.buffer, arg);
        if (quote)
            LineAppend(g_consoleField.buffer, "\"");
    }
}

// Replaces the end of the line, so the argument must be the last thing on it apart from blanks.
// "\mode ab  " with a count of 2 and "abc" becomes "\mode abc".
void ReplaceConsoleInputArgument(size_t replaceCount, const char* replacement)
{
    char* buffer = g_consoleField.buffer;
    size_t length = strnlen(buffer, FIELD_MAX_CHARS);
    while (length && isspace(static_cast<unsigned char>(buffer[length - 1])))
        --length;
    // Both values are unsigned; without this cap the subtraction below would wrap to a huge index.
    if (replaceCount > length)
        replaceCount = length;
    buffer[length - replaceCount] = 0;
    LineAppend(buffer, replacement);
}

// Relies on s_shortestMatch being a variable's full name and on the line having exactly one
// argument. Only enumerated variables have a list of values to complete from.
void CompleteDvarArgument()
{
    const dvar_s* dvar = Dvar_FindVar(s_shortestMatch);
    if (!dvar || dvar->type != DVAR_TYPE_ENUM || !Cmd_Argv(1)[0])
        return;
    char completed[FIELD_BUFFER_SIZE];
    Con_AutoCompleteFromList(dvar->domain.enumeration.strings,
                             static_cast<unsigned int>(dvar->domain.enumeration.stringCount), Cmd_Argv(1), completed,
                             sizeof(completed));
    // A value that names nothing is left as it was typed.
    if (completed[0])
        ReplaceConsoleInputArgument(strlen(Cmd_Argv(1)), completed);
}

// Ends the tokenizing begun by Con_TokenizeInput on every way out of CompleteCommand, including
// its early returns. Cmd_Argc and Cmd_Argv are needed up to that point.
struct TokenizedInput
{
    ~TokenizedInput() { Cmd_EndTokenizedString(); }
};

void CloseChatField(int localClientNum)
{
    (void)localClientNum;
    // Clears only the message bit, so other key catchers, such as an open console, keep their
    // input.
    clientUIActives[0].keyCatchers &= ~KEYCATCH_MESSAGE;
    Field_Clear(&playerKeys[0].chatField);
}
} // namespace

// The gamepad buttons' key numbers stand for their button's glyph wherever they appear in text: the
// first pad's face, shoulder, start/back, stick, trigger and pad keys, and the second player's buttons.
int Key_IsValidGamePadChar(char key)
{
    // Without the cast a character above 127 could be negative. The gaps leave out tab, line feed,
    // carriage return and space (9, 10, 13 and 32), which stay ordinary text.
    int c = static_cast<unsigned char>(key);
    return (c >= 1 && c <= 6) || (c >= 14 && c <= 23) || (c >= 28 && c <= 31) || (c >= 33 && c <= 42);
}

// ---- text fields ----------------------------------------------------------------------------------------

bool Field_Paste(int localClientNum, const ScreenPlacement* scrPlace, field_t* edit)
{
    const char* clipboard = Sys_GetClipboardData();
    if (!clipboard)
        return false;
    // Each character takes the same path as a typed one, so the length limit and overstrike mode
    // apply to pasted text too. Bytes above 127 turn negative here and are dropped as control
    // codes.
    for (const char* p = clipboard; *p; ++p)
        Field_CharEvent(localClientNum, scrPlace, edit, static_cast<signed char>(*p));
    Sys_FreeClipboardData(clipboard);
    return true;
}

// Handles editing keys, while characters arrive through Field_CharEvent. The result is true only
// after a paste; deleting or moving the cursor returns false.
bool Field_KeyDownEvent(int localClientNum, const ScreenPlacement* scrPlace, field_t* edit, int key)
{
    const int len = FieldNormalize(edit);
    const bool shift = Key_IsDown(localClientNum, K_SHIFT);
    const bool ctrl = Key_IsDown(localClientNum, K_CTRL);
    bool pasted = false;
    if ((key == K_INS || key == K_KP_INS) && shift)
        pasted = Field_Paste(localClientNum, scrPlace, edit);
    else if (key == K_DEL)
    {
        // The count includes the terminator. In "abc" with the cursor at 1, two bytes move down,
        // "c" and the zero, which leaves "ac".
        if (edit->cursor < len)
            memmove(edit->buffer + edit->cursor, edit->buffer + edit->cursor + 1, len - edit->cursor);
    }
    else if (key == K_RIGHTARROW)
    {
        if (edit->cursor < len)
            ++edit->cursor;
        // Skips the rest of the word and then the gap, to land on the next word's first letter: in
        // "map test" the cursor goes from 0 to 4.
        if (ctrl)
        {
            while (edit->cursor < len && IsAlnum(edit->buffer[edit->cursor]))
                ++edit->cursor;
            while (edit->cursor < len && !IsAlnum(edit->buffer[edit->cursor]))
                ++edit->cursor;
        }
    }
    else if (key == K_LEFTARROW)
    {
        if (edit->cursor > 0)
            --edit->cursor;
        // Having stepped back one character, goes on to the start of the word before it: in "map
        // test" from 4 to 0.
        if (ctrl)
            while (edit->cursor > 0 && IsAlnum(edit->buffer[edit->cursor - 1]))
                --edit->cursor;
        // Field_AdjustScroll is skipped while the UI is not started, so the window is pulled along
        // here to keep the cursor from falling to its left.
        if (edit->scroll > edit->cursor)
            edit->scroll = edit->cursor;
    }
    else if (key == K_HOME || (ctrl && tolower(key) == 'a'))
        edit->cursor = 0;
    else if (key == K_END || (ctrl && tolower(key) == 'e'))
        edit->cursor = len;
    else if (key == K_INS)
        playerKeys[0].overstrikeMode = !playerKeys[0].overstrikeMode;
    // Measuring the text needs a font, so the scroll is left alone until the UI has started.
    if (cls.uiStarted)
        Field_AdjustScroll(scrPlace, edit);
    return pasted;
}

// Takes characters and the ASCII control codes of the Ctrl keys: 0x16 pastes, 3 clears, 8 erases
// backwards, 1 and 5 go to the start and the end. Returns true when the text may have changed,
// which the console uses to allow completion cycling again.
bool Field_CharEvent(int localClientNum, const ScreenPlacement* scrPlace, field_t* edit, int ch)
{
    const int len = FieldNormalize(edit);
    if (ch == 0x16)
    {
        bool pasted = Field_Paste(localClientNum, scrPlace, edit);
        Field_AdjustScroll(scrPlace, edit);
        return pasted;
    }
    if (ch == 3)
    {
        Field_Clear(edit);
        Field_AdjustScroll(scrPlace, edit);
        return true;
    }
    if (ch == 8)
    {
        bool changed = false;
        if (edit->cursor > 0)
        {
            // Moves the tail and its terminator one place left. In "abc" with the cursor at 2, "c"
            // and the zero move to index 1, giving "ac".
            memmove(edit->buffer + edit->cursor - 1, edit->buffer + edit->cursor, len + 1 - edit->cursor);
            --edit->cursor;
            changed = true;
        }
        Field_AdjustScroll(scrPlace, edit);
        return changed;
    }
    if (ch == 1)
    {
        edit->cursor = 0;
        edit->scroll = 0;
        return false;
    }
    if (ch == 5)
    {
        edit->cursor = len;
        Field_AdjustScroll(scrPlace, edit);
        return false;
    }
    if (ch < 32)
        return false;
    if (playerKeys[0].overstrikeMode)
    {
        // The cursor may stand at the last index only when the field is full; writing there would
        // replace the terminator.
        if (edit->cursor == FIELD_MAX_CHARS)
            return false;
        edit->buffer[edit->cursor] = static_cast<char>(ch);
        ++edit->cursor;
        // Overstriking at the end of the text lengthens it and has just overwritten the old
        // terminator, so a new one is written.
        if (edit->cursor > len)
            edit->buffer[edit->cursor] = 0;
    }
    else
    {
        if (len == FIELD_MAX_CHARS)
            return false;
        // The tail moves with its terminator to open a gap at the cursor. The length check above
        // ensures that the zero lands at index 255 at most.
        memmove(edit->buffer + edit->cursor + 1, edit->buffer + edit->cursor, len + 1 - edit->cursor);
        edit->buffer[edit->cursor] = static_cast<char>(ch);
        ++edit->cursor;
    }
    Field_AdjustScroll(scrPlace, edit);
    return true;
}

// Chooses the window of text to show: scroll is its first character and drawWidth its length, with
// the cursor kept inside. If 4 letters fit, the text has 10 and the cursor is at 7, scroll moves
// from 0 to 3 and letters 3 to 6 are shown.
void Field_AdjustScroll(const ScreenPlacement* scrPlace, field_t* edit)
{
    const int len = FieldNormalize(edit);
    float scale = edit->charHeight / 48.0f;
    float avail = static_cast<float>(edit->widthInPixels);
    Font_s* font;
    if (edit->fixedSize)
    {
        scale /= cg_hudSplitscreenScale;
        avail /= cg_hudSplitscreenScale;
        scale *= scrPlace->scaleRealToVirtual[0];
        avail *= scrPlace->scaleRealToVirtual[1];
        font = cls.consoleFont;
    }
    else
        font = UI_GetFontHandle(scrPlace, 0, scale);
    const float drawScale = R_NormalizedTextScale(font, scale);
    // The width of `count` letters from `from`; no letters have no width.
    auto width = [&](int from, int count) -> float
    {
        if (count <= 0)
            return 0.0f;
        return static_cast<float>(R_TextWidth(edit->buffer + from, count, font)) * drawScale;
    };

    if (width(0, len) < avail)
    {
        edit->scroll = 0;
        edit->drawWidth = SEH_PrintStrlen(edit->buffer);
        return;
    }
    // After a deletion the tail may leave free room on the right; the window moves back as long as
    // everything to the end of the text still fits.
    while (edit->scroll > 0 && width(edit->scroll - 1, len - edit->scroll + 1) < avail)
        --edit->scroll;
    // Each step moves the window one character towards the cursor; a field too narrow for even one
    // character stops with the cursor at the window's start.
    for (int step = 0; step < 2 * FIELD_BUFFER_SIZE; ++step)
    {
        if (edit->cursor < edit->scroll)
            --edit->scroll;
        else if (edit->scroll < edit->cursor && width(edit->scroll, edit->cursor - edit->scroll) >= avail)
            ++edit->scroll;
        else
            break;
    }
    // The part up to the cursor is known to fit, so the window starts there and grows to the right
    // until the text or the room runs out.
    edit->drawWidth = edit->cursor - edit->scroll;
    while (edit->scroll + edit->drawWidth < len && width(edit->scroll, edit->drawWidth + 1) < avail)
        ++edit->drawWidth;
}

// Draws str in place of the field's own text, using the field only for its font and size. drawLen
// and cursorPos count from the start of str, not from the start of the field's buffer.
void Field_DrawTextOverride(int localClientNum, const field_t* edit, int x, int y, int horzAlign, int vertAlign,
                            const char* str, int drawLen, int cursorPos)
{
    (void)localClientNum;
    Font_s* font;
    float xScale;
    float yScale;
    int style;
    if (edit->fixedSize)
    {
        font = cls.consoleFont;
        xScale = yScale = 1.0f;
        style = 0;
    }
    else
    {
        const float scale = edit->charHeight / 48.0f;
        font = UI_GetFontHandle(&scrPlaceView[0], 0, scale);
        xScale = yScale = R_NormalizedTextScale(font, scale);
        style = 3;
        // Text drawn without placement scaling would keep its virtual size, so the conversion to
        // real pixels is folded into the font scale here.
        if (vertAlign == SCRPLACE_NOSCALE)
        {
            xScale *= cg_hudSplitscreenScale * scrPlaceView[0].scaleVirtualToReal[0];
            yScale *= cg_hudSplitscreenScale * scrPlaceView[0].scaleVirtualToReal[1];
        }
    }
    const char cursor = playerKeys[0].overstrikeMode ? '_' : '|';
    static const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    const float textY = static_cast<float>(y) + static_cast<float>(R_TextHeight(font)) * yScale;
    CL_DrawTextWithCursor(&scrPlaceView[0], str, drawLen, font, static_cast<float>(x), textY, horzAlign, vertAlign,
                          xScale, yScale, white, style, cursorPos, cursor);
}

void Field_Draw(int localClientNum, field_t* edit, int x, int y, int horzAlign, int vertAlign)
{
    FieldNormalize(edit);
    // Zero means that no visible length has been worked out, so the whole buffer is allowed
    // instead of drawing nothing.
    if (edit->drawWidth == 0)
        edit->drawWidth = FIELD_BUFFER_SIZE;
    // Drawing begins at scroll, so only the bytes behind it may be read: with a scroll of 10, at
    // most 246.
    const int maxChars = FIELD_BUFFER_SIZE - edit->scroll;
    const int drawLen = edit->drawWidth < maxChars ? edit->drawWidth : maxChars;
    Field_DrawTextOverride(localClientNum, edit, x, y, horzAlign, vertAlign, edit->buffer + edit->scroll, drawLen,
                           edit->cursor - edit->scroll);
}

// ---- the console line ---------------------------------------------------------------------------------

bool Console_IsRconCmd(const char* text)
{
    // Compares just the first four letters, with case. A longer word that begins with "rcon" also
    // counts, while a line with a leading slash does not.
    return !strncmp(text, "rcon", 4);
}

bool Console_IsClientDisconnected()
{
    // The thread test comes first, so on any other thread the answer is true before the UI state
    // is read.
    if (!Sys_IsMainThread() || UI_IsFullscreen(0) || !clientUIActives[0].active)
        return true;
    return clientUIActives[0].connectionState < CA_CONNECTING;
}

void Console_Key(int localClientNum, int key)
{
    // The flag is read and then set again before any key is handled, so whatever key comes between
    // two Tabs makes the second one start a new completion.
    const bool shouldComplete = s_shouldCompleteCmd;
    s_shouldCompleteCmd = true;
    const bool ctrl = Key_IsDown(localClientNum, K_CTRL);
    const bool shift = Key_IsDown(localClientNum, K_SHIFT);
    const bool alt = Key_IsDown(localClientNum, K_ALT);
    FieldNormalize(&g_consoleField);

    if (key == 'l' && ctrl)
    {
        Cbuf_AddText(localClientNum, "clear\n");
        return;
    }
    if (key == K_ENTER || key == K_KP_ENTER)
    {
        // Enter first accepts a pending completion; when one was taken the line stays for further
        // editing and is not run.
        if (Con_CommitToAutoComplete())
            return;
        // Points into the field itself, so the line must be printed, queued and stored before
        // SetUpConsoleField clears it.
        const char* line = g_consoleField.buffer;
        Com_Printf(CON_CHANNEL_DONT_FILTER, "]%s\n", line);
        if (line[0] == '\\' || line[0] == '/')
        {
            Cbuf_AddText(localClientNum, line + 1);
            // The newline ends the command in the buffer; without it the next text added would run
            // on in the same line.
            Cbuf_AddText(localClientNum, "\n");
        }
        else if (!I_strnicmp(line, "quit", 4) || !I_strnicmp(line, "kill", 4))
        {
            // Sent to the server as chat rather than run.
            char chat[FIELD_BUFFER_SIZE];
            SanitizeChat(line, chat, sizeof(chat));
            Cbuf_AddText(localClientNum, "cmd say ");
            Cbuf_AddText(localClientNum, chat);
            Cbuf_AddText(localClientNum, "\n");
        }
        else
        {
            Cbuf_AddText(localClientNum, line);
            Cbuf_AddText(localClientNum, "\n");
        }
        // Empty lines are not stored. Storing a line also ends browsing, so the next Up starts
        // from the newest line.
        if (line[0])
        {
            historyEditLines[nextHistoryLine % COMMAND_HISTORY] = g_consoleField;
            ++nextHistoryLine;
            historyLine = nextHistoryLine;
        }
        SetUpConsoleField(&g_consoleField);
        if (Console_IsClientDisconnected())
            SCR_UpdateScreen();
        return;
    }
    if (key == K_TAB)
    {
        if (shouldComplete)
            CompleteCommand();
        else
            Con_CycleAutoComplete(shift ? -1 : 1);
        s_shouldCompleteCmd = false;
        return;
    }
    if (key == K_UPARROW && ctrl)
    {
        Con_CycleAutoComplete(-1);
        return;
    }
    if (key == K_DOWNARROW && ctrl)
    {
        Con_CycleAutoComplete(1);
        return;
    }
    if (key == K_UPARROW || (key == 'p' && ctrl))
    {
        // Stops at the very first line or at the oldest one the ring still holds. At that limit a
        // further Up loads the same line again.
        if (nextHistoryLine - historyLine < COMMAND_HISTORY && historyLine > 0)
            --historyLine;
        g_consoleField = historyEditLines[historyLine % COMMAND_HISTORY];
        Field_AdjustScroll(&scrPlaceFull, &g_consoleField);
        Con_AllowAutoCompleteCycling(false);
        return;
    }
    if (key == K_DOWNARROW || (key == 'n' && ctrl))
    {
        // A shown completion list gets Down first; the history moves only if nothing was cycled.
        if (!Con_CycleAutoComplete(1) && historyLine != nextHistoryLine)
        {
            ++historyLine;
            g_consoleField = historyEditLines[historyLine % COMMAND_HISTORY];
        }
        Field_AdjustScroll(&scrPlaceFull, &g_consoleField);
        return;
    }
    if (key == K_PGUP)
    {
        Con_PageUp();
        return;
    }
    if (key == K_PGDN)
    {
        Con_PageDown();
        return;
    }
    if (key == K_HOME && ctrl)
    {
        Con_Top();
        return;
    }
    if (key == K_END && ctrl)
    {
        Con_Bottom();
        return;
    }
    // Delete and Escape are used up by cancelling a completion. With none to cancel they go on to
    // the field like other keys.
    if ((key == K_DEL || key == K_ESCAPE) && Con_CancelAutoComplete())
        return;
    // The left and right arrows accept a pending completion even with a modifier held. Other keys
    // accept it only without Ctrl, Alt or Shift, and Backspace leaves it pending.
    if (key == K_LEFTARROW || key == K_RIGHTARROW || key == K_KP_LEFTARROW || key == K_KP_RIGHTARROW)
        Con_CommitToAutoComplete();
    else if (key != K_BACKSPACE && !ctrl && !alt && !shift)
        Con_CommitToAutoComplete();
    if (Field_KeyDownEvent(localClientNum, &scrPlaceFull, &g_consoleField, key))
        Con_AllowAutoCompleteCycling(true);
}

void CL_ConsoleCharEvent(int localClientNum, int ch)
{
    if (Field_CharEvent(localClientNum, &scrPlaceFull, &g_consoleField, ch))
        Con_AllowAutoCompleteCycling(true);
}

void CompleteCommand()
{
    field_t* edit = &g_consoleField;
    FieldNormalize(edit);
    char oldLine[FIELD_BUFFER_SIZE];
    // The field is rewritten below, yet ConcatRemaining needs the words that stood behind the
    // completed one.
    memcpy(oldLine, edit->buffer, sizeof(oldLine));
    const char* token = Con_TokenizeInput();
    TokenizedInput tokenized;
    s_completionString = token;
    s_matchCount = 0;
    s_prefixMatchCount = 0;
    s_shortestMatch[0] = 0;
    s_hasExactMatch = false;
    if (!token[0])
        return;

    // For a command that takes a variable's name, the name is completed instead of the command,
    // and commands are left out of the search.
    const bool dvarCommand = Cmd_Argc() > 1 && Con_IsDvarCommand(token);
    if (dvarCommand)
        s_completionString = Cmd_Argv(1);
    // Saved before UpdateMatches changes it. The restore runs on leaving the function, after
    // PrintMatch has used the changed value.
    const bool ignoreBefore = con_ignoreMatchPrefixOnly;
    size_t afterCommands = 0;
    size_t afterDvars = 0;
    UpdateMatches(!dvarCommand, &afterCommands, &afterDvars);
    struct RestoreIgnore
    {
        bool value;
        ~RestoreIgnore() { con_ignoreMatchPrefixOnly = value; }
    } restoreIgnore{ignoreBefore};
    if (!s_matchCount)
        return;

    // The line is rebuilt with a leading backslash, so that Enter runs it as a command even if it
    // begins with "quit" or "kill".
    edit->buffer[0] = '\\';
    edit->buffer[1] = 0;
    if (dvarCommand)
    {
        LineAppend(edit->buffer, token);
        LineAppend(edit->buffer, " ");
    }
    LineAppend(edit->buffer, s_shortestMatch);
    // Set before the remaining words are added, so an unfinished name can be typed on right where
    // it stops. A finished completion moves the cursor to the end below.
    edit->cursor = FieldLength(edit);
    ConcatRemaining(oldLine, s_completionString, dvarCommand ? 2 : 1);

    const bool completed =
        dvarCommand || s_matchCount == 1 || (s_hasExactMatch && Con_AnySpaceAfterCommand());
    if (completed)
    {
        if (!dvarCommand)
        {
            // A lone finished command gets a space for its first argument: "ma" with the single
            // match "map" becomes "\map ". With one argument present, differing lengths show that
            // a variable was matched, so its value is completed.
            if (Cmd_Argc() == 1)
                LineAppend(edit->buffer, " ");
            else if (Cmd_Argc() == 2 && afterCommands != afterDvars)
                CompleteDvarArgument();
        }
        edit->cursor = FieldLength(edit);
    }
    else if (Con_HasTooManyMatchesToShow())
    {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "]%s\n", edit->buffer);
        if (!dvarCommand)
            Cmd_ForEach(PrintMatch);
        Dvar_ForEachName(PrintMatch);
    }
    Field_AdjustScroll(&scrPlaceFull, edit);
}

// ---- the chat line ------------------------------------------------------------------------------------

void Message_Key(int localClientNum, int key)
{
    field_t& chat = playerKeys[0].chatField;
    if (key == K_ESCAPE)
    {
        CloseChatField(localClientNum);
        return;
    }
    if (key == K_ENTER || key == K_KP_ENTER)
    {
        chat.buffer[FIELD_MAX_CHARS] = 0;
        // Outside CA_ACTIVE, or when empty, nothing is sent, but the line is closed all the same.
        if (chat.buffer[0] && clientUIActives[0].connectionState == CA_ACTIVE)
        {
            char text[FIELD_BUFFER_SIZE];
            SanitizeChat(chat.buffer, text, sizeof(text));
            // The longest text has 255 characters; "say_team ", the quotes, the \x15 byte, the
            // newline and the terminator add 14 more, so 269 of the 288 bytes are used at most.
            char command[FIELD_BUFFER_SIZE + 32];
            if (playerKeys[0].chat_team)
                snprintf(command, sizeof(command), "say_team \"\x15%s\"\n", text);
            else
                snprintf(command, sizeof(command), "say \"\x15%s\"\n", text);
            CL_AddReliableCommand(localClientNum, command);
        }
        CloseChatField(localClientNum);
        return;
    }
    Field_KeyDownEvent(localClientNum, &scrPlaceView[0], &chat, key);
}
