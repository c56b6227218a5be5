// The local client's keys: names, the three bindings of every key and their console commands, the key
// catchers, the dispatch of key and character events, and the lookups of menus, HUD and scripts.
#include "client/cl_bindings.h"

#include "client/cl_console.h"
#include "client/cl_input.h"
#include "client/cl_main.h"
#include "client/cl_scrn.h"
#include "client/cl_scrplace.h"
#include "client/cl_ui.h"
#include "client/client.h"
#include "core/cmd.h"
#include "core/com_print.h"
#include "core/common.h"
#include "core/dvar.h"
#include "core/kx_glue.h"
#include "core/localization.h"
#include "core/q_shared.h"
#include "platform/gestures.h"
#include "ui/ui.h"
#include "ui/ui_menus.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

namespace
{
// One row of the name table. Both walks over the table, FindKeyName and Key_StringToKeynum, run
// until they meet a null name, so the closing row has to stay last.
struct keyname_t
{
    const char* name;
    int keynum;
};

// Searched in order: a key with two names is named by the first (182 is "WII_HOME", 1 "BUTTON_A").
const keyname_t keynames[] = {
    {"TAB", 9},
    {"ENTER", 13},
    {"ESCAPE", 27},
    {"SPACE", 32},
    {"BACKSPACE", 127},
    {"UPARROW", 154},
    {"DOWNARROW", 155},
    {"LEFTARROW", 156},
    {"RIGHTARROW", 157},
    {"ALT", 158},
    {"CTRL", 159},
    {"SHIFT", 160},
    {"CAPSLOCK", 151},
    {"F1", 167},
    {"F2", 168},
    {"F3", 169},
    {"F4", 170},
    {"F5", 171},
    {"F6", 172},
    {"F7", 173},
    {"F8", 174},
    {"F9", 175},
    {"F10", 176},
    {"F11", 177},
    {"F12", 178},
    {"INS", 161},
    {"DEL", 162},
    {"PGDN", 163},
    {"PGUP", 164},
    {"HOME", 165},
    {"END", 166},
    {"MOUSE1", 200},
    {"MOUSE2", 201},
    {"MOUSE3", 202},
    {"MOUSE4", 203},
    {"MOUSE5", 204},
    {"MWHEELUP", 206},
    {"MWHEELDOWN", 205},
    {"BUTTON_A", 1},
    {"BUTTON_B", 2},
    {"BUTTON_X", 3},
    {"BUTTON_Y", 4},
    {"BUTTON_LSHLDR", 5},
    {"BUTTON_RSHLDR", 6},
    {"BUTTON_START", 14},
    {"BUTTON_BACK", 15},
    {"BUTTON_LSTICK", 16},
    {"BUTTON_RSTICK", 17},
    {"BUTTON_RTRIG", 19},
    {"BUTTON_LTRIG", 18},
    {"DPAD_UP", 20},
    {"DPAD_DOWN", 21},
    {"DPAD_LEFT", 22},
    {"DPAD_RIGHT", 23},
    {"APAD_UP", 28},
    {"APAD_DOWN", 29},
    {"APAD_LEFT", 30},
    {"APAD_RIGHT", 31},
    {"WII_DPAD_UP", 20},
    {"WII_DPAD_DOWN", 21},
    {"WII_DPAD_LEFT", 22},
    {"WII_DPAD_RIGHT", 23},
    {"WII_A", 1},
    {"WII_B", 19},
    {"WII_MINUS", 2},
    {"WII_PLUS", 14},
    {"WII_1", 4},
    {"WII_2", 3},
    {"WII_C", 17},
    {"WII_Z", 18},
    {"WII_HOME", 182},
    {"WII_A_ALT", 33},
    {"WII_B_ALT", 34},
    {"WII_C_ALT", 35},
    {"WII_Z_ALT", 36},
    {"WII_1_ALT", 38},
    {"WII_2_ALT", 37},
    {"WII_PLUS_ALT", 39},
    {"WII_MINUS_ALT", 40},
    {"WII_DPAD_LEFT_ALT", 41},
    {"WII_DPAD_RIGHT_ALT", 42},
    {"AUX1", 207},
    {"AUX2", 208},
    {"AUX3", 209},
    {"AUX4", 210},
    {"AUX5", 211},
    {"AUX6", 212},
    {"AUX7", 213},
    {"AUX8", 214},
    {"AUX9", 215},
    {"AUX10", 216},
    {"AUX11", 217},
    {"AUX12", 218},
    {"AUX13", 219},
    {"AUX14", 220},
    {"AUX15", 221},
    {"AUX16", 222},
    {"KP_HOME", 182},
    {"KP_UPARROW", 183},
    {"KP_PGUP", 184},
    {"KP_LEFTARROW", 185},
    {"KP_5", 186},
    {"KP_RIGHTARROW", 187},
    {"KP_END", 188},
    {"KP_DOWNARROW", 189},
    {"KP_PGDN", 190},
    {"KP_ENTER", 191},
    {"KP_INS", 192},
    {"KP_DEL", 193},
    {"KP_SLASH", 194},
    {"KP_MINUS", 195},
    {"KP_PLUS", 196},
    {"KP_NUMLOCK", 197},
    {"KP_STAR", 198},
    {"KP_EQUALS", 199},
    {"PAUSE", 153},
    {"SEMICOLON", 59},
    {"COMMAND", 150},
    {"181", 128},
    {"191", 129},
    {"223", 130},
    {"224", 131},
    {"225", 132},
    {"228", 133},
    {"229", 134},
    {"230", 135},
    {"231", 136},
    {"232", 137},
    {"233", 138},
    {"236", 139},
    {"241", 140},
    {"242", 141},
    {"243", 142},
    {"246", 143},
    {"248", 144},
    {"249", 145},
    {"250", 146},
    {"252", 147},
    {nullptr, 0},
};
// Holds the table to 138 names plus the closing row, so a row added or dropped by accident stops
// the build.
static_assert(std::size(keynames) == 138 + 1);

// Keys 128 to 147 are the accented characters; the display table names them by their Latin-1 byte.
constexpr int K_FIRST_ACCENTED = 128;
constexpr int K_LAST_ACCENTED = 147;
// Indexed by key number minus 128 and kept in the order of the keys: key 133 is entry 5, 0xE4. The
// same keys are called "181" to "252" in keynames, which are these bytes in decimal.
const unsigned char accentedLatin1[] = {0xB5, 0xBF, 0xDF, 0xE0, 0xE1, 0xE4, 0xE5, 0xE6, 0xE7, 0xE8,
                                        0xE9, 0xEC, 0xF1, 0xF2, 0xF3, 0xF6, 0xF8, 0xF9, 0xFA, 0xFC};
// One byte for each accented key, so the lookup in Key_KeynumToString can't run past the end.
static_assert(std::size(accentedLatin1) == K_LAST_ACCENTED - K_FIRST_ACCENTED + 1);

// The number row of a French keyboard, Latin-1.
const char* const frenchNumberKeysMap[10] = {"\xE0", "&", "\xE9", "\"", "'", "(", "-", "\xE8", "_", "\xE7"};

constexpr int LANGUAGE_FRENCH = 1;
// ASCII codes of the console key without and with Shift. CL_KeyEvent returns on both before it
// gets to the bindings, and CL_CharEvent drops both, so the console key isn't typed into the
// console it opens.
constexpr int K_GRAVE = 96;
constexpr int K_TILDE = 126;

// Storage handed to Cmd_AddCommandInternal by CL_InitKeyCommands, one object per command. It is
// static so that it outlives that call.
cmd_function_s Key_Bind_f_VAR;
cmd_function_s Key_Bind2_f_VAR;
cmd_function_s Key_TwistBind_f_VAR;
cmd_function_s Key_Unbind_f_VAR;
cmd_function_s Key_Unbind2_f_VAR;
cmd_function_s Key_Unbindall_f_VAR;
cmd_function_s Key_Bindlist_f_VAR;

// All local clients share the one set of keys in playerKeys[0]. The mask only keeps the index
// inside the 256 entries: 300 would quietly give key 44, so check with IsKeyNum first where the
// number comes from outside.
KeyState& Key(int localClientNum, int keynum)
{
    return playerKeys[0].keys[keynum & 0xFF];
}

bool IsKeyNum(int keynum)
{
    return keynum >= 0 && keynum < 256;
}

// With skipWii the "WII_" names are passed over and the next name of the same key is taken: 182
// gives "KP_HOME" instead of "WII_HOME". A key that has only a "WII_" name, such as 33, then gives
// nullptr.
const keyname_t* FindKeyName(int keynum, bool skipWii)
{
    for (const keyname_t* kn = keynames; kn->name; ++kn)
        if (kn->keynum == keynum && !(skipWii && std::strncmp(kn->name, "WII_", 4) == 0))
            return kn;
    return nullptr;
}

// Reads lower-case digits, the form that "0x%02x" in Key_KeynumToString writes. Any other
// character counts as 0.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return 0;
}

