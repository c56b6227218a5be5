// Command buffer and console commands.
//
// Argument levels are pushed by tokenizing and popped by ending the tokenized line, strictly last in,
// first out; all levels share one text pool and one argument pool.
#include "core/cmd.h"

#include "core/byte_set.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "core/files.h"
#include "core/kx_glue.h"
#include "core/profiles.h"
#include "core/q_shared.h"
#include "database/database.h"

#include <array>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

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

static cmd_function_s* cmd_functions;
static cmd_function_s* sv_cmd_functions;

namespace
{
// The commands of a list by the first byte of their names (in either case: folded by | 0x20). A line
// that names no command is refused after a compare with the few names of its first byte, and one that
// does finds its command without a compare per command ahead of it in the list.
struct CmdNameIndex
{
    struct Bucket
    {
        std::vector<cmd_function_s*> cmds;
        std::vector<size_t> lengths; // of the names, so that a name of another length is passed unread
        bool ambiguous = false;      // two of its names differ only in case: the list's order decides
    };
    std::array<Bucket, 256> buckets;

    static unsigned Key(const char* name) { return static_cast<unsigned char>(name[0]) | 0x20u; }
    void Add(cmd_function_s* cmd)
    {
        Bucket& bucket = buckets[Key(cmd->name)];
        for (const cmd_function_s* known : bucket.cmds)
        {
            if (!I_stricmp(cmd->name, known->name))
                bucket.ambiguous = true;
        }
        bucket.cmds.push_back(cmd);
        bucket.lengths.push_back(strlen(cmd->name));
    }
    // A command the name finds, or null when there is none; `ambiguous` tells that another may come
    // first in the list.
    cmd_function_s* Find(const char* name, bool* ambiguous) const
    {
        const Bucket& bucket = buckets[Key(name)];
        *ambiguous = bucket.ambiguous;
        const size_t length = strlen(name);
        for (size_t i = 0; i < bucket.cmds.size(); ++i)
        {
            if (bucket.lengths[i] == length && !I_stricmp(name, bucket.cmds[i]->name))
                return bucket.cmds[i];
        }
        return nullptr;
    }
    void Rebuild(cmd_function_s* list)
    {
        for (Bucket& bucket : buckets)
        {
            bucket.cmds.clear();
            bucket.lengths.clear();
            bucket.ambiguous = false;
        }
        for (; list; list = list->next)
            Add(list);
    }
};
} // namespace

static CmdNameIndex cmd_names;
static CmdNameIndex sv_cmd_names;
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
// every line made a buffer of many short lines quadratic). Text is added or inserted only after the
// pending text is back at the start of its buffer, so the room it may take is the whole buffer as before.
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
    if (text->cmdsize < text->maxsize)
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
    Cbuf_MoveToStart(cmdText);
    int length = static_cast<int>(strlen(text)) + 1;
    if (length + cmdText->cmdsize > cmdText->maxsize)
    {
        Com_PrintError(CON_CHANNEL_ERROR, "Cbuf_InsertText overflowed\n");
    }
    else
    {
        // Keep the terminator of the pending text when there is room for it.
        int moved = cmdText->cmdsize + (length + cmdText->cmdsize < cmdText->maxsize ? 1 : 0);
        memmove(cmdText->data + length, cmdText->data, static_cast<size_t>(moved));
        memcpy(cmdText->data, text, static_cast<size_t>(length) - 1);
        cmdText->data[length - 1] = '\n';
        cmdText->cmdsize += length;
    }
    Sys_LeaveCriticalSection(CRITSECT_COMMAND_BUFFER);
}

// What each byte is to the line cut. Every byte of every command line passes a loop that stops at a
// member of one set, so a plain byte costs one test: the fuzzer's compare hooks do not trace a loop's own
// exit test, while a library search paid its interceptor's range checks on every call.
static constexpr ByteSet cbuf_lineStops = ByteSet::Make({0, '\n', '\r', '"', ';'}); // outside quotes
static constexpr ByteSet cbuf_quotedLineStops = ByteSet::Make({0, '\n', '\r', '"'});

