// The entity lifecycle: slots handed out in order and freed slots reused oldest first, the high-water
// mark, what a freed slot keeps, the references cleared with it, a second free refused, and the full
// table's error after the entity list.
#include "game/g_entity.h"
#include "game/g_main.h"

#include "support/test_support.h"

#include "core/com_print.h"
#include "script/scr_error.h"
#include "script/scr_memorytree.h"
#include "script/scr_stringlist.h"
#include "script/scr_variable.h"
#include "script/scr_vm.h"
#include "server/sv_world_data.h"

#include <cstddef>
#include <cstring>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace
{
// Exercises the entity table directly: each test spawns, edits and frees slots, then reads the
// global level, g_entities and the script string table to see what changed. The fixture rebuilds
// that shared state before each test and puts entity 0 in use, so the first spawn is number 1.
// Handles, free queue and high-water mark are followed through G_Spawn and G_FreeEntity, including
// their error paths. The later tests cover searching, string fields, placement, type names and the
// release of the level's own handles.
constexpr scriptInstance_t SV = SCRIPTINSTANCE_SERVER;

// The order in SetUp matters: the string table comes up first, the handle registrations next, and
// the level and game records are reset before entity 0 is initialised. Tests reach these as
// globals, so anything a test changes outside what SetUp resets must be put back by the test
// itself.
class GEntityTest : public EngineTest
{
  protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        SL_Init(SV);
        EntHandle::Init();
        // The registration records are shared by both kinds of ring: a sentient ring left over from a test
        // before would name records the line above freed.
        SentientHandle::Init();
        G_ResetLevel();
        G_InitGameRecords();
        level.initializing = 0;
        level.time = 2500;
        // The player is in the game, as after its connection.
        G_InitGentity(&g_entities[0]);
    }

    // Entity numbers of the free queue, oldest first.
    static std::vector<int> FreeQueue()
    {
        std::vector<int> numbers;
        // The size bound ends the walk if the links ever form a loop. A slot linked to itself
        // would then give a list longer than the table and a failed comparison, not a hung test.
        for (gentity_s* e = level.firstFreeEnt; e && numbers.size() <= MAX_GENTITIES; e = e->nextFree)
            numbers.push_back(static_cast<int>(e - g_entities));
        return numbers;
    }

    // Searches one console line at a time, so the text must lie within a single line; a phrase
    // broken across two lines is not found.
    static bool ConsoleHolds(const std::string& text)
    {
        for (const auto& line : com_consoleBuffer)
            if (std::string(line).find(text) != std::string::npos)
                return true;
        return false;
    }

    gclient_s& client_ = g_clients[0];
};

TEST_F(GEntityTest, SlotsGrowFromTheHighWaterMarkAndFreedSlotsComeBackOldestFirst)
{
    gentity_s* a = G_Spawn();
    gentity_s* b = G_Spawn();
    gentity_s* c = G_Spawn();
    EXPECT_EQ(a - g_entities, 1);
    EXPECT_EQ(b - g_entities, 2);
    EXPECT_EQ(c - g_entities, 3);
    // The mark is one past the highest slot used: slots 0 to 3 give 4.
    EXPECT_EQ(level.num_entities, 4);

    // Freeing 2 before 1 tells the reuse policies apart. Taking the lowest number or the latest
    // freed would both return 1 first; only oldest first returns 2.
    G_FreeEntity(b);
    G_FreeEntity(a);
    EXPECT_EQ(FreeQueue(), (std::vector<int>{2, 1}));
    EXPECT_EQ(level.lastFreeEnt, a);

    EXPECT_EQ(G_Spawn(), b);
    EXPECT_EQ(G_Spawn(), a);
    EXPECT_EQ(level.firstFreeEnt, nullptr);
    EXPECT_EQ(level.lastFreeEnt, nullptr);
    EXPECT_EQ(level.num_entities, 4) << "the queue is used before a never-used slot";
    EXPECT_EQ(G_Spawn() - g_entities, 4);
    EXPECT_EQ(level.num_entities, 5);
}

