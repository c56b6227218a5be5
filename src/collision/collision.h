// The collision model's entry points that the engine core reaches.
#pragma once

void CM_Shutdown();
