// The player body's bone controllers, with the least behaviour until the client game is built: no bone
// is turned.
#include "cgame/cg_controllers.h"

void BG_Player_DoControllers(const clientInfo_t* ci, DObj_s* obj, int* partBits, const unsigned char* bones)
{
}
