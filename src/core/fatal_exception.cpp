// Fatal exceptions: the handler writes the exception's name, a thread of its own adds the stack trace
// named from the symbol table, and the OS fatal screen ends the program. Also the quit-on-error setting.
#include "core/fatal_exception.h"

#include "core/call_trace.h"
#include "core/dvar.h"
#include "core/kx_base.h"
#include "core/pmem.h"
#include "host/dvd/dvd.h"
#include "host/loader/loader.h"
#include "host/os/os.h"
#include "platform/sys_services.h"

#include <cstdio>
#include <cstring>
#include <execinfo.h>
#include <iterator>

// ORDER: the OS exception numbers.
const char* const gExceptionNames[EXCEPTION_NAME_COUNT] = {
    "SYSTEM_RESET",
    "MACHINE_CHECK",
    "DSI",
    "ISI",
    "EXTERNAL_INTERRUPT",
    "ALIGNMENT",
    "PROGRAM",
    "FLOATING_POINT",
    "DECREMENTER",
    "SYSTEM_CALL",
    "TRACE",
    "PERFORMACE_MONITOR",
    "BREAKPOINT",
    "SYSTEM_INTERRUPT",
    "THERMAL_INTERRUPT",
    "PROTECTION",
    "FPE",
};
// Indexed like gExceptionNames: index 4, EXTERNAL_INTERRUPT, is false and index 5, ALIGNMENT, is
// true. A false entry gets no handler from InitExceptionHandler and is reported as "undefined
// error" by ExceptionHandler.
const bool gHandledExceptions[EXCEPTION_NAME_COUNT] = {
    true,  true, true, true, false, true,  true,  false, false,
    false, true, true, true, true,  false, false, false,
};
static_assert(std::size(gExceptionNames) == EXCEPTION_NAME_COUNT);
static_assert(std::size(gHandledExceptions) == EXCEPTION_NAME_COUNT);

FuncEntry* gFuncTable;
int gNumFuncs;
char g_errorText[FATAL_ERROR_TEXT_SIZE];
bool shouldQuitOnError;

namespace
{
// Set by ExceptionHandler before it creates the fatal thread, which has no other way to reach the
// faulting context.
OSContext* g_context;
uint8_t* g_symbolImage; // the buffer the table and its names live in
bool s_handlersInstalled;

uint32_t ReadLE32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

void SymbolFileName(char* out, size_t size)
{
    snprintf(out, size, "brv5%s_rev%s%s.bmap", "", "f", IsUsingRelModules() ? "_rel" : "");
}

// Runs as a thread, or as a plain call from ExceptionHandler when no thread could be made. A table
// not loaded at start-up is loaded here without allocating, and the trace is appended to the
// exception line already in g_errorText.
void* ae_fatal_thread(void*)
{
    if (!gFuncTable)
        LoadSymboleTable(false);
    char trace[STACK_TRACE_SIZE];
    Wii_DoStackTrace(trace, sizeof(trace), 3, g_context);
    size_t len = strlen(g_errorText);
    snprintf(g_errorText + len, sizeof(g_errorText) - len, "%s", trace);
    OSFatal(GXColor{255, 255, 255, 255}, GXColor{0, 0, 255, 255}, g_errorText);
}

// Appends a line, cut to the 511 characters of a trace line and to what the buffer holds.
void AppendLine(char* out, int outSize, int* used, const char* text)
{
    if (*used >= outSize - 1)
        return;
    // snprintf returns the length it wanted, not what fitted, so used is clamped to the
    // terminator's place. With outSize 100, used 90 and a 20-character text, n is 21 and used
    // becomes 99, which makes later calls return at once.
    int n = snprintf(out + *used, static_cast<size_t>(outSize - *used), "%.511s\n", text);
    *used = n < 0 ? *used : (*used + n < outSize ? *used + n : outSize - 1);
}
} // namespace

