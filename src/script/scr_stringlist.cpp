// Canonical strings of the two script instances.
//
// Placeholder until the canonical string table is built: there are no strings to release.
#include "script/scr_stringlist.h"

void SL_ShutdownSystem(scriptInstance_t inst, unsigned int user)
{
}

void SL_Shutdown(scriptInstance_t inst)
{
}
