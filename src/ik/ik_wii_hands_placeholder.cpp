// The pointer-driven hands layer with the least behaviour until it is built: it moves nothing.
#include "ik/ik.h"

void IK_Layer_Wii_Hands(IKState* ikState) {}
