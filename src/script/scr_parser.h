// Source texts of the scripts being compiled, source positions turned into lines, and the compile error
// report that ends a load.
#pragma once

#include "script/scr_stringlist.h"

struct SourceBufferInfo
{
    const char* codePos; // start of the file's code
    char* buf;           // block holding the file name, then the kept text
    char* sourceBuf;     // kept text, null when the file had none
    int len;             // text length, -1 for a missing file
    int sortedIndex;     // -1 when added
    bool archive;        // the file belongs to the save-game set
};

struct OpcodeLookup
{
    const char* codePos;
    unsigned int sourcePosIndex;
    unsigned int sourcePosCount;
    int profileTime;
    int profileBuiltInTime;
    int profileUsage;
};

struct SourceLookup
{
    unsigned int sourcePos;
    int type;
};

struct SaveSourceBufferInfo
{
    char* sourceBuf;
    int len; // negative for a file that had no text
};

struct scrParserPub_t
{
    SourceBufferInfo* sourceBufferLookup;
    unsigned int sourceBufferLookupLen;
    const char* scriptfilename;
    const char* sourceBuf;
};

struct scrParserGlob_t
{
    OpcodeLookup* opcodeLookup;
    unsigned int opcodeLookupMaxLen;
    unsigned int opcodeLookupLen;
    SourceLookup* sourcePosLookup;
    unsigned int sourcePosLookupMaxLen;
    unsigned int sourcePosLookupLen;
    unsigned int sourceBufferLookupMaxLen;
    const unsigned char* currentCodePos;
    unsigned int currentSourcePosCount;
    SaveSourceBufferInfo* saveSourceBufferLookup;
    unsigned int saveSourceBufferLookupLen;
    int delayedSourceIndex;
    int threadStartSourceIndex;
};

extern scrParserPub_t gScrParserPub[SCRIPT_INSTANCE_MAX];
extern scrParserGlob_t gScrParserGlob[SCRIPT_INSTANCE_MAX];
extern bool g_loadedImpureScript;

// Longest message and longest displayed line, with their terminators.
constexpr int SCR_MAX_ERROR_TEXT = 1024;

// No code-to-source map is kept: these hooks record nothing. Inline, so that a load or an emitted opcode
// does not call a function that does nothing.
inline void Scr_InitOpcodeLookup(scriptInstance_t inst) {}
void Scr_ShutdownOpcodeLookup(scriptInstance_t inst);
inline void AddOpcodePos(scriptInstance_t inst, unsigned int sourcePos, int type) {}
inline void RemoveOpcodePos(scriptInstance_t inst) {}
inline void AddThreadStartOpcodePos(scriptInstance_t inst, unsigned int sourcePos) {}

// The text to parse, or null when the file does not exist (the loader decides what that means).
char* Scr_AddSourceBuffer(scriptInstance_t inst, const char* filename, const char* extFilename,
                          const char* codePos, bool archive);
char* Scr_ReadFile(scriptInstance_t inst, const char* filename, const char* extFilename, const char* codePos,
                   bool archive);
void Scr_AddSourceBufferInternal(scriptInstance_t inst, const char* extFilename, const char* codePos,
                                 char* sourceBuf, int len, bool doEolFixup, bool archive);
SourceBufferInfo* Scr_GetNewSourceBuffer(scriptInstance_t inst);
unsigned int Scr_GetSourceBuffer(scriptInstance_t inst, const char* codePos);

// Lines of a kept text (lines end at byte 0), counted from 0.
unsigned int Scr_GetLineNumInternal(const char* buf, unsigned int sourcePos, const char** startLine,
                                    int* col);
unsigned int Scr_GetLineInfo(const char* buf, unsigned int sourcePos, int* col, char* line);
void Scr_CopyFormattedLine(char* line, const char* rawLine);
void Scr_PrintSourcePos(scriptInstance_t inst, int channel, const char* filename, const char* buf,
                        unsigned int sourcePos);
void Scr_GetTextSourcePos(scriptInstance_t inst, const char* buf, const char* codePos, char* line);

// Report a compile error and end the loading of scripts with ERR_SCRIPT_DROP; they return only in
// evaluation mode (CompileError) and never otherwise.
void CompileError(scriptInstance_t inst, unsigned int sourcePos, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
[[noreturn]] void CompileError2(scriptInstance_t inst, const char* codePos, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

#ifdef BRANDVELL_TEST_HOOKS
// The source position the last CompileError was given (reports show none: no source text is kept).
extern unsigned int g_scrLastCompileErrorPos;
#endif

inline void Scr_SetLoadedImpureScript(bool loadedImpureScript)
{
    g_loadedImpureScript = loadedImpureScript;
}

// The scanner's input: copies at most maxSize bytes and at most one line from the compiler's input
// pointers; 0 at the end of the text.
int Scr_ScanFile(scriptInstance_t inst, char* buf, int maxSize);
