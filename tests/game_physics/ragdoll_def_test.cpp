// Ragdoll definitions from config lines (counts, stored values, exact messages), their binding to
// canonical bone names, and the body pool: sharing, running out, the simulation limit, references.
#include "game_physics/ragdoll.h"

#include "anim/anim.h"
#include "anim/dobj.h"
#include "anim/xmodel.h"
#include "cgame/cg_entities.h"
#include "client/client.h"
#include "core/cmd.h"
#include "core/com_dobj.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "game_physics/game_physics.h"
#include "game_physics/phys_cg.h"
#include "game_physics/phys_cgame.h"
#include "script/scr_stringlist.h"
#include "support/static_pools.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace
{
// Feeds config lines to the ragdoll commands and checks what they leave in definition 1, on the
// console and in the body pool. The fixtures build on each other: the first sets up settings, bone
// names and commands, the pool's adds a three-bone definition, and the rebinding one adds an
// animated object. Lines store names as text, Ragdoll_BindDef turns them into string ids, and
// Ragdoll_CreateRagdollForDObj takes a body for an entity. Definitions, bodies and the started
// flag are globals, so SetUp has to clear them before Ragdoll_Init.
constexpr float kPi = 3.14159265f;

// The limbed soldier's skeleton names, made canonical as the server's model loading makes them.
const char* const kSkeleton[] = {"j_pelvis",   "j_spine4",   "j_neck",   "j_head",    "j_shoulder_le",
                                 "j_elbow_le", "j_wrist_le", "j_hip_le", "j_knee_le", "j_ankle_le"};

// Base of the other fixtures here. A derived SetUp calls this one first, because its config lines
// need the commands and names registered here.
class RagdollDefTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        Dvar_ResetForTest();
        Dvar_RegisterInt("dedicated", 0, 0, 2, DVAR_ROM, "");
        SL_Init(SCRIPTINSTANCE_SERVER);
        // Binding and the pin command look names up in this string table, so a name that was not
        // entered, such as j_tail, counts as no bone.
        for (const char* name : kSkeleton)
            SL_GetString(name, 1, SCRIPTINSTANCE_SERVER);
        Ragdoll_RegisterDvars();
        // The command list outlives a test, as it outlives a level in the game.
        if (!Cmd_FindCommand("ragdoll_clear"))
            Ragdoll_RegisterCommands();
        // Ragdoll_Init clears bodies and bindings but keeps the definitions' lines, and does
        // nothing at all while the started flag is set. Both are therefore reset by hand, or a
        // test would see the lines of the one before.
        std::memset(ragdollDefs, 0, sizeof(ragdollDefs));
        ragdollInited = false;
        Ragdoll_Init();
    }
    void TearDown() override
    {
        // Taken down in the reverse order of SetUp, so the names and settings last as long as the
        // ragdolls.
        Ragdoll_Shutdown();
        SL_Shutdown(SCRIPTINSTANCE_SERVER);
        Dvar_Shutdown();
    }

    // Runs the lines as the config runs them; returns what they printed on the "client" channel.
    static std::string RunLines(const std::vector<std::string>& lines, int channel = CON_CHANNEL_CLIENT)
    {
        // The record count only grows while the records themselves are a ring, hence the remainder
        // when indexing. Starting at the mark leaves out older text; if the lines printed more
        // records than the ring holds, the first of them would be gone.
        const int mark = cl_consoleRecordCount;
        for (const std::string& line : lines)
            Cmd_ExecuteSingleCommand(0, 0, line.c_str());
        std::string text;
        for (int i = mark; i < cl_consoleRecordCount; ++i)
            if (cl_consoleRecords[i % CL_CONSOLE_RECORD_COUNT].channel == channel)
                text += cl_consoleRecords[i % CL_CONSOLE_RECORD_COUNT].text;
        return text;
    }
    static std::string Run(const std::string& line) { return RunLines(std::vector<std::string>{line}); }

    // Builds the full twelve-token line: radius 4, percent 0.5, mass, friction 0.7, parent, mirror
    // 0, geometry and buoyancy 1.5. One token fewer and the command ignores the line.
    static std::string Bone(const char* start, const char* end, int parent, const char* mass = "50",
                            const char* geom = "capsule")
    {
        return std::string("ragdoll_bone 1 ") + start + " " + end + " 4 0.5 " + mass + " 0.7 " +
               std::to_string(parent) + " 0 " + geom + " 1.5";
    }
    // Three bones: pelvis, then spine and hip each hanging from the pelvis.
    static std::vector<std::string> ThreeBones()
    {
        return {Bone("j_pelvis", "j_spine4", -1), Bone("j_spine4", "j_neck", 0),
                Bone("j_hip_le", "j_knee_le", 0)};
    }
    static const RagdollDef& Def() { return ragdollDefs[1]; }
};

// ---- config lines --------------------------------------------------------------------------------------

struct ConfigCase
{
    // Becomes the end of the test's name, so it must be unique and made of letters and digits.
    const char* name;
    std::vector<std::string> setup; // run first, its prints ignored
    std::string line;
    std::string message; // printed on the "client" channel; empty: silent
    // Totals of definition 1 after the line, with what the setup added counted in.
    int bones, lerpBones, joints, pairs;
};

std::vector<std::string> Repeat(const std::string& line, int times)
{
    return std::vector<std::string>(static_cast<size_t>(times), line);
}

// Takes the first list by value, so the shared lists passed in stay as they are.
std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class RagdollConfigLineTest : public RagdollDefTest, public ::testing::WithParamInterface<ConfigCase>
{
};