// The remote button that a second-player key stands for.
int FirstRemoteButton(int keynum)
{
    // In the order of the second player's keys, which keynames lists as 33 to 42. Key 37,
    // "WII_2_ALT", is entry 4 and gives 3, "WII_2". A new key in that range needs its entry here
    // at the same place.
    static const int map[] = {1, 19, 17, 18, 3, 4, 14, 2, 22, 23};
    if (keynum >= K_BUTTON_A_ALT && keynum <= K_DPAD_RIGHT_ALT)
        return map[keynum - K_BUTTON_A_ALT];
    return keynum;
}

// Queues a binding's press or release line. A "+" binding gets the key and time so that its button
// knows which key holds it and for how long.
void QueueBinding(int localClientNum, const std::string& binding, int key, unsigned int time, bool down)
{
    // The 32 extra characters hold the key number, the time, the spaces and the newline that
    // follow a binding of full length.
    char line[KEY_BINDING_MAX_CHARS + 32];
    // With key 19 at time 5000, "+attack" becomes "+attack 19 5000" on the press and "-attack 19
    // 5000" on the release. The binding must not be empty, since an empty one would queue a bare
    // newline on a press; CL_KeyEvent checks this before each call.
    if (binding[0] == '+')
    {
        if (down)
            std::snprintf(line, sizeof(line), "%s %i %i\n", binding.c_str(), key, time);
        else
            std::snprintf(line, sizeof(line), "-%s %i %i\n", binding.c_str() + 1, key, time);
        Cbuf_AddText(localClientNum, line);
    }
    else if (down)
    {
        // A binding without "+" runs once on the press. Its release queues nothing, so callers may
        // pass releases of any binding.
        std::snprintf(line, sizeof(line), "%s\n", binding.c_str());
        Cbuf_AddText(localClientNum, line);
    }
}

