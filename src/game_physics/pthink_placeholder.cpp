// The velocities of a physics object, with the least behaviour until the game physics is built: every
// object is at rest.
#include "game_physics/phys_object.h"

void Phys_ObjGetVelocities(int id, float* linear, float* angular)
{
    for (int i = 0; i < 3; ++i)
    {
        linear[i] = 0.0f;
        angular[i] = 0.0f;
    }
}
