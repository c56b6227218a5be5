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
#include <bit>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <strings.h>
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

CmdArgs cmd_args{-1, {}, {}, {}, {}, 0, nullptr};
CmdArgs sv_cmd_args{-1, {}, {}, {}, {}, 0, nullptr};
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
    struct Named
    {
        size_t length; // of the name, so that a name of another length is passed unread
        cmd_function_s* cmd;
    };
    struct Bucket
    {
        std::vector<Named> cmds;
        // A command of the bucket whose name another one's differs from only in case, or null: where
        // there is one, the list's order decides. Told by address (a flag's test would be traced).
        const cmd_function_s* twin = nullptr;
    };
    std::array<Bucket, 256> buckets;

    static unsigned Key(const char* name) { return static_cast<unsigned char>(name[0]) | 0x20u; }
    void Add(cmd_function_s* cmd)
    {
        Bucket& bucket = buckets[Key(cmd->name)];
        for (const Named& known : bucket.cmds)
        {
            if (!I_stricmp(cmd->name, known.cmd->name))
                bucket.twin = known.cmd;
        }
        bucket.cmds.push_back({strlen(cmd->name), cmd});
    }
    // A command the name finds, or null when there is none; `twin` is set when another may come first in
    // the list.
    cmd_function_s* Find(const char* name, const cmd_function_s** twin) const
    {
        const Bucket& bucket = buckets[Key(name)];
        *twin = bucket.twin;
        const size_t length = strlen(name);
        // Compared as I_stricmp compares, by its library call alone: its sign is not asked for.
        for (const Named& named : bucket.cmds)
        {
            if (named.length == length && !strcasecmp(name, named.cmd->name))
                return named.cmd;
        }
        return nullptr;
    }
    void Rebuild(cmd_function_s* list)
    {
        for (Bucket& bucket : buckets)
        {
            bucket.cmds.clear();
            bucket.twin = nullptr;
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
    int length = static_cast<int>(strlen(text)) + 1;
    // Where lines already taken left room before the pending text, the text goes there and the pending
    // text stays where it is, terminated as it was (a text that inserts a line before every line it
    // runs, as a vstr of itself does, moved the whole buffer each time). The room is the whole buffer
    // either way.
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
        // Keep the terminator of the pending text when there is room for it.
        int moved = cmdText->cmdsize + (length + cmdText->cmdsize < cmdText->maxsize ? 1 : 0);
        memmove(cmdText->data + length, cmdText->data, static_cast<size_t>(moved));
    }
    memcpy(cmdText->data, text, static_cast<size_t>(length) - 1);
    cmdText->data[length - 1] = '\n';
    cmdText->cmdsize += length;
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

// The members of a set, in order.
template <const ByteSet& stops>
constexpr auto cbuf_stopBytes = []
{
    std::array<unsigned char, std::popcount(stops.bits)> bytes{};
    size_t count = 0;
    for (unsigned c = 0; c < 256; ++c)
    {
        if (stops.Has(static_cast<unsigned char>(c)))
            bytes[count++] = static_cast<unsigned char>(c);
    }
    return bytes;
}();

constexpr uint64_t CMD_BLOCK_ONES = 0x0101010101010101u;
constexpr uint64_t CMD_BLOCK_HIGHS = 0x8080808080808080u;

// The high bit of each zero byte of `block` is set (and a byte above one may be marked by its borrow).
static uint64_t Cmd_BlockZeros(uint64_t block)
{
    return (block - CMD_BLOCK_ONES) & ~block;
}

// Nonzero when a byte of the eight in `block` is a member of `stops` (each byte's xor with a member is
// zero exactly where it is that member). A command line is mostly long runs with no stop in them, and a
// run read and written eight bytes at a time pays one address check, not eight, for each read and write.
template <const ByteSet& stops> static uint64_t Cbuf_BlockHasStop(uint64_t block)
{
    uint64_t zeros = 0;
    for (const unsigned char stop : cbuf_stopBytes<stops>)
        zeros |= Cmd_BlockZeros(block ^ (CMD_BLOCK_ONES * stop));
    return zeros & CMD_BLOCK_HIGHS;
}

// Copies the bytes from `p` on to `*out` up to the first that `stops` holds, or `end`, and returns where
// it stopped (at once where `stopAtOnce` is 1). That byte is copied too, with `*out` left on it: the next
// copy, or the terminator, goes over it. The byte at `end` may be read; the bytes before it are the
// text's. Copying as the bytes are classed spares a second pass, and a library copy's range checks, on
// every line.
template <const ByteSet& stops>
[[gnu::always_inline]] inline const char* Cbuf_CopyTo(const char* p, const char* end, char** out,
                                                      uint64_t stopAtOnce = 0)
{
    char* o = *out;
    // Whole blocks of eight before `end` with no stop in them go first (none where the copy stops at
    // once); the block that holds one is left to the bytes' loop. Past the first test, the loop's one test
    // is its back edge, which the compare hooks do not trace.
    size_t blocks = (static_cast<size_t>(end - p) >> 3) & (stopAtOnce - 1);
    if (blocks)
    {
        do
        {
            uint64_t block;
            memcpy(&block, p, sizeof(block));
            memcpy(o, &block, sizeof(block));
            uint64_t marks = Cbuf_BlockHasStop<stops>(block) >> 7; // at most bit 56
            // Both opaque to the optimizer, which would otherwise turn this arithmetic back into tests
            // of the marks, compares of their own that the hooks trace on every block.
            asm("" : "+r"(marks));
            uint64_t plain = (marks - 1) >> 63; // 1 where there are none
            asm("" : "+r"(plain));
            p += plain * 8;
            o += plain * 8;
            blocks = (blocks - 1) * plain;
        } while (blocks);
    }
    uint64_t stop;
    do
    {
        const unsigned char c = static_cast<unsigned char>(*p);
        *o = static_cast<char>(c);
        stop = stops.Bit(c) | uint64_t{p == end} | stopAtOnce;
        p += stop ^ 1;
        o += stop ^ 1;
    } while (!stop);
    *out = o;
    return p;
}

// Cuts the command line at the start of `text`, ended at `end` at the latest (at most CMD_MAX_LINE - 1
// characters on; every byte up to it is the text's, and the byte there may be read), into `line`
// (CMD_MAX_LINE bytes), terminated, and returns its length: it ends at a line feed, a carriage return or a
// ';' outside quotes. Every reader of command text cuts its lines by this rule.
static int Cbuf_CutLineBefore(const char* text, const char* end, char* line)
{
    char* out = line;
    const char* p = text;
    // A quote opens a part in which ';' is plain, up to the next quote (after which the line goes on)
    // or the end of the line; the quotes are the line's own. Each pass starts with the quoted part that
    // the last one's quote opened: with none open (the first pass) it stops where it starts, so that the
    // loop's one test is its back edge.
    uint64_t open = 0;
    do
    {
        p += open;
        out += open;
        p = Cbuf_CopyTo<cbuf_quotedLineStops>(p, end, &out, open ^ 1);
        const uint64_t closed = open & cbuf_quotes[static_cast<unsigned char>(*p)] & uint64_t{p != end};
        p += closed;
        out += closed;
        p = Cbuf_CopyTo<cbuf_lineStops>(p, end, &out);
        open = cbuf_quotes[static_cast<unsigned char>(*p)] & uint64_t{p != end};
    } while (open);
    *out = 0;
    return static_cast<int>(p - text);
}

// The line at the start of a text terminated at `textEnd`.
static int Cbuf_CutLine(const char* text, const char* textEnd, char* line)
{
    return Cbuf_CutLineBefore(text, textEnd - text < CMD_MAX_LINE - 1 ? textEnd : text + (CMD_MAX_LINE - 1),
                              line);
}

// 1 unless `c` ends the text, with no compare: a text's lines step over the byte that ended each.
static constexpr ByteSet cbuf_textEnd = ByteSet::Make({0});

static int Cbuf_NotTextEnd(char c)
{
    return static_cast<int>(cbuf_textEnd.Bit(static_cast<unsigned char>(c)) ^ 1);
}

static void Cmd_ExecuteLine(int localClientNum, int controllerIndex, const char* text, const char* textEnd);
static void Cmd_ExecuteServerLine(const char* text, const char* textEnd);

// Cuts the next line off the pending text into `line` (CMD_MAX_LINE bytes), with `*lineEnd` on its
// terminator; returns false when the text is empty. The character that ended the line is consumed with
// it.
static bool Cbuf_TakeLine(CmdText* cmdText, char* line, const char** lineEnd)
{
    if (cmdText->cmdsize <= 0)
        return false;
    int size = cmdText->cmdsize;
    // The pending text is terminated: by its NUL when the buffer has room for it, else by the byte
    // after the buffer.
    const char* text = reinterpret_cast<const char*>(cmdText->data);
    int i = Cbuf_CutLineBefore(text, text + (size < CMD_MAX_LINE - 1 ? size : CMD_MAX_LINE - 1), line);
    *lineEnd = line + i;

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
        const char* lineEnd;
        Cbuf_TakeLine(cmdText, line, &lineEnd);
        Sys_LeaveCriticalSection(CRITSECT_COMMAND_BUFFER);
        Cmd_ExecuteLine(localClientNum, controllerIndex, line, lineEnd);
        Sys_EnterCriticalSection(CRITSECT_COMMAND_BUFFER);
    }
    Sys_LeaveCriticalSection(CRITSECT_COMMAND_BUFFER);
}

