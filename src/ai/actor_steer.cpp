// Path steering: the frame's wish delta from the animation's distance and the path's lookahead, slowed
// on turns, pushed sideways on request, with dog momentum and lean, and the ring of recent move
// directions that facing the motion reads.
#include "ai/actor_goal.h"
#include "ai/actor_move.h"
#include "ai/path.h"
#include "core/dvar.h"
#include "game/g_dvars.h"

#include <cmath>

namespace
{
// Per species: human, dog.
constexpr float TURN_RADIUS[MAX_AI_SPECIES] = {190.0f, 300.0f};
// The same frame length as FRAME_MS, in seconds; the two must change together. Dividing a frame's
// distance by it gives a speed: 12.54 units become 190 units per second.
constexpr float FRAME_SECONDS = 0.066f;
constexpr float SIDE_MOVE_PROBE = 60.0f;
constexpr float MIN_TURN_SCALE = 0.6f;
constexpr float MOMENTUM_MIN_DIST = 15.0f;
constexpr float NEGOTIATION_NEAR = 100.0f;
constexpr int FRAME_MS = 66;

// The history size is added before the modulo so that slot 0 steps back to the last slot instead
// of to -1.
int Prev(int i)
{
    return (i + ACTOR_MOVE_HISTORY - 1) % ACTOR_MOVE_HISTORY;
}
} // namespace

// The lookahead is refreshed first because every later step reads it. The direction may then be
// bent sideways and the distance cut before both become the wish delta, and the call ends by
// storing one history sample.
void Path_UpdateMovementDelta(actor_s* self, float fMoveDist)
{
    path_t* path = &self->Path;
    const float* origin = self->ent->r.currentOrigin;
    Path_UpdateLookahead(path, origin, Actor_IsDodgeEntity(self, self->Physics.iHitEntnum), false, true);
    float dir[3] = {path->lookaheadDir[0], path->lookaheadDir[1], path->lookaheadDir[2]};

    // The history follows the path's forward direction once the actor is too fast to turn in place.
    const float radius = TURN_RADIUS[self->species];
    // For a human's 190, t is 0 at 95 units per second, 0.5 at 190 and 1 at 285.
    const float t = (fMoveDist / FRAME_SECONDS - radius * 0.5f) / radius;
    float history[2];
    if (t <= 0.0f)
    {
        history[0] = dir[0];
        history[1] = dir[1];
    }
    else if (t >= 1.0f)
    {
        history[0] = path->forwardLookaheadDir2D[0];
        history[1] = path->forwardLookaheadDir2D[1];
    }
    else
    {
        history[0] = t * path->forwardLookaheadDir2D[0] + (1.0f - t) * dir[0];
        history[1] = t * path->forwardLookaheadDir2D[1] + (1.0f - t) * dir[1];
        Vec2Normalize(history);
    }

    // A positive sideMove pushes to the right of the path, by at most half the lookahead. With
    // direction (1, 0), lookahead 100 and sideMove 80, side is 50 and the trial direction (0.894,
    // -0.447).
    if (self->sideMove != 0.0f && !Path_CompleteLookahead(path))
    {
        float side = fminf(0.5f * path->fLookaheadDist, fabsf(self->sideMove));
        if (self->sideMove < 0.0f)
            side = -side;
        float trial[2] = {dir[0] * path->fLookaheadDist + side * dir[1],
                          dir[1] * path->fLookaheadDist - side * dir[0]};
        Vec2Normalize(trial);
        const float end[3] = {origin[0] + SIDE_MOVE_PROBE * trial[0], origin[1] + SIDE_MOVE_PROBE * trial[1],
                              origin[2] + SIDE_MOVE_PROBE * dir[2]};
        if (Path_LookaheadPredictionTrace(path, origin, end))
        {
            dir[0] = history[0] = trial[0];
            dir[1] = history[1] = trial[1];
        }
    }

    float c = path->lookaheadDir[0] * path->forwardLookaheadDir2D[0] +
              path->lookaheadDir[1] * path->forwardLookaheadDir2D[1];
    // The logarithm below needs a positive argument, and the dot product is zero or negative on
    // turns of 90 degrees or more.
    if (c < 0.000001f)
        c = 0.000001f;
    // Roughly the cube root of the cosine, with a floor: 0.5 keeps 0.79 of the distance, while 0.1
    // would keep 0.46 and is raised to 0.6.
    float dist = fMoveDist * fmaxf(expf(0.333f * logf(c)), MIN_TURN_SCALE);
    if (dist > path->fLookaheadDist)
        dist = path->fLookaheadDist;

    // Momentum changes dir in place as well as returning a distance, so it must run before the
    // wish delta is built.
    if (self->species == AI_SPECIES_DOG && (path->flags & PATHFLAG_LOOKAHEAD_INCREASED))
        dist = Path_UpdateMomentum(self, dir, dist);

    for (int i = 0; i < 3; ++i)
        self->Physics.vWishDelta[i] = dist * dir[i];
    self->moveHistory[self->moveHistoryIndex][0] = history[0];
    self->moveHistory[self->moveHistoryIndex][1] = history[1];
    Actor_UpdateMoveHistory(self);
}