// Turns the file image into the lookup table in place. The image starts with 8-byte records,
// followed by their names in the same order. The globals are set only after the whole image has
// passed, so a rejected image leaves no table, and an accepted one must stay in memory as long as
// lookups run.
bool Sys_ConvertSymbolTable(uint8_t* image, uint32_t length)
{
    gFuncTable = nullptr;
    gNumFuncs = 0;
    if (length < 8)
        return false;
    // The second word of the first record is where the names begin, which also gives the record
    // count: 24 means three records.
    uint32_t nameBlock = ReadLE32(image + 4);
    uint32_t count = nameBlock / 8;
    if (!count || nameBlock % 8 || nameBlock >= length)
        return false;
    // Every name must end inside the image, and the offsets must be sorted for the search.
    uint32_t at = nameBlock;
    uint32_t previous = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        const void* nul = memchr(image + at, 0, length - at);
        if (!nul)
            return false;
        uint32_t offset = ReadLE32(image + 8 * i);
        if (i && offset < previous)
            return false;
        previous = offset;
        // The entry overwrites the record just read, with the name's position in the image as its
        // second field. nameBlock was read before the loop because the first pass replaces it.
        FuncEntry entry{offset, at};
        memcpy(image + 8 * i, &entry, sizeof(entry));
        at = static_cast<uint32_t>(static_cast<const uint8_t*>(nul) - image) + 1;
        if (i + 1 < count && at >= length)
            return false;
    }
    gFuncTable = reinterpret_cast<FuncEntry*>(image);
    gNumFuncs = static_cast<int>(count);
    g_symbolImage = image;
    return true;
}

void LoadSymboleTable(bool allocate)
{
    char name[64];
    SymbolFileName(name, sizeof(name));
    DVDFileInfo file;
    if (!DVDOpen(name, &file))
        return;
    uint32_t length = DVDGetLength(&file);
    // Rounded up to whole 32-byte blocks for the disc read, so a length of 100 reads 128 bytes.
    // The conversion gets the true length, which keeps the padding out of the names.
    uint32_t size = (length + 31) & ~31u;
    uint8_t* buffer = nullptr;
    if (allocate)
    {
        PMem_BeginAlloc("debugsymbols", 1, TRACK_DEBUG);
        buffer = static_cast<uint8_t*>(PMem_AllocNamed(size, 32, 1, 1, "debugsymbols", TRACK_DEBUG));
        PMem_EndAlloc("debugsymbols", 1);
    }
    else
    {
        // Nothing else runs any more: the start of MEM2 serves, when the file fits there.
        uint8_t* lo = static_cast<uint8_t*>(OSGetMEM2ArenaLo());
        uint8_t* hi = static_cast<uint8_t*>(OSGetMEM2ArenaHi());
        if (hi > lo && static_cast<size_t>(hi - lo) >= size)
            buffer = lo;
    }
    if (buffer && size && DVDReadPrio(&file, buffer, static_cast<int32_t>(size), 0, DVD_PRIO_NORMAL) >= 0)
    {
        if (!Sys_ConvertSymbolTable(buffer, length))
            OSReport("Bad symbol table %s\n", name);
    }
    DVDClose(&file);
}

void InitExceptionHandler()
{
    for (int i = 0; i < EXCEPTION_NAME_COUNT; ++i)
        if (gHandledExceptions[i])
            OSSetErrorHandler(static_cast<OSError>(i), ExceptionHandler);
    s_handlersInstalled = true;
}

void LoadSymbolTable()
{
    COM_TRACE_CALL();
    // With rel modules no table is loaded here; ae_fatal_thread loads it when an exception comes.
    if (!IsUsingRelModules())
        LoadSymboleTable(true);
    if (!DBIsDebuggerPresent())
        InitExceptionHandler();
}

void ExceptionHandler(unsigned short error, OSContext* context, unsigned long dsisr, unsigned long dar)
{
    // The range test must come first, since it guards both array reads.
    const char* name = error < EXCEPTION_NAME_COUNT && gHandledExceptions[error] ? gExceptionNames[error]
                                                                                 : "undefined error";
    // Starts the text afresh, so it must run before the fatal thread appends to it.
    snprintf(g_errorText, sizeof(g_errorText), "Exception: %s\n", name);
    g_context = context;
    OSThread* fatal = kxCreateThread(ae_fatal_thread, nullptr, "ae_fatal_thread", 15, 8192, 0);
    OSThread* self = OSGetCurrentThread();
    if (!fatal || !self)
        ae_fatal_thread(nullptr);
    OSSuspendThread(self);
    // The fatal thread ends the program; a faulting thread is never resumed.
    for (;;)
        OSSuspendThread(self);
}