TEST_P(RagdollConfigLineTest, CountsAndMessage)
{
    const ConfigCase& c = GetParam();
    // The text returned here is dropped; only the line under test has its message compared.
    RunLines(c.setup);
    EXPECT_EQ(Run(c.line), c.message);
    EXPECT_EQ(Def().numBones, c.bones);
    EXPECT_EQ(Def().numBaseLerpBones, c.lerpBones);
    EXPECT_EQ(Def().numJoints, c.joints);
    EXPECT_EQ(Def().numSelfPairs, c.pairs);
}

// The same lines as ThreeBones() gives, as a constant the lists below can build on. Constants in
// one file are initialised from top to bottom, so this has to stand above them.
const std::vector<std::string> kThree = {
    "ragdoll_bone 1 j_pelvis j_spine4 4 0.5 50 0.7 -1 0 capsule 1.5",
    "ragdoll_bone 1 j_spine4 j_neck 4 0.5 50 0.7 0 0 capsule 1.5",
    "ragdoll_bone 1 j_hip_le j_knee_le 4 0.5 50 0.7 0 0 capsule 1.5",
};
// Exactly at the limit of 28 joints; the same joint line may be repeated, as joints are not
// checked for duplicates.
const std::vector<std::string> kFullJoints = Join(kThree, Repeat("ragdoll_joint 1 1 hinge", 28));
// One short of the limit of 33, so that the first pair after it is still accepted and the second
// is refused.
const std::vector<std::string> kFullPairs = Join(kThree, Repeat("ragdoll_selfpair 1 1 2", 32));
// Three bones and eleven more make the limit of 14. The added ones have no parent, which is
// allowed at any position.
const std::vector<std::string> kFullBones =
    Join(kThree, Repeat("ragdoll_bone 1 j_neck j_head 4 0.5 50 0.7 -1 0 capsule 1.5", 11));
const std::vector<std::string> kFullLerps = Repeat("ragdoll_baselerp_bone 1 j_head", 9);
// One joint with its three limit axes used up.
const std::vector<std::string> kThreeLimits =
    Join(Join(kThree, {"ragdoll_joint 1 1 swivel"}), Repeat("ragdoll_limit 1 0 x 0.2 -30 30", 3));

