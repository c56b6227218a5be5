// The start-up the renderer's benchmarks share: the host, the main thread, script strings, commands and
// console variables with the renderer's own registered, as the module has them before a level loads.
#pragma once

#include "core/cmd.h"
#include "core/dvar.h"
#include "core/threads.h"
#include "host/os/os.h"
#include "platform/sys_main.h"
#include "render/r_dvars.h"
#include "script/scr_stringlist.h"

namespace bench
{
inline void StartRenderer()
{
    OSInit();
    Sys_RunStaticInitialisers();
    Sys_InitMainThread();
    SL_Init(SCRIPTINSTANCE_SERVER);
    Cbuf_Init();
    Cmd_Init();
    Dvar_Init();
    Dvar_RegisterInt("dedicated", 0, 0, 2, DVAR_ROM, "");
    R_RegisterDvars();
}
} // namespace bench
