// The streamers' script controls, with the least behaviour until the streamers are built: every model
// and all geometry are resident, so forcing a model loaded and a view position change nothing.
#include "render/r_stream.h"

void R_XModelStream_AddForceLoad(const char* name) {}
void R_XModelStream_RemoveForceUnload(const char* name) {}