// A refused line must leave the counts as the setup made them. A parent has to be -1 or a bone
// already defined: with three bones 0 to 2 pass, while 3 and -2 are refused. Joint and pair
// indices are cut to 8 bits before they are checked, so 257 becomes 1 and passes, and -1 becomes
// 255 and is reported as such. Counts are read from definition 1, so lines for definitions -1, 0
// and 2 all expect zeros.
const ConfigCase kConfigCases[] = {
    {"TwelveTokens", {}, "ragdoll_bone 1 j_pelvis none 4 0.5 50 0.7 -1 0 capsule 1.5", "", 1, 0, 0, 0},
    {"ElevenTokensIgnored", {}, "ragdoll_bone 1 j_pelvis none 4 0.5 50 0.7 -1 0 capsule", "", 0, 0, 0, 0},
    {"MassZeroFails",
     {},
     "ragdoll_bone 1 j_pelvis none 4 0.5 0 0.7 -1 0 capsule 1.5",
     "Ragdoll: Bone 0 validation failed\n",
     0,
     0,
     0,
     0},
    {"MassMalformedReadsZero", kThree, "ragdoll_bone 1 j_head none 4 0.5 heavy 0.7 -1 0 capsule 1.5",
     "Ragdoll: Bone 3 validation failed\n", 3, 0, 0, 0},
    {"MassThousandthPasses",
     {},
     "ragdoll_bone 1 j_pelvis none 4 0.5 0.001 0.7 -1 0 capsule 1.5",
     "",
     1,
     0,
     0,
     0},
    {"ParentMinusOneAnywhere", kThree, "ragdoll_bone 1 j_head none 4 0.5 50 0.7 -1 0 capsule 1.5", "", 4, 0,
     0, 0},
    {"ParentEqualToCount", kThree, "ragdoll_bone 1 j_head none 4 0.5 50 0.7 3 0 capsule 1.5",
     "Ragdoll: Child bones must come after parent bones: 3\n", 3, 0, 0, 0},
    {"ParentBelowMinusOne", kThree, "ragdoll_bone 1 j_head none 4 0.5 50 0.7 -2 0 capsule 1.5",
     "Ragdoll: Child bones must come after parent bones: -2\n", 3, 0, 0, 0},
    {"UnknownGeom",
     {},
     "ragdoll_bone 1 j_pelvis none 4 0.5 50 0.7 -1 0 sphere 1.5",
     "Ragdoll: Unknown bone geom type sphere\n",
     0,
     0,
     0,
     0},
    {"FifteenthBone", kFullBones, "ragdoll_bone 1 j_neck j_head 4 0.5 50 0.7 -1 0 capsule 1.5",
     "Ragdoll: Too many ragdoll bones, max 14\n", 14, 0, 0, 0},
    {"DefinitionTwoIgnored",
     {},
     "ragdoll_bone 2 j_pelvis none 4 0.5 50 0.7 -1 0 capsule 1.5",
     "",
     0,
     0,
     0,
     0},
    {"NegativeDefinitionIgnored",
     {},
     "ragdoll_bone -1 j_pelvis none 4 0.5 50 0.7 -1 0 capsule 1.5",
     "",
     0,
     0,
     0,
     0},
    {"DefinitionZeroFilledApart",
     {},
     "ragdoll_bone 0 j_pelvis none 4 0.5 50 0.7 -1 0 capsule 1.5",
     "",
     0,
     0,
     0,
     0},
    {"BaseLerpNameOnly", {}, "ragdoll_baselerp_bone 1 j_head", "", 0, 1, 0, 0},
    {"BaseLerpNoName", {}, "ragdoll_baselerp_bone 1", "", 0, 0, 0, 0},
    {"TenthBaseLerp", kFullLerps, "ragdoll_baselerp_bone 1 j_head",
     "Ragdoll: Too many base pose lerping bones, max 9\n", 0, 9, 0, 0},
    {"PinnedBone", kThree, "ragdoll_pin_bone 1 j_head 2", "", 3, 1, 0, 0},
    {"PinnedBoneNotCanonical", kThree, "ragdoll_pin_bone 1 j_tail 0",
     "Ragdoll: Couldn't find pinned bone named j_tail\n", 3, 0, 0, 0},
    {"PinnedBoneParentAtCount", kThree, "ragdoll_pin_bone 1 j_head 3",
     "Ragdoll: Pinned bone has invalid parent index 3\n", 3, 0, 0, 0},
    {"PinnedBoneNegativeParent", kThree, "ragdoll_pin_bone 1 j_head -1",
     "Ragdoll: Pinned bone has invalid parent index -1\n", 3, 0, 0, 0},
    {"PinnedBoneWhenFull", Join(kThree, kFullLerps), "ragdoll_pin_bone 1 j_head 0",
     "Ragdoll: Too many base pose lerping bones, max 9\n", 3, 9, 0, 0},
    {"JointOnBoneZero", kThree, "ragdoll_joint 1 0 hinge",
     "Ragdoll: Joint referenced bone with no parent (0)\n", 3, 0, 0, 0},
    {"JointPastBones", kThree, "ragdoll_joint 1 3 hinge", "Ragdoll: Joint referenced nonexistent bone\n", 3,
     0, 0, 0},
    // 257 is bone 1 as an unsigned 8-bit index.
    {"JointIndexWraps", kThree, "ragdoll_joint 1 257 swivel", "", 3, 0, 1, 0},
    {"JointTypeUnknown", kThree, "ragdoll_joint 1 1 ball", "Ragdoll: Unknown joint type ball\n", 3, 0, 0, 0},
    {"JointTypeAnyCase", kThree, "ragdoll_joint 1 2 SWIVEL", "", 3, 0, 1, 0},
    {"TwentyNinthJoint", kFullJoints, "ragdoll_joint 1 1 hinge", "Ragdoll: Too many ragdoll joints, max 28\n",
     3, 0, 28, 0},
    {"LimitOnFullDefinition", kFullJoints, "ragdoll_limit 1 27 z 0.5 -45 45", "", 3, 0, 28, 0},
    {"LimitOnMissingJoint", kFullJoints, "ragdoll_limit 1 28 z 0.5 -45 45",
     "Ragdoll: Angular limit added to nonexistent joint 28\n", 3, 0, 28, 0},
    {"LimitWithoutJoints", kThree, "ragdoll_limit 1 0 z 0.5 -45 45",
     "Ragdoll: Angular limit added to nonexistent joint 0\n", 3, 0, 0, 0},
    {"FourthLimitAxis", kThreeLimits, "ragdoll_limit 1 0 y 0.2 -30 30",
     "Ragdoll: Too many limit axes for joint 0, max 3\n", 3, 0, 1, 0},
    {"LimitAxisUnknown", Join(kThree, {"ragdoll_joint 1 1 hinge"}), "ragdoll_limit 1 0 w 0.2 -30 30",
     "Ragdoll: Unknown bone axis w\n", 3, 0, 1, 0},
    {"LimitShortLine", Join(kThree, {"ragdoll_joint 1 1 hinge"}), "ragdoll_limit 1 0 x 0.2 -30", "", 3, 0, 1,
     0},
    {"ThirtyThirdPair", kFullPairs, "ragdoll_selfpair 1 0 2", "", 3, 0, 0, 33},
    {"ThirtyFourthPair", Join(kFullPairs, {"ragdoll_selfpair 1 0 2"}), "ragdoll_selfpair 1 0 1",
     "Ragdoll: Too many ragdoll self collision pairs, max 33\n", 3, 0, 0, 33},
    {"PairSecondBonePast", kThree, "ragdoll_selfpair 1 0 5", "Ragdoll: Bad self collision pair bone 5\n", 3,
     0, 0, 0},
    {"PairFirstBoneNegative", kThree, "ragdoll_selfpair 1 -1 0",
     "Ragdoll: Bad self collision pair bone 255\n", 3, 0, 0, 0},
    {"ClearEmptiesAll", Join(Join(kThreeLimits, kFullLerps), {"ragdoll_selfpair 1 0 1"}), "ragdoll_clear 1",
     "", 0, 0, 0, 0},
    {"ClearOtherDefinition", kThree, "ragdoll_clear 0", "", 3, 0, 0, 0},
};

// Without this naming function the tests would be numbered by row, and a failure would not tell
// which line it was.
INSTANTIATE_TEST_SUITE_P(Lines, RagdollConfigLineTest, ::testing::ValuesIn(kConfigCases),
                         [](const ::testing::TestParamInfo<ConfigCase>& p) { return p.param.name; });

// ---- stored values -------------------------------------------------------------------------------------

