// Quaternion and bone-matrix arithmetic of the ragdolls. Quaternions are float[4] in the order x, y, z, w;
// a unit quaternion q turns a vector v as q (v, 0) q*. An output never aliases an input.
#pragma once

struct DObjAnimMat;

// The Hamilton product a b.
void Ragdoll_QuatMul(const float* a, const float* b, float* out);
// a times the conjugate of b.
void Ragdoll_QuatMulInvSecond(const float* a, const float* b, float* out);
void Ragdoll_QuatConjugate(const float* q, float* out);
// The conjugate: every quaternion that reaches it is a unit one.
void Ragdoll_QuatInverse(const float* q, float* out);
// p scaled by |q|^2, so a unit q leaves p where it is: the initial-velocity estimate relies on getting
// its point back unturned.
void Ragdoll_QuatPointRotate(const float* p, const float* q, float* out);
void Ragdoll_QuatNormalize(float* q);
// A rotation matrix m[row][column] to its quaternion. Given the transposed axes of an orientation (rows
// being the images of the basis vectors), it yields that orientation.
void Ragdoll_Mat33ToQuat(const float (*m)[3], float* q);
// The rotation vector (axis times angle in radians); (0, 0, 0) for a rotation too small to have an axis.
// A negative w gives the long way round: the caller aligns signs first.
void Ragdoll_QuatToAxisAngle(const float* q, float* out);
// The component-wise blend a + t (b - a), normalised; no sign alignment.
void Ragdoll_QuatLerp(const float* a, const float* b, float t, float* out);
// The 4x3 matrix of a skeleton bone: rows 0..2 the images of the basis vectors, row 3 the translation.
// The bone's quaternion need not be unit length; its transWeight (2 / |quat|^2) makes up for it.
void Ragdoll_AnimMatToMat43(const DObjAnimMat* mat, float (*out)[3]);