void Cbuf_SV_Execute()
{
    char line[CMD_MAX_LINE];
    const char* lineEnd;
    while (Cbuf_TakeLine(&sv_cmd_text, line, &lineEnd))
    {
        SV_WaitServer();
        Cmd_ExecuteServerLine(line, lineEnd);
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
    // The text's end, found once: each line's cut may then read up to it, and no further.
    const char* const textEnd = buffer + strlen(buffer);
    while (*text)
    {
        int i = Cbuf_CutLine(text, textEnd, line);
        text += i + Cbuf_NotTextEnd(text[i]);
        Cmd_ExecuteLine(localClientNum, controllerIndex, line, line + i);
    }
}

void Cbuf_AddServerText_f() {}

// ---- tokenizing ------------------------------------------------------------------------------------

namespace
{
// What a byte is to the tokenizer. Every byte of every command line passes a loop that stops at a member
// of one set (or goes on while there is one), and each loop's test is its back edge: the fuzzer's compare
// hooks trace neither that nor a pointer compare, while a library search paid its interceptor's range
// checks on every token. A token's start is a table read by a small switch; the rest that is asked once a
// token is a ByteSet's arithmetic, with no table to read.
enum CmdTokenStart : uint8_t
{
    CMD_START_WORD,  // a word
    CMD_START_QUOTE, // a quoted token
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
    ByteSet separators;                    // passed over between tokens
    ByteSet wordStops;                     // end a word's run: the end of the text, a separator, '/'
    std::array<uint8_t, 256> starts{};     // CmdTokenStart of a token's first byte
    std::array<uint8_t, 256> slashKinds{}; // CmdSlashKind of the byte after a '/'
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
    t.starts['"'] = CMD_START_QUOTE;
    t.starts[0] = CMD_START_END;
    t.starts['/'] = CMD_START_SLASH;
    t.slashKinds['/'] = CMD_SLASH_LINE;
    t.slashKinds['*'] = CMD_SLASH_BLOCK;
    return t;
}();

constexpr ByteSet cmd_quotedStops = ByteSet::Make({0, '"', '\\'}); // end a quoted run

// Marks, in eight bytes read at once, the bytes that may end a run: the high bit of each marked byte is
// set, and the lowest marked byte is always one that may (a mark above it may be a borrow's). A word's
// run may end at a byte below '!' or at '/' (the set's members; what else is below '!' is a gamepad glyph,
// which the bytes' loop tells apart); a quoted run ends at its set's three bytes.
//
// Types, not function pointers: a call through a pointer is checked against the function's type, a
// compare on every block.
struct CmdWordStopMarks
{
    static uint64_t Of(uint64_t block)
    {
        const uint64_t belowBang = (block - CMD_BLOCK_ONES * '!') & ~block;
        return (belowBang | Cmd_BlockZeros(block ^ (CMD_BLOCK_ONES * '/'))) & CMD_BLOCK_HIGHS;
    }
};

struct CmdQuotedStopMarks
{
    static uint64_t Of(uint64_t block) { return Cbuf_BlockHasStop<cmd_quotedStops>(block); }
};

// Writes one level's text into the pool; once the pool is full every further byte lands on its last
// byte, so a damaged last argument is the worst an overlong line can do.
struct TextPoolWriter
{
    char* out;
    char* last;
    const char* textEnd; // the terminator of the text read: every byte up to it may be read

    [[gnu::always_inline]] void Put(char c)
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

    // A word: up to the end of the text, a separator or a comment's start (a '/' ends the word only
    // where a comment starts; the byte after the stop is read only after a '/'). Returns where it ended.
    // Out of line, with the position in locals: to the compiler a byte written through `out` could be
    // `out` itself, which it then read again after every byte.
    [[gnu::noinline]] const char* PutWord(const char* text)
    {
        char* o = out;
        char* const l = last;
        const char* const readEnd = textEnd + 1;
        uint64_t goesOn;
        do
        {
            text = CopyUntil<CmdWordStopMarks>(text, cmd_tokens.wordStops, readEnd, &o, l);
            const uint64_t slash = slashes.Bit(static_cast<unsigned char>(*text));
            goesOn = slash & (commentKinds.Bit(static_cast<unsigned char>(text[slash])) ^ 1);
            // A '/' that goes on is the word's.
            o += (o != l) & goesOn;
            text += goesOn;
        } while (goesOn);
        *o = 0;
        out = o + (o != l);
        return text;
    }

    // A quoted token from the byte after its quote: up to the next quote or the end of the text, where
    // "\\\"" puts a quote and a '\\' before any other byte puts itself. Returns where it ended, past the
    // closing quote. Out of line as a word is.
    [[gnu::noinline]] const char* PutQuoted(const char* text)
    {
        char* o = out;
        char* const l = last;
        const char* const readEnd = textEnd + 1;
        uint64_t backslash;
        do
        {
            text = CopyUntil<CmdQuotedStopMarks>(text, cmd_quotedStops, readEnd, &o, l);
            backslash = backslashes.Bit(static_cast<unsigned char>(*text));
            // After a '\\' (never the end), the escape it puts goes where the '\\' was written; otherwise
            // the byte written there stays unkept. The escape is '"' after a quote, else '\\'.
            const uint64_t quote = quotes.Bit(static_cast<unsigned char>(text[backslash]));
            *o = static_cast<char>('\\' - quote * ('\\' - '"'));
            o += (o != l) & backslash;
            text += backslash + (backslash & quote);
        } while (backslash);
        *o = 0;
        out = o + (o != l);
        return text + quotes.Bit(static_cast<unsigned char>(*text));
    }

  private:
    static constexpr ByteSet slashes = ByteSet::Make({'/'});
    static constexpr ByteSet commentKinds = ByteSet::Make({'/', '*'}); // what starts a comment after '/'
    static constexpr ByteSet backslashes = ByteSet::Make({'\\'});
    static constexpr ByteSet quotes = ByteSet::Make({'"'});

    // Copies each byte from `src` on to `*o` up to the first that `stops` holds, which is written where
    // the next byte goes but not kept (the next write goes over it); a full pool keeps landing bytes on
    // its last byte `l`. Returns where it stopped. `Marks` marks at least the members of `stops` in a
    // block of eight. The copy is made as the bytes are classed: a token is short, and a library copy's
    // range checks cost more than its bytes.
    template <class Marks>
    [[gnu::always_inline]] static const char* CopyUntil(const char* src, ByteSet stops, const char* readEnd,
                                                        char** out, char* l)
    {
        char* o = *out;
        // Eight bytes at a time while eight may be read and written, each block written whole and kept
        // up to its first mark: one address check for each read and write in place of eight. Its tests
        // are of pointers, and the loop's test (its back edge) is of a value the optimizer cannot split
        // into compares of its own; the hooks trace neither.
        if (src + 8 <= readEnd && o + 8 <= l)
        {
            uint64_t goesOn;
            do
            {
                uint64_t block;
                memcpy(&block, src, sizeof(block));
                memcpy(o, &block, sizeof(block));
                // The lowest mark's bit, at 8 times the bytes before it, or 63 for none.
                uint64_t at =
                    static_cast<uint64_t>(__builtin_ctzll((Marks::Of(block) >> 7) | (uint64_t{1} << 63)));
                asm("" : "+r"(at));
                const uint64_t plain = (at + 1) >> 3; // 8 for none
                src += plain;
                o += plain;
                goesOn = ((at + 1) >> 6) & uint64_t{src + 8 <= readEnd} & uint64_t{o + 8 <= l};
                asm("" : "+r"(goesOn));
            } while (goesOn);
        }
        uint64_t stop;
        do
        {
            const unsigned char c = static_cast<unsigned char>(*src);
            *o = static_cast<char>(c);
            stop = stops.Bit(c);
            o += (o != l) & (stop ^ 1);
            src += stop ^ 1;
        } while (!stop);
        *out = o;
        return src;
    }
};

// The first byte from `text` on that is no separator.
[[gnu::always_inline]] inline const char* Cmd_SkipSeparators(const char* text)
{
    unsigned char c;
    do
        c = static_cast<unsigned char>(*text++);
    while (cmd_tokens.separators.Has(c));
    return text - 1;
}

// Gives the token at `text` the next slot; true when that was the last one, which takes the rest of the
// line as it stands.
[[gnu::always_inline]] inline bool Cmd_TookLastSlot(const char* text, TextPoolWriter* out, const char*** slot,
                                                    const char** lastSlot)
{
    **slot = out->out;
    if ((*slot)++ != lastSlot)
        return false;
    out->PutRun(text, out->textEnd);
    out->Put(0);
    return true;
}

// Tokenizes into the argument slots from `argv` on, up to before `slotEnd`: the last slot takes the rest
// of the line as it stands. Returns the slot after the last token.
const char** Cmd_PutTokens(const char* text, TextPoolWriter* out, const char** argv, const char** slotEnd)
{
    const char** slot = argv;
    if (slot == slotEnd)
        return slot;
    // The slots are told apart by address, so that no count is compared per token.
    const char** const lastSlot = slotEnd - 1;
    for (;;)
    {
        text = Cmd_SkipSeparators(text);
        switch (cmd_tokens.starts[static_cast<unsigned char>(*text)])
        {
        case CMD_START_END:
            return slot;
        case CMD_START_QUOTE:
            if (Cmd_TookLastSlot(text, out, &slot, lastSlot))
                return slot;
            text = out->PutQuoted(text + 1);
            continue;
        case CMD_START_SLASH:
            switch (cmd_tokens.slashKinds[static_cast<unsigned char>(text[1])])
            {
            case CMD_SLASH_PLAIN:
                break; // a word
            case CMD_SLASH_LINE:
                return slot;
            default:
                text = strstr(text + 2, "*/");
                if (!text)
                    return slot;
                text += 2;
                continue;
            }
            [[fallthrough]];
        default:
            if (Cmd_TookLastSlot(text, out, &slot, lastSlot))
                return slot;
            text = out->PutWord(text);
            continue;
        }
    }
}

} // namespace

// Pushes a level of the tokens of `text_in` (terminated at `textEnd`), in at most `slots` argument slots
// (0 to the pool's free ones), for the client and controller given; returns the slot after its last
// argument.
static const char** Cmd_TokenizeStringInternal(const char* text_in, const char* textEnd, int slots,
                                               CmdArgs* args, CmdArgsPrivate* argsPriv,
                                               int localClientNum = -1, int controllerIndex = 0)
{
    // Unsigned, so that the one test also shows the level to be within the arrays (nesting is never
    // below -1).
    const unsigned level = static_cast<unsigned>(args->nesting + 1);
    if (level >= CMD_MAX_NESTING)
        Com_Error(ERR_DROP, PLAIN_TEXT "Cmd_TokenizeString: more than %i nested command lines",
                  CMD_MAX_NESTING);
    args->nesting = static_cast<int>(level);
    args->localClientNum[level] = localClientNum;
    args->controllerIndex[level] = controllerIndex;
    const char** argv = &argsPriv->argvPool[argsPriv->totalUsedArgvPool];
    args->argv[level] = argv;

    char* const textStart = &argsPriv->textPool[argsPriv->totalUsedTextPool];
    TextPoolWriter out{textStart, &argsPriv->textPool[CMD_TEXT_POOL_SIZE - 1], textEnd};
    const char** const argvEnd = Cmd_PutTokens(text_in, &out, argv, argv + slots);

    const int count = static_cast<int>(argvEnd - argv);
    args->argc[level] = count;
    args->currentArgc = count;
    args->currentArgv = argv;
    argsPriv->totalUsedArgvPool += count;
    argsPriv->usedTextPool[level] = static_cast<int>(out.out - textStart);
    argsPriv->totalUsedTextPool += argsPriv->usedTextPool[level];
    return argvEnd;
}

static void Cmd_EndTokenizedStringInternal(CmdArgs* args, CmdArgsPrivate* argsPriv)
{
    // Unsigned: no level (-1) fails the same test that shows the level to be within the arrays.
    const unsigned level = static_cast<unsigned>(args->nesting);
    if (level >= CMD_MAX_NESTING)
        return;
    argsPriv->totalUsedArgvPool -= args->argc[level];
    argsPriv->totalUsedTextPool -= argsPriv->usedTextPool[level];
    args->nesting = static_cast<int>(level) - 1;
    const unsigned outer = level - 1;
    if (outer < CMD_MAX_NESTING)
    {
        args->currentArgc = args->argc[outer];
        args->currentArgv = args->argv[outer];
    }
    else
    {
        args->currentArgc = 0;
        args->currentArgv = nullptr;
    }
}

// The argument slots still free in a pool.
static int Cmd_FreeArgs(const CmdArgsPrivate* argsPriv)
{
    return CMD_ARGV_POOL_SIZE - argsPriv->totalUsedArgvPool;
}

void Cmd_TokenizeStringWithLimit(const char* text_in, int max_tokens)
{
    const int freeArgs = Cmd_FreeArgs(&cmd_argsPrivate);
    Cmd_TokenizeStringInternal(text_in, text_in + strlen(text_in),
                               max_tokens > freeArgs ? freeArgs
                               : max_tokens > 0      ? max_tokens
                                                     : 0,
                               &cmd_args, &cmd_argsPrivate);
}

void Cmd_TokenizeString(const char* text_in)
{
    Cmd_TokenizeStringInternal(text_in, text_in + strlen(text_in), Cmd_FreeArgs(&cmd_argsPrivate), &cmd_args,
                               &cmd_argsPrivate);
}

void Cmd_EndTokenizedString()
{
    Cmd_EndTokenizedStringInternal(&cmd_args, &cmd_argsPrivate);
}

void SV_Cmd_TokenizeString(const char* text_in)
{
    Cmd_TokenizeStringInternal(text_in, text_in + strlen(text_in), Cmd_FreeArgs(&sv_cmd_argsPrivate),
                               &sv_cmd_args, &sv_cmd_argsPrivate);
}

void SV_Cmd_EndTokenizedString()
{
    Cmd_EndTokenizedStringInternal(&sv_cmd_args, &sv_cmd_argsPrivate);
}

void Cmd_ResetArgs(CmdArgs* args, CmdArgsPrivate* argsPriv)
{
    args->nesting = -1;
    args->currentArgc = 0;
    args->currentArgv = nullptr;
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
    return args->currentArgc;
}

static const char* const cmd_noArgument[1] = {""};

[[gnu::always_inline]] static inline const char* Cmd_ArgvOf(const CmdArgs* args, int argIndex)
{
    // Told by arithmetic, not by a compare that the fuzzer's hooks trace on every argument read (a
    // command's line is read a word at a time): an index out of range reads a slot that holds "". A
    // negative index is a large unsigned one. The index, the mask and the slot are opaque to the
    // optimizer, which would otherwise make the borrow, the choice and the slot's null check compares
    // again.
    uint64_t index = static_cast<unsigned>(argIndex);
    asm("" : "+r"(index));
    uint64_t inRange = 0 - ((index - static_cast<unsigned>(args->currentArgc)) >> 63); // all ones or none
    asm("" : "+r"(inRange));
    const uintptr_t none = reinterpret_cast<uintptr_t>(cmd_noArgument);
    const uintptr_t at = reinterpret_cast<uintptr_t>(args->currentArgv) + index * sizeof(const char*);
    const char* const* slot = reinterpret_cast<const char* const*>(none + ((at - none) & inRange));
    asm("" : "+r"(slot));
    return *slot;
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
    const cmd_function_s* twin = nullptr;
    cmd_function_s* found = names.Find(name, &twin);
    if (!found)
        return nullptr;
    if (!twin)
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

// Runs a line terminated at `textEnd` (a cut line's length is known, and need not be counted again).
static void Cmd_ExecuteLine(int localClientNum, int controllerIndex, const char* text, const char* textEnd)
{
    // The level is the client's and controller's that run the line (a line with no arguments runs
    // nothing that could read them). Its end, told by address, says whether it has any.
    const char** const argvEnd =
        Cmd_TokenizeStringInternal(text, textEnd, Cmd_FreeArgs(&cmd_argsPrivate), &cmd_args, &cmd_argsPrivate,
                                   localClientNum, controllerIndex);
    const char** const argv = cmd_args.currentArgv;
    if (argvEnd == argv)
    {
        Cmd_EndTokenizedString();
        return;
    }

    cmd_function_s* cmd = Cmd_FindAndPromote(&cmd_functions, cmd_names, argv[0]);
    if (cmd && cmd->function)
    {
        if (cmd->function == Cbuf_AddServerText_f)
        {
            SV_WaitServer();
            Cmd_ExecuteServerLine(text, textEnd);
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

void Cmd_ExecuteSingleCommand(int localClientNum, int controllerIndex, const char* text)
{
    Cmd_ExecuteLine(localClientNum, controllerIndex, text, text + strlen(text));
}

static void Cmd_ExecuteServerLine(const char* text, const char* textEnd)
{
    const char** const argvEnd = Cmd_TokenizeStringInternal(text, textEnd, Cmd_FreeArgs(&sv_cmd_argsPrivate),
                                                            &sv_cmd_args, &sv_cmd_argsPrivate);
    const char** const argv = sv_cmd_args.currentArgv;
    if (argvEnd != argv)
    {
        cmd_function_s* cmd = Cmd_FindAndPromote(&sv_cmd_functions, sv_cmd_names, argv[0]);
        if (cmd && cmd->function)
            cmd->function();
    }
    SV_Cmd_EndTokenizedString();
}

void Cmd_ExecuteServerString(const char* text)
{
    Cmd_ExecuteServerLine(text, text + strlen(text));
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
    const char* const textEnd = text + strlen(text);
    while (*text)
    {
        int i = Cbuf_CutLine(text, textEnd, line);
        text += i + Cbuf_NotTextEnd(text[i]);
        if (Cmd_IsConfigTextLine(line))
            Cmd_ExecuteLine(localClientNum, controllerIndex, line, line + i);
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
    Com_PrintJoined(CON_CHANNEL_SYSTEM, {"execing ", filename, " from disk\n"});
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
    Com_PrintJoined(CON_CHANNEL_SYSTEM, {"execing ", filename, " from fastfile\n"});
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
        Com_PrintErrorJoined(CON_CHANNEL_ERROR, {"couldn't exec ", Cmd_Argv(1), "\n"});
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
        Com_PrintJoined(CON_CHANNEL_DONT_FILTER, {Cmd_Argv(1), " doesn't exist\n"});
        return;
    }
    if (dvar->type != DVAR_TYPE_STRING && dvar->type != DVAR_TYPE_ENUM)
    {
        Com_PrintJoined(CON_CHANNEL_DONT_FILTER, {dvar->name, " is not a string-based dvar\n"});
        return;
    }
    const char* value = dvar->type == DVAR_TYPE_STRING ? dvar->current.string : Dvar_EnumToString(dvar);
    char text[CMD_MAX_LINE + 1];
    Com_JoinText(text, sizeof(text), {value, "\n"}); // cut as "%s\n" would be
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
