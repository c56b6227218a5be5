// Command buffer and console commands.
//
// Argument levels are pushed by tokenizing and popped by ending the tokenized line, strictly last in,
// first out; all levels share one text pool and one argument pool.
#include "core/cmd.h"

#include "core/com_print.h"
#include "core/dvar.h"
#include "core/files.h"
#include "core/kx_glue.h"
#include "core/profiles.h"
#include "core/q_shared.h"
#include "database/database.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

// Entry points of the client and the server, declared in their own folders' headers once they are built.
int Key_IsValidGamePadChar(char key);
void CL_ForwardCommandToServer(int localClientNum, const char* string);
void SV_WaitServer();
int SV_GameCommand();

// The byte after each buffer's room stays zero, so that a full buffer's text is terminated too.
static unsigned char cmd_text_buf[CMD_TEXT_BUFFER_SIZE + 1];
static unsigned char sv_cmd_text_buf[CMD_TEXT_BUFFER_SIZE + 1];
CmdText cmd_textArray[1];
CmdText sv_cmd_text;

CmdArgs cmd_args{-1, {}, {}, {}, {}};
CmdArgs sv_cmd_args{-1, {}, {}, {}, {}};
static CmdArgsPrivate cmd_argsPrivate;
static CmdArgsPrivate sv_cmd_argsPrivate;

// Each list is also hashed by its names folded to lower case, so that a line finds its command without
// a compare with every name ahead of it in the list.
constexpr int CMD_HASH_SIZE = 256;

namespace
{
struct CmdList
{
    cmd_function_s* head;
    cmd_function_s* buckets[CMD_HASH_SIZE]; // chained through hashNext, newest first
};
} // namespace

static CmdList cmd_functions;
static CmdList sv_cmd_functions;
int cmd_wait;

// ---- buffers ---------------------------------------------------------------------------------------

static void Cbuf_ResetText(CmdText* text, unsigned char* buffer)
{
    text->data = buffer;
    text->maxsize = CMD_TEXT_BUFFER_SIZE;
    text->cmdsize = 0;
    buffer[0] = 0;
}

// A line taken off the front of the pending text only moves `data` past it (moving the rest down for
// every line made a buffer of many short lines quadratic). Text is added only after the pending text is
// back at the start of its buffer, and inserted text goes before it where the lines taken left room, so
// the room either may take is the whole buffer as before.
static unsigned char* Cbuf_BufferOf(const CmdText* text)
{
    return text == &sv_cmd_text ? sv_cmd_text_buf : cmd_text_buf;
}

static void Cbuf_MoveToStart(CmdText* text)
{
    unsigned char* buffer = Cbuf_BufferOf(text);
    if (text->data == buffer)
        return;
    memmove(buffer, text->data, static_cast<size_t>(text->cmdsize));
    text->data = buffer;
    text->maxsize = CMD_TEXT_BUFFER_SIZE;
    buffer[text->cmdsize] = 0;
}

void Cbuf_Init()
{
    Sys_EnterCriticalSection(CRITSECT_COMMAND_BUFFER);
    Cbuf_ResetText(&cmd_textArray[0], cmd_text_buf);
    Cbuf_ResetText(&sv_cmd_text, sv_cmd_text_buf);
    Sys_LeaveCriticalSection(CRITSECT_COMMAND_BUFFER);
}

void Cbuf_AddText(int localClientNum, const char* text)
{
    Sys_EnterCriticalSection(CRITSECT_COMMAND_BUFFER);
    if ((text[0] == 'p' || text[0] == 'P') && text[1] == '0')
    {
        text += 2;
        while (*text == ' ')
            ++text;
    }
    CmdText* cmdText = &cmd_textArray[0];
    Cbuf_MoveToStart(cmdText);
    int length = static_cast<int>(strlen(text));
    if (cmdText->cmdsize + length >= cmdText->maxsize)
    {
        Com_Printf(CON_CHANNEL_SYSTEM, "Cbuf_AddText: overflow\n");
    }
    else
    {
        memcpy(cmdText->data + cmdText->cmdsize, text, static_cast<size_t>(length) + 1);
        cmdText->cmdsize += length;
    }
    Sys_LeaveCriticalSection(CRITSECT_COMMAND_BUFFER);
}

