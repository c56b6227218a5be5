// Script errors: the pending message of an instance, raising it into the running interpreter, and the
// runtime error report.
#pragma once

#include "script/scr_stringlist.h"

// What a script error throws to reach the innermost running interpreter of its instance.
struct ScrErrorUnwind
{
    scriptInstance_t inst;
};

void Scr_ClearErrorMessage(scriptInstance_t inst);
void Scr_SetErrorMessage(scriptInstance_t inst, const char* error);
// Records the message (the first one wins) and unwinds into the interpreter; returns only while a notify
// is delivered or scripts are compiled.
void Scr_Error(scriptInstance_t inst, const char* error, bool force_terminal);
void Scr_Error(const char* error, bool force_terminal);
// Formats then raises as Scr_Error (not terminal).
void Scr_ErrorF(scriptInstance_t inst, const char* fmt, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;
void Scr_ErrorWithDialogMessage(const char* error, const char* dialog_error, scriptInstance_t inst);
void Scr_ErrorInternal(scriptInstance_t inst);
// Raises a script error that must stop the game; does not return while scripts run.
void Scr_TerminalError(const char* error, scriptInstance_t inst);
void Scr_ParamError(unsigned int index, const char* error, scriptInstance_t inst);
void Scr_ObjectError(const char* error, scriptInstance_t inst);

void RuntimeErrorInternal(scriptInstance_t inst, int channel, const char* codePos, unsigned int index,
                          const char* msg);
void RuntimeError(scriptInstance_t inst, const char* codePos, unsigned int index, const char* msg,
                  const char* dialogMessage);
void Scr_PrintPrevCodePos(scriptInstance_t inst, int channel, const char* codePos, unsigned int index);
