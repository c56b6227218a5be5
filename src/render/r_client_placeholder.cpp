// The geometry stream memory the client sets up, with the least behaviour until geometry streaming is
// built: it needs no setting up.
#include "render/render.h"

void R_GeomStreamAllocateMemory() {}
