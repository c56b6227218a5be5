// Actor spawners: what the spawn and the teleport ask of the player's view.
#pragma once

// Whether the point could be seen from the eye position, skipping the two entities.
int PointCouldSeeSpawn(const float* eyePos, const float* point, int ignoreEntNum, int ignoreEntNum2);
