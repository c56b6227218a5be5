// Fatal exceptions and the stack trace: the handlers of processor exceptions, the symbol table that
// names code offsets, and whether an error should quit the program.
#pragma once

#include <cstdint>

struct OSContext;

constexpr int EXCEPTION_NAME_COUNT = 17;
constexpr int FATAL_ERROR_TEXT_SIZE = 2048;
constexpr int STACK_TRACE_SIZE = 1024;
constexpr int STACK_TRACE_MAX_FRAMES = 32;

// One symbol: the code offset from the module's base where a function starts, and its name's offset from
// the start of the table's buffer.
struct FuncEntry
{
    uint32_t offset;
    uint32_t name;
};

extern const char* const gExceptionNames[EXCEPTION_NAME_COUNT];
extern const bool gHandledExceptions[EXCEPTION_NAME_COUNT];
extern FuncEntry* gFuncTable;
extern int gNumFuncs;
extern char g_errorText[FATAL_ERROR_TEXT_SIZE];
extern bool shouldQuitOnError;

bool QuitOnError();
void RefreshQuitOnErrorCondition();
bool IsDebuggerConnected();

// Ends the program through the fatal-exception report, naming where it was raised.
[[noreturn]] void Sys_FatalException(const char* where);

// Loads the symbol table that stack traces are named from, and installs the exception handlers.
void LoadSymbolTable();
void LoadSymboleTable(bool allocate);
// Converts a symbol file's image in place into the native table; false, with nothing loaded, when the
// image is not a well-formed table.
bool Sys_ConvertSymbolTable(uint8_t* image, uint32_t length);
void InitExceptionHandler();
void ExceptionHandler(unsigned short error, OSContext* context, unsigned long dsisr, unsigned long dar);
const char* FunctionLookup(unsigned offset);
// Writes the trace of the given context, or of the caller after skipping `skip` frames, into out (at most
// outSize bytes); the number of frames, or -1 without a symbol table.
int Wii_DoStackTrace(char* out, int outSize, int skip, OSContext* context);

#ifdef BRANDVELL_TEST_HOOKS
void FatalException_ResetForTest();
#endif
