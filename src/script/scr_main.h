// The script system's start, settings and shut-down entry points that the engine core reaches.
#pragma once

#include "script/scr_stringlist.h"

void Scr_InitVariables(scriptInstance_t inst);
void Scr_Init(scriptInstance_t inst);
void Scr_Settings(int developer, int developer_script, int abort_on_error, scriptInstance_t inst);
void Scr_Shutdown(scriptInstance_t inst);
void SetAnimCheck(int enabled, scriptInstance_t inst);
