// The least of the video start-up that the render targets need until it is in: nothing loaded.
#include "render_back/rb_backend_pending.h"

void vrxInitRenderModeObj() {}
