// The actors' accuracy model: the weapon's accuracy graph over distance, the player's stance, sideways
// speed and visible body, and the scariness of an enemy for the threat code.
#include "ai/actor_accuracy.h"

#include "ai/actor_local.h"
#include "ai/ai_actor.h"
#include "ai/ai_sentient.h"
#include "ai/sentient_local.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "core/q_math.h"
#include "game/g_dvars.h"
#include "game/g_frame_services.h"
#include "game/g_local.h"
#include "game/g_spawn_funcs.h"
#include "script/scr_stringlist.h"

#include <cmath>

namespace
{
// Turns an actor's shot into a hit chance and a threat's distance into a scariness value.
// Actor_GetFinalAccuracy multiplies the actor's own accuracy, the target's attackerAccuracy, the
// caller's modifier and the weapon graph's value. For a player it adds factors for stance,
// sideways movement and visible body. Both the shot and the scariness of an actor end in
// Actor_GetAccuracyFraction, so a weapon needs a graph for each kind of target it is used on.
// Apart from debugLastAccuracy nothing is stored here.
constexpr float MIN_PLAYER_FACTOR = 0.1f;
constexpr float PLAYER_SCARINESS_SCALE = 5.0f;

float Distance(const float* a, const float* b)
{
    const float d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    return sqrtf(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}

const playerState_s& PlayerState(const sentient_s* enemy)
{
    // Follows client without a test, so callers must already know that the sentient is a player.
    return enemy->ent->client->ps;
}

bool IsPlayer(const sentient_s* sentient)
{
    return sentient->ent->client != nullptr;
}
} // namespace

float Actor_GetAccuracyFraction(float dist, const WeaponDef* weapDef, WeapAccuracyType accuracyType)
{
    // 1000 units give 0.25 of the graph; 4000 and everything beyond read its last point.
    float fraction = dist / AI_ACCURACY_GRAPH_RANGE;
    if (fraction > 1.0f)
        fraction = 1.0f;
    // A missing knot table and a knot count of zero are the same error; the accuracy type only
    // picks the message.
    if (!weapDef->accuracyGraphKnots[accuracyType] || !weapDef->accuracyGraphKnotCount[accuracyType])
    {
        if (accuracyType == WEAP_ACCURACY_AI_VS_AI)
            Com_Error(ERR_DROP, "\x15No 'AI vs AI' accuracy graph for weapon '%s'", weapDef->szInternalName);
        Com_Error(ERR_DROP, "\x15No 'AI vs Player' accuracy graph for weapon '%s'", weapDef->szInternalName);
    }
    return GraphGetValueFromFraction(weapDef->accuracyGraphKnotCount[accuracyType],
                                     weapDef->accuracyGraphKnots[accuracyType], fraction);
}

float Actor_GetWeaponAccuracy(const actor_s* self, const sentient_s* enemy, const WeaponDef* weapDef,
                              WeapAccuracyType accuracyType)
{
    float selfOrigin[3];
    float enemyOrigin[3];
    Sentient_GetOrigin(self->sentient, selfOrigin);
    Sentient_GetOrigin(enemy, enemyOrigin);
    float dist = Distance(selfOrigin, enemyOrigin);
    // Only the graph against players is stretched. With a scale of 2, a player 1000 units away is
    // read at 2000, which is fraction 0.5.
    if (accuracyType == WEAP_ACCURACY_AI_VS_PLAYER)
        dist *= ai_accuracyDistScale->current.value;
    return Actor_GetAccuracyFraction(dist, weapDef, accuracyType);
}

float Actor_GetPlayerStanceAccuracy(const actor_s* self, const sentient_s* enemy)
{
    (void)self;
    const int flags = PlayerState(enemy).pm_flags;
    // Prone is tested first, so a player with both flags set counts as prone.
    if (flags & PMF_PRONE)
        return 0.5f;
    if (flags & PMF_DUCKED)
        return 0.75f;
    return 1.0f;
}

float Actor_GetPlayerMovementAccuracy(const actor_s* self, const sentient_s* enemy)
{
    float playerOrigin[3];
    float selfOrigin[3];
    Sentient_GetOrigin(enemy, playerOrigin);
    Sentient_GetOrigin(self->sentient, selfOrigin);
    const float delta[3] = {playerOrigin[0] - selfOrigin[0], playerOrigin[1] - selfOrigin[1],
                            playerOrigin[2] - selfOrigin[2]};
    float dir[3];
    Vec3NormalizeTo(delta, dir);
    const float side[3] = {dir[1], -dir[0], dir[2]};
    const float* velocity = PlayerState(enemy).velocity;
    const float maxSpeed = ai_accu_player_lateral_speed->current.value;
    // The absolute value makes strafing left and right count alike.
    float speed = fabsf(velocity[0] * side[0] + velocity[1] * side[1] + velocity[2] * side[2]);
    if (speed > maxSpeed)
        speed = maxSpeed;
    // With a limit of 200, a sideways speed of 50 gives 0.75, while 200 or more gives 0, which the
    // floor raises to 0.1.
    const float accuracy = 1.0f - speed / maxSpeed;
    return accuracy > MIN_PLAYER_FACTOR ? accuracy : MIN_PLAYER_FACTOR;
}

float Actor_GetPlayerSightAccuracy(actor_s* self, const sentient_s* enemy)
{
    // The four sight traces run against the whole world: narrowing them to the geometry near the line of
    // sight first would only save time.
    float eye[3];
    Sentient_GetEyePosition(enemy, eye);
    const float* origin = PlayerState(enemy).origin;
    struct SightPoint
    {
        float fraction; // from the origin toward the eye
        int score;
    };
    // The scores add up to 100, so the scaled total stays within 0..1. The eye alone earns 10, as
    // much as the floor gives a player who isn't seen at all; each lower point adds 0.3.
    static constexpr SightPoint points[] = {{1.0f, 10}, {0.75f, 30}, {0.5f, 30}, {0.25f, 30}};
    int total = 0;
    for (const SightPoint& sp : points)
    {
        float point[3];
        // The top point is copied from the eye, not computed, so rounding can't shift it.
        for (int i = 0; i < 3; ++i)
            point[i] = sp.fraction == 1.0f ? eye[i] : origin[i] + sp.fraction * (eye[i] - origin[i]);
        if (Actor_CanSeeEntityPoint(self, point, enemy->ent))
            total += sp.score;
    }
    const float accuracy = 0.01f * static_cast<float>(total);
    return accuracy > MIN_PLAYER_FACTOR ? accuracy : MIN_PLAYER_FACTOR;
}

float Actor_GetFinalAccuracy(actor_s* self, weaponParms* wp, float accuracyMod)
{
    sentient_s* target = Actor_GetTargetSentient(self);
    float weapon;
    float stance = 1.0f;
    float movement = 1.0f;
    float sight = 1.0f;
    if (IsPlayer(target))
    {
        weapon = Actor_GetWeaponAccuracy(self, target, wp->weapDef, WEAP_ACCURACY_AI_VS_PLAYER);
        stance = Actor_GetPlayerStanceAccuracy(self, target);
        movement = Actor_GetPlayerMovementAccuracy(self, target);
        // Reads the stored value and runs no traces, so the factor is only as fresh as the last
        // write to playerSightAccuracy.
        sight = self->playerSightAccuracy;
    }
    else
    {
        weapon = Actor_GetWeaponAccuracy(self, target, wp->weapDef, WEAP_ACCURACY_AI_VS_AI);
    }
    // One zero factor makes the shot a sure miss. An accuracy of 0.8 with a graph value of 0.5
    // against a crouched player, the other factors being 1, gives 0.3.
    float accuracy =
        self->accuracy * target->attackerAccuracy * accuracyMod * weapon * stance * movement * sight;
    // The lower test is negated because comparisons with NaN are false: NaN fails both tests and
    // ends as 0.
    if (accuracy >= 1.0f)
        accuracy = 1.0f;
    else if (!(accuracy > 0.0f)) // a product of an infinite and a zero factor misses too
        accuracy = 0.0f;
    self->debugLastAccuracy = accuracy;
    return accuracy;
}

float Sentient_GetScarinessForDistance(sentient_s* threat, sentient_s* other, float dist)
{
    (void)other;
    // An actor is as scary as its weapon is accurate at this distance, without the player distance
    // scale. Every other threat takes the player curve below.
    if (const actor_s* actor = threat->ent->actor)
    {
        // An actor without a weapon's name holds none.
        const unsigned int weapon =
            actor->weaponName
                ? G_GetWeaponIndexForName(SL_ConvertToString(actor->weaponName, SCRIPTINSTANCE_SERVER))
                : 0;
        return Actor_GetAccuracyFraction(dist, BG_GetWeaponDef(weapon), WEAP_ACCURACY_AI_VS_AI);
    }
    const float nearAccuracy = ai_playerNearAccuracy->current.value;
    const float farAccuracy = ai_playerFarAccuracy->current.value;
    const float nearRange = ai_playerNearRange->current.value;
    const float farRange = ai_playerFarRange->current.value;
    float accuracy;
    // The last branch is reached only with dist strictly between the two ranges, so its divisor is
    // positive. With accuracy 0.5 at 500 and 0.1 at 1000, a distance of 750 gives 0.3, and the
    // result is 1.5.
    if (dist <= nearRange)
        accuracy = nearAccuracy;
    else if (dist >= farRange || nearAccuracy == farAccuracy)
        accuracy = farAccuracy;
    else
        accuracy = nearAccuracy + (dist - nearRange) / (farRange - nearRange) * (farAccuracy - nearAccuracy);
    return PLAYER_SCARINESS_SCALE * accuracy;
}
