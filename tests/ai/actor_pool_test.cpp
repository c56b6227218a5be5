// The actor pool: spawn defaults, the drop to the floor, forced spawns into a full pool and the choice
// of the expendable actor, the finish of spawning with the type scripts, and the release of an actor.
#include "tests/ai/actor_fixture.h"

#include <cfloat>
#include <cstring>

namespace
{
using ActorPoolTest = ActorTest;

// Spawns one actor into an empty pool, so it must get slot 0, and checks that entity, actor and
// sentient point at one another.
TEST_F(ActorPoolTest, SpawnSetsTheActorUpWithItsDefaults)
{
    gentity_s* ent = SpawnActorAt(10, 20, 50);
    ASSERT_NE(ent, nullptr);
    actor_s* actor = ent->actor;
    ASSERT_NE(actor, nullptr);
    EXPECT_EQ(actor, &g_actors[0]);
    EXPECT_EQ(actor->ent, ent);
    EXPECT_EQ(actor->sentient, ent->sentient);
    EXPECT_EQ(ent->sentient->ent, ent);
    EXPECT_EQ(ent->s.eType, ET_ACTOR);
    EXPECT_EQ(ent->handler, EH_ACTOR);
    EXPECT_EQ(ent->health, 100);
    EXPECT_EQ(ent->clipmask, 0x2820011);
    EXPECT_EQ(ent->r.contents, 0x4000);
    EXPECT_EQ(ent->flags & 0x2800, 0x2800);
    EXPECT_EQ(ent->s.lerp.u.actor.index, 0);
    EXPECT_FLOAT_EQ(actor->accuracy, 0.2f);
    EXPECT_EQ(actor->missCount, 5u);
    EXPECT_FLOAT_EQ(actor->debugLastAccuracy, -6969.0f);
    EXPECT_EQ(actor->eState[0], AIS_EXPOSED);
    EXPECT_EQ(actor->talkToSpecies, -1);
    EXPECT_EQ(actor->iUseHintString, -1);
    EXPECT_TRUE(actor->allowPain);
    EXPECT_FALSE(actor->allowDeath);
    // The smallest int, written as a subtraction because 2147483648 doesn't fit an int and so
    // can't be negated as one.
    EXPECT_EQ(actor->exposedStartTime, -2147483647 - 1);
    EXPECT_EQ(actor->sentient->eTeam, TEAM_NEUTRAL);
    EXPECT_FLOAT_EQ(actor->sentient->maxVisibleDist, 8192.0f);
    EXPECT_EQ(actor->as.attachedEntNum, ENTITYNUM_NONE);
    // Radius and height 0 rise to the goal floors, and the code goal starts as a copy.
    EXPECT_FLOAT_EQ(actor->scriptGoal.radius, 4.0f);
    EXPECT_FLOAT_EQ(actor->scriptGoal.height, 80.0f);
    EXPECT_FLOAT_EQ(actor->codeGoal.radius, 4.0f);
    EXPECT_FLOAT_EQ(actor->codeGoal.height, 80.0f);
    // The spawn height was 50, so this holds only if the goal is taken after the drop to the
    // floor.
    EXPECT_FLOAT_EQ(actor->scriptGoal.pos[2], ent->r.currentOrigin[2]);
}

// A start in solid is no failure: the origin is first raised by one unit, from -8 to -7, and stays
// there when no free place is found. The bare entity shows this for the drop alone, the last spawn
// for the whole set-up, where the goal follows the raised origin.
TEST_F(ActorPoolTest, DropToFloorLandsOnTheFloorOrKeepsTheRaisedOriginInSolid)
{
    gentity_s* open = SpawnActorAt(0, 0, 50);
    ASSERT_NE(open, nullptr);
    EXPECT_NEAR(open->r.currentOrigin[2], 0.0f, 0.2f);

    gentity_s* ent = G_Spawn();
    const float inFloor[3] = {100, 0, -8};
    G_SetOrigin(ent, inFloor);
    EXPECT_EQ(Actor_droptofloor(ent), 1);
    EXPECT_FLOAT_EQ(ent->r.currentOrigin[2], -7.0f);
    G_FreeEntity(ent);

    gentity_s* solid = SpawnActorAt(200, 0, -8);
    ASSERT_NE(solid, nullptr);
    EXPECT_FLOAT_EQ(solid->r.currentOrigin[2], -7.0f);
    EXPECT_FLOAT_EQ(solid->actor->scriptGoal.pos[2], -7.0f);
}

TEST_F(ActorPoolTest, FullPoolRefusesAnUnforcedSpawnAndSpawningCanBeSwitchedOff)
{
    for (int i = 0; i < MAX_GAME_ACTORS; ++i)
        ASSERT_NE(SpawnActorAt(static_cast<float>(i * 40), 0, 10), nullptr);
    EXPECT_EQ(SpawnActorAt(0, 400, 10), nullptr);

    // Opens a slot, so the refusal that follows can only come from the switch and not from a full
    // pool.
    G_FreeEntity(g_actors[7].ent);
    Dvar_SetBoolByName("g_spawnai", false);
    EXPECT_EQ(SpawnActorAt(0, 400, 10), nullptr);
    EXPECT_FALSE(g_actors[7].inuse);
    Dvar_SetBoolByName("g_spawnai", true);
    gentity_s* again = SpawnActorAt(0, 400, 10);
    ASSERT_NE(again, nullptr);
    // Slot 7 is the only free one, so the refused spawn before must have left it unclaimed.
    EXPECT_EQ(again->actor, &g_actors[7]);
}

TEST_F(ActorPoolTest, ForcedSpawnAmongUndeletableActorsIsAnError)
{
    // The last argument holds the spawn flags: 4 keeps an actor from being deleted to make room,
    // and 2, used below, forces the spawn. Only slot 3 is left as a candidate.
    for (int i = 0; i < MAX_GAME_ACTORS; ++i)
        ASSERT_NE(SpawnActorAt(static_cast<float>(i * 40), 0, 10, i == 3 ? 0 : 4), nullptr);
    // The one deletable actor is the one whose think is running.
    level.currentEntityThink = g_actors[3].ent->s.number;
    const CaughtComError e = CatchComError([&] { SpawnActorAt(0, 400, 10, 2); });
    ASSERT_TRUE(e.raised);
    EXPECT_EQ(e.code, ERR_DROP);
    EXPECT_NE(e.message.find("Tried to force spawning of an AI when all AI slots are used by undeletable AI"),
              std::string::npos);

    // The same hopeless search during level load reports too many actors in the map instead, so it
    // is called here directly.
    level.loading = LOADING_LEVEL;
    const CaughtComError loading = CatchComError([&] { Actor_FreeExpendable(); });
    ASSERT_TRUE(loading.raised);
    EXPECT_NE(loading.message.find("too many actors in bsp file"), std::string::npos);
}

// A player entity looking along +x with his eye at (0, 0, 70); the floor hides
// what lies under it.
struct ExpendableCase
{
    // Becomes the suffix of the test's name, so it may hold only letters, digits and underscores.
    const char* name;
    std::vector<std::pair<int, std::array<float, 3>>> places; // slot -> origin; the rest at (100, 0, 40)
    // The slot expected to be given up, which the forced actor then takes.
    int freed;
};

class ActorExpendableTest : public ActorTest, public ::testing::WithParamInterface<ExpendableCase>
{
};

// Fills the pool, arranges the actors around the player and forces one more spawn. The slot the
// new actor lands in tells which old one was freed, as no other slot can be free.
TEST_P(ActorExpendableTest, ForcedSpawnFreesTheExpectedSlotAndTakesIt)
{
    level.fFogOpaqueDistSqrd = FLT_MAX; // no fog, as the level starts
    gentity_s* player = G_Spawn();
    G_SetConstString(&player->classname, "player");
    const float at[3] = {0, 0, 10};
    G_SetOrigin(player, at);
    player->r.maxs[2] = 60;
    // A local that the player entity points to until the end of the test; the pointer is taken
    // back below before the local goes out of scope. Origin 10 plus view height 60 puts the eye at
    // 70.
    gclient_s client{};
    client.ps.origin[2] = 10;
    client.ps.viewHeightCurrent = 60;
    player->client = &client;
    player->sentient = Sentient_Alloc();
    player->sentient->ent = player;

    for (int i = 0; i < MAX_GAME_ACTORS; ++i)
        ASSERT_NE(SpawnActorAt(0, 0, 10), nullptr);
    // Positions are set after spawning because a spawn drops the actor to the floor, and neither z
    // = 40 nor a place under the floor would survive that.
    for (int i = 0; i < MAX_GAME_ACTORS; ++i)
        Place(g_actors[i].ent, 100, 0, 40);
    // Runs after the common placement, so the listed slots override it.
    for (const auto& [slot, origin] : GetParam().places)
        Place(g_actors[slot].ent, origin[0], origin[1], origin[2]);

    gentity_s* forced = SpawnActorAt(50, 50, 10, 2);
    ASSERT_NE(forced, nullptr);
    EXPECT_EQ(forced->actor, &g_actors[GetParam().freed]);
    // The sentient and client were attached by hand, so they are detached by hand too.
    player->sentient = nullptr;
    player->client = nullptr;
}

// Actors out of sight go first, the farthest of them leading: 400 beats 300, and at equal distance
// slot 5 beats 9. With all in the open, those behind or beside the view come next: slot 7 at 200
// behind goes before slot 3 at 2000 ahead, and slot 4 at 300 to the side before slot 6 at 1000
// ahead. When all stand ahead, the farthest goes, and here a tie falls the other way: slots 3 and
// 20 are equally far and 20 is freed.
INSTANTIATE_TEST_SUITE_P(
    Passes, ActorExpendableTest,
    ::testing::Values(
        ExpendableCase{"UnseenTieKeepsTheLowerSlot", {{5, {300, 0, -228}}, {9, {-300, 0, -228}}}, 5},
        ExpendableCase{"FarthestUnseen", {{5, {300, 0, -228}}, {9, {400, 0, -228}}}, 9},
        ExpendableCase{
            "BehindBeatsFartherInFront", {{7, {-200, 0, 40}}, {12, {-200, 0, 40}}, {3, {2000, 0, 40}}}, 7},
        ExpendableCase{"OffTheViewBeatsFartherAhead", {{4, {0, 300, 40}}, {6, {1000, 0, 40}}}, 4},
        ExpendableCase{"LastPassTieTakesTheHigherSlot", {{3, {500, 10, 40}}, {20, {500, -10, 40}}}, 20}),
    [](const ::testing::TestParamInfo<ExpendableCase>& param) { return std::string(param.param.name); });

TEST_F(ActorPoolTest, FreeingAnActorClearsWhatOthersHoldOfIt)
{
    gentity_s* a = SpawnActorAt(0, 0, 10);
    gentity_s* b = SpawnActorAt(100, 0, 10);
    gentity_s* c = SpawnActorAt(200, 0, 10);
    ASSERT_TRUE(a && b && c);
    const int number = a->s.number;
    // Others can hold the actor by entity number or by pointer, and both kinds must be cleared.
    // The slot is soon reused, so a leftover would silently mean a different actor.
    b->actor->Path.wDodgeEntity = static_cast<int16_t>(number);
    c->actor->Physics.iHitEntnum = number;
    c->actor->pPileUpActor = a->actor;
    c->actor->pPileUpEnt = a;
    // The other direction: handles that the freed actor itself holds on a living entity.
    a->actor->pCloseEnt.setEnt(c);
    a->actor->throwBackGrenadeKilledOriginalOwner.setEnt(c);

    G_FreeEntity(a);
    EXPECT_FALSE(g_actors[0].inuse);
    EXPECT_EQ(b->actor->Path.wDodgeEntity, ENTITYNUM_NONE);
    EXPECT_EQ(c->actor->Physics.iHitEntnum, ENTITYNUM_NONE);
    EXPECT_EQ(c->actor->pPileUpActor, nullptr);
    EXPECT_EQ(c->actor->pPileUpEnt, nullptr);
    // The freed slot's handles left their rings: freeing their target later touches no stale record.
    EXPECT_FALSE(g_actors[0].pCloseEnt.isDefined());
    EXPECT_FALSE(g_actors[0].throwBackGrenadeKilledOriginalOwner.isDefined());
    G_FreeEntity(c);

    gentity_s* d = SpawnActorAt(300, 0, 10);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->actor, &g_actors[0]);
}