void Cbuf_InsertText(int localClientNum, const char* text)
{
    Sys_EnterCriticalSection(CRITSECT_COMMAND_BUFFER);
    CmdText* cmdText = &cmd_textArray[0];
    int length = static_cast<int>(strlen(text)) + 1;
    // Where lines already taken left room before the pending text, the text goes there and the pending
    // text stays where it is (a text that inserts a line before every line it runs, as a vstr of itself
    // does, moved the whole buffer each time). The room is the whole buffer either way.
    if (length + cmdText->cmdsize <= CMD_TEXT_BUFFER_SIZE && cmdText->data - Cbuf_BufferOf(cmdText) >= length)
    {
        cmdText->data -= length;
        cmdText->maxsize += length;
    }
    else
    {
        Cbuf_MoveToStart(cmdText);
        if (length + cmdText->cmdsize > cmdText->maxsize)
        {
            Com_PrintError(CON_CHANNEL_ERROR, "Cbuf_InsertText overflowed\n");
            Sys_LeaveCriticalSection(CRITSECT_COMMAND_BUFFER);
            return;
        }
        // The pending text moves up with its terminator (the byte after the buffer, when it is full).
        memmove(cmdText->data + length, cmdText->data, static_cast<size_t>(cmdText->cmdsize) + 1);
    }
    memcpy(cmdText->data, text, static_cast<size_t>(length) - 1);
    cmdText->data[length - 1] = '\n';
    cmdText->cmdsize += length;
    Sys_LeaveCriticalSection(CRITSECT_COMMAND_BUFFER);
}

// Copies the command line at the start of `text` (`size` characters long) into `line` (CMD_MAX_LINE
// bytes), terminated, and returns its length: it ends at a line feed, a carriage return or a ';'
// outside quotes, and is at most CMD_MAX_LINE - 1 characters. Every reader of command text cuts its
// lines by this rule.
static int Cbuf_CutLine(const char* text, int size, char* line)
{
    int quotes = 0;
    int i = 0;
    for (; i < size && i < CMD_MAX_LINE - 1; ++i)
    {
        const char c = text[i];
        if (c == '"')
            ++quotes;
        else if (c == '\n' || c == '\r' || (c == ';' && !(quotes & 1)))
            break;
    }
    memcpy(line, text, static_cast<size_t>(i));
    line[i] = 0;
    return i;
}

// Cuts the next line off the pending text into `line` (CMD_MAX_LINE bytes); returns false when the text
// is empty. The character that ended the line is consumed with it.
static bool Cbuf_TakeLine(CmdText* cmdText, char* line)
{
    if (cmdText->cmdsize <= 0)
        return false;
    int size = cmdText->cmdsize;
    int i = Cbuf_CutLine(reinterpret_cast<const char*>(cmdText->data), size, line);
    int consumed = i < size ? i + 1 : size;
    cmdText->cmdsize -= consumed;
    if (cmdText->cmdsize == 0)
    {
        Cbuf_ResetText(cmdText, Cbuf_BufferOf(cmdText));
        return true;
    }
    cmdText->data += consumed;
    cmdText->maxsize -= consumed;
    return true;
}

static void Cbuf_ExecuteInternal(int localClientNum, int controllerIndex)
{
    char line[CMD_MAX_LINE];
    Sys_EnterCriticalSection(CRITSECT_COMMAND_BUFFER);
    CmdText* cmdText = &cmd_textArray[0];
    while (cmdText->cmdsize)
    {
        if (cmd_wait > 0)
        {
            --cmd_wait;
            break;
        }
        Cbuf_TakeLine(cmdText, line);
        Sys_LeaveCriticalSection(CRITSECT_COMMAND_BUFFER);
        Cmd_ExecuteSingleCommand(localClientNum, controllerIndex, line);
        Sys_EnterCriticalSection(CRITSECT_COMMAND_BUFFER);
    }
    Sys_LeaveCriticalSection(CRITSECT_COMMAND_BUFFER);
}

void Cbuf_SV_Execute()
{
    char line[CMD_MAX_LINE];
    while (Cbuf_TakeLine(&sv_cmd_text, line))
    {
        SV_WaitServer();
        Cmd_ExecuteServerString(line);
    }
}