TEST_F(GEntityTest, ASpawnedEntityStartsInUseAsNoClassAtTheLevelTime)
{
    gentity_s* e = G_Spawn();
    G_FreeEntity(e);
    // The clock moves from 2500 to 4000 between the two spawns, so the birth time checked below
    // must come from the second one.
    level.time = 4000;
    e = G_Spawn(); // a reused slot starts the same as a fresh one
    EXPECT_EQ(e->r.inuse, 1);
    EXPECT_TRUE(G_EntityInUse(e));
    EXPECT_EQ(e->s.number, 1);
    EXPECT_STREQ(SL_ConvertToString(e->classname, SV), "noclass");
    EXPECT_EQ(e->birthTime, 4000);
    EXPECT_EQ(e->angleLerpRate, 540.0f);
    EXPECT_EQ(e->physObjId, 0);
    EXPECT_EQ(e->nextFree, nullptr);
    EXPECT_EQ(e->r.eventType, 0);
    EXPECT_EQ(e->r.eventTime, 0);
}

TEST_F(GEntityTest, AFreedSlotIsZeroButForAUseCountOneHigher)
{
    gentity_s* e = G_Spawn();
    e->s.lerp.useCount = 7;
    e->s.eType = ET_SCRIPTMOVER;
    e->health = 100;
    e->flags = FL_GODMODE;
    e->r.currentOrigin[2] = 12.0f;
    G_FreeEntity(e);
    EXPECT_FALSE(G_EntityInUse(e));

    gentity_s expected;
    // The comparison covers every byte, padding included, so the expected entity is filled with
    // memset; an initialiser need not clear padding. The link to the next free slot is also zero
    // here because this is the only slot in the queue.
    std::memset(static_cast<void*>(&expected), 0, sizeof(expected));
    expected.s.lerp.useCount = 8;
    EXPECT_EQ(std::memcmp(static_cast<const void*>(e), static_cast<const void*>(&expected), sizeof(expected)),
              0);
}

TEST_F(GEntityTest, FreeingClearsTheReferencesOthersHold)
{
    gentity_s* ground = G_Spawn();
    gentity_s* rider = G_Spawn();
    gentity_s* other = G_Spawn();
    // The ground and cursor hint references are looked for only when the freed entity carries
    // these flags, so both are set by hand. The next test leaves them out and expects the numbers
    // to stay.
    ground->flags |= FL_GROUND_ENT | FL_CURSOR_HINT_ENT;
    rider->s.groundEntityNum = 1;
    // Any number other than 1 would serve: it shows that only references to the freed entity are
    // reset.
    other->s.groundEntityNum = 3;
    rider->parent.setEnt(ground);
    other->parent.setEnt(rider);
    client_.ps.cursorHintEntIndex = 1;
    level.cachedTagMat.entnum = 1;
    level.cachedEntTargetTagMat.entnum = 1;

    G_FreeEntity(ground);
    EXPECT_FALSE(rider->parent.isDefined());
    EXPECT_EQ(other->parent.ent(), rider) << "handles to other entities stay";
    EXPECT_EQ(rider->s.groundEntityNum, ENTITYNUM_NONE);
    EXPECT_EQ(other->s.groundEntityNum, 3);
    EXPECT_EQ(client_.ps.cursorHintEntIndex, ENTITYNUM_NONE);
    EXPECT_EQ(level.cachedTagMat.entnum, ENTITYNUM_NONE);
    EXPECT_EQ(level.cachedEntTargetTagMat.entnum, ENTITYNUM_NONE);
}

TEST_F(GEntityTest, WithoutItsFlagsTheGroundAndCursorHintAreLeftAlone)
{
    gentity_s* ground = G_Spawn();
    gentity_s* rider = G_Spawn();
    rider->s.groundEntityNum = 1;
    client_.ps.cursorHintEntIndex = 1;
    G_FreeEntity(ground);
    EXPECT_EQ(rider->s.groundEntityNum, 1);
    EXPECT_EQ(client_.ps.cursorHintEntIndex, 1);
}

TEST_F(GEntityTest, FreeingAnEntityNotInUseIsRefusedAndNeverQueuesItTwice)
{
    gentity_s* e = G_Spawn();
    G_FreeEntity(e);
    EXPECT_COM_ERROR(ERR_DROP, "\x15G_FreeEntity: entity 1 is not in use", G_FreeEntity(e));
    EXPECT_EQ(FreeQueue(), std::vector<int>{1});
    // The first free raised the count from 0 to 1. A value of 2 would mean the refused call had
    // changed the slot before raising its error.
    EXPECT_EQ(e->s.lerp.useCount, 1);
    EXPECT_EQ(G_Spawn(), e);
    EXPECT_EQ(G_Spawn() - g_entities, 2) << "the slot was handed out once";

    // This slot was not spawned in this test and lies far above the high-water mark, so the
    // refusal also covers slots that were not freed before.
    gentity_s* never = &g_entities[500];
    EXPECT_COM_ERROR(ERR_DROP, "\x15G_FreeEntity: entity 500 is not in use", G_FreeEntity(never));
    EXPECT_TRUE(FreeQueue().empty());
}