// The mask has one bit for each team, and the search goes on from the slot after the given actor,
// ending in null.
TEST_F(ActorPoolTest, IterationFollowsTeamBits)
{
    gentity_s* a = SpawnActorAt(0, 0, 10);
    gentity_s* b = SpawnActorAt(100, 0, 10);
    gentity_s* c = SpawnActorAt(200, 0, 10);
    a->sentient->eTeam = TEAM_AXIS;
    b->sentient->eTeam = TEAM_ALLIES;
    c->sentient->eTeam = TEAM_AXIS;
    EXPECT_EQ(Actor_FirstActor(1 << TEAM_AXIS), a->actor);
    EXPECT_EQ(Actor_NextActor(a->actor, 1 << TEAM_AXIS), c->actor);
    EXPECT_EQ(Actor_NextActor(c->actor, 1 << TEAM_AXIS), nullptr);
    EXPECT_EQ(Actor_FirstActor(1 << TEAM_ALLIES), b->actor);
    // -1 has all bits set, so the next actor matches although its team differs.
    EXPECT_EQ(Actor_NextActor(a->actor, -1), b->actor);
}

TEST_F(ActorPoolTest, TypeScriptsRunMainPerActorAndPrecacheOncePerLevel)
{
    const std::vector<int> h = LoadScripts(
        {{"aitype/soldier.gsc", "main()\n{\n\tprint(\"main\");\n}\nprecache()\n{\n\tprint(\"precache\");\n}\n"
                                "spawner()\n{\n\tprint(\"spawner\");\n}\n"}},
        {{"aitype/soldier", "main"}, {"aitype/soldier", "precache"}, {"aitype/soldier", "spawner"}});
    ASSERT_EQ(h.size(), 3u);
    // The spawning code gets a pointer to this array and writes to it, so it is static and
    // outlives the test's own frame. The order is main, precache, spawner.
    static int record[3];
    record[0] = h[0];
    record[1] = h[1];
    record[2] = h[2];
    Hunk_SetDataForFile(0, "soldier", record, Hunk_AllocLowInternal);

    for (int i = 0; i < 3; ++i)
        ASSERT_NE(SpawnActorAt(static_cast<float>(i * 50), 0, 10), nullptr);
    gentity_s* spawner = G_Spawn();
    G_SetConstString(&spawner->classname, "actor_soldier");
    // Flag 1 makes SP_actor set up a spawner instead of an actor, so it runs the type's spawner
    // function and not main.
    spawner->spawnflags = 1;
    EXPECT_EQ(SP_actor(spawner), 1);
    EXPECT_EQ(spawner->s.eType, ET_ACTOR_SPAWNER);

    Scr_TestLog().clear();
    Actor_FinishSpawningAll();
    EXPECT_EQ(LogCount("precache"), 1);
    EXPECT_EQ(LogCount("spawner"), 1);
    EXPECT_EQ(LogCount("main"), 3);
    // The handle is zeroed once precache has run, so the second pass finds nothing to call.
    EXPECT_EQ(record[1], 0);
    EXPECT_EQ(g_actors[0].ent->nextthink, level.time);

    Scr_TestLog().clear();
    Actor_FinishSpawningAll();
    EXPECT_EQ(LogCount("precache"), 0);
    // main has no such mark: a second pass runs it again for the three actors.
    EXPECT_EQ(LogCount("main"), 3);
}