void Cbuf_Execute(int localClientNum, int controllerIndex)
{
    Cbuf_ExecuteInternal(localClientNum, controllerIndex);
    Cbuf_SV_Execute();
}

// Runs each line of `text` through `run`; the text's end is found once, not for every line.
template <typename Run> static void Cbuf_ForEachLine(const char* text, Run run)
{
    char line[CMD_MAX_LINE];
    const char* const end = text + strlen(text);
    while (text < end)
    {
        int i = Cbuf_CutLine(text, static_cast<int>(end - text), line);
        text += text + i < end ? i + 1 : i;
        run(line);
    }
}

void Cbuf_ExecuteBuffer(int localClientNum, int controllerIndex, const char* buffer)
{
    Cbuf_ForEachLine(buffer, [&](const char* line)
                     { Cmd_ExecuteSingleCommand(localClientNum, controllerIndex, line); });
}

void Cbuf_AddServerText_f() {}

// ---- tokenizing ------------------------------------------------------------------------------------

namespace
{
// What a byte is to the tokenizer.
enum CmdCharClass : uint8_t
{
    CMD_CHAR_PLAIN,
    CMD_CHAR_END, // the text's terminator
    CMD_CHAR_SEPARATOR,
    CMD_CHAR_QUOTE,
    CMD_CHAR_SLASH, // may start a comment
};

// A separator is a byte from 1 to 0x20, except the text markers 0x14 to 0x16 and the gamepad buttons'
// glyph codes; every byte above 0x20 is plain.
const std::array<uint8_t, 256> cmd_charClass = []
{
    std::array<uint8_t, 256> classes{};
    for (int c = 1; c <= 0x20; ++c)
    {
        if (c != 0x14 && c != 0x15 && c != 0x16 && !Key_IsValidGamePadChar(static_cast<char>(c)))
            classes[c] = CMD_CHAR_SEPARATOR;
    }
    classes[0] = CMD_CHAR_END;
    classes['"'] = CMD_CHAR_QUOTE;
    classes['/'] = CMD_CHAR_SLASH;
    return classes;
}();

CmdCharClass Cmd_ClassOf(char c)
{
    return static_cast<CmdCharClass>(cmd_charClass[static_cast<unsigned char>(c)]);
}

bool Cmd_StartsComment(const char* text)
{
    return text[0] == '/' && (text[1] == '/' || text[1] == '*');
}

// Writes one level's text into the pool; once the pool is full every further byte lands on its last
// byte, so a damaged last argument is the worst an overlong line can do.
struct TextPoolWriter
{
    char* pool;
    int pos;

    void Put(char c)
    {
        pool[pos] = c;
        if (pos < CMD_TEXT_POOL_SIZE - 1)
            ++pos;
    }
};

// The arguments of `text` into `argv`, at most `maxTokens` of them (the last allowed takes the rest of
// the line as it stands); returns how many.
int Cmd_SplitTokens(const char* text, int maxTokens, const char** argv, TextPoolWriter* out)
{
    int count = 0;
    while (count < maxTokens)
    {
        while (Cmd_ClassOf(*text) == CMD_CHAR_SEPARATOR)
            ++text;
        switch (Cmd_ClassOf(*text))
        {
        case CMD_CHAR_END:
            return count;
        case CMD_CHAR_SLASH:
            if (text[1] == '/')
                return count;
            if (text[1] == '*')
            {
                text = strstr(text + 2, "*/");
                if (!text)
                    return count;
                text += 2;
                continue;
            }
            break;
        default:
            break;
        }

        argv[count++] = &out->pool[out->pos];
        if (count == maxTokens)
        {
            while (*text)
                out->Put(*text++);
        }
        else if (*text == '"')
        {
            // The closing quote is dropped; the next argument may follow it directly.
            for (++text; *text && *text != '"'; ++text)
            {
                if (text[0] == '\\' && text[1] == '"')
                    ++text;
                out->Put(*text);
            }
            if (*text == '"')
                ++text;
        }
        else
        {
            // A '/' belongs to the word unless a comment starts there.
            while (Cmd_ClassOf(*text) == CMD_CHAR_PLAIN || Cmd_ClassOf(*text) == CMD_CHAR_QUOTE ||
                   (Cmd_ClassOf(*text) == CMD_CHAR_SLASH && !Cmd_StartsComment(text)))
                out->Put(*text++);
        }
        out->Put(0);
    }
    return count;
}
} // namespace

