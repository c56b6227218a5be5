// The effects system's per-local-client memory, taken and released with the client's.
#pragma once

void FX_AllocateClientMemory(int maxLocalClients);
void FX_FreeClientMemory();
