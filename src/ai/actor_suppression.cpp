// Suppression: each bullet line from an enemy fills the actor's meter and records, per shooter, a vertical
// plane through the line that the actor's searches stay behind; a friend's line records the same plane as
// a movement block only. Four entries per actor, replaced by age.
#include "ai/ai_suppression.h"

#include "ai/actor_local.h"
#include "ai/actor_move.h"
#include "ai/ai_actor.h"
#include "ai/ai_actor_orient.h"
#include "ai/ai_path.h"
#include "ai/ai_sentient.h"
#include "ai/sentient_local.h"
#include "core/dvar.h"
#include "core/q_math.h"
#include "game/g_dvars.h"
#include "game/g_scr_entity.h"
#include "game_script/scr_const.h"

#include <algorithm>
#include <cstring>

namespace
{
// Types of the nodes that count as cover: cover, concealment and turret nodes.
constexpr int COVER_NODE_TYPE_MASK = 0x41FFC;
constexpr float NEAR_COVER_DIST = 32.0f;

// A time of zero is what marks an entry as free. It also makes the entry the oldest, so
// Actor_PickNewSuppressantEntry takes it before one in use.
void ClearEntry(ai_suppression_t* entry)
{
    entry->iTime = 0;
    entry->pSuppressor = nullptr;
    entry->movementOnly = 0;
}

// The shooter is pushed first because the notify takes it as its one argument.
void NotifyWithShooter(actor_s* self, unsigned short name, sentient_s* shooter)
{
    Scr_AddEntity(shooter->ent);
    Scr_Notify(self->ent, name, 1);
}

// Packs the planes of the live entries to the front of the arrays and returns their count. The
// caller needs room for as many planes as the actor has entries; without moveOnly both kinds are
// copied.
int CopyPlanes(const actor_s* self, bool moveOnly, float (*normals)[2], float* dists)
{
    int count = 0;
    for (const ai_suppression_t& entry : self->Suppressant)
    {
        if (entry.iTime <= 0 || (moveOnly && !entry.movementOnly))
            continue;
        normals[count][0] = entry.clipPlane[0];
        normals[count][1] = entry.clipPlane[1];
        dists[count] = entry.clipPlane[2];
        ++count;
    }
    return count;
}
} // namespace

// A claimed node within range is enough whatever its type; the nearest node must also be of a
// cover type.
bool Actor_NearCoverNode(actor_s* self)
{
    if (Actor_NearClaimNode(self, NEAR_COVER_DIST))
        return true;
    const pathnode_t* node = Sentient_NearestNode(self->sentient);
    // The node type is used as a bit number: type 2 gives 0x4, which is in the mask, while type 1
    // gives 0x2, which is not.
    if (!node || !((1 << node->constant.type) & COVER_NODE_TYPE_MASK))
        return false;
    return Actor_PointNearPoint(self->ent->r.currentOrigin, node->constant.vOrigin, NEAR_COVER_DIST);
}

// A shooter that already has an entry gets it back, so repeated fire refreshes one plane instead
// of pushing out the others. Otherwise the lowest time wins: of 500, 0, 900 and 700 the second
// entry is returned. The caller fills it in.
ai_suppression_t* Actor_PickNewSuppressantEntry(actor_s* self, sentient_s* shooter)
{
    ai_suppression_t* oldest = &self->Suppressant[0];
    for (ai_suppression_t& entry : self->Suppressant)
    {
        if (entry.pSuppressor == shooter)
            return &entry;
        if (entry.iTime < oldest->iTime)
            oldest = &entry;
    }
    return oldest;
}

void Actor_BulletWhizbyNotify(actor_s* self, sentient_s* shooter)
{
    NotifyWithShooter(self, scr_const.bulletwhizby, shooter);
}

// A line can stop at three stages. Some friendly lines are dropped outright; an enemy line far
// from cover raises the meter and sends the whizby notify but stores no plane; the rest take an
// entry, and an enemy's may then start the suppression.
void Actor_AddSuppressionLine(actor_s* self, sentient_s* shooter, const float* start, const float* end)
{
    const int t = level.time;
    const bool friendly = shooter->eTeam == self->sentient->eTeam;
    const float* origin = self->ent->r.currentOrigin;
    if (friendly)
    {
        // These limits hold for friends that are actors. A friendly shooter without an actor skips
        // them, so its line is recorded at any distance.
        if (actor_s* shooterActor = shooter->ent->actor)
        {
            const float d[3] = {start[0] - origin[0], start[1] - origin[1], start[2] - origin[2]};
            const float maxDist = ai_friendlySuppressionDist->current.value;
            if (self->ignoreSuppression || Actor_IsMoving(shooterActor) ||
                d[0] * d[0] + d[1] * d[1] + d[2] * d[2] > maxDist * maxDist)
                return;
        }
    }
    else
    {
        // Seven lines in a row fill an empty meter (7 * 0.15 = 1.05, cut to 1), and one line takes
        // fifteen calls of the decay to wear off.
        self->suppressionMeter = std::min(self->suppressionMeter + 0.15f, 1.0f);
        if (!Actor_NearCoverNode(self))
        {
            Actor_BulletWhizbyNotify(self, shooter);
            return;
        }
    }
    ai_suppression_t* entry = Actor_PickNewSuppressantEntry(self, shooter);
    entry->iTime = t;
    entry->pSuppressor = shooter;
    // The vertical plane through the line, turned so that the actor lies on its non-positive side.
    float normal[2] = {start[1] - end[1], end[0] - start[0]};
    float dist = normal[0] * start[0] + normal[1] * start[1];
    // For a line from (0, 2) to (10, 2) the normal is (0, 10) and dist 20. An actor at (0, 5)
    // gives 50, so the plane becomes (0, -10) with -20, and its value -50 is now below dist. The
    // normal is not of unit length, so dist is scaled by the line's horizontal length.
    if (normal[0] * origin[0] + normal[1] * origin[1] > dist)
    {
        normal[0] = -normal[0];
        normal[1] = -normal[1];
        dist = -dist;
    }
    entry->clipPlane[0] = normal[0];
    entry->clipPlane[1] = normal[1];
    entry->clipPlane[2] = dist;
    if (friendly)
    {
        entry->movementOnly = 1;
        // The path is dropped when the nearest point of the friend's line lies ahead along the
        // path, that is when the actor would walk into the line of fire.
        if (self->eState[self->stateLevel] == AIS_EXPOSED && Actor_HasPath(self))
        {
            float nearest[3];
            ProjectPointOntoVector(origin, start, end, nearest);
            const float* ahead = self->Path.lookaheadDir;
            if (ahead[0] * (nearest[0] - origin[0]) + ahead[1] * (nearest[1] - origin[1]) > 0.0f)
                Actor_ClearPath(self);
        }
        return;
    }
    if (self->ignoreSuppression)
    {
        Actor_BulletWhizbyNotify(self, shooter);
        return;
    }
    entry->movementOnly = 0;
    // Set by the first line alone, so it keeps the time at which the present suppression began
    // while later lines refresh their entries.
    if (!self->suppressionStartTime)
        self->suppressionStartTime = t;
    NotifyWithShooter(self, scr_const.suppression, shooter);
}

