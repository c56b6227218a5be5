// The module's entry: its static initialisers run from an explicit list, in a fixed order, before
// GameMain; no C++ static constructor of the module allocates or registers anything.
#include "host/loader/loader.h"

#include "platform/sys_main.h"

int _prolog(int argc, char** argv)
{
    Sys_RunStaticInitialisers();
    return GameMain(argc, argv);
}
