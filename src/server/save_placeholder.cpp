// The server's record of the last save's name, with the least behaviour until the save handshake is
// built: the name is kept and nothing reads it.
#include "server/sv_game.h"

#include "core/q_shared.h"

namespace
{
char sv_lastSaveName[64];
} // namespace

void SV_SetLastSaveName(const char* name)
{
    I_strncpyz(sv_lastSaveName, name, sizeof(sv_lastSaveName));
}
