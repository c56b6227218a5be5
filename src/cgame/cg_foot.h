// Where an entity's feet are, for footprints and water trails.
#pragma once

struct centity_s;

// The world matrix and position of the left or right foot ("j_ball_le", "j_ball_ri"), turned so that the
// matrix's row 0 runs along the foot's side; the fixed upright matrix at the pose origin when the entity
// has no animated object or no such bone.
void CG_GetFootPositionAndOrientation(int localClientNum, const centity_s* cent, bool isLeftFoot,
                                      float (*footMatrix)[3], float* footPos);
// Rows 0 and 1 negated.
void MatrixNegateXY(const float (*in)[3], float (*out)[3]);
// Row 0 becomes row 1 negated, row 1 becomes row 0; row 2 stays.
void MatrixSwapXYNegateX(const float (*in)[3], float (*out)[3]);
