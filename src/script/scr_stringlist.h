// Canonical strings of the two script instances.
#pragma once

enum scriptInstance_t
{
    SCRIPTINSTANCE_SERVER = 0,
    SCRIPTINSTANCE_CLIENT = 1,
    SCRIPT_INSTANCE_MAX = 2,
};

void SL_ShutdownSystem(scriptInstance_t inst, unsigned int user);
void SL_Shutdown(scriptInstance_t inst);
