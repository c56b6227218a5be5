// Seating players in script vehicles.
#pragma once

struct gentity_s;

// Puts the player into the vehicle's seat; changingSeats when he moves from another seat of it.
void VEH_LinkPlayer(gentity_s* ent, gentity_s* player, int seatIndex, bool changingSeats);
