// Parser sessions: the tokenizer of data files, with nested named sessions per parsing thread.
#include "core/com_parse.h"

#include "core/call_trace.h"
#include "core/com_print.h"
#include "core/threads.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>

// Index 0 the main thread, 1 the render thread, 2 the server thread.
static ParseThreadInfo g_parse[PARSE_THREAD_COUNT];

// Asking the thread's slot word once is cheaper than comparing it with each thread's handle.
static ParseThreadInfo* Com_GetParseThreadInfo()
{
    // Contexts other than the render and server ones share entry 0 with the main thread. Nothing
    // here locks, so two threads must not parse through the same entry at once.
    switch (Sys_GetThreadContext())
    {
    case THREAD_CONTEXT_BACKEND:
        return &g_parse[1];
    case THREAD_CONTEXT_SERVER:
        return &g_parse[2];
    default:
        return &g_parse[0];
    }
}

// Finds the calling thread's innermost session. The pointer goes stale as the current session once
// one is begun or ended.
static parseInfo_t* Com_CurrentParseInfo()
{
    ParseThreadInfo* thread = Com_GetParseThreadInfo();
    return &thread->parseInfo[thread->parseInfoNum];
}

// Leaves parseFile and the token buffer alone; Com_BeginParseSession sets the file itself. The
// prefixes become empty texts rather than null because Com_ScriptErrorDrop prints errorPrefix with
// %s.
static void Com_InitParseInfo(parseInfo_t* pi)
{
    pi->lines = 1;
    pi->ungetToken = false;
    pi->spaceDelimited = true;
    pi->keepStringQuotes = false;
    pi->csv = false;
    pi->negativeNumbers = true;
    pi->errorPrefix = "";
    pi->warningPrefix = "";
    pi->backup_lines = 0;
    pi->backup_text = nullptr;
}

// Resets the entries of all three threads without a lock, so it has to run while none of them
// parses. Preparing session 0 is enough, as deeper ones are prepared when they are begun.
void Com_InitParse()
{
    COM_TRACE_CALL();
    for (ParseThreadInfo& thread : g_parse)
    {
        thread.parseInfoNum = 0;
        Com_InitParseInfo(&thread.parseInfo[0]);
    }
}

// The session keeps the filename pointer and copies nothing, so the text must stay valid until the
// session ends.
void Com_BeginParseSession(const char* filename)
{
    ParseThreadInfo* thread = Com_GetParseThreadInfo();
    // The base session takes index 0 and the last usable index is 15, so a sixteenth nested begin
    // is fatal.
    if (thread->parseInfoNum == MAX_PARSE_SESSIONS - 1)
    {
        Com_Printf(CON_CHANNEL_PARSERSCRIPT, "Already parsing:\n");
        for (int i = 0; i < thread->parseInfoNum; ++i)
        {
            // Session 0 has no file name, and null must not reach %i's neighbour %s.
            const char* name = thread->parseInfo[i].parseFile;
            Com_Printf(CON_CHANNEL_PARSERSCRIPT, "%i. %s\n", i, name ? name : "");
        }
        Com_Error(ERR_FATAL, PLAIN_TEXT "Com_BeginParseSession: session overflow trying to parse %s\n",
                  filename);
    }
    ++thread->parseInfoNum;
    parseInfo_t* pi = &thread->parseInfo[thread->parseInfoNum];
    Com_InitParseInfo(pi);
    pi->parseFile = filename;
}

// Only the index moves back: the outer session goes on with its own line count, last token and
// pushed-back state.
void Com_EndParseSession()
{
    ParseThreadInfo* thread = Com_GetParseThreadInfo();
    if (!thread->parseInfoNum)
        Com_Error(ERR_FATAL, PLAIN_TEXT "Com_EndParseSession: session underflow");
    --thread->parseInfoNum;
}

// Run this after the unwinding, not before: a ParseSessionScope still alive would then call
// Com_EndParseSession at depth 0, which is a fatal underflow. Other threads keep their sessions.
void Com_ResetParseSessions()
{
    Com_GetParseThreadInfo()->parseInfoNum = 0;
}