void PrintUnknownKey(const char* name)
{
    Com_Printf(CON_CHANNEL_DONT_FILTER, "\"%s\" isn't a valid key\n", name);
}

// The words from argument 2 on, joined with single spaces; false (with a print) when they do not fit.
bool JoinBindingWords(char* out, size_t size)
{
    const int argc = Cmd_Argc();
    // With several words, one that holds a space gets its quotes back, so that it is still one
    // word when the binding is run. A single word is the whole command already and is stored bare.
    const bool quote = argc > 3;
    size_t len = 0;
    out[0] = '\0';
    for (int i = 2; i < argc; ++i)
    {
        const char* word = Cmd_Argv(i);
        const bool wrap = quote && std::strchr(word, ' ');
        // The word, its two quotes if wrapped, and the space before all but the first. For say
        // "hello there" this is 3, then 11 + 2 + 1 = 14, together the 17 characters written.
        const size_t need = std::strlen(word) + (wrap ? 2 : 0) + (i > 2 ? 1 : 0);
        // Equality fails too, because the terminator needs the last byte. With the buffer of
        // BindCommand exactly KEY_BINDING_MAX_CHARS characters fit. On failure the words joined so
        // far stay in out, so the caller must not use it.
        if (len + need >= size)
        {
            Com_Printf(CON_CHANNEL_DONT_FILTER, "\"%s\" binding is too long (limit is %i characters)\n",
                       Cmd_Argv(1), static_cast<int>(size - 1));
            return false;
        }
        std::snprintf(out + len, size - len, "%s%s%s%s", i > 2 ? " " : "", wrap ? "\"" : "", word,
                      wrap ? "\"" : "");
        len += need;
    }
    return true;
}

// The key of argument 1 lower-cased, or -1 with the print.
int ArgumentKey()
{
    int keynum = Key_StringToKeynum(Cmd_Argv(1));
    if (keynum == -1)
    {
        PrintUnknownKey(Cmd_Argv(1));
        return -1;
    }
    // "bind A" and "bind a" mean the same key: 65 becomes 97. The named keys in the table have no
    // numbers in the range of the capital letters, so they pass unchanged. The range check comes
    // first because tolower is only defined for byte values and EOF.
    if (IsKeyNum(keynum))
        keynum = std::tolower(keynum);
    return keynum;
}

void BindCommand(const char* usage, int bindNum, bool twist)
{
    if (Cmd_Argc() < 2)
    {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "%s", usage);
        return;
    }
    const int keynum = ArgumentKey();
    if (keynum == -1)
        return;
    // A key without a command is a question: it prints the current binding and changes nothing.
    if (Cmd_Argc() == 2)
    {
        const char* binding = Key_GetBinding(0, keynum, bindNum, twist);
        if (!binding)
            Com_Printf(CON_CHANNEL_DONT_FILTER, "\"%s\" is not bound\n", Cmd_Argv(1));
        else if (bindNum == 1 && !twist)
            Com_Printf(CON_CHANNEL_DONT_FILTER, "\"%s\" bind2 = \"%s\"\n", Cmd_Argv(1), binding);
        else
            Com_Printf(CON_CHANNEL_DONT_FILTER, "\"%s\" = \"%s\"\n", Cmd_Argv(1), binding);
        return;
    }
    char text[KEY_BINDING_MAX_CHARS + 1];
    // A command that is too long leaves the old binding as it was; JoinBindingWords has printed
    // the reason.
    if (JoinBindingWords(text, sizeof(text)))
        Key_SetBinding(0, keynum, text, bindNum, twist);
}

