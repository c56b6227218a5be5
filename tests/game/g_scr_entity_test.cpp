// Entities as script objects and the lookups by key: "getent" and "getentarray" called from a level
// script with their errors, references of the wrong class, a freed entity's script object, and a freed
// HUD element's "death".
#include "g_script_fixture.h"

#include "game_script/scr_const.h"

namespace
{
// "entof"(value): logs the entity that Scr_GetEntity reads from the value.
void EntOf()
{
    // The parameter is read before anything is logged. When the read raises a script error, as for
    // a HUD element reference, the call ends there and neither branch of the next line adds to the
    // log.
    const gentity_s* ent = Scr_GetEntity(0);
    Scr_TestLog().push_back(ent ? "ent " + std::to_string(ent->s.number) : "null");
}

class GScrEntityTest : public GameScriptTest
{
  protected:
    void SetUp() override
    {
        // Added after the base setup and before any test body runs, so that each script loaded by
        // these tests can name "entof".
        GameScriptTest::SetUp();
        GScrTest_Builtins().push_back({"entof", EntOf});
    }
};

TEST_F(GScrEntityTest, GetEntFindsTheOneEntityWithTheValue)
{
    // The trailing numbers are the entity numbers that the log prints. They start at 1 because
    // entity 0 is already in use as the entity the script runs on.
    Spawn("script_origin", "door");   // 1
    Spawn("script_origin", "twin");   // 2
    Spawn("script_origin", "twin");   // 3
    Spawn("info_player", "player");   // 4
    Spawn("info_player", "player");   // 5
    Spawn("script_origin", "player"); // 6
    // An error ends only the call that raised it: its result is undefined, the enclosing record
    // still logs it, and main goes on to the next line. So eight lookups give eight entries before
    // "end", whether they fail or not.
    RunLevel("main()\n"
             "{\n"
             "  record(getent(\"none\", \"targetname\"));\n"
             "  record(getent(\"door\", \"targetname\"));\n"
             "  record(getent(\"script_origin\", \"classname\"));\n"
             "  record(getent(\"twin\", \"targetname\"));\n"
             "  record(getent(\"player\", \"targetname\"));\n"
             "  record(getent(\"door\", \"nosuchkey\"));\n"
             "  record(getent(\"door\", \"health\"));\n"
             "  record(getent(\"door\"));\n"
             "  record(\"end\");\n"
             "}\n",
             &g_entities[0]);
    // Entities 4, 5 and 6 all have the target name "player", and the answer is 5, the second
    // match. The two "twin" entities give an error instead. "none" finds nothing and is silent
    // too, so undefined alone does not tell a missing entity from a failed call.
    EXPECT_EQ(Scr_TestLog(),
              std::vector<std::string>({"undefined", "ent 1", "undefined", "undefined", "ent 5", "undefined",
                                        "undefined", "undefined", "end"}));
    // A second "player" ends the walk at once without an error; a key that names no field is no error.
    EXPECT_EQ(RuntimeErrors(),
              std::vector<std::string>({"getent used with more than one entity",
                                        "getent used with more than one entity",
                                        "key is not internally a string", "illegal call to getent()\n"}));
}

// Logs an array as its size, then its elements.
constexpr const char* kShow = "show(a)\n"
                              "{\n"
                              "  record(\"size\", a.size);\n"
                              "  for (i = 0; i < a.size; i++)\n"
                              "    record(a[i]);\n"
                              "}\n";

TEST_F(GScrEntityTest, GetEntArrayListsTheEntitiesWithTheValueInNumberOrder)
{
    Spawn("script_origin", "twin");                   // 1
    gentity_s* gone = Spawn("script_origin", "twin"); // 2
    Spawn("script_origin", "door");                   // 3
    Spawn("script_origin", "twin");                   // 4
    // Freed before the script runs, this leaves a hole at number 2 between two live twins. The
    // lists must step over it and still reach entity 4.
    G_FreeEntity(gone);
    // The helper's source goes in front of main, so both are compiled as one script and main can
    // call show.
    RunLevel(std::string(kShow) + "main()\n"
                                  "{\n"
                                  "  show(getentarray(\"twin\", \"targetname\"));\n"
                                  "  show(getentarray(\"none\", \"targetname\"));\n"
                                  "  show(getentarray());\n"
                                  "}\n",
             &g_entities[0]);
    // The "twin" list holds 1 and 4 without the freed 2. No match gives an array of size 0, not
    // undefined, so a script can loop over it unchecked. Without arguments the list has each
    // entity in use: 0, 1, 3 and 4.
    EXPECT_EQ(Scr_TestLog(), std::vector<std::string>({"size 2", "ent 1", "ent 4", "size 0", "size 4",
                                                       "ent 0", "ent 1", "ent 3", "ent 4"}));
    EXPECT_TRUE(RuntimeErrors().empty()) << PrintHistory();
}

TEST_F(GScrEntityTest, ThePlayerIsListedByClassOnlyOnceConnected)
{
    Spawn("player"); // an entity that only claims the class
    // Loaded once and run twice, so the connection state is the only thing that differs between
    // the two results. The second call spells the key with capitals to show that case does not
    // matter.
    const std::vector<int> f =
        LoadLevel(std::string(kShow) + "main()\n"
                                       "{\n"
                                       "  show(getentarray(\"player\", \"classname\"));\n"
                                       "  show(getentarray(\"player\", \"ClassName\"));\n"
                                       "}\n");
    RunOn(&g_entities[0], f[0]);
    EXPECT_EQ(Scr_TestLog(), std::vector<std::string>({"size 0", "size 0"}));

    // Entity 0 is listed from here on. The spawned entity 1 has the class name as well but stays
    // out of both lists, which keep size 1.
    client_.sess.connected = CON_CONNECTED;
    // The log grows over runs; without this the two "size 0" entries would still stand in front of
    // the new ones.
    Scr_TestLog().clear();
    RunOn(&g_entities[0], f[0]);
    EXPECT_EQ(Scr_TestLog(), std::vector<std::string>({"size 1", "ent 0", "size 1", "ent 0"}));
}

TEST_F(GScrEntityTest, KeysOfNoFieldOrOfAClassTableOrNotAStringAreRefused)
{
    Spawn("script_origin", "door");
    // "accuracy" has to be registered during the load, through the callback. Its offset carries
    // the actor flag, which makes it a known key that is still not a field of the plain entity
    // table.
    const int main =
        LoadLevel(std::string(kShow) + "main()\n"
                                       "{\n"
                                       "  record(getentarray(\"door\", \"nosuchkey\"));\n"
                                       "  record(getentarray(\"door\", \"accuracy\"));\n"
                                       "  record(getent(\"door\", \"accuracy\"));\n"
                                       "  record(getentarray(\"door\", \"origin\"));\n"
                                       "  record(\"end\");\n"
                                       "}\n",
                  {"main"},
                  // An actor field, as the actor code declares it.
                  [] { Scr_AddClassField(CLASS_NUM_ENTITY, "accuracy", ENTFIELD_ACTOR | 4, SV); })[0];
    // Drops what loading printed, so that the error list below holds the messages of this run
    // alone.
    ClearPrintHistory();
    RunOn(&g_entities[0], main);
    EXPECT_EQ(Scr_TestLog(),
              std::vector<std::string>({"undefined", "undefined", "undefined", "undefined", "end"}));
    // One message for each of the four lookups, in call order. getentarray names the key it
    // refuses, while getent's message for "accuracy" does not. An unknown key is an error here,
    // though getent answers it with a silent undefined. "origin" is a real field but holds a
    // vector.
    EXPECT_EQ(RuntimeErrors(),
              std::vector<std::string>({"key 'nosuchkey' does not internally belong to entities",
                                        "key 'accuracy' does not internally belong to generic entities",
                                        "key does not internally belong to generic entities",
                                        "key is not internally a string"}));
}

TEST_F(GScrEntityTest, AReferenceOfAnotherClassIsNotAnEntity)
{
    RunLevel("main()\n"
             "{\n"
             "  entof(self);\n"
             "  entof(hud(3));\n"
             "  record(\"end\");\n"
             "}\n",
             &g_entities[0]);
    // The HUD element leaves no entry, not even "null", and main still reaches its last line.
    EXPECT_EQ(Scr_TestLog(), std::vector<std::string>({"ent 0", "end"}));
    EXPECT_EQ(RuntimeErrors(), std::vector<std::string>({"not an entity"}));
}

// A freed slot's next entity is a new script object: nothing a script left on the old one shows.
TEST_F(GScrEntityTest, AFreedEntityTakesItsScriptObjectAlong)
{
    gentity_s* ent = Spawn("script_origin", "crate");
    // mark leaves two traces: a field on the entity's own script object, and a reference to that
    // object held by level, which outlives the entity.
    const std::vector<int> f = LoadLevel("mark()\n"
                                         "{\n"
                                         "  level.old = self;\n"
                                         "  self.mark = \"old\";\n"
                                         "}\n"
                                         "look()\n"
                                         "{\n"
                                         "  record(self.mark, level.old);\n"
                                         "}\n",
                                         {"mark", "look"});
    RunOn(ent, f[0]);
    // A reference of the test's own keeps the string alive to count its references.
    const unsigned int crate = SL_GetString("crate", 0, SV);
    // Taken while the entity still holds its target name, so the count includes the entity's
    // reference and the test's. The free must lower it by exactly one.
    const unsigned int refs = RefString_RefCount(GetRefString(SV, crate));
    G_FreeEntity(ent);
    EXPECT_EQ(RefString_RefCount(GetRefString(SV, crate)), refs - 1) << "the target name is released";
    gentity_s* next = Spawn("script_origin");
    // The new entity has to land in the same slot, or the checks that follow would say nothing
    // about reuse.
    ASSERT_EQ(next, ent);
    RunOn(next, f[1]);
    // The new object has no "mark", and level.old stays a removed entity although its slot is in
    // use again.
    EXPECT_EQ(Scr_TestLog(), std::vector<std::string>({"undefined removed entity"}));
    EXPECT_EQ(Scr_TestCheckStore(SV), "");
    // Gives back the reference that SL_GetString took above.
    SL_RemoveRefToString(SV, crate);
}

TEST_F(GScrEntityTest, AFreedHudElementWakesItsDeathWaitersFirst)
{
    // Set before the element is freed, so that the notify and the script's waittill meet on the
    // same string.
    scr_const.death = static_cast<unsigned short>(SL_GetString("death", 0, SV));
    // waitdeath runs as a thread of its own, so main can return while the wait goes on. hud(2) is
    // the element g_hudelems[2] that is freed below.
    const std::vector<int> f = LoadLevel("main()\n"
                                         "{\n"
                                         "  thread waitdeath(hud(2));\n"
                                         "}\n"
                                         "waitdeath(h)\n"
                                         "{\n"
                                         "  h waittill(\"death\");\n"
                                         "  record(\"dead\", h);\n"
                                         "}\n",
                                         {"main"});
    RunOn(&g_entities[0], f[0]);
    // Nothing logged yet shows that the thread is waiting and has not run past the waittill.
    EXPECT_TRUE(Scr_TestLog().empty());
    Scr_FreeHudElem(&g_hudelems[2]);
    Scr_IncTime(SV);
    // The waiter was woken, not ended with the object; it runs once the object is gone.
    EXPECT_EQ(Scr_TestLog(), std::vector<std::string>({"dead removed entity"}));
    // scr_const is global and outlives the test, so the reference is released and the field zeroed
    // to leave no stale string number to later tests.
    SL_RemoveRefToString(SV, scr_const.death);
    scr_const.death = 0;
}
} // namespace
