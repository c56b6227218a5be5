// The console buffer and printing: the console record, the assembly of printed text into lines that the
// message windows keep, the windows themselves with their timing, typewriter text and drawing, and the
// console's size, scrolling and opening.
#include "client/cl_console.h"

#include "cgame/cg_local.h"
#include "client/cl_input.h"
#include "client/cl_scrplace.h"
#include "core/call_trace.h"
#include "core/cmd.h"
#include "core/com_config.h"
#include "core/com_print.h"
#include "core/common.h"
#include "core/dvar.h"
#include "core/kx_glue.h"
#include "core/localization.h"
#include "core/q_shared.h"
#include "platform/rcons.h"
#include "render/r_draw2d.h"
#include "render/r_font.h"
#include "sound/snd_play.h"
#include "ui/ui.h"

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

// Text enters through CL_ConsolePrint, which echoes it, applies the print filters and, under the
// console lock, has CL_ConsolePrint_AddLine build one pending line in con.textTempLine. When that
// line wraps or ends, it is copied into the windows whose channel filter accepts it. A window is
// three rings: line records, message times shared by the lines of one print, and a circular
// character buffer. Lines name their message by index, and times are server milliseconds. Drawing
// first culls finished lines, then works out position and alpha from those times. Con_OneTimeInit
// must set up the windows before a line is added, and the first print that passes the filters runs
// it.
Console con;
const dvar_s* con_restricted;
const dvar_s* con_matchPrefixOnly;
// Copied into the edit fields by Con_Init and Con_ToggleConsole, so a new value reaches the input
// line at the next toggle rather than at once.
int g_console_field_width = 620;
float g_console_char_height = 18.0f;
// Acts ahead of the cl_noprint and log-file-only tests in CL_ConsolePrint, so the echo also shows
// text that the windows never receive.
bool cl_echoConsoleToStdout;

#ifdef BRANDVELL_TEST_HOOKS
// Used as a ring: cl_consoleRecordCount keeps growing and its remainder picks the slot, so once
// the ring is full a new print replaces the oldest record.
ClConsoleRecord cl_consoleRecords[CL_CONSOLE_RECORD_COUNT];
int cl_consoleRecordCount;
int cl_consoleFixCount;
#endif

