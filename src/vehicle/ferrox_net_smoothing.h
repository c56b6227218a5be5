// Bringing a client's wheeled vehicle back towards the server's samples, with the jump kept as a pose error
// that fades while the vehicle is drawn.
#pragma once

class rigid_body;
struct trajectory_t;

// Samples at or above this squared speed (inches^2 / s^2), or this many seconds away from the physics
// clock, are not trusted.
constexpr float FERROX_NET_VELOCITY_CAP_SQ = 150000.0f;
constexpr float FERROX_NET_TIME_CAP = 0.5f;
// Differences below these are left to the simulation.
constexpr float FERROX_NET_ACCEPTABLE_VEL_ERROR = 3.0f;
constexpr float FERROX_NET_ACCEPTABLE_POS_ERROR = 10.0f;
// Share of the remaining pose error that fades per second of drawing.
constexpr float FERROX_NET_ERROR_REDUCTION_RATE = 4.0f;

// Corrects the chassis body from one sample: cg_to_body is the body frame's offset from the entity origin
// in the body's own axes (minus the centre of mass). Returns true when the body was snapped to the sample;
// the snap's jump is added to the two errors (inches, degrees).
bool FerroxNet_CorrectBody(rigid_body& body, const float* cg_to_body, const trajectory_t& pos,
                           const trajectory_t& apos, float timeDifference, float* errorOrigin,
                           float* errorAngles);
// Fades both errors by the time drawn since the last reduction; the reduction time follows curTime (ms)
// even backwards.
void FerroxNet_ReduceError(float* errorOrigin, float* errorAngles, int* lastReductionTime, int curTime);
