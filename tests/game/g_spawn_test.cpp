// Spawning the map: the world's errors, configuration strings and sun; key and class-name case rules;
// the classes spawned, skipped or freed at once; map keys as entity fields and as script variables;
// script structs; script spawning; destructible ids; copying a spawner's fields; the weapon registry the
// level start fills.
#include "tests/game/g_spawn_fixture.h"

#include "game/g_configstring_index.h"
#include "game/g_frame_services.h"
#include "game/g_items.h"
#include "game_physics/destructible.h"

#include "bgame/bg_weapons_def.h"
#include "core/com_config.h"

#include <cmath>

namespace
{
// The expected ERR_DROP messages in this file start with this prefix. The comparison covers the
// whole message, so it is added where the check is made and the tables hold only the readable
// part.
const std::string kPlain = "\x15";

// The text with nothing but a comment fails before any class is looked at, and a block without a
// class fails just as one of another class does. The world's class is accepted in any case, unlike
// the other class names, which the test of keys and class names below shows must match exactly.
TEST_F(SpawnTest, TheWorldMustComeFirstAndTheTextMustHoldABlock)
{
    struct Case
    {
        const char* what;
        const char* text;
        const char* error; // null: spawns
    } cases[] = {
        {"no block", "  // nothing\n", "SpawnEntities: no entities"},
        {"another class first", "{ \"classname\" \"info_notnull\" }\n{ \"classname\" \"worldspawn\" }",
         "SP_worldspawn: The first entity isn't 'worldspawn'"},
        {"no class", "{ \"message\" \"x\" }", "SP_worldspawn: The first entity isn't 'worldspawn'"},
        {"the world's class in any case", "{ \"classname\" \"WorldSpawn\" }", nullptr},
    };
    // The cases share one level. Attach replaces the text and puts the parse point back at its
    // start, so a case that stopped on an error does not leave the next one reading from the
    // middle.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Attach(c.text);
        // The error is caught and handed back as a value, so the loop can go on to the next case.
        // For the row with a null error, raised must be false.
        const CaughtComError caught = CatchComError([] { G_SpawnEntitiesFromString(); });
        EXPECT_EQ(caught.raised, c.error != nullptr);
        if (c.error)
        {
            EXPECT_EQ(caught.code, ERR_DROP);
            EXPECT_EQ(caught.message, kPlain + c.error);
        }
    }
}

TEST_F(SpawnTest, TheWorldSetsItsConfigurationStringsGravityAndCompass)
{
    Attach("{ \"classname\" \"worldspawn\" \"ambienttrack\" \"Amb_Forest\" \"message\" \"Ulvaren Pass\"\n"
           "  \"gravity\" \"600\" \"northyaw\" \"90\" }");
    G_SpawnEntitiesFromString();
    EXPECT_EQ(Configstring(CS_GAME_VERSION), "brv-sp");
    EXPECT_EQ(Configstring(CS_AMBIENT), "n\\amb_forest") << "the store keeps this range lower-case";
    EXPECT_EQ(Configstring(CS_MESSAGE), "Ulvaren Pass");
    EXPECT_EQ(g_gravity->current.value, 600.0f);
    EXPECT_EQ(Configstring(CS_NORTH_YAW), "90");
    // A yaw of 90 degrees gives (cos 90, sin 90) = (0, 1). The cosine does not come out as exactly
    // 0 in floating point, hence the tolerance.
    EXPECT_NEAR(level.compassNorth[0], 0.0f, 1e-6f);
    EXPECT_NEAR(level.compassNorth[1], 1.0f, 1e-6f);

    // The world has a fixed slot of its own and does not take the first free one.
    const gentity_s& world = g_entities[ENTITYNUM_WORLD];
    EXPECT_EQ(world.s.number, ENTITYNUM_WORLD);
    EXPECT_EQ(world.r.inuse, 1);
    EXPECT_EQ(Classname(&world), "worldspawn");

    // Without the keys: no track, no message, the default gravity and north along x.
    SV_SetConfigstring(CS_NORTH_YAW, "45");
    // Like the yaw of 45 above, 100 is neither the value of the first spawn nor the default. The
    // checks below pass only if the second spawn writes the defaults itself and does not merely
    // leave missing keys alone.
    Dvar_SetFloat(g_gravity, 100.0f);
    Attach("{ \"classname\" \"worldspawn\" }");
    G_SpawnEntitiesFromString();
    EXPECT_EQ(Configstring(CS_AMBIENT), "");
    EXPECT_EQ(Configstring(CS_MESSAGE), "");
    EXPECT_EQ(g_gravity->current.value, 800.0f);
    EXPECT_EQ(Configstring(CS_NORTH_YAW), "0");
    EXPECT_EQ(level.compassNorth[0], 1.0f);
    EXPECT_EQ(level.compassNorth[1], 0.0f);
}

