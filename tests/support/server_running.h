// "sv_running" for suites whose scripts or trees need a local server, kept in com_sv_running the way the
// engine's start-up keeps it: through the registry, which forgets the pointer when a later test rebuilds
// the registry, where a pointer assigned by hand would be left on a record since handed to another dvar.
#pragma once

#include "core/common.h"
#include "core/dvar.h"

inline void ServerRunning_Set(bool running)
{
    static const DvarTableRow rows[] = {
        Dvar_BoolRow(&com_sv_running, "sv_running", false, 0x40, "Server is running")};
    Dvar_RegisterTable(rows);
    Dvar_SetBool(com_sv_running, running);
}