static void Cmd_TokenizeStringInternal(const char* text_in, int max_tokens, CmdArgs* args,
                                       CmdArgsPrivate* argsPriv)
{
    if (args->nesting + 1 >= CMD_MAX_NESTING)
        Com_Error(ERR_DROP, PLAIN_TEXT "Cmd_TokenizeString: more than %i nested command lines",
                  CMD_MAX_NESTING);
    int level = ++args->nesting;
    args->localClientNum[level] = -1;
    args->controllerIndex[level] = 0;
    const char** argv = &argsPriv->argvPool[argsPriv->totalUsedArgvPool];
    args->argv[level] = argv;

    int freeArgs = CMD_ARGV_POOL_SIZE - argsPriv->totalUsedArgvPool;
    if (max_tokens > freeArgs)
        max_tokens = freeArgs;

    TextPoolWriter out{argsPriv->textPool, argsPriv->totalUsedTextPool};
    int count = Cmd_SplitTokens(text_in, max_tokens, argv, &out);

    args->argc[level] = count;
    argsPriv->totalUsedArgvPool += count;
    argsPriv->usedTextPool[level] = out.pos - argsPriv->totalUsedTextPool;
    argsPriv->totalUsedTextPool = out.pos;
}

static void Cmd_EndTokenizedStringInternal(CmdArgs* args, CmdArgsPrivate* argsPriv)
{
    if (args->nesting < 0)
        return;
    int level = args->nesting;
    argsPriv->totalUsedArgvPool -= args->argc[level];
    argsPriv->totalUsedTextPool -= argsPriv->usedTextPool[level];
    --args->nesting;
}

void Cmd_TokenizeStringWithLimit(const char* text_in, int max_tokens)
{
    Cmd_TokenizeStringInternal(text_in, max_tokens, &cmd_args, &cmd_argsPrivate);
}

void Cmd_TokenizeString(const char* text_in)
{
    Cmd_TokenizeStringWithLimit(text_in, CMD_ARGV_POOL_SIZE - cmd_argsPrivate.totalUsedArgvPool);
}

void Cmd_EndTokenizedString()
{
    Cmd_EndTokenizedStringInternal(&cmd_args, &cmd_argsPrivate);
}

void SV_Cmd_TokenizeString(const char* text_in)
{
    Cmd_TokenizeStringInternal(text_in, CMD_ARGV_POOL_SIZE - sv_cmd_argsPrivate.totalUsedArgvPool,
                               &sv_cmd_args, &sv_cmd_argsPrivate);
}

void SV_Cmd_EndTokenizedString()
{
    Cmd_EndTokenizedStringInternal(&sv_cmd_args, &sv_cmd_argsPrivate);
}

void Cmd_ResetArgs(CmdArgs* args, CmdArgsPrivate* argsPriv)
{
    args->nesting = -1;
    argsPriv->totalUsedArgvPool = 0;
    argsPriv->totalUsedTextPool = 0;
}

void Cmd_ComErrorCleanup()
{
    Cmd_ResetArgs(&cmd_args, &cmd_argsPrivate);
    Cmd_ResetArgs(&sv_cmd_args, &sv_cmd_argsPrivate);
}

// ---- arguments -------------------------------------------------------------------------------------

static int Cmd_ArgcOf(const CmdArgs* args)
{
    return args->nesting >= 0 ? args->argc[args->nesting] : 0;
}

static const char* Cmd_ArgvOf(const CmdArgs* args, int argIndex)
{
    if (argIndex < 0 || argIndex >= Cmd_ArgcOf(args))
        return "";
    return args->argv[args->nesting][argIndex];
}

int Cmd_Argc()
{
    return Cmd_ArgcOf(&cmd_args);
}

const char* Cmd_Argv(int argIndex)
{
    return Cmd_ArgvOf(&cmd_args, argIndex);
}