// The colour is divided by its largest component and multiplied by (1 - diffuseFraction) x
// (sunLight - ambient), a product that does not go below 0. With sunLight 0.5 and ambient 1 the
// difference is -0.5, and the result is black.
TEST_F(SpawnTest, TheSunColourIsNormalizedAndScaledByTheDirectLight)
{
    struct Case
    {
        const char* keys;
        // A black sunColor has no largest component to divide by and counts as white: with
        // sunLight 2 and neither ambient nor diffuseFraction given, the result is 2 2 2.
        float color[3];
        // The forward vector of the sunDirection angles, given as pitch, yaw, roll: "0 90 0"
        // points along y, and a pitch of -90 points straight up. Without the key it is the x axis.
        float direction[3];
    } cases[] = {
        {"", {1, 1, 1}, {1, 0, 0}},
        // (1 - 0.5) x (3 - 1) = 1 times the colour divided by 2.
        {"\"sunColor\" \"2 1 0.5\" \"sunLight\" \"3\" \"ambient\" \"1\" \"diffuseFraction\" \"0.5\" "
         "\"sunDirection\" \"0 90 0\"",
         {1, 0.5f, 0.25f},
         {0, 1, 0}},
        {"\"sunColor\" \"0 0 0\" \"sunLight\" \"2\"", {2, 2, 2}, {1, 0, 0}},
        // More ambient than sun light: no direct light at all.
        {"\"sunLight\" \"0.5\" \"ambient\" \"1\" \"sunDirection\" \"-90 0 0\"", {0, 0, 0}, {0, 0, 1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.keys);
        // Every row spawns the world again in the same level, so a key left out must bring back
        // its default. The third row names no direction and expects 1 0 0, although the row before
        // set 0 1 0.
        Attach(std::string("{ \"classname\" \"worldspawn\" ") + c.keys + " }");
        G_SpawnEntitiesFromString();
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_NEAR(level.mapSunColor[i], c.color[i], 1e-6f) << i;
            EXPECT_NEAR(level.mapSunDirection[i], c.direction[i], 1e-6f) << i;
        }
    }
}

TEST_F(SpawnTest, KeysMatchFieldsInAnyCaseAndClassNamesOnlyExactly)
{
    SpawnMap("{ \"classname\" \"info_notnull\" \"Origin\" \"1 2 3\" \"TARGETNAME\" \"Spot\" \"Count\" \"7\" "
             "\"ANGLES\" \"0 45\" }\n"
             "{ \"classname\" \"Info_Notnull\" \"origin\" \"9 9 9\" }");
    // Only the first block leaves an entity: the second differs from it in the case of its class
    // name and is dropped with the message checked at the end.
    const std::vector<gentity_s*> spawned = Spawned();
    ASSERT_EQ(spawned.size(), 1u);
    const gentity_s* e = spawned[0];
    EXPECT_EQ(Classname(e), "info_notnull");
    // Case is ignored for the key alone; the value keeps the capital it was written with.
    EXPECT_EQ(SL_ConvertToString(e->targetname, SV), std::string("Spot"));
    EXPECT_EQ(e->count, 7);
    const float origin[3] = {1, 2, 3};
    const float angles[3] = {0, 45, 0}; // a missing component is 0
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(e->r.currentOrigin[i], origin[i]);
        EXPECT_EQ(e->s.lerp.pos.trBase[i], origin[i]) << "the trajectory matches the parsed origin";
        EXPECT_EQ(e->r.currentAngles[i], angles[i]);
        EXPECT_EQ(e->s.lerp.apos.trBase[i], angles[i]);
    }
    EXPECT_EQ(ConsoleText(CON_CHANNEL_SERVER), "Info_Notnull doesn't have a spawn function\n");
}

