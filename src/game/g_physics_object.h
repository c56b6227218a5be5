// Physics objects of entities: an entity whose position trajectory is TR_PHYSICS is moved by the
// rigid-body simulation, and becomes stationary where its body falls asleep.
#pragma once

struct gentity_s;

// Creates the entity's physics object, or marks the failure with physObjId -1 (not retried).
void G_CreatePhysicsObject(gentity_s* ent);
// Copies the simulated pose into r.currentOrigin and r.currentAngles.
void G_UpdatePhysicsPose(gentity_s* ent);
// The per-frame step of a physics entity.
void G_CalcEntityPhysicsPositions(gentity_s* ent);