void Key_Bind_f()
{
    BindCommand("bind <key> [command] : attach a command to a key\n", 0, false);
}

void Key_Bind2_f()
{
    BindCommand("bind2 <key> [command2]: attach a command to a key\n", 1, false);
}

void Key_TwistBind_f()
{
    BindCommand("twistbind <key> [command] : attach a command to a key with wiimote twist\n", 0, true);
}

// "unbind2" clears the second binding alone, while "unbind" clears all three, the twist binding
// included.
void UnbindCommand(const char* usage, bool onlySecond)
{
    if (Cmd_Argc() != 2)
    {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "%s", usage);
        return;
    }
    const int keynum = ArgumentKey();
    if (keynum == -1)
        return;
    Key_SetBinding(0, keynum, "", 1, false);
    if (onlySecond)
        return;
    KeyState& key = Key(0, keynum);
    key.binding.clear();
    key.twistbinding.clear();
}

void Key_Unbind_f()
{
    UnbindCommand("unbind <key> : remove commands from a key\n", false);
}

void Key_Unbind2_f()
{
    UnbindCommand("unbind2 <key> : remove commands from a key\n", true);
}

void Key_Unbindall_f()
{
    for (KeyState& key : playerKeys[0].keys)
    {
        key.binding.clear();
        key.binding2.clear();
        key.twistbinding.clear();
    }
}

// Lists first bindings only. The names are untranslated, so they can be typed back into "bind":
// the letter a, which has no table name, is listed as 0x61, and Key_StringToKeynum reads that as
// 97 again.
void Key_Bindlist_f()
{
    char name[32];
    for (int i = 0; i < 256; ++i)
    {
        const KeyState& key = playerKeys[0].keys[i];
        if (!key.binding.empty())
            Com_Printf(CON_CHANNEL_DONT_FILTER, "%s \"%s\"\n", Key_KeynumToString(i, 0, name, sizeof(name)),
                       key.binding.c_str());
    }
}

// Counts the press events of a held key in repeats, and the held keys in anyKeyDown. Three presses
// without a release give repeats 3 but raise anyKeyDown once. CL_KeyEvent tells a first press from
// a repeat by this count.
void KeyDownUpCount(PlayerKeyState& keys, KeyState& key, int down)
{
    key.down = down;
    if (down)
    {
        if (++key.repeats == 1)
            ++keys.anyKeyDown;
    }
    else
    {
        key.repeats = 0;
        // A release can arrive without a counted press, for example after Key_ClearStates has
        // zeroed the count, so it is held at 0.
        if (--keys.anyKeyDown < 0)
            keys.anyKeyDown = 0;
    }
}

bool MenusStarted()
{
    return cls.uiStarted != 0;
}

void ClearCatcherHudFlag()
{
    // The flag only has meaning while the menus catch keys. It is dropped with that catcher so
    // that it doesn't carry over to the next menu.
    if (!(clientUIActives[0].keyCatchers & KEYCATCH_UI))
        clientUIActives[0].displayHUDWithKeycatchUI = false;
}

int GetKeyBindingNames(int localClientNum, const char* command, char keyNames[2][128], bool gamepadOnly);

// Finds up to two places where the command is bound, lowest key first, and sets the unused entries
// to -1. First and second bindings are searched without regard to case; twist bindings are not.
// The whole text must match, so "+attack" doesn't find a key bound to "+attack; reload".
int FindCommandKeys(const char* command, int* twokeys, bool gamepadOnly)
{
    twokeys[0] = twokeys[1] = -1;
    if (!command || !command[0])
        return 0;
    int count = 0;
    for (int i = 0; i < 256 && count < 2; ++i)
    {
        if (gamepadOnly && !IsGamepadKey(i))
            continue;
        const KeyState& key = playerKeys[0].keys[i];
        if (!key.binding.empty() && !I_stricmp(key.binding.c_str(), command))
            twokeys[count++] = i;
        // The count is tested again because the first binding of this same key may just have
        // filled the last entry. A key with the command in both bindings is reported twice.
        if (count < 2 && !key.binding2.empty() && !I_stricmp(key.binding2.c_str(), command))
            twokeys[count++] = i;
    }
    return count;
}

int GetKeyBindingNames(int localClientNum, const char* command, char keyNames[2][128], bool gamepadOnly)
{
    // Held over both the search and the naming, so the names belong to the keys that were found.
    CriticalSectionLock lock(CRITSECT_KEY_BINDINGS);
    int twokeys[2];
    const int count = FindCommandKeys(command, twokeys, gamepadOnly);
    // Emptied before the search result is looked at, so a caller can print the second name even
    // when one key or none was found.
    keyNames[1][0] = '\0';
    if (!count)
    {
        I_strncpyz(keyNames[0], "KEY_UNBOUND", 128);
        return 0;
    }
    for (int i = 0; i < count; ++i)
        Key_KeynumToStringBuf(twokeys[i], keyNames[i], 128);
    return count;
}
} // namespace

