// Entity slide moves, with the least behaviour until they are built: the body moves the whole way, as
// through empty space (with gravity, velocity z drops by 800 units/s per second of the step).
#include "game/g_slide.h"

void G_StepSlideMove(float deltaT, float* origin, float* velocity, const float* mins, const float* maxs,
                     bool gravity, int passEntityNum, int clipMask)
{
    float endVelocityZ = velocity[2];
    if (gravity)
    {
        endVelocityZ = velocity[2] - 800.0f * deltaT;
        velocity[2] = (velocity[2] + endVelocityZ) * 0.5f;
    }
    for (int i = 0; i < 3; ++i)
        origin[i] += deltaT * velocity[i];
    if (gravity)
        velocity[2] = endVelocityZ;
}
