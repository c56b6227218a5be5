// Map loading on the client: the loading-movie script's operations and errors, and what a map spawn
// does to the client's connection and loading movie.
#include "support/fastfile_support.h"
#include "support/sv_test_loopback.h"
#include "support/test_support.h"

#include "client/client.h"
#include "collision/cm_world.h"
#include "collision/collision.h"
#include "core/com_config.h"
#include "core/common.h"
#include "core/dvar.h"
#include "core/dvar_fixture.h"
#include "core/hunk.h"
#include "database/database.h"
#include "render/r_cinematic.h"
#include "render/render.h"
#include "server/msg.h"
#include "server/net_loopback.h"
#include "support/static_pools.h"
#include "tools/cm_builder.h"

#include <cstring>
#include <string>

namespace
{
// strcmp leaves 0 for equal texts, so the ! turns a match into 1 and the if runs its branch. With
// map "credits" the comparison gives 0, ! gives 1 and cin_credits is played; with "pel1" it gives
// non-zero, ! gives 0 and control goes on after then to cin_default. The first play that is
// reached decides the result.
constexpr const char* kCreditsScript =
    "getmapname credits strcmp ! if cin_credits play then cin_default play";

struct ScriptResult
{
    bool ok;
    std::string movie;
};

// Runs a script directly, without loading a file or a map. The buffer is filled with 'x' so that
// it holds no terminator beforehand: the call has to write one on failure too, or the conversion
// to a string would run past the end.
ScriptResult RunScript(const char* script, const char* map = "any")
{
    char movie[CL_MOVIE_NAME_CHARS];
    std::memset(movie, 'x', sizeof(movie));
    const bool ok = CL_MapLoading_CalcMovieToPlay(script, map, movie);
    return {ok, movie};
}

// The dvar fixture over the plain engine one is enough here, since RunScript passes the script
// text in and no zone has to be loaded.
class MovieScriptTest : public DvarTestOn<EngineTest>
{
};

TEST_F(MovieScriptTest, CreditsScriptChoosesByMapName)
{
    EXPECT_EQ(RunScript(kCreditsScript, "credits").movie, "cin_credits");
    EXPECT_EQ(RunScript(kCreditsScript, "pel1").movie, "cin_default");
    EXPECT_EQ(RunScript(kCreditsScript, "Credits").movie, "cin_default"); // exact comparison
}

// Binary operations take the lower entry as the left operand: "1 2 -" is 1 - 2 = -1 and "5 2 >" is
// 5 > 2 = 1. A false if skips to its own then, counting nested ones: in the inner/outer case,
// stopping at the first then would play "no" instead of "outer". A then met without an if does
// nothing.
TEST_F(MovieScriptTest, OperationsLeaveTheirResults)
{
    struct Case
    {
        const char* script;
        const char* movie;
    } cases[] = {
        {"1 2 - play", "-1"},
        {"5 2 > play", "1"},
        {"5 2 < play", "0"},
        {"6 7 * play", "42"},
        {"40 2 + play", "42"},
        {"abc abd strcmp 0 < play", "1"}, // a negative comparison
        {"abd abc strcmp 0 > play", "1"},
        {"foo bar == play", "1"}, // integer values: two names are both 0
        {"3 03 == play", "1"},
        {"0 ! play", "1"},
        {"7 ! play", "0"},
        {"a b swap play", "a"},
        {"a b drop play", "a"},
        {"a dup strcat play", "aa"},
        {"0 if no play then yes play", "yes"},
        {"0 if 1 if inner play then no play then outer play", "outer"},
        {"1 if yes play then no play", "yes"},
        {"2147483647 1 + play", "-2147483648"}, // wraps instead of overflowing
        {"then then x play", "x"},
    };
    for (const Case& c : cases)
    {
        // The default map name will do, because no script in the table uses getmapname.
        const ScriptResult r = RunScript(c.script);
        EXPECT_TRUE(r.ok) << c.script;
        EXPECT_EQ(r.movie, c.movie) << c.script;
    }
}

// A result holds at most 63 characters. The 80 characters of the joined texts come out as 40 a's
// and 23 b's, a full 63-character entry drops the appended x, and a 300-character literal is cut
// in the same way.
TEST_F(MovieScriptTest, TextsAreCutToTheirEntriesAndTheMovieName)
{
    const std::string a(40, 'a');
    const std::string b(40, 'b');
    EXPECT_EQ(RunScript((a + " " + b + " strcat play").c_str()).movie, (a + b).substr(0, 63));
    const std::string full(63, 'f');
    EXPECT_EQ(RunScript((full + " x strcat play").c_str()).movie, full);
    const std::string longToken(300, 'm');
    EXPECT_EQ(RunScript((longToken + " play").c_str()).movie, longToken.substr(0, 63));
}

TEST_F(MovieScriptTest, GetDvarReadsTheValueText)
{
    // getdvar replaces the name on the stack with the dvar's value, so the script plays
    // "intro_movie" and not "cl_test_movie".
    Dvar_RegisterString("cl_test_movie", "intro_movie", 0, "a test value");
    EXPECT_EQ(RunScript("cl_test_movie getdvar play").movie, "intro_movie");
}

// The stack takes seven entries: a to g fit, and either the literal h or a dup of g is one too
// many. The error names what failed, a literal or a command. "1 +" underflows because + needs two
// operands, and a false if whose then is missing searches to the end of the script.
TEST_F(MovieScriptTest, MalformedScriptsPrintTheirErrorAndChooseNoMovie)
{
    struct Case
    {
        const char* script;
        const char* error;
    } cases[] = {
        {"a b c", "No loading movie specified by video/cin_levels.txt"},
        {"", "No loading movie specified by video/cin_levels.txt"},
        {"0 if x play", "Unterminated if in video/cin_levels.txt"},
        {"a b c d e f g h", "Stack overflow in video/cin_levels.txt, trying to push literal 'h'."},
        {"a b c d e f g dup", "Stack overflow in video/cin_levels.txt, trying to do special command 'dup'."},
        {"dup", "Stack underflow in video/cin_levels.txt, trying to do special command 'dup'."},
        {"1 +", "Stack underflow in video/cin_levels.txt, trying to do special command '+'."},
        {"play", "Stack underflow in video/cin_levels.txt, trying to do special command 'play'."},
    };
    for (const Case& c : cases)
    {
        // Marked again for each case, so that an error printed by an earlier script can't satisfy
        // the search below.
        MarkConsole();
        const ScriptResult r = RunScript(c.script);
        EXPECT_FALSE(r.ok) << c.script;
        // The failed call must have emptied the name itself, as RunScript hands over a buffer full
        // of 'x'.
        EXPECT_EQ(r.movie, "") << c.script;
        const std::string printed = ConsoleText(CON_CHANNEL_ERROR);
        EXPECT_NE(printed.find(c.error), std::string::npos) << c.script << ": " << printed;
    }
}

class MapLoadingTest : public DvarTestOn<DatabaseTest>
{
  protected:
    void SetUp() override
    {
        DvarTestOn<DatabaseTest>::SetUp();
        // A joining client's first packet must be the only one on the loopback, as in a new process.
        TestLoop_DrainAll();
        // The tests index clients[0] and clientConnections[0], which exist only after this
        // allocation. The lines below reset globals that would otherwise carry one test's state
        // into the next.
        CL_AllocatePerLocalClientMemory();
        clientUIActives[0] = {};
        cls = {};
        CL_ResetClientPortMap();
        R_Cinematic_ResetForTest();
        // The two volumes are both 0.5 so that their product, 0.25, can be told from either one
        // alone.
        Dvar_RegisterFloat("snd_volume", 0.5f, 0.0f, 1.0f, 0, "volume");
        Dvar_RegisterFloat("snd_cinematicVolumeScale", 0.5f, 0.0f, 1.0f, 0, "movie volume");
        Dvar_RegisterString("nextmap", "", 0, "next map");
        for (const char* name : {"resumelevel", "onlinegame", "systemlink"})
            Dvar_RegisterBool(name, false, 0, "flag");
    }
    void TearDown() override
    {
        // Undone in the reverse order of SetUp: the client memory goes before the fixture beneath
        // it is torn down.
        CL_FreePerLocalClientMemory();
        DvarTestOn<DatabaseTest>::TearDown();
    }
    // Puts the text into a zone as the raw file the loader asks for and loads that zone. The raw
    // file record is a local, so it has to be serialised before this returns. Its length leaves
    // out the terminator.
    void LoadMovieScript(const char* text)
    {
        RawFile raw = {"video/cin_levels.txt", int(std::strlen(text)), text};
        FFZone zone;
        zone.assets = {{ASSET_TYPE_RAWFILE, {.rawfile = &raw}}};
        FF_LoadZoneBytes(FF_WriteZone(zone), "cin", 1);
    }
    // The map's movie, or "-" when none started.
    std::string MovieOf(const char* map, bool restart = false)
    {
        // Clears the previous movie first, because a test calls this several times and a leftover
        // change flag would pass for a movie started by this load.
        R_Cinematic_ResetForTest();
        CL_MapLoading(map, restart);
        return cinematicGlob.targetCinematicChanged ? R_Cinematic_GetCurrentCinematicName() : "-";
    }
};

TEST_F(MapLoadingTest, LoadingMovieFollowsTheMapAndTheSettings)
{
    // The script compares with "pel2" exactly, so the cin_pel2 expected for pel2a below comes from
    // CL_MapLoading's own treatment of that map, not from a match on its plain name. The credits
    // branch is there to show that the map "credits" starts no movie even though the script has
    // one for it.
    LoadMovieScript(
        "getmapname pel2 strcmp ! if cin_pel2 play then getmapname credits strcmp ! if cin_credits "
        "play then cin_default play");
    EXPECT_EQ(MovieOf("pel1"), "cin_default");
    EXPECT_EQ(cinematicGlob.playbackFlags, 5u);
    EXPECT_FLOAT_EQ(cinematicGlob.playbackVolume, 0.25f);
    EXPECT_EQ(MovieOf("pel2a"), "cin_pel2");
    EXPECT_EQ(MovieOf("pel2b"), "-");
    EXPECT_EQ(MovieOf("credits"), "-");
    EXPECT_EQ(MovieOf("pel1", true), "-");
    // pel1 played cin_default above with the same script, so the flag alone makes the difference.
    Dvar_SetBoolByName("resumelevel", true);
    EXPECT_EQ(MovieOf("pel1"), "-");
}

TEST_F(MapLoadingTest, MalformedOrMissingScriptPlaysNoChosenMovie)
{
    // Without a script the empty name is played, with a warning.
    MarkConsole();
    // An empty name differs from "-": a movie was started here, only with no name. The malformed
    // script below starts none at all.
    EXPECT_EQ(MovieOf("pel1"), "");
    EXPECT_NE(ConsoleText(CON_CHANNEL_ERROR).find("Could not open video/cin_levels.txt"), std::string::npos);
    LoadMovieScript("0 if cin_x play");
    EXPECT_EQ(MovieOf("pel1"), "-");
    EXPECT_NE(ConsoleText(CON_CHANNEL_ERROR).find("Unterminated if in video/cin_levels.txt"),
              std::string::npos);
}

TEST_F(MapLoadingTest, FreshClientJoinsTheLocalServer)
{
    g_qport = 1234;
    // The clock is small but not zero. Measured from a connect time of -3000, 3500 ms have passed
    // at 500, more than the 3000 ms interval, so the request goes out during the load and the
    // connect time becomes 500.
    cls.realtime = 500;
    CL_MapLoading("pel1", false);
    EXPECT_TRUE(clientUIActives[0].active);
    EXPECT_EQ(cl_PortToClientNumMap[0], 0);
    EXPECT_TRUE(cl_serverLoadingMap);
    EXPECT_STREQ(cls.servername, "localhost");
    EXPECT_EQ(clientUIActives[0].connectionState, CA_CHALLENGING);
    EXPECT_TRUE(clientUIActives[0].invited);
    // The request leaves at once: -3000 is a full resend interval before any clock.
    EXPECT_EQ(clientConnections[0].connectTime, 500);
    EXPECT_EQ(clientConnections[0].qport, 1234);
    netadr_t from{};
    unsigned char data[MAX_PACKETLEN];
    msg_t packet{};
    MSG_Init(&packet, data, sizeof(data));
    // An ASSERT, since the buffer read below is uninitialised when no packet was waiting.
    ASSERT_TRUE(NET_GetLoopPacket(NS_SERVER, &from, &packet));
    // Skips the four 0xff bytes that mark a connectionless packet; the nine characters after them
    // are the word, a space and the opening quote.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data) + 4, 9), "connect \"");
    // The local server's answer comes over loopback and is taken as the server's.
    EXPECT_EQ(clientConnections[0].serverAddress.type, NA_LOOPBACK);
    std::vector<unsigned char> answer(MAX_MSGLEN, 0);
    // The literal is split because a hex escape takes in every hex digit that follows: joined, the
    // c of "connectResponse" would become part of the last \xff.
    const char text[] = "\xff\xff\xff\xff"
                        "connectResponse";
    std::memcpy(answer.data(), text, sizeof(text));
    msg_t msg;
    MSG_Init(&msg, answer.data(), static_cast<int>(answer.size()));
    // The bytes were copied in without the MSG writers, so the size is set by hand: 4 + 15
    // characters + the terminator = 20.
    msg.cursize = static_cast<int>(sizeof(text));
    netadr_t server{};
    server.type = NA_LOOPBACK;
    EXPECT_TRUE(CL_PacketEvent(0, server, &msg, 0));
    EXPECT_EQ(clientUIActives[0].connectionState, CA_CONNECTED);
}

TEST_F(MapLoadingTest, RestartOnTheLocalServerKeepsTheConnection)
{
    clientUIActives[0].active = true;
    CL_MapControllerIndexToLocalClient(0, 0);
    clientUIActives[0].connectionState = CA_ACTIVE;
    // The odd capitals show that the server name is compared without regard to case; the
    // connection is kept all the same.
    std::strcpy(cls.servername, "LocalHost");
    // Any value that a new connection wouldn't produce: finding 77 again afterwards shows that no
    // reconnect took place, while the message, game state and key catchers set below must be
    // cleared.
    clientConnections[0].connectTime = 77;
    std::strcpy(clientConnections[0].serverMessage, "hello");
    clients[0].gameState.dataCount = 99;
    clientUIActives[0].keyCatchers = 0x11;
    CL_MapLoading("pel1", true);
    EXPECT_EQ(clientUIActives[0].connectionState, CA_CONNECTED);
    EXPECT_EQ(clientConnections[0].connectTime, 77);
    EXPECT_EQ(clientConnections[0].lastPacketSentTime, -9999);
    EXPECT_STREQ(clientConnections[0].serverMessage, "");
    EXPECT_EQ(clients[0].gameState.dataCount, 0);
    EXPECT_EQ(clientUIActives[0].keyCatchers, 0);
}

// SetUp leaves isRunning false, so the first call changes nothing. For a running client the result
// depends on the state before: an active one falls back to connected, one still challenging to
// disconnected.
TEST_F(MapLoadingTest, InitLoadSetsTheStateOnlyForARunningClient)
{
    clientUIActives[0].connectionState = CA_ACTIVE;
    CL_InitLoad("pel1", "sp");
    EXPECT_EQ(clientUIActives[0].connectionState, CA_ACTIVE);
    clientUIActives[0].isRunning = true;
    CL_InitLoad("pel1", "sp");
    EXPECT_EQ(clientUIActives[0].connectionState, CA_CONNECTED);
    clientUIActives[0].connectionState = CA_CHALLENGING;
    CL_InitLoad("pel1", "sp");
    EXPECT_EQ(clientUIActives[0].connectionState, CA_DISCONNECTED);
}
// The collision map of the client game's load: the map alone while a server runs in this process, which
// linked the world and loaded its entities when it spawned the map; with the world linked and its
// entities loaded too when none does.
class ClientCollisionMapTest : public DvarTestOn<DatabaseTest>
{
  protected:
    void SetUp() override
    {
        DvarTestOn<DatabaseTest>::SetUp();
        // The memory pools and the hunk are reset before the hunk is set up again, so that this
        // test's maps don't start on what an earlier test left allocated.
        StaticPools_ResetPhysicalMemory();
        Hunk_ResetForTest();
        Com_InitHunkMemory();
        map_ = CMB_Build(CMB_SampleDescription(2, 10));
        CMB_Install(map_.get());
        // The record is copied while the built map is installed. CM_Shutdown then removes the
        // installed one, so that the map the test finds in cm must have come from CL_CM_LoadMap.
        record_ = cm;
        CM_Shutdown();
        world_.name = record_.name;
        FFZone zone;
        zone.assets = {{ASSET_TYPE_CLIPMAP_PVS, {.clipMap = &record_}},
                       {ASSET_TYPE_COMWORLD, {.comWorld = &world_}}};
        FF_LoadZoneBytes(FF_WriteZone(zone), "cmzone");
        com_sv_running = Dvar_RegisterBool("sv_running", false, 0, "Server is running");
    }
    void TearDown() override
    {
        // Cleared before the base TearDown, so that the global doesn't outlive the dvars it points
        // into.
        com_sv_running = nullptr;
        CM_Shutdown();
        DvarTestOn<DatabaseTest>::TearDown();
        Hunk_ResetForTest();
        StaticPools_ResetPhysicalMemory();
    }

    std::unique_ptr<CMB_Map> map_;
    clipMap_t record_;
    ComWorld world_ = {};
};

TEST_F(ClientCollisionMapTest, TheWorldIsLinkedOnlyWithoutAServer)
{
    for (const bool server : {true, false})
    {
        SCOPED_TRACE(server ? "a server in this process" : "no server");
        Dvar_SetBool(com_sv_running, server);
        // A world sector tree the link would build again.
        cm_world.freeHead = 0;
        CL_CM_LoadMap(record_.name);
        EXPECT_EQ(cm.isInUse, 1);
        EXPECT_STREQ(cm.name, record_.name);
        EXPECT_EQ(cm_world.freeHead != 0, !server);
    }
}

} // namespace
