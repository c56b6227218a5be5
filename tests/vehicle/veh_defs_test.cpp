// The server's vehicle definitions: what a file puts in its definition, the look-up by name and the
// "defaultvehicle" fall-back, the sound indices at load and restart, every load error with its text, the
// full table, and a reload over loaded definitions.
#include "core/dvar_fixture.h"
#include "support/fastfile_support.h"
#include "support/server_support.h"

#include "bgame/bg_vehicle_fields.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_local.h"
#include "cgame/cg_servercmd_services.h"
#include "database/database.h"
#include "game/g_configstring_index.h"
#include "game/g_local.h"
#include "server/server.h"
#include "tools/ff_writer.h"
#include "vehicle/veh_db.h"
#include "vehicle/veh_level.h"
#include "vehicle/veh_local.h"

#include <cmath>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace
{
using Files = std::vector<std::pair<std::string, std::string>>;

// Every test starts with no vehicle definitions and a fresh set of configuration strings, so the
// first file it loads takes index 0. The fixture also owns the text of the raw files it hands out,
// because RawFile holds bare pointers to it.
class VehDefsTest : public DvarTestOn<DatabaseTest>
{
  protected:
    void SetUp() override
    {
        DvarTestOn<DatabaseTest>::SetUp();
        store_.emplace();
        level = {};
        level.initializing = 1;
        // Empties the definition table, which is global and would otherwise carry definitions from
        // one test into the next. The tests call it again wherever they need a new level.
        G_ParseScrVehicleInfo();
    }
    void TearDown() override
    {
        // The hook is a global that one of the tests sets. Left in place, it would point the field
        // parsing of later tests at that test's function.
        veh_parseSpecificFieldHook = nullptr;
        G_ParseScrVehicleInfo();
        store_.reset();
        DvarTestOn<DatabaseTest>::TearDown();
    }

    // The files as the raw files of one zone, each "VEHICLEFILE" and its body unless given whole.
    void LoadZone(const Files& files)
    {
        // Copied into the member first, because the RawFile entries below take c_str() pointers
        // from these strings and not from the caller's, which are often temporaries.
        files_ = files;
        std::vector<RawFile> raws;
        for (const auto& [name, text] : files_)
            raws.push_back({name.c_str(), static_cast<int>(text.size()), text.c_str()});
        FFZone zone;
        // Runs only after raws is complete: the assets keep the address of each element, and a
        // later push_back could move the elements and leave those addresses dangling. The loop
        // variable has to be a reference for the same reason.
        for (RawFile& raw : raws)
            zone.assets.push_back({ASSET_TYPE_RAWFILE, {.rawfile = &raw}});
        ASSERT_TRUE(FF_LoadZoneBytes(FF_WriteZone(zone), "vehicles"));
        MarkConsole();
    }
    // The raw file's text changed in place, as a reloaded debug zone changes it.
    void Rewrite(const char* fileName, const std::string& text)
    {
        RawFile* raw = DB_FindXAssetHeader(ASSET_TYPE_RAWFILE, fileName, false, -1).rawfile;
        ASSERT_NE(raw, nullptr) << fileName;
        rewritten_.push_back(text);
        // The asset points straight into the stored string, so that string has to outlive every
        // later read. The length goes with it and leaves out the terminating zero.
        raw->buffer = rewritten_.back().c_str();
        raw->len = static_cast<int>(text.size());
    }
    // A server's configuration strings as a new level starts them, every one empty.
    void ClearConfigstrings()
    {
        // Only the configuration strings are replaced. Loaded definitions keep their contents,
        // including sound indices that now refer to strings that are gone, which is the state a
        // restart has to repair.
        store_.reset();
        store_.emplace();
    }
    static std::string Configstring(int index)
    {
        char text[1024];
        SV_GetConfigstring(index, text, sizeof(text));
        return text;
    }
    // Runs fn and returns the text of the error it raised, or an empty string if it raised none,
    // so comparing with "" checks for success. An error of another kind than ERR_DROP fails the
    // test, but its text is still returned.
    static std::string ErrorOf(const std::function<void()>& fn)
    {
        const CaughtComError e = CatchComError(fn);
        EXPECT_TRUE(!e.raised || e.code == ERR_DROP) << e.message;
        return e.raised ? e.message : "";
    }

  private:
    std::optional<ServerConfigstringsInUse> store_;
    // Backing text for the raw files of the last LoadZone call. A second call replaces it.
    Files files_;
    // A deque, since push_back leaves existing elements where they are. In a vector, growth would
    // move the strings, and a short one stored inside its own object would change address under
    // the raw file that points to it.
    std::deque<std::string> rewritten_;
};

std::string VehicleFile(const std::string& body)
{
    // No separator is added, so a body may start with a backslash or directly with a key:
    // "type\Tank" becomes "VEHICLEFILEtype\Tank" and still sets the type.
    return "VEHICLEFILE" + body;
}

// A special field that refuses the value "refused" and converts every other one as the loaders do.
int RefuseTheWordRefused(unsigned char* pStruct, const char* pValue, int fieldType, int offset)
{
    // Returning 0 is what makes the load of the file fail. The comparison is case-sensitive and
    // covers the whole value.
    if (!strcmp(pValue, "refused"))
        return 0;
    return VEH_ParseSpecificField(pStruct, pValue, fieldType, offset);
}

// Each case rewrites the same raw file, loads it into an emptied table and compares the whole
// definition with one built by hand. The mantle angles are checked apart, because they are
// computed cosines and need a tolerance.
TEST_F(VehDefsTest, AFileFillsAClearedDefinitionWithTheConversions)
{
    struct Case
    {
        std::string body;
        std::function<void(vehicle_info_t&)> expect; // changes the empty definition into the expected one
        // In the order front, back, left, right, each the cosine of half the angle in degrees: 90
        // gives cos 45 = 0.7071, 180 gives cos 90 = 0, and -90 gives the same as 90. An absent key
        // counts as 0 degrees, hence the 1 in most cases.
        float mantle[4];
    };
    const Case cases[] = {
        {"", [](vehicle_info_t&) {}, {1, 1, 1, 1}},
        {"\\", [](vehicle_info_t&) {}, {1, 1, 1, 1}},
        {"\\mantleAngleFront\\90\\mantleAngleBack\\180\\mantleAngleLeft\\0\\mantleAngleRight\\-90",
         [](vehicle_info_t&) {},
         {0.70710677f, 0, 1, 0.70710677f}},
        {"\\maxSpeed\\10\\accel\\2.5\\ferrox_body_mass\\1500\\collisionSpeed\\2x\\engineSndSpeed\\fast",
         [](vehicle_info_t& v)
         {
             // Speeds and accelerations are scaled by 17.6 and stored twice, in the definition and
             // in its ferrox parameters: 10 becomes 176, and an accel of 2.5 becomes 44.
             v.maxSpeed = v.ferroxVehParams.m_speed_max = 176;
             v.accel = v.ferroxVehParams.m_accel_max = 44;
             // The mass is divided by 1000, so 1500 becomes 1.5.
             v.ferroxVehParams.m_body_mass = 1.5f;
             // "2x" is read as 2 and gives 2 * 17.6 = 35.2: text after the number is ignored. The
             // "fast" given for engineSndSpeed has no number at all and leaves 0, so it needs no
             // line here.
             v.collisionSpeed = 35.2f;
         },
         {1, 1, 1, 1}},
        {"type\\Tank", [](vehicle_info_t& v) { v.type = 1; }, {1, 1, 1, 1}},
        {"\\TYPE\\HELICOPTER\\ferrox_traction_type\\traction_type_all_wd",
         [](vehicle_info_t& v)
         {
             // Type names match without regard to case and are stored as their index in the list
             // of types, as the traction names are.
             v.type = 5;
             v.ferroxVehParams.m_traction_type = TRACTION_TYPE_ALL_WD;
         },
         {1, 1, 1, 1}},
        // The first of a key given twice; booleans of any non-zero number; the keys spelled as the files
        // spell them; values cut to fit their 64 bytes.
        {"\\numberOfSeats\\3\\numberOfSeats\\5\\isDrivable\\7\\texureScroll\\-1\\texureScrollScale\\0.5"
         "\\turretWeapon\\" +
             std::string(80, 'w') + "\\gunnerWeapon3\\mg\\tankBoostPerkSndPlyr\\\\animSet\\tank",
         [](vehicle_info_t& v)
         {
             v.numberOfSeats = 3;
             v.isDrivable = 1;
             v.texScroll = 1;
             v.texScrollScale = 0.5f;
             // Of the 80 characters 63 are kept. The 64th byte stays zero from the initialisation
             // of the expected definition and ends the string.
             memset(v.turretWeapon, 'w', VEH_NAME_LEN - 1);
             strcpy(v.gunnerWeapon[3], "mg");
             // The key before this one, tankBoostPerkSndPlyr, has an empty value. It leaves its
             // sound name empty and does not swallow animSet as its value.
             strcpy(v.animSet, "tank");
         },
         {1, 1, 1, 1}},
    };
    LoadZone({{"vehicles/case", VehicleFile("")}});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.body);
        // Clears what the previous case loaded, so that each case gets index 0 and a definition
        // with nothing left over.
        G_ParseScrVehicleInfo();
        Rewrite("vehicles/case", VehicleFile(c.body));
        ASSERT_EQ(ErrorOf([] { EXPECT_EQ(G_LoadVehicle("case"), 0); }), "");
        EXPECT_EQ(VEH_GetVehicleInfoCount(), 1);
        EXPECT_EQ(Configstring(CS_VEHICLES), "case");
        // A copy, because the mantle angles are zeroed below to match the expected definition,
        // which leaves them at zero.
        vehicle_info_t loaded = *VEH_GetVehicleInfo(0);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(loaded.mantleAngles[i], c.mantle[i], 1e-7f) << "mantle angle " << i;
        vehicle_info_t expected{};
        strcpy(expected.name, "case");
        c.expect(expected);
        memset(loaded.mantleAngles, 0, sizeof(loaded.mantleAngles));
        // Byte for byte, so a member written that should not be shows as well as one left unwritten.
        EXPECT_EQ(memcmp(&loaded, &expected, sizeof(loaded)), 0);
        // Already covered by the byte comparison, but that one only says that something differs.
        // These lines show the actual values when a common member is wrong.
        EXPECT_EQ(loaded.maxSpeed, expected.maxSpeed);
        EXPECT_EQ(loaded.type, expected.type);
        EXPECT_STREQ(loaded.turretWeapon, expected.turretWeapon);
    }
    // Type 0 is what a file without a type key ends up with, so the first name in the list is in
    // effect the default.
    EXPECT_STREQ(s_vehicleTypeNames[0], "4 wheel");
}

