// Angles, axes and quaternions: conversions between Euler angles (pitch, yaw, roll in degrees),
// 3x3 axes (forward, left, up rows) and quaternions (x, y, z, w), with angle normalisation, angular
// tracking and a few yaw-based tests.
//
// Yaw turns counter-clockwise seen from above (yaw 90 faces +y); positive pitch looks down (the
// forward vector's z is -sin(pitch)); positive roll tilts the right vector down.
#pragma once

#include "core/q_math.h"

enum
{
    PITCH = 0,
    YAW = 1,
    ROLL = 2,
};

// One bone's pose as the animation system stores it: transWeight takes the place of the factor 2
// when the quaternion is expanded into a matrix.
struct DObjAnimMat
{
    float quat[4];
    float trans[3];
    float transWeight;
};

// ---- angle arithmetic ------------------------------------------------------------------------------

float AngleNormalize360(float angle);         // [0, 360)
float AngleDelta(float angle1, float angle2); // [-180, 180)
void AnglesSubtract(const float* v1, const float* v2, float* v3);
float LerpAngle(float from, float to, float frac); // the shorter way, not normalised
float LinearTrackAngle(float tgt, float cur, float rate, float deltaTime);
float DiffTrackAngle(float tgt, float cur, float rate, float deltaTime);

// ---- directions to angles --------------------------------------------------------------------------

float vectoyaw(const float* vec);
float vectosignedyaw(const float* vec);
float vectopitch(const float* vec);
float vectosignedpitch(const float* vec);
void vectoangles(const float* vec, float* angles);
void vectosignedangles(const float* vec, float* angles);

// ---- angles to vectors -----------------------------------------------------------------------------

// Any of the outputs may be null.
void AngleVectors(const float* angles, float* forward, float* right, float* up);
void AnglesToAxis(const float* angles, float (*axis)[3]);
void YawVectors(float yaw, float* forward, float* right);
void YawVectors2D(float yaw, float* forward, float* right);
void YawToAxis(float yaw, float (*axis)[3]);
void VectorAngleMultiply(float* vec, float angle);
void RotatePointAroundVector(float* dst, const float* dir, const float* point, float degrees);
void Vec3Basis_RightHanded(const float* forward, float* left, float* up);
void Vec3Basis_LeftHanded(const float* forward, float* right, float* up);

// ---- axes ------------------------------------------------------------------------------------------

void AxisClear(float (*axis)[3]);
void AxisCopy(const float (*in)[3], float (*out)[3]);
void AxisTranspose(const float (*in)[3], float (*out)[3]);
void AxisTransformVec3(const float (*axis)[3], const float* vec, float* out);
void AxisToAngles(const float (*axis)[3], float* angles);
void AxisToSignedAngles(const float (*axis)[3], float* angles);
void Axis4ToAngles(const float (*m)[4], float* angles);

// ---- quaternions -----------------------------------------------------------------------------------

// The rotation matrix of a quaternion with the factor 2 replaced by s (2 over its squared length for any
// quaternion; a bone's translation weight for a bone quaternion).
void Q_QuatToAxisScaled(const float* q, float s, float (*axis)[3]);
void UnitQuatToAxis(const float* quat, float (*axis)[3]);
void QuatToAxis(const float* quat, float (*axis)[3]); // any non-zero length
void UnitQuatToForward(const float* quat, float* forward);
void UnitQuatToAngles(const float* quat, float* angles);
void AxisToQuat(const float (*axis)[3], float* quat);
void AnglesToQuat(const float* angles, float* quat);
void QuatInverse(const float* in, float* out);
float Vec4Normalize(float* v);
void QuatLerp(const float* qa, const float* qb, float frac, float* out);
void QuatSlerp(const float* from, const float* to, float frac, float* out);
// The axes of a bone matrix: its rotation, scaled by the matrix's weight.
void AnimMatToAxis(const DObjAnimMat* mat, float (*axis)[3]);
void MatrixTransformVectorQuatTrans(const float* in, const DObjAnimMat* mat, float* out);
float RotationToYaw(const float* rot);

// ---- yaw-based tests -------------------------------------------------------------------------------

float PitchForYawOnNormal(float fYaw, const float* normal);
void NearestPitchAndYawOnPlane(const float* angles, const float* normal, float* result);
bool IsPosInsideArc(const float* pos, float posRadius, const float* arcOrigin, float arcRadius,
                    float arcAngle0, float arcAngle1, float arcHalfHeight);