TEST_F(RagdollDefTest, BoneLineStoresItsFields)
{
    // The second line covers the less usual values: a name too long for its field, a mirror of 7,
    // which counts as true, and a buoyancy of 0.
    RunLines({"ragdoll_bone 1 j_pelvis none 4 0.5 50 0.7 -1 0 capsule 1.5",
              "ragdoll_bone 1 J_Spine4_and_a_very_long_tail j_neck 3 0.25 2000 0.9 0 7 cylinder 0"});
    const BoneDef& pelvis = Def().boneDefs[0];
    EXPECT_STREQ(pelvis.animBoneTextNames[0], "j_pelvis");
    EXPECT_STREQ(pelvis.animBoneTextNames[1], "none");
    EXPECT_FLOAT_EQ(pelvis.radius, 4.0f);
    EXPECT_FLOAT_EQ(pelvis.percent, 0.5f);
    // Masses are stored divided by 1000: 50 becomes 0.05, and the 2000 of the next bone becomes 2.
    EXPECT_FLOAT_EQ(pelvis.mass, 0.05f);
    EXPECT_FLOAT_EQ(pelvis.friction, 0.7f);
    EXPECT_EQ(pelvis.parentBone, -1);
    EXPECT_FALSE(pelvis.mirror);
    EXPECT_EQ(pelvis.geomType, PHYS_GEOM_CAPSULE);
    EXPECT_FLOAT_EQ(pelvis.buoyancy, 1.5f);
    const BoneDef& spine = Def().boneDefs[1];
    // A long name is cut and not refused, and its capitals are kept.
    EXPECT_STREQ(spine.animBoneTextNames[0], "J_Spine4_and_a_very"); // 19 characters
    EXPECT_FLOAT_EQ(spine.mass, 2.0f);
    EXPECT_EQ(spine.parentBone, 0);
    EXPECT_TRUE(spine.mirror);
    EXPECT_EQ(spine.geomType, PHYS_GEOM_CYLINDER);
}

// A token need only begin with the keyword, in any case, so boxes is a box. Since brushmodel also
// begins with brush, the longer word has to be tried first.
TEST_F(RagdollDefTest, GeomKeywordsArePrefixesInOrder)
{
    const struct
    {
        const char* token;
        PhysicsGeomType type;
    } cases[] = {{"nothing", PHYS_GEOM_NONE},   {"NONE", PHYS_GEOM_NONE},
                 {"boxes", PHYS_GEOM_BOX},      {"brushmodel", PHYS_GEOM_BRUSHMODEL},
                 {"brush", PHYS_GEOM_BRUSH},    {"Cylinder", PHYS_GEOM_CYLINDER},
                 {"capsule", PHYS_GEOM_CAPSULE}};
    for (const auto& c : cases)
    {
        // Cleared for each token, so that the bone under test is always bone 0.
        RunLines({"ragdoll_clear 1", Bone("j_pelvis", "none", -1, "50", c.token)});
        ASSERT_EQ(Def().numBones, 1) << c.token;
        EXPECT_EQ(Def().boneDefs[0].geomType, c.type) << c.token;
    }
}

// A refused line leaves its half-written slot; the next accepted line takes it over whole.
TEST_F(RagdollDefTest, RefusedBoneSlotIsOverwritten)
{
    // The mass of 0 gets the first line refused, so the count stays 0 and the second line writes
    // to the same slot. A radius of 9 or a mirror still set would show that something was left
    // over.
    RunLines({"ragdoll_bone 1 j_head none 9 0.5 0 0.7 -1 1 box 1.5", Bone("j_pelvis", "none", -1)});
    ASSERT_EQ(Def().numBones, 1);
    EXPECT_STREQ(Def().boneDefs[0].animBoneTextNames[0], "j_pelvis");
    EXPECT_FLOAT_EQ(Def().boneDefs[0].radius, 4.0f);
    EXPECT_FALSE(Def().boneDefs[0].mirror);
}

TEST_F(RagdollDefTest, BaseLerpTimes)
{
    // Set before the lines run, because a line without a time stores the setting's value as its
    // own.
    Dvar_SetIntByName("ragdoll_baselerp_time", 1500);
    RunLines({"ragdoll_baselerp_bone 1 j_head", "ragdoll_baselerp_bone 1 j_head 50",
              "ragdoll_baselerp_bone 1 j_head 9000", "ragdoll_baselerp_bone 1 j_head 2500 7"});
    ASSERT_EQ(Def().numBaseLerpBones, 4);
    EXPECT_EQ(Def().baseLerpBoneDefs[0].lerpTime, 1500);
    EXPECT_EQ(Def().baseLerpBoneDefs[0].parentBoneIndex, 0u);
    // Times are held between 100 and 6000 ms: 50 is raised to 100, 9000 is lowered to 6000, and
    // 2500 stays.
    EXPECT_EQ(Def().baseLerpBoneDefs[1].lerpTime, 100);
    EXPECT_EQ(Def().baseLerpBoneDefs[2].lerpTime, 6000);
    EXPECT_EQ(Def().baseLerpBoneDefs[3].lerpTime, 2500);
    EXPECT_EQ(Def().baseLerpBoneDefs[3].parentBoneIndex, 7u); // unchecked until binding
}

TEST_F(RagdollDefTest, PinnedBoneIsBoundAtOnceWithoutLerp)
{
    // The bones have to be there first, since the pin command checks its parent index against
    // their number at once, unlike a base-lerp line.
    RunLines(ThreeBones());
    Run("ragdoll_pin_bone 1 j_head 2");
    const BaseLerpBoneDef& pin = Def().baseLerpBoneDefs[0];
    EXPECT_STREQ(pin.animBoneTextName, "j_head");
    // The command itself looks up the id. A plain base-lerp bone holds only its text until
    // Ragdoll_BindDef.
    EXPECT_EQ(pin.animBoneName, SL_FindString("j_head", SCRIPTINSTANCE_SERVER));
    EXPECT_EQ(pin.parentBoneIndex, 2u);
    EXPECT_EQ(pin.lerpTime, 0);
}

