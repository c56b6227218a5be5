// Parser sessions: the tokenizer of data files, with nested named sessions per parsing thread.
#pragma once

#include "core/q_shared.h"

constexpr int MAX_TOKEN_CHARS = 1024;
constexpr int MAX_PARSE_SESSIONS = 16; // index 0 is the base session, so 15 can be open at once
constexpr int PARSE_THREAD_COUNT = 3;  // main, render, server: no other thread parses

struct parseInfo_t
{
    char token[MAX_TOKEN_CHARS];
    int lines; // from 1
    bool ungetToken;
    bool spaceDelimited;
    bool keepStringQuotes;
    bool csv;
    bool negativeNumbers;
    const char* errorPrefix;
    const char* warningPrefix;
    int backup_lines;        // lines before the last token was read
    const char* backup_text; // where the text stood before the last token was read
    const char* parseFile;   // null for the base session
};

struct ParseThreadInfo
{
    parseInfo_t parseInfo[MAX_PARSE_SESSIONS];
    int parseInfoNum; // the current session; 0 when none is open
    const char* tokenPos;
    const char* prevTokenPos;
    char line[MAX_TOKEN_CHARS];
};

struct com_parse_mark_t
{
    int lines;
    const char* text;
    int ungetToken;
    int backup_lines;
    const char* backup_text;
};

void Com_InitParse();
void Com_BeginParseSession(const char* filename);
void Com_EndParseSession();
// Closes every session of the calling thread, as after an error unwound a parse.
void Com_ResetParseSessions();
#ifdef BRANDVELL_TEST_HOOKS
int Com_GetParseSessionDepth();
#endif

// The next token, crossing line breaks; an empty token is the end of the text (the pointer is then null).
const char* Com_Parse(const char** data_p);
// The next token only if it is on the current line; otherwise the empty token, the text left before
// the line break.
const char* Com_ParseOnLine(const char** data_p);
const char* Com_ParseExt(const char** data_p, bool allowLineBreaks);
void Com_SkipRestOfLine(const char** data_p);
void Com_UngetToken();
void Com_ParseSetMark(const char** text, com_parse_mark_t* mark);
void Com_ParseReturnToMark(const char** text, const com_parse_mark_t* mark);
int Com_GetCurrentParseLine();
const char* Com_GetLastTokenPos();
// A parser session held for a scope, so that an error unwinding the parse closes it.
struct ParseSessionScope
{
    explicit ParseSessionScope(const char* name) { Com_BeginParseSession(name); }
    ~ParseSessionScope() { Com_EndParseSession(); }
    ParseSessionScope(const ParseSessionScope&) = delete;
    ParseSessionScope& operator=(const ParseSessionScope&) = delete;
};

// A drop error naming the current session's file and line.
void Com_ScriptErrorDrop(const char* format, ...) PRINTF_LIKE(1, 2);
// The first non-blank position, or null at the end of the text. Every byte whose signed value is 32 or
// less is blank, bytes 128 to 255 included.
const char* SkipWhitespace(const char* data, int* hasNewLines);
