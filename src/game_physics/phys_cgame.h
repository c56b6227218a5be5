// Physics and ragdoll entry points the client game's start-up and shutdown call.
#pragma once

void Phys_Init();
void Ragdoll_Init();
void Ragdoll_Shutdown();