TEST_F(RagdollDefTest, LimitAxesAndClampedAngles)
{
    // A limit names its joint by index, so the joint line must come before its limits, and the
    // joint needs a bone with a parent, here bone 1.
    RunLines(ThreeBones());
    RunLines({"ragdoll_joint 1 1 swivel", "ragdoll_limit 1 0 -z 0.25 -200 30",
              "ragdoll_limit 1 0 X 2 -10 500", "ragdoll_limit 1 0 -n 0 0 0"});
    const JointDef& joint = Def().jointDefs[0];
    ASSERT_EQ(joint.numLimitAxes, 3);
    EXPECT_EQ(joint.bone, 1);
    EXPECT_EQ(joint.type, RAGDOLL_JOINT_SWIVEL);
    // A leading minus turns the axis around, a capital letter is accepted, and n gives no axis at
    // all.
    const float axes[3][3] = {{0.0f, 0.0f, -1.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
    // A zero that was negated still compares equal to 0, so the minus signs do not upset the empty
    // components.
    for (int a = 0; a < 3; ++a)
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(joint.limitAxes[a][i], axes[a][i]) << a << " " << i;
    EXPECT_FLOAT_EQ(joint.axisFriction[0], 0.25f);
    // Angles are given in degrees, held to a half turn either way and stored in radians: -200
    // becomes -180 degrees, 500 becomes 180, and 30 becomes about 0.524.
    EXPECT_FLOAT_EQ(joint.minAngles[0], -kPi);
    EXPECT_FLOAT_EQ(joint.maxAngles[0], 30.0f * 0.017453292f);
    EXPECT_FLOAT_EQ(joint.minAngles[1], -10.0f * 0.017453292f);
    EXPECT_FLOAT_EQ(joint.maxAngles[1], kPi);
}

// ---- binding -------------------------------------------------------------------------------------------

TEST_F(RagdollDefTest, BindingResolvesNamesAndFindsLerpParents)
{
    RunLines(ThreeBones());
    // The two base-lerp lines differ in how they get a parent: the knee names none and has to be
    // matched to a bone, while the head brings its own.
    RunLines({Bone("j_knee_le", "NONE", 2), "ragdoll_baselerp_bone 1 j_knee_le",
              "ragdoll_baselerp_bone 1 j_head 500 1"});
    ASSERT_TRUE(Ragdoll_BindDef(1));
    EXPECT_TRUE(Def().bound);
    EXPECT_EQ(Def().boneDefs[0].animBoneNames[0], SL_FindString("j_pelvis", SCRIPTINSTANCE_SERVER));
    EXPECT_EQ(Def().boneDefs[0].animBoneNames[1], SL_FindString("j_spine4", SCRIPTINSTANCE_SERVER));
    // An end written as none, in any case, gets the id 0 and is no failure, unlike a name that is
    // simply not found.
    EXPECT_EQ(Def().boneDefs[3].animBoneNames[1], 0u);
    // Found by the first bone whose end is the knee: the hip.
    EXPECT_EQ(Def().baseLerpBoneDefs[0].parentBoneIndex, 2u);
    // No bone ends at the head, so this line binds only because it gave parent 1 itself.
    EXPECT_EQ(Def().baseLerpBoneDefs[1].parentBoneIndex, 1u);
}

// One fault in each row. All but the first start from three good bones, so it is the added line
// that makes binding fail.
TEST_F(RagdollDefTest, BindingFailures)
{
    const struct
    {
        const char* name;
        std::vector<std::string> lines;
    } cases[] = {
        {"no bones", {"ragdoll_baselerp_bone 1 j_head"}},
        {"bone not canonical", Join(ThreeBones(), {Bone("j_tail", "none", 0)})},
        {"end bone not canonical", Join(ThreeBones(), {Bone("j_head", "j_tail", 0)})},
        {"lerp bone not canonical", Join(ThreeBones(), {"ragdoll_baselerp_bone 1 j_tail"})},
        {"lerp bone ends no bone", Join(ThreeBones(), {"ragdoll_baselerp_bone 1 j_head"})},
        {"lerp parent past bones", Join(ThreeBones(), {"ragdoll_baselerp_bone 1 j_head 500 3"})},
    };
    for (const auto& c : cases)
    {
        // Removes the lines of the row before, whose fault would otherwise make this one fail too.
        Run("ragdoll_clear 1");
        RunLines(c.lines);
        EXPECT_FALSE(Ragdoll_BindDef(1)) << c.name;
        EXPECT_FALSE(Def().bound) << c.name;
        // No ragdoll starts on it, and nothing is said.
        const int mark = cl_consoleRecordCount;
        // Starting a ragdoll needs definition 1 bound, so a definition that cannot be bound yields
        // handle 0.
        EXPECT_EQ(Ragdoll_CreateRagdollForDObj(0, 0, 5, false, true), 0) << c.name;
        EXPECT_EQ(cl_consoleRecordCount, mark) << c.name;
    }
}

// A definition once bound stays bound: lines added later keep the ids their command gave them.
TEST_F(RagdollDefTest, BoundDefinitionIsNotBoundAgainUntilCleared)
{
    RunLines(ThreeBones());
    ASSERT_TRUE(Ragdoll_BindDef(1));
    // Adding a bone does not undo the binding, so the next Ragdoll_BindDef returns true without
    // looking at it and its id stays 0.
    Run(Bone("j_tail", "none", 0));
    EXPECT_TRUE(Ragdoll_BindDef(1));
    EXPECT_EQ(Def().boneDefs[3].animBoneNames[0], 0u);
    // Stopping and starting again drops the binding but keeps the lines, j_tail among them.
    Ragdoll_Shutdown();
    Ragdoll_Init();
    EXPECT_FALSE(Ragdoll_BindDef(1)); // bound again from the names, and j_tail is no bone
}

// The disc's soldier definition runs without a word once the skeleton's names are canonical, and binds.
TEST_F(RagdollDefTest, SampleDiscDefinitionLoadsAndBinds)
{
    // The right side's names are not in kSkeleton. They are entered before the file is read,
    // because a pin line looks its name up as it runs and would print a message.
    for (const char* name :
         {"j_shoulder_ri", "j_elbow_ri", "j_wrist_ri", "j_hip_ri", "j_knee_ri", "j_ankle_ri"})
        SL_GetString(name, 1, SCRIPTINSTANCE_SERVER);
    std::ifstream file(BRANDVELL_TEST_SAMPLE_DISC "/ragdoll.cfg");
    ASSERT_TRUE(file.good());
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);)
        lines.push_back(line);
    EXPECT_EQ(RunLines(lines), "");
    EXPECT_EQ(Def().numBones, 11);
    EXPECT_EQ(Def().numBaseLerpBones, 5);
    EXPECT_EQ(Def().numJoints, 10);
    EXPECT_EQ(Def().numSelfPairs, 11);
    // A hinge has to carry one limit axis and a swivel three.
    for (int i = 0; i < Def().numJoints; ++i)
        EXPECT_EQ(Def().jointDefs[i].numLimitAxes, Def().jointDefs[i].type == RAGDOLL_JOINT_HINGE ? 1 : 3)
            << i;
    ASSERT_TRUE(Ragdoll_BindDef(1));
    EXPECT_EQ(Def().baseLerpBoneDefs[0].parentBoneIndex, 2u); // the head follows the neck's capsule
    EXPECT_EQ(Def().baseLerpBoneDefs[1].parentBoneIndex, 4u); // the wrist its forearm
}