namespace
{
// The handles from here down are null until Con_OneTimeInit registers them. Code that reads them
// earlier must go through DvarInt or DvarMsec, or test for null itself.
const dvar_s* con_inputBoxColor;
const dvar_s* con_inputHintBoxColor;
const dvar_s* con_outputBarColor;
const dvar_s* con_outputSliderColor;
const dvar_s* con_outputWindowColor;
const dvar_s* con_gameMsgWindowMsgTime[GAMEMSG_WINDOW_COUNT];
const dvar_s* con_gameMsgWindowLineCount[GAMEMSG_WINDOW_COUNT];
const dvar_s* con_gameMsgWindowScrollTime[GAMEMSG_WINDOW_COUNT];
const dvar_s* con_gameMsgWindowFadeInTime[GAMEMSG_WINDOW_COUNT];
const dvar_s* con_gameMsgWindowFadeOutTime[GAMEMSG_WINDOW_COUNT];
const dvar_s* con_gameMsgWindowSplitscreenScale[GAMEMSG_WINDOW_COUNT];
const dvar_s* con_errormessagetime;
const dvar_s* con_minicontime;
const dvar_s* con_miniconlines;
const dvar_s* con_MiniConSplitscreenScale;
const dvar_s* con_typewriterEnabledSounds;
const dvar_s* con_typewriterPrintSpeed;
const dvar_s* con_typewriterDecayStartTime;
const dvar_s* con_typewriterDecayDuration;
const dvar_s* con_typewriterColorBase;
const dvar_s* con_typewriterColorGlowUpdated;
const dvar_s* con_typewriterColorGlowCompleted;
const dvar_s* con_typewriterColorGlowFailed;
const dvar_s* con_typewriterColorGlowCheckpoint;

// The per-window variables' names and descriptions, formatted once and kept for the registry.
struct GameWindowDvarText
{
    char name[48];
    char description[128];
};
// The first index is the kind of variable: 0 message time, 1 line count, 2 scroll time, 3 fade-in,
// 4 fade-out, 5 split-screen scale. Two kinds must not share a row, or the later registration
// would overwrite the name of the earlier one.
GameWindowDvarText gameWindowDvarText[6][GAMEMSG_WINDOW_COUNT];

constexpr float SUBTITLE_GLOW_COLOR[4] = {0.0f, 0.3f, 0.0f, 1.0f};
constexpr int TYPEWRITER_PRINT_DELAY = 250; // ms from the print to the first letter at the earliest
constexpr int TYPEWRITER_LINE_GAP = 150;    // ms between the end of one typed line and the next

cmd_function_s Con_ChatModePublic_f_VAR;
cmd_function_s Con_Clear_f_VAR;

// ---- time helpers -------------------------------------------------------------------------------------

// Time sums saturate: durations from variables may be as large as a float allows.
int AddTime(int a, int b)
{
    // The sum is formed in 64 bits, since an int overflow is undefined. INT_MAX plus 1000 gives
    // INT_MAX, where a wrapped negative end time would make a message look long finished.
    int64_t sum = static_cast<int64_t>(a) + b;
    return static_cast<int>(std::clamp<int64_t>(sum, INT_MIN, INT_MAX));
}

int MulTime(int a, int b)
{
    // 100 letters at INT_MAX milliseconds each come to INT_MAX, so a typed line with an extreme
    // speed setting still has an end time that lies after its start.
    int64_t product = static_cast<int64_t>(a) * b;
    return static_cast<int>(std::clamp<int64_t>(product, INT_MIN, INT_MAX));
}

// Seconds to milliseconds, rounded; at most about 12 days so that sums stay far from overflowing.
int SecondsToMsec(float seconds)
{
    // Rounds halves up: 0.25 seconds becomes 250, and 0.0004 seconds becomes 0.
    float msec = floorf(0.5f + 1000.0f * seconds);
    // Written as a negation so that a NaN, which fails any comparison, also gives 0 along with
    // zero and negative durations.
    if (!(msec > 0.0f))
        return 0;
    // The cap is tested before the cast because converting a float beyond the int range is
    // undefined. FLT_MAX seconds overflows to infinity above and ends up here as 1 << 30.
    return msec >= static_cast<float>(1 << 30) ? 1 << 30 : static_cast<int>(msec);
}

int DvarMsec(const dvar_s* dvar, float fallbackSeconds)
{
    // The variable must be a float in seconds. The fallback covers reads made before registration
    // and goes through the same rounding and cap.
    return SecondsToMsec(dvar ? dvar->current.value : fallbackSeconds);
}

int DvarInt(const dvar_s* dvar, int fallback)
{
    return dvar ? dvar->current.integer : fallback;
}

int CL_ServerTime(int localClientNum)
{
    // With no client data the clock reads 0, so a message printed that early starts at time 0.
    if (!clients || localClientNum < 0 || localClientNum >= cl_maxLocalClients)
        return 0;
    return clients[localClientNum].serverTime;
}

MessageBuffer& LocalBuffer()
{
    // Every local client shares buffer 0. The localClientNum parameters of the window functions
    // choose the clock or the key state, not a different set of windows.
    return con.messageBuffer[0];
}

bool IsGameChannel(int channel)
{
    // Text on these channels is measured with the interface font instead of the console font, and
    // its line is ended with the print instead of staying pending for the next one.
    return channel == CON_CHANNEL_GAMENOTIFY || channel == CON_CHANNEL_BOLDGAME ||
           channel == CON_CHANNEL_SUBTITLE;
}

bool DeveloperMode()
{
    // Decides whether FedWindows includes the error window. Before com_developer exists the mode
    // counts as off.
    return com_developer && Dvar_IntValue(com_developer) != 0;
}

// ---- line assembly ------------------------------------------------------------------------------------

// Whether the letter at `text` is a letter of the language's two-byte alphabet whose second byte is
// missing or invalid: it prints as one replacement character.
bool IsBrokenDoubleByteLetter(const char* text)
{
    const auto first = static_cast<unsigned char>(text[0]);
    if (first < 0x80 || !Language_IsAsian())
        return false;
    int used;
    int trailing;
    // Reading text[1] stays inside the string, because text[0] is at least 0x80 here and so at
    // worst text[1] is the terminator. A pair that decodes as two bytes is a whole letter and
    // needs no replacement.
    SEH_DecodeLetter(first, static_cast<unsigned char>(text[1]), &used, &trailing);
    if (used == 2)
        return false;
    // 0xA1 is a second byte that every two-byte alphabet of the languages accepts after a lead byte.
    SEH_DecodeLetter(first, 0xA1, &used, &trailing);
    // Two bytes used with a good second byte prove that the first is a lead byte, so its real
    // partner was at fault. If one byte is used even now, the letter is a complete single-byte one
    // and prints as itself.
    return used == 2;
}

// Appends bytes to the pending line. A line that has no room left is ended first (as a wrap), so the
// pending line never overflows whatever the text holds.
void StorePending(int localClientNum, int channel, int flags, const char* bytes, unsigned int count)
{
    // One byte of the buffer is kept free. Con_Linefeed files the line and sets lineOffset back to
    // 0, so the copy below starts at the front; the counts passed in are at most 8.
    if (con.lineOffset + count > CON_TEMP_LINE_SIZE - 1)
        Con_Linefeed(localClientNum, channel, flags);
    // No terminator is written: lineOffset is the length of the pending line, and readers must
    // rely on it.
    memcpy(con.textTempLine + con.lineOffset, bytes, count);
    con.lineOffset += count;
}

// How the text of one print is measured. It is filled once per print, since NextWrap runs again
// after each line break and must use the same font and width.
struct WrapMeasure
{
    Font_s* font;
    float scale;
    int pixelWidth;
};

// The position in `text` at which the line from `from` must end, or -1 when the rest fits.
int NextWrap(const char* text, const char* from, bool continuation, const WrapMeasure& m)
{
    // The print loop drops the spaces at the start of a wrapped line, so they are skipped here
    // too; otherwise they would use up width that the line does not spend.
    if (continuation)
        while (*from == ' ')
            ++from;
    // The byte room left in the pending line limits the wrap as well as the pixel width, so text
    // that continues an earlier print breaks before the buffer is full.
    int room = CON_TEMP_LINE_SIZE - static_cast<int>(con.lineOffset);
    int wrap = R_TextLineWrapPosition(from, room, m.pixelWidth, m.font, m.scale);
    // A wrap position that falls on the terminator means no break is needed, which callers see as
    // -1.
    if (!from[wrap])
        return -1;
    // Turned from an offset within the rest into one within the whole text: a rest that starts at
    // 10 and breaks after 5 gives 15. The print loop compares it with p - txt.
    return static_cast<int>(from - text) + wrap;
}

// ---- message windows ----------------------------------------------------------------------------------

MessageWindow* GameWindow(int window)
{
    // Does no range check, so an index that comes from outside must pass
    // Con_IsValidGameMessageWindow or an equal test first.
    return &LocalBuffer().gamemsgWindows[window];
}

// The windows that printing feeds besides the console, with their destinations.
struct FedWindow
{
    print_msg_dest_t dest;
    MessageWindow* window;
};

// The array passed in must hold every entry: the console, the minicon, four game windows and the
// error window make seven, and the callers give eight slots.
int FedWindows(FedWindow* out, bool withConsole)
{
    int count = 0;
    if (withConsole)
        out[count++] = {CON_DEST_CONSOLE, &con.consoleWindow};
    out[count++] = {CON_DEST_MINICON, &LocalBuffer().miniconWindow};
    for (int window = 0; window < GAMEMSG_WINDOW_COUNT; ++window)
        out[count++] = {static_cast<print_msg_dest_t>(CON_DEST_GAME_FIRST + window), GameWindow(window)};
    // Outside developer mode the error window is left out, so printing neither opens messages nor
    // stores lines in it.
    if (DeveloperMode())
        out[count++] = {CON_DEST_ERROR, &LocalBuffer().errorWindow};
    return count;
}

bool Con_NeedToFreeMessageWindowLine(const MessageWindow* msgwnd, int charCount)
{
    // An empty window has no text to protect. This also ends the freeing loop in
    // Con_CopyCurrentConsoleLineText once the last line has gone.
    if (!msgwnd->activeLineCount)
        return false;
    const int p = msgwnd->textBufPos;
    // The mask stands in for a remainder, so textBufSize must be a power of two.
    const int e = (p + charCount) & (msgwnd->textBufSize - 1);
    const int oldest = msgwnd->lines[msgwnd->firstLineIndex].textBufPos;
    // Text is written in line order, so the oldest line is the first one a write can run into, and
    // testing its start is enough. In a buffer of 16, writing 5 bytes at 8 covers 8 to 12, so an
    // oldest line at 10 has to go.
    if (e >= p)
        return oldest >= p && oldest < e;
    // The write runs past the end of the buffer and covers two stretches. With 16 bytes, 5 written
    // at 14 cover 14, 15, 0, 1 and 2: an oldest line at 1 has to go, one at 5 may stay.
    return oldest >= p || oldest < e;
}

void Con_FreeFirstMessageWindowLine(MessageWindow* msgwnd)
{
    // The window must hold at least one line. The characters are left where they are; moving the
    // first line on is what lets later text overwrite them.
    --msgwnd->activeLineCount;
    msgwnd->firstLineIndex = (msgwnd->firstLineIndex + 1) % msgwnd->lineCount;
    if (msgwnd == &con.consoleWindow)
    {
        // The scroll position counts lines from the oldest, so it drops by one with the oldest
        // line to keep the same text in view.
        --con.displayLineOffset;
        // The view never ends above the first full page. With 20 visible lines and 12 stored it
        // settles on 12, the whole content.
        if (con.displayLineOffset < con.visibleLineCount)
            con.displayLineOffset = std::min(con.consoleWindow.activeLineCount, con.visibleLineCount);
    }
}

void Con_CopyCurrentConsoleLineText(MessageWindow* msgwnd, MessageLine* line)
{
    const int length = static_cast<int>(con.lineOffset);
    // The extra byte is for the newline written after the text. Lines must be freed before any
    // byte is copied, or a line still in use would show parts of the new text.
    while (Con_NeedToFreeMessageWindowLine(msgwnd, length + 1))
        Con_FreeFirstMessageWindowLine(msgwnd);
    const int mask = msgwnd->textBufSize - 1;
    line->textBufPos = msgwnd->textBufPos;
    // The length leaves out the newline, so width and drawing cover the text alone.
    line->textBufSize = length;
    for (int i = 0; i < length; ++i)
        msgwnd->circularTextBuffer[(msgwnd->textBufPos + i) & mask] = con.textTempLine[i];
    // The newline also gives PrintableCharsCount a defined byte to look at after the last letter.
    msgwnd->circularTextBuffer[(msgwnd->textBufPos + length) & mask] = '\n';
    msgwnd->textBufPos = (msgwnd->textBufPos + length + 1) & mask;
}

int LatestActiveTypewrittenLineIdx(const MessageWindow* msgwnd)
{
    // Walks from the newest line back, so a new typed line queues behind the last one typed, even
    // with plain lines in between. The result is a slot in the ring, not an age, and -1 means
    // there is none.
    for (int i = msgwnd->activeLineCount - 1; i >= 0; --i)
    {
        int idx = (msgwnd->firstLineIndex + i) % msgwnd->lineCount;
        if (msgwnd->lines[idx].flags & MESSAGE_LINE_TYPEWRITER)
            return idx;
    }
    return -1;
}

bool LineVisible(const MessageWindow* msgwnd, int lineIdx, int serverTime)
{
    // Lines that are not typed carry a start time of 0 and so show at once. A queued typed line
    // stays hidden until its turn comes.
    return serverTime >= msgwnd->lines[lineIdx].typingStartTime;
}

const float* TypewriterGlowColor(int flags, float* out)
{
    // If a line carries several of the flags, checkpoint wins over completed, and completed over
    // failed; with none of them the updated colour is used.
    const dvar_s* dvar = con_typewriterColorGlowUpdated;
    if (flags & MESSAGE_LINE_CHECKPOINT)
        dvar = con_typewriterColorGlowCheckpoint;
    else if (flags & MESSAGE_LINE_OBJECTIVE_COMPLETED)
        dvar = con_typewriterColorGlowCompleted;
    else if (flags & MESSAGE_LINE_OBJECTIVE_FAILED)
        dvar = con_typewriterColorGlowFailed;
    // The caller provides four floats. Before registration the glow is plain white.
    for (int i = 0; i < 4; ++i)
        out[i] = dvar ? dvar->current.vector[i] : 1.0f;
    return out;
}

int TypewriterSpeed()
{
    // Milliseconds per letter, so a larger number types more slowly, and 0 shows the line whole.
    return std::max(0, DvarInt(con_typewriterPrintSpeed, 40));
}

void TypewriterSounds(int localClientNum, const MessageWindow* msgwnd, MessageLine* line)
{
    if (!con_typewriterEnabledSounds || !con_typewriterEnabledSounds->current.enabled)
        return;
    const int speed = TypewriterSpeed();
    // A line typed at no speed shows whole at once: there is no letter to sound.
    if (speed == 0)
        return;
    const int now = CL_ServerTime(localClientNum);
    const int elapsed = now - line->typingStartTime;
    const int typeout = PrintTimeWriteOut(msgwnd, line);
    const int decay = std::max(DvarInt(con_typewriterDecayStartTime, 4000), typeout);
    // Plays when a new letter step has begun since the last sound. At 40 ms a letter and 130 ms
    // elapsed, the current step began at 120: a last sound at 85 lets one play, and the next waits
    // for 160. Steps passed between two frames share a single sound. A fresh line has a last sound
    // time of 0, so its first letter sounds too.
    if (elapsed <= decay && elapsed <= typeout &&
        line->lastTypingSoundTime - line->typingStartTime < (elapsed / speed) * speed)
    {
        SND_PlayLocalSoundAliasByName(localClientNum, "typewriter", SASYS_CGAME);
        line->lastTypingSoundTime = now;
    }
}

void Con_DrawMessageLineOnHUD(int localClientNum, const ScreenPlacement* scrPlace, int x, int y,
                              int charHeight, int horzAlign, int vertAlign, Font_s* font,
                              MessageWindow* msgwnd, int lineIdx, const float* color, int textStyle,
                              float msgwndScale, int textAlignMode)
{
    const int now = CL_ServerTime(localClientNum);
    if (!LineVisible(msgwnd, lineIdx, now))
        return;
    MessageLine* line = &msgwnd->lines[lineIdx];
    const bool typewriter = (line->flags & MESSAGE_LINE_TYPEWRITER) != 0;
    // Typed lines replace the caller's font. This must come before the scale, width and height
    // below, which are all measured with the chosen font.
    if (typewriter)
        font = UI_GetFontHandle(nullptr, 6, 1.0f);
    // A character height of 48 stands for a text scale of 1, so a height of 20 gives about 0.417
    // before the window's own scale.
    float scale = R_NormalizedTextScale(font, static_cast<float>(charHeight) / 48.0f * msgwndScale);
    float xf = static_cast<float>(x);
    float yf = static_cast<float>(y);
    const float width = static_cast<float>(R_ConsoleTextWidth(msgwnd->circularTextBuffer, msgwnd->textBufSize,
                                                              line->textBufPos, line->textBufSize, font)) *
                        scale;
    // The low two bits set the horizontal alignment: 1 centres the line on x, 2 ends it at x, and
    // other values start it there. Offsets are cut to whole units.
    if ((textAlignMode & 3) == 1)
        xf -= static_cast<float>(static_cast<int>(width * 0.5f));
    else if ((textAlignMode & 3) == 2)
        xf -= static_cast<float>(static_cast<int>(width));
    const float height = static_cast<float>(R_TextHeight(font)) * scale;
    // The next two bits set the vertical alignment: 8 lowers the line by half the text height and
    // 4 by all of it. The minicon and error windows pass 4.
    if ((textAlignMode & 12) == 8)
        yf += static_cast<float>(static_cast<int>(height * 0.5f));
    else if ((textAlignMode & 12) == 4)
        yf += static_cast<float>(static_cast<int>(height));
    float xScale = scale;
    float yScale = scale;
    // Converts position and scale in place to the screen placement. The alignment offsets are in
    // the same units as x and y, so they have to be added before this step.
    ScrPlace_ApplyRect(scrPlace, &xf, &yf, &xScale, &yScale, horzAlign, vertAlign);

    const int speed = TypewriterSpeed();
    const int decayStart = DvarInt(con_typewriterDecayStartTime, 4000);
    const int decayDuration = DvarInt(con_typewriterDecayDuration, 1000);
    float glow[4];
    // A pulse line takes its colour from the typewriter variables, not from the color argument.
    // The message alpha worked into that argument has no effect on it; its fading is left to the
    // decay times handed to the renderer.
    if (typewriter && (line->flags & MESSAGE_LINE_PULSE))
    {
        TypewriterSounds(localClientNum, msgwnd, line);
        float base[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        // The variable has three components, so alpha stays 1. The loop also stops when the
        // variable is not registered, which leaves the text white.
        for (int i = 0; i < 3 && con_typewriterColorBase; ++i)
            base[i] = con_typewriterColorBase->current.vector[i];
        // The client game's text-decode materials: null before its media are registered.
        R_AddCmdDrawConsoleTextPulseFX(msgwnd->circularTextBuffer, msgwnd->textBufSize, line->textBufPos,
                                       line->textBufSize, font, xf, yf, xScale, yScale, base, textStyle,
                                       TypewriterGlowColor(line->flags, glow), line->typingStartTime, speed,
                                       decayStart, decayDuration, cgMedia.textDecodeCharacters,
                                       cgMedia.textDecodeCharactersGlow);
    }
    else if (typewriter)
    {
        // Unlike a pulse line, this one is drawn with the caller's colour, so the message fade
        // applies on top of the typing and decay.
        TypewriterSounds(localClientNum, msgwnd, line);
        R_AddCmdDrawConsoleTextTypewriterFX(msgwnd->circularTextBuffer, msgwnd->textBufSize, line->textBufPos,
                                            line->textBufSize, font, xf, yf, xScale, yScale, color, textStyle,
                                            line->typingStartTime, speed, decayStart, decayDuration);
    }
    else if (line->flags & MESSAGE_LINE_GLOW)
        R_AddCmdDrawConsoleTextSubtitle(msgwnd->circularTextBuffer, msgwnd->textBufSize, line->textBufPos,
                                        line->textBufSize, font, xf, yf, xScale, yScale, color, textStyle,
                                        SUBTITLE_GLOW_COLOR);
    else
        R_AddCmdDrawConsoleText(msgwnd->circularTextBuffer, msgwnd->textBufSize, line->textBufPos,
                                line->textBufSize, font, xf, yf, xScale, yScale, color, textStyle);
}

// The arguments that stay the same for every line of a window. The y position is passed separately
// because it moves from line to line.
struct WindowDraw
{
    int localClientNum;
    MessageWindow* msgwnd;
    int x;
    int charHeight;
    int horzAlign;
    int vertAlign;
    Font_s* font;
    const float* color;
    int textStyle;
    float msgwndScale;
    int textAlignMode;
};

void DrawLineWithAlpha(const WindowDraw& d, int y, int lineIdx, float alpha)
{
    // Works on a copy, since the caller's colour is shared by all lines of the window. The alpha
    // of the message multiplies the alpha already in the colour.
    float color[4] = {d.color[0], d.color[1], d.color[2], d.color[3] * alpha};
    Con_DrawMessageLineOnHUD(d.localClientNum, &scrPlaceView[0], d.x, y, d.charHeight, d.horzAlign,
                             d.vertAlign, d.font, d.msgwnd, lineIdx, color, d.textStyle, d.msgwndScale,
                             d.textAlignMode);
}

// The newest line sits at the given edge and older ones stack away from it, upwards when `up` is
// set. New lines therefore push the old ones along.
void Con_DrawMessageWindowNewToOld(const WindowDraw& d, int y, bool up)
{
    MessageWindow* msgwnd = d.msgwnd;
    const int now = CL_ServerTime(d.localClientNum);
    Con_CullFinishedLines(now, msgwnd);
    // The drawing loop moves y before each line, so going down it has to start one row early for
    // the newest line to land on y itself.
    if (!up)
        y -= d.charHeight;
    // Each line whose message is younger than the scroll time adds its own offset, so several new
    // lines slide in together. A scroll time of 0 skips the loop and with it the division.
    for (int i = 0; i < msgwnd->activeLineCount && msgwnd->scrollTime > 0; ++i)
    {
        const MessageLine& line = msgwnd->lines[(msgwnd->firstLineIndex + i) % msgwnd->lineCount];
        const int age = now - msgwnd->messages[line.messageIndex].startTime;
        if (age < msgwnd->scrollTime)
        {
            // The offset shrinks from a full row to nothing. With rows of 20, a scroll time of 250
            // and an age of 50, the fraction is 0.8 and the stack is still 16 units from its
            // resting place.
            float frac = 1.0f - static_cast<float>(age) / static_cast<float>(msgwnd->scrollTime);
            int shift = static_cast<int>(floorf(0.5f + frac * static_cast<float>(d.charHeight)));
            y += up ? shift : -shift;
        }
    }
    for (int i = msgwnd->activeLineCount - 1; i >= 0; --i)
    {
        const int lineIdx = (msgwnd->firstLineIndex + i) % msgwnd->lineCount;
        y += up ? -d.charHeight : d.charHeight;
        const Message& message = msgwnd->messages[msgwnd->lines[lineIdx].messageIndex];
        // Culling stops at the first unfinished line, so finished ones can remain further on. They
        // are not drawn, but y has already moved, so they keep their row and the lines beyond do
        // not jump.
        if (now - message.endTime < 0)
            DrawLineWithAlpha(d, y, lineIdx, Con_GetMessageAlpha(&message, msgwnd, now, true));
    }
}

// The oldest line sits at the given edge and newer ones follow it, so the stack closes up when the
// oldest line goes.
void Con_DrawMessageWindowOldToNew(const WindowDraw& d, int y, bool up)
{
    MessageWindow* msgwnd = d.msgwnd;
    const int now = CL_ServerTime(d.localClientNum);
    Con_CullFinishedLines(now, msgwnd);
    if (up)
        y -= d.charHeight;
    for (int i = 0; i < msgwnd->activeLineCount; ++i)
    {
        const int lineIdx = (msgwnd->firstLineIndex + i) % msgwnd->lineCount;
        const Message& message = msgwnd->messages[msgwnd->lines[lineIdx].messageIndex];
        const int remaining = message.endTime - now;
        // In this order a finished line takes no row: y stays put and the next line moves into its
        // place.
        if (remaining <= 0)
            continue;
        if (msgwnd->scrollTime > 0 && remaining < msgwnd->scrollTime)
        {
            // In its last scrollTime milliseconds a line slides towards the edge and pulls the
            // later ones with it. With rows of 20, a scroll time of 250 and 100 left, the shift is
            // 12. At the end it reaches the full 20, just the row that vanishes, so nothing jumps.
            float into = static_cast<float>(msgwnd->scrollTime - remaining);
            int shift = static_cast<int>(floorf(0.5f + static_cast<float>(d.charHeight) * into /
                                                           static_cast<float>(msgwnd->scrollTime)));
            y += up ? shift : -shift;
        }
        DrawLineWithAlpha(d, y, lineIdx, Con_GetMessageAlpha(&message, msgwnd, now, false));
        y += up ? -d.charHeight : d.charHeight;
    }
}

void Con_ResizeMiniConsole(int lineCount)
{
    // Setting the window up again also empties it, so a change of the line count drops the
    // messages on show. The clamp is needed because con_miniconlines accepts up to 100.
    MessageBuffer& buffer = LocalBuffer();
    Con_InitMessageWindow(&buffer.miniconWindow, buffer.miniconMessages, buffer.miniconLines,
                          buffer.miniconText, std::clamp(lineCount, 0, MINICON_LINE_COUNT), 0,
                          sizeof(buffer.miniconText), 0, 0, 1);
}

void RegisterGameWindowFloat(const dvar_s** out, int row, int window, const char* nameFormat,
                             const char* descriptionFormat, float value, float min)
{
    // The registry is given pointers into this table, so each call needs a row and window of its
    // own. Both formats must take exactly one int, the window number.
    GameWindowDvarText& text = gameWindowDvarText[row][window];
    snprintf(text.name, sizeof(text.name), nameFormat, window);
    snprintf(text.description, sizeof(text.description), descriptionFormat, window);
    out[window] = Dvar_RegisterFloat(text.name, value, min, FLT_MAX, 0, text.description);
}
} // namespace

// ---- printing -----------------------------------------------------------------------------------------

void CL_ConsolePrint(int localClientNum, int channel, const char* txt, int duration, int pixelWidth,
                     int flags)
{
#ifdef BRANDVELL_TEST_HOOKS
    ClConsoleRecord& rec = cl_consoleRecords[cl_consoleRecordCount % CL_CONSOLE_RECORD_COUNT];
    rec.channel = channel;
    rec.flags = flags;
    // Read back only as text: the rest of the record is not cleared.
    size_t length = strnlen(txt, sizeof(rec.text) - 1);
    memcpy(rec.text, txt, length);
    rec.text[length] = 0;
    ++cl_consoleRecordCount;
#endif
    // The test for an empty text also protects the look at the last character below, which would
    // otherwise read before the string.
    if (cl_echoConsoleToStdout && txt[0])
    {
        // Each line is led by its channel; a print that continues a line is not.
        static bool s_atLineStart = true;
        const char* name = Con_ChannelName(channel);
        if (s_atLineStart)
            fprintf(stdout, "[%s] ", name ? name : "channel");
        fputs(txt, stdout);
        fflush(stdout);
        s_atLineStart = txt[strlen(txt) - 1] == '\n';
    }

    // While the variable does not exist, printing counts as switched off. Prints made before its
    // registration reach the echo but no window.
    const dvar_s* noprint = Dvar_FindVar("cl_noprint");
    if (!noprint || Dvar_BoolValue(noprint) || channel == CON_CHANNEL_LOGFILEONLY)
        return;
    // Must come before any line is added: until then the windows have no arrays and a line count
    // of 0.
    if (!con.initialized)
        Con_OneTimeInit();
    // The remote console receives the text as it was printed, colour codes included and without
    // the wrapping done below.
    if (Con_IsChannelVisible(CON_DEST_CONSOLE, channel, flags))
        RConsWriteTextToRemote(txt);
    // Held until the function returns, because the pending line, the windows and the nesting
    // counter in CL_ConsolePrint_AddLine are shared by all prints.
    CriticalSectionLock lock(CRITSECT_CONSOLE);
    CL_ConsolePrint_AddLine(localClientNum, channel, txt, duration, pixelWidth, '7', flags);
}

char CL_ConsolePrint_AddLine(int localClientNum, int channel, const char* txt, int duration, int pixelWidth,
                             char color, int flags)
{
    // A print made from inside the print path is dropped rather than interleaved with the line.
    static int s_printDepth;
    // The colour is handed back unchanged, so a caller that carries it from print to print loses
    // nothing when a nested print is dropped.
    if (s_printDepth)
        return color;
    ++s_printDepth;
    // Lowers the counter on every way out of the function. A counter left above 0 would silence
    // all later prints.
    struct DepthGuard
    {
        ~DepthGuard() { --s_printDepth; }
    } depthGuard;

    // Opens a new message in each window that takes this channel. It has to precede the line
    // assembly, since the lines made below attach themselves to the window's current message.
    Con_UpdateNotifyMessage(localClientNum, channel, duration, flags);
    // A pending line belongs to the channel that began it. It is filed under that channel, so the
    // windows that show it are chosen by its own origin and not by the new text.
    if (channel != con.prevChannel && con.lineOffset)
        Con_Linefeed(localClientNum, con.prevChannel, flags);

    WrapMeasure measure;
    if (IsGameChannel(channel))
    {
        // The game channels measure at size 20 on the scale where 48 is 1, and bold text uses a
        // font of its own.
        measure.font =
            UI_GetFontHandle(&scrPlaceView[0], channel == CON_CHANNEL_BOLDGAME ? 4 : 0, 20.0f / 48.0f);
        measure.scale = R_NormalizedTextScale(measure.font, 20.0f / 48.0f);
    }
    else
    {
        measure.font = cls.consoleFont;
        measure.scale = 1.0f;
    }
    // A width of 0 asks for the width of the console.
    measure.pixelWidth = pixelWidth ? pixelWidth : con.visiblePixelWidth;

    int wrap = NextWrap(txt, txt, false, measure);
    // The pending text leaves no room for even the first letter. Ending that line and measuring
    // again against an empty one lets the print make progress.
    if (wrap == 0 && con.lineOffset)
    {
        Con_Linefeed(localClientNum, channel, flags);
        wrap = NextWrap(txt, txt, false, measure);
    }

    // Set after a break made by wrapping, so that spaces at the start of the next line are dropped
    // until something else is stored. After a real newline it stays off, and indentation is kept.
    bool continuationStart = false;
    const char* p = txt;
    while (*p)
    {
        bool lineBreak = false;
        if (*p == '\n')
        {
            // The newline itself is not stored; it takes effect through the wrap test at the foot
            // of the loop.
            ++p;
            lineBreak = true;
            // With the rest fitting there is no wrap position, so one is set just behind the
            // newline. In "ab\ncd" p stands at 3 by now, and wrap 3 ends the line at once.
            if (wrap < 0)
                wrap = static_cast<int>(p - txt);
        }
        else if (Q_IsColorString(p))
        {
            // Both bytes go in together, so a line can never end between the caret and its digit.
            // The colour is remembered in order to repeat it after a wrap.
            StorePending(localClientNum, channel, flags, p, 2);
            color = p[1];
            p += 2;
            continuationStart = false;
        }
        else if (p[0] == '^' && (p[1] == 1 || p[1] == 2))
        {
            // An inline image code is "^" and seven bytes; a cut-off one copies only the bytes there are.
            unsigned int count = 1;
            while (count < 8 && p[count])
                ++count;
            // Stored as one piece for the same reason as a colour code: split over two lines, its
            // bytes would be read as ordinary text.
            StorePending(localClientNum, channel, flags, p, count);
            p += count;
            continuationStart = false;
        }
        else if (*p == ' ' && continuationStart)
            ++p;
        else if (IsBrokenDoubleByteLetter(p))
        {
            // One byte is skipped, not two, so the byte after the broken lead is examined on its
            // own and a good letter or a newline there is not lost.
            StorePending(localClientNum, channel, flags, "?", 1);
            ++p;
            continuationStart = false;
        }
        else
        {
            int trailing;
            // Moves p past the letter. A value above 0xFF carries the lead byte in its high half:
            // 0xB0A1 is stored as B0, then A1.
            unsigned int letter = SEH_ReadCharFromString(&p, &trailing);
            if (letter > 0xFF)
            {
                const char bytes[2] = {static_cast<char>(letter >> 8), static_cast<char>(letter & 0xFF)};
                StorePending(localClientNum, channel, flags, bytes, 2);
            }
            else
            {
                const char byte = static_cast<char>(letter);
                StorePending(localClientNum, channel, flags, &byte, 1);
            }
            continuationStart = false;
        }

        // Tested with >= because a step can cover several bytes and so land beyond the wrap
        // position.
        if (wrap >= 0 && p - txt >= wrap)
        {
            Con_Linefeed(localClientNum, channel, flags);
            continuationStart = !lineBreak;
            // Each line is stored and drawn by itself, so a wrapped line must repeat the current
            // colour or it would fall back to the default. Colour 7 is what a print starts with
            // and needs no code.
            if (continuationStart && color != '7')
            {
                const char code[2] = {'^', color};
                StorePending(localClientNum, channel, flags, code, 2);
            }
            // Measured after the colour code is stored, so its two bytes are already taken off the
            // room.
            wrap = NextWrap(txt, p, continuationStart, measure);
        }
    }

    if (con.lineOffset)
    {
        // A game message is complete with its print. On other channels the unfinished line is
        // shown but stays pending, so "Loading" followed by " done\n" on the same channel makes
        // one line.
        if (IsGameChannel(channel))
            Con_Linefeed(localClientNum, channel, flags);
        else
            Con_UpdateNotifyLine(localClientNum, channel, false, flags);
    }
    con.prevChannel = channel;
    return color;
}

void Con_Linefeed(int localClientNum, int channel, int flags)
{
    // The line has to be filed before lineOffset is cleared, because the copy takes its length
    // from there.
    Con_UpdateNotifyLine(localClientNum, channel, true, flags);
    con.lineOffset = 0;
    // The new line is already counted here, so being one short means the view was at the bottom
    // and should follow. With 10 lines and a position of 10, the count becomes 11 and the position
    // moves to 11; a view scrolled up to 7 stays there.
    if (con.displayLineOffset == con.consoleWindow.activeLineCount - 1)
        ++con.displayLineOffset;
}

void CL_ConsoleFixPosition()
{
#ifdef BRANDVELL_TEST_HOOKS
    ++cl_consoleFixCount;
#endif
    // The newline ends whatever line is still pending, whichever channel it came from. The
    // position below then stops one short of the bottom, which leaves the newest line out of view.
    CL_ConsolePrint(0, CON_CHANNEL_DONT_FILTER, "\n", 0, 0, 0);
    con.displayLineOffset = con.consoleWindow.activeLineCount - 1;
}

void CL_SubtitlePrint(int localClientNum, const char* text, int duration, int lineWidth)
{
    // A variable that does not exist yet counts as subtitles off.
    const dvar_s* subtitles = Dvar_FindVar("cg_subtitles");
    if (!subtitles || !Dvar_BoolValue(subtitles))
        return;
    const int language = SEH_GetCurrentLanguage();
    // French, German, Italian and Spanish show no subtitles; the screen is never split.
    if (language >= 1 && language <= 4)
        return;
    // The text is looked up as a string reference, and null means it has no translation. With
    // loc_warnings off the reference itself is shown without remark.
    const char* shown = SEH_StringEd_GetString(text);
    if (!shown)
    {
        if (Dvar_GetBool("loc_warnings"))
        {
            if (Dvar_GetBool("loc_warningsAsErrors"))
                Com_Error(ERR_LOCALIZATION, "Could not translate subtitle text: \"%s\"", text);
            Com_PrintWarning(CON_CHANNEL_CLIENT, "WARNING: Could not translate subtitle text: \"%s\"\n",
                             text);
            // Marks the missing translation in red on screen, with the reference between the
            // markers.
            shown = va("^1UNLOCALIZED(^7%s^1)^7", text);
        }
        else
            shown = text;
    }
    // A duration of 0 takes the default time of each window, and a lineWidth of 0 the console's
    // width. With flags of 0 the line is neither typed nor glowing.
    CL_ConsolePrint(localClientNum, CON_CHANNEL_SUBTITLE, shown, duration, lineWidth, 0);
}

// ---- start-up, size and opening ---------------------------------------------------------------------------

// Registered as a table, so that emptying the registry clears both handles: the key handler and the
// completion read them wherever the console has not started (null then), and a handle kept past the
// registry's shutdown would read whatever variable took its record since.
static const DvarTableRow s_conInitDvars[] = {
    Dvar_BoolRow(&con_restricted, "monkeytoy", false, 0, "Restrict console access"),
    Dvar_BoolRow(&con_matchPrefixOnly, "con_matchPrefixOnly", true, 0,
                 "Only match the prefix when listing matching Dvars"),
};

void Con_Init()
{
    Dvar_RegisterTable(s_conInitDvars);
    for (field_t* field : {&g_consoleField})
    {
        Field_Clear(field);
        field->widthInPixels = g_console_field_width;
        field->charHeight = g_console_char_height;
        field->fixedSize = 1;
    }
    // The history lines get the same measures as the input field, so an entry has the same layout
    // in either place.
    for (field_t& field : historyEditLines)
    {
        Field_Clear(&field);
        field.widthInPixels = g_console_field_width;
        field.charHeight = g_console_char_height;
        field.fixedSize = 1;
    }
    Con_CancelAutoComplete();
    // The command records are kept at file scope, so they outlast this call.
    Cmd_AddCommandInternal("chatmodepublic", Con_ChatModePublic_f, &Con_ChatModePublic_f_VAR);
    Cmd_AddCommandInternal("clear", Con_Clear_f, &Con_Clear_f_VAR);
}

// Registers the variables first, since the window set-up further down reads line counts and times
// from them.
void Con_OneTimeInit()
{
    con_inputBoxColor = Dvar_RegisterVec4("con_inputBoxColor", 0.25f, 0.25f, 0.2f, 1.0f, 0.0f, 1.0f, 0,
                                          "Color of the console input box");
    con_inputHintBoxColor = Dvar_RegisterVec4("con_inputHintBoxColor", 0.4f, 0.4f, 0.35f, 1.0f, 0.0f, 1.0f, 0,
                                              "Color of the console input hint box");
    con_outputBarColor = Dvar_RegisterVec4("con_outputBarColor", 1.0f, 1.0f, 0.95f, 0.6f, 0.0f, 1.0f, 0,
                                           "Color of the console output slider bar");
    con_outputSliderColor = Dvar_RegisterVec4("con_outputSliderColor", 0.15f, 0.15f, 0.1f, 0.6f, 0.0f, 1.0f,
                                              0, "Color of the console slider");
    con_outputWindowColor = Dvar_RegisterVec4("con_outputWindowColor", 0.35f, 0.35f, 0.3f, 0.75f, 0.0f, 1.0f,
                                              0, "Color of the console output");
    // Defaults by window number: window 1 keeps messages on screen longest and window 2 shows one
    // line more than the rest.
    static const float msgTimes[] = {5.0f, 8.0f, 5.0f, 5.0f};
    static const int lineCounts[] = {6, 6, 7, 6};
    for (int window = 0; window < GAMEMSG_WINDOW_COUNT; ++window)
    {
        RegisterGameWindowFloat(con_gameMsgWindowMsgTime, 0, window, "con_gameMsgWindow%dMsgTime",
                                "On screen time for game messages in seconds in game message window %d",
                                msgTimes[window], 0.0f);
        // Written out rather than done by RegisterGameWindowFloat because this one is an integer.
        // It still uses its own row of the text table.
        GameWindowDvarText& text = gameWindowDvarText[1][window];
        snprintf(text.name, sizeof(text.name), "con_gameMsgWindow%dLineCount", window);
        snprintf(text.description, sizeof(text.description),
                 "Maximum number of lines of text visible at once in game message window %d", window);
        // The range counts visible lines. Con_InitMessageBuffer adds three spare ones, so a window
        // holds at most 12.
        con_gameMsgWindowLineCount[window] =
            Dvar_RegisterInt(text.name, lineCounts[window], 1, 9, 0, text.description);
        RegisterGameWindowFloat(
            con_gameMsgWindowScrollTime, 2, window, "con_gameMsgWindow%dScrollTime",
            "Time to scroll messages when the oldest message is removed in game message window %d", 0.25f,
            0.0f);
        RegisterGameWindowFloat(con_gameMsgWindowFadeInTime, 3, window, "con_gameMsgWindow%dFadeInTime",
                                "Time to fade in new messages in game message window %d",
                                window == 2 ? 0.75f : 0.25f, 0.0f);
        // The minimum of 0.01 seconds becomes 10 ms, which keeps the divisor in
        // Con_GetMessageAlpha above zero.
        RegisterGameWindowFloat(con_gameMsgWindowFadeOutTime, 4, window, "con_gameMsgWindow%dFadeOutTime",
                                "Time to fade out old messages in game message window %d",
                                window == 1 ? 0.01f : 0.5f, 0.01f);
        RegisterGameWindowFloat(con_gameMsgWindowSplitscreenScale, 5, window,
                                "con_gameMsgWindow%dSplitscreenScale",
                                "Scaling of game message window %d in splitscreen", 1.5f, 0.0f);
    }
    con_errormessagetime = Dvar_RegisterFloat("con_errormessagetime", 8.0f, 0.0f, FLT_MAX, 0,
                                              "Onscreen time for error messages in seconds");
    con_minicontime = Dvar_RegisterFloat("con_minicontime", 4.0f, 0.0f, FLT_MAX, 0,
                                         "Onscreen time for minicon messages in seconds");
    con_miniconlines =
        Dvar_RegisterInt("con_miniconlines", 5, 0, 100, 0, "Number of lines in the minicon message window");
    con_MiniConSplitscreenScale = Dvar_RegisterFloat("con_MiniConSplitscreenScale", 1.4f, 0.0f, FLT_MAX, 0,
                                                     "Splitscreen scale value for the mini console");
    con_typewriterEnabledSounds = Dvar_RegisterBool(
        "con_typewriterEnabledSounds", false, 0,
        "Enable the typewriter sounds and text effects.  Disabled still uses the typewrite glow settings.");
    // 0 is allowed and means the whole line appears at once. The sound code tests for it before
    // dividing by the speed.
    con_typewriterPrintSpeed = Dvar_RegisterInt("con_typewriterPrintSpeed", 40, 0, INT_MAX, 0,
                                                "Time (in milliseconds) to print each letter in the line.");
    con_typewriterDecayStartTime =
        Dvar_RegisterInt("con_typewriterDecayStartTime", 4000, 0, INT_MAX, 0,
                         "Time (in milliseconds) to spend between the build and disolve phases.");
    con_typewriterDecayDuration =
        Dvar_RegisterInt("con_typewriterDecayDuration", 1000, 0, INT_MAX, 0,
                         "Time (in milliseconds) to spend disolving the line away.");
    con_typewriterColorBase = Dvar_RegisterVec3("con_typewriterColorBase", 1.0f, 1.0f, 1.0f, 0.0f, 1.0f,
                                                DVAR_SAVED, "Base color of typewritten objective text.");
    con_typewriterColorGlowUpdated =
        Dvar_RegisterVec4("con_typewriterColorGlowUpdated", 0.0f, 0.6f, 0.18f, 1.0f, 0.0f, 1.0f, 0,
                          "Color of typewritten objective text.");
    con_typewriterColorGlowCompleted =
        Dvar_RegisterVec4("con_typewriterColorGlowCompleted", 0.0f, 0.3f, 0.8f, 1.0f, 0.0f, 1.0f, 0,
                          "Color of typewritten objective text.");
    con_typewriterColorGlowFailed = Dvar_RegisterVec4("con_typewriterColorGlowFailed", 0.8f, 0.0f, 0.0f, 1.0f,
                                                      0.0f, 1.0f, 0, "Color of typewritten objective text.");
    con_typewriterColorGlowCheckpoint =
        Dvar_RegisterVec4("con_typewriterColorGlowCheckpoint", 0.6f, 0.5f, 0.6f, 1.0f, 0.0f, 1.0f, 0,
                          "Color of typewritten objective text.");

    Con_InitMessageWindow(&con.consoleWindow, con.consoleMessages, con.consoleLines, con.consoleText,
                          CON_LINE_COUNT, 0, CON_TEXT_SIZE, 0, 1, 1);
    Con_InitMessageBuffer();
    con.color[0] = con.color[1] = con.color[2] = con.color[3] = 1.0f;
    Con_CheckResize();
    // Set last, when the windows have their arrays and the screen measures are known.
    con.initialized = 1;
}

void Con_Shutdown() {}

void Con_InitClientAssets()
{
    // The line count and wrap width depend on cls.consoleFont and are 0 without it, so they are
    // worked out again here.
    Con_CheckResize();
}

void Con_ShutdownClientAssets() {}

void Con_CheckResize()
{
    // Leaves a margin of 4 units inside the safe area on each side, rounded down to whole pixels.
    con.screenMin[0] = floorf(ScrPlace_ApplyX(&scrPlaceFull, 4.0f, SCRPLACE_SAFE_MIN));
    con.screenMin[1] = floorf(ScrPlace_ApplyY(&scrPlaceFull, 4.0f, SCRPLACE_SAFE_MIN));
    con.screenMax[0] = floorf(ScrPlace_ApplyX(&scrPlaceFull, -4.0f, SCRPLACE_SAFE_MAX));
    con.screenMax[1] = floorf(ScrPlace_ApplyY(&scrPlaceFull, -4.0f, SCRPLACE_SAFE_MAX));
    // A missing font, or one of no height, takes the other branch; the height is the divisor for
    // the line count.
    if (cls.consoleFont && R_TextHeight(cls.consoleFont) > 0)
    {
        con.fontHeight = R_TextHeight(cls.consoleFont);
        const float height = con.screenMax[1] - con.screenMin[1];
        const float width = con.screenMax[0] - con.screenMin[0];
        const float fontHeight = static_cast<float>(con.fontHeight);
        // A screen too small for any line shows none rather than a negative count.
        con.visibleLineCount =
            std::max(0, static_cast<int>((height - 2.0f * fontHeight - 24.0f) / fontHeight));
        con.visiblePixelWidth = std::max(0, static_cast<int>(width - 10.0f - 18.0f));
    }
    else
    {
        // Zeros mark the console as unable to show text. The scroll functions cope with this, as
        // they take the smaller of the page and the stored lines.
        con.fontHeight = 0;
        con.visibleLineCount = 0;
        con.visiblePixelWidth = 0;
    }
}

void Con_ToggleConsole()
{
    // Runs on opening and on closing alike, so typed text does not survive a toggle. The width and
    // height are set again from the globals, which is when changes to them take effect.
    Field_Clear(&g_consoleField);
    Con_CancelAutoComplete();
    g_consoleField.widthInPixels = g_console_field_width;
    g_consoleField.charHeight = g_console_char_height;
    g_consoleField.fixedSize = 1;
    con.outputVisible = false;
    // The exclusive or flips just the console's bit and leaves the other key catchers as they are.
    clientUIActives[0].keyCatchers ^= KEYCATCH_CONSOLE;
}

void Con_ToggleConsoleOutput()
{
    con.outputVisible = !con.outputVisible;
}

void Con_Close(int localClientNum)
{
    // Nothing is closed or cleared while the interface is not running.
    if (!clientUIActives[0].isRunning)
        return;
    Field_Clear(&g_consoleField);
    Con_CancelAutoComplete();
    // Empties the on-screen windows as well. The console's own lines are kept and can still be
    // read when it is opened again.
    Con_ClearNotify(localClientNum);
    Con_ClearMiniConsole(localClientNum);
    Con_ClearErrors(localClientNum);
    // Clears the bit instead of flipping it, so closing a console that is already closed does not
    // open it.
    clientUIActives[0].keyCatchers &= ~KEYCATCH_CONSOLE;
}

int Con_IsActive(int localClientNum)
{
    return Key_IsCatcherActive(localClientNum, KEYCATCH_CONSOLE);
}

void Con_PageUp()
{
    // displayLineOffset is the number of lines from the oldest down to the bottom of the view.
    // With 20 visible of 50 lines, a position of 21 would go to 19 and is brought back to 20, the
    // first full page.
    con.displayLineOffset -= 2;
    if (con.displayLineOffset < con.visibleLineCount)
        con.displayLineOffset = std::min(con.consoleWindow.activeLineCount, con.visibleLineCount);
}

void Con_PageDown()
{
    // Stops at the line count, the position at which Con_Linefeed lets the view follow new text.
    con.displayLineOffset = std::min(con.displayLineOffset + 2, con.consoleWindow.activeLineCount);
}

void Con_Top()
{
    con.displayLineOffset = std::min(con.consoleWindow.activeLineCount, con.visibleLineCount);
}

void Con_Bottom()
{
    con.displayLineOffset = con.consoleWindow.activeLineCount;
}

void Con_Clear_f()
{
    Con_ClearMessageWindow(&con.consoleWindow);
    // The pending line is dropped too; otherwise its start would reappear in front of the next
    // print.
    con.lineOffset = 0;
    con.displayLineOffset = 0;
}

void Con_ChatModePublic_f()
{
    // Marks the chat as not for the team before the field opens, then flips the message catcher,
    // so running the command again closes the field.
    playerKeys[0].chat_team = 0;
    field_t& field = playerKeys[0].chatField;
    Field_Clear(&field);
    field.widthInPixels = 588;
    field.charHeight = 14.0f;
    field.fixedSize = 0;
    clientUIActives[0].keyCatchers ^= KEYCATCH_MESSAGE;
}

// ---- message windows ----------------------------------------------------------------------------------

void Con_InitMessageWindow(MessageWindow* msgwnd, Message* messages, MessageLine* lines, char* text,
                           int lineCount, int padding, int textBufSize, int scrollTime, int fadeIn,
                           int fadeOut)
{
    msgwnd->lines = lines;
    msgwnd->messages = messages;
    msgwnd->circularTextBuffer = text;
    msgwnd->textBufSize = textBufSize;
    msgwnd->lineCount = lineCount;
    msgwnd->padding = padding;
    msgwnd->scrollTime = scrollTime;
    msgwnd->fadeIn = fadeIn;
    msgwnd->fadeOut = fadeOut;
    Con_ClearMessageWindow(msgwnd);
}

void Con_InitMessageBuffer()
{
    MessageBuffer& buffer = LocalBuffer();
    for (int window = 0; window < GAMEMSG_WINDOW_COUNT; ++window)
    {
        // The three extra lines are the padding: a window set to 6 lines holds 9, so lines pushed
        // out of the visible 6 still have a place while they fade. The settings are copied into
        // the window here, not read again while drawing.
        Con_InitMessageWindow(
            &buffer.gamemsgWindows[window], buffer.gamemsgMessages[window], buffer.gamemsgLines[window],
            buffer.gamemsgText[window], DvarInt(con_gameMsgWindowLineCount[window], 6) + 3, 3,
            sizeof(buffer.gamemsgText[window]), DvarMsec(con_gameMsgWindowScrollTime[window], 0.25f),
            DvarMsec(con_gameMsgWindowFadeInTime[window], 0.25f),
            DvarMsec(con_gameMsgWindowFadeOutTime[window], 0.5f));
    }
    Con_ResizeMiniConsole(DvarInt(con_miniconlines, 5));
    Con_InitMessageWindow(&buffer.errorWindow, buffer.errorMessages, buffer.errorLines, buffer.errorText,
                          ERROR_LINE_COUNT, 0, sizeof(buffer.errorText), 0, 1, 1);
}

void Con_ClearMessageWindow(MessageWindow* msgwnd)
{
    // Resets the rings without touching the arrays. Old text stays in memory but can no longer be
    // reached, because no line counts as active.
    msgwnd->textBufPos = 0;
    msgwnd->firstLineIndex = 0;
    msgwnd->activeLineCount = 0;
    msgwnd->messageIndex = 0;
}

void Con_ClearNotify(int localClientNum)
{
    (void)localClientNum;
    for (int window = 0; window < GAMEMSG_WINDOW_COUNT; ++window)
        Con_ClearMessageWindow(GameWindow(window));
}

void Con_ClearMiniConsole(int localClientNum)
{
    (void)localClientNum;
    Con_ClearMessageWindow(&LocalBuffer().miniconWindow);
}

void Con_ClearErrors(int localClientNum)
{
    (void)localClientNum;
    Con_ClearMessageWindow(&LocalBuffer().errorWindow);
}

MessageWindow* Con_GetDestWindow(int localClientNum, print_msg_dest_t dest)
{
    (void)localClientNum;
    switch (dest)
    {
    case CON_DEST_CONSOLE:
        return &con.consoleWindow;
    case CON_DEST_MINICON:
        return &LocalBuffer().miniconWindow;
    case CON_DEST_ERROR:
        return &LocalBuffer().errorWindow;
    default:
        // The game windows form one run of destinations, so the window number is the distance from
        // the first. Other values give null, which callers must expect.
        return dest >= CON_DEST_GAME_FIRST && dest <= CON_DEST_GAME_LAST
                   ? GameWindow(dest - CON_DEST_GAME_FIRST)
                   : nullptr;
    }
}

int Con_GetDefaultMsgDuration(print_msg_dest_t dest)
{
    switch (dest)
    {
    case CON_DEST_MINICON:
        return DvarMsec(con_minicontime, 4.0f);
    case CON_DEST_ERROR:
        return DvarMsec(con_errormessagetime, 8.0f);
    default:
        // The range test keeps the array index valid. The console has no time of its own and gets
        // 0.
        if (dest >= CON_DEST_GAME_FIRST && dest <= CON_DEST_GAME_LAST)
            return DvarMsec(con_gameMsgWindowMsgTime[dest - CON_DEST_GAME_FIRST], 5.0f);
        return 0;
    }
}

void Con_UpdateNotifyMessage(int localClientNum, int channel, int duration, int flags)
{
    FedWindow windows[8];
    // The console is left out: its lines are kept as scrollback and need no message with an end
    // time.
    const int count = FedWindows(windows, false);
    for (int i = 0; i < count; ++i)
    {
        if (!Con_IsChannelVisible(windows[i].dest, channel, flags))
            continue;
        // Negative durations count as 0, and 0 selects the default of each window, so one print
        // may last longer in one window than in another.
        int msec = std::max(duration, 0);
        Con_UpdateMessage(localClientNum, windows[i].window,
                          msec ? msec : Con_GetDefaultMsgDuration(windows[i].dest));
    }
}

void Con_UpdateNotifyLine(int localClientNum, int channel, bool lineFeed, int flags)
{
    // Unlike the message update, this includes the console. Without a line feed it refreshes the
    // unfinished line, and with one it makes the line permanent.
    FedWindow windows[8];
    const int count = FedWindows(windows, true);
    for (int i = 0; i < count; ++i)
        if (Con_IsChannelVisible(windows[i].dest, channel, flags))
            Con_UpdateMessageWindowLine(localClientNum, windows[i].window, lineFeed, flags);
}

void Con_UpdateMessage(int localClientNum, MessageWindow* msgwnd, int duration)
{
    // A window of no lines keeps nothing.
    if (msgwnd->lineCount <= 0)
        return;
    // One print takes one message however many lines it wraps into, so those lines start, fade and
    // end together. The ring is as long as the line ring.
    msgwnd->messageIndex = (msgwnd->messageIndex + 1) % msgwnd->lineCount;
    Message& message = msgwnd->messages[msgwnd->messageIndex];
    message.startTime = CL_ServerTime(localClientNum);
    message.endTime = AddTime(message.startTime, duration);
}

void Con_UpdateMessageWindowLine(int localClientNum, MessageWindow* msgwnd, int linefeed, int flags)
{
    if (msgwnd->lineCount <= 0)
        return;
    const int now = CL_ServerTime(localClientNum);
    // The slot just behind the active lines. Until a line feed counts it as active, each further
    // print to the same line rewrites this slot with the longer text.
    MessageLine* line =
        &msgwnd->lines[(msgwnd->firstLineIndex + msgwnd->activeLineCount) % msgwnd->lineCount];
    line->messageIndex = msgwnd->messageIndex;
    line->typingStartTime = 0;
    line->lastTypingSoundTime = 0;
    line->flags = flags;
    // The start is worked out before the text is copied, because it depends on the typed lines
    // already in the window and not on this one.
    line->typingStartTime = GetNextValidPrintTimeForLine(localClientNum, msgwnd, flags);
    Con_CopyCurrentConsoleLineText(msgwnd, line);
    // The end follows from the letters, so it is set once the line holds its text.
    if (line->typingStartTime)
        msgwnd->messages[line->messageIndex].endTime =
            AddTime(line->typingStartTime, PrintTimeTotal(msgwnd, line));
    if (!linefeed)
        return;
    // In a full window the slot just filled is that of the oldest line. Freeing the first line
    // moves the ring on and makes the slot the newest: with 3 slots starting at 0, the first
    // becomes 1 and slot 0 is last.
    if (msgwnd->activeLineCount == msgwnd->lineCount)
        Con_FreeFirstMessageWindowLine(msgwnd);
    ++msgwnd->activeLineCount;
    const int shown = msgwnd->lineCount - msgwnd->padding;
    if (msgwnd->activeLineCount > shown)
    {
        // The newest of the lines beyond the visible number. With 9 slots, 3 of them padding, a
        // seventh active line makes this the oldest one.
        const int idx = (msgwnd->firstLineIndex + msgwnd->activeLineCount - shown - 1) % msgwnd->lineCount;
        Message& message = msgwnd->messages[msgwnd->lines[idx].messageIndex];
        // The end is only brought forward, never put off, so a line already fading goes on as
        // before. It belongs to the message, so other lines of the same print go with it.
        if (message.endTime - now > msgwnd->fadeOut)
            message.endTime = AddTime(now, msgwnd->fadeOut);
    }
}

void Con_TimeJumped(int localClientNum, int serverTime)
{
    FedWindow windows[8];
    MessageBuffer& buffer = LocalBuffer();
    int count = 0;
    windows[count++] = {CON_DEST_CONSOLE, &con.consoleWindow};
    windows[count++] = {CON_DEST_MINICON, &buffer.miniconWindow};
    // Taken in whether or not developer mode is on, so messages stored there earlier also get
    // times that fit the new clock.
    windows[count++] = {CON_DEST_ERROR, &buffer.errorWindow};
    (void)localClientNum;
    for (int window = 0; window < GAMEMSG_WINDOW_COUNT; ++window)
        windows[count++] = {CON_DEST_GAME_FIRST, GameWindow(window)};
    // Only the window pointers matter in this loop, which is why the game windows can all carry
    // the same destination above.
    for (int i = 0; i < count; ++i)
        Con_ResetMessageWindowTimes(windows[i].window, serverTime);
}

// Moves all windows by the same amount, to keep message ages right when the server clock is
// adjusted by a small step.
void Con_TimeNudged(int localClientNum, int serverTimeNudge)
{
    MessageBuffer& buffer = LocalBuffer();
    MessageWindow* windows[] = {&con.consoleWindow, &buffer.miniconWindow, &buffer.errorWindow, GameWindow(0),
                                GameWindow(1),      GameWindow(2),         GameWindow(3)};
    const int now = CL_ServerTime(localClientNum);
    for (MessageWindow* window : windows)
        Con_NudgeMessageWindowTimes(window, serverTimeNudge, now);
}

void Con_ResetMessageWindowTimes(MessageWindow* msgwnd, int serverTime)
{
    for (int i = 0; i < msgwnd->activeLineCount; ++i)
    {
        Message& message =
            msgwnd->messages[msgwnd->lines[(msgwnd->firstLineIndex + i) % msgwnd->lineCount].messageIndex];
        // Each message keeps its full length and begins anew at the given time. Lines that share a
        // message repeat the work without harm, since the second pass finds the same length.
        const int duration = message.endTime - message.startTime;
        message.startTime = serverTime;
        message.endTime = AddTime(serverTime, duration);
    }
}

void Con_NudgeMessageWindowTimes(MessageWindow* msgwnd, int serverTimeNudge, int serverTime)
{
    int previousIndex = -1;
    for (int i = 0; i < msgwnd->activeLineCount; ++i)
    {
        const int messageIndex = msgwnd->lines[(msgwnd->firstLineIndex + i) % msgwnd->lineCount].messageIndex;
        // Lines of one message lie next to each other, so comparing with the last index is enough.
        // Without the test a message of three lines would be moved three times.
        if (messageIndex == previousIndex)
            continue;
        previousIndex = messageIndex;
        Message& message = msgwnd->messages[messageIndex];
        message.startTime = AddTime(message.startTime, serverTimeNudge);
        message.endTime = AddTime(message.endTime, serverTimeNudge);
        if (message.startTime < 0)
        {
            // Shifts the message to start at 0 with its length kept: -200 to 800 becomes 0 to
            // 1000. The end must be changed first, since it needs the old start.
            message.endTime = AddTime(message.endTime, -message.startTime);
            message.startTime = 0;
        }
        if (message.startTime > serverTime)
        {
            // A start in the future would give a negative age. At server time 4500, a message from
            // 5000 to 9000 becomes 4500 to 8500.
            message.endTime = AddTime(message.endTime, serverTime - message.startTime);
            message.startTime = serverTime;
        }
    }
}

void Con_CullFinishedLines(int serverTime, MessageWindow* msgwnd)
{
    // Stops at the first unfinished line, because lines can be freed from the front alone. The
    // count is tested first so that an empty window's stale records are not read.
    while (msgwnd->activeLineCount &&
           serverTime - msgwnd->messages[msgwnd->lines[msgwnd->firstLineIndex].messageIndex].endTime >= 0)
        Con_FreeFirstMessageWindowLine(msgwnd);
}

float Con_GetMessageAlpha(const Message* message, const MessageWindow* msgwnd, int serverTime, bool scrollsIn)
{
    float alpha = 1.0f;
    const int remaining = message->endTime - serverTime;
    // The fade-out is linear: 125 ms left of a fade of 500 gives 0.25. Both drawing functions skip
    // finished messages, so the value does not go below zero.
    if (remaining < msgwnd->fadeOut)
        alpha = static_cast<float>(remaining) / static_cast<float>(msgwnd->fadeOut);
    const int age = serverTime - message->startTime;
    if (scrollsIn && msgwnd->fadeIn < msgwnd->scrollTime)
    {
        if (age < msgwnd->scrollTime)
        {
            // The line stays hidden while the others make room and fades in during the last part
            // of the scroll. With a scroll of 250 and a fade-in of 100 it waits 150, and at an age
            // of 200 it is half visible. When the two times are equal, the plain fade-in below
            // applies.
            const int wait = msgwnd->scrollTime - msgwnd->fadeIn;
            if (age < wait)
                return 0.0f;
            // A fade-in of 0 inside a scroll shows the line at once when its wait is over.
            if (msgwnd->fadeIn > 0)
                alpha = alpha * static_cast<float>(age - wait) / static_cast<float>(msgwnd->fadeIn);
        }
    }
    else if (msgwnd->fadeIn && age < msgwnd->fadeIn)
        alpha = alpha * static_cast<float>(age) / static_cast<float>(msgwnd->fadeIn);
    return alpha;
}

int PrintableCharsCount(const MessageWindow* msgwnd, const MessageLine* line)
{
    const int mask = msgwnd->textBufSize - 1;
    int letters = 0;
    for (int i = 0; i < line->textBufSize;)
    {
        // Goes through the mask because a line may run over the end of the buffer and continue at
        // its start.
        const auto first =
            static_cast<unsigned char>(msgwnd->circularTextBuffer[(line->textBufPos + i) & mask]);
        // For the last letter this reads the newline stored behind the text, which is no digit and
        // so cannot be taken for part of a colour code.
        const auto second =
            static_cast<unsigned char>(msgwnd->circularTextBuffer[(line->textBufPos + i + 1) & mask]);
        int used;
        int trailing;
        SEH_DecodeLetter(first, second, &used, &trailing);
        // A colour code is stepped over as one unit and still counts as a letter: "^1Go" gives 3,
        // so the code takes up one typing step.
        if (first == '^' && second >= '0' && second <= '9')
            used = 2;
        i += used;
        ++letters;
    }
    return letters;
}

int PrintTimeWriteOut(const MessageWindow* msgwnd, const MessageLine* line)
{
    if (!(line->flags & MESSAGE_LINE_TYPEWRITER))
        return 0;
    // 20 letters at 40 ms make 800. The product saturates, as the speed may be set as high as
    // INT_MAX.
    return MulTime(PrintableCharsCount(msgwnd, line), TypewriterSpeed());
}

int PrintTimeTotal(const MessageWindow* msgwnd, const MessageLine* line)
{
    if (!(line->flags & MESSAGE_LINE_TYPEWRITER))
        return 0;
    // The decay waits for the typing to finish. With a decay start of 4000 and a decay of 1000,
    // 150 letters at 40 ms take 6000 and the line lasts 7000, while a short line lasts 5000.
    return AddTime(std::max(PrintTimeWriteOut(msgwnd, line), DvarInt(con_typewriterDecayStartTime, 4000)),
                   DvarInt(con_typewriterDecayDuration, 1000));
}

int GetNextValidPrintTimeForLine(int localClientNum, const MessageWindow* msgwnd, int flags)
{
    // The 0 doubles as the mark of an untyped line: Con_UpdateMessageWindowLine then leaves the
    // message's end time alone.
    if (!(flags & MESSAGE_LINE_TYPEWRITER))
        return 0;
    int start = AddTime(CL_ServerTime(localClientNum), TYPEWRITER_PRINT_DELAY);
    const int idx = LatestActiveTypewrittenLineIdx(msgwnd);
    if (idx >= 0)
    {
        const MessageLine& previous = msgwnd->lines[idx];
        // Lines are typed one after another. At time 1000 the earliest start is 1250, but if the
        // previous line starts at 1250 with 10 letters at 40 ms it is done at 1650, so this one
        // starts at 1800.
        start =
            std::max(start, AddTime(AddTime(previous.typingStartTime, PrintTimeWriteOut(msgwnd, &previous)),
                                    TYPEWRITER_LINE_GAP));
    }
    return start;
}

void Con_DrawMessageWindow(int localClientNum, MessageWindow* msgwnd, int x, int y, int charHeight,
                           int horzAlign, int vertAlign, Font_s* font, const float* color, int textStyle,
                           float msgwndScale, msgwnd_mode_t mode, int textAlignMode)
{
    if (CL_ShouldntDrawMessageWindow(localClientNum) || msgwnd->lineCount <= 0)
        return;
    const WindowDraw d = {localClientNum, msgwnd, x,         charHeight,  horzAlign,    vertAlign,
                          font,           color,  textStyle, msgwndScale, textAlignMode};
    // The four modes come down to two choices: which end of the list sits at the anchor, and
    // whether the rows then run up or down the screen.
    switch (mode)
    {
    case MWM_BOTTOMUP_ALIGN_BOTTOM:
        Con_DrawMessageWindowNewToOld(d, y, true);
        break;
    case MWM_TOPDOWN_ALIGN_TOP:
        Con_DrawMessageWindowNewToOld(d, y, false);
        break;
    case MWM_TOPDOWN_ALIGN_BOTTOM:
        Con_DrawMessageWindowOldToNew(d, y, true);
        break;
    default:
        Con_DrawMessageWindowOldToNew(d, y, false);
        break;
    }
}

void Con_DrawGameMessageWindow(int localClientNum, int windowIndex, int xPos, int yPos, int horzAlign,
                               int vertAlign, Font_s* font, float fontScale, const float* color,
                               int textStyle, int textAlignMode, msgwnd_mode_t mode)
{
    // Has to come before GameWindow below, which does not check its index.
    if (!Con_IsValidGameMessageWindow(windowIndex))
        return;
    // The client game keeps its pause in the variable the client pauses, "cl_paused": no variable by the
    // name of the client game's handle exists, and looking for one drew the windows on while paused
    // whenever "cg_drawpaused" was off. Paused, no window draws, whatever "cg_drawpaused" says.
    static DvarKeptLookup paused{"cl_paused"};
    if (Dvar_IntValue(Dvar_FindVarKept(&paused)))
        return;
    // Back from a text scale to a row height on the scale of 48: 0.25 gives 12.
    const int charHeight = static_cast<int>(floorf(0.5f + 48.0f * fontScale));
    // The screen is never split, so the window's split-screen scale does not apply.
    Con_DrawMessageWindow(localClientNum, GameWindow(windowIndex), xPos, yPos, charHeight, horzAlign,
                          vertAlign, font, color, textStyle, 1.0f, mode, textAlignMode);
}

void Con_DrawMiniConsole(int localClientNum, int xPos, int yPos, float alpha)
{
    MessageWindow& minicon = LocalBuffer().miniconWindow;
    const int lines = std::clamp(DvarInt(con_miniconlines, 5), 0, MINICON_LINE_COUNT);
    // The setting is compared at each draw, so a change takes effect at the next frame, at the
    // price of the messages then on show.
    if (lines != minicon.lineCount)
        Con_ResizeMiniConsole(lines);
    const float color[4] = {1.0f, 1.0f, 1.0f, alpha};
    // The oldest line is drawn at yPos and newer ones below it. The alignment value 4 lowers each
    // line by its text height, since without it yPos would not be the top of the text.
    Con_DrawMessageWindow(localClientNum, &minicon, xPos, yPos, 12, SCRPLACE_SAFE_MIN, SCRPLACE_SAFE_MIN,
                          UI_GetFontHandle(&scrPlaceView[0], 0, 1.0f), color, 3, 1.0f, MWM_BOTTOMUP_ALIGN_TOP,
                          4);
}

void Con_DrawErrors(int localClientNum, int xPos, int yPos, float alpha)
{
    const float color[4] = {1.0f, 1.0f, 1.0f, alpha};
    Con_DrawMessageWindow(localClientNum, &LocalBuffer().errorWindow, xPos, yPos, 20, SCRPLACE_SAFE_MIN,
                          SCRPLACE_SAFE_MIN, UI_GetFontHandle(&scrPlaceView[0], 0, 1.0f), color, 3, 1.0f,
                          MWM_BOTTOMUP_ALIGN_TOP, 4);
}

bool Con_IsValidGameMessageWindow(int index)
{
    // The cast turns a negative index into a very large number, so one comparison covers both ends
    // of the range.
    return static_cast<unsigned int>(index) < GAMEMSG_WINDOW_COUNT;
}

bool Con_IsGameMessageWindowActive(int localClientNum, int windowIndex)
{
    (void)localClientNum;
    // Counts lines not yet culled. As drawing does the culling, a window that has not been drawn
    // for a while can still report lines whose time is over.
    return Con_IsValidGameMessageWindow(windowIndex) && GameWindow(windowIndex)->activeLineCount > 0;
}

bool CL_ShouldntDrawMessageWindow(int localClientNum)
{
    // An open menu hides the message windows unless it has asked for the HUD to stay visible.
    return Key_IsCatcherActive(localClientNum, KEYCATCH_UI) && !clientUIActives[0].displayHUDWithKeycatchUI;
}

void CL_PlayTextFXPulseSounds(int localClientNum, int currentTime, int strLength, int fxBirthTime,
                              int fxLetterTime, int fxDecayStartTime, int* soundTimeKeeper)
{
    // In 64 bits: the times come from scripts and messages, and their differences may not fit an int.
    const int64_t elapsed = static_cast<int64_t>(currentTime) - fxBirthTime;
    // The text is not due yet, so there is neither a letter nor a decay to sound.
    if (elapsed < 0)
        return;
    // The keeper belongs to the caller and holds the time of the last sound. It must be kept from
    // call to call, as it is the one record of what has already been played.
    const int64_t last = static_cast<int64_t>(*soundTimeKeeper) - fxBirthTime;
    const int typeout = MulTime(strLength, fxLetterTime);
    // The decay cannot begin before the last letter is typed, even if its start time is set
    // earlier.
    const int64_t decay = std::max(fxDecayStartTime, typeout);
    if (elapsed > decay)
    {
        // Sounds once per text: the keeper is then set to a time past the decay start, so later
        // calls fail this test. Born at 1000 with a decay at 2000, a call at 3016 plays and leaves
        // the last sound at 2016.
        if (last < decay)
        {
            SND_PlayLocalSoundAliasByName(localClientNum, "ui_pulse_text_delete", SASYS_CGAME);
            *soundTimeKeeper = currentTime;
        }
        return;
    }
    // Letters typed at no speed appear at once: there is no letter to sound.
    if (fxLetterTime <= 0 || elapsed >= typeout)
        return;
    // Compares the last sound with the start of the current letter step. At 50 ms a letter and 130
    // elapsed the step began at 100, so a last sound at 60 allows a new one and one at 110 does
    // not.
    if (last < (elapsed / fxLetterTime) * fxLetterTime)
    {
        SND_PlayLocalSoundAliasByName(localClientNum, "ui_pulse_text_type", SASYS_CGAME);
        *soundTimeKeeper = currentTime;
    }
}
