// The world record's entry point that the asset database reaches, with the least behaviour until the
// world record is built: no world is ever in use.
#include "core/com_db.h"

void Com_UnloadWorld() {}
