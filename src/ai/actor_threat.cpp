// Threat and enemy choice: every actor scores the sentients of the opposing team it knows of (biases,
// sight and awareness, relative danger, distance, how many already fight it, keeping the current enemy,
// covering fire, flashes) on a timer and takes the highest, with script overrides for a favourite enemy
// and a forced target.
#include "ai/ai_threat.h"

#include "ai/actor_goal.h"
#include "ai/actor_local.h"
#include "ai/ai_actor.h"
#include "ai/ai_path.h"
#include "ai/ai_senses.h"
#include "ai/ai_sentient.h"
#include "ai/ai_state.h"
#include "ai/ai_suppression.h"
#include "ai/sentient_local.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "game/g_combat.h"
#include "game/g_dvars.h"
#include "game/g_random.h"
#include "script/scr_stringlist.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

// Scores known enemies and hands the winner to Sentient_SetEnemy. Actor_UpdateThreat passes the
// timer, honours the script's overrides, then walks the opposing team and asks
// Actor_UpdateSingleThreat for a sum of small terms, where INT_MIN means "not a candidate". The
// group functions edit the shared table g_threatBias, which is read with the enemy's group as row
// and the actor's own group as column. Actor_InitThreatBiasGroups has to run before groups are
// created, because it reserves entry 0. The attackTime of each sentientInfo entry links target
// choice with Actor_FlagEnemyUnattackable and Actor_CanAttackAll.
threat_bias_t g_threatBias;

namespace
{
// Stored as an attackTime. An enemy counts as threatening only once attackTime <= level.time, so
// the largest int holds it back until Actor_CanAttackAll writes 0.
constexpr int NOT_ATTACKABLE = 0x7FFFFFFF;
// Knowledge older than this no longer counts as recent, ms.
constexpr int RECENT_KNOWLEDGE_MS = 10000;

float Distance3(const float* a, const float* b)
{
    const float d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}

int ThreatInterval()
{
    return ai_threatUpdateInterval->current.integer;
}

// For an enemy that is not the current one, recent knowledge is enough: known at 5000, it counts
// up to 14999 and no longer at 15000. The current enemy must instead be within 64 units of where
// the actor last knew it to be, with a clear line between the two nearest path nodes. If either
// side has no node the answer is false.
bool Actor_IsFullyAware(actor_s* self, sentient_s* enemy, bool isCurrentEnemy)
{
    const sentient_info_t& info = self->sentientInfo[enemy - g_sentients];
    if (!isCurrentEnemy)
        return level.time - info.lastKnownPosTime < RECENT_KNOWLEDGE_MS;
    if (Distance3(enemy->ent->r.currentOrigin, info.vLastKnownPos) > 64.0f)
        return false;
    pathnode_t* own = self->sentient->pClaimedNode;
    if (!own)
        own = Sentient_NearestNode(self->sentient);
    pathnode_t* theirs = Sentient_NearestNode(enemy);
    return own && theirs && Path_NodesVisible(own, theirs);
}
} // namespace

// The names are overwritten without being released, so a table in use must go through
// Actor_ClearThreatBiasGroups first. The count starts at 1 to keep entry 0, with name 0 and zero
// biases, as the group for index 0.
void Actor_InitThreatBiasGroups()
{
    std::memset(g_threatBias.groupName, 0, sizeof(g_threatBias.groupName));
    std::memset(g_threatBias.threatTable, 0, sizeof(g_threatBias.threatTable));
    g_threatBias.threatGroupCount = 1;
}

void Actor_ClearThreatBiasGroups()
{
    for (uint16_t& name : g_threatBias.groupName)
    {
        // Names are given up through Scr_SetString before the memset, because wiping them directly
        // would lose the string references they hold. Afterwards the count is 0, without even the
        // reserved entry.
        if (name)
            Scr_SetString(&name, 0, SCRIPTINSTANCE_SERVER);
    }
    std::memset(&g_threatBias, 0, sizeof(g_threatBias));
}

// Returns -1 for an unknown name. The bias functions below use their indices unchecked, so callers
// have to sort that out first.
int Actor_FindThreatBiasGroupIndex(unsigned int name)
{
    for (int i = 0; i < g_threatBias.threatGroupCount; ++i)
    {
        if (g_threatBias.groupName[i] == name)
            return i;
    }
    return -1;
}