// Both look-up functions work on one table and load a name on its first use. Indices follow the
// order of those first look-ups, and the name of each definition is published in the configuration
// string at CS_VEHICLES plus its index.
TEST_F(VehDefsTest, NamesFindTheirLoadedDefinitionIgnoringCase)
{
    LoadZone({{"vehicles/panzer", VehicleFile("\\type\\tank")}, {"vehicles/jeep", VehicleFile("")}});
    EXPECT_EQ(VEH_GetVehicleInfoFromName("panzer"), 0);
    EXPECT_EQ(G_GetVehicleInfoIndex("jeep"), 1);
    // Found, not read again: what the definition holds now stays.
    VEH_GetVehicleInfo(0)->maxSpeed = 5;
    EXPECT_EQ(VEH_GetVehicleInfoFromName("Panzer"), 0);
    EXPECT_EQ(G_GetVehicleInfoIndex("JEEP"), 1);
    EXPECT_EQ(VEH_GetVehicleInfo(0)->maxSpeed, 5);
    EXPECT_EQ(VEH_GetVehicleInfoCount(), 2);
    // An empty or null name gives -1 without an error, a load or a fall-back, as the unchanged
    // count shows.
    EXPECT_EQ(VEH_GetVehicleInfoFromName(""), -1);
    EXPECT_EQ(VEH_GetVehicleInfoFromName(nullptr), -1);
    EXPECT_EQ(VEH_GetVehicleInfoCount(), 2);

    EXPECT_EQ(Configstring(CS_VEHICLES + 0), "panzer");
    EXPECT_EQ(Configstring(CS_VEHICLES + 1), "jeep");
    EXPECT_EQ(Configstring(CS_VEHICLES + 2), "");
    EXPECT_STREQ(G_GetVehicleInfoName(1), "jeep");
    // One below and one above the valid range. The definition look-up answers with null, while the
    // name look-up answers with an empty string that can be used as it is.
    for (int index : {-1, VEH_MAX_INFOS})
    {
        EXPECT_EQ(VEH_GetVehicleInfo(index), nullptr);
        EXPECT_STREQ(G_GetVehicleInfoName(static_cast<short>(index)), "");
    }
    // An index inside the range gives a pointer even when nothing is loaded there, so a non-null
    // result does not mean that the definition is in use.
    EXPECT_NE(VEH_GetVehicleInfo(VEH_MAX_INFOS - 1), nullptr);

    // A new level forgets them and loads again from index 0.
    G_ParseScrVehicleInfo();
    EXPECT_EQ(VEH_GetVehicleInfoCount(), 0);
    // "jeep" had index 1 before the reset and now gets 0. An index must not be kept from one level
    // to the next.
    EXPECT_EQ(VEH_GetVehicleInfoFromName("jeep"), 0);
    EXPECT_EQ(VEH_GetVehicleInfo(1)->name[0], 0);
}