// ---- names ------------------------------------------------------------------------------------------

int Key_StringToKeynum(const char* str)
{
    // Tries a single character first, then four-character hex, then the table without regard to
    // case. So "1" is the digit key 49 while "181" is the accented key 128, and "0x1f" is 31.
    // Null, empty and unknown names give -1.
    if (!str || !str[0])
        return -1;
    if (!str[1])
        return static_cast<unsigned char>(str[0]);
    if (str[0] == '0' && str[1] == 'x' && std::strlen(str) == 4)
        return HexDigit(str[2]) * 16 + HexDigit(str[3]);
    for (const keyname_t* kn = keynames; kn->name; ++kn)
        if (!I_stricmp(str, kn->name))
            return kn->keynum;
    return -1;
}

// Writes into the caller's buffer and returns it. With translate the result is for display: a
// French number key, a button character, an accented letter or a "KEY_" name. Without it the
// result is the name that "bind" takes. A key with no name falls through to hex in both cases.
const char* Key_KeynumToString(int keynum, int translate, char* buf, int bufSize)
{
    if (keynum == -1)
    {
        I_strncpyz(buf, "<KEY NOT FOUND>", bufSize);
        return buf;
    }
    if (!IsKeyNum(keynum))
    {
        I_strncpyz(buf, "<OUT OF RANGE>", bufSize);
        return buf;
    }
    if (translate)
    {
        // Tested before the other cases because the digit keys have no table name: key 49 becomes
        // "&" in French and "0x31" elsewhere.
        if (keynum >= '0' && keynum <= '9' && SEH_GetCurrentLanguage() == LANGUAGE_FRENCH)
        {
            I_strncpyz(buf, frenchNumberKeysMap[keynum - '0'], bufSize);
            return buf;
        }
        // Done before the button test, so a second player's button is shown as the matching button
        // of the first remote.
        keynum = FirstRemoteButton(keynum);
        if (IsGamepadKey(keynum))
        {
            // A button becomes a string of one character whose code is the key number itself.
            std::snprintf(buf, static_cast<size_t>(bufSize), "%c", keynum);
            return buf;
        }
        if (keynum >= K_FIRST_ACCENTED && keynum <= K_LAST_ACCENTED)
        {
            std::snprintf(buf, static_cast<size_t>(bufSize), "%c",
                          static_cast<char>(accentedLatin1[keynum - K_FIRST_ACCENTED]));
            return buf;
        }
        if (const keyname_t* kn = FindKeyName(keynum, true))
        {
            std::snprintf(buf, static_cast<size_t>(bufSize), "KEY_%s", kn->name);
            return buf;
        }
    }
    else if (const keyname_t* kn = FindKeyName(keynum, false))
    {
        I_strncpyz(buf, kn->name, bufSize);
        return buf;
    }
    std::snprintf(buf, static_cast<size_t>(bufSize), "0x%02x", keynum);
    return buf;
}

// ---- bindings ---------------------------------------------------------------------------------------

void Key_SetBinding(int localClientNum, int keynum, const char* binding, int bindNum, bool twist)
{
    // The binding must not be null. An empty one clears the chosen slot, and clearing the first
    // leaves the second in place.
    if (!IsKeyNum(keynum))
        return;
    KeyState& key = Key(localClientNum, keynum);
    // The twist binding is a single slot, so it is replaced outright and bindNum plays no part.
    // For the others, "bind x +attack" and then "bind x reload" fill first and second, and a third
    // "bind" overwrites the second. Changing the first takes an "unbind" before it.
    if (twist)
    {
        key.twistbinding = binding;
        return;
    }
    // A "bind" on a key that already has a first binding adds the second.
    if (bindNum == 0 && !key.binding.empty() && binding[0])
        bindNum = 1;
    (bindNum == 1 ? key.binding2 : key.binding) = binding;
}

// An unbound key and a number outside 0 to 255 both give nullptr. Otherwise the pointer leads into
// the key's own string, so it is good only until that binding changes.
const char* Key_GetBinding(int localClientNum, int keynum, int bindNum, bool twist)
{
    if (!IsKeyNum(keynum))
        return nullptr;
    const KeyState& key = Key(localClientNum, keynum);
    const std::string& text = twist ? key.twistbinding : bindNum == 1 ? key.binding2 : key.binding;
    return text.empty() ? nullptr : text.c_str();
}

// Fills twokeys from first and second bindings together and returns how many entries are set, 0 to
// 2.
int Key_GetCommandAssignment(int localClientNum, const char* command, int* twokeys, int bindNum, bool twistOn)
{
    return FindCommandKeys(command, twokeys, false);
}

