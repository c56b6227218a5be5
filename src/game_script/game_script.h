// The game script library's entry points that the engine core reaches.
#pragma once

void GScr_Shutdown();