// ---- the pool ------------------------------------------------------------------------------------------

class RagdollPoolTest : public RagdollDefTest
{
  protected:
    void SetUp() override
    {
        RagdollDefTest::SetUp();
        // Only the lines are run here; the definition is bound when a ragdoll is started on it.
        RunLines(ThreeBones());
    }
    // The 3 and 0 do not choose anything: a body comes out with definition 1 and client 0 whatever
    // is passed, as the first test below checks. By default a start shares the entity's body and
    // does not reset it.
    static int Start(int dobj, bool share = true, bool reset = false)
    {
        return Ragdoll_CreateRagdollForDObj(3, 0, dobj, reset, share);
    }
};

TEST_F(RagdollPoolTest, StartedBodyUsesDefinitionOneAndClientZero)
{
    const int handle = Start(12);
    // Handles count from 1, one above the index in ragdollBodies, which leaves 0 to mean that no
    // body was given.
    ASSERT_EQ(handle, 1);
    const RagdollBody* body = Ragdoll_HandleBody(handle);
    EXPECT_EQ(body->references, 1);
    EXPECT_EQ(body->dobj, 12);
    EXPECT_EQ(body->ragdollDef, 1);
    EXPECT_EQ(body->localClientNum, 0);
    // The entity has no animated object yet: the wait refuses the body, which stays dead.
    EXPECT_EQ(body->state, BS_DEAD);
}

TEST_F(RagdollPoolTest, SharingByEntity)
{
    const int first = Start(12);
    const int other = Start(13);
    EXPECT_NE(first, other);
    EXPECT_EQ(Start(12), first);
    EXPECT_EQ(Ragdoll_HandleBody(first)->references, 2);
    // Without sharing, a second body is taken for the same entity, and the first one's references
    // stay as they were.
    const int unshared = Start(12, false);
    EXPECT_NE(unshared, first);
    EXPECT_NE(unshared, other);
    // A running body shared again keeps running; with reset it starts over.
    Ragdoll_HandleBody(first)->state = BS_RUNNING;
    EXPECT_EQ(Start(12), first);
    EXPECT_EQ(Ragdoll_HandleBody(first)->state, BS_RUNNING);
    // The reset starts the same body over and still adds a reference.
    EXPECT_EQ(Start(12, true, true), first);
    EXPECT_EQ(Ragdoll_HandleBody(first)->state, BS_DEAD); // started over, refused by the wait: no object
    // Four starts got this body: the first and three that shared it. The unshared one is not among
    // them.
    EXPECT_EQ(Ragdoll_HandleBody(first)->references, 4);
}

TEST_F(RagdollPoolTest, OutOfBodiesAgainstTheSimulationLimit)
{
    // Fills the pool without sharing, so that body i belongs to entity 100 + i and has the handle
    // i + 1.
    for (int i = 0; i < RAGDOLL_MAX_BODIES; ++i)
        ASSERT_EQ(Start(100 + i, false), i + 1);
    // Running bodies and those in the tunnel test both count towards the limit of 16, so these
    // make 15.
    for (int i = 0; i < 15; ++i)
        ragdollBodies[i].state = i % 2 ? BS_TUNNEL_TEST : BS_RUNNING;
    ragdollBodies[15].state = BS_IDLE; // idle bodies hold no physics and do not count
    EXPECT_EQ(Ragdoll_CountPhysicsBodies(), 15);
    int mark = cl_consoleRecordCount;
    // Below the limit, the search for a free body goes ahead, finds none and says so once.
    EXPECT_EQ(Start(40, false), 0);
    ASSERT_EQ(cl_consoleRecordCount, mark + 1);
    EXPECT_EQ(cl_consoleRecords[mark % CL_CONSOLE_RECORD_COUNT].channel, CON_CHANNEL_PHYS);
    EXPECT_STREQ(cl_consoleRecords[mark % CL_CONSOLE_RECORD_COUNT].text,
                 "Ragdoll allocation failed, out of ragdoll bodies (obj 40)\n");
    // The sixteenth counted body reaches the limit. From here a start is refused before the pool
    // is searched, which is why nothing is printed.
    ragdollBodies[15].state = BS_RUNNING;
    mark = cl_consoleRecordCount;
    EXPECT_EQ(Start(40, false), 0);
    EXPECT_EQ(Start(100), 0); // even a share is refused at the limit
    EXPECT_EQ(cl_consoleRecordCount, mark);
    // The refused share of entity 100 must not have added a reference to its body, which nobody
    // would then remove.
    EXPECT_EQ(ragdollBodies[0].references, 1);
}