TEST_F(ActorPoolTest, SentientKnowledgeCopiesOnlyNewerNewsBetweenTalkingSpecies)
{
    gentity_s* a = SpawnActorAt(0, 0, 10);
    gentity_s* b = SpawnActorAt(100, 0, 10);
    actor_s* from = a->actor;
    actor_s* to = b->actor;
    // The two records differ in each value checked below, so each result shows whether it was
    // copied, cleared or kept. The news is from 900 against 800.
    from->sentientInfo[4] = {{true, 5, 5}, 7, 900, 8, {1, 2, 3}, nullptr};
    to->sentientInfo[4] = {{false, 6, 6}, 3, 800, 4, {0, 0, 0}, nullptr};

    // The source now talks to dogs alone and the receiver isn't one, so even newer news is not
    // passed on.
    from->talkToSpecies = 1 << AI_SPECIES_DOG;
    SentientInfo_Copy(to, from, 4);
    EXPECT_EQ(to->sentientInfo[4].lastKnownPosTime, 800);

    from->talkToSpecies = -1;
    SentientInfo_Copy(to, from, 4);
    EXPECT_EQ(to->sentientInfo[4].lastKnownPosTime, 900);
    EXPECT_FLOAT_EQ(to->sentientInfo[4].vLastKnownPos[2], 3.0f);
    // Attack times are personal: they are neither copied nor kept but set to 0.
    EXPECT_EQ(to->sentientInfo[4].iLastAttackMeTime, 0);
    EXPECT_EQ(to->sentientInfo[4].attackTime, 0);
    EXPECT_EQ(to->sentientInfo[4].VisCache.iLastVisTime, 6); // the sight cache stays

    // Now the receiver knows more, 1000 against 900, and must not be set back.
    to->sentientInfo[4].lastKnownPosTime = 1000;
    SentientInfo_Copy(to, from, 4);
    EXPECT_EQ(to->sentientInfo[4].lastKnownPosTime, 1000);
}
} // namespace