int Cmd_LocalClientNum()
{
    return cmd_args.nesting >= 0 ? cmd_args.localClientNum[cmd_args.nesting] : -1;
}

int Cmd_LocalControllerIndex()
{
    return cmd_args.nesting >= 0 ? cmd_args.controllerIndex[cmd_args.nesting] : 0;
}

int SV_Cmd_Argc()
{
    return Cmd_ArgcOf(&sv_cmd_args);
}

const char* SV_Cmd_Argv(int argIndex)
{
    return Cmd_ArgvOf(&sv_cmd_args, argIndex);
}

void SV_Cmd_ArgvBuffer(int arg, char* buffer, int bufLength)
{
    I_strncpyz(buffer, SV_Cmd_Argv(arg), bufLength);
}

void Cmd_ArgsBuffer(int start, char* buffer, int bufLength)
{
    if (bufLength <= 0)
        return;
    int room = bufLength - 1;
    char* out = buffer;
    int argc = Cmd_Argc();
    for (int i = start; i < argc && room > 0; ++i)
    {
        for (const char* arg = Cmd_Argv(i); *arg && room > 0; ++arg)
        {
            *out++ = *arg;
            --room;
        }
        if (room <= 1)
            break; // no room for a blank and more text
        if (i != argc - 1)
        {
            *out++ = ' ';
            --room;
        }
    }
    *out = 0;
}

// ---- the registry ----------------------------------------------------------------------------------

// The same bucket for names that differ only in case.
static unsigned Cmd_HashName(const char* name)
{
    unsigned hash = 0;
    for (int i = 0; name[i]; ++i)
        hash += static_cast<unsigned>(I_FoldAscii(static_cast<unsigned char>(name[i])) * (i + 119));
    return hash & (CMD_HASH_SIZE - 1);
}

static void Cmd_AddToList(CmdList* list, const char* format, const char* cmdName, void (*function)(),
                          cmd_function_s* allocedCmd)
{
    cmd_function_s** bucket = &list->buckets[Cmd_HashName(cmdName)];
    for (cmd_function_s* cmd = *bucket; cmd; cmd = cmd->hashNext)
    {
        if (!strcmp(cmdName, cmd->name))
        {
            if (function)
                Com_Printf(CON_CHANNEL_SYSTEM, format, cmdName);
            return;
        }
    }
    allocedCmd->name = cmdName;
    allocedCmd->function = function;
    allocedCmd->autoCompleteDir = nullptr;
    allocedCmd->autoCompleteExt = nullptr;
    allocedCmd->next = list->head;
    list->head = allocedCmd;
    allocedCmd->hashNext = *bucket;
    *bucket = allocedCmd;
}

void Cmd_AddCommandInternal(const char* cmdName, void (*function)(), cmd_function_s* allocedCmd)
{
    Cmd_AddToList(&cmd_functions, "Cmd_AddCommand: %s already defined\n", cmdName, function, allocedCmd);
}

void Cmd_AddServerCommandInternal(const char* cmdName, void (*function)(), cmd_function_s* allocedCmd)
{
    Cmd_AddToList(&sv_cmd_functions, "Cmd_AddServerCommand: %s already defined\n", cmdName, function,
                  allocedCmd);
}

cmd_function_s* Cmd_FindCommand(const char* cmdName)
{
    for (cmd_function_s* cmd = cmd_functions.buckets[Cmd_HashName(cmdName)]; cmd; cmd = cmd->hashNext)
    {
        if (!strcmp(cmdName, cmd->name))
            return cmd;
    }
    return nullptr;
}

// Unlinks a command from a chain linked through `link`.
static void Cmd_Unlink(cmd_function_s** chain, cmd_function_s* cmd, cmd_function_s* cmd_function_s::*link)
{
    for (; *chain; chain = &((*chain)->*link))
    {
        if (*chain == cmd)
        {
            *chain = cmd->*link;
            return;
        }
    }
}

void Cmd_RemoveCommand(const char* cmdName)
{
    cmd_function_s* cmd = Cmd_FindCommand(cmdName);
    if (!cmd)
        return;
    Cmd_Unlink(&cmd_functions.head, cmd, &cmd_function_s::next);
    Cmd_Unlink(&cmd_functions.buckets[Cmd_HashName(cmdName)], cmd, &cmd_function_s::hashNext);
}

