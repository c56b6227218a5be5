// Flash-memory results as system errors: the results the player must see (a corrupt, full or failing
// flash) raise the system error screen; the others are left to the caller.
#include "platform/wii_nand_errors.h"

#include "core/com_print.h"
#include "host/loader/loader.h"
#include "host/nand/nand.h"
#include "platform/wii_errors.h"

int gLastNANDError;

bool WiiHandleNANDError(int result)
{
    gLastNANDError = result;
    switch (result)
    {
    case NAND_RESULT_OK:
        return true;
    case NAND_RESULT_CORRUPT:
        gCurrentError = WII_NAND_CORRUPT;
        return true;
    case NAND_RESULT_MAXBLOCKS:
    case NAND_RESULT_MAXFILES:
        gCurrentError = WII_NAND_NOSPACE;
        return true;
    case NAND_RESULT_ALLOC_FAILED:
    case NAND_RESULT_BUSY:
        gCurrentError = WII_NAND_FAILED;
        return true;
    case NAND_RESULT_UNKNOWN:
        gCurrentError = WII_NAND_UNKNOWN;
        return true;
    case NAND_RESULT_ECC_CRIT:
    case NAND_RESULT_NOEXISTS:
    case NAND_RESULT_AUTHENTICATION:
        Com_Printf(CON_CHANNEL_FILES, "NAND Error: %d", result);
        return false;
    default:
        Com_Printf(CON_CHANNEL_FILES, "Unhandled NAND Error: %d", result);
        return false;
    }
}
