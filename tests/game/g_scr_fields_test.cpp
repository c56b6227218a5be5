// Entity fields from level scripts: read-only fields refused, strings cleared by undefined, assignments
// through the setters and the generic store, the typed conversions of the narrow, flag and yaw-only
// members, the object classes' dispatch, and level-editor fields as dynamic entity fields.
#include "g_script_fixture.h"

#include "game/g_configstring_index.h"
#include "script/scr_fields.h"
#include "server/server.h"

#include <cstdint>

namespace
{
// A record of the members the entity table has none of, set and read through "setfield"(value, member)
// and "getfield"(member).
struct TestRecord
{
    // Narrower than a script integer, as is the byte below, so larger values lose their high bits
    // on the way in.
    int16_t shortValue;
    uint8_t byteValue;
    // Holds more bits than the "flags" member covers, which lets a test watch the bits that do not
    // belong to it.
    int32_t flags;
    // A single float that scripts see as a whole vector: only the middle component is stored, and
    // the other two read back as 0.
    float yaw;
    gentity_s* entity;
};
TestRecord g_record;

// One row of a field table: the type picks the conversion, the offset picks the place in
// TestRecord, and the bits matter to the flag type alone.
struct TestMember
{
    const char* name;
    fieldtype_t type;
    int ofs;
    unsigned int whichbits;
};
// The mask 0x12 has two bits, 0x10 and 0x02, so a test can tell whether a flag member is set as a
// whole or bit by bit.
const TestMember g_members[] = {
    {"short", F_SHORT, offsetof(TestRecord, shortValue), 0},
    {"byte", F_BYTE, offsetof(TestRecord, byteValue), 0},
    {"flags", F_BITFLAG, offsetof(TestRecord, flags), 0x12},
    {"yaw", F_VECTORHACK, offsetof(TestRecord, yaw), 0},
    {"entity", F_ENTITY, offsetof(TestRecord, entity), 0},
};

// Finds the member named by the script parameter at this index. An unknown name fails the test but
// still returns the first row, since the callers need a valid reference to go on with.
const TestMember& Member(unsigned int index)
{
    const std::string name = Scr_GetString(index, SCRIPTINSTANCE_SERVER);
    for (const TestMember& m : g_members)
        if (name == m.name)
            return m;
    ADD_FAILURE() << "no member " << name;
    return g_members[0];
}

void SetField()
{
    // The name is parameter 1 because the value has to be parameter 0: Scr_SetGenericField is
    // given no index and fetches the value itself.
    const TestMember& m = Member(1);
    Scr_SetGenericField(reinterpret_cast<unsigned char*>(&g_record), m.type, m.ofs, SCRIPTINSTANCE_SERVER,
                        m.whichbits);
}

void GetField()
{
    // With no value to pass, the name comes first here. Scr_GetGenericField hands the converted
    // member back as the builtin's result.
    const TestMember& m = Member(0);
    Scr_GetGenericField(reinterpret_cast<unsigned char*>(&g_record), m.type, m.ofs, SCRIPTINSTANCE_SERVER,
                        m.whichbits);
}

class GScrFieldsTest : public GameScriptTest
{
  protected:
    void SetUp() override
    {
        GameScriptTest::SetUp();
        GScrTest_Builtins().push_back({"setfield", SetField});
        GScrTest_Builtins().push_back({"getfield", GetField});
        // The record is a global shared by the tests, so it is zeroed for each one. Otherwise
        // flags or an entity pointer would carry over from the test before.
        g_record = {};
    }
};

TEST_F(GScrFieldsTest, ReadOnlyFieldsRefuseAssignmentAndKeepTheirValues)
{
    gentity_s* ent = Spawn("script_origin");
    // Set from C++ since scripts cannot write these fields. The values differ from those the
    // script tries, 5 against 1 and 700 against 2, so an assignment that got through would show.
    ent->spawnflags = 5;
    ent->birthTime = 700;
    RunLevel("main()\n"
             "{\n"
             "  self.classname = \"x\";\n"
             "  self.spawnflags = 1;\n"
             "  self.birthtime = 2;\n"
             "  self.activator = self;\n"
             "  record(self.classname, self.spawnflags, self.birthtime, self.activator);\n"
             "}\n",
             ent);
    EXPECT_EQ(Scr_TestLog(), std::vector<std::string>({"script_origin 5 700 undefined"}));
    // Four equal messages, one for each refused assignment. The script runs on after each of them
    // and reaches its record line.
    EXPECT_EQ(RuntimeErrors(), std::vector<std::string>(4, "Tried to set a read only entity field"));
    EXPECT_STREQ(SL_ConvertToString(ent->classname, SV), "script_origin");
    EXPECT_EQ(ent->activator, nullptr);
}

TEST_F(GScrFieldsTest, StringFieldsTakeAnyTextAndUndefinedClearsThem)
{
    gentity_s* ent = Spawn("script_origin");
    RunLevel("main()\n"
             "{\n"
             "  self.targetname = \"door\";\n"
             "  record(self.targetname);\n"
             "  self.targetname = undefined;\n"
             "  record(self.targetname);\n"
             "  self.target = 7;\n"
             "  record(self.target);\n"
             "}\n",
             ent);
    // The integer 7 is stored as the text "7", so a string field accepts a number without an
    // error.
    EXPECT_EQ(Scr_TestLog(), std::vector<std::string>({"door", "undefined", "7"}));
    // String members hold string numbers, and 0 stands for no string; that is what undefined
    // stores and what reads back as undefined.
    EXPECT_EQ(ent->targetname, 0);
    EXPECT_STREQ(SL_ConvertToString(ent->target, SV), "7");
    EXPECT_TRUE(RuntimeErrors().empty()) << PrintHistory();
}

// Fields of every generic kind, written and read by a running level script, with the members they land in.
TEST_F(GScrFieldsTest, ARunningScriptWritesAndReadsTheEntityMembers)
{
    gentity_s* ent = Spawn("script_model");
    gentity_s* other = Spawn("trigger_use");
    // The activator is read-only to scripts, so it is set here and the script only reads it. The
    // second spawn has number 2, hence "ent 2" in the log.
    ent->activator = other;
    ent->model = 3;
    // The model member is an index. Its name comes from the config string at that index past
    // CS_MODELS, so model 3 reads as "tree".
    SV_SetConfigstring(CS_MODELS + 3, "tree");
    RunLevel("main()\n"
             "{\n"
             "  self.count = 3;\n"
             "  self.dmg = 2;\n"
             "  self.anglelerprate = 90.5;\n"
             "  self.origin = (1, 2, 3);\n"
             "  self.angles = (0, 45, 0);\n"
             "  self.health = 50;\n"
             "  self.script_noteworthy = \"n\";\n"
             "  record(self.count, self.dmg, self.anglelerprate, self.health, self.maxhealth);\n"
             "  record(self.origin, self.angles, self.script_noteworthy, self.activator, self.model);\n"
             "}\n",
             ent);
    // maxhealth reads 50 although the script never assigns it, because assigning health sets both.
    EXPECT_EQ(Scr_TestLog(),
              std::vector<std::string>({"3 2 90.5 50 50", "(1, 2, 3) (0, 45, 0) n ent 2 tree"}));
    EXPECT_TRUE(RuntimeErrors().empty()) << PrintHistory();
    // The members are checked directly as well, since a log that only echoes the script's own
    // values would not show where they were stored. The script name can differ from the member's,
    // as with dmg and damage.
    EXPECT_EQ(ent->count, 3);
    EXPECT_EQ(ent->damage, 2);
    EXPECT_EQ(ent->angleLerpRate, 90.5f);
    EXPECT_EQ(ent->r.currentOrigin[2], 3.0f);
    EXPECT_EQ(ent->s.lerp.pos.trBase[1], 2.0f) << "origin goes through its setter";
    EXPECT_EQ(ent->r.currentAngles[1], 45.0f);
    EXPECT_EQ(ent->maxHealth, 50) << "health goes through its setter";
}

TEST_F(GScrFieldsTest, NarrowMembersWrapAndFlagAndYawMembersKeepTheirShape)
{
    // This bit lies outside the member's mask of 0x12 and must survive both setting and clearing.
    g_record.flags = 0x100;
    gentity_s* ent = Spawn("script_origin");
    const std::vector<int> f = LoadLevel("main()\n"
                                         "{\n"
                                         "  setfield(70000, \"short\");\n"
                                         "  record(getfield(\"short\"));\n"
                                         "  setfield(40000, \"short\");\n"
                                         "  record(getfield(\"short\"));\n"
                                         "  setfield(300, \"byte\");\n"
                                         "  record(getfield(\"byte\"));\n"
                                         "  setfield(-1, \"byte\");\n"
                                         "  record(getfield(\"byte\"));\n"
                                         "  setfield(5, \"flags\");\n"
                                         "  record(getfield(\"flags\"));\n"
                                         "  setfield((10, 20, 30), \"yaw\");\n"
                                         "  record(getfield(\"yaw\"));\n"
                                         "}\n"
                                         "clear()\n"
                                         "{\n"
                                         "  setfield(0, \"flags\");\n"
                                         "  record(getfield(\"flags\"));\n"
                                         "}\n",
                                         {"main", "clear"});
    RunOn(ent, f[0]);
    // 70000 - 65536 is 4464, and 40000 - 65536 is -25536, as the short is signed. The byte is not:
    // 300 - 256 is 44, and -1 becomes 255. The flag member reads as 1 whatever nonzero value was
    // written, here 5. The yaw keeps 20 out of (10, 20, 30).
    EXPECT_EQ(Scr_TestLog(), std::vector<std::string>({"4464", "-25536", "44", "255", "1", "(0, 20, 0)"}));
    EXPECT_EQ(g_record.shortValue, -25536);
    EXPECT_EQ(g_record.byteValue, 255);
    // 0x100 with 0x12 added is 0x112. The 5 counts only as nonzero; its own bits are not copied.
    EXPECT_EQ(g_record.flags, 0x112) << "exactly the field's bits are set";
    EXPECT_EQ(g_record.yaw, 20.0f);

    Scr_TestLog().clear();
    // Runs on the record as main left it, with the flags at 0x112, so there is something to clear.
    RunOn(ent, f[1]);
    EXPECT_EQ(Scr_TestLog(), std::vector<std::string>({"0"}));
    EXPECT_EQ(g_record.flags, 0x100) << "clearing leaves the other bits";
}

// An entity member takes an entity, and nothing for undefined or a reference of another class.
TEST_F(GScrFieldsTest, AnEntityMemberTakesOnlyEntities)
{
    gentity_s* ent = Spawn("script_origin");
    const std::vector<int> f = LoadLevel("main()\n"
                                         "{\n"
                                         "  setfield(self, \"entity\");\n"
                                         "  record(getfield(\"entity\"));\n"
                                         "}\n"
                                         "undefinedvalue()\n"
                                         "{\n"
                                         "  setfield(undefined, \"entity\");\n"
                                         "  record(getfield(\"entity\"));\n"
                                         "}\n"
                                         "hudvalue()\n"
                                         "{\n"
                                         "  setfield(hud(3), \"entity\");\n"
                                         "  record(getfield(\"entity\"));\n"
                                         "}\n",
                                         {"main", "undefinedvalue", "hudvalue"});
    // Load messages would otherwise count against the check at the end that no run raised an
    // error.
    ClearPrintHistory();
    RunOn(ent, f[0]);
    EXPECT_EQ(Scr_TestLog(), std::vector<std::string>({"ent 1"}));
    EXPECT_EQ(g_record.entity, ent);
    // Indices into f: 1 is undefinedvalue and 2 is hudvalue, in the order of the names given to
    // LoadLevel.
    for (int i : {1, 2})
    {
        SCOPED_TRACE(i);
        // Filled again before each run, so that the null found afterwards comes from this
        // assignment and not from the previous pass.
        g_record.entity = ent;
        Scr_TestLog().clear();
        RunOn(ent, f[i]);
        EXPECT_EQ(Scr_TestLog(), std::vector<std::string>({"undefined"}));
        EXPECT_EQ(g_record.entity, nullptr);
    }
    // A reference of the wrong class is stored as null without a message, whereas Scr_GetEntity
    // raises "not an entity" for the same HUD element.
    EXPECT_TRUE(RuntimeErrors().empty()) << PrintHistory();
}

// The script system's assignment to an engine field, as a script statement makes it; whether the game
// took the value. Outside the interpreter a script error returns with its message pending.
class GScrObjectFieldTest : public GameScriptTest
{
  protected:
    void SetUp() override
    {
        GameScriptTest::SetUp();
        gScrVarPub[SV].evaluate = true;
        // Starts with no message pending, so the first error text a test takes is its own.
        Scr_ClearErrorMessage(SV);
    }
    void TearDown() override
    {
        // Both script system changes are undone before the base class tears down.
        gScrVarPub[SV].evaluate = false;
        Scr_ClearErrorMessage(SV);
        GameScriptTest::TearDown();
    }
    // Makes one integer assignment to the field and tells whether the game took it. False means
    // the field is not the game's and is left to the script object; true can also come with an
    // error, as for a read-only node.
    static bool Assign(unsigned int classnum, int entnum, int offset, int value)
    {
        VariableValue v;
        v.type = VAR_INT;
        v.u.intValue = value;
        // The stack top is put back after the call, so whatever the assignment leaves on the
        // script stack cannot pile up from one case to the next.
        VariableValue* const top = gScrVmPub[SV].top;
        const bool taken = SetEntityFieldValue(SV, classnum, entnum, 0, offset, &v);
        gScrVmPub[SV].top = top;
        return taken;
    }
    static std::string TakeScriptError()
    {
        // The text is copied before the message is cleared. A null message, meaning no error,
        // becomes an empty string that compares equal to the table's "".
        std::string text = gScrVarPub[SV].error_message ? gScrVarPub[SV].error_message : "";
        Scr_ClearErrorMessage(SV);
        return text;
    }
};

TEST_F(GScrObjectFieldTest, EachClassTakesOrRefusesTheValue)
{
    gentity_s* ent = Spawn("script_origin");
    // The flag in an entity offset names the record the field belongs to. The same client offset
    // is refused for entity 1 and taken for entity 0, the player. The last row uses a class number
    // with no handler of its own: its value counts as taken and raises no error.
    const struct
    {
        unsigned int classnum;
        int entnum;
        int offset;
        bool taken;
        const char* error;
    } cases[] = {
        {CLASS_NUM_ENTITY, 1, 6, true, ""}, // count
        // The entity has no actor, sentient, client or vehicle record; such fields stay with the script.
        {CLASS_NUM_ENTITY, 1, ENTFIELD_ACTOR | 1, false, ""},
        {CLASS_NUM_ENTITY, 1, ENTFIELD_SENTIENT | 1, false, ""},
        {CLASS_NUM_ENTITY, 1, ENTFIELD_CLIENT | 1, false, ""},
        {CLASS_NUM_ENTITY, 1, ENTFIELD_VEHICLE | 1, false, ""},
        // The player's client record takes its own fields.
        {CLASS_NUM_ENTITY, 0, ENTFIELD_CLIENT | 1, true, ""},
        {CLASS_NUM_HUDELEM, 1, 1, true, ""},
        {CLASS_NUM_PATHNODE, 1, 1, true, "pathnode property 'target' is read-only"},
        {CLASS_NUM_VEHICLENODE, 1, 1, true, "vehicle node is read-only"},
        {7, 1, 1, true, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.classnum) + " " + std::to_string(c.entnum) + " " +
                     std::to_string(c.offset));
        EXPECT_EQ(Assign(c.classnum, c.entnum, c.offset, 9), c.taken);
        // Taken for every case, even where none is expected, because this call also clears the
        // message for the next case.
        EXPECT_EQ(TakeScriptError(), c.error);
    }
    // The first case wrote the 9, and the refused cases on the same entity did not disturb it.
    EXPECT_EQ(ent->count, 9);
}

TEST_F(GScrFieldsTest, LevelEditorFieldsBecomeDynamicEntityFields)
{
    // Each line gives a type and a field name. The file has to exist before LoadLevel, whose
    // callback declares the fields from it.
    AddFiles({{"morvel/keys.txt", "int speed\nstring script_flag"}});
    gentity_s* ent = Spawn("script_origin");
    const int main = LoadLevel("main()\n{\n  record(self.speed);\n}\n", {"main"}, GScr_AddFieldsForMorvel)[0];
    // -1 is no value the test expects, so the type check below passes only if the lookup filled it
    // in.
    int type = -1;
    const unsigned int speed = Scr_FindField("speed", &type, SV);
    // 0 means the field was not declared, and the steps after this need a real field number.
    ASSERT_NE(speed, 0u);
    EXPECT_EQ(type, VAR_INT);
    // The value goes onto the script stack first, and GScr_SetDynamicEntityField takes it from
    // there as the field's new value. The script then reads it as a plain self.speed.
    Scr_AddInt(12, SV);
    GScr_SetDynamicEntityField(ent, speed);
    RunOn(ent, main);
    EXPECT_EQ(Scr_TestLog(), std::vector<std::string>({"12"}));
}
} // namespace
