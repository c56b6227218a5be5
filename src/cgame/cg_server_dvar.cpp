// Console variables set by the server's text.
#include "cgame/cg_server_dvar.h"

#include "core/com_print.h"
#include "core/dvar.h"

// Looks the variable up first and refuses one flagged read-only or write-protected with a print; a
// name that is not found goes on to the setter.
void CG_SetClientDvarFromServer(const char* name, const char* value)
{
    const dvar_s* dvar = Dvar_FindVar(name);
    if (dvar && (dvar->flags & (DVAR_ROM | DVAR_INIT)))
    {
        Com_Printf(CON_CHANNEL_CLIENT, "The server may not set \"%s\": it is %s\n", name,
                   (dvar->flags & DVAR_ROM) ? "read only" : "write protected");
        return;
    }
    Dvar_SetFromStringByName(name, value);
}