bool Key_IsCommandBound(int localClientNum, const char* command, int bindNum)
{
    CriticalSectionLock lock(CRITSECT_KEY_BINDINGS);
    int twokeys[2];
    return FindCommandKeys(command, twokeys, false) != 0;
}

int CL_GetKeyBinding(int localClientNum, const char* command, char keyNames[2][128], int bindNum)
{
    return GetKeyBindingNames(localClientNum, command, keyNames, false);
}

int CL_GetGamePadBinding(int localClientNum, const char* command, char keyNames[2][128], int bindNum)
{
    return GetKeyBindingNames(localClientNum, command, keyNames, true);
}

bool CL_IsKeyPressed(int localClientNum, const char* keyName)
{
    CriticalSectionLock lock(CRITSECT_KEY_BINDINGS);
    const int keynum = Key_StringToKeynum(keyName);
    return IsKeyNum(keynum) && Key(localClientNum, keynum).down;
}

// Gives the first binding of the named key. An unknown name becomes -1, which Key_GetBinding
// answers with nullptr.
const char* CL_GetCommandFromKey(int localClientNum, const char* keyName)
{
    CriticalSectionLock lock(CRITSECT_KEY_BINDINGS);
    return Key_GetBinding(localClientNum, Key_StringToKeynum(keyName), 0, false);
}

bool Key_IsDown(int localClientNum, int key)
{
    return IsKeyNum(key) && Key(localClientNum, key).down;
}

int Key_GetOverstrikeMode(int localClientNum)
{
    return playerKeys[0].overstrikeMode;
}

void Key_SetOverstrikeMode(int localClientNum, int mode)
{
    playerKeys[0].overstrikeMode = mode;
}

void CL_InitKeyCommands()
{
    Cmd_AddCommandInternal("bind", Key_Bind_f, &Key_Bind_f_VAR);
    Cmd_AddCommandInternal("bind2", Key_Bind2_f, &Key_Bind2_f_VAR);
    Cmd_AddCommandInternal("twistbind", Key_TwistBind_f, &Key_TwistBind_f_VAR);
    Cmd_AddCommandInternal("unbind", Key_Unbind_f, &Key_Unbind_f_VAR);
    Cmd_AddCommandInternal("unbind2", Key_Unbind2_f, &Key_Unbind2_f_VAR);
    Cmd_AddCommandInternal("unbindall", Key_Unbindall_f, &Key_Unbindall_f_VAR);
    Cmd_AddCommandInternal("bindlist", Key_Bindlist_f, &Key_Bindlist_f_VAR);
}

void Key_Shutdown()
{
    Key_Unbindall_f();
}

// ---- catchers ---------------------------------------------------------------------------------------

bool Key_IsCatcherActive(int localClientNum, int mask)
{
    // A client number of -1 means no client, for which nothing is caught. The other numbers share
    // the catchers of clientUIActives[0].
    if (localClientNum == -1)
        return false;
    return (clientUIActives[0].keyCatchers & mask) != 0;
}

void Key_AddCatcher(int localClientNum, int catcher)
{
    if (localClientNum == -1)
        return;
    clientUIActives[0].keyCatchers |= catcher;
    ClearCatcherHudFlag();
}

// The mask holds the bits to keep, not those to remove: pass ~KEYCATCH_UI to take the menus off.
void Key_RemoveCatcher(int localClientNum, int andMask)
{
    if (localClientNum == -1)
        return;
    clientUIActives[0].keyCatchers &= andMask;
    ClearCatcherHudFlag();
}

void Key_SetCatcher(int localClientNum, int catchers)
{
    if (localClientNum == -1)
        return;
    // The console bit survives, so a menu that sets its catchers can't close an open console.
    // Key_RemoveCatcher can clear it.
    clientUIActives[0].keyCatchers = catchers | (clientUIActives[0].keyCatchers & KEYCATCH_CONSOLE);
    ClearCatcherHudFlag();
}

bool CL_MouseInputShouldBypassMenus(int localClientNum, int key)
{
    return false;
}

// ---- events -----------------------------------------------------------------------------------------

