// The scripts' bullet, sight, point and player-box traces over a floor with boxes standing on it.
#include "gscr_world_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using GScrTraceTest = GScrWorldTest;

// Stops all the traces tested here, unless the box is passed as the entity to ignore.
constexpr int CONTENTS_SOLID = 0x1;
constexpr int CONTENTS_BODY = 0x02000000; // a character's bounds

TEST_F(GScrTraceTest, BulletTraceDescribesWhatItHit)
{
    // The first box becomes entity 1, after the player in slot 0, and the results below name it by
    // that number.
    Box("script_model", "crate", 0, 0, 50, 10, CONTENTS_SOLID);
    struct Case
    {
        const char* call;
        const char* result; // fraction, position, entity, normal, surface type
    };
    // Hits stop 0.125 short of the surface. The floor lies at 0, so a fall from 100 to -100 covers
    // 99.875 of 200, a fraction of 0.499375. The crate's top is at 60, which gives 39.875 of 200,
    // or 0.199375. The floor belongs to the world, so its entity is undefined. A miss still fills
    // every field, with fraction 1, the end point and surface none, and a trace of no length has a
    // zero normal.
    const Case cases[] = {
        {"bullettrace((0, 0, 100), (0, 0, -100), 0, undefined)",
         "0.199375 (0, 0, 60.125) ent 1 (0, 0, 1) default"},
        {"bullettrace((100, 0, 100), (100, 0, -100), 0, undefined)",
         "0.499375 (100, 0, 0.125) undefined (0, 0, 1) metal"},
        {"bullettrace((100, 0, 100), (100, 0, 200), 0, undefined)",
         "1 (100, 0, 200) undefined (0, 0, 1) none"},
        {"bullettrace((100, 0, 100), (100, 0, 100), 0, undefined)",
         "1 (100, 0, 100) undefined (0, 0, 0) none"},
        // The ignored entity lets the bullet through to the floor; a string in its slot ignores nothing.
        {"bullettrace((0, 0, 100), (0, 0, -100), 0, crate)",
         "0.499375 (0, 0, 0.125) undefined (0, 0, 1) metal"},
        {"bullettrace((0, 0, 100), (0, 0, -100), 0, \"crate\")",
         "0.199375 (0, 0, 60.125) ent 1 (0, 0, 1) default"},
    };
    std::string text = "crate = getent(\"crate\", \"targetname\");\n";
    // Each call adds exactly one record, so log line i belongs to row i. All rows run in one
    // script, with crate looked up once at its top.
    for (const Case& c : cases)
        text += std::string("t = ") + c.call +
                ";\nrecord(t[\"fraction\"], t[\"position\"], t[\"entity\"], t[\"normal\"], "
                "t[\"surfacetype\"]);\n";
    const std::vector<std::string> log = Run(text);
    // Fatal, since a short or long log would pair results with the wrong calls or read past the
    // table.
    ASSERT_EQ(log.size(), std::size(cases)) << PrintHistory();
    for (size_t i = 0; i < log.size(); ++i)
        EXPECT_EQ(log[i], cases[i].result) << cases[i].call;
    EXPECT_TRUE(RuntimeErrors().empty()) << PrintHistory();
}

TEST_F(GScrTraceTest, PassFailTracesHonourCharactersAndTheIgnoredEntity)
{
    // Order matters: the crate becomes entity 1 and the body entity 2, the number the last row
    // expects.
    Box("script_model", "crate", 0, 0, 50, 10, CONTENTS_SOLID);
    Box("script_model", "body", 200, 0, 50, 10, CONTENTS_BODY);
    struct Case
    {
        const char* call;
        const char* result;
    };
    // The lines end at 30, above the floor and below both boxes, so nothing but a box can block
    // them. The third argument decides whether characters count: the body at x = 200 stops a trace
    // only when it is 1. An ignore argument that is no entity, such as 7, ignores nothing.
    const Case cases[] = {
        {"bullettracepassed((0, 0, 100), (0, 0, 30), 0, undefined)", "0"},
        {"bullettracepassed((0, 0, 100), (0, 0, 30), 0, crate)", "1"},
        {"bullettracepassed((0, 0, 100), (0, 0, 30), 0, 7)", "0"},
        {"bullettracepassed((200, 0, 100), (200, 0, 30), 0, undefined)", "1"},
        {"bullettracepassed((200, 0, 100), (200, 0, 30), 1, undefined)", "0"},
        {"sighttracepassed((0, 0, 100), (0, 0, 30), 0, undefined)", "0"},
        {"sighttracepassed((0, 0, 100), (0, 0, 30), 0, crate)", "1"},
        {"sighttracepassed((200, 0, 100), (200, 0, 30), 0, undefined)", "1"},
        {"sighttracepassed((200, 0, 100), (200, 0, 30), 1, undefined)", "0"},
        {"bullettrace((200, 0, 100), (200, 0, 30), 0, undefined)[\"fraction\"]", "1"},
        {"bullettrace((200, 0, 100), (200, 0, 30), 1, undefined)[\"entity\"]", "ent 2"},
    };
    std::string text = "crate = getent(\"crate\", \"targetname\");\n";
    for (const Case& c : cases)
        text += std::string("record(") + c.call + ");\n";
    const std::vector<std::string> log = Run(text);
    ASSERT_EQ(log.size(), std::size(cases)) << PrintHistory();
    for (size_t i = 0; i < log.size(); ++i)
        EXPECT_EQ(log[i], cases[i].result) << cases[i].call;
}

TEST_F(GScrTraceTest, PointAndPlayerTracesStopAtTheWorld)
{
    // Characters do not stop physics traces; solid boxes do.
    Box("script_model", "body", 200, 0, 50, 10, CONTENTS_BODY);
    Box("script_model", "crate", 0, 0, 50, 10, CONTENTS_SOLID);
    struct Case
    {
        const char* call;
        const char* result;
    };
    // The physics traces return only the point reached, which is the end point when nothing is
    // hit. The capsule comes to rest near 50, some ten below the crate's top at 60, because its
    // round underside sinks past the edge before it touches. A valid position needs no ground, as
    // the one at height 100 shows. The body at x = 200 does block a position, although the point
    // trace above falls through it.
    const Case cases[] = {
        {"physicstrace((100, 0, 100), (100, 0, -100))", "(100, 0, 0.125)"},
        {"physicstrace((200, 0, 100), (200, 0, -100))", "(200, 0, 0.125)"},
        {"physicstrace((100, 0, 100), (100, 0, 300))", "(100, 0, 300)"},
        {"playerphysicstrace((100, 0, 100), (100, 0, -100))", "(100, 0, 0.125)"},
        // The player's capsule, 15 either side, catches the crate's edge at x = 20 on its rounded side;
        // a point there falls to the floor.
        {"playerphysicstrace((20, 0, 200), (20, 0, -100))", "(20, 0, 50.1259)"},
        {"physicstrace((20, 0, 200), (20, 0, -100))", "(20, 0, 0.125)"},
        {"playerpositionvalid((100, 0, 100))", "1"},
        {"playerpositionvalid((100, 0, -8))", "0"},
        {"playerpositionvalid((20, 0, 30))", "0"},
        {"playerpositionvalid((200, 0, 30))", "0"},
    };
    std::string text;
    for (const Case& c : cases)
        text += std::string("record(") + c.call + ");\n";
    const std::vector<std::string> log = Run(text);
    ASSERT_EQ(log.size(), std::size(cases)) << PrintHistory();
    for (size_t i = 0; i < log.size(); ++i)
        EXPECT_EQ(log[i], cases[i].result) << cases[i].call;
}
} // namespace
