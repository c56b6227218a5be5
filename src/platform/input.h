// Input frame and events.
#pragma once

void IN_Init();
void IN_Shutdown();
void IN_Frame();
