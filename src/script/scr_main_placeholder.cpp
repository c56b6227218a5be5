// The script system's start, settings and shut-down entry points, with the least behaviour until the
// virtual machine and variables are built: the settings are stored, nothing else is set up.
#include "script/scr_main.h"

#include "core/call_trace.h"

#ifndef BRANDVELL_TEST_HOOKS
struct ScrSettingsRecord
{
    bool developer;
    bool developer_script;
    bool abort_on_error;
    bool bAnimCheck;
};
static ScrSettingsRecord scr_settings[SCRIPT_INSTANCE_MAX];
#else
ScrSettingsRecord scr_settings[SCRIPT_INSTANCE_MAX];
#endif

void Scr_InitVariables(scriptInstance_t inst)
{
    COM_TRACE_CALL();
}

void Scr_Init(scriptInstance_t inst)
{
    COM_TRACE_CALL();
}

void Scr_Settings(int developer, int developer_script, int abort_on_error, scriptInstance_t inst)
{
    COM_TRACE_CALL();
    scr_settings[inst].developer = developer != 0;
    scr_settings[inst].developer_script = developer_script != 0;
    scr_settings[inst].abort_on_error = abort_on_error != 0;
}

void Scr_Shutdown(scriptInstance_t inst)
{
    COM_TRACE_CALL();
}

void SetAnimCheck(int enabled, scriptInstance_t inst)
{
    scr_settings[inst].bAnimCheck = enabled != 0;
}