void CL_KeyEvent(int localClientNum, int key, int down, unsigned int time)
{
    // Takes an event through a fixed order of stages, most of which can swallow it: the count, the
    // devgui key, repeats, the console key, location selection, Escape, releases, and last the
    // catchers or the bindings of a press.
    if (!IsKeyNum(key))
        return;
    PlayerKeyState& keys = playerKeys[0];
    KeyState& state = keys.keys[key];
    clientUIActive_t& ui = clientUIActives[0];
    // Counted before the first stage that can return, so Key_IsDown stays right for keys that a
    // menu or the console swallows.
    KeyDownUpCount(keys, state, down);

    const bool consoleOpen = Key_IsCatcherActive(localClientNum, KEYCATCH_CONSOLE);
    // A key bound to "devgui" works over menus and chat as well, on the first press only. With the
    // console open it is left alone so that the key can be typed.
    if (down && state.repeats == 1 && key != K_GRAVE && key != K_TILDE && !state.binding.empty() &&
        !I_stricmp(state.binding.c_str(), "devgui") && !consoleOpen)
    {
        char line[KEY_BINDING_MAX_CHARS + 2];
        std::snprintf(line, sizeof(line), "%s\n", state.binding.c_str());
        Cbuf_AddText(localClientNum, line);
        return;
    }

    if (down && state.repeats > 1)
    {
        // Held keys repeat only for typing in the console or chat and for scrolling in a menu.
        // Elsewhere they stop here, so a held key queues its binding once.
        const bool uiScroll = Key_IsCatcherActive(localClientNum, KEYCATCH_UI) &&
                              (key == K_UPARROW || key == K_DOWNARROW || key == K_PGDN || key == K_PGUP);
        if (!Key_IsCatcherActive(localClientNum, KEYCATCH_CONSOLE | KEYCATCH_MESSAGE) && !uiScroll)
            return;
        // A held console key or Escape would otherwise open and close things again with each
        // repeat.
        if (key == K_GRAVE || key == K_TILDE || key == K_ESCAPE)
            return;
    }

    // With the restricted console closed, Home pressed while Backspace is held opens it and the
    // usual console key does nothing. Once it is open this branch is skipped, and the console key
    // can close it.
    if (con_restricted && con_restricted->current.enabled && !consoleOpen)
    {
        if (down && key == K_HOME && keys.keys[K_BACKSPACE].down)
        {
            Con_ToggleConsole();
            return;
        }
        if (key == K_GRAVE || key == K_TILDE)
            return;
    }
    else if (key == K_GRAVE || key == K_TILDE)
    {
        // The release is swallowed as well, so that one stroke toggles once.
        if (!down)
            return;
        if (keys.keys[K_SHIFT].down)
        {
            // Shift opens the console if need be and then toggles its output, without closing a
            // console that is already open.
            if (!Con_IsActive(localClientNum))
                Con_ToggleConsole();
            Con_ToggleConsoleOutput();
        }
        else
        {
            Con_ToggleConsole();
        }
        return;
    }

    if (Key_IsCatcherActive(localClientNum, KEYCATCH_LOCATION_SELECTION))
    {
        // Presses only set the answer, cancel or confirm, and go no further. Releases carry on
        // below, so a button held since before the selection still gets its "-" line.
        if (down)
        {
            if (key == K_ESCAPE)
                keys.locSelInputState = LOC_SEL_INPUT_CANCEL;
            else if (!I_stricmp(state.binding.c_str(), "+attack"))
                keys.locSelInputState = LOC_SEL_INPUT_CONFIRM;
            return;
        }
    }
    else
    {
        keys.locSelInputState = LOC_SEL_INPUT_NONE;
    }

    // While a cinematic or logo plays with nothing catching keys, a press of a key below 128
    // counts as Escape and reaches CL_StopLogoOrCinematic below. Mouse buttons, from 200 up, don't
    // skip it.
    if ((ui.connectionState == CA_CINEMATIC || ui.connectionState == CA_LOGO) && !ui.keyCatchers && down &&
        key < 128)
    {
        Dvar_SetStringByName("nextdemo", "");
        key = K_ESCAPE;
    }

    if (key == K_ESCAPE && down)
    {
        // Chat gets Escape before the menus do. An open console only drops its completion and
        // doesn't end the handling, so the same press goes on to the menu or to the connection
        // state.
        if (Key_IsCatcherActive(localClientNum, KEYCATCH_MESSAGE))
        {
            Message_Key(localClientNum, key);
            return;
        }
        if (Key_IsCatcherActive(localClientNum, KEYCATCH_CONSOLE))
            Con_CancelAutoComplete();
        if (Key_IsCatcherActive(localClientNum, KEYCATCH_UI))
        {
            UI_KeyEvent(localClientNum, key, down);
            return;
        }
        switch (ui.connectionState)
        {
        case CA_CONNECTING:
        case CA_CHALLENGING:
        case CA_CONNECTED:
            // Cancelling while the local server is starting its level would strand it.
            if (!(com_sv_running && com_sv_running->current.enabled) && !ui.mapPreloaded)
            {
                Com_Printf(CON_CHANNEL_CLIENT, "Client cancelled connecting to server\n");
                CL_DisconnectLocalClient(localClientNum);
            }
            break;
        case CA_ACTIVE:
            UI_SetActiveMenu(localClientNum, UIMENU_INGAME);
            break;
        case CA_CINEMATIC:
        case CA_LOGO:
            CL_StopLogoOrCinematic(localClientNum);
            break;
        default:
            if (MenusStarted())
                UI_SetActiveMenu(localClientNum, UIMENU_MAIN);
            break;
        }
        return;
    }

    // Releases go to the bindings whatever catches keys now. Otherwise a button held while a menu
    // or the console opens would stay pressed.
    if (!down)
    {
        if (!state.binding.empty())
            QueueBinding(localClientNum, state.binding, key, time, false);
        if (!state.binding2.empty())
            QueueBinding(localClientNum, state.binding2, key, time, false);
        // All three bindings are released, because the twist may have begun or ended since the
        // press and it isn't recorded which of them was pressed.
        if (!state.twistbinding.empty())
            QueueBinding(localClientNum, state.twistbinding, key, time, false);
        if (Key_IsCatcherActive(localClientNum, KEYCATCH_UI) && MenusStarted())
            UI_KeyEvent(localClientNum, key, down);
        return;
    }

    // The console comes first, then menus, then chat. Bindings get a press only when none of these
    // catches keys and the client isn't disconnected.
    if (Key_IsCatcherActive(localClientNum, KEYCATCH_CONSOLE))
    {
        Console_Key(localClientNum, key);
    }
    else if (Key_IsCatcherActive(localClientNum, KEYCATCH_UI))
    {
        const int menu = UI_GetActiveMenu(localClientNum);
        if (menu == UIMENU_PREGAME)
            return;
        // Any key closes the clipboard, since the menu is handed Escape in its place.
        if (menu == UIMENU_CLIPBOARD)
            key = K_ESCAPE;
        if (MenusStarted())
            UI_KeyEvent(localClientNum, key, down);
    }
    else if (Key_IsCatcherActive(localClientNum, KEYCATCH_MESSAGE))
    {
        Message_Key(localClientNum, key);
    }
    else if (ui.connectionState == CA_DISCONNECTED)
    {
        Console_Key(localClientNum, key);
    }
    else
    {
        const std::string* pressBindings[2] = {&state.binding, &state.binding2};
        int count = 2;
        // While the remote is twisted the twist binding replaces the other two, even if it is
        // empty.
        if (IsWiimoteTwistActive(0))
        {
            pressBindings[0] = &state.twistbinding;
            count = 1;
        }
        for (int i = 0; i < count; ++i)
        {
            if (pressBindings[i]->empty())
            {
                if (key >= K_AUX1)
                {
                    char name[32];
                    Com_Printf(CON_CHANNEL_CLIENT, "%s is unbound, use controls menu to set.\n",
                               Key_KeynumToString(key, 0, name, sizeof(name)));
                }
                continue;
            }
            QueueBinding(localClientNum, *pressBindings[i], key, time, true);
        }
    }
}

