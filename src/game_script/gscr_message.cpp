// Script prints and the message texts scripts send to players. A message is a run of tokens: a
// localized reference as its name (0x14 before every one after the first), and plain text, numbers and
// player names each after 0x15, which tells the client's renderer that what follows is no reference.
// Every token is measured against the limit before any of it is written.
#include "game_script/gscr_message.h"

#include "client/client.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "game/g_dvars.h"
#include "game/g_local.h"
#include "game/g_scr_entity.h"
#include "script/scr_error.h"
#include "script/scr_vm.h"
#include "server/sv_game.h"

#include <cstdio>
#include <cstring>

namespace
{
constexpr scriptInstance_t SV = SCRIPTINSTANCE_SERVER;
// These two codes are decimal 20 and 21, two of the values Scr_ValidateNonLocalizedStringRef tests
// for in plain tokens.
constexpr char LOCALIZED_SEPARATOR = 0x14;
constexpr char PLAIN_MARK = 0x15;
constexpr int GAME_MESSAGE_CHARS = 1024;
constexpr char UNLOCALIZED[] = "UNLOCALIZED: ";
// The terminator is not counted: the array takes 14 bytes and the prefix 13.
constexpr unsigned int UNLOCALIZED_CHARS = sizeof(UNLOCALIZED) - 1;

bool IsAsciiLetter(char c)
{
    // Tests the ASCII ranges directly, so the answer does not depend on the locale and an accented
    // letter does not count.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Only reports the error and leaves the message as it is; the caller decides whether to stop or to
// carry on with the length it had.
void TooLong(int parmIndex, const char* errorContext, unsigned int stringLimit)
{
    char text[256];
    snprintf(text, sizeof(text), "%s is too long. Max length is %i\n", errorContext, stringLimit);
    Scr_ParamError(parmIndex, text, SV);
}

// Appends the token's bytes, each one the message cannot carry as '.'.
void AppendToken(char* string, unsigned int* length, const char* token, unsigned int tokenLen)
{
    for (unsigned int i = 0; i < tokenLen; ++i)
        string[(*length)++] = Scr_IsValidMessageChar(token[i]) ? token[i] : '.';
}
} // namespace

int Scr_IsValidMessageChar(char c)
{
    // Codes from 31 up pass. Where plain char is signed, bytes from 128 up are negative, fail both
    // tests and end up as '.' in AppendToken.
    if (c >= 31)
        return 1;
    // The few codes from 1 to 30 that pass are those naming a gamepad button; zero is kept out
    // before the lookup.
    return c > 0 && Key_IsValidGamePadChar(c);
}

void Scr_LocalizationError(int iParm, const char* error)
{
    // The text may quote script strings, so it goes through "%s"; a percent sign in it would
    // otherwise be read as a format.
    Com_Error(ERR_LOCALIZATION, "%s", error);
}

void Scr_ValidateLocalizedStringRef(int parmIndex, const char* token, int tokenLen)
{
    // Empty and one-character references pass without a look at their character.
    if (tokenLen < 2)
        return;
    for (int i = 0; i < tokenLen; ++i)
    {
        const char c = token[i];
        if (IsAsciiLetter(c) || (c >= '0' && c <= '9') || c == '_')
            continue;
        char text[1100];
        snprintf(text, sizeof(text),
                 "Illegal localized string reference: %s must contain only alpha-numeric characters and "
                 "underscores",
                 token);
        Scr_ParamError(parmIndex, text, SV);
        // Stops at the first bad character, so a reference such as "A-B-C" gives one error and not
        // two.
        return;
    }
}

// Scans up to the first character that decides the result. "12:30" runs to the end and gives 1,
// while "5 kills" stops at the 'k' and gives 0.
int Scr_ValidateNonLocalizedStringRef(int parmIndex, const char* token, int tokenLen,
                                      const char* errorContext)
{
    for (int i = 0; i < tokenLen; ++i)
    {
        const char c = token[i];
        if (c == 20 || c == 21 || c == 22)
        {
            char text[64];
            snprintf(text, sizeof(text), "bad escape character (%i) present in string", c);
            Scr_ParamError(parmIndex, text, SV);
            return 0;
        }
        if (!IsAsciiLetter(c))
            continue;
        // With loc_warnings off a letter still gives 0 but goes unreported;
        // Scr_NonLocalizedStringErrorPrefix reads the same dvar and then adds no prefix.
        if (Dvar_GetBool("loc_warnings"))
        {
            if (Dvar_GetBool("loc_warningsAsErrors"))
            {
                char text[1200];
                snprintf(text, sizeof(text),
                         "non-localized %s strings are not allowed to have letters in them: \"%s\"",
                         errorContext, token);
                Scr_LocalizationError(parmIndex, text);
            }
            else
            {
                Com_Printf(CON_CHANNEL_PARSERSCRIPT,
                           "WARNING: Non-localized %s string is not allowed to have letters in it. Must be "
                           "changed over to a localized string: \"%s\"\n",
                           errorContext, token);
            }
        }
        return 0;
    }
    return 1;
}

int Scr_NonLocalizedStringErrorPrefix(int parmIndex, unsigned int tokenLen, const char* errorContext,
                                      unsigned int stringLen, unsigned int stringLimit, char* string)
{
    if (!Dvar_GetBool("loc_warnings"))
        return static_cast<int>(stringLen);
    // Counts the token that the caller will append after the prefix, plus the terminator. With a
    // limit of 1024 and stringLen 1, a token of 1008 characters fits (1 + 1008 + 13 + 1 = 1023)
    // and one of 1009 does not.
    if (stringLen + tokenLen + UNLOCALIZED_CHARS + 1 >= stringLimit)
    {
        TooLong(parmIndex, errorContext, stringLimit);
        return static_cast<int>(stringLen);
    }
    // No terminator is copied; the caller writes the token at the returned length and closes the
    // string itself.
    memcpy(string + stringLen, UNLOCALIZED, UNLOCALIZED_CHARS);
    return static_cast<int>(stringLen + UNLOCALIZED_CHARS);
}

void Scr_ConstructMessageString(int firstParmIndex, int lastParmIndex, const char* errorContext, char* string,
                                unsigned int stringLimit)
{
    unsigned int length = 0;
    string[0] = '\0';
    // When the last index is below the first, as in a call without parameters, the loop does not
    // run and the result is the empty string.
    for (int parm = firstParmIndex; parm <= lastParmIndex; ++parm)
    {
        const int type = Scr_GetType(parm, SV);
        if (type == VAR_LOCALIZED_STRING)
        {
            const char* token = Scr_GetIString(parm, SV);
            const unsigned int tokenLen = static_cast<unsigned int>(strlen(token));
            Scr_ValidateLocalizedStringRef(parm, token, static_cast<int>(tokenLen));
            // The 1 is for the separator, and the strict limit leaves a byte for the terminator.
            // This must come before any write, since AppendToken does not check.
            if (length + tokenLen + 1 >= stringLimit)
            {
                TooLong(parm, errorContext, stringLimit);
                return;
            }
            // The length written so far decides, not the parameter's position: a reference after
            // plain text gets the separator too, and one that follows only empty strings gets
            // none.
            if (length)
                string[length++] = LOCALIZED_SEPARATOR;
            AppendToken(string, &length, token, tokenLen);
            continue;
        }
        // An object that is not an entity falls through to the plain string case below.
        if (type == VAR_OBJECT && Scr_GetPointerType(parm, SV) == VAR_ENTITY)
        {
            gentity_s* ent = Scr_GetEntity(parm);
            if (!ent->client)
            {
                Scr_ParamError(parm, "Entity is not a player", SV);
                return;
            }
            char token[64];
            // The closing "^7" is a colour code that keeps a colour set inside the name from
            // running on into the next token. Names do not pass the letter check, so a player's
            // name raises no localization warning.
            snprintf(token, sizeof(token), "%s^7", ent->client->sess.cs.name);
            const unsigned int tokenLen = static_cast<unsigned int>(strlen(token));
            if (length + tokenLen + 1 >= stringLimit)
            {
                TooLong(parm, errorContext, stringLimit);
                return;
            }
            if (tokenLen)
                string[length++] = PLAIN_MARK;
            AppendToken(string, &length, token, tokenLen);
            continue;
        }
        const char* token = Scr_GetString(parm, SV);
        const unsigned int tokenLen = static_cast<unsigned int>(strlen(token));
        const int plain =
            Scr_ValidateNonLocalizedStringRef(parm, token, static_cast<int>(tokenLen), errorContext);
        // At the limit of 1024 an unprefixed token of 1022 characters just fits as the first one:
        // the mark, 1022 characters and the terminator fill the buffer exactly.
        if (length + tokenLen + 1 >= stringLimit)
        {
            TooLong(parm, errorContext, stringLimit);
            return;
        }
        // An empty string adds nothing, not even its mark.
        if (tokenLen)
            string[length++] = PLAIN_MARK;
        // The mark has to be in place first so that the prefix belongs to the plain text. With
        // loc_warnings on, "Go" becomes 0x15 and "UNLOCALIZED: Go", and length runs 1, 14, 16.
        if (!plain)
            length = static_cast<unsigned int>(
                Scr_NonLocalizedStringErrorPrefix(parm, tokenLen, errorContext, length, stringLimit, string));
        AppendToken(string, &length, token, tokenLen);
    }
    string[length] = '\0';
}

void Scr_MakeGameMessage(int iClientNum, const char* pszCmd)
{
    char message[GAME_MESSAGE_CHARS];
    // Without parameters the last index is -1, and an empty message is still sent.
    Scr_ConstructMessageString(0, static_cast<int>(Scr_GetNumParam(SV)) - 1, "Game Message", message,
                               sizeof(message));
    // A full message of 1023 characters, the space, two quotes and the terminator take 1027 bytes,
    // which leaves 13 for pszCmd.
    char command[GAME_MESSAGE_CHARS + 16];
    snprintf(command, sizeof(command), "%s \"%s\"", pszCmd, message);
    SV_GameSendServerCommand(iClientNum, SV_CMD_CAN_IGNORE, command);
}

// ---- builtins -------------------------------------------------------------------------------------------

void GScr_CreatePrintChannel()
{
    if (Scr_GetNumParam(SV) != 1)
    {
        Scr_Error(SV, "illegal call to createprintchannel()", false);
        return;
    }
    if (!Con_OpenChannel(Scr_GetString(0, SV), true))
        Scr_Error(SV, "Unable to create new channel.  Maximum number of channels exeeded.", false);
}

void GScr_SetPrintChannel()
{
    if (Scr_GetNumParam(SV) != 1)
    {
        Scr_Error(SV, "illegal call to setprintchannel()", false);
        return;
    }
    // These values stand for a parameter that is neither a string nor an integer, which then fails
    // like a channel that is not open.
    int channel = -1;
    bool open = false;
    switch (Scr_GetType(0, SV))
    {
    case VAR_STRING:
        open = Con_GetChannel(Scr_GetString(0, SV), &channel);
        break;
    case VAR_INT:
        channel = Scr_GetInt(0, SV);
        open = Con_IsChannelOpen(channel);
        break;
    default:
        break;
    }
    if (!open)
    {
        Scr_ParamError(0, "Invalid Print Channel", SV);
        return;
    }
    // Both checks come before level.scriptPrintChannel changes, so a refused call leaves the
    // script on its former channel.
    if (!Con_ScriptHasPermission(channel))
    {
        Scr_ParamError(0, "Script does not have permission to print to this channel", SV);
        return;
    }
    const int previous = level.scriptPrintChannel;
    level.scriptPrintChannel = channel;
    // Hands back the former channel as a number, which the integer case above accepts, so a script
    // can restore it later.
    Scr_AddInt(previous, SV);
}

void GScr_Print()
{
    if (g_no_script_spam->current.enabled)
        return;
    const unsigned int count = Scr_GetNumParam(SV);
    // The values are printed back to back with no space between them and no line end.
    for (unsigned int i = 0; i < count; ++i)
        Com_Printf(level.scriptPrintChannel, "%s", Scr_GetDebugString(i, SV));
}

void GScr_PrintLn()
{
    // Tested here as well as in GScr_Print, since the line end below would otherwise still be
    // printed.
    if (g_no_script_spam->current.enabled)
        return;
    GScr_Print();
    Com_Printf(level.scriptPrintChannel, "\n");
}

void GScr_Print3D() {}
void GScr_Line() {}
void GScr_CoopInfo() {}

void GScr_IPrintLn()
{
    // Goes to every client; GScr_IPrintLnBold differs only in the command letter.
    Scr_MakeGameMessage(-1, "f");
}

void GScr_IPrintLnBold()
{
    Scr_MakeGameMessage(-1, "g");
}