// An existing name is left alone with its biases. A full table only prints a warning, so a later
// lookup of that name still gives -1.
void Actor_CreateThreatBiasGroup(unsigned int name)
{
    if (Actor_FindThreatBiasGroupIndex(name) >= 0)
        return;
    if (g_threatBias.threatGroupCount >= MAX_THREAT_BIAS_GROUPS)
    {
        Com_PrintWarning(CON_CHANNEL_AI, "Too many threat groups, can't create '%s'\n",
                         SL_ConvertToString(name, SCRIPTINSTANCE_SERVER));
        return;
    }
    Scr_SetString(&g_threatBias.groupName[g_threatBias.threatGroupCount++], name, SCRIPTINSTANCE_SERVER);
}

// The bias is added when an actor of groupB scores an enemy of groupA. The opposite direction is a
// separate cell and stays as it was. Both indices must lie between 0 and MAX_THREAT_BIAS_GROUPS -
// 1.
void Actor_SetThreatBias(int groupA, int groupB, int bias)
{
    g_threatBias.threatTable[groupA][groupB] = bias;
}

void Actor_SetThreatBiasEntireGroup(int groupA, int bias)
{
    // Runs over the whole row, not just the groups in use, so a group created later also starts
    // with this bias towards groupA.
    for (int b = 0; b < MAX_THREAT_BIAS_GROUPS; ++b)
        g_threatBias.threatTable[groupA][b] = bias;
}

void Actor_SetIgnoreMeGroup(int groupA, int groupB)
{
    // Ignoring shares the cell with the ordinary bias: it replaces the earlier number, and a later
    // Actor_SetThreatBias ends it.
    g_threatBias.threatTable[groupA][groupB] = THREAT_BIAS_IGNORE;
}

int Actor_GetThreatBias(int groupA, int groupB)
{
    return g_threatBias.threatTable[groupA][groupB];
}

bool Actor_CheckIgnore(const sentient_s* self, const sentient_s* other)
{
    return other->bIgnoreMe ||
           g_threatBias.threatTable[other->iThreatBiasGroupIndex][self->iThreatBiasGroupIndex] ==
               THREAT_BIAS_IGNORE;
}

// True when nothing is known yet or the knowledge is at least two seconds old. Known at 5000, the
// answer is false at 6999 and true at 7000.
bool Actor_CaresAboutInfo(const actor_s* self, const sentient_s* sentient)
{
    const sentient_info_t& info = self->sentientInfo[sentient - g_sentients];
    return info.lastKnownPosTime < 1 || level.time - info.lastKnownPosTime >= 2000;
}

// The tiers replace one another and do not add up: a visible enemy gets 1000, not 1000 plus 500.
int Actor_ThreatFromVisibilityAndAwareness(bool isVisible, bool isFullyAware, bool friendlyTimingOut)
{
    if (isVisible)
        return 1000;
    if (isFullyAware)
        return 500;
    return friendlyTimingOut ? 250 : 0;
}

// The sign is turned round: a scariness of 2 gives -200, while -10 reaches the upper limit of
// 1000. The lower limit of -500 is reached at 5.
int Actor_ThreatFromScariness(float scariness)
{
    // Clamped before the truncation so that no scariness leaves the range of an int.
    return static_cast<int>(std::clamp(-100.0f * scariness, -500.0f, 1000.0f));
}

int Actor_ThreatFromDistance(float distance)
{
    // Without this cut the square would grow again beyond 10000 units. Below it the score falls
    // off quadratically: 3000 at distance 0, 750 at 5000 and 30 at 9000.
    if (distance >= 10000.0f)
        return 0;
    const float closer = 10000.0f - distance;
    return static_cast<int>(std::floor(0.5f + 0.00003f * closer * closer));
}

int Actor_ThreatFromAttackerCount(const actor_s* self, const sentient_s* enemy, bool isCurrentEnemy)
{
    // An actor already fighting this enemy takes itself out of the count. With three attackers
    // including itself, two others remain and the term is -300; from seven others on it stays at
    // -1000.
    const int others = Sentient_AttackerCount(enemy) - (isCurrentEnemy ? 1 : 0);
    int threat = std::max(-150 * others, -1000);
    const gentity_s* melee = enemy->syncedMeleeEnt.ent();
    // An enemy locked in a melee with someone else drops far down but remains a candidate, since
    // INT_MIN alone excludes it.
    if (melee && melee != self->ent)
        threat -= 10000;
    return threat;
}