TEST_F(RagdollPoolTest, RemoveCountsReferencesDown)
{
    const int handle = Start(12);
    Start(12);
    RagdollBody* body = Ragdoll_HandleBody(handle);
    body->state = BS_RUNNING;
    // The body has two references from two starts, so the first removal leaves it running and only
    // the second ends it.
    Ragdoll_Remove(handle);
    EXPECT_EQ(body->references, 1);
    EXPECT_EQ(body->state, BS_RUNNING);
    Ragdoll_Remove(handle);
    EXPECT_EQ(body->references, 0);
    EXPECT_EQ(body->state, BS_DEAD);
    EXPECT_EQ(body->dobj, 0); // the move to dead clears the record but its references
    // The freed slot is the first free one, and comes back zeroed.
    body->flags = 6;
    EXPECT_EQ(Start(20), handle);
    EXPECT_EQ(body->flags, 0);
    EXPECT_EQ(body->dobj, 20);
}

TEST_F(RagdollPoolTest, FlagsSetAndClear)
{
    const int handle = Start(12);
    // A call changes only the bits in its mask: the last one clears two flags and must leave the
    // third set.
    Ragdoll_SetFlag(handle, RAGDOLL_FLAG_SCRIPT_MOVER | RAGDOLL_FLAG_NO_VEL_CAPTURE, true);
    Ragdoll_SetFlag(handle, RAGDOLL_FLAG_UNDERWATER, true);
    Ragdoll_SetFlag(handle, RAGDOLL_FLAG_SCRIPT_MOVER | RAGDOLL_FLAG_UNDERWATER, false);
    EXPECT_EQ(Ragdoll_HandleBody(handle)->flags, RAGDOLL_FLAG_NO_VEL_CAPTURE);
}

TEST_F(RagdollPoolTest, RootOriginOnlyFromSimulatedOrRestingPose)
{
    const int handle = Start(12);
    RagdollBody* body = Ragdoll_HandleBody(handle);
    // The pose is put in the second buffer; reading the first would give zeros. Bone 0 is the
    // root.
    body->curOrientationBuffer = 1;
    body->boneOrientations[1][0].origin[0] = 10.0f;
    body->boneOrientations[1][0].origin[1] = 20.0f;
    body->boneOrientations[1][0].origin[2] = 30.0f;
    const struct
    {
        RagdollBodyState state;
        bool writes;
    } cases[] = {{BS_DEAD, false},       {BS_DOBJ_WAIT, false}, {BS_VELOCITY_CAPTURE, false},
                 {BS_TUNNEL_TEST, true}, {BS_RUNNING, true},    {BS_IDLE, true}};
    for (const auto& c : cases)
    {
        body->state = c.state;
        // Values that no pose here holds, so a state that must not write is recognised by finding
        // them untouched.
        float origin[3] = {-1.0f, -2.0f, -3.0f};
        Ragdoll_GetRootOrigin(handle, origin);
        EXPECT_EQ(origin[0], c.writes ? 10.0f : -1.0f) << c.state;
        EXPECT_EQ(origin[2], c.writes ? 30.0f : -3.0f) << c.state;
    }
}

// A change to a definition sends every body past the wait back through it; base-lerp lines do not. These
// bodies spent more than three updates where they were, so the wait gives up on them: they end dead.
TEST_F(RagdollPoolTest, DefinitionChangesResetBodiesPastTheWait)
{
    // Listed in the order of the enum, since the check below treats any state from
    // BS_VELOCITY_CAPTURE on as past the wait.
    const RagdollBodyState states[] = {BS_DEAD,        BS_DOBJ_WAIT, BS_VELOCITY_CAPTURE,
                                       BS_TUNNEL_TEST, BS_RUNNING,   BS_IDLE};
    // The rows run one after the other on the same definition: the limit needs the joint that the
    // first row adds. A refused line, such as the joint on bone 0, changes nothing and resets
    // nobody. Clearing definition 0 does reset them, although these bodies use definition 1.
    const struct
    {
        std::string line;
        bool resets;
    } cases[] = {{"ragdoll_joint 1 1 hinge", true},         {"ragdoll_limit 1 0 x 0 -5 5", true},
                 {"ragdoll_selfpair 1 0 1", true},          {Bone("j_head", "none", 0), true},
                 {"ragdoll_baselerp_bone 1 j_head", false}, {"ragdoll_pin_bone 1 j_head 0", false},
                 {"ragdoll_joint 1 0 hinge", false},        {"ragdoll_clear 0", true}};
    for (const auto& c : cases)
    {
        for (int i = 0; i < 6; ++i)
        {
            // States and frame counts are set again for each row, because a row that resets leaves
            // four of the six bodies dead.
            ragdollBodies[i].state = states[i];
            ragdollBodies[i].stateFrames = 4;
        }
        Run(c.line);
        for (int i = 0; i < 6; ++i)
        {
            const bool reset = c.resets && states[i] >= BS_VELOCITY_CAPTURE;
            EXPECT_EQ(ragdollBodies[i].state, reset ? BS_DEAD : states[i]) << c.line << " body " << i;
        }
    }
}

