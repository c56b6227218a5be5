// The weapon code's calls into the server's flame sources, with the least behaviour until flames are
// built: no flame is simulated; the last update is recorded in g_firePlaceholder.
#include "effects/fire_placeholder.h"

FirePlaceholderRecord g_firePlaceholder;

void SV_Flame_Update_Source(int entnum, flameWeaponConfig_t* config, int time)
{
    ++g_firePlaceholder.flameCount;
    g_firePlaceholder.flameEnt = entnum;
    g_firePlaceholder.flameTime = time;
    g_firePlaceholder.flame = *config;
}
