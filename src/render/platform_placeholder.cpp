// The geometry streamer's stand-in view position, with the least behaviour until the streamers are
// built: all geometry is resident, so a view position changes nothing.
#include "render/r_stream.h"

void R_GeomStreamSetFakeViewpos(const float* pos) {}
void R_GeomStreamUnsetFakeViewpos() {}