static constexpr std::array<uint8_t, 256> cbuf_quotes = []
{
    std::array<uint8_t, 256> table{};
    table['"'] = 1;
    return table;
}();

// The first byte from `p` on that `stops` holds, or `end`. The byte at `end` may be read.
static const char* Cbuf_SkipTo(const char* p, const char* end, ByteSet stops)
{
    while (!(stops.Bit(static_cast<unsigned char>(*p)) | uint64_t{p == end}))
        ++p;
    return p;
}

// The length of the command line at the start of `text` (at most `size` characters, terminated at
// `text[size]` or before): it ends at a line feed, a carriage return or a ';' outside quotes, and is at
// most CMD_MAX_LINE - 1 characters. Every reader of command text cuts its lines by this rule.
static int Cbuf_LineLength(const char* text, int size)
{
    const char* const end = text + (size < CMD_MAX_LINE - 1 ? size : CMD_MAX_LINE - 1);
    const char* p = Cbuf_SkipTo(text, end, cbuf_lineStops);
    // A quote opens a part in which ';' is plain, up to the next quote (after which the line goes on)
    // or the end of the line.
    while (cbuf_quotes[static_cast<unsigned char>(*p)] & (p != end))
    {
        p = Cbuf_SkipTo(p + 1, end, cbuf_quotedLineStops);
        p += cbuf_quotes[static_cast<unsigned char>(*p)] & (p != end);
        p = Cbuf_SkipTo(p, end, cbuf_lineStops);
    }
    return static_cast<int>(p - text);
}

