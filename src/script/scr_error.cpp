// Script errors: the pending message, the decision whether an error unwinds into the interpreter, is
// left for the compiler or stops the program, and the runtime error report.
#include "script/scr_error.h"

#include "core/com_print.h"
#include "core/q_shared.h"
#include "platform/sys_services.h"
#include "script/scr_gamevars.h"
#include "script/scr_vm.h"

#include <cstdarg>
#include <cstdio>

// One message buffer serves both instances: only the first error of a burst is kept.
static char error_message_buffer[1024];

// Clearing the message pointer is what lets the next Scr_SetErrorMessage record anything. The
// dialog text and index go with it so they cannot attach to a later error.
void Scr_ClearErrorMessage(scriptInstance_t inst)
{
    gScrVarPub[inst].error_message = nullptr;
    gScrVmGlob[inst].dialog_error_message = nullptr;
    gScrVarPub[inst].error_index = 0;
}

void Scr_SetErrorMessage(scriptInstance_t inst, const char* error)
{
    if (gScrVarPub[inst].error_message)
        return;
    // The text is copied because callers such as Scr_ErrorF pass a local array. Anything beyond
    // 1023 characters is cut.
    I_strncpyz(error_message_buffer, error, sizeof(error_message_buffer));
    gScrVarPub[inst].error_message = error_message_buffer;
}

void Scr_ErrorInternal(scriptInstance_t inst)
{
    scrVarPub_t& pub = gScrVarPub[inst];
    scrVmPub_t& vm = gScrVmPub[inst];
    // While a notify is evaluated or scripts load, the error stays pending and control returns to
    // the caller, so code that raises must leave its values in a valid state first.
    if (pub.evaluate || gScrCompilePub[inst].script_loading)
    {
        if (vm.terminal_error)
            Sys_Error("%s", pub.error_message);
        return;
    }
    // In developer mode an error during loading is made terminal before the throw, so RuntimeError
    // sees the flag.
    if (pub.developer && gScrVmGlob[inst].loading)
        vm.terminal_error = true;
    // A throw needs a running interpreter to catch it. With no frame and no debug code active, the
    // program stops instead.
    if (vm.function_count || vm.debugCode)
        throw ScrErrorUnwind{inst};
    Sys_Error("%s", pub.error_message);
}

void Scr_Error(scriptInstance_t inst, const char* error, bool force_terminal)
{
    Scr_SetErrorMessage(inst, error);
    // The flag is overwritten even when an earlier message was kept.
    gScrVmPub[inst].terminal_error = force_terminal;
    Scr_ErrorInternal(inst);
}

void Scr_Error(const char* error, bool force_terminal)
{
    Scr_Error(SCRIPTINSTANCE_SERVER, error, force_terminal);
}

void Scr_ErrorF(scriptInstance_t inst, const char* fmt, ...)
{
    char text[1024];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(text, sizeof(text), fmt, args);
    va_end(args);
    Scr_Error(inst, text, false);
}

// Unlike Scr_Error, this replaces a pending message and leaves terminal_error as it was. Only the
// pointer to dialog_error is stored, so that text must outlive the report.
void Scr_ErrorWithDialogMessage(const char* error, const char* dialog_error, scriptInstance_t inst)
{
    I_strncpyz(error_message_buffer, error, sizeof(error_message_buffer));
    gScrVarPub[inst].error_message = error_message_buffer;
    gScrVmGlob[inst].dialog_error_message = dialog_error;
    Scr_ErrorInternal(inst);
}

void Scr_TerminalError(const char* error, scriptInstance_t inst)
{
    // The dumps come first because raising the error may not return.
    Scr_DumpScriptThreads(inst);
    Scr_DumpScriptVariablesDefault();
    Scr_Error(inst, error, true);
}

void Scr_ParamError(unsigned int index, const char* error, scriptInstance_t inst)
{
    // Stored one higher, so that parameter 0 differs from the cleared value 0. Scr_ObjectError
    // uses -1 for the object itself.
    gScrVarPub[inst].error_index = static_cast<int>(index) + 1;
    Scr_Error(inst, error, false);
}

void Scr_ObjectError(const char* error, scriptInstance_t inst)
{
    gScrVarPub[inst].error_index = -1;
    Scr_Error(inst, error, false);
}

void Scr_PrintPrevCodePos(scriptInstance_t inst, int channel, const char* codePos, unsigned int index)
{
    if (!codePos)
    {
        Com_Printf(channel, "<frozen thread>\n");
        return;
    }
    if (Scr_IsInOpcodeMemory(inst, codePos))
        Com_Printf(channel, "@ %d\n", static_cast<int>(codePos - gScrVarPub[inst].programBuffer));
}

void RuntimeErrorInternal(scriptInstance_t inst, int channel, const char* codePos, unsigned int index,
                          const char* msg)
{
    Com_PrintError(channel, "\n******* script runtime error *******\n%s: ", msg);
    Com_PrintError(
        channel,
        "\n(Note: recompile the .elf with SCRIPT_DETAILED_ERRORS to see .gsc filename+linenumber.)\n");
}

void RuntimeError(scriptInstance_t inst, const char* codePos, unsigned int index, const char* msg,
                  const char* dialogMessage)
{
    const scrVmPub_t& vm = gScrVmPub[inst];
    // Outside developer mode only terminal errors are reported.
    if (!gScrVarPub[inst].developer && !vm.terminal_error)
        return;
    // Errors in debug code are printed and dropped unless terminal.
    if (vm.debugCode)
    {
        Com_Printf(23, "%s\n", msg);
        if (!vm.terminal_error)
            return;
    }
    else
    {
        // An error that will not abort is printed on channel 6 and the script goes on. One that
        // aborts uses channel 23 and continues to Com_Error.
        const bool abort = vm.abort_on_error || vm.terminal_error;
        RuntimeErrorInternal(inst, abort ? 23 : 6, codePos, index, msg);
        if (!abort)
            return;
    }
    Com_Error(vm.terminal_error ? ERR_SCRIPT_DROP : ERR_SCRIPT,
              PLAIN_TEXT "script runtime error\n(see console for details)\n%s%s%s", msg,
              dialogMessage ? "\n" : "", dialogMessage ? dialogMessage : "");
}
