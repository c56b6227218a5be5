// The death that the client commands call, with the least behaviour until it is built: a death changes
// nothing more; the call is left in the call trace.
#include "game/g_cmds_services.h"

#include "core/call_trace.h"

void player_die(gentity_s* self, gentity_s* inflictor, gentity_s* attacker, int damage, int meansOfDeath,
                int iWeapon, const float* vDir, hitLocation_t hitLoc)
{
    COM_TRACE_CALL();
}