void Cmd_SetAutoComplete(const char* cmdName, const char* dir, const char* ext)
{
    cmd_function_s* cmd = Cmd_FindCommand(cmdName);
    if (!cmd)
        return;
    cmd->autoCompleteDir = dir;
    cmd->autoCompleteExt = ext;
}

void Cmd_ForEach(void (*callback)(const char*))
{
    for (cmd_function_s* cmd = cmd_functions.head; cmd; cmd = cmd->next)
        callback(cmd->name);
}

void Cmd_Shutdown()
{
    cmd_functions = {};
    sv_cmd_functions = {};
}

// Finds a command case-insensitively and moves it to the front of its list. Names that differ only in
// case share a bucket; when more than one matches, the first in the list's order is the one found.
static cmd_function_s* Cmd_FindAndPromote(CmdList* list, const char* name)
{
    cmd_function_s* found = nullptr;
    int matches = 0;
    for (cmd_function_s* cmd = list->buckets[Cmd_HashName(name)]; cmd; cmd = cmd->hashNext)
    {
        if (!I_stricmp(name, cmd->name))
        {
            found = cmd;
            ++matches;
        }
    }
    if (!matches)
        return nullptr;
    for (cmd_function_s** link = &list->head; *link; link = &(*link)->next)
    {
        cmd_function_s* cmd = *link;
        if (matches == 1 ? cmd != found : I_stricmp(name, cmd->name) != 0)
            continue;
        *link = cmd->next;
        cmd->next = list->head;
        list->head = cmd;
        return cmd;
    }
    return nullptr;
}

// ---- execution -------------------------------------------------------------------------------------

void Cmd_ExecuteSingleCommand(int localClientNum, int controllerIndex, const char* text)
{
    Cmd_TokenizeString(text);
    if (!Cmd_Argc())
    {
        Cmd_EndTokenizedString();
        return;
    }
    cmd_args.localClientNum[cmd_args.nesting] = localClientNum;
    cmd_args.controllerIndex[cmd_args.nesting] = controllerIndex;

    cmd_function_s* cmd = Cmd_FindAndPromote(&cmd_functions, Cmd_Argv(0));
    if (cmd && cmd->function)
    {
        if (cmd->function == Cbuf_AddServerText_f)
        {
            SV_WaitServer();
            Cmd_ExecuteServerString(text);
        }
        else
        {
            cmd->function();
        }
    }
    else if (!Dvar_Command() && !(Dvar_GetBool("sv_running") && SV_GameCommand()) && localClientNum >= 0)
    {
        CL_ForwardCommandToServer(localClientNum, text);
    }
    Cmd_EndTokenizedString();
}

void Cmd_ExecuteServerString(const char* text)
{
    SV_Cmd_TokenizeString(text);
    if (SV_Cmd_Argc())
    {
        cmd_function_s* cmd = Cmd_FindAndPromote(&sv_cmd_functions, SV_Cmd_Argv(0));
        if (cmd && cmd->function)
            cmd->function();
    }
    SV_Cmd_EndTokenizedString();
}

// ---- the buffer's own commands ---------------------------------------------------------------------

constexpr char CMD_FLASH_PREFIX[] = "NAND:/";
constexpr int CMD_FLASH_PREFIX_LENGTH = 6;
constexpr int CMD_EXEC_NAME_SIZE = 64;

// The text of a raw file in the loaded fast files, or null when none has that name. The lookup waits
// while zones are still loading. A config that is not in a fast file is then looked for on the disc and
// in flash, so its absence here is no error and is not reported as one.
static const char* Cmd_FindRawFileText(const char* filename)
{
    RawFile* raw = DB_FindXAssetHeader(ASSET_TYPE_RAWFILE, filename, false, -1).rawfile;
    return raw ? raw->buffer : nullptr;
}