// Gives the present target a head start, so small changes in score do not make the actor switch at
// every update. The larger bonus of 1000 needs a player below 80 percent health of whom the actor
// is fully aware.
int Actor_ThreatBonusForCurrentEnemy(bool isCurrentEnemy, bool isFullyAware, bool friendlyTimingOut,
                                     bool isPlayer, bool isDamaged)
{
    if (!isCurrentEnemy)
        return 0;
    if (isFullyAware)
        return isPlayer && isDamaged ? 1000 : 500;
    return friendlyTimingOut ? 200 : 100;
}

// Yields either 0 or a penalty of -3000, never a bonus. An enemy without an actor, such as a
// player, takes the penalty, as does one that is in pain, dying or ignores suppression.
int Actor_ThreatCoveringFire(actor_s* self, sentient_s* enemy)
{
    if (!self->provideCoveringFire || Actor_IsMoving(self))
        return 0;
    actor_s* other = enemy->ent->actor;
    if (!other || other->ignoreSuppression || Actor_InPain(other) || Actor_IsDying(other))
        return -3000;
    if (other->suppressionMeter <= 0.25f)
        return 0;
    if (const pathnode_t* node = enemy->pClaimedNode; node && Actor_IsNearClaimedNode(other))
    {
        const float dx = self->ent->r.currentOrigin[0] - node->constant.vOrigin[0];
        const float dy = self->ent->r.currentOrigin[1] - node->constant.vOrigin[1];
        // The sign of the dot product tells on which side of the enemy's node the actor stands.
        // With a node at the origin facing +x and the actor at (-100, 50) it is negative: the
        // actor is behind the node, and the penalty is waived.
        if (dx * node->constant.forward[0] + dy * node->constant.forward[1] < 0.0f)
            return 0;
    }
    if (Actor_IsSuppressed(other))
        return -3000;
    return Actor_IsMoving(other) ? 0 : -3000;
}

int Actor_ThreatFlashed(const sentient_s* enemy)
{
    const gentity_s* ent = enemy->ent;
    bool flashed = false;
    if (ent->actor)
        flashed = ent->actor->flashBanged != 0;
    else if (ent->client)
        flashed = G_ClientFlashbanged(ent->client) != 0;
    return flashed ? 200 : 0;
}

int Actor_UpdateSingleThreat(actor_s* self, sentient_s* enemy)
{
    const int t = level.time;
    const sentient_info_t& info = self->sentientInfo[enemy - g_sentients];
    // A pacifist takes on an enemy only for iPacifistWait after being attacked by it. An
    // iLastAttackMeTime of 0 stands for no attack, so it must not be read as a time.
    if (self->bPacifist && !(info.iLastAttackMeTime && t - info.iLastAttackMeTime < self->iPacifistWait))
        return INT_MIN;
    const int bias =
        g_threatBias.threatTable[enemy->iThreatBiasGroupIndex][self->sentient->iThreatBiasGroupIndex];
    if (bias == THREAT_BIAS_IGNORE)
        return INT_MIN;
    // Measured to the last known position, not the real one, so an unseen enemy's movement does
    // not leak into the score.
    const float enemyDist = Distance3(self->ent->r.currentOrigin, info.vLastKnownPos);
    const bool isCurrentEnemy = Actor_GetTargetSentient(self) == enemy;
    const bool isVisible = info.VisCache.bVisible;
    // Sight settles the question first, so the node searches are skipped for visible enemies.
    const bool isFullyAware = isVisible || Actor_IsFullyAware(self, enemy, isCurrentEnemy);
    const gentity_s* enemyEnt = enemy->ent;
    const bool isPlayer = enemyEnt->client != nullptr;
    const bool isDamaged =
        static_cast<float>(enemyEnt->health) < 0.8f * static_cast<float>(enemyEnt->maxHealth);
    // Can only hold for the current enemy: any other one known for less than ten seconds already
    // passed as fully aware.
    const bool friendlyTimingOut =
        !isFullyAware && isCurrentEnemy && t - info.lastKnownPosTime < RECENT_KNOWLEDGE_MS;
    float scariness = 0.0f;
    if (isFullyAware || friendlyTimingOut)
        scariness = Sentient_GetScarinessForDistance(self->sentient, enemy, enemyDist) -
                    Sentient_GetScarinessForDistance(enemy, self->sentient, enemyDist);
    // Biases may take any value: the sum wraps as 32-bit arithmetic does instead of overflowing.
    unsigned int threat = static_cast<unsigned int>(bias) + static_cast<unsigned int>(enemy->iThreatBias);
    threat += static_cast<unsigned int>(
        Actor_ThreatFromVisibilityAndAwareness(isVisible, isFullyAware, friendlyTimingOut));
    threat += static_cast<unsigned int>(Actor_ThreatFromScariness(scariness));
    threat += static_cast<unsigned int>(Actor_ThreatFromDistance(enemyDist));
    threat += static_cast<unsigned int>(Actor_ThreatFromAttackerCount(self, enemy, isCurrentEnemy));
    threat += static_cast<unsigned int>(Actor_ThreatBonusForCurrentEnemy(
        isCurrentEnemy, isFullyAware, friendlyTimingOut, isPlayer, isDamaged));
    // Close enemies are spared the penalty for covering fire, so the actor does not turn away from
    // someone right in front of it.
    if (enemyDist > 256.0f)
        threat += static_cast<unsigned int>(Actor_ThreatCoveringFire(self, enemy));
    threat += static_cast<unsigned int>(Actor_ThreatFlashed(enemy));
    // Example: a visible enemy 5000 units away, with no biases, equal scariness and no attackers,
    // scores 1000 + 750 = 1750. If it is the current enemy and this actor its sole attacker, 500
    // more make 2250.
    return static_cast<int>(threat);
}

