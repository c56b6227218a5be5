// Root motion of a riding player's legs animation (getting in, changing seat, getting out), added to the
// seat's position and angles so that the body follows its animation instead of sliding.
#include "bgame/bg_vehicle_anim.h"

#include "bgame/bg_local.h"
#include "bgame/bgame.h"
#include "core/dvar.h"
#include "core/pmem.h"

#include <cstring>

vehAnimClient_t* svVehAnimClients;
vehAnimClient_t* clVehAnimClients;
const dvar_s* vehanim_enable;

void VehAnim_StaticInit()
{
    svVehAnimClients = static_cast<vehAnimClient_t*>(PMem_AllocNamed(
        sizeof(vehAnimClient_t), 32, PHYS_MEM1, PHYS_ALLOC_HIGH, "svVehAnimClients", TRACK_MISC));
    clVehAnimClients = static_cast<vehAnimClient_t*>(PMem_AllocNamed(
        sizeof(vehAnimClient_t), 32, PHYS_MEM1, PHYS_ALLOC_HIGH, "clVehAnimClients", TRACK_MISC));
}

void VehAnim_RegisterDvars()
{
    vehanim_enable = Dvar_RegisterBool("vehanim_enable", true, 0x2080, "Enable player vehicle anims");
}

void VehAnim_Init()
{
    // Records a start-up without the static initialisers (a test) never allocated stay absent.
    if (svVehAnimClients)
        memset(svVehAnimClients, 0, sizeof(vehAnimClient_t));
    if (clVehAnimClients)
        memset(clVehAnimClients, 0, sizeof(vehAnimClient_t));
}