TEST_F(SpawnTest, SkippedClassesMakeNoEntityAndOnlyUnknownOnesAreReported)
{
    // The two script_origin blocks are skipped by their keys, not by their class: spawnflags 3
    // contains the bit of value 2, and clientside is 1. The map below has one with clientside 2,
    // which stays.
    SpawnMap("{ \"classname\" \"dyn_crate\" }\n{ \"classname\" \"rope\" }\n{ \"classname\" "
             "\"occlusion_override\" }\n"
             "{ \"classname\" \"undertow_volume\" }\n{ \"classname\" \"lod_info\" }\n{ \"classname\" "
             "\"stream_info\" }\n"
             "{ \"classname\" \"script_origin\" \"spawnflags\" \"3\" }\n"
             "{ \"classname\" \"script_origin\" \"clientside\" \"1\" }\n"
             "{ \"classname\" \"node_pathstand\" }\n"
             "{ \"classname\" \"info_vehicle_node\" \"targetname\" \"n\" }\n"
             "{ \"classname\" \"weapon_nothing\" }\n{ \"classname\" \"misc_gadget\" }\n{ }");
    EXPECT_TRUE(Spawned().empty());
    // The count still covers only the player's slot. A record that was spawned and freed again
    // would have raised it, as the script structs further down do, where it ends at 2.
    EXPECT_EQ(level.num_entities, 1);
    // The last line begins with a space because the block "{ }" has no class name to print. The
    // classes that are skipped on purpose print nothing, so the comparison of the whole text also
    // proves their silence.
    EXPECT_EQ(ConsoleText(CON_CHANNEL_SERVER),
              "weapon_nothing doesn't have a spawn function\nmisc_gadget doesn't have a spawn function\n"
              " doesn't have a spawn function\n");

    // The classes with their own way in keep the entity they are given.
    SpawnMap(
        "{ \"classname\" \"info_intermission\" \"origin\" \"5 0 0\" }\n{ \"classname\" \"actor_soldier\" "
        "\"model\" \"props/crate\" }\n{ \"classname\" \"script_origin\" \"clientside\" \"2\" }");
    const std::vector<gentity_s*> spawned = Spawned();
    ASSERT_EQ(spawned.size(), 3u);
    EXPECT_EQ(Classname(spawned[0]), "info_intermission");
    EXPECT_EQ(spawned[0]->r.currentOrigin[0], 5.0f);
    EXPECT_EQ(Classname(spawned[1]), "actor_soldier");
    EXPECT_EQ(spawned[1]->model, 0) << "an actor's model key is left to the actor";
    EXPECT_EQ(Classname(spawned[2]), "script_origin");
}

TEST_F(SpawnTest, AClientSideScriptModelOnlyGivesItsModelAnIndex)
{
    for (const char* keys : {"\"spawnflags\" \"2\"", "\"spawnflags\" \"6\"", "\"clientside\" \"1\""})
    {
        SCOPED_TRACE(keys);
        // Spawned() looks no further than this count, so each pass starts with the player's slot
        // alone and sees just what its own block left.
        level.num_entities = 1;
        SpawnMap(std::string("{ \"classname\" \"script_model\" \"model\" \"props/crate\" ") + keys + " }");
        EXPECT_TRUE(Spawned().empty());
        // All three passes find the model in the same slot: a name that already has an index gets
        // that one again and not a second.
        EXPECT_EQ(Configstring(CS_MODELS + 1), "props/crate");
        EXPECT_EQ(G_ModelIndex("props/crate"), 1);
    }
    // A server one takes its model through its fields.
    SpawnMap("{ \"classname\" \"script_model\" \"model\" \"props/crate\" \"spawnflags\" \"1\" }");
    const std::vector<gentity_s*> spawned = Spawned();
    ASSERT_EQ(spawned.size(), 1u);
    EXPECT_EQ(spawned[0]->model, 1);
}

