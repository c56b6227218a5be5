// Console variable registry.
//
// Only what the print and error paths need until the registry itself is built: no dvar exists, so every
// lookup finds nothing and every registration hands out one shared scratch record.
#include "core/dvar.h"

static dvar_s s_scratchDvar;

const dvar_s* Dvar_FindVar(const char* dvarName)
{
    return nullptr;
}

bool Dvar_GetBool(const char* dvarName)
{
    return false;
}

int Dvar_GetInt(const char* dvarName)
{
    return 0;
}

const dvar_s* Dvar_RegisterString(const char* dvarName, const char* value, uint16_t flags, const char* description)
{
    return &s_scratchDvar;
}

void Dvar_SetString(const dvar_s* dvar, const char* value)
{
}

void Dvar_SetIntByName(const char* dvarName, int value)
{
}

void Dvar_SetInAutoExec(bool inAutoExec)
{
}

void Dvar_Shutdown()
{
}
