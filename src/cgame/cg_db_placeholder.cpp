// The client game's entry point that the asset database reaches; an empty operation in this build.
#include "cgame/cg_db.h"

void CG_VisionSetMyChanges() {}