float Path_UpdateMomentum(actor_s* self, float* vWishDir, float fMoveDist)
{
    if (fMoveDist > MOMENTUM_MIN_DIST)
    {
        Path_UpdateLeanAmount(self, vWishDir);
        fMoveDist *= 0.5f + 0.25f * (1.0f + self->leanAmount);
        // The sign marks the turning side, negative for a left turn. It is set after the distance
        // was scaled, since the scale needs the unsigned agreement: 1 keeps the full distance, 0
        // three quarters.
        if (self->leanAmount > 0.0f &&
            vWishDir[0] * self->prevMoveDir[1] - vWishDir[1] * self->prevMoveDir[0] < 0.0f)
            self->leanAmount = -self->leanAmount;
        const float momentum = ai_pathMomentum->current.value;
        vWishDir[0] += momentum * (self->prevMoveDir[0] - vWishDir[0]);
        vWishDir[1] += momentum * (self->prevMoveDir[1] - vWishDir[1]);
        Vec2Normalize(vWishDir);
    }
    self->prevMoveDir[0] = vWishDir[0];
    self->prevMoveDir[1] = vWishDir[1];
    return fMoveDist;
}

void Path_UpdateLeanAmount(actor_s* self, const float* vWishDir)
{
    const path_t& path = self->Path;
    // The test for a positive index also rules out paths with fewer than three points before pts
    // is read.
    const int next = path.wPathLen - 2;
    if (next > 0 && path.wNegotiationStartNode == next &&
        Actor_PointNearPoint(self->ent->r.currentOrigin, path.pts[next].vOrigPoint, NEGOTIATION_NEAR))
    {
        // About to start a traversal: no carried momentum.
        self->prevMoveDir[0] = self->prevMoveDir[1] = 0.0f;
        self->leanAmount = 0.0f;
        return;
    }
    self->leanAmount = vWishDir[0] * self->prevMoveDir[0] + vWishDir[1] * self->prevMoveDir[1];
}

void Actor_ClearMoveHistory(actor_s* self)
{
    for (float* sample : self->moveHistory)
        sample[0] = sample[1] = 0.0f;
    self->moveHistoryIndex = 0;
}

// Expects the newest sample to be in the current slot already, and leaves the index on the slot
// that holds the oldest, which the next sample overwrites.
void Actor_UpdateMoveHistory(actor_s* self)
{
    float(*h)[2] = self->moveHistory;
    const int i = self->moveHistoryIndex;
    const int p = Prev(i);
    const int q = Prev(p);
    // Zig-zag: the newest and the older sample on opposite sides of the previous one.
    const float n[2] = {h[p][1], -h[p][0]};
    // The two dot products keep a reversal from counting as a zig-zag. Zero samples pass too, so
    // after a clear the first sample is also copied into the slot two back.
    if ((n[0] * h[i][0] + n[1] * h[i][1]) * (n[0] * h[q][0] + n[1] * h[q][1]) <= 0.0f &&
        h[p][0] * h[i][0] + h[p][1] * h[i][1] >= 0.0f && h[p][0] * h[q][0] + h[p][1] * h[q][1] >= 0.0f)
    {
        h[q][0] = h[i][0];
        h[q][1] = h[i][1];
    }
    // Age the other nine: the oldest by 1/2, the next by 2/3, ... the most recent by 9/10.
    for (int k = 1; k < ACTOR_MOVE_HISTORY; ++k)
    {
        const int slot = (i + k) % ACTOR_MOVE_HISTORY;
        // The factors multiply up to a linear fade: a sample is worth 9/10 after one update, 9/10
        // * 8/9 = 0.8 after two, and 0.1 after nine.
        const float scale = static_cast<float>(k) / static_cast<float>(k + 1);
        h[slot][0] *= scale;
        h[slot][1] *= scale;
    }
    self->moveHistoryIndex = (i + 1) % ACTOR_MOVE_HISTORY;
}

// While the actor stands, a slot is filled by tenths of the look direction: one assigned when the
// slot is opened and nine added on the following frames make one full sample.
void Actor_AddStationaryMoveHistory(actor_s* self)
{
    const int frame = level.time / FRAME_MS;
    const float* look = self->Path.lookaheadDir;
    if (frame % ACTOR_MOVE_HISTORY != 0)
    {
        self->moveHistory[self->moveHistoryIndex][0] += 0.1f * look[0];
        self->moveHistory[self->moveHistoryIndex][1] += 0.1f * look[1];
        return;
    }
    Actor_UpdateMoveHistory(self);
    self->moveHistory[self->moveHistoryIndex][0] = 0.1f * look[0];
    self->moveHistory[self->moveHistoryIndex][1] = 0.1f * look[1];
}

// The result is the undivided sum of the samples with z at zero. Opposite motions cancel, and a
// cleared history gives the zero vector.
void Actor_GetMoveHistoryAverage(actor_s* self, float* vDir)
{
    vDir[0] = vDir[1] = vDir[2] = 0.0f;
    for (const float* sample : self->moveHistory)
    {
        vDir[0] += sample[0];
        vDir[1] += sample[1];
    }
}
