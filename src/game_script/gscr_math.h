// The arithmetic, vector, angle and string builtins of the level scripts.
#pragma once

#include "script/scr_stringlist.h" // scriptInstance_t

// x times its reciprocal square root refined once; 0 for 0.
float GScr_FastSqrt(float x);
// The angle in degrees wrapped into [0, 360).
float GScr_AngleClamp(float angle);
// cos and sin of x radians by a polynomial, the same on every host.
void FastSinCos(float x, float* sine, float* cosine);

void GScr_RandomInt();
void GScr_RandomFloat();
void GScr_RandomIntRange();
void GScr_RandomFloatRange();
void GScr_Sin();
void GScr_Cos();
void GScr_Tan();
void GScr_ASin();
void GScr_ACos();
void GScr_ATan();
void GScr_CastInt();
void GScr_Abs();
void GScr_Min();
void GScr_Max();
void GScr_Floor();
void GScr_Ceil();
void GScr_Sqrt();
void GScr_AngleClampBuiltin();
void GScr_AngleClamp180();
void GScr_AbsAngleClamp180();

// The vector builtins both script instances share: the same arithmetic on the stack of the instance.
void Scr_DistanceBuiltin(scriptInstance_t inst);
void Scr_Distance2DBuiltin(scriptInstance_t inst);
void Scr_DistanceSquaredBuiltin(scriptInstance_t inst);
void Scr_LengthBuiltin(scriptInstance_t inst);
void Scr_LengthSquaredBuiltin(scriptInstance_t inst);
void Scr_CloserBuiltin(scriptInstance_t inst);
void Scr_VectorDotBuiltin(scriptInstance_t inst);

void GScr_Distance();
void GScr_Distance2D();
void GScr_DistanceSquared();
void GScr_Length();
void GScr_LengthSquared();
void GScr_Closer();
void GScr_VectorDot();
void GScr_VectorCross();
void GScr_VectorNormalize();
void GScr_VectorToAngles();
void GScr_VectorLerp();
void GScr_AnglesToForward();
void GScr_AnglesToRight();
void GScr_AnglesToUp();
void GScr_CombineAngles();
void GScr_VectorFromLineToPoint();
void GScr_PointOnSegmentNearestToPoint();

void GScr_IsSubStr();
void GScr_GetSubStr();
void GScr_ToLower();
void GScr_StrTok();