TEST_F(RagdollPoolTest, InitClearsBodiesOncePerCycle)
{
    const int handle = Start(12);
    ASSERT_TRUE(Ragdoll_BindDef(1));
    Ragdoll_Init(); // already started: nothing happens
    EXPECT_EQ(Ragdoll_HandleBody(handle)->references, 1);
    EXPECT_TRUE(Def().bound);
    // Shutdown only lowers the flag; the body keeps its reference until the next Ragdoll_Init
    // clears the pool and the bindings. The config lines outlast both.
    Ragdoll_Shutdown();
    EXPECT_FALSE(ragdollInited);
    EXPECT_EQ(Ragdoll_HandleBody(handle)->references, 1);
    Ragdoll_Init();
    EXPECT_TRUE(ragdollInited);
    EXPECT_EQ(Ragdoll_HandleBody(handle)->references, 0);
    EXPECT_FALSE(Def().bound);
    EXPECT_EQ(Def().numBones, 3);
}

// Rebinding looks the body's bones up in its entity's animated object: a bone whose end is missing is
// skipped (both indices 0xFF), but the first three bone definitions must all be there.
class RagdollRebindTest : public RagdollPoolTest
{
  protected:
    void SetUp() override
    {
        RagdollPoolTest::SetUp();
        StaticPools_Init();
        XAnimInit();
        DObjInit();
        Com_InitDObj();
        // With the three from the pool's fixture this makes five bone definitions, the head as 3
        // and the knee as 4. Those two lie beyond the first three, so they may be missing from a
        // skeleton.
        RunLines({Bone("j_head", "none", 1), Bone("j_knee_le", "j_ankle_le", 2)});
    }
    void TearDown() override
    {
        Com_InitDObj();
        DObjShutdown();
        RagdollPoolTest::TearDown();
    }
    // The entity's animated object: one model whose root bones are the names given, in order.
    void Skeleton(int entnum, const std::vector<const char*>& bones)
    {
        // The model and list point into this fixture's arrays, which therefore have to outlive the
        // object made from them. They hold at most 8 bones, and a second call overwrites the first
        // skeleton.
        model_ = {};
        numBones_ = static_cast<int>(bones.size());
        for (int i = 0; i < numBones_; ++i)
        {
            names_[i] = static_cast<uint16_t>(SL_GetString(bones[i], 1, SCRIPTINSTANCE_SERVER));
            base_[i] = DObjAnimMat{{0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f}, 2};
        }
        model_.name = "soldier";
        model_.numBones = static_cast<uint8_t>(numBones_);
        // All bones are roots, so the model needs no parent list and no local rotations or
        // offsets.
        model_.numRootBones = static_cast<uint8_t>(numBones_);
        model_.boneNames = names_;
        model_.baseMat = base_;
        model_.partClassification = classes_;
        model_.boneInfo = info_;
        model_.collModelSource = -1;
        list_ = {&model_, 0, false};
        // A failed ASSERT leaves only this function; the test that called it goes on, though
        // marked as failed.
        ASSERT_NE(Com_ClientDObjCreate(&list_, 1, nullptr, entnum, 0), nullptr);
    }
    // A started body as the simulation leaves it past the wait: the definition's counts, running.
    static RagdollBody* Running(int handle)
    {
        RagdollBody* body = Ragdoll_HandleBody(handle);
        body->numBones = Def().numBones;
        body->state = BS_RUNNING;
        return body;
    }
    XModel model_{};
    int numBones_ = 0;
    uint16_t names_[8] = {};
    DObjAnimMat base_[8]{};
    uint8_t classes_[8] = {};
    XBoneInfo info_[8]{};
    DObjModel_s list_{};
};

TEST_F(RagdollRebindTest, BonesFoundInTheAnimatedObject)
{
    Skeleton(12, {"j_pelvis", "j_spine4", "j_neck", "j_hip_le", "j_knee_le", "j_head"});
    RagdollBody* body = Running(Start(12));
    ASSERT_TRUE(Ragdoll_RebindBody(Ragdoll_BodyHandle(body)));
    const struct
    {
        int parent;
        // Indices into the skeleton above, where the pelvis is 0 and the head 5. The head's end is
        // none, which gives index 0 and not 0xFF. The last bone finds its knee at 4 but no ankle,
        // so both of its indices become 0xFF.
        uint8_t start, end;
    } want[] = {{-1, 0, 1}, {0, 1, 2}, {0, 3, 4}, {1, 5, 0}, {2, 0xFF, 0xFF}};
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ(body->bones[i].parentBone, want[i].parent) << i;
        EXPECT_EQ(body->bones[i].animBones[0], want[i].start) << i;
        EXPECT_EQ(body->bones[i].animBones[1], want[i].end) << i;
    }
}

TEST_F(RagdollRebindTest, RefusedWithoutTheFirstBonesOrWhileWaiting)
{
    RagdollBody* body = Running(Start(12));
    EXPECT_FALSE(Ragdoll_RebindBody(Ragdoll_BodyHandle(body))); // no animated object
    // The neck is the end of bone 1, one of the first three, so its absence refuses the whole body
    // and does not just skip a bone.
    Skeleton(12, {"j_pelvis", "j_spine4", "j_hip_le", "j_knee_le", "j_head"});
    EXPECT_FALSE(Ragdoll_RebindBody(Ragdoll_BodyHandle(body))); // the spine's end, the neck, is missing
    // Clears away entity 12's incomplete object before a full one is made for it.
    Com_InitDObj();
    Skeleton(12, {"j_pelvis", "j_spine4", "j_neck", "j_hip_le", "j_knee_le", "j_head"});
    // The same full skeleton is refused in the wait and accepted when idle, so here it is the
    // state alone that decides.
    body->state = BS_DOBJ_WAIT;
    EXPECT_FALSE(Ragdoll_RebindBody(Ragdoll_BodyHandle(body)));
    body->state = BS_IDLE;
    EXPECT_TRUE(Ragdoll_RebindBody(Ragdoll_BodyHandle(body)));
}
} // namespace
