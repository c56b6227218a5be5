// The collision model's entry points that the asset database reaches, with the least behaviour until
// the collision model is built: no collision map is ever in use.
#include "collision/cm_db.h"

void CM_Unload() {}
