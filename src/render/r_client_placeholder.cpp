// The stream memory the client sets up, with the least behaviour until streaming is built: it needs no
// setting up.
#include "render/render.h"

void R_StreamAlloc_InitMemory() {}

void R_GeomStreamAllocateMemory() {}