#ifdef BRANDVELL_TEST_HOOKS
int Com_GetParseSessionDepth()
{
    return Com_GetParseThreadInfo()->parseInfoNum;
}
#endif

int Com_GetCurrentParseLine()
{
    return Com_CurrentParseInfo()->lines;
}

// For a quoted token this is the position of its opening quote. The value belongs to the thread,
// so reading a token in a nested session replaces it.
const char* Com_GetLastTokenPos()
{
    return Com_GetParseThreadInfo()->tokenPos;
}

void Com_ScriptErrorDrop(const char* format, ...)
{
    char message[MAXPRINTMSG];
    va_list ap;
    va_start(ap, format);
    vsnprintf(message, sizeof(message), format, ap);
    va_end(ap);
    // The finished message is passed on as a %s argument, so percent signs in it are not read as a
    // format again. With only the base session current there is no file to name, and the message
    // goes out alone.
    ParseThreadInfo* thread = Com_GetParseThreadInfo();
    if (thread->parseInfoNum)
    {
        const parseInfo_t* pi = &thread->parseInfo[thread->parseInfoNum];
        Com_Error(ERR_DROP, PLAIN_TEXT "%sFile %s, line %i: %s", pi->errorPrefix, pi->parseFile, pi->lines,
                  message);
    }
    Com_Error(ERR_DROP, PLAIN_TEXT "%s", message);
}

static bool Com_IsBlank(char c)
{
    return static_cast<signed char>(c) <= ' ';
}

// The terminating zero also counts as blank, which is how the loop meets the end and returns null.
// The flag is only ever set here, so the caller clears it first.
static const char* Com_SkipWhitespace(parseInfo_t* pi, const char* data, int* hasNewLines)
{
    for (char c = *data; Com_IsBlank(c); c = *++data)
    {
        if (!c)
            return nullptr;
        if (c == '\n')
        {
            ++pi->lines;
            *hasNewLines = 1;
        }
    }
    return data;
}

const char* SkipWhitespace(const char* data, int* hasNewLines)
{
    return Com_SkipWhitespace(Com_CurrentParseInfo(), data, hasNewLines);
}

// The returned token lives in the session's buffer and holds until the next read in that session;
// a nested session has its own buffer and does not disturb it.
static const char* Com_ParseExtIn(ParseThreadInfo* thread, const char** data_p, bool allowLineBreaks)
{
    parseInfo_t* pi = &thread->parseInfo[thread->parseInfoNum];
    pi->token[0] = 0;
    const char* data = *data_p;
    if (!data)
        return pi->token;
    // Saved before blanks and comments are skipped, so that reading again from here counts the
    // same line breaks once more.
    pi->backup_lines = pi->lines;
    pi->backup_text = data;

    for (;;)
    {
        // Cleared on each round, so line breaks inside a block comment move the line count but do
        // not by themselves stop a read limited to the current line.
        int hasNewLines = 0;
        data = Com_SkipWhitespace(pi, data, &hasNewLines);
        if (!data)
        {
            *data_p = nullptr;
            return pi->token;
        }
        if (hasNewLines && !allowLineBreaks)
        {
            // The line breaks are counted again when the text is really passed.
            pi->lines = pi->backup_lines;
            return pi->token;
        }
        if (data[0] == '/' && data[1] == '/')
        {
            // Stops on the line break without passing it, so the next round of blank skipping
            // counts it and sees the new line.
            while (*data && *data != '\n')
                ++data;
        }
        else if (data[0] == '/' && data[1] == '*')
        {
            data += 2;
            while (*data && !(data[0] == '*' && data[1] == '/'))
            {
                if (*data == '\n')
                    ++pi->lines;
                ++data;
            }
            // An unclosed comment stops on the terminating zero; stepping two bytes further would
            // leave the text.
            if (*data)
                data += 2;
        }
        else
        {
            break;
        }
    }

    // One older position is kept so that Com_UngetToken can restore it.
    thread->prevTokenPos = thread->tokenPos;
    thread->tokenPos = data;
    int len = 0;
    if (*data == '"')
    {
        ++data;
        for (;;)
        {
            char c = *data;
            // Only an escaped quote or backslash is shortened: a\"b gives a"b, while the backslash
            // in a\n stays as a plain character.
            if (c == '\\' && (data[1] == '"' || data[1] == '\\'))
            {
                c = data[1];
                data += 2;
            }
            else if (c == '"')
            {
                ++data;
                break;
            }
            else if (!c)
            {
                break;
            }
            else
            {
                ++data;
                if (*data == '\n')
                    ++pi->lines;
            }
            // Characters past 1023 are dropped but still passed over, so the next read starts
            // after the closing quote.
            if (len < MAX_TOKEN_CHARS - 1)
                pi->token[len++] = c;
        }
    }
    else
    {
        // The word is found first and copied once (what does not fit is passed over).
        const char* word = data;
        // Only a blank ends a word, so "a{b" and "a//b" are one token each. The terminating zero
        // is blank too and stops the scan.
        while (!Com_IsBlank(*data))
            ++data;
        len = static_cast<int>(std::min<ptrdiff_t>(data - word, MAX_TOKEN_CHARS - 1));
        memcpy(pi->token, word, static_cast<size_t>(len));
    }
    pi->token[len] = 0;
    *data_p = data;
    return pi->token;
}