// Whether a line of a flash config may run: flash configs are written by the profile code and hold only
// "setw" and "setwc" lines (and the header comment), so nothing else that a damaged or planted file
// holds is run as a command.
static bool Cmd_IsConfigTextLine(const char* line)
{
    while (*line && static_cast<unsigned char>(*line) <= ' ')
        ++line;
    if (!*line || (line[0] == '/' && line[1] == '/'))
        return true;
    size_t word = 0;
    while (line[word] && static_cast<unsigned char>(line[word]) > ' ')
        ++word;
    return (word == 4 && !I_strnicmp(line, "setw", 4)) || (word == 5 && !I_strnicmp(line, "setwc", 5));
}

// Settings a stored file must not change: one opens a listening socket that only the command line may
// ask for, the others are the save code's own state (a status of -1 would make every later save do
// nothing).
static bool Cmd_IsDvarKeptFromConfigs(const char* name)
{
    static const char* const kept[] = {"rcons_enable", "wii_nandStatus", "wii_nandProcessing",
                                       "wii_nandHandlingError"};
    for (const char* k : kept)
        if (!I_stricmp(name, k))
            return true;
    return false;
}

// The dvar a config line sets, as the command itself will read it; empty for none.
static std::string Cmd_ConfigLineDvarName(const char* line)
{
    Cmd_TokenizeString(line);
    std::string name = Cmd_Argc() > 1 ? Cmd_Argv(1) : "";
    Cmd_EndTokenizedString();
    return name;
}

void Cbuf_ExecuteConfigText(int localClientNum, int controllerIndex, const char* text, const char* filename)
{
    Cbuf_ForEachLine(text,
                     [&](const char* line)
                     {
                         if (!Cmd_IsConfigTextLine(line))
                             Com_PrintWarning(CON_CHANNEL_SYSTEM,
                                              "WARNING: %s: not a config line, ignored: %s\n", filename,
                                              line);
                         else if (Cmd_IsDvarKeptFromConfigs(Cmd_ConfigLineDvarName(line).c_str()))
                             Com_PrintWarning(CON_CHANNEL_SYSTEM,
                                              "WARNING: %s: not settable from a stored config, ignored: %s\n",
                                              filename, line);
                         else
                             Cmd_ExecuteSingleCommand(localClientNum, controllerIndex, line);
                     });
}

// Runs a config through the file system. A file on flash memory is a checked file, and is only looked
// for while flash memory is in use ("wii_nandStatus" not -1). Nothing on the disc was written by this
// program, so a disc file is plain text.
static int Cmd_ExecFromDisk(int localClientNum, int controllerIndex, const char* filename)
{
    bool onFlash = !I_strnicmp(filename, CMD_FLASH_PREFIX, CMD_FLASH_PREFIX_LENGTH);
    if (onFlash && Dvar_GetInt("wii_nandStatus") == -1)
        return 0;
    void* text = nullptr;
    if (onFlash)
        FS_ReadCheckedFile(filename, &text);
    else
        FS_ReadFile(filename, &text);
    if (!text)
        return 0;
    Com_Printf(CON_CHANNEL_SYSTEM, "execing %s from disk\n", filename);
    auto freeText = [&] { onFlash ? FS_FreeCheckedFile(text) : FS_FreeFile(text); };
    // A config whose line raises an error still gives its pages back.
    try
    {
        if (onFlash)
            Cbuf_ExecuteConfigText(localClientNum, controllerIndex, static_cast<const char*>(text), filename);
        else
            Cbuf_ExecuteBuffer(localClientNum, controllerIndex, static_cast<const char*>(text));
    }
    catch (...)
    {
        freeText();
        throw;
    }
    freeText();
    return 1;
}

// Runs a raw file of the loaded fast files.
static int Cmd_ExecFromFastFile(int localClientNum, int controllerIndex, const char* filename)
{
    const char* text = Cmd_FindRawFileText(filename);
    if (!text)
        return 0;
    Com_Printf(CON_CHANNEL_SYSTEM, "execing %s from fastfile\n", filename);
    Cbuf_ExecuteBuffer(localClientNum, controllerIndex, text);
    return 1;
}

