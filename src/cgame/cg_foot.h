// Where an entity's feet are, for the water trails.
#pragma once

struct centity_s;

void CG_GetFootPositionAndOrientation(int localClientNum, const centity_s* cent, bool isLeftFoot,
                                      float (*footMatrix)[3], float* footPos);
