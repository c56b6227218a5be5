// The animation system's entry points that the asset database reaches, with the least behaviour until
// animated objects are built: there are none to archive or restore.
#include "anim/anim_db.h"

void DB_SaveDObjs() {}

void DB_LoadDObjs() {}