// Finds the last entry whose offset is not above the given one. With entries at 0, 64 and 160,
// offset 100 gives the entry at 64, and so does 159. Offsets past the last entry give the last
// name, as the table holds no function sizes.
const char* FunctionLookup(unsigned offset)
{
    if (!gFuncTable)
        return "symbol table not loaded";
    int lo = 0, hi = gNumFuncs - 1, found = -1;
    while (lo <= hi)
    {
        int mid = (lo + hi) / 2;
        if (gFuncTable[mid].offset <= offset)
        {
            found = mid;
            lo = mid + 1;
        }
        else
            hi = mid - 1;
    }
    if (found < 0)
        return "function not found";
    return reinterpret_cast<const char*>(g_symbolImage) + gFuncTable[found].name;
}

// Returns the number of frames walked, or -1 when there is no room or no symbol table. The count
// can exceed the lines in out, because AppendLine drops text once the buffer is full.
int Wii_DoStackTrace(char* out, int outSize, int skip, OSContext* context)
{
    if (outSize <= 0)
        return -1;
    out[0] = 0;
    if (!gFuncTable)
    {
        snprintf(out, static_cast<size_t>(outSize), "symbol table not loaded\n");
        return -1;
    }
    uintptr_t frames[OS_CONTEXT_MAX_FRAMES];
    int count = 0;
    if (context)
    {
        // A context's frames are taken from the first one on; skip applies only to the live
        // backtrace below.
        count = context->frameCount;
        memcpy(frames, context->frames, sizeof(uintptr_t) * static_cast<size_t>(count));
    }
    else
    {
        void* raw[OS_CONTEXT_MAX_FRAMES];
        int n = backtrace(raw, OS_CONTEXT_MAX_FRAMES);
        // The trace starts at this function's caller, skip frames further out. Frames before the
        // caller's are this function's own and whatever stands between it and the unwinder (a
        // sanitizer's interceptor of backtrace adds one).
        void* caller = __builtin_return_address(0);
        int first = 0;
        while (first < n && raw[first] != caller)
            ++first;
        // When the caller's address is not among the frames, only this function's own frame is
        // dropped.
        if (first == n)
            first = 1;
        for (int i = first + skip; i < n; ++i)
            frames[count++] = reinterpret_cast<uintptr_t>(raw[i]);
    }
    int used = 0;
    AppendLine(out, outSize, &used, "Stack Trace:");
    // Table offsets count from the module base, so addresses outside the module's code cannot be
    // looked up.
    uintptr_t base = GetModuleBaseAddr();
    uintptr_t end = GetModuleCodeEnd();
    int written = 0;
    for (int i = 0; i < count && written < STACK_TRACE_MAX_FRAMES; ++i, ++written)
    {
        uintptr_t address = frames[i];
        if (address >= base && address < end)
            AppendLine(out, outSize, &used, FunctionLookup(static_cast<unsigned>(address - base)));
        else
            AppendLine(out, outSize, &used, "[UNKNOWN]");
    }
    // Adds a blank line when a byte is left for it besides the terminator.
    if (used < outSize - 1)
    {
        out[used++] = '\n';
        out[used] = 0;
    }
    return written;
}

void RefreshQuitOnErrorCondition()
{
    // Before the dvar system is up, the last value of shouldQuitOnError stands.
    if (!Dvar_IsSystemActive())
        return;
    const dvar_s* quit = Dvar_FindVar("QuitOnError");
    const dvar_s* compile = Dvar_FindVar("r_vc_compile");
    // Either dvar may be unregistered, which counts as not set.
    shouldQuitOnError = (quit && quit->current.enabled) || (compile && compile->current.integer == 2);
}

bool QuitOnError()
{
    RefreshQuitOnErrorCondition();
    return shouldQuitOnError;
}

bool IsDebuggerConnected()
{
    return false;
}

void Sys_FatalException(const char* where)
{
    // With the handlers in place the report comes from a real exception: an illegal instruction here.
    if (s_handlersInstalled)
    {
        // The place goes to the report log here, because ExceptionHandler writes g_errorText from
        // the exception name alone.
        OSReport("Fatal exception in %s\n", where);
        __builtin_trap();
    }
    Sys_Error("Fatal exception in %s", where);
}

#ifdef BRANDVELL_TEST_HOOKS
void FatalException_ResetForTest()
{
    gFuncTable = nullptr;
    gNumFuncs = 0;
    g_symbolImage = nullptr;
    g_context = nullptr;
    g_errorText[0] = 0;
    shouldQuitOnError = false;
    s_handlersInstalled = false;
    // Clears the handler of every exception number, including those InitExceptionHandler passes
    // over.
    for (int i = 0; i < EXCEPTION_NAME_COUNT; ++i)
        OSSetErrorHandler(static_cast<OSError>(i), nullptr);
}
#endif