void Actor_InitThreatUpdateInterval(actor_s* self)
{
    const int interval = ThreatInterval();
    if (!interval)
    {
        self->threatUpdateTime = 0;
        return;
    }
    // The random part spreads the actors' updates over the interval. With 500 ms at time 1730 the
    // first update falls between 1500 and 2000; one already past runs at the next call.
    const long long first = static_cast<long long>(interval) * (level.time / interval) + G_irand(0, interval);
    self->threatUpdateTime = static_cast<int>(std::min<long long>(first, INT_MAX));
}

void Actor_IncrementThreatTime(actor_s* self)
{
    const int interval = ThreatInterval();
    // An interval of 0 updates at every think and keeps no time.
    if (!interval)
        return;
    // Long intervals (up to the largest int) are summed wide so that the phase arithmetic cannot overflow.
    long long next = static_cast<long long>(self->threatUpdateTime) + interval;
    // After a long gap the missed updates are skipped but the phase is kept. With interval 500,
    // due time 1230 and level time 3100, 1730 has passed, so the result is 230 + 500 * 7 = 3730.
    if (next <= level.time)
        next = next % interval + static_cast<long long>(interval) * (level.time / interval + 1);
    self->threatUpdateTime = static_cast<int>(std::min<long long>(next, INT_MAX));
}

