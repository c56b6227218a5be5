// The actor's script fields read and written from level scripts, and the developer command "ai" that shows
// and sets actor, sentient and entity fields of chosen actors from the console.
#include "ai/actor_fields.h"

#include "ai/ai_path.h"
#include "ai/ai_scr_fields.h"
#include "tests/ai/ai_world_fixture.h"

#include "core/cmd.h"
#include "core/surface_types.h"
#include "game/g_entity.h"
#include "game/g_main.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

namespace
{
// Three actors are set up so that the "ai" command's selectors pick different sets: axis_ and dog_
// share a team, axis_ and allies_ share the classname actor_test, and allies_ alone has a
// targetname. The expected outputs below depend on this split.
class ActorFieldsTest : public AiWorldTest
{
  protected:
    void SetUp() override
    {
        // The base fixture is set up before MakeActor and the string setters run on top of it.
        AiWorldTest::SetUp();
        // The creation order matters: the command's expected output lists axis_, then allies_,
        // then dog_. The first argument is not the entity number; slot 0 gets entity 1 here, which
        // one script test asserts.
        axis_ = MakeActor(0, TEAM_AXIS, 0, 0, 0);
        allies_ = MakeActor(1, TEAM_ALLIES, 100, 0, 0);
        G_SetConstString(&allies_->ent->targetname, "bob");
        dog_ = MakeActor(2, TEAM_AXIS, 200, 0, 0);
        // The classname is replaced after creation, so "actor_dog" selects this actor and
        // "actor_test" the other two.
        G_SetConstString(&dog_->ent->classname, "actor_dog");
    }

    // Runs "ai" with the words after it; what the console printed.
    static std::string Ai(const std::string& words)
    {
        // With empty words the command gets its own name and no arguments, which is how the bare
        // usage case is reached.
        SV_Cmd_TokenizeString(("ai " + words).c_str());
        // Cleared just before the command runs, so that the returned text holds nothing printed
        // earlier, by setup or by a previous call.
        ClearPrintHistory();
        Cmd_AI_f();
        // Pairs with the tokenize call above. The command reads its arguments from the tokenized
        // string, so this must come after it has run.
        SV_Cmd_EndTokenizedString();
        return PrintHistory();
    }

    // The end of the usage (the console keeps its last 100 lines, fewer than the usage has).
    static std::string Usage() { return "^5  spawnflags          : int\n^5  model               : string\n"; }

    // The entity number as text, which is what the command takes and prints; it differs from the
    // index given to MakeActor.
    static std::string Num(const actor_s* a) { return std::to_string(a->ent->s.number); }

