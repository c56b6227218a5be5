// Vehicle seats, with the least behaviour until vehicles are built: no vehicle has a seat, so no player
// is ever seated.
#include "vehicle/veh_link.h"

void VEH_LinkPlayer(gentity_s* ent, gentity_s* player, int seatIndex, bool changingSeats) {}
