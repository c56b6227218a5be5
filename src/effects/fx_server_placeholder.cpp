// The server's world fire and dynamic props, with the least behaviour until they are built: nothing burns
// and the level has no dynamic props.
#include "effects/fx_server.h"

void SV_Flame_Age_All_Objects(int time) {}
void SV_Flame_Apply_Damage(gentity_s* ent) {}
void DynEntSv_InitEntities() {}
