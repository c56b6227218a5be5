// The animation system's entry points that the engine core reaches.
#pragma once

void IK_Shutdown();
