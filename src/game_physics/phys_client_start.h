// The physics and ragdoll calls of the client's start-up and of its hunk users' shutdown.
#pragma once

void Ragdoll_Register();
void Phys_Shutdown();