static void Cmd_Exec_f()
{
    if (Cmd_Argc() != 2)
    {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "exec <filename> : execute a script file\n");
        return;
    }
    char filename[CMD_EXEC_NAME_SIZE];
    I_strncpyz(filename, Cmd_Argv(1), sizeof(filename));
    Com_DefaultExtension(filename, sizeof(filename), ".cfg");
    int controllerIndex = Cmd_LocalControllerIndex();
    if (!I_stricmp(Com_GetFilenameSubString(filename), "configsp.dat"))
    {
        Cmd_ExecFromDisk(0, controllerIndex, filename);
        char common[CMD_EXEC_NAME_SIZE];
        Com_BuildPlayerProfilePath(common, sizeof(common), "common.dat");
        Cmd_ExecFromDisk(0, controllerIndex, common);
        return;
    }
    if (!Cmd_ExecFromFastFile(0, controllerIndex, filename) &&
        !Cmd_ExecFromDisk(0, controllerIndex, filename))
        Com_PrintError(CON_CHANNEL_ERROR, "couldn't exec %s\n", Cmd_Argv(1));
}

static void Cmd_Vstr_f()
{
    if (Cmd_Argc() != 2)
    {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "vstr <variablename> : execute a variable command\n");
        return;
    }
    const dvar_s* dvar = Dvar_FindVar(Cmd_Argv(1));
    if (!dvar)
    {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "%s doesn't exist\n", Cmd_Argv(1));
        return;
    }
    if (dvar->type != DVAR_TYPE_STRING && dvar->type != DVAR_TYPE_ENUM)
    {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "%s is not a string-based dvar\n", dvar->name);
        return;
    }
    const char* value = dvar->type == DVAR_TYPE_STRING ? dvar->current.string : Dvar_EnumToString(dvar);
    char text[CMD_MAX_LINE + 1];
    Com_sprintf(text, sizeof(text), "%s\n", value);
    Cbuf_InsertText(0, text);
}

static void Cmd_Wait_f()
{
    if (Cmd_Argc() == 2)
    {
        cmd_wait = atoi(Cmd_Argv(1));
        if (cmd_wait < 0)
            cmd_wait = 0;
    }
    else
    {
        cmd_wait = 1;
    }
}

static void Cmd_List_f()
{
    const char* match = Cmd_Argc() > 1 ? Cmd_Argv(1) : nullptr;
    int count = 0;
    for (cmd_function_s* cmd = cmd_functions.head; cmd; cmd = cmd->next)
    {
        if (match && !Com_Filter(match, cmd->name, 0))
            continue;
        Com_Printf(CON_CHANNEL_DONT_FILTER, "%s\n", cmd->name);
        ++count;
    }
    Com_Printf(CON_CHANNEL_DONT_FILTER, "%i commands\n", count);
}

// The game's "echo" client command, which the game runs with the client's line tokenized as a server
// command: its arguments after the name, joined by single blanks, on one line. A line longer than a
// command line is cut there.
void Cmd_Echo_f()
{
    char line[CMD_MAX_LINE];
    int length = 0;
    const int argc = SV_Cmd_Argc();
    for (int i = 1; i < argc; ++i)
    {
        if (i > 1 && length < CMD_MAX_LINE - 1)
            line[length++] = ' ';
        for (const char* arg = SV_Cmd_Argv(i); *arg && length < CMD_MAX_LINE - 1; ++arg)
            line[length++] = *arg;
    }
    line[length] = 0;
    Com_Printf(CON_CHANNEL_DONT_FILTER, "%s\n", line);
}

static cmd_function_s Cmd_List_f_VAR;
static cmd_function_s Cmd_Exec_f_VAR;
static cmd_function_s Cmd_Vstr_f_VAR;
static cmd_function_s Cmd_Wait_f_VAR;

void Cmd_Init()
{
    Cmd_ResetArgs(&cmd_args, &cmd_argsPrivate);
    Cmd_ResetArgs(&sv_cmd_args, &sv_cmd_argsPrivate);
    Cmd_AddCommandInternal("cmdlist", Cmd_List_f, &Cmd_List_f_VAR);
    Cmd_AddCommandInternal("exec", Cmd_Exec_f, &Cmd_Exec_f_VAR);
    Cmd_AddCommandInternal("vstr", Cmd_Vstr_f, &Cmd_Vstr_f_VAR);
    Cmd_AddCommandInternal("wait", Cmd_Wait_f, &Cmd_Wait_f_VAR);
}
