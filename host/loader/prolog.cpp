// The module's entry: its static initialisers run from an explicit list, in a fixed order, before
// GameMain; no C++ static constructor of the module allocates or registers anything.
#include "host/loader/loader.h"

#include "core/common.h"
#include "platform/sys_main.h"

namespace
{
typedef void (*StaticInitialiser)();

const StaticInitialiser s_staticInitialisers[] = {
    Com_InitStaticBuffers,
    nullptr,
};
} // namespace

int _prolog(int argc, char** argv)
{
    for (const StaticInitialiser* init = s_staticInitialisers; *init; ++init)
        (*init)();
    return GameMain(argc, argv);
}
