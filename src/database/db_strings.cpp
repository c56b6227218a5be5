// The database's canonical strings are the server script instance's, held under user bit 4.
#include "database/db_local.h"

#include "script/scr_stringlist.h"

unsigned int DB_SL_GetString(const char* text)
{
    return SL_GetString(text, 4, SCRIPTINSTANCE_SERVER);
}

void DB_SL_AddUser(unsigned int id)
{
    SL_AddUser(id, 4, SCRIPTINSTANCE_SERVER);
}