TEST_F(VehDefsTest, SoundsTakeTheirAliasIndicesAtLoadAndAgainAtARestart)
{
    LoadZone(
        {{"vehicles/tank", VehicleFile("\\lowIdleSnd\\tank_idle\\highIdleSnd\\\\turretSpinSnd\\turret_spin"
                                       "\\numWheelMtrlSndSoft\\3\\tankBoostPerkSndPlyr\\boost")}});
    ASSERT_EQ(VEH_GetVehicleInfoFromName("tank"), 0);
    // This pointer goes into the table itself, so the checks after the restart see the same
    // definition with its updated indices.
    const vehicle_info_t* info = VEH_GetVehicleInfo(0);
    uint16_t expected[VEH_SOUND_COUNT] = {};
    // Alias indices count from 1, and 0 marks a slot without a sound. The three named sounds fill
    // slots 0, 4 and 19 and get 1, 2 and 3; the empty highIdleSnd uses up no index.
    expected[0] = 1;
    expected[4] = 2;
    expected[19] = 3;
    EXPECT_EQ(std::vector<uint16_t>(info->sndIndices, info->sndIndices + VEH_SOUND_COUNT),
              std::vector<uint16_t>(expected, expected + VEH_SOUND_COUNT));
    // The key is a plain count although it stands among the sound keys. It is stored as 3 and
    // registers no alias.
    EXPECT_EQ(info->wheelMtrlSndCounts[0], 3);
    EXPECT_EQ(Configstring(CS_SOUND_ALIASES + 2), "turret_spin");

    // A restarted level's aliases are registered again, in another order; the empty slot is skipped.
    ClearConfigstrings();
    // Taking index 1 for "boost" before the restart forces a new numbering: tank_idle gets 2,
    // turret_spin gets 3, and slot 19 finds "boost" already there and gets 1. Indices kept from
    // the first load would fail here.
    EXPECT_EQ(G_SoundAliasIndexPermanent("boost"), 1);
    G_RestartScrVehicleInfo();
    expected[0] = 2;
    expected[4] = 3;
    expected[19] = 1;
    EXPECT_EQ(std::vector<uint16_t>(info->sndIndices, info->sndIndices + VEH_SOUND_COUNT),
              std::vector<uint16_t>(expected, expected + VEH_SOUND_COUNT));
    EXPECT_EQ(Configstring(CS_SOUND_ALIASES + 2), "tank_idle");
    // Index 4 is still free, so "boost" was found and not registered a second time.
    EXPECT_EQ(Configstring(CS_SOUND_ALIASES + 4), "");
    EXPECT_EQ(VEH_GetVehicleInfoCount(), 1);
    EXPECT_EQ(VEH_GetVehicleInfoFromName("TANK"), 0);
}

