// The asset database's entry points, with the least behaviour until the database is built: no zone is
// loading, so there is nothing to clean up.
#include "database/database.h"

void DB_Cleanup()
{
}