    actor_s* axis_ = nullptr;
    actor_s* allies_ = nullptr;
    actor_s* dog_ = nullptr;
};

// Every name of the table is found without regard to case, at its own row, and the three tables hold
// the fields the console lists.
TEST_F(ActorFieldsTest, FieldsAreFoundByNameWithoutCase)
{
    int rows = 0;
    // The table has no stored length here: the walk ends at the row whose name is null, so that
    // closing row must stay.
    for (const actor_fields_s* f = aifields; f->name; ++f, ++rows)
    {
        std::string upper = f->name;
        // The cast to unsigned char is needed because toupper is undefined for negative char
        // values.
        for (char& c : upper)
            c = char(std::toupper(static_cast<unsigned char>(c)));
        // Comparing row addresses rather than names also catches two rows whose names differ only
        // in case: the lookup can return just one of them, so the other row would fail.
        EXPECT_EQ(FindFieldForName(aifields, upper.c_str()), f) << f->name;
    }
    EXPECT_EQ(rows, ACTOR_FIELD_COUNT);
    // A lookup stays within the table it is given: threatbias belongs to the sentient table and
    // accuracy to the actor table, so neither is found in the wrong one.
    EXPECT_EQ(FindFieldForName(aifields, "threatbias"), nullptr);
    EXPECT_NE(FindFieldForName(sentientfields, "ThreatBias"), nullptr);
    EXPECT_NE(FindFieldForName(entfields, "takedamage"), nullptr);
    EXPECT_EQ(FindFieldForName(entfields, "accuracy"), nullptr);

    // The table's address decides which record a field's offset applies to: the actor, its
    // sentient or its entity.
    EXPECT_EQ(BaseForFields(axis_, aifields), axis_);
    EXPECT_EQ(BaseForFields(axis_, sentientfields), axis_->sentient);
    EXPECT_EQ(BaseForFields(axis_, entfields), axis_->ent);
    // A pointer to a row inside a table is not accepted, even though it points into aifields.
    // Callers must pass the start of the table, not the row they found.
    const CaughtComError e = CatchComError([&] { BaseForFields(axis_, aifields + 1); });
    EXPECT_TRUE(e.raised);
    // The literal is split after the escape because a hex escape takes as many hex digits as
    // follow; "B" and "a" would otherwise become part of the character code.
    EXPECT_EQ(e.message, "\x15"
                         "BaseForFields: invalid fields[]");
}

// Each field read and written from script: its conversion, clamping, read-only refusal and range errors.
TEST_F(ActorFieldsTest, ScriptReadsAndWritesFields)
{
    struct Case
    {
        // Script source run with axis_'s entity as self; record() adds the value to the test log.
        const char* body;
        std::function<void(actor_s*)> before; // prepares the record
        // The expected records, compared exactly, so an empty list means that the body must record
        // nothing.
        std::vector<std::string> log;
        std::vector<std::string> errors;
        // Looks at the native record for what a script read would not show, such as milliseconds
        // or a validity flag.
        std::function<void(const actor_s*)> check;
    };
    const auto none = [](actor_s*) {};
    const auto any = [](const actor_s*) {};
    // Script times are seconds stored as whole milliseconds: 1.5 gives 1500, 0.0004 is cut to 0,
    // and 3000000 would be 3000000000, so it stops at INT_MAX. Integers are cut to the field's
    // width: 70000 - 65536 = 4464 for a short, 258 - 256 = 2 for a byte. Small goals are raised,
    // radius 2 to 4 and height 10 to 80, while a negative radius is an error and leaves the old
    // value.
    const std::vector<Case> cases = {
        {"self.accuracy = 0.5; record(self.accuracy);", none, {"0.5"}, {}, any},
        {"self.accuracy = -2; record(self.accuracy);",
         none,
         {"0"},
         {"actor field accuracy clamped from -2 to 0\n"},
         any},
        {"self.fovcosine = 2; record(self.fovcosine);",
         none,
         {"1"},
         {"actor field fovcosine clamped from 2 to 1\n"},
         any},
        {"self.grenadeawareness = -0.5; record(self.grenadeawareness);",
         none,
         {"0"},
         {"actor field grenadeawareness clamped from -0.5 to 0\n"},
         any},
        {"self.badplaceawareness = 0.25; record(self.badplaceawareness);", none, {"0.25"}, {}, any},
        {"self.fixednodesaferadius = -1;",
         none,
         {},
         {"actor field fixednodesaferadius clamped from -1 to 0\n"},
         [](const actor_s* a) { EXPECT_EQ(a->fixedNodeSafeRadius, 0.0f); }},
        {"self.lookforward = (1, 0, 0);",
         none,
         {},
         {"actor field lookforward is read-only"},
         [](const actor_s* a) { EXPECT_EQ(a->vLookForward[0], 0.0f); }},
        {"self.goalpos = (1, 2, 3);", none, {}, {"actor field goalpos is read-only"}, any},
        {"self.type = \"dog\"; record(self.type);",
         none,
         {"dog"},
         {},
         [](const actor_s* a)
         {
             EXPECT_EQ(a->species, AI_SPECIES_DOG);
             // The species is also kept in the entity state, so a write to type must update both
             // copies.
             EXPECT_EQ(a->ent->s.lerp.u.actor.species, 1);
         }},
        {"self.type = \"cat\"; record(self.type);",
         none,
         {"human"},
         {"unknown type 'cat', should be human, dog\n"},
         any},
        {"self.pacifistwait = 1.5; record(self.pacifistwait);",
         none,
         {"1.5"},
         {},
         [](const actor_s* a) { EXPECT_EQ(a->iPacifistWait, 1500); }},
        {"self.pacifistwait = 0.0004;",
         none,
         {},
         {},
         [](const actor_s* a) { EXPECT_EQ(a->iPacifistWait, 0); }},
        {"self.pacifistwait = 3000000;",
         none,
         {},
         {},
         [](const actor_s* a) { EXPECT_EQ(a->iPacifistWait, INT_MAX); }},
        {"self.goalradius = 2; record(self.goalradius);", none, {"4"}, {}, any},
        {"self.goalradius = 300; record(self.goalradius);", none, {"300"}, {}, any},
        {"self.goalradius = -1;",
         none,
         {},
         {"radius must be >= 0"},
         [](const actor_s* a) { EXPECT_EQ(a->scriptGoal.radius, 0.0f); }},
        {"self.goalheight = 10; record(self.goalheight);", none, {"80"}, {}, any},
        {"self.fixednode = 5; record(self.fixednode);",
         none,
         {"1"},
         {},
         [](const actor_s* a) { EXPECT_EQ(a->exposedStartTime, INT_MIN); }},
        {"self.lastenemysightpos = (1, 2, 3); record(self.lastenemysightpos);",
         none,
         {"(1, 2, 3)"},
         {},
         [](const actor_s* a) { EXPECT_TRUE(a->lastEnemySightPosValid); }},
        {"self.lastenemysightpos = undefined; record(self.lastenemysightpos);",
         [](actor_s* a) { a->lastEnemySightPosValid = true; },
         {"undefined"},
         {},
         [](const actor_s* a) { EXPECT_FALSE(a->lastEnemySightPosValid); }},
        {"record(self.movemode);", [](actor_s* a) { a->moveMode = 2; }, {"walk"}, {}, any},
        {"record(self.movemode);", [](actor_s* a) { a->moveMode = 1; }, {"stop_soon"}, {}, any},
        {"record(self.movemode);", [](actor_s* a) { a->moveMode = 7; }, {"undefined"}, {}, any},
        {"self.movemode = \"run\";", none, {}, {"actor field movemode is read-only"}, any},
        {"record(self.groundtype);", none, {"undefined"}, {}, any},
        {"record(self.groundtype);",
         [](actor_s* a) { a->Physics.iSurfaceType = 1; },
         {Com_SurfaceTypeToName(1)},
         {},
         any},
        {"record(self.pathgoalpos);", [](actor_s* a) { a->Path.vFinalGoal[0] = 5; }, {"undefined"}, {}, any},
        {"self.grenadeweapon = \"nosuchgun\";",
         none,
         {},
         {"Can't find weapon [nosuchgun].  It probably needs to be precached."},
         any},
        {"record(self.grenadeweapon);", none, {"undefined"}, {}, any},
        {"self.chainfallback = 70000; record(self.chainfallback);", none, {"4464"}, {}, any},
        {"self.allowpain = 258; record(self.allowpain);",
         none,
         {"2"},
         {},
         [](const actor_s* a) { EXPECT_EQ(a->allowPain ? 2 * a->allowPain : 0, 4); }},
        {"self.pushable = 0; record(self.pushable);", [](actor_s* a) { a->pushable = 1; }, {"0"}, {}, any},
        {"self.name = \"Pvt. Bloggs\"; record(self.name);", none, {"Pvt. Bloggs"}, {}, any},
        {"self.anim_pose = \"crouch\"; record(self.anim_pose);", none, {"crouch"}, {}, any},
        {"self.anim_pose = \"stand\"; self.anim_pose = \"prone\"; record(self.anim_pose);",
         none,
         {"stand"},
         {"entnum 1 is attempting to change anim_pose from \"stand\" to \"prone\" but EnterProne was not "
          "called"},
         any},
        {"self.interval = 96; record(self.interval);", none, {"96"}, {}, any},
        {"self.requestarrivalnotify = 1; record(self.requestarrivalnotify);",
         none,
         {"1"},
         {},
         [](const actor_s* a) { EXPECT_EQ(a->arrivalInfo.arrivalNotifyRequested, 1); }},
        {"self.goodshootpos = (4, 5, 6); record(self.goodshootpos);", none, {"(4, 5, 6)"}, {}, any},
        {"record(self.finalaccuracy); self.finalaccuracy = 1;",
         [](actor_s* a) { a->debugLastAccuracy = 0.75f; },
         {"0.75"},
         {"actor field finalaccuracy is read-only"},
         any},
    };
    // Bodies are collected in case order, so handles[i] belongs to cases[i] in the loop below.
    std::vector<std::string> bodies;
    for (const Case& c : cases)
        bodies.push_back(c.body);
    const std::vector<int> handles = LoadBodies(bodies);
    // The expected anim_pose error contains the literal text "entnum 1". If the setup ever gives
    // axis_ another number, the test stops here with a clear cause.
    ASSERT_EQ(axis_->ent->s.number, 1);
    for (size_t i = 0; i < cases.size(); ++i)
    {
        const Case& c = cases[i];
        // The cases share one actor, so fields that one case leaves changed are put back before
        // the next.
        axis_->accuracy = 0;
        axis_->species = AI_SPECIES_HUMAN;
        // A zeroed goal lets the radius -1 case show that the refused write stored nothing.
        axis_->scriptGoal = {};
        // Starts at 5 rather than 0, so that the clamp of -1 to 0 is visible as a real write.
        axis_->fixedNodeSafeRadius = 5;
        // Starts false so that writing a position must turn it on; the case that writes undefined
        // sets it to true itself and expects it turned off.
        axis_->lastEnemySightPosValid = false;
        axis_->moveMode = 0;
        axis_->Physics.iSurfaceType = 0;
        // Clears the pose through the string setter, which also drops the reference to the old
        // string. Without this, "crouch" left by one case would be the starting pose of the next,
        // and pose changes are checked against the current pose.
        Scr_SetString(&axis_->anim_pose, 0, SV);
        // Runs after the common reset; otherwise values it prepares, such as moveMode 2, would be
        // wiped before the body reads them.
        c.before(axis_);
        const std::vector<std::string> errors = RunBody(axis_->ent, handles[i]);
        EXPECT_EQ(Scr_TestLog(), c.log) << c.body;
        // A script error does not end the body: in the anim_pose case the refused "prone" is
        // reported and the following record still logs "stand".
        EXPECT_EQ(errors, c.errors) << c.body;
        c.check(axis_);
    }
}

// The favourite enemy is a sentient handle: set from an entity with a sentient, read back as that entity.
TEST_F(ActorFieldsTest, FavoriteEnemyTakesTheEntitysSentient)
{
    const std::vector<int> f = LoadBodies({"self.favoriteenemy = getent(\"bob\", \"targetname\"); "
                                           "record(self.favoriteenemy);",
                                           "self.favoriteenemy = undefined; record(self.favoriteenemy);"});
    EXPECT_EQ(RunBody(axis_->ent, f[0]), std::vector<std::string>{});
    EXPECT_EQ(Scr_TestLog(), std::vector<std::string>{"ent " + Num(allies_)});
    // Script sees the entity, but the actor holds a handle that resolves to that entity's
    // sentient.
    EXPECT_EQ(axis_->pFavoriteEnemy.sentient(), allies_->sentient);
    // Assigning undefined is the way to clear the handle, and is not an error.
    EXPECT_EQ(RunBody(axis_->ent, f[1]), std::vector<std::string>{});
    EXPECT_EQ(Scr_TestLog(), std::vector<std::string>{"undefined"});
}

// Actor fields are not taken by an entity without an actor: they stay script variables of its own.
TEST_F(ActorFieldsTest, AnEntityWithoutAnActorKeepsItsOwnValue)
{
    gentity_s* plain = Spawn("script_origin");
    const std::vector<int> f = LoadBodies({"self.accuracy = -3; record(self.accuracy);"});
    // On an actor the same body would log 0 and report a clamp; here -3 comes back untouched and
    // without an error.
    EXPECT_EQ(RunBody(plain, f[0]), std::vector<std::string>{});
    EXPECT_EQ(Scr_TestLog(), std::vector<std::string>{"-3"});
}

// The console command shows fields of the chosen actors and reports misuse.
TEST_F(ActorFieldsTest, AiCommandShowsValues)
{
    // Three different accuracies, so that the printed value as well as the number shows whose
    // field was read.
    axis_->accuracy = 0.25f;
    allies_->accuracy = 0.5f;
    dog_->accuracy = 0.75f;
    // Stored in milliseconds and shown in seconds, so 1500 prints as 1.5.
    axis_->iPacifistWait = 1500;
    axis_->goodShootPos[0] = 1;
    axis_->goodShootPos[2] = -2.5f;
    // A negative short and a byte above 127 show how the values are widened for printing: the
    // short keeps its sign, and the byte 200 must not turn into -56.
    axis_->chainFallback = -3;
    axis_->keepClaimedNode = 200;
    axis_->pFavoriteEnemy.setSentient(allies_->sentient);
    // The bias lives in the sentient and health in the entity, so showing them proves that the
    // command searches beyond the actor table and uses the matching record.
    axis_->sentient->iThreatBias = 40;
    axis_->ent->health = 75;
    axis_->moveMode = 3;
    G_SetConstString(&axis_->properName, "Bloggs");
    const std::string a = Num(axis_), b = Num(allies_), d = Num(dog_);
    struct Case
    {
        std::string words;
        std::string printed;
    };
    // A selector may be an entity number, targetname, classname, team or "all", and a leading "!"
    // inverts it. Field names ignore case but classnames do not: "ACTOR_test" chooses nobody. A
    // selector that matches no actor prints nothing and is not an error. In "list" the team is
    // padded to seven characters, and a targetname is added only where there is one.
    const std::vector<Case> cases = {
        {a + " accuracy", "ent " + a + ": accuracy = 0.25\n"},
        {a + " ACCURACY", "ent " + a + ": accuracy = 0.25\n"},
        {a + " pacifistwait", "ent " + a + ": pacifistwait = 1.5\n"},
        {a + " goodshootpos", "ent " + a + ": goodshootpos = 1 0 -2.5\n"},
        {a + " chainfallback", "ent " + a + ": chainfallback = -3\n"},
        {a + " keepclaimednode", "ent " + a + ": keepclaimednode = 200\n"},
        {a + " favoriteenemy", "ent " + a + ": favoriteenemy = " + b + " (targetname bob)\n"},
        {b + " favoriteenemy", "ent " + b + ": favoriteenemy = (null)\n"},
        {b + " throwbackgrenadekilledoriginalowner",
         "ent " + b + ": throwbackgrenadekilledoriginalowner = (null)\n"},
        {a + " name", "ent " + a + ": name = Bloggs\n"},
        {b + " name", "ent " + b + ": name = <undefined>\n"},
        {a + " movemode", "ent " + a + ": movemode = run\n"},
        {a + " groundtype", "ent " + a + ": groundtype = <undefined>\n"},
        {a + " chainnode", "ent " + a + ": chainnode = (null)\n"},
        {a + " threatbias", "ent " + a + ": threatbias = 40\n"},
        {a + " health", "ent " + a + ": health = 75\n"},
        {b + " targetname", "ent " + b + ": targetname = bob\n"},
        {"bob accuracy", "ent " + b + ": accuracy = 0.5\n"},
        {"!bob accuracy", "ent " + a + ": accuracy = 0.25\nent " + d + ": accuracy = 0.75\n"},
        {"actor_dog accuracy", "ent " + d + ": accuracy = 0.75\n"},
        {"ACTOR_test accuracy", ""},
        {"actor_test accuracy", "ent " + a + ": accuracy = 0.25\nent " + b + ": accuracy = 0.5\n"},
        {"!actor_test accuracy", "ent " + d + ": accuracy = 0.75\n"},
        {"allies accuracy", "ent " + b + ": accuracy = 0.5\n"},
        {"!axis accuracy", "ent " + b + ": accuracy = 0.5\n"},
        {"!" + a + " accuracy", "ent " + b + ": accuracy = 0.5\nent " + d + ": accuracy = 0.75\n"},
        {"axis list", "ent " + a + " (axis   ) actor_test              \nent " + d +
                          " (axis   ) actor_dog               \n"},
        {"all list", "ent " + a + " (axis   ) actor_test              \nent " + b +
                         " (allies ) actor_test               targetname bob\nent " + d +
                         " (axis   ) actor_dog               \n"},
        {"!all list", ""},
        {"neutral accuracy", ""},
        {"nobody accuracy", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Ai(c.words), c.printed) << c.words;
}

// Misuse prints the usage and an error, and changes nothing.
TEST_F(ActorFieldsTest, AiCommandReportsMisuse)
{
    const std::string a = Num(axis_);
    struct Case
    {
        std::string words;
        // Whether the usage must appear. It is expected for a wrong number of words or an unknown
        // field or entity, but not for a refused value.
        bool usage;
        std::string error; // the end of what is printed
    };
    // An oversized entity number saturates, hence 2147483647 in its message. A vector takes three
    // values and the other settable fields one. Unlike script, the console refuses out-of-range
    // numbers instead of clamping them: accuracy -1 is an error here, while script stores 0.
    const std::vector<Case> cases = {
        {"", true, ""},
        {a, true, ""},
        {a + " nosuchfield", true, "^1Error: nosuchfield is not an actor or entity field\n"},
        {"2000 accuracy", true, "^1Error: 2000 is not a valid entity number\n"},
        {"99999999999999999999 accuracy", true, "^1Error: 2147483647 is not a valid entity number\n"},
        {"0 accuracy", true, "^1Error: entity number 0 is not an actor\n"},
        {a + " goalpos 1 2 3", false, "^1Error: goalpos is read-only\n"},
        {a + " classname actor_x", false, "^1Error: classname is read-only\n"},
        {a + " accuracy 1 2", true, ""},
        {a + " goodshootpos 1 2", true, ""},
        {a + " pacifistwait", false, "ent " + a + ": pacifistwait = 0\n"},
        {a + " pacifistwait 1 2", true, ""},
        {a + " goalradius 1 2", true, ""},
        {a + " name fred", false, "cannot set from console\n"},
        {a + " favoriteenemy 2", false, "cannot set from console\n"},
        {a + " type 2", false, "^1Error: 2 is out of range for type\n"},
        {a + " accuracy -1", false, "^1Error: -1 is out of range for accuracy\n"},
        {a + " fovcosine 1.5", false, "^1Error: 1.5 is out of range for fovcosine\n"},
        {a + " grenadeweapon 3", false, "^1Error: 3 is out of range for grenadeweapon\n"},
        {a + " fixednode 2", false, "^1Error: 2 is out of range for fixednode\n"},
        {a + " goalradius -5", false, "^1Error: -5 is out of range for goalradius\n"},
    };
    for (const Case& c : cases)
    {
        const std::string printed = Ai(c.words);
        EXPECT_EQ(printed.find(Usage()) != std::string::npos, c.usage) << c.words << "\n" << printed;
        // Guards the subtraction below: if the output were shorter than the expected ending, the
        // unsigned start position would wrap and substr would throw.
        ASSERT_GE(printed.size(), c.error.size()) << c.words;
        // Only the ending is compared, since the usage may come before the error. For an empty
        // expected ending this always holds, and the usage flag is the real check.
        EXPECT_EQ(printed.substr(printed.size() - c.error.size()), c.error) << c.words << "\n" << printed;
    }
    // These fields were targets of the refused writes above and must still have their starting
    // values.
    EXPECT_EQ(axis_->species, AI_SPECIES_HUMAN);
    EXPECT_EQ(axis_->accuracy, 0.0f);
    EXPECT_EQ(axis_->fovDot, 0.0f);
    EXPECT_EQ(axis_->iGrenadeWeaponIndex, 0);
    EXPECT_EQ(axis_->fixedNode, 0);
    EXPECT_EQ(axis_->scriptGoal.radius, 0.0f);
    EXPECT_EQ(axis_->iPacifistWait, 0);
}

// The usage lists the fields of the three tables in order, each with its type word.
TEST_F(ActorFieldsTest, AiUsageListsTheFields)
{
    // The returned text is not used; the call just fills the console buffer that is read next.
    Ai("");
    // The whole ring: the console's last 100 lines, fewer than the usage has.
    std::string printed;
    // Starting at the current line and wrapping round gives the oldest line first. With the
    // current line at 3, the order is 3 up to the last slot, then 0, 1, 2.
    for (int i = 0; i < CONSOLE_BUFFER_LINES; ++i)
        printed += com_consoleBuffer[(com_consoleBufferCurLine + i) % CONSOLE_BUFFER_LINES];
    size_t at = 0;
    // Each search starts after the previous match, so the entries must appear in this order. A
    // string holding two lines also demands that they be neighbours, as where goalangle is
    // directly followed by threatbias.
    for (const std::string line :
         {"^5  lookforward         : vector\n", "^5  chainfallback       : short\n",
          "^5  name                : string\n^5  weapon              : string\n",
          "^5  grenade             : entnum\n", "^5  favoriteenemy       : sentient\n",
          "^5  allowpain           : byte\n", "^5  chainnode           : pathnode\n",
          "^5  throwbackgrenadekilledoriginalowner: entnum\n",
          "^5  goalangle           : vector\n"
          "^5  threatbias          : int\n",
          "^5  maxvisibledist      : float\n^5  health              : int\n",
          "^5  model               : string\n^5  takedamage          : byte\n"})
    {
        const size_t found = printed.find(line, at);
        // Must stop the test on a miss, because npos plus the line's length would wrap to a
        // meaningless position for the next search.
        ASSERT_NE(found, std::string::npos) << line << printed;
        at = found + line.size();
    }
    // The last match has to end exactly at the end of the text, so takedamage closes the list and
    // nothing is printed after it.
    EXPECT_EQ(at, printed.size());
}

// Console writes store the raw value by type, save the time and goal-radius conversions.
TEST_F(ActorFieldsTest, AiCommandSetsValues)
{
    const std::string a = Num(axis_), b = Num(allies_), d = Num(dog_);
    // A successful write prints nothing, so the empty string also shows that no error or usage
    // came out.
    EXPECT_EQ(Ai(a + " pacifistwait 1.5"), "");
    EXPECT_EQ(axis_->iPacifistWait, 1500);
    EXPECT_EQ(Ai(a + " pacifistwait"), "ent " + a + ": pacifistwait = 1.5\n");
    // The radius is raised to 4 as it is from script, but the height below is stored as given: 10
    // stays 10, where script would make it 80.
    EXPECT_EQ(Ai(a + " goalradius 2"), "");
    EXPECT_EQ(axis_->scriptGoal.radius, 4.0f);
    EXPECT_EQ(Ai(a + " goalheight 10"), "");
    EXPECT_EQ(axis_->scriptGoal.height, 10.0f);
    EXPECT_EQ(Ai(a + " goodshootpos 1 2 3"), "");
    EXPECT_EQ(axis_->goodShootPos[1], 2.0f);
    // Cut to 16 bits as in script, 70000 - 65536 = 4464; the byte below keeps 258 - 256 = 2.
    EXPECT_EQ(Ai(a + " chainfallback 70000"), "");
    EXPECT_EQ(axis_->chainFallback, 4464);
    EXPECT_EQ(Ai(a + " keepclaimednode 258"), "");
    EXPECT_EQ(axis_->keepClaimedNode, 2);
    // From the console the type is given as a number, not as the word "dog" that script uses.
    EXPECT_EQ(Ai(a + " type 1"), "");
    EXPECT_EQ(axis_->species, AI_SPECIES_DOG);
    EXPECT_EQ(Ai(a + " fovcosine 0.5"), "");
    EXPECT_EQ(axis_->fovDot, 0.5f);
    EXPECT_EQ(Ai(a + " ignoreall 3"), "");
    // Doubling tells the stored 3 from a value reduced to 1: the first gives 6, the second would
    // give 2.
    EXPECT_EQ(axis_->sentient->bIgnoreAll ? 2 * axis_->sentient->bIgnoreAll : 0, 6);
    EXPECT_EQ(Ai(a + " nododgemove 5"), "");
    EXPECT_EQ(axis_->noDodgeMove ? 2 * axis_->noDodgeMove : 0, 10);
    EXPECT_EQ(Ai(a + " health 12"), "");
    EXPECT_EQ(axis_->ent->health, 12);

    // "!" with a value sets every other actor.
    EXPECT_EQ(Ai("!" + a + " accuracy 0.5"), "");
    // The excluded actor keeps its starting accuracy, while both others take the value.
    EXPECT_EQ(axis_->accuracy, 0.0f);
    EXPECT_EQ(allies_->accuracy, 0.5f);
    EXPECT_EQ(dog_->accuracy, 0.5f);
}

// "delete" hands the chosen actors' entities to the delayed free (the level's delete callback).
TEST_F(ActorFieldsTest, AiDeleteUsesTheDelayedFree)
{
    // A stand-alone callback that just records its self, so the log shows which entities were
    // handed over and in what order.
    const std::vector<int> f = LoadBodies({"record(\"deleted\", self);"});
    g_scr_data.delete_ = f[0];
    // The command does not go through RunBody, so the log is emptied by hand to hold the
    // callback's records alone.
    Scr_TestLog().clear();
    EXPECT_EQ(Ai("axis delete"), "");
    // The extra parentheses keep the comma between the two strings from splitting the macro's
    // arguments.
    EXPECT_EQ(Scr_TestLog(),
              (std::vector<std::string>{"deleted ent " + Num(axis_), "deleted ent " + Num(dog_)}));
    // The callback here frees nothing, so an entity still in use shows that the command itself did
    // not free it directly.
    EXPECT_TRUE(axis_->ent->r.inuse);
}
} // namespace
