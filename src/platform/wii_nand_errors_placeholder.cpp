// The platform's handler of flash-memory results, with the least behaviour until the system error
// screens are built: no error screen takes a result over, so every error is the caller's.
#include "platform/wii_nand_errors.h"

#include "core/com_print.h"

int gLastNANDError;

bool WiiHandleNANDError(int result)
{
    gLastNANDError = result;
    if (result == 0)
        return true;
    if (result == -5 || result == -12 || result == -15)
        Com_Printf(CON_CHANNEL_FILES, "NAND Error: %d", result);
    else
        Com_Printf(CON_CHANNEL_FILES, "Unhandled NAND Error: %d", result);
    return false;
}