void Actor_UpdateThreat(actor_s* self)
{
    const int t = level.time;
    if (ThreatInterval())
    {
        if (t < self->threatUpdateTime)
            return;
        // Advanced before the early exits below, so those paths wait for the next interval as
        // well.
        Actor_IncrementThreatTime(self);
    }
    sentient_s* sentient = self->sentient;
    if (sentient->bIgnoreAll)
    {
        if (sentient->targetEnt.isDefined())
            Sentient_SetEnemy(sentient, nullptr, 1);
        return;
    }
    gentity_s* scriptEnemy = sentient->scriptTargetEnt.ent();
    // A value of exactly 1 forces the script's target without scoring, and without asking whether
    // it is known or ignored. Other values compete after the loop.
    if (scriptEnemy && sentient->entityTargetThreat == 1.0f)
    {
        Sentient_SetEnemy(sentient, scriptEnemy, 1);
        return;
    }
    const team_t enemyTeam = Sentient_EnemyTeam(sentient->eTeam);
    if (enemyTeam == TEAM_FREE)
        return;
    int maxThreat = INT_MIN + 1;
    gentity_s* best = nullptr;
    const bool usingTurret = Actor_IsUsingTurret(self);
    // While this is true, candidates that are not threatening are skipped. On a turret it holds
    // from the start; otherwise it begins with the first threatening enemy chosen.
    bool goodEnemyOnly = usingTurret;
    self->hasThreateningEnemy = 0;
    const sentient_s* favourite = self->pFavoriteEnemy.sentient();
    for (sentient_s* e = Sentient_FirstSentient(1 << enemyTeam); e;
         e = Sentient_NextSentient(e, 1 << enemyTeam))
    {
        const sentient_info_t& info = self->sentientInfo[e - g_sentients];
        if (info.lastKnownPosTime <= 0 || (e->ent->flags & FL_NOTARGET) || Actor_CheckIgnore(sentient, e))
            continue;
        if (e->ent->client && e->ent->client->sess.sessionState != SESS_STATE_PLAYING)
            continue;
        // A turret user needs no recent sighting, which leaves attackTime as the deciding test.
        const bool seenRecently = usingTurret || (info.VisCache.iLastVisTime &&
                                                  t - info.VisCache.iLastVisTime < RECENT_KNOWLEDGE_MS);
        const bool attackedRecently =
            info.iLastAttackMeTime && t - info.iLastAttackMeTime < RECENT_KNOWLEDGE_MS;
        const bool threatening = (seenRecently || attackedRecently) && info.attackTime <= t;
        self->hasThreateningEnemy = threatening;
        if (!threatening && goodEnemyOnly)
            continue;
        if (self->pTurret && e->turretInvulnerability)
            continue;
        const int threat = Actor_UpdateSingleThreat(self, e);
        if (threat == INT_MIN)
            continue;
        // The first threatening enemy displaces one that is not, whatever the scores: 800 replaces
        // 3000, and from then on 800 is the mark to beat. A favourite wins regardless of its
        // score, but holds its place against later threatening enemies only if it is threatening
        // itself.
        const bool chosen = threat > maxThreat || (!goodEnemyOnly && threatening) || e == favourite;
        if (!chosen)
            continue;
        maxThreat = e == favourite ? 0x7FFFFFFE : threat;
        best = e->ent;
        goodEnemyOnly = threatening;
    }
    // 5000 points of score correspond to 1.0 here. Against a best score of 1750, or 0.35, a script
    // value of 0.5 wins and 0.3 loses. With no candidate the quotient is hugely negative, so even
    // 0 is enough.
    if (scriptEnemy && sentient->entityTargetThreat > static_cast<float>(maxThreat) / 5000.0f)
        best = scriptEnemy;
    // Also called with null when nobody qualified, so an old target is not simply kept.
    Sentient_SetEnemy(sentient, best, 1);
}

void Actor_FlagEnemyUnattackable(actor_s* self)
{
    sentient_s* target = Actor_GetTargetSentient(self);
    if (!target || self->eState[self->stateLevel] != AIS_EXPOSED)
        return;
    // Reaches Actor_UpdateThreat through the attackTime test; the enemy stays known and can still
    // be chosen as long as no threatening one is.
    self->sentientInfo[target - g_sentients].attackTime = NOT_ATTACKABLE;
    Actor_SetSubState(self, STATE_EXPOSED_NONCOMBAT);
}

void Actor_CanAttackAll(actor_s* self)
{
    const team_t enemyTeam = Sentient_EnemyTeam(self->sentient->eTeam);
    for (sentient_s* e = Sentient_FirstSentient(1 << enemyTeam); e;
         e = Sentient_NextSentient(e, 1 << enemyTeam))
        self->sentientInfo[e - g_sentients].attackTime = 0;
}

// Takes degrees and stores a flat unit vector: a yaw of 90 becomes (0, 1).
void Actor_SetPotentialThreat(potential_threat_t* threat, float yaw)
{
    const float radians = yaw * (3.14159265358979323846f / 180.0f);
    threat->isEnabled = true;
    threat->direction[0] = cosf(radians);
    threat->direction[1] = sinf(radians);
}

void Actor_ClearPotentialThreat(potential_threat_t* threat)
{
    // The old direction stays in place, so readers must go by isEnabled, as
    // Actor_GetPotentialThreat does. That one leaves the caller's array untouched when it returns
    // false.
    threat->isEnabled = false;
}

bool Actor_GetPotentialThreat(const potential_threat_t* threat, float* direction)
{
    if (!threat->isEnabled)
        return false;
    direction[0] = threat->direction[0];
    direction[1] = threat->direction[1];
    return true;
}