TEST_F(GEntityTest, ThePlayersEntityIsNeverQueued)
{
    G_FreeEntity(&g_entities[0]);
    EXPECT_FALSE(G_EntityInUse(&g_entities[0]));
    EXPECT_TRUE(FreeQueue().empty());
    EXPECT_EQ(G_Spawn() - g_entities, 1);
}

TEST_F(GEntityTest, AFullTableListsTheEntitiesAndEndsTheLevel)
{
    // Entity 0 already holds its slot, so ENTITYNUM_WORLD - 1 spawns fill the table. The assertion
    // stops at the first number out of step, since the checks below need a full table.
    for (int i = 1; i < ENTITYNUM_WORLD; ++i)
        ASSERT_EQ(G_Spawn() - g_entities, i);
    EXPECT_EQ(level.num_entities, ENTITYNUM_WORLD);
    // A distinct origin makes this entity's line in the printed list recognisable; 1.5 appears
    // there padded, with one decimal.
    g_entities[1021].r.currentOrigin[0] = 1.5f;

    // Outside a script call the level ends through the drop alone: a terminal script error there would
    // stop the program.
    Scr_ClearErrorMessage(SV);
    EXPECT_COM_ERROR(ERR_DROP, "\x15G_Spawn: no free entities", G_Spawn());
    EXPECT_EQ(gScrVarPub[SV].error_message, nullptr);

    // From a builtin, the terminal script error unwinds into the interpreter, which ends the level.
    gScrVmPub[SV].function_count = 1;
    bool unwound = false;
    try
    {
        G_Spawn();
    }
    catch (const ScrErrorUnwind& unwind)
    {
        unwound = unwind.inst == SV;
    }
    // Reset before the remaining spawns, which must again run as calls from outside a script.
    gScrVmPub[SV].function_count = 0;
    EXPECT_TRUE(unwound);
    ASSERT_NE(gScrVarPub[SV].error_message, nullptr);
    EXPECT_STREQ(gScrVarPub[SV].error_message, "G_Spawn: no free entities");
    EXPECT_TRUE(gScrVmPub[SV].terminal_error);
    // The flag and the message live in globals, so both are cleared once checked and do not carry
    // over into later code.
    gScrVmPub[SV].terminal_error = false;
    Scr_ClearErrorMessage(SV);

    EXPECT_TRUE(ConsoleHolds("1021: Type: General, Class: noclass, origin:    1.5    0.0    0.0"));
    EXPECT_EQ(level.num_entities, ENTITYNUM_WORLD) << "the world's slot is never handed out";

    // A freed slot is still handed out from a full table.
    G_FreeEntity(&g_entities[7]);
    // Slot 7 comes back although the mark is at its limit, so the queue must be consulted before
    // the full-table check.
    EXPECT_EQ(G_Spawn() - g_entities, 7);
}
} // namespace