TEST_F(SpawnTest, AModelKeyIsABrushModelALegacyNameOrAModel)
{
    // An empty list of blocks still spawns the world, which gives the calls below a level to work
    // in.
    SpawnMap("");
    gentity_s* ent = G_Spawn();
    // The star marks a brush model. The number after it goes straight into the entity's state, and
    // the model field stays 0, the value for no model.
    G_ParseEntityField("model", "*12", ent, 0);
    EXPECT_EQ(ent->s.index.brushmodel, 12);
    EXPECT_EQ(ent->model, 0);
    EXPECT_EQ(Configstring(CS_MODELS + 1), "") << "a brush model takes no model index";

    // The last argument is what makes this call ignore the key. The next call passes 0 with the
    // same key and takes the model, also with the folder written in another case.
    G_ParseEntityField("MODEL", "xmodel/props/crate", ent, 1);
    EXPECT_EQ(ent->model, 0) << "ignored";
    G_ParseEntityField("MODEL", "XModel/props/crate", ent, 0);
    EXPECT_EQ(ent->model, 1);
    EXPECT_EQ(Configstring(CS_MODELS + 1), "props/crate") << "the legacy folder is dropped";
}

TEST_F(SpawnTest, OtherKeysBecomeScriptVariablesOfTheDeclaredTypeOrAreDropped)
{
    AddFiles(
        {{"maps/show.gsc", "show(e) { print(e.script_label, e.script_delay, e.script_speed, e.script_dir, "
                           "e.unlisted); }"}});
    // The fields have to be declared before the map is spawned, since a key is stored by its
    // declared type and dropped if it has none.
    const int show =
        LoadWithFields({"maps/show"}, {{"maps/show", "show"}},
                       "string script_label\nint script_delay\nfloat script_speed\nvector script_dir")[0];
    SpawnMap("{ \"classname\" \"info_notnull\" \"Script_Label\" \"north\" \"script_delay\" \"2.5\" "
             "\"script_speed\" \"2.5\" \"script_dir\" \"1 2\" \"unlisted\" \"x\" }");
    const std::vector<gentity_s*> spawned = Spawned();
    ASSERT_EQ(spawned.size(), 1u);
    // The entity is pushed first as the parameter e; the 1 given to Scr_ExecThread is the number
    // of values pushed.
    Scr_AddEntityNum(spawned[0]->s.number, 0, SV, 0);
    Scr_FreeThread(Scr_ExecThread(SV, show, 1), SV);
    // "2.5" is cut to 2 by the int field and kept by the float field, "1 2" gets 0 as its third
    // component, and the undeclared key reads as undefined.
    EXPECT_EQ(Scr_TestLog(), std::vector<std::string>{"north 2 2.5 (1, 2, 0) undefined"});
    EXPECT_EQ(gScrVmPub[SV].top, &gScrVmPub[SV].stack[0]) << "every pushed value was stored";
}

// Adds spawnstruct to the builtins of the compiler fixture. Any other name is passed on, which the
// scripts here need for print.
BuiltinFunction StructTest_GetFunction(scriptInstance_t inst, const char** pName, int* type)
{
    if (!strcmp(*pName, "spawnstruct"))
    {
        *type = 0;
        return [] { Scr_AddStruct(SCRIPTINSTANCE_SERVER); };
    }
    return ScrTest_GetFunction(inst, pName, type);
}

TEST_F(SpawnTest, ScriptStructsLeaveNoEntityAndBecomeStructsUnlessTheirLabelSaysOtherwise)
{
    // Must be set before the files are loaded, because createstruct calls spawnstruct.
    g_scrTestGetFunction = StructTest_GetFunction;
    AddFiles({{"codescripts/struct.gsc",
               "initstructs() { level.struct = []; }\n"
               "createstruct() { s = spawnstruct(); level.struct[level.struct.size] = s; return s; }\n"
               "show() { for (i = 0; i < level.struct.size; i++) { s = level.struct[i];\n"
               "  print(s.script_label, s.origin, s.script_delay, s.classname); } }\n"}});
    const std::vector<int> h = LoadWithFields({"codescripts/struct"},
                                              {{"codescripts/struct", "initstructs"},
                                               {"codescripts/struct", "createstruct"},
                                               {"codescripts/struct", "show"}},
                                              "string script_label\nvector origin\nint script_delay");
    // The test only hands the handles over. initstructs has to run before the first createstruct,
    // which reads level.struct.size, and that order is left to the game.
    g_scr_data.initstructs = h[0];
    g_scr_data.createstruct = h[1];

    SpawnMap("{ \"classname\" \"script_struct\" \"script_label\" \"a\" \"origin\" \"1 2 3\" \"script_delay\" "
             "\"4\" }\n"
             "{ \"classname\" \"script_struct\" \"script_label\" \"RANDOM\" }\n"
             "{ \"classname\" \"script_struct\" \"script_label\" \"looper\" }\n"
             "{ \"classname\" \"script_struct\" \"script_label\" \"Line_Emitter\" }\n"
             "{ \"classname\" \"Script_Struct\" \"script_label\" \"case\" }\n"
             "{ \"classname\" \"script_struct\" }");
    EXPECT_TRUE(Spawned().empty()) << "the spawned record is freed at once";
    EXPECT_EQ(level.num_entities, 2) << "each struct takes the slot the one before gave back";
    EXPECT_EQ(level.firstFreeEnt, &g_entities[1]);

    // The structs are made in a pass of their own over the same text, after the entities were
    // spawned.
    G_LoadStructs();
    Run(h[2]);
    // Two of the six blocks become structs: the first and the one without a label. The labels
    // random, looper and line_emitter are left out in any case, and Script_Struct is not the
    // class. A struct does not get its classname, and keys it was not given are undefined.
    EXPECT_EQ(Scr_TestLog(),
              (std::vector<std::string>{"a (1, 2, 3) 4 undefined", "undefined undefined undefined "
                                                                   "undefined"}));
    EXPECT_EQ(Scr_TestCheckStore(SV), "");
    // The parse point is back at the start.
    NextBlock();
    // The world's block has a single key, while the first struct's has four, so a count of 1 shows
    // which block was read.
    EXPECT_EQ(level.spawnVar.numSpawnVars, 1);
}

