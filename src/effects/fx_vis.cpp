// The sight test through the effects' visibility blockers (smoke), for the client's and the server's
// game.
#include "effects/effects.h"
#include "effects/fx_system.h"

int fx_serverVisClient;
int fx_maxLocalClients = 1;
