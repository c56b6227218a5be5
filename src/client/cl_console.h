// The console: its record with the scroll-back and the other message windows of local client 0, the
// print channels' filters, the edit line with its history and completion, and the drawing of it all.
#pragma once

#include <string>

#include "client/client.h"

struct ScreenPlacement;
struct Font_s;

// ---- message windows -----------------------------------------------------------------------------------

// Milliseconds of the client's server clock between which a message shows.
struct Message
{
    int startTime;
    int endTime;
};

struct MessageLine
{
    int messageIndex; // slot in the window's messages
    int textBufPos;   // start of the text in the window's text ring
    int textBufSize;  // length of the text
    int typingStartTime;
    int lastTypingSoundTime;
    int flags; // MESSAGE_LINE_* bits
};

struct MessageWindow
{
    MessageLine* lines;
    Message* messages;
    char* circularTextBuffer;
    int textBufSize; // a power of two: positions wrap by masking
    int lineCount;
    int padding; // lines kept free for old lines scrolling out
    int scrollTime;
    int fadeIn;
    int fadeOut;
    int textBufPos;     // next free position in the text ring
    int firstLineIndex; // ring index of the oldest active line
    int activeLineCount;
    int messageIndex; // ring index of the newest message
};

constexpr int GAMEMSG_WINDOW_COUNT = 4;
constexpr int GAMEMSG_LINE_COUNT = 12;
constexpr int MINICON_LINE_COUNT = 100;
constexpr int ERROR_LINE_COUNT = 5;

struct MessageBuffer
{
    char gamemsgText[GAMEMSG_WINDOW_COUNT][2048];
    MessageWindow gamemsgWindows[GAMEMSG_WINDOW_COUNT];
    MessageLine gamemsgLines[GAMEMSG_WINDOW_COUNT][GAMEMSG_LINE_COUNT];
    Message gamemsgMessages[GAMEMSG_WINDOW_COUNT][GAMEMSG_LINE_COUNT];
    char miniconText[4096];
    MessageWindow miniconWindow;
    MessageLine miniconLines[MINICON_LINE_COUNT];
    Message miniconMessages[MINICON_LINE_COUNT];
    char errorText[1024];
    MessageWindow errorWindow;
    MessageLine errorLines[ERROR_LINE_COUNT];
    Message errorMessages[ERROR_LINE_COUNT];
};

// Line flags, which share the print flags' bits.
constexpr int MESSAGE_LINE_TYPEWRITER = 0x1;
constexpr int MESSAGE_LINE_OBJECTIVE_UPDATED = 0x2;
constexpr int MESSAGE_LINE_OBJECTIVE_COMPLETED = 0x4;
constexpr int MESSAGE_LINE_OBJECTIVE_FAILED = 0x8;
constexpr int MESSAGE_LINE_CHECKPOINT = 0x10;
constexpr int MESSAGE_LINE_GLOW = 0x20;  // without the typewriter bit: the subtitle style
constexpr int MESSAGE_LINE_PULSE = 0x40; // with the typewriter bit: the pulse effect
// The message kind of a print (0 normal, 2 warning, 3 error) in bits 5 .. 9.
constexpr int PRINT_KIND_SHIFT = 5;
constexpr int PRINT_KIND_MASK = 0x1F;

enum msgwnd_mode_t
{
    MWM_BOTTOMUP_ALIGN_TOP = 0,
    MWM_BOTTOMUP_ALIGN_BOTTOM = 1,
    MWM_TOPDOWN_ALIGN_TOP = 2,
    MWM_TOPDOWN_ALIGN_BOTTOM = 3,
};

// ---- the console record ---------------------------------------------------------------------------------

constexpr int CON_LINE_COUNT = 1024;
constexpr int CON_TEXT_SIZE = 32768;
constexpr int CON_TEMP_LINE_SIZE = 512;

struct Console
{
    int initialized;
    MessageWindow consoleWindow;
    MessageLine consoleLines[CON_LINE_COUNT];
    Message consoleMessages[CON_LINE_COUNT];
    char consoleText[CON_TEXT_SIZE];
    char textTempLine[CON_TEMP_LINE_SIZE];
    unsigned int lineOffset;
    int displayLineOffset; // one past the last shown line, counted from the oldest active line
    int prevChannel;
    bool outputVisible;
    int fontHeight;
    int visibleLineCount;
    int visiblePixelWidth;
    float screenMin[2];
    float screenMax[2];
    MessageBuffer messageBuffer[1];
    float color[4];
};

