// The server loop's entry points, with the least behaviour until the server is built: it runs no
// game, so there is no save to end and nothing to shut down.
#include "server/server.h"

void SV_EndSaveGame()
{
}

void SV_Shutdown(const char* finalmsg)
{
}
