// The animation system's entry points that the engine core reaches.
#pragma once

int IK_InitSystem();
void IK_Shutdown();
void XAnimInit();
void XAnimShutdown();
void DObjInit();
void DObjShutdown();
void Com_InitDObj();
void Com_ShutdownDObj();
