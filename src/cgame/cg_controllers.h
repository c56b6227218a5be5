// The client game's bone controllers of a player body, which the server's player entity uses too.
#pragma once

struct clientInfo_t;
struct DObj_s;

// Applies the client info's controllers to the bones "back_low", "back_mid", "back_up", "neck", "head"
// and "pelvis" of the object (their numbers in bones; 254 and above: absent).
void BG_Player_DoControllers(const clientInfo_t* ci, DObj_s* obj, int* partBits, const unsigned char* bones);