TEST_F(SpawnTest, AStructScriptThatMakesNoStructEndsTheLevel)
{
    // One function returns a plain number, the other an array. The array shows that returning some
    // container is not enough: it must be a struct.
    AddFiles({{"codescripts/struct.gsc", "createstruct() { return 5; }\ncreatearray() { return []; }\n"}});
    const std::vector<int> h =
        LoadWithFields({"codescripts/struct"},
                       {{"codescripts/struct", "createstruct"}, {"codescripts/struct", "createarray"}}, "");
    for (int handle : h)
    {
        g_scr_data.createstruct = handle;
        SpawnMap("{ \"classname\" \"script_struct\" }");
        EXPECT_COM_ERROR(ERR_DROP,
                         kPlain + "G_SpawnStruct: createstruct of codescripts/struct returned no struct",
                         G_LoadStructs());
        // The error leaves the function early, so the returned value has to be popped before it is
        // raised. Otherwise it would still be on the stack in the next pass.
        EXPECT_EQ(gScrVmPub[SV].top, &gScrVmPub[SV].stack[0]) << "the value is let go";
    }
    EXPECT_EQ(Scr_TestCheckStore(SV), "");
}

// The fixture zeroes g_scr_data, so createstruct has no handle here. The structs are then passed
// over without an error.
TEST_F(SpawnTest, WithoutTheStructScriptNoStructIsMade)
{
    SpawnMap("{ \"classname\" \"script_struct\" \"script_label\" \"a\" }");
    G_LoadStructs();
    EXPECT_EQ(gScrVmPub[SV].top, &gScrVmPub[SV].stack[0]);
    NextBlock();
    EXPECT_EQ(level.spawnVar.numSpawnVars, 1) << "the parse point is back at the start";
}

