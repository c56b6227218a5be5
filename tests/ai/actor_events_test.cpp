// AI events: who is inside each shape, what each kind teaches the actor, and the script listeners.
#include "ai/actor_events.h"
#include "tests/ai/ai_world_fixture.h"

#include <gtest/gtest.h>

namespace
{

class ActorEventsTest : public AiWorldTest
{
  protected:
    // Whether the actor learnt where the sentient is at this level time.
    static bool Knows(const actor_s* actor, const sentient_s* s)
    {
        return actor->sentientInfo[Slot(s)].lastKnownPosTime == level.time;
    }
};

TEST_F(ActorEventsTest, APointEventReachesTheAddressedTeamWithinItsDefaultRadius)
{
    gentity_s* shooter = Spawn("shooter");
    sentient_s* allies = MakeSentient(shooter, TEAM_ALLIES);
    const struct
    {
        float dist;
        bool heard;
    } cases[] = {{2000.0f, true}, {2048.0f, true}, {2049.0f, false}};
    for (const auto& c : cases)
    {
        actor_s* enemy = MakeActor(0, TEAM_AXIS, c.dist, 0.0f, 0.0f);
        actor_s* friendly = MakeActor(1, TEAM_ALLIES, 10.0f, 0.0f, 0.0f);
        const float origin[3] = {};
        // No mask: the originator's enemies.
        Actor_BroadcastPointEvent(shooter, AI_EV_GUNSHOT, 0, origin, 0.0f);
        EXPECT_EQ(Knows(enemy, allies), c.heard) << c.dist;
        EXPECT_FALSE(Knows(friendly, allies));
        G_FreeEntity(enemy->ent);
        G_FreeEntity(friendly->ent);
        ++level.time;
    }

    // An actor's own shots never reach it, whatever the mask.
    actor_s* self = MakeActor(0, TEAM_AXIS, 0.0f, 0.0f, 0.0f);
    const float here[3] = {};
    Actor_BroadcastPointEvent(self->ent, AI_EV_GUNSHOT, 1 << TEAM_AXIS, here, 0.0f);
    EXPECT_FALSE(Knows(self, self->sentient));
}

TEST_F(ActorEventsTest, ALineEventMeasuresTheActorFromTheMiddleOfItsBody)
{
    gentity_s* shooter = Spawn("shooter");
    sentient_s* allies = MakeSentient(shooter, TEAM_ALLIES);
    const struct
    {
        ai_event_t kind;
        float lineZ;
        bool reached;
    } cases[] = {
        {AI_EV_BULLET, 0.0f, true},    // 36 below the body's middle
        {AI_EV_BULLET, -10.0f, false}, // 46
        {AI_EV_PROJECTILE_IMPACT, 0.0f, true},
        {AI_EV_GUNSHOT, 36.0f, false}, // a kind with no height band reaches nobody
    };
    for (const auto& c : cases)
    {
        actor_s* actor = MakeActor(0, TEAM_AXIS, 0.0f, 0.0f, 0.0f);
        const float start[3] = {-500.0f, 8.0f, c.lineZ};
        const float end[3] = {500.0f, 8.0f, c.lineZ};
        Actor_BroadcastLineEvent(shooter, c.kind, 1 << TEAM_AXIS, start, end, 0.0f);
        EXPECT_EQ(actor->sentientInfo[Slot(allies)].iLastAttackMeTime == level.time, c.reached)
            << c.kind << " at " << c.lineZ;
        G_FreeEntity(actor->ent);
        ++level.time;
    }

    // Behind the start of the line is outside it.
    actor_s* behind = MakeActor(0, TEAM_AXIS, -100.0f, 0.0f, 0.0f);
    const float start[3] = {0.0f, 0.0f, 36.0f};
    const float end[3] = {500.0f, 0.0f, 36.0f};
    Actor_BroadcastLineEvent(shooter, AI_EV_BULLET, 1 << TEAM_AXIS, start, end, 0.0f);
    EXPECT_FALSE(Knows(behind, allies));
}

TEST_F(ActorEventsTest, ListenersHearTheirEventsByScriptName)
{
    const std::vector<int> f = LoadBodies({
        "self addaieventlistener(\"grenade danger\");\n"
        "for (;;) { self waittill(\"grenade danger\", who, where); record(who, where); }\n",
        "self addaieventlistener(\"gunshot\");\n"
        "self addaieventlistener(\"explode\");\n",
        "self removeaieventlistener(\"gunshot\");\n",
        "self addaieventlistener(\"nosuchevent\");\n",
    });
    gentity_s* listener = Spawn("script_origin");
    gentity_s* other = Spawn("script_origin");
    gentity_s* grenade = Spawn("grenade");
    gentity_s* thrower = Spawn("thrower");
    MakeSentient(thrower, TEAM_AXIS);
    EXPECT_TRUE(RunBody(listener, f[0]).empty());
    EXPECT_TRUE(RunBody(other, f[1]).empty());
    ASSERT_EQ(Actor_EventListener_GetCount(), 2); // two events of one entity share its entry

    // "grenade danger" subscribes grenade pings only; a listener without a sentient hears every team.
    const float at[3] = {10.0f, 0.0f, 0.0f};
    Actor_BroadcastPointEvent(grenade, AI_EV_GRENADE_PING, 1 << TEAM_AXIS, at, 0.0f);
    Actor_BroadcastPointEvent(grenade, AI_EV_PROJECTILE_PING, 1 << TEAM_AXIS, at, 0.0f);
    Scr_RunCurrentThreads(SV);
    const std::string where = "(10, 0, 0)";
    EXPECT_EQ(Scr_TestLog(),
              std::vector<std::string>({"ent " + std::to_string(grenade->s.number) + " " + where}));

    // Removing the first entry's last event moves the last entry into its place.
    Actor_EventListener_RemoveEntity(listener->s.number);
    EXPECT_EQ(Actor_EventListener_GetCount(), 1);
    EXPECT_EQ(g_AIEVlisteners[0].entIndex, other->s.number);
    EXPECT_EQ(g_AIEVlisteners[1].entIndex, 1023);
    EXPECT_TRUE(RunBody(other, f[2]).empty());
    EXPECT_EQ(g_AIEVlisteners[0].events, 1u << AI_EV_EXPLOSION);

    EXPECT_EQ(RunBody(other, f[3]), std::vector<std::string>({"Unable to find AI event for [nosuchevent]"}));
    EXPECT_EQ(Actor_EventListener_GetCount(), 1);
}

TEST_F(ActorEventsTest, TheListenerTableHoldsThirtyTwoEntities)
{
    const std::vector<int> f = LoadBodies({"self addaieventlistener(\"gunshot\");\n"});
    for (int i = 0; i < MAX_AI_LISTENERS; ++i)
        EXPECT_TRUE(RunBody(Spawn("script_origin"), f[0]).empty());
    gentity_s* extra = Spawn("script_origin");
    const std::vector<std::string> errors = RunBody(extra, f[0]);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "Max listeners exceeded; entity id");
    EXPECT_EQ(Actor_EventListener_GetCount(), MAX_AI_LISTENERS);
}

} // namespace
