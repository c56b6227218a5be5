// The input layer's entry points, with the least behaviour until the controllers are built: there is
// no controller to start or stop.
#include "platform/input.h"

void IN_Init()
{
}

void IN_Shutdown()
{
}