// Cuts the next line off the pending text into `line` (CMD_MAX_LINE bytes); returns false when the text
// is empty. The character that ended the line is consumed with it.
static bool Cbuf_TakeLine(CmdText* cmdText, char* line)
{
    if (cmdText->cmdsize <= 0)
        return false;
    int size = cmdText->cmdsize;
    // The pending text is terminated: by its NUL when the buffer has room for it, else by the byte
    // after the buffer.
    int i = Cbuf_LineLength(reinterpret_cast<const char*>(cmdText->data), size);
    memcpy(line, cmdText->data, static_cast<size_t>(i));
    line[i] = 0;

    int consumed = i < size ? i + 1 : size;
    cmdText->cmdsize -= consumed;
    if (cmdText->cmdsize == 0)
    {
        Cbuf_ResetText(cmdText, Cbuf_BufferOf(cmdText));
        return true;
    }
    cmdText->data += consumed;
    cmdText->maxsize -= consumed;
    if (cmdText->cmdsize < cmdText->maxsize)
        cmdText->data[cmdText->cmdsize] = 0;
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

void Cbuf_ExecuteBuffer(int localClientNum, int controllerIndex, const char* buffer)
{
    char line[CMD_MAX_LINE];
    const char* text = buffer;
    while (*text)
    {
        int i = Cbuf_LineLength(text, INT_MAX);
        memcpy(line, text, static_cast<size_t>(i));
        line[i] = 0;
        text += text[i] ? i + 1 : i;
        Cmd_ExecuteSingleCommand(localClientNum, controllerIndex, line);
    }
}

void Cbuf_AddServerText_f() {}

// ---- tokenizing ------------------------------------------------------------------------------------

namespace
{
// What a byte is to the tokenizer. Every byte of every command line passes a loop that stops at a member
// of one set (or goes on while there is one), so a plain byte costs one test: the fuzzer's compare hooks
// do not trace a loop's own exit test, while a library search paid its interceptor's range checks on
// every token. What is read once a token is a table, one question each.
enum CmdTokenStart : uint8_t
{
    CMD_START_TOKEN, // a word or a quoted token
    CMD_START_END,   // the end of the text
    CMD_START_SLASH, // a comment may start
};

enum CmdSlashKind : uint8_t
{
    CMD_SLASH_PLAIN, // what follows '/' starts no comment
    CMD_SLASH_LINE,  // "//"
    CMD_SLASH_BLOCK, // "/*"
};

struct CmdTokenTables
{
    ByteSet separators;                        // passed over between tokens
    ByteSet wordStops;                         // end a word's run: the end of the text, a separator, '/'
    std::array<uint8_t, 256> starts{};         // CmdTokenStart of a token's first byte
    std::array<uint8_t, 256> slashKinds{};     // CmdSlashKind of the byte after a '/'
    std::array<uint8_t, 256> slashes{};        // 1 for '/'
    std::array<uint8_t, 256> wordAfterSlash{}; // 1 where a '/' before this byte stays in the word
    std::array<uint8_t, 256> backslashes{};    // 1 for '\\'
    std::array<uint8_t, 256> quotes{};         // 1 for '"'
    std::array<uint8_t, 256> escapes{};        // what '\\' puts before this byte: '"' for '"', else '\\'
};

const CmdTokenTables cmd_tokens = []
{
    CmdTokenTables t;
    t.wordStops.Add(0);
    t.wordStops.Add('/');
    for (int c = 1; c <= 0x20; ++c)
    {
        if (c != 0x14 && c != 0x15 && c != 0x16 && !Key_IsValidGamePadChar(static_cast<char>(c)))
        {
            t.separators.Add(static_cast<unsigned char>(c));
            t.wordStops.Add(static_cast<unsigned char>(c));
        }
    }
    t.starts[0] = CMD_START_END;
    t.starts['/'] = CMD_START_SLASH;
    t.slashKinds['/'] = CMD_SLASH_LINE;
    t.slashKinds['*'] = CMD_SLASH_BLOCK;
    for (int c = 0; c < 256; ++c)
    {
        t.wordAfterSlash[c] = t.slashKinds[c] == CMD_SLASH_PLAIN;
        t.escapes[c] = c == '"' ? '"' : '\\';
    }
    t.slashes['/'] = 1;
    t.backslashes['\\'] = 1;
    t.quotes['"'] = 1;
    return t;
}();

constexpr ByteSet cmd_quotedStops = ByteSet::Make({0, '"', '\\'}); // end a quoted run

const char* Cmd_SkipUntil(const char* text, ByteSet stops)
{
    while (!stops.Has(static_cast<unsigned char>(*text)))
        ++text;
    return text;
}

// Writes one level's text into the pool; once the pool is full every further byte lands on its last
// byte, so a damaged last argument is the worst an overlong line can do.
struct TextPoolWriter
{
    char* out;
    char* last;

    void Put(char c)
    {
        *out = c;
        out += out != last;
    }

    // Put of each byte from `src` to `end`, in one copy.
    void PutRun(const char* src, const char* end)
    {
        const size_t count = static_cast<size_t>(end - src);
        const size_t room = static_cast<size_t>(last - out);
        if (count <= room)
        {
            memcpy(out, src, count);
            out += count;
            return;
        }
        memcpy(out, src, room);
        out = last;
        *out = end[-1];
    }
};

// The first byte of the next token from `text` on, or null when the line has no more: at its end, at a
// "//" comment, or at a "/*" comment that does not close.
const char* Cmd_NextToken(const char* text)
{
    for (;;)
    {
        while (cmd_tokens.separators.Has(static_cast<unsigned char>(*text)))
            ++text;
        switch (cmd_tokens.starts[static_cast<unsigned char>(*text)])
        {
        case CMD_START_TOKEN:
            return text;
        case CMD_START_END:
            return nullptr;
        default:
            break;
        }
        switch (cmd_tokens.slashKinds[static_cast<unsigned char>(text[1])])
        {
        case CMD_SLASH_PLAIN:
            return text;
        case CMD_SLASH_LINE:
            return nullptr;
        default:
            break;
        }
        text = strstr(text + 2, "*/");
        if (!text)
            return nullptr;
        text += 2;
    }
}

// Whether a word's run that stopped at `text` goes on: a '/' ends the word only where a comment starts.
// The byte after the stop is read only after a '/'.
uint8_t Cmd_WordGoesOnAt(const char* text)
{
    const uint8_t slash = cmd_tokens.slashes[static_cast<unsigned char>(*text)];
    return slash & cmd_tokens.wordAfterSlash[static_cast<unsigned char>(text[slash])];
}

// A word: up to the end of the text, a separator or a comment's start. Returns where it ended.
const char* Cmd_PutWord(const char* text, TextPoolWriter* out)
{
    const char* word = text;
    text = Cmd_SkipUntil(text, cmd_tokens.wordStops);
    while (Cmd_WordGoesOnAt(text))
        text = Cmd_SkipUntil(text + 1, cmd_tokens.wordStops);
    out->PutRun(word, text);
    out->Put(0);
    return text;
}

// A quoted token from the byte after its quote: up to the next quote or the end of the text, where
// "\\\"" puts a quote and a '\\' before any other byte puts itself. Returns where it ended, past the
// closing quote.
const char* Cmd_PutQuoted(const char* text, TextPoolWriter* out)
{
    const char* run = text;
    text = Cmd_SkipUntil(text, cmd_quotedStops);
    out->PutRun(run, text);
    while (cmd_tokens.backslashes[static_cast<unsigned char>(*text)])
    {
        const unsigned char next = static_cast<unsigned char>(text[1]);
        out->Put(static_cast<char>(cmd_tokens.escapes[next]));
        text += 1 + cmd_tokens.quotes[next];
        run = text;
        text = Cmd_SkipUntil(text, cmd_quotedStops);
        out->PutRun(run, text);
    }
    out->Put(0);
    return text + cmd_tokens.quotes[static_cast<unsigned char>(*text)];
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

    char* const textStart = &argsPriv->textPool[argsPriv->totalUsedTextPool];
    TextPoolWriter out{textStart, &argsPriv->textPool[CMD_TEXT_POOL_SIZE - 1]};
    const char** slot = argv;
    if (max_tokens > 0)
    {
        // The slots are told apart by address, so that no count is compared per token.
        const char** const lastSlot = argv + (max_tokens - 1);
        for (const char* text = Cmd_NextToken(text_in); text; text = Cmd_NextToken(text))
        {
            *slot = out.out;
            if (slot++ == lastSlot)
            {
                // The last token allowed is the rest of the line as it stands.
                out.PutRun(text, text + strlen(text));
                out.Put(0);
                break;
            }
            if (cmd_tokens.quotes[static_cast<unsigned char>(*text)])
                text = Cmd_PutQuoted(text + 1, &out);
            else
                text = Cmd_PutWord(text, &out);
        }
    }

    int count = static_cast<int>(slot - argv);
    args->argc[level] = count;
    argsPriv->totalUsedArgvPool += count;
    argsPriv->usedTextPool[level] = static_cast<int>(out.out - textStart);
    argsPriv->totalUsedTextPool += argsPriv->usedTextPool[level];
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
    // One compare for both ends: a negative index is a large unsigned one.
    if (static_cast<unsigned>(argIndex) >= static_cast<unsigned>(Cmd_ArgcOf(args)))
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

static void Cmd_AddToList(cmd_function_s** list, CmdNameIndex* names, const char* format, const char* cmdName,
                          void (*function)(), cmd_function_s* allocedCmd)
{
    for (cmd_function_s* cmd = *list; cmd; cmd = cmd->next)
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
    allocedCmd->next = *list;
    allocedCmd->link = list;
    if (*list)
        (*list)->link = &allocedCmd->next;
    *list = allocedCmd;
    names->Add(allocedCmd);
}

void Cmd_AddCommandInternal(const char* cmdName, void (*function)(), cmd_function_s* allocedCmd)
{
    Cmd_AddToList(&cmd_functions, &cmd_names, "Cmd_AddCommand: %s already defined\n", cmdName, function,
                  allocedCmd);
}

void Cmd_AddServerCommandInternal(const char* cmdName, void (*function)(), cmd_function_s* allocedCmd)
{
    Cmd_AddToList(&sv_cmd_functions, &sv_cmd_names, "Cmd_AddServerCommand: %s already defined\n", cmdName,
                  function, allocedCmd);
}

cmd_function_s* Cmd_FindCommand(const char* cmdName)
{
    for (cmd_function_s* cmd = cmd_functions; cmd; cmd = cmd->next)
    {
        if (!strcmp(cmdName, cmd->name))
            return cmd;
    }
    return nullptr;
}

void Cmd_RemoveCommand(const char* cmdName)
{
    for (cmd_function_s** link = &cmd_functions; *link; link = &(*link)->next)
    {
        if (!strcmp(cmdName, (*link)->name))
        {
            *link = (*link)->next;
            if (*link)
                (*link)->link = link;
            cmd_names.Rebuild(cmd_functions);
            return;
        }
    }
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
    for (cmd_function_s* cmd = cmd_functions; cmd; cmd = cmd->next)
        callback(cmd->name);
}

void Cmd_Shutdown()
{
    cmd_functions = nullptr;
    sv_cmd_functions = nullptr;
    cmd_names.Rebuild(nullptr);
    sv_cmd_names.Rebuild(nullptr);
}

// Moves a command of the list to its front.
static void Cmd_MoveToFront(cmd_function_s** list, cmd_function_s* cmd)
{
    if (*list == cmd)
        return;
    *cmd->link = cmd->next;
    if (cmd->next)
        cmd->next->link = cmd->link;
    cmd->next = *list;
    (*list)->link = &cmd->next;
    cmd->link = list;
    *list = cmd;
}

// Finds a command case-insensitively and moves it to the front of its list: the first in the list's
// order that matches. Where only one name can match, the index has found its command, which its link
// moves; otherwise the list is walked, and a name whose first byte cannot match (not even in the other
// case) is passed over unread.
static cmd_function_s* Cmd_FindAndPromote(cmd_function_s** list, const CmdNameIndex& names, const char* name)
{
    bool ambiguous = false;
    cmd_function_s* found = names.Find(name, &ambiguous);
    if (!found)
        return nullptr;
    if (!ambiguous)
    {
        Cmd_MoveToFront(list, found);
        return found;
    }
    const unsigned char first = static_cast<unsigned char>(name[0]) | 0x20;
    for (cmd_function_s* cmd = *list; cmd; cmd = cmd->next)
    {
        if ((static_cast<unsigned char>(cmd->name[0]) | 0x20) == first && !I_stricmp(name, cmd->name))
        {
            Cmd_MoveToFront(list, cmd);
            return cmd;
        }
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

    cmd_function_s* cmd = Cmd_FindAndPromote(&cmd_functions, cmd_names, Cmd_Argv(0));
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
        Cmd_EndTokenizedString();
        return;
    }
    if (Dvar_Command())
    {
        Cmd_EndTokenizedString();
        return;
    }
    // Every line that is no command and no dvar reads this one: its record is kept between lines.
    static DvarKeptLookup svRunningLookup{"sv_running"};
    if (Dvar_BoolValue(Dvar_FindVarKept(&svRunningLookup)) && SV_GameCommand())
    {
        Cmd_EndTokenizedString();
        return;
    }
    if (localClientNum >= 0)
        CL_ForwardCommandToServer(localClientNum, text);
    Cmd_EndTokenizedString();
}

void Cmd_ExecuteServerString(const char* text)
{
    SV_Cmd_TokenizeString(text);
    if (SV_Cmd_Argc())
    {
        cmd_function_s* cmd = Cmd_FindAndPromote(&sv_cmd_functions, sv_cmd_names, SV_Cmd_Argv(0));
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

void Cbuf_ExecuteConfigText(int localClientNum, int controllerIndex, const char* text, const char* filename)
{
    char line[CMD_MAX_LINE];
    while (*text)
    {
        int i = Cbuf_LineLength(text, INT_MAX);
        memcpy(line, text, static_cast<size_t>(i));
        line[i] = 0;
        text += text[i] ? i + 1 : i;
        if (Cmd_IsConfigTextLine(line))
            Cmd_ExecuteSingleCommand(localClientNum, controllerIndex, line);
        else
            Com_PrintWarning(CON_CHANNEL_SYSTEM, "WARNING: %s: not a config line, ignored: %s\n", filename,
                             line);
    }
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
    for (cmd_function_s* cmd = cmd_functions; cmd; cmd = cmd->next)
    {
        if (match && !Com_Filter(match, cmd->name, 0))
            continue;
        Com_PrintJoined(CON_CHANNEL_DONT_FILTER, {cmd->name, "\n"}); // the "%s\n" print, unformatted
        ++count;
    }
    Com_Printf(CON_CHANNEL_DONT_FILTER, "%i commands\n", count);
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
