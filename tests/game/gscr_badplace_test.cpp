// The level scripts' bad-place and corpse builtins.
#include "g_script_fixture.h"

#include "ai/ai_badplace.h"
#include "ai/ai_corpse.h"
#include "game/g_dvars.h"
#include "game_script/scr_data.h"
#include "script/scr_stringlist.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Runs the bad-place and corpse builtins from script and reads the results out of the global
// tables they write. SetUp empties the bad places, so that Last can find the newest one by its
// slot and Made can count them.
class GScrBadPlaceTest : public GameScriptTest
{
  protected:
    void SetUp() override
    {
        GameScriptTest::SetUp();
        // The dvars are global and outlive a test, so they are registered just when the pointer is
        // still null.
        if (!ai_enableBadPlaces)
            G_RegisterDvars();
        Path_InitBadPlaces();
    }

    // The place made last: the slots fill in order while nothing is freed.
    static const badplace_t& Last()
    {
        // With no place in use the result is slot 0, so a caller should have made one first.
        int last = 0;
        for (int i = 0; i < MAX_BADPLACES; ++i)
            if (g_badplaces[i].type != BADPLACE_FREE)
                last = i;
        return g_badplaces[last];
    }
    static int Made()
    {
        int count = 0;
        for (const badplace_t& place : g_badplaces)
            count += place.type != BADPLACE_FREE;
        return count;
    }
};

TEST_F(GScrBadPlaceTest, CylindersAndArcsTakeTheirShapeDurationAndTeams)
{
    // Bodies 4 and 5 are the refused calls; the last one runs at the end, since it deletes "pit",
    // made by body 1.
    const std::vector<int> f = LoadBodies({
        "    badplace_cylinder(\"\", 5, (1, 2, 3), 64, 72);\n",
        "    badplace_cylinder(\"pit\", 0.0001, (0, 0, 0), 10, 10, \"axis\", \"neutral\");\n",
        "    badplace_arc(\"fan\", 1, (0, 0, 0), 10, 10, (1, 0, 0), 30, 30);\n",
        "    badplace_arc(\"fan\", 1, (0, 0, 0), 10, 10, (1, 0, 0), 200, 200);\n",
        "    badplace_arc(\"fan\", 1, (0, 0, 0), 10, 10, (1, 0, 0), -5, 30);\n",
        "    badplace_delete(\"\");\n",
        "    badplace_delete(\"pit\");\n    clearallcorpses(1);\n",
    });
    EXPECT_TRUE(RunBody(&g_entities[0], f[0]).empty());
    EXPECT_EQ(Last().name, 0) << "the empty name is no name";
    // Durations are given in seconds and kept in milliseconds: 5 becomes 5000.
    EXPECT_EQ(Last().endtime, level.time + 5000);
    // Without team names all three bits are set, 2 + 4 + 8 = 14; "axis" and "neutral" below give 2
    // and 8.
    EXPECT_EQ(Last().teamflags, 14);
    // A cylinder is stored as an arc of 360 degrees, with half its height: 72 gives 36.
    EXPECT_EQ(Last().parms.arc.halfheight, 36.0f);
    EXPECT_EQ(Last().parms.arc.angle1, 360.0f);
    RunBody(&g_entities[0], f[1]);
    EXPECT_EQ(Last().endtime, level.time + 1) << "a part of a millisecond rounds up";
    EXPECT_EQ(Last().teamflags, 2 | 8);
    RunBody(&g_entities[0], f[2]);
    // The arc runs from left to right of the direction, so 30 to the left becomes 360 - 30 = 330
    // and 30 to the right stays 30.
    EXPECT_FLOAT_EQ(Last().parms.arc.angle0, 330.0f);
    EXPECT_FLOAT_EQ(Last().parms.arc.angle1, 30.0f);
    RunBody(&g_entities[0], f[3]);
    // 200 to each side adds up to more than a full turn, so the arc becomes the whole circle from
    // 0 to 360.
    EXPECT_EQ(Last().parms.arc.angle0, 0.0f);
    EXPECT_EQ(Last().parms.arc.angle1, 360.0f);
    const int made = Made();
    EXPECT_EQ(RunBody(&g_entities[0], f[4]), std::vector<std::string>{"left angle < 0 in badplace_arc\n"});
    EXPECT_EQ(RunBody(&g_entities[0], f[5]),
              std::vector<std::string>{"badplace_delete called with name \"\""});
    EXPECT_EQ(Made(), made) << "a refused call makes nothing";
    // The slot is looked up before the deletion, while the name still leads to it.
    const int pit = Path_FindBadPlace(SL_FindString("pit", SV));
    ASSERT_GE(pit, 0);
    // One corpse under a limit of two: clearing frees it and keeps the limit.
    for (corpseInfo_t& slot : g_scr_data.actorCorpseInfo)
        slot.entnum = -1;
    level.actorCorpseCount = 2;
    gentity_s* corpse = G_Spawn();
    corpse->s.eType = ET_ACTOR_CORPSE;
    // The number is copied now because the run frees the entity.
    const int number = corpse->s.number;
    g_scr_data.actorCorpseInfo[0].entnum = number;
    RunBody(&g_entities[0], f[6]);
    // Deleting marks the slot as waiting to be freed; the check is on that mark, not on the slot's
    // type.
    EXPECT_EQ(gFreePendingBadPlaces[pit], 1);
    EXPECT_FALSE(g_entities[number].r.inuse);
    EXPECT_EQ(g_scr_data.actorCorpseInfo[0].entnum, -1);
    EXPECT_EQ(level.actorCorpseCount, 2);
}
} // namespace
