// Until the client sets up its views, the single full screen of the 640x480 virtual layout.
#include "client/cl_scrplace.h"

ScreenPlacement scrPlaceView[1] = {{{1.0f, 1.0f}, {640.0f, 480.0f}}};
float cg_hudSplitscreenScale = 1.0f;