TEST_F(VehDefsTest, AMissingOrMalformedFileEndsTheLevelWithItsError)
{
    // 64 characters, one more than a name field of 64 bytes can hold along with its terminating
    // zero.
    const std::string longName(VEH_NAME_LEN, 'n');
    // The zone holds files for the rejected path-like and overlong names too, so their errors come
    // from the check of the name and not from a file that isn't there. It also holds a
    // defaultvehicle, so a wrongly attempted fall-back would succeed and be noticed.
    LoadZone({{"vehicles/graph", "GRAPH_FLOAT_FILE\\type\\tank"},
              {"vehicles/quote", VehicleFile("\\type\\\"tank")},
              {"vehicles/semicolon", VehicleFile("\\type\\tank;")},
              {"vehicles/boat9", VehicleFile("\\type\\boat9")},
              {"vehicles/rwd", VehicleFile("\\ferrox_traction_type\\TRACTION_TYPE_REAR")},
              {"vehicles/jeep", VehicleFile("")},
              {"vehicles/defaultvehicle", VehicleFile("")},
              {"vehicles/sub/jeep", VehicleFile("")},
              {"vehicles/" + longName, VehicleFile("")}});
    struct Case
    {
        std::string name;
        std::string error;
        // Part of the expected console output; empty where nothing is checked.
        std::string printed;
    };
    // A refused name gives the same error as a file that does not exist, and only the console
    // tells the real reason. The overlong name appears there in full, but in the error it is cut
    // to 63 characters.
    const Case cases[] = {
        {"missing", "Could not load vehicle file file [vehicles/missing]\n", ""},
        {"graph", "File [vehicles/graph] is not a vehicle file file\n", ""},
        {"quote", "File [vehicles/quote] is not a valid vehicle file\n", ""},
        {"semicolon", "File [vehicles/semicolon] is not a valid vehicle file\n", ""},
        {"boat9", "Unknown vehicle type [s]\n", "vehicle type 'boat9' is none of the known types"},
        {"rwd", "Unknown traction type [s]\n",
         "traction type 'TRACTION_TYPE_REAR' is none of the known types"},
        {"../vehicles/jeep", "Could not load vehicle file file [vehicles/../vehicles/jeep]\n",
         "Vehicle name '../vehicles/jeep' is no plain file name"},
        {"sub/jeep", "Could not load vehicle file file [vehicles/sub/jeep]\n",
         "Vehicle name 'sub/jeep' is no plain file name"},
        {"jeep ", "Could not load vehicle file file [vehicles/jeep ]\n",
         "Vehicle name 'jeep ' is no plain file name"},
        // Too long for the definition's name, so the client would read another file than the server.
        {longName,
         "Could not load vehicle file file [vehicles/" + longName.substr(0, VEH_NAME_LEN - 1) + "]\n",
         "Vehicle name '" + longName + "' is longer than 63 characters"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The error text starts with the byte 0x15, which the table leaves out.
        EXPECT_EQ(ErrorOf([&] { VEH_GetVehicleInfoFromName(c.name.c_str()); }), "\x15" + c.error);
        const std::string printed = ConsoleText();
        if (!c.printed.empty())
        {
            EXPECT_NE(printed.find(c.printed), std::string::npos) << printed;
        }
        // No fall-back: the level ends instead.
        EXPECT_EQ(printed.find("defaultvehicle"), std::string::npos) << printed;
        // A failed load leaves neither a counted definition nor a published name, so each case
        // starts from an empty table although nothing is reset between them.
        EXPECT_EQ(VEH_GetVehicleInfoCount(), 0);
        EXPECT_EQ(Configstring(CS_VEHICLES), "");
    }
}

TEST_F(VehDefsTest, The33rdDefinitionOfALevelEndsItBeforeAnythingIsWritten)
{
    Files files;
    // The bound is inclusive and makes 33 files, v0 to v32, so the last one exists and only the
    // limit can keep it out. The seat count equals the number in the name and identifies each
    // definition.
    for (int i = 0; i <= VEH_MAX_INFOS; ++i)
        files.push_back(
            {"vehicles/v" + std::to_string(i), VehicleFile("\\numberOfSeats\\" + std::to_string(i))});
    LoadZone(files);
    for (int i = 0; i < VEH_MAX_INFOS; ++i)
        ASSERT_EQ(VEH_GetVehicleInfoFromName(("v" + std::to_string(i)).c_str()), i);
    // The string just past the last vehicle name. Its content is taken before the refused loads,
    // so that a name written one place too far shows up as a change.
    const std::string next = Configstring(CS_VEHICLES + VEH_MAX_INFOS);
    // Refused before its file is looked for: a missing one gives the same error.
    for (const char* name : {"v32", "missing"})
    {
        SCOPED_TRACE(name);
        EXPECT_EQ(ErrorOf([&] { VEH_GetVehicleInfoFromName(name); }),
                  "\x15Hit max vehicle info count [32]\n");
        EXPECT_EQ(VEH_GetVehicleInfoCount(), VEH_MAX_INFOS);
        EXPECT_EQ(Configstring(CS_VEHICLES + VEH_MAX_INFOS), next);
        EXPECT_STREQ(G_GetVehicleInfoName(VEH_MAX_INFOS - 1), "v31");
        // v32 would have brought 32 seats, so 31 shows that the last definition was not
        // overwritten.
        EXPECT_EQ(VEH_GetVehicleInfo(VEH_MAX_INFOS - 1)->numberOfSeats, 31);
    }
    // The loaded ones are still found.
    EXPECT_EQ(VEH_GetVehicleInfoFromName("V7"), 7);
}

// A refused field differs from a missing file or an unknown type: it raises no error, and the
// look-up by name goes on to "defaultvehicle". Only if that fails as well does the level end.
TEST_F(VehDefsTest, AFileWhoseFieldsAreRefusedFallsBackToTheDefaultVehicle)
{
    veh_parseSpecificFieldHook = RefuseTheWordRefused;
    LoadZone({{"vehicles/broken", VehicleFile("\\numberOfSeats\\9\\type\\refused")},
              {"vehicles/broken2", VehicleFile("\\ferrox_traction_type\\refused")},
              {"vehicles/defaultvehicle", VehicleFile("\\type\\tank")}});
    const std::string warning =
        "WARNING: couldn't find vehicle info for 'broken', attempting to use 'defaultvehicle'.\n";
    // The direct load reports the refusal as -1 and tries no default. The fall-back belongs to the
    // look-up by name.
    EXPECT_EQ(G_LoadVehicle("broken"), -1);
    EXPECT_EQ(VEH_GetVehicleInfoCount(), 0);
    // Reads off what the direct load printed, so the checks below look at the output of their own
    // look-ups.
    ConsoleText();
    // The default is loaded into the slot the refused file did not take, and found once it is loaded.
    for (const char* name : {"broken", "broken2", "broken"})
    {
        SCOPED_TRACE(name);
        EXPECT_EQ(VEH_GetVehicleInfoFromName(name), 0);
        EXPECT_NE(ConsoleText(CON_CHANNEL_SERVER)
                      .find("WARNING: couldn't find vehicle info for '" + std::string(name) +
                            "', attempting to use 'defaultvehicle'.\n"),
                  std::string::npos);
        EXPECT_EQ(VEH_GetVehicleInfoCount(), 1);
        EXPECT_STREQ(G_GetVehicleInfoName(0), "defaultvehicle");
        EXPECT_EQ(VEH_GetVehicleInfo(0)->type, 1);
        // The broken file had already set 9 seats when its type was refused. A 0 here shows that
        // nothing of it is left in the slot the default took over.
        EXPECT_EQ(VEH_GetVehicleInfo(0)->numberOfSeats, 0);
        EXPECT_EQ(Configstring(CS_VEHICLES), "defaultvehicle");
        EXPECT_EQ(Configstring(CS_VEHICLES + 1), "");
    }

    // A default refused in turn, or missing, ends the level.
    G_ParseScrVehicleInfo();
    Rewrite("vehicles/defaultvehicle", VehicleFile("\\type\\refused"));
    // The byte 0x15 stands in a literal of its own because a hex escape takes in every hex digit
    // that follows, and the C of "Cannot" is one.
    EXPECT_EQ(ErrorOf([] { VEH_GetVehicleInfoFromName("broken"); }),
              "\x15"
              "Cannot find vehicle info for 'defaultvehicle'. This is a default vehicle info that you "
              "should have.\n");
    EXPECT_NE(ConsoleText().find(warning), std::string::npos);
    // Asked for by its own name, the default ends the level with the same error.
    EXPECT_EQ(ErrorOf([] { VEH_GetVehicleInfoFromName("defaultvehicle"); }),
              "\x15"
              "Cannot find vehicle info for 'defaultvehicle'. This is a default vehicle info that you "
              "should have.\n");
    EXPECT_EQ(VEH_GetVehicleInfoCount(), 0);
}

// A reload changes only the members whose keys the file gives. Conversions must therefore run on
// newly read values alone, never a second time on what the definition already holds.
TEST_F(VehDefsTest, AReloadReadsEveryDefinitionAgainOverWhatItHolds)
{
    LoadZone({{"vehicles/jeep",
               VehicleFile("\\maxSpeed\\10\\mantleAngleFront\\90\\lowIdleSnd\\idle\\numberOfSeats\\4")},
              {"vehicles/tank", VehicleFile("\\type\\tank\\mantleAngleLeft\\180")}});
    ASSERT_EQ(VEH_GetVehicleInfoFromName("jeep"), 0);
    ASSERT_EQ(VEH_GetVehicleInfoFromName("tank"), 1);
    // The new text drops maxSpeed and mantleAngleFront, adds new keys and changes the sound and
    // the seats, so kept, added and replaced values all occur in one definition.
    Rewrite("vehicles/jeep",
            VehicleFile("\\accel\\5\\mantleAngleBack\\180\\lowIdleSnd\\other\\numberOfSeats\\2\\type\\boat"));
    G_ReloadScrVehicleInfo();

    const vehicle_info_t* jeep = VEH_GetVehicleInfo(0);
    EXPECT_EQ(jeep->type, 3);
    EXPECT_EQ(jeep->numberOfSeats, 2);
    // 5 * 17.6 = 88.
    EXPECT_EQ(jeep->accel, 88);
    EXPECT_EQ(jeep->ferroxVehParams.m_accel_max, 88);
    // Absent from the new file: kept as they were, the mantle angles as their cosines.
    EXPECT_EQ(jeep->maxSpeed, 176);
    EXPECT_EQ(jeep->ferroxVehParams.m_speed_max, 176);
    // Still the cosine from the first load. Taken for an angle again, 0.7071 degrees would give
    // about 0.99998.
    EXPECT_NEAR(jeep->mantleAngles[0], 0.70710677f, 1e-7f);
    EXPECT_NEAR(jeep->mantleAngles[1], 0.0f, 1e-7f);
    EXPECT_EQ(jeep->mantleAngles[2], 1.0f);
    EXPECT_EQ(jeep->mantleAngles[3], 1.0f);
    // The sound's name changes, its index and the published names do not.
    EXPECT_STREQ(jeep->sndNames[0], "other");
    EXPECT_EQ(jeep->sndIndices[0], 1);
    // "other" was not registered as an alias, so index 1 still refers to "idle" until the sounds
    // are registered again.
    EXPECT_EQ(Configstring(CS_SOUND_ALIASES + 2), "");
    EXPECT_EQ(Configstring(CS_VEHICLES), "jeep");

    const vehicle_info_t* tank = VEH_GetVehicleInfo(1);
    EXPECT_EQ(tank->type, 1);
    // This file did not change, and reading 180 again gives the same cos 90 = 0.
    EXPECT_NEAR(tank->mantleAngles[2], 0.0f, 1e-7f);
    EXPECT_EQ(tank->mantleAngles[0], 1.0f);
    EXPECT_EQ(VEH_GetVehicleInfoCount(), 2);
}
// A file that gives every key of the field table a value of its kind.
std::string EveryKeyFile()
{
    std::string body;
    for (int row = 0; row < s_numVehicleFields; ++row)
    {
        const cspField_t& field = s_vehicleFields[row];
        // The row number makes the values differ from one another, so a value stored in the wrong
        // member is noticed: row 128 gets "128.75" and a name in row 59 gets "name_59".
        std::string value = std::to_string(row) + ".75";
        // The client finds the gunner weapons among the weapons it knows.
        if (!strncmp(field.szName, "gunnerWeapon", strlen("gunnerWeapon")) &&
            field.iFieldType == CSF_CALLBACK_STRING)
            value = "mg";
        else if (field.iFieldType == CSF_CALLBACK_STRING)
            value = "name_" + std::to_string(row);
        else if (field.iFieldType == VFT_TYPE)
            value = "Plane";
        else if (field.iFieldType == VFT_TRACTION_TYPE)
            value = "traction_type_back";
        body += "\\" + std::string(field.szName) + "\\" + value;
    }
    return VehicleFile(body);
}

// Loads each file through the server and then through the client, under the same index, and
// compares the two definitions byte for byte. A conversion that only one side makes, or makes
// differently, fails here.
TEST_F(VehDefsTest, TheServerAndTheClientReadEveryFileAlike)
{
    LoadZone({{"vehicles/every", EveryKeyFile()},
              {"vehicles/empty", VehicleFile("")},
              {"vehicles/tank",
               VehicleFile("\\type\\tank\\maxSpeed\\10\\accel\\5\\turretWeapon\\panzer_turret"
                           "\\gunnerWeapon\\mg\\lowIdleSnd\\idle\\isFerrox\\1"
                           "\\ferrox_body_mass\\2500\\mantleAngleFront\\30\\mantleAngleRight\\135")}});
    // The client's table is a pointer, so the test puts a zeroed array of its own in its place and
    // sets the old pointer back at the end.
    const auto clientInfos = std::make_unique<vehicle_info_t[]>(CG_MAX_VEHICLE_INFOS);
    vehicle_info_t* const savedInfos = cg_vehicleInfos;
    const unsigned int savedWeapons = bg_lastParsedWeaponIndex;
    cg_vehicleInfos = clientInfos.get();
    cg_numVehicleInfos = 0;
    WeaponDef mg{};
    mg.szInternalName = "mg";
    // The weapon search needs both the entry and the last index, so that it reaches entry 1. The
    // definition is a local variable, which is why the entry is cleared again before the test
    // ends.
    bg_weaponDefs[1] = &mg;
    bg_lastParsedWeaponIndex = 1;
    for (const char* name : {"every", "empty", "tank"})
    {
        SCOPED_TRACE(name);
        const int index = VEH_GetVehicleInfoFromName(name);
        ASSERT_GE(index, 0);
        // The client gets the name from the configuration string the server published, not from
        // the loop variable, so the published name is tested along with the file.
        ASSERT_EQ(ErrorOf([&] { CG_RegisterVehicle(Configstring(CS_VEHICLES + index).c_str(), index); }), "");
        // Copies, because members are cleared for the comparison. The client's weapon index is
        // still checked in its table further down.
        vehicle_info_t server = *VEH_GetVehicleInfo(index);
        vehicle_info_t client = cg_vehicleInfos[index];
        // What only one side fills: the server its sound indices, the client its gunner weapons.
        memset(server.sndIndices, 0, sizeof(server.sndIndices));
        memset(client.gunnerWeaponIndex, 0, sizeof(client.gunnerWeaponIndex));
        EXPECT_EQ(memcmp(&server, &client, sizeof(server)), 0);
        EXPECT_EQ(server.type, client.type);
        EXPECT_EQ(server.mantleAngles[3], client.mantleAngles[3]);
    }
    const vehicle_info_t* every = VEH_GetVehicleInfo(0);
    // "Plane" has index 2 in the list of types.
    EXPECT_EQ(every->type, 2);
    EXPECT_EQ(every->ferroxVehParams.m_traction_type, TRACTION_TYPE_BACK);
    // The last sound slot got its own row's text, so the sound keys reach the end of the array
    // without slipping by one.
    EXPECT_STREQ(every->sndNames[19], "name_59");
    EXPECT_EQ(every->isFerrox, 1);
    EXPECT_FLOAT_EQ(every->ferroxVehParams.m_buoyancybox_max[2], 128.75f);
    // gunnerWeapon3 was given "mg", which the client resolved to the weapon entry set up above.
    EXPECT_EQ(cg_vehicleInfos[0].gunnerWeaponIndex[3], 1);
    cg_vehicleInfos = savedInfos;
    cg_numVehicleInfos = 0;
    bg_weaponDefs[1] = nullptr;
    bg_lastParsedWeaponIndex = savedWeapons;
}
} // namespace