extern Console con;
extern const dvar_s* con_restricted;
extern const dvar_s* con_matchPrefixOnly;
extern int g_console_field_width;
extern float g_console_char_height;

// ---- printing (the console buffer) ----------------------------------------------------------------------

char CL_ConsolePrint_AddLine(int localClientNum, int channel, const char* txt, int duration, int pixelWidth,
                             char color, int flags);
void Con_Linefeed(int localClientNum, int channel, int flags);
void CL_SubtitlePrint(int localClientNum, const char* text, int duration, int lineWidth);
void Con_Init();
void Con_OneTimeInit();
void Con_InitClientAssets();
void Con_ShutdownClientAssets();
void Con_CheckResize();
void Con_ToggleConsole();
void Con_ToggleConsoleOutput();
void Con_Close(int localClientNum);
void Con_PageUp();
void Con_PageDown();
void Con_Top();
void Con_Bottom();
void Con_Clear_f();
void Con_ChatModePublic_f();

// ---- message windows ----------------------------------------------------------------------------------

void Con_InitMessageWindow(MessageWindow* msgwnd, Message* messages, MessageLine* lines, char* text,
                           int lineCount, int padding, int textBufSize, int scrollTime, int fadeIn,
                           int fadeOut);
void Con_InitMessageBuffer();
void Con_ClearMessageWindow(MessageWindow* msgwnd);
void Con_ClearNotify(int localClientNum);
void Con_ClearMiniConsole(int localClientNum);
void Con_ClearErrors(int localClientNum);
MessageWindow* Con_GetDestWindow(int localClientNum, print_msg_dest_t dest);
int Con_GetDefaultMsgDuration(print_msg_dest_t dest);
void Con_UpdateNotifyMessage(int localClientNum, int channel, int duration, int flags);
void Con_UpdateNotifyLine(int localClientNum, int channel, bool lineFeed, int flags);
void Con_UpdateMessage(int localClientNum, MessageWindow* msgwnd, int duration);
void Con_UpdateMessageWindowLine(int localClientNum, MessageWindow* msgwnd, int linefeed, int flags);
void Con_TimeJumped(int localClientNum, int serverTime);
void Con_TimeNudged(int localClientNum, int serverTimeNudge);
void Con_ResetMessageWindowTimes(MessageWindow* msgwnd, int serverTime);
void Con_NudgeMessageWindowTimes(MessageWindow* msgwnd, int serverTimeNudge, int serverTime);
void Con_CullFinishedLines(int serverTime, MessageWindow* msgwnd);
float Con_GetMessageAlpha(const Message* message, const MessageWindow* msgwnd, int serverTime,
                          bool scrollsIn);
int PrintableCharsCount(const MessageWindow* msgwnd, const MessageLine* line);
int PrintTimeWriteOut(const MessageWindow* msgwnd, const MessageLine* line);
int PrintTimeTotal(const MessageWindow* msgwnd, const MessageLine* line);
int GetNextValidPrintTimeForLine(int localClientNum, const MessageWindow* msgwnd, int flags);
void Con_DrawMessageWindow(int localClientNum, MessageWindow* msgwnd, int x, int y, int charHeight,
                           int horzAlign, int vertAlign, Font_s* font, const float* color, int textStyle,
                           float msgwndScale, msgwnd_mode_t mode, int textAlignMode);
void Con_DrawGameMessageWindow(int localClientNum, int windowIndex, int xPos, int yPos, int horzAlign,
                               int vertAlign, Font_s* font, float fontScale, const float* color,
                               int textStyle, int textAlignMode, msgwnd_mode_t mode);
void Con_DrawMiniConsole(int localClientNum, int xPos, int yPos, float alpha);
void Con_DrawErrors(int localClientNum, int xPos, int yPos, float alpha);
bool Con_IsValidGameMessageWindow(int index);
bool Con_IsGameMessageWindowActive(int localClientNum, int windowIndex);
bool CL_ShouldntDrawMessageWindow(int localClientNum);
void CL_PlayTextFXPulseSounds(int localClientNum, int currentTime, int strLength, int fxBirthTime,
                              int fxLetterTime, int fxDecayStartTime, int* soundTimeKeeper);

