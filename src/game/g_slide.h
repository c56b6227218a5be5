// Slide moves of a box through the world, for bodies that the player movement does not move.
#pragma once

// Moves origin by velocity over deltaT seconds, sliding along what it hits and climbing small steps;
// velocity is changed in place.
void G_StepSlideMove(float deltaT, float* origin, float* velocity, const float* mins, const float* maxs,
                     bool gravity, int passEntityNum, int clipMask);