TEST_F(SpawnTest, ScriptsSpawnOnlyTheDynamicClasses)
{
    SpawnMap("");
    struct Case
    {
        const char* classname;
        int result;
        const char* print;
    } cases[] = {
        {"info_notnull", 1, ""},
        {"sound_blend", 1, ""},
        {"light", 0, "light cannot be spawned dynamically\n"},
        {"trigger_use", 0, "trigger_use cannot be spawned dynamically\n"},
        {"Script_Origin", 0, "Script_Origin cannot be spawned dynamically\n"},
        {"weapon_nothing", 0, "weapon_nothing cannot be spawned dynamically\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.classname);
        gentity_s* ent = G_Spawn();
        // G_CallSpawnEntity takes the class from the entity itself, not from the spawn variables,
        // so it is set by hand first.
        G_SetConstString(&ent->classname, c.classname);
        EXPECT_EQ(G_CallSpawnEntity(ent), c.result);
        EXPECT_EQ(ConsoleText(CON_CHANNEL_SERVER), c.print);
    }
    gentity_s* ent = G_Spawn();
    ent->classname = 0;
    EXPECT_EQ(G_CallSpawnEntity(ent), 0);
    EXPECT_EQ(ConsoleText(CON_CHANNEL_SERVER), "G_CallSpawnEntity: NULL classname\n");
    // An actor class is not refused with a message and a 0 like the others but raises an error. In
    // the map's text the same class is accepted, as the test of skipped classes shows.
    G_SetConstString(&ent->classname, "actor_soldier");
    EXPECT_COM_ERROR(ERR_DROP, kPlain + "cannot spawn AI directly; use spawners instead\n",
                     G_CallSpawnEntity(ent));
}

TEST_F(SpawnTest, ASpawnFunctionIsFoundByItsExactName)
{
    void (*one)(gentity_s*) = [](gentity_s*) {};
    void (*two)(gentity_s*) = [](gentity_s*) {};
    // The name beta stands twice with different functions, so the pointer returned tells which row
    // answered: the first match wins.
    const SpawnFuncEntry table[] = {{"alpha", one}, {"beta", two}, {"beta", one}};
    EXPECT_EQ(G_FindSpawnFunc("beta", table, 3), two);
    EXPECT_EQ(G_FindSpawnFunc("Beta", table, 3), nullptr);
    EXPECT_EQ(G_FindSpawnFunc("beta", table, 1), nullptr) << "only count rows are searched";
    EXPECT_EQ(G_GetItemForClassname("weapon_nothing", 0), nullptr);
    EXPECT_EQ(G_GetItemForClassname("item_nothing", 0), nullptr);
}

TEST_F(SpawnTest, DestructibleDefinitionsShareTheirIdsUpToSixtyFour)
{
    // The two definitions the map names; the server builds both.
    DestructibleDef barrel{};
    barrel.name = "dest_barrel";
    DestructibleDef crate{};
    crate.name = "dest_crate";
    DB_AddXAsset(ASSET_TYPE_DESTRUCTIBLEDEF, {.destructibleDef = &barrel});
    DB_AddXAsset(ASSET_TYPE_DESTRUCTIBLEDEF, {.destructibleDef = &crate});
    SpawnMap("{ \"classname\" \"script_model\" \"destructibledef\" \"dest_barrel\" }\n"
             "{ \"classname\" \"script_model\" \"destructibledef\" \"Dest_Crate\" }\n"
             "{ \"classname\" \"script_model\" \"destructibledef\" \"DEST_BARREL\" }\n"
             "{ \"classname\" \"script_model\" }");
    const std::vector<gentity_s*> spawned = Spawned();
    ASSERT_EQ(spawned.size(), 4u);
    // The third block names the first definition in capitals and shares its id 0 instead of taking
    // a third slot.
    const int ids[] = {0, 1, 0};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(spawned[i]->s.un1.destructibleid, ids[i]) << i;
        EXPECT_EQ(spawned[i]->s.lerp.eFlags & 0x20000, 0x20000) << i;
    }
    // Id 0 belongs to a real definition, so the id alone cannot tell an entity that has none. The
    // flag can: it is set on the three above and clear here.
    EXPECT_EQ(spawned[3]->s.lerp.eFlags & 0x20000, 0);
    EXPECT_EQ(Configstring(CS_DESTRUCTIBLES), "dest_barrel");
    EXPECT_EQ(Configstring(CS_DESTRUCTIBLES + 1), "dest_crate");
    EXPECT_EQ(Configstring(CS_DESTRUCTIBLES + 2), "");

    gentity_s* ent = spawned[3];
    // Slots 0 and 1 are taken, so dest_2 to dest_63 fill the remaining 62. These names have no
    // definition in the database and get an id all the same. Each call overwrites the entity's id,
    // which ends at 63.
    for (int i = 2; i < MAX_CS_DESTRUCTIBLES; ++i)
        G_SetupDestructible(ent, ("dest_" + std::to_string(i)).c_str());
    EXPECT_EQ(ent->s.un1.destructibleid, 63);
    // The table is full now, so this passes only if a known name is looked for before the limit is
    // checked.
    G_SetupDestructible(ent, "dest_crate");
    EXPECT_EQ(ent->s.un1.destructibleid, 1) << "a known name still finds its slot";
    EXPECT_COM_ERROR(ERR_DROP,
                     kPlain + "Too many different destructibledef key values. Max allowed is 64 different "
                              "definitions",
                     G_SetupDestructible(ent, "dest_one_more"));
}