// Ignores a pushed-back token: it reads from the caller's pointer and leaves ungetToken as it was.
const char* Com_ParseExt(const char** data_p, bool allowLineBreaks)
{
    return Com_ParseExtIn(Com_GetParseThreadInfo(), data_p, allowLineBreaks);
}

// A pushed-back token is read again from where it began.
static const char* Com_ParseAfterUnget(const char** data_p, bool allowLineBreaks)
{
    ParseThreadInfo* thread = Com_GetParseThreadInfo();
    parseInfo_t* pi = &thread->parseInfo[thread->parseInfoNum];
    if (pi->ungetToken)
    {
        // The caller's pointer is replaced by the saved position, and the line count goes back
        // with it because the lines are about to be counted again.
        pi->ungetToken = false;
        *data_p = pi->backup_text;
        pi->lines = pi->backup_lines;
    }
    return Com_ParseExtIn(thread, data_p, allowLineBreaks);
}

const char* Com_Parse(const char** data_p)
{
    return Com_ParseAfterUnget(data_p, true);
}

const char* Com_ParseOnLine(const char** data_p)
{
    return Com_ParseAfterUnget(data_p, false);
}

void Com_SkipRestOfLine(const char** data_p)
{
    const char* p = *data_p;
    if (!p)
        return;
    while (*p)
    {
        // The line break itself is passed and counted; on a last line without one the pointer
        // rests on the terminating zero.
        if (*p++ == '\n')
        {
            ++Com_CurrentParseInfo()->lines;
            break;
        }
    }
    *data_p = p;
}

// Only marks the token; the next Com_Parse or Com_ParseOnLine does the going back. There is one
// saved position, so a second push-back without a read between them raises a drop error.
void Com_UngetToken()
{
    ParseThreadInfo* thread = Com_GetParseThreadInfo();
    parseInfo_t* pi = &thread->parseInfo[thread->parseInfoNum];
    if (pi->ungetToken)
        Com_ScriptErrorDrop("UngetToken called twice");
    pi->ungetToken = true;
    thread->tokenPos = thread->prevTokenPos;
}

// The pushed-back state is saved with the position, so a mark taken after Com_UngetToken still
// gives that token again. The token text and the thread's token positions are not part of the
// mark.
void Com_ParseSetMark(const char** text, com_parse_mark_t* mark)
{
    const parseInfo_t* pi = Com_CurrentParseInfo();
    mark->lines = pi->lines;
    mark->text = *text;
    mark->ungetToken = pi->ungetToken;
    mark->backup_lines = pi->backup_lines;
    mark->backup_text = pi->backup_text;
}

// Writes into whichever session is current, so it must be the one that was current when the mark
// was set.
void Com_ParseReturnToMark(const char** text, const com_parse_mark_t* mark)
{
    parseInfo_t* pi = Com_CurrentParseInfo();
    pi->lines = mark->lines;
    *text = mark->text;
    pi->ungetToken = mark->ungetToken != 0;
    pi->backup_lines = mark->backup_lines;
    pi->backup_text = mark->backup_text;
}
