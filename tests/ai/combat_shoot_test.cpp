// Actor shots: hit and miss placement on sentients and points in the seeded generator's order, the roll
// against the final accuracy, the once-per-frame budget, the cone around the gun and melee aim.
#include "combat_fixture.h"

#include "ai/actor_shoot.h"
#include "ai/ai_actor.h"
#include "bgame/bg_public.h"
#include "core/q_angles.h"
#include "game/g_frame_services.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
float Dot(const float* a, const float* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

class CombatShootTest : public CombatTest
{
  protected:
    // An aim record at the muzzle point looking along +x with +z up.
    static weaponParms Parms(float x = 0, float y = 0, float z = 50)
    {
        weaponParms wp{};
        wp.muzzleTrace[0] = x;
        wp.muzzleTrace[1] = y;
        wp.muzzleTrace[2] = z;
        wp.forward[0] = wp.gunForward[0] = 1.0f;
        wp.right[1] = -1.0f;
        wp.up[2] = 1.0f;
        return wp;
    }

    // The direction from the muzzle through eye + side * x + up * y, for a target straight along +x.
    static void Expected(const weaponParms& wp, const float* eye, float side, float up, float* out)
    {
        // Along +x with up +z the sideways axis cross(dir, up) is -y.
        const float p[3] = {eye[0], eye[1] - side, eye[2] + up};
        const float d[3] = {p[0] - wp.muzzleTrace[0], p[1] - wp.muzzleTrace[1], p[2] - wp.muzzleTrace[2]};
        const float len = sqrtf(Dot(d, d));
        for (int i = 0; i < 3; ++i)
            out[i] = d[i] / len;
    }

    // The point pulled 16 units back toward the muzzle.
    static void PullBack(const weaponParms& wp, float* p)
    {
        const float d[3] = {p[0] - wp.muzzleTrace[0], p[1] - wp.muzzleTrace[1], p[2] - wp.muzzleTrace[2]};
        const float len = sqrtf(Dot(d, d));
        for (int i = 0; i < 3; ++i)
            p[i] -= 16.0f * d[i] / len;
    }

    static void ExpectDir(const float* got, const float* want)
    {
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(got[i], want[i], 1e-5f) << i;
    }

    static constexpr unsigned int seeds_[] = {1u, 7u, 99u, 2024u, 31337u};
};

TEST_F(CombatShootTest, HitsOnAPlayerAndOnActorsDrawSidewaysThenHeight)
{
    actor_s* other = Actor(1000, 0, 0, TEAM_ALLIES);
    sentient_s* player = Player(1000, 0, 0);
    for (unsigned int seed : seeds_)
    {
        for (float accuracy : {0.0f, 0.5f, 1.0f})
        {
            weaponParms wp = Parms();
            float eye[3];
            Sentient_GetEyePosition(player, eye);
            G_srand(seed);
            const float x = 8.0f * G_crandom();
            const float y = -44.0f * G_random() + 10.0f;
            float want[3];
            Expected(wp, eye, x, y, want);
            G_srand(seed);
            Actor_HitSentient(&wp, player, accuracy);
            ExpectDir(wp.forward, want);

            Sentient_GetEyePosition(other->sentient, eye);
            G_srand(seed);
            const float ax = 15.0f * (0.1f + 0.9f * (1.0f - accuracy)) * G_crandom();
            const float ay = -44.0f * (0.5f + 0.5f * (1.0f - accuracy)) * G_random() + 6.0f;
            Expected(wp, eye, ax, ay, want);
            G_srand(seed);
            Actor_HitSentient(&wp, other->sentient, accuracy);
            ExpectDir(wp.forward, want);
        }
    }
}

TEST_F(CombatShootTest, MissesBesideAPlayerAndBesideActorsDrawSignThenDistanceThenHeight)
{
    actor_s* other = Actor(1000, 0, 0, TEAM_ALLIES);
    sentient_s* player = Player(1000, 0, 0);
    const float outer = sqrtf(1350.0f);
    for (unsigned int seed : seeds_)
    {
        weaponParms wp = Parms();
        float eye[3];
        Sentient_GetEyePosition(player, eye);
        PullBack(wp, eye);
        G_srand(seed);
        float sign = G_random() > 0.5f ? 1.0f : -1.0f;
        const float dist = 8.0f + 8.0f * G_random();
        const float y = -44.0f * G_random() + 10.0f;
        float want[3];
        Expected(wp, eye, sign * dist, y, want);
        G_srand(seed);
        Actor_MissSentient(&wp, player, 0.3f);
        ExpectDir(wp.forward, want);
        EXPECT_GE(dist, 8.0f);

        Sentient_GetEyePosition(other->sentient, eye);
        PullBack(wp, eye);
        G_srand(seed);
        sign = G_random() > 0.5f ? 1.0f : -1.0f;
        const float adist = outer + 0.7f * 10.0f * G_random();
        const float ay = 0.5f * -44.0f * G_crandom() * 0.7f;
        Expected(wp, eye, sign * adist, ay, want);
        G_srand(seed);
        Actor_MissSentient(&wp, other->sentient, 0.3f);
        ExpectDir(wp.forward, want);
    }
}

TEST_F(CombatShootTest, HitsAndMissesOnPoints)
{
    const float target[3] = {500, 0, 50};
    const float outer = sqrtf(1350.0f);
    for (unsigned int seed : seeds_)
    {
        const weaponParms wp = Parms();
        G_srand(seed);
        const float x = 8.0f * G_crandom();
        const float y = 8.0f * G_crandom();
        float want[3], got[3];
        Expected(wp, target, x, y, want);
        G_srand(seed);
        Actor_HitTarget(&wp, target, got);
        ExpectDir(got, want);

        G_srand(seed);
        const float sign = G_random() > 0.5f ? 1.0f : -1.0f;
        const float my = 12.0f * G_crandom();
        const float back[3] = {target[0] - 16.0f, target[1], target[2]};
        Expected(wp, back, sign * outer, my, want);
        G_srand(seed);
        Actor_MissTarget(&wp, target, got);
        ExpectDir(got, want);
    }
    // A point at the muzzle gives a finite (zero) direction.
    const weaponParms wp = Parms(500, 0, 50);
    G_srand(1);
    float got[3];
    Actor_HitTarget(&wp, target, got);
    for (float v : got)
        EXPECT_TRUE(std::isfinite(v));
}

TEST_F(CombatShootTest, TheRollAgainstTheFinalAccuracyDecidesHitOrMiss)
{
    actor_s* self = Actor(0, 0, 0, TEAM_AXIS, W_MINE);
    actor_s* enemy = Actor(1000, 0, 0, TEAM_ALLIES);
    Target(self, enemy->ent);
    // A teammate beside the shooter, told of the enemy by each shot's new-enemy event: it takes the
    // shooter's fresher knowledge.
    actor_s* mate = Actor(50, 0, 0, TEAM_AXIS);
    self->talkToSpecies = 0xFF;
    const int slot = static_cast<int>(enemy->sentient - g_sentients);
    int told = 0;
    // Graph 0.75 at 1000 units, own accuracy 1: accuracyMod sets the final accuracy.
    unsigned int hits = 0, misses = 0;
    for (float mod : {0.0f, 0.4f, 0.8f, 4.0f})
    {
        for (unsigned int seed : seeds_)
        {
            const float accuracy = mod * 0.75f >= 1.0f ? 1.0f : mod * 0.75f;
            G_srand(seed);
            const bool hit = accuracy > G_random();
            G_srand(seed);
            const unsigned int before = self->hitCount;
            ++level.time;
            self->sentientInfo[slot].lastKnownPosTime = level.time;
            mate->sentientInfo[slot].lastKnownPosTime = 0;
            Actor_Shoot(self, mod, nullptr, NOT_LAST_SHOT_IN_CLIP);
            told += mate->sentientInfo[slot].lastKnownPosTime == level.time;
            EXPECT_EQ(self->hitCount != before, hit) << mod << " " << seed;
            if (hit)
            {
                ++hits;
                EXPECT_EQ(self->missCount, 0u);
            }
            else
            {
                ++misses;
                EXPECT_GT(self->missCount, 0u);
            }
            if (mod == 0.0f)
            {
                EXPECT_FALSE(hit);
            }
            if (mod == 4.0f)
            {
                EXPECT_TRUE(hit);
            }
        }
    }
    EXPECT_EQ(self->hitCount, hits);
    EXPECT_GT(hits, 5u);
    EXPECT_GT(misses, 5u);
    EXPECT_EQ(told, 20);
}

TEST_F(CombatShootTest, OneDischargeALevelTimeAndNoRollForAnOverrideOrAPlainEntity)
{
    actor_s* self = Actor(0, 0, 0, TEAM_AXIS, W_MINE);
    actor_s* enemy = Actor(1000, 0, 0, TEAM_ALLIES);
    Target(self, enemy->ent);
    // A teammate that takes the shooter's knowledge of the enemy from every new-enemy broadcast.
    actor_s* mate = Actor(50, 0, 0, TEAM_AXIS);
    self->talkToSpecies = 0xFF;
    const int slot = static_cast<int>(enemy->sentient - g_sentients);
    const auto firstDraw = []
    {
        G_srand(5);
        return G_rand();
    };
    Actor_Shoot(self, 1.0f, nullptr, NOT_LAST_SHOT_IN_CLIP);
    EXPECT_EQ(self->lastShotTime, level.time);
    EXPECT_EQ(self->ent->s.weapon, W_MINE);
    // The same time again: nothing, not even a draw.
    const int expected = firstDraw();
    G_srand(5);
    Actor_Shoot(self, 1.0f, nullptr, NOT_LAST_SHOT_IN_CLIP);
    Actor_ShootBlank(self);
    EXPECT_EQ(Actor_Melee(self, nullptr), nullptr);
    EXPECT_EQ(G_rand(), expected);
    EXPECT_EQ(self->hitCount + self->missCount, 1u);

    // A position override neither rolls, broadcasts nor counts.
    ++level.time;
    self->sentientInfo[slot].lastKnownPosTime = level.time;
    mate->sentientInfo[slot].lastKnownPosTime = 0;
    G_srand(5);
    float pos[3] = {0, 100, 50};
    Actor_Shoot(self, 1.0f, &pos, NOT_LAST_SHOT_IN_CLIP);
    EXPECT_EQ(G_rand(), expected);
    EXPECT_EQ(self->hitCount + self->missCount, 1u);
    EXPECT_EQ(mate->sentientInfo[slot].lastKnownPosTime, 0) << "the teammate heard no broadcast";

    // A target that is no sentient is hit at its centroid: two draws, no counters.
    gentity_s* box = G_Spawn();
    const float origin[3] = {300, 0, 0};
    G_SetOrigin(box, origin);
    Target(self, box);
    ++level.time;
    Actor_Shoot(self, 1.0f, nullptr, NOT_LAST_SHOT_IN_CLIP);
    EXPECT_EQ(self->hitCount + self->missCount, 1u);
    // A mine in the actor's hands fires nothing and adds no event.
    EXPECT_EQ(self->ent->s.eventSequence, 0);
}

TEST_F(CombatShootTest, ABulletShotAddsTheLastShotEventOnlyForTheLastRoundInTheClip)
{
    actor_s* self = Actor(0, 0, 0);
    Actor_Shoot(self, 1.0f, nullptr, LAST_SHOT_IN_CLIP);
    EXPECT_EQ(self->ent->s.events[0], EV_FIRE_WEAPON_LASTSHOT);
    ++level.time;
    Actor_Shoot(self, 1.0f, nullptr, NOT_LAST_SHOT_IN_CLIP);
    EXPECT_EQ(self->ent->s.events[1], EV_FIRE_WEAPON);
    ++level.time;
    Actor_ShootBlank(self);
    EXPECT_EQ(self->ent->s.events[2], EV_FIRE_WEAPON);
    EXPECT_EQ(self->ent->s.eventSequence, 3);
    self->ent->s.lerp.eFlags = 0x41;
    Actor_StopShoot(self);
    EXPECT_EQ(self->ent->s.lerp.eFlags, 0x1);
}

TEST_F(CombatShootTest, TheShotLeavesTheGunByFifteenDegreesAtMost)
{
    actor_s* self = Actor(0, 0, 0);
    struct Case
    {
        float degrees; // wanted shot off the gun, in the x-y plane
        float expected;
    };
    for (const Case& c : {Case{5, 5}, Case{14.9f, 14.9f}, Case{30, 15}, Case{90, 15}, Case{-90, 15},
                          Case{150, 15}, Case{170, 170}, Case{180, 180}})
    {
        weaponParms wp = Parms();
        const float rad = c.degrees * 3.14159265f / 180.0f;
        wp.forward[0] = cosf(rad);
        wp.forward[1] = sinf(rad);
        Actor_ClampShot(self, &wp);
        const float got =
            acosf(std::fmin(1.0f, std::fmax(-1.0f, Dot(wp.forward, wp.gunForward)))) * 180.0f / 3.14159265f;
        EXPECT_NEAR(got, c.expected, 0.05f) << c.degrees;
        // Turned toward the wanted side.
        if (c.degrees != 180.0f)
        {
            EXPECT_GE(wp.forward[1] * sinf(rad), 0.0f) << c.degrees;
        }
    }
    // No direction at all (aimed at the muzzle): along the gun, finite.
    weaponParms wp = Parms();
    wp.forward[0] = 0.0f;
    Actor_ClampShot(self, &wp);
    ExpectDir(wp.forward, wp.gunForward);
}

TEST_F(CombatShootTest, TheAimRecordComesFromTheMuzzleOrTheEye)
{
    actor_s* self = Actor(10, 20, 0);
    weaponParms wp{};
    Actor_FillWeaponParms(self, &wp);
    float eye[3];
    Actor_GetEyePosition(self, eye);
    ExpectDir(wp.muzzleTrace, eye);
    ExpectDir(wp.gunForward, self->vLookForward);
    ExpectDir(wp.right, self->vLookRight);
    // The muzzle tag found this level time (its cache holds the tag's place and direction).
    self->muzzleInfo.time = level.time;
    self->muzzleInfo.pos[2] = 40.0f;
    self->muzzleInfo.dir[1] = 1.0f;
    Actor_FillWeaponParms(self, &wp);
    EXPECT_EQ(wp.muzzleTrace[2], 40.0f);
    EXPECT_EQ(wp.gunForward[1], 1.0f);
    EXPECT_EQ(wp.forward[0], 1.0f);
}

TEST_F(CombatShootTest, AMeleeSwingStraightUpOrDownAtATargetStaysFinite)
{
    actor_s* self = Actor(0, 0, 0);
    actor_s* enemy = Actor(40, 30, -20, TEAM_ALLIES);
    enemy->ent->r.maxs[2] = 70.0f; // its box across the line between the eyes
    enemy->ent->r.contents = CONTENTS_BODY;
    enemy->ent->takedamage = 1;
    enemy->ent->health = 100;
    SV_LinkEntity(enemy->ent);
    Target(self, enemy->ent);
    // With no horizontal part to take, the swing goes at the target, 54 units off.
    for (float dz : {1.0f, -1.0f})
    {
        ++level.time;
        const float direction[3] = {0.0f, 0.0f, dz};
        EXPECT_EQ(Actor_Melee(self, direction), enemy->ent) << dz;
    }
    EXPECT_EQ(Actor_Melee(self, nullptr), nullptr) << "one swing a level time";
    // One whose script took its weapon away swings with none.
    ++level.time;
    self->weaponName = 0;
    const float direction[3] = {0.0f, 0.0f, 1.0f};
    EXPECT_EQ(Actor_Melee(self, direction), enemy->ent);
}
} // namespace