// ---- channels and filters ------------------------------------------------------------------------------

void Con_CloseChannelInternal(int channel);
// The name of an open channel, or of a built-in one before the channels are opened; null otherwise.
const char* Con_ChannelName(int channel);
void Con_FilterShowChannel(print_msg_dest_t dest, const char* channelName, bool show);
void Con_InitChannelsForDestFromList(print_msg_dest_t dest, const char* channelNames);
void Con_InitGameMsgChannels();

// ---- the edit line and completion ----------------------------------------------------------------------

constexpr int COMMAND_HISTORY = 32;
extern field_t g_consoleField;
extern field_t historyEditLines[COMMAND_HISTORY];
extern int nextHistoryLine;
extern int historyLine;
extern int con_inputMaxMatchesShown;
extern bool con_ignoreMatchPrefixOnly;

// One key of a local client: held state and its three bindings (empty when unbound).
struct KeyState
{
    int down;
    int repeats; // down events since the press (1 for the press itself); 0 while up
    std::string binding;
    std::string binding2;
    std::string twistbinding;
};

enum LocSelInputState
{
    LOC_SEL_INPUT_NONE = 0,
    LOC_SEL_INPUT_CONFIRM = 1,
    LOC_SEL_INPUT_REGROUP = 2,
    LOC_SEL_INPUT_DEFEND = 3,
    LOC_SEL_INPUT_SQUAD_CANCEL = 4,
    LOC_SEL_INPUT_CANCEL = 5,
};

// The key state of a local client: the chat line, the keys with their bindings and the last
// location-selection input.
struct PlayerKeyState
{
    field_t chatField;
    int chat_team;
    int overstrikeMode;
    int anyKeyDown; // number of keys held
    KeyState keys[256];
    LocSelInputState locSelInputState;
};
extern PlayerKeyState playerKeys[1];

bool Field_KeyDownEvent(int localClientNum, const ScreenPlacement* scrPlace, field_t* edit, int key);
bool Field_CharEvent(int localClientNum, const ScreenPlacement* scrPlace, field_t* edit, int ch);
bool Field_Paste(int localClientNum, const ScreenPlacement* scrPlace, field_t* edit);
void Field_AdjustScroll(const ScreenPlacement* scrPlace, field_t* edit);
void Field_Draw(int localClientNum, field_t* edit, int x, int y, int horzAlign, int vertAlign);
void Field_DrawTextOverride(int localClientNum, const field_t* edit, int x, int y, int horzAlign,
                            int vertAlign, const char* str, int drawLen, int cursorPos);
void Console_Key(int localClientNum, int key);
void CL_ConsoleCharEvent(int localClientNum, int ch);
void Message_Key(int localClientNum, int key);
void CompleteCommand();
bool Console_IsRconCmd(const char* text);
bool Console_IsClientDisconnected();

// ---- drawing and the auto-complete display
// -----------------------------------------------------------------

void Con_DrawConsole(int localClientNum);
void Con_DrawSolidConsole(int localClientNum);
void Con_DrawInput(int localClientNum);
bool Con_CycleAutoComplete(int step);
bool Con_HasActiveAutoComplete();
bool Con_CommitToAutoComplete();
bool Con_CancelAutoComplete();
void Con_AllowAutoCompleteCycling(bool isAllowed);
bool Con_HasTooManyMatchesToShow();
bool Con_IsAutoCompleteMatch(const char* query, const char* matchToText, int matchTextLen);
void Con_AutoCompleteFromList(const char** strings, unsigned int stringCount, const char* prefix,
                              char* completed, unsigned int sizeofCompleted);
const char* Con_TokenizeInput();
bool Con_AnySpaceAfterCommand();
bool Con_IsDvarCommand(const char* cmd);
void ConDraw_Box(float x, float y, float w, float h, const float* color);
const char* Con_GetVersionString();

// The few services of the screen update, the client's drawing glue and its connection that the console
// uses.
void SCR_DrawSmallStringExt(int x, int y, const char* string, const float* setColor);
void CL_DrawTextWithCursor(const ScreenPlacement* scrPlace, const char* text, int maxChars, Font_s* font,
                           float x, float y, int horzAlign, int vertAlign, float xScale, float yScale,
                           const float* color, int style, int cursorPos, char cursor);
void CL_AddReliableCommand(int localClientNum, const char* cmd);