// Typed characters arrive apart from key presses and follow the same order of catchers as
// CL_KeyEvent. During play with nothing catching keys they are dropped, since bindings work from
// key events alone.
void CL_CharEvent(int localClientNum, int key)
{
    if (key == K_GRAVE || key == K_TILDE)
        return;
    if (Key_IsCatcherActive(localClientNum, KEYCATCH_CONSOLE))
    {
        // 8 is the ASCII backspace. If it cancelled a completion it has done its work and must not
        // delete a character too.
        if (key == 8 && Con_CancelAutoComplete())
            return;
        CL_ConsoleCharEvent(localClientNum, key);
    }
    else if (Key_IsCatcherActive(localClientNum, KEYCATCH_UI))
    {
        // The added bit lies above the key numbers 0 to 255, so the menus can tell a typed
        // character from a key: the letter a, 97, arrives as 1121.
        UI_KeyEvent(localClientNum, key | 1024, 1);
    }
    else if (Key_IsCatcherActive(localClientNum, KEYCATCH_MESSAGE))
    {
        Field_CharEvent(localClientNum, &scrPlaceView[localClientNum], &playerKeys[0].chatField, key);
    }
    else if (clientUIActives[0].connectionState == CA_DISCONNECTED)
    {
        CL_ConsoleCharEvent(localClientNum, key);
    }
}

void Key_ClearStates(int localClientNum)
{
    PlayerKeyState& keys = playerKeys[0];
    keys.anyKeyDown = 0;
    const int controller = CL_ControllerIndexFromLocalClient(localClientNum);
    for (int i = 0; i < 256; ++i)
    {
        // The release is sent while the key still counts as down, and the state is wiped only
        // afterwards, whatever the event did with it. Wiping first would make this test false and
        // no release would be sent.
        if (keys.keys[i].down)
            CL_GamepadButtonEvent(localClientNum, controller, i, 0, 0);
        keys.keys[i].down = 0;
        keys.keys[i].repeats = 0;
    }
}
