// The server's dynamic props, with the least behaviour until they are built: the level has none.
#include "effects/fx_server.h"

void DynEntSv_InitEntities() {}