TEST_F(SpawnTest, ASpawnersFieldsAreCopiedButItsActivatorIsNot)
{
    SpawnMap(
        "{ \"classname\" \"info_notnull\" \"targetname\" \"spawner\" \"origin\" \"4 5 6\" \"count\" \"3\" "
        "\"model\" \"props/crate\" \"anglelerprate\" \"90\" \"spawnflags\" \"5\" }");
    gentity_s* source = Spawned()[0];
    source->activator = &g_entities[0];
    gentity_s* dest = G_Spawn();
    // Gives the copy a string of its own to lose, for the last check of this test.
    G_SetConstString(&dest->targetname, "old");
    G_DuplicateEntityFields(dest, source);
    EXPECT_EQ(dest->targetname, source->targetname);
    EXPECT_EQ(Classname(dest), "info_notnull");
    EXPECT_EQ(dest->r.currentOrigin[2], 6.0f);
    EXPECT_EQ(dest->count, 3);
    EXPECT_EQ(dest->model, 1);
    EXPECT_EQ(dest->angleLerpRate, 90.0f);
    EXPECT_EQ(dest->spawnflags, 5);
    EXPECT_EQ(dest->activator, nullptr);
    // Each holds its own reference: freeing the source's leaves the copy's text alive.
    const unsigned short name = source->targetname;
    // Drops the source's reference and sets its field to 0, which is why the id was saved first.
    // From here on the copy's reference keeps the text.
    Scr_SetString(&source->targetname, 0, SV);
    EXPECT_STREQ(SL_ConvertToString(name, SV), "spawner");
    // 0 means the string table no longer has the text: overwriting the field released its last
    // reference.
    EXPECT_EQ(SL_FindString("old", SV), 0u) << "the copy let go of its old text";
}
} // namespace

// The weapon registry belongs to the side that fills it first: the level start fills an empty one with
// the default weapon and takes its memory, and leaves one the client game filled as it is.
TEST_F(SpawnTest, TheLevelStartFillsOnlyAnEmptyWeaponRegistry)
{
    // The registry's entry 0 is set from this fixture's database, which goes with the test.
    struct KeepDefault
    {
        // Saved when the object is made and put back when the test body ends, also when the ASSERT
        // below returns early, and before TearDown runs.
        WeaponDef* saved = bg_weaponDefs[0];
        ~KeepDefault() { bg_weaponDefs[0] = saved; }
    } keepDefault;
    // The registry belongs to the process, so it is emptied first in case something before this
    // test filled it.
    BG_ShutdownWeaponDefFiles();
    G_SetupWeaponDef();
    EXPECT_EQ(bg_lastParsedWeaponIndex, 1u);
    EXPECT_EQ(BG_FindWeaponIndexForName("defaultweapon"), 1u);
    EXPECT_TRUE(IsItemRegistered(1)) << "registered through the server's callback";
    // The number names the side that asks: 1 for the server, 2 for the client game. Only the side
    // that took the memory can free it, so this call changes nothing and the next one empties the
    // registry.
    Com_FreeWeaponInfoMemory(2);
    EXPECT_EQ(bg_lastParsedWeaponIndex, 1u) << "the client game does not own it";
    Com_FreeWeaponInfoMemory(1);
    EXPECT_EQ(bg_lastParsedWeaponIndex, 0u);

    // The client game fills it first, without the server's registration.
    ClearRegisteredItems();
    Com_SetWeaponInfoMemory(2);
    BG_ClearWeaponDef();
    // No registration callback is passed, so the weapon is parsed without its item being
    // registered. The check on the item below depends on that.
    ASSERT_EQ(BG_GetWeaponIndexForName("defaultweapon", nullptr), 1u);
    G_SetupWeaponDef();
    EXPECT_EQ(bg_lastParsedWeaponIndex, 1u);
    // Had G_SetupWeaponDef filled the registry again, the server's callback would have registered
    // the item, as in the first half.
    EXPECT_FALSE(IsItemRegistered(1));
    Com_FreeWeaponInfoMemory(1);
    EXPECT_EQ(bg_lastParsedWeaponIndex, 1u) << "the server did not take it over";
    Com_FreeWeaponInfoMemory(2);
    EXPECT_EQ(bg_lastParsedWeaponIndex, 0u);
}
