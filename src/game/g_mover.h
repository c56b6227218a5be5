// Movers advancing along their trajectories and pushing what stands in their way, the rotation helpers
// they share, and the slide moves that carry a body along walls and up steps.
#pragma once

#include "game/g_local.h"

// One frame of a script mover, primary light, physics-driven or animscripted entity.
void G_RunMover(gentity_s* ent);
// Advances the mover along its trajectories and pushes; calls its blocked or reached callbacks.
void G_MoverTeam(gentity_s* ent);
// Moves the pusher by move (units) and amove (degrees) and carries what it meets; 1 on success, else 0
// with *obstacle the entity that would not move.
int G_MoverPush(gentity_s* pusher, const float* move, const float* amove, gentity_s** obstacle);
// Moves one entity along with the pusher; 1 when it ended in a free place, 0 when it is stuck.
int G_TryPushingEntity(gentity_s* check, gentity_s* pusher, const float* move, const float* amove);
// The entity hit when the entity's box sweeps from start to end; null when the path is free.
gentity_s* G_TestEntityMove(gentity_s* ent, const float* start, const float* end);
gentity_s* G_TestEntityPosition(gentity_s* ent, const float* pos);

// Rows forward, the negated right vector and up.
void G_CreateRotationMatrix(const float* angles, float (*matrix)[3]);
void G_TransposeMatrix(const float (*in)[3], float (*out)[3]);
void G_RotatePoint(float* point, const float (*matrix)[3]);

// Moves origin by velocity over deltaT, sliding along what it meets; velocity is clipped in place. True
// when the move was clipped at least once.
bool G_SlideMove(float deltaT, float* origin, float* velocity, const float* mins, const float* maxs,
                 bool gravity, int passEntityNum, int clipMask);
// The same, climbing steps of up to 18 units.
void G_StepSlideMove(float deltaT, float* origin, float* velocity, const float* mins, const float* maxs,
                     bool gravity, int passEntityNum, int clipMask);
