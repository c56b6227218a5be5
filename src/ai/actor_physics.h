// The actor body movement: one frame's move of an actor's body against the collision world (ground,
// walking, steps, falling, sliding along walls), and the footsteps and foliage sounds of that move.
#pragma once

#include "ai/actor_local.h"

enum SlideMoveResult
{
    SLIDEMOVE_COMPLETE = 0, // the whole frame's motion was done without a hit
    SLIDEMOVE_CLIPPED = 1,  // something was hit
    SLIDEMOVE_FAIL = 2,     // the body is in solid and cannot move
};

// Scratch of one move; meaningful only during one Actor_Physics call.
struct actor_physics_local_t
{
    float fFrameTime; // seconds
    int bIsWalking;   // on walkable ground
    int bGroundPlane; // some ground was hit
    trace_t groundTrace;
    float fImpactSpeed; // the largest speed into a clip plane this frame
    float vPrevOrigin[3];
    float vPrevVelocity[3];
    int iTraceMask; // the mask actually used; the ground trace may drop the body bit
    float stepheight;
};

// The body being moved; one body is moved at a time.
extern actor_physics_t* g_pPhys;
extern actor_physics_local_t g_apl;

// Nonzero when the move succeeded, 0 when the body is stuck in solid.
int Actor_Physics(actor_physics_t* pPhys);
// Footsteps and foliage sounds for the frame just moved.
void Actor_PostPhysics(actor_physics_t* pPhys);

void AIPhys_GroundTrace();
int AIPhys_WalkMove();
int AIPhys_AirMove();
int AIPhys_ZOnlyPhysicsMove();
int AIPhys_NoClipMove();
int AIPhys_NoGravityMove();
// 1 on success, 0 when the body could not move at all.
int AIPhys_StepSlideMove(int gravity, int zonly);
SlideMoveResult AIPhys_SlideMove(int gravity, int zonly);
void AIPhys_ClipVelocity(const float* in, const float* normal, bool isWalkable, float* out, float overbounce);
void AIPhys_AddTouchEnt(int entityNum);
void AIPhys_Footsteps();
void AIPhys_FoliageSounds();

// The proximity cache of the actor in slot index, reset to an empty box (the body record points at it).
colgeom_visitor_inlined_t<AI_PHYS_PROXIMITY_PRIMS>* Actor_ResetProximityCache(int index);
// The actor body's movement as the rest of the actor code calls it: physics set-up and upkeep, pile-ups,
// the move step from the animation, collisions with close entities, prone upkeep and move history.
#pragma once

struct actor_s;
struct actor_physics_t;

void Actor_InitMove(actor_s* self);
void Actor_UpdatePileUp(actor_s* self);
void Actor_ClearPileUp(actor_s* self);
// Bookkeeping after the entity moved.
void Actor_PostPhysics(actor_physics_t* pPhys);
void Actor_UpdateOriginAndAngles(actor_s* self);
void Actor_CheckCollisions(actor_s* self);
void Actor_UpdateProneInformation(actor_s* self, int bDoProneCheck);
void Actor_ClearMoveHistory(actor_s* self);
// Finds the closest entity in the actor's way (the player push).
void Actor_UpdateCloseEnt(actor_s* self);
