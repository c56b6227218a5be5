// Team moves: whether an actor walking its path may travel, must slow down behind a slower mover going
// its way, or must wait; on the way the path may be rewritten around the nearest obstructing sentient,
// a pile-up may start or be joined, or the path given up.
#pragma once

#include "ai/actor_local.h"

// Supplies the vocabulary for deciding how a walking actor reacts to others: three verdicts, two
// limits and two scratch records. One record holds the walking actor's motion and the outcome
// gathered so far, and the other holds one other sentient measured against it. The dodge tests
// take both records, while the slow-down and no-dodge steps take the first alone. Steps that
// return bool and also take a result pointer hand the verdict back through that pointer.
enum ai_teammove_t
{
    AI_TEAMMOVE_TRAVEL = 0,
    AI_TEAMMOVE_WAIT = 1,
    AI_TEAMMOVE_SLOW_DOWN = 2,
};

constexpr int ACTOR_TEAMMOVE_WAIT_TIME = 500;
constexpr int TEAM_MOVE_MAX_DODGE_ENTITIES = 33;

struct team_move_context_t
{
    actor_s* self;
    float vVelSelf[2];
    float vOrgSelf[3];
    float vVelDirSelf[2];
    // Members ending in Sqrd hold squared values, so compare them with squares: a distance of 30
    // belongs here as 900.
    float fVelSelfSqrd;
    float fDeltaCorrection;
    float fIntervalSqrd;
    float fWalkIntervalSqrd;
    float fMaxIntervalSqrd;
    int bFailedLookahead;
    float fDodgePosDeltaLengthSqrd;
    // The first dodgeEntityCount entries are the filled ones, so the count must stay within 0 to
    // TEAM_MOVE_MAX_DODGE_ENTITIES.
    int dodgeEntities[TEAM_MOVE_MAX_DODGE_ENTITIES];
    int dodgeEntityCount;
    sentient_s* pDodgeOther;
    bool bPileUp;
    float fSlowDownPosDeltaLengthSqrd;
    sentient_s* pSlowDownOther;
    float vVelSlowDownOther[2];
};

struct team_move_other_context_t
{
    sentient_s* other;
    float vOrgOther[3];
    float vVelOther[2];
    float vDelta[2];
    float vPerp[2];
    float fPosDeltaLengthSqrd;
    float fScale;
};

void Actor_MoveAlongPathWithTeam(actor_s* self, bool run, bool useInterval, bool allowGoalPileUp);
ai_teammove_t Actor_GetTeamMoveStatus(actor_s* self, bool useInterval, bool allowGoalPileUp);
void Actor_TeamMoveBlocked(actor_s* self);
void Actor_TeamMoveBlockedClear(actor_s* self);
bool Actor_TeamMoveCheckWaitTimer(actor_s* self, ai_teammove_t* result);
bool Actor_TeamMoveNeedToCheckWait(int moveMode, const path_t* path);
bool Actor_IsEnemy(const actor_s* self, const sentient_s* other);
void Actor_CalcInterval(const actor_s* self, bool useInterval, float* intervalSqrd, float* walkIntervalSqrd);
bool Actor_TeamMoveCalcMovementDir(team_move_context_t* ctx, ai_teammove_t* result);
bool Actor_AtDifferentElevation(const float* a, const float* b);
float Actor_TeamMoveDeltaCorrection(const actor_s* self, float velSqrd);
// The list arrives as a bare pointer, so the caller has to pass the array's own size as capacity.
void Actor_AddToList(int* list, int* count, int capacity, const actor_s* actor);
void Actor_TeamMoveSetDodge(team_move_context_t* ctx, const team_move_other_context_t* other);
bool Actor_TeamMoveShouldTryDodgeSentient(team_move_context_t* ctx, team_move_other_context_t* other);
bool Actor_TeamMoveTryDodge(team_move_context_t* ctx, team_move_other_context_t* other);
bool Actor_TeamMoveConsiderSlowDown(team_move_context_t* ctx, ai_teammove_t* result);
ai_teammove_t Actor_TeamMoveNoDodge(team_move_context_t* ctx, ai_teammove_t result);
void Actor_TeamMoveInitializeContext(actor_s* self, bool useInterval, bool allowGoalPileUp,
                                     team_move_context_t* ctx);
int Actor_TeamMoveTrimPath(const path_t* path, const team_move_context_t* ctx);
void Actor_TeamMoveTooCloseMoveAway(actor_s* self, int mask, team_move_context_t* ctx);
bool Actor_TeamMoveCheckPileup(actor_s* self, actor_s* other);
