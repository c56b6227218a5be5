// The animation system's entry points, with the least behaviour until animation is built: there is no
// inverse-kinematics state to clear.
#include "anim/anim.h"

void IK_Shutdown()
{
}