namespace
{
TEST_F(GEntityTest, FindWalksInUseEntitiesWhoseFieldMatchesAndSkipsEmptyFields)
{
    gentity_s* a = G_Spawn();
    gentity_s* b = G_Spawn();
    gentity_s* c = G_Spawn();
    gentity_s* d = G_Spawn();
    G_SetConstString(&a->targetname, "door");
    G_SetConstString(&c->targetname, "door");
    G_SetConstString(&d->targetname, "door");
    G_FreeEntity(d); // not in use: skipped although its slot is below the high-water mark
    const unsigned short door = static_cast<unsigned short>(SL_FindString("door", SV));
    // The search takes the field as a byte offset into the entity, so the same call works for any
    // string field of this width.
    const int ofs = offsetof(gentity_s, targetname);

    EXPECT_EQ(G_Find(nullptr, ofs, door), a);
    // Passing the previous result resumes after it, which is how a caller steps through all
    // matches: a, then c, then null.
    EXPECT_EQ(G_Find(a, ofs, door), c);
    EXPECT_EQ(G_Find(c, ofs, door), nullptr);
    // A field holding 0 never matches, not even 0: entity 0 and b have no target name.
    EXPECT_EQ(G_Find(nullptr, ofs, 0), nullptr);
    EXPECT_EQ(b->targetname, 0);
    // From null the search starts at entity 0.
    EXPECT_EQ(G_Find(nullptr, offsetof(gentity_s, classname), g_entities[0].classname), &g_entities[0]);
}

TEST_F(GEntityTest, SetConstStringMovesTheReferenceToTheNewString)
{
    gentity_s* e = G_Spawn();
    G_SetConstString(&e->targetname, "first_name_of_this_test");
    // Kept before the field is overwritten, to show that a real string was held and later
    // released.
    const unsigned int first = e->targetname;
    G_SetConstString(&e->targetname, "second");
    EXPECT_STREQ(SL_ConvertToString(e->targetname, SV), "second");
    // The lookup gives 0 only once nobody holds the string, hence a name that is unlikely to be
    // used elsewhere; a common word could be kept alive by another holder.
    EXPECT_EQ(SL_FindString("first_name_of_this_test", SV), 0u) << "the only reference was released";
    EXPECT_NE(first, 0u);
}

TEST_F(GEntityTest, SetOriginAndAngleLeaveTheEntityAtRest)
{
    gentity_s* e = G_Spawn();
    // Both trajectories start out moving, so the zeros checked below prove that the calls cleared
    // them and were not just left from the spawn.
    e->s.lerp.pos.trType = TR_LINEAR;
    e->s.lerp.pos.trTime = 100;
    e->s.lerp.pos.trDuration = 50;
    e->s.lerp.pos.trDelta[1] = 3.0f;
    e->s.lerp.apos = e->s.lerp.pos;
    const float origin[3] = {1.0f, -2.0f, 3.5f};
    const float angles[3] = {10.0f, 90.0f, -5.0f};
    G_SetOrigin(e, origin);
    G_SetAngle(e, angles);
    // The tuples hold pointers into the entity, so the loop reads its live fields. The first
    // element names the tuple type and the second is converted to it.
    for (const auto& [tr, current, want] : {std::tuple{&e->s.lerp.pos, e->r.currentOrigin, origin},
                                            {&e->s.lerp.apos, e->r.currentAngles, angles}})
    {
        EXPECT_EQ(tr->trType, TR_STATIONARY);
        EXPECT_EQ(tr->trTime, 0);
        EXPECT_EQ(tr->trDuration, 0);
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ(tr->trBase[i], want[i]);
            EXPECT_EQ(tr->trDelta[i], 0.0f);
            EXPECT_EQ(current[i], want[i]);
        }
    }
    EXPECT_EQ(e->r.linked, 0) << "placing does not link";
}

TEST_F(GEntityTest, TypeNamesAreTheEnumeratorsAndTemporaryEntitiesHaveTheirOwn)
{
    gentity_s* e = G_Spawn();
    const std::pair<int, const char*> cases[] = {
        {ET_GENERAL, "ET_GENERAL"},
        {ET_PLAYER, "ET_PLAYER"},
        {ET_MISSILE, "ET_MISSILE"},
        {ET_SCRIPTMOVER, "ET_SCRIPTMOVER"},
        {ET_PRIMARY_LIGHT, "ET_PRIMARY_LIGHT"},
        {ET_VEHICLE_CORPSE, "ET_VEHICLE_CORPSE"},
        {ET_ACTOR_CORPSE, "ET_ACTOR_CORPSE"},
        {ET_EVENTS, "ET_EVENTS"},
        {ET_EVENTS + 5, "ET_EVENTS"},
    };
    for (const auto& [type, name] : cases)
    {
        e->s.eType = static_cast<uint8_t>(type);
        EXPECT_STREQ(G_GetEntityTypeName(e), name) << type;
    }
    // The class name takes precedence over the type: with it set, both a general type and an event
    // type give the same answer.
    G_SetConstString(&e->classname, "tempEntity");
    e->s.eType = ET_GENERAL;
    EXPECT_STREQ(G_GetEntityTypeName(e), "TEMP_ENTITY");
    e->s.eType = ET_EVENTS + 3;
    EXPECT_STREQ(G_GetEntityTypeName(e), "TEMP_ENTITY");
}

TEST_F(GEntityTest, FreeingAllReferencesEmptiesTheDroppedWeaponCue)
{
    gentity_s* weapon = G_Spawn();
    // Two handles to one weapon check that each registration is undone, not just one per entity.
    level.droppedWeaponCue[0].setEnt(weapon);
    level.droppedWeaponCue[31].setEnt(weapon);
    G_FreeAllEntityRefs();
    for (const EntHandle& cue : level.droppedWeaponCue)
        EXPECT_FALSE(cue.isDefined());
    G_FreeEntity(weapon); // nothing left registered to the weapon
    EXPECT_EQ(FreeQueue(), std::vector<int>{1});
}
} // namespace