// Lowers the meter and frees entries that have run out. Suppression ends when no enemy entry is
// left; blocks from friends do not prolong it.
void Actor_DecaySuppressionLines(actor_s* self)
{
    const int t = level.time;
    const bool wasSuppressed = self->suppressionStartTime > 0;
    self->suppressionMeter = self->ignoreSuppression ? 0.0f : std::max(self->suppressionMeter - 0.01f, 0.0f);
    bool suppressed = false;
    for (ai_suppression_t& entry : self->Suppressant)
    {
        if (entry.iTime <= 0)
            continue;
        int duration;
        // Each kind has its own lifetime. A duration of 0 frees an enemy entry on this very call,
        // because its age is at least 0.
        if (entry.movementOnly)
            duration = ai_friendlyFireBlockDuration->current.integer;
        else
            duration = self->ignoreSuppression ? 0 : self->suppressionDuration;
        if (t - entry.iTime >= duration)
            ClearEntry(&entry);
        else if (!entry.movementOnly)
            suppressed = true;
    }
    if (suppressed)
        return;
    // The end is notified once, since the start time is zeroed right after and the next call finds
    // the actor not suppressed.
    if (wasSuppressed)
        Scr_Notify(self->ent, scr_const.suppression_end, 0);
    self->suppressionStartTime = 0;
}

// Ends the suppression early when the shooter's entry was the last enemy one, by the same closing
// steps as the decay.
void Actor_DissociateSuppressor(actor_s* self, sentient_s* shooter)
{
    bool suppressed = false;
    for (ai_suppression_t& entry : self->Suppressant)
    {
        if (entry.pSuppressor == shooter)
            ClearEntry(&entry);
        else if (!entry.movementOnly && entry.iTime > 0)
            suppressed = true;
    }
    if (suppressed)
        return;
    if (self->suppressionStartTime > 0)
        Scr_Notify(self->ent, scr_const.suppression_end, 0);
    self->suppressionStartTime = 0;
}

void Actor_ClearAllSuppressionFromEnemySentient(sentient_s* sentient)
{
    const int teamFlags = 1 << Sentient_EnemyTeam(sentient->eTeam);
    for (actor_s* actor = Actor_FirstActor(teamFlags); actor; actor = Actor_NextActor(actor, teamFlags))
    {
        if (Actor_IsSuppressed(actor))
            Actor_DissociateSuppressor(actor, sentient);
    }
}

// True for an entry of either kind, whereas Actor_IsSuppressed goes by the start time, which
// friendly blocks do not set, and Actor_IsMoveSuppressed looks for those blocks alone.
bool Actor_IsSuppressedInAnyway(const actor_s* self)
{
    if (self->suppressionStartTime > 0)
        return true;
    return std::any_of(std::begin(self->Suppressant), std::end(self->Suppressant),
                       [](const ai_suppression_t& entry) { return entry.iTime > 0; });
}

bool Actor_IsSuppressed(const actor_s* self)
{
    return self->suppressionStartTime > 0;
}

bool Actor_IsMoveSuppressed(const actor_s* self)
{
    return std::any_of(std::begin(self->Suppressant), std::end(self->Suppressant),
                       [](const ai_suppression_t& entry) { return entry.iTime > 0 && entry.movementOnly; });
}

// True while an enemy line is younger than suppressionWait: stamped at 1000 with a wait of 500, it
// counts at 1499 and no longer at 1500.
bool Actor_IsSuppressionWaiting(const actor_s* self)
{
    if (self->ignoreSuppression)
        return false;
    const int t = level.time;
    return std::any_of(std::begin(self->Suppressant), std::end(self->Suppressant),
                       [self, t](const ai_suppression_t& entry) {
                           return entry.iTime > 0 && !entry.movementOnly &&
                                  t - entry.iTime < self->suppressionWait;
                       });
}

int Actor_GetSuppressionPlanes(const actor_s* self, float (*normals)[2], float* dists)
{
    return CopyPlanes(self, false, normals, dists);
}

int Actor_GetMoveOnlySuppressionPlanes(const actor_s* self, float (*normals)[2], float* dists)
{
    return CopyPlanes(self, true, normals, dists);
}
