// Player names: who is near the centre of view, whose head can be seen, the fades, and the name drawn
// over a head with its size, place and marquee forms, read from the 2-D sink.
#include "hud_reticle_fixture.h"
#include "hud_world_fixture.h"

#include "cgame/cg_shellshock.h"
#include "client/cl_local.h"
#include "database/db_local.h"
#include "hud/cg_draw2d.h"
#include "hud/cg_player_names.h"
#include "server/sv_local.h"
#include "support/gfx_defaults.h"
#include "tools/ff_writer.h"
#include "ui/ui.h"

#include <cmath>
#include <cstdio>
#include <functional>

namespace
{
// The name line of the draw log: its text, place and scale.
struct DrawnName
{
    std::string text;
    float x, y, scale, alpha;
};

std::vector<DrawnName> Names(const std::vector<std::string>& log)
{
    std::vector<DrawnName> names;
    for (size_t i = 0; i < log.size(); ++i)
    {
        const std::string& line = log[i];
        // The rank's number follows its icon; an empty name queues nothing at all.
        if (i > 0 && log[i - 1].rfind("pic ", 0) == 0)
            continue;
        // A name without its marquee's effect is a plain text record.
        const size_t open = line.rfind("textfx \"", 0) == 0 ? 8 : line.rfind("text \"", 0) == 0 ? 6 : 0;
        if (!open)
            continue;
        const size_t close = line.find('"', open);
        DrawnName name{line.substr(open, close - open), 0, 0, 0, 0};
        const size_t at = line.find(' ', line.find("font=", close));
        float yScale = 0.0f;
        float rotation = 0.0f;
        float rgb[3];
        if (sscanf(line.c_str() + at, " %f %f %f %f %f rgba(%f %f %f %f)", &name.x, &name.y, &name.scale,
                   &yScale, &rotation, &rgb[0], &rgb[1], &rgb[2], &name.alpha) == 9)
            names.push_back(name);
    }
    return names;
}

class HudNamesTest : public ReticleTest
{
  protected:
    void SetUp() override
    {
        ReticleTest::SetUp();
        world_ = std::make_unique<HudClientWorld>(arrays_);
        CG_ClearPlayerDetails();
        CG_ClearOverheadFade();
        // Looking along +x from 60 units above the floor; the local player is elsewhere in the world.
        cg().refdef.vieworg[2] = 60.0f;
        cg().refdef.viewaxis[0][0] = 1.0f;
        cg().refdef.viewaxis[1][1] = 1.0f;
        cg().refdef.viewaxis[2][2] = 1.0f;
        ps().clientNum = 7;
        cg().clientNum = 7;
        // The other player, client 0 ("[TK]Miller" with his clan), on the local player's side.
        svs.nextSnapshotClients[0] = 0;
        clientState_s& cs = svs.snapshotClients[0][svs.nextSnapshotClients[0]++ % NUM_SNAPSHOT_CLIENTS];
        cs = {};
        cs.clientIndex = 0;
        memcpy(cs.name, "Miller", 7);
        memcpy(cs.clanAbbrev, "TK", 3);
        clients[0].snap.valid = 1;
        clients[0].snap.numClients = 1;
        clients[0].snap.store = {0, 0, 0, 0};
        cg().bgs.clientinfo[0].infoValid = 1;
        cg().bgs.clientinfo[0].team = TEAM_ALLIES;
        LoadRankTables();
    }
    void TearDown() override
    {
        DB_ResetDatabaseForTest();
        world_.reset();
        CG_ClearPlayerDetails();
        CG_ClearOverheadFade();
        ReticleTest::TearDown();
    }
    // Client 0's player standing at a place, in the next snapshot's entity list.
    centity_s& Player(float x, float y, float z = 0.0f)
    {
        centity_s& cent = world_->Stand(0, ET_PLAYER, x, y, z);
        cent.nextValid = 1;
        cent.nextState.clientNum = 0;
        snapshot_s* snap = cg().nextSnap;
        snap->store = {0, svs.nextSnapshotEntities[0], 0, 0};
        snap->numEntities = 1;
        svs.snapshotEntities[0][svs.nextSnapshotEntities[0]++ % NUM_SNAPSHOT_ENTITIES] = cent.nextState;
        return cent;
    }
    // Moves client 0's player, body and all.
    static void Move(float x, float y, float z)
    {
        centity_s& cent = cg_entitiesArray[0][0];
        cent.pose.origin[0] = x;
        cent.pose.origin[1] = y;
        cent.pose.origin[2] = z;
        CG_LinkEntity(0, 0);
    }
    // Rank 4 shows as "5" with its icon at prestige 1; rank 0 has neither.
    void LoadRankTables()
    {
        // Beside the graphics defaults, whose zone the world's roll-back of physical memory took, and with
        // it the memory of the materials registered before.
        GfxDefaults_Load();
        RegisterReticleMaterials();
        for (int row = 0; row < 5; ++row)
            for (int column = 0; column < 15; ++column)
                rankCells_[row * 15 + column] =
                    column == 0 ? kRankIds[row] : (column == 14 ? kShown[row] : "");
        rankTable_ = {"mp/rankTable.csv", 15, 5, rankCells_};
        iconTable_ = {"mp/rankIconTable.csv", 3, 2, iconCells_};
        FFZone zone;
        zone.assets.push_back({ASSET_TYPE_STRINGTABLE, {.stringTable = &rankTable_}});
        zone.assets.push_back({ASSET_TYPE_STRINGTABLE, {.stringTable = &iconTable_}});
        const std::vector<uint8_t> bytes = FF_WriteZone(zone);
        ASSERT_TRUE(DB_LoadZoneBytesForTest(bytes.data(), bytes.size(), "ranks", 1));
    }
    static constexpr const char* kRankIds[5] = {"0", "1", "2", "3", "4"};
    static constexpr const char* kShown[5] = {"1", "2", "3", "4", "5"};
    const char* iconCells_[6] = {"0", "", "", "4", "", "rank_sgt"};
    const char* rankCells_[75] = {};
    StringTable rankTable_{};
    StringTable iconTable_{};
    const PlayerDetails& Details() const { return playerDetails[0][0]; }
    std::unique_ptr<HudClientWorld> world_;
};

TEST_F(HudNamesTest, ANameFadesInAfterItsDelayAndOutOverItsFadeTime)
{
    const struct
    {
        int time, start, last, fadeIn;
        float alpha;
    } cases[] = {
        {1000, 0, 1000, 0, 1.0f},      // seen now
        {1750, 0, 1000, 0, 0.5f},      // halfway through the 1500 ms fade
        {2500, 0, 1000, 0, 0.0f},      // the fade is over
        {1000, 800, 1000, 250, 0.0f},  // seen 200 ms: not yet
        {1000, 750, 1000, 250, 1.0f},  // seen 250 ms: shown
        {1375, 750, 1000, 250, 0.75f}, // and fades once hidden
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(CG_FadeCrosshairNameAlpha(c.time, c.start, c.last, c.fadeIn, 1500), c.alpha)
            << c.time << " " << c.start << " " << c.fadeIn;
}

TEST_F(HudNamesTest, TheScanMarksAPlayerNearTheCentreOfViewUntilHeLeavesItOrAWallHidesHim)
{
    Player(500.0f, 0.0f, 60.0f); // straight ahead
    CG_ScanForPlayersInView(0);
    EXPECT_TRUE(Details().inView);
    EXPECT_EQ(Details().inViewStartTime, cg().time);
    const int start = cg().time;
    cg().time += 50;
    CG_ScanForPlayersInView(0);
    EXPECT_EQ(Details().inViewStartTime, start);
    EXPECT_EQ(Details().inViewLastTime, cg().time);
    // 17 degrees off the centre is outside the 0.98 cosine.
    Move(500.0f, 150.0f, 60.0f);
    CG_ScanForPlayersInView(0);
    EXPECT_FALSE(Details().inView);
    // Back in the centre he starts again; behind the wall he is out.
    Move(500.0f, 0.0f, 60.0f);
    cg().time += 50;
    CG_ScanForPlayersInView(0);
    EXPECT_EQ(Details().inViewStartTime, cg().time);
    Move(1500.0f, 0.0f, 60.0f);
    CG_ScanForPlayersInView(0);
    EXPECT_FALSE(Details().inView);
    // A player not in the next snapshot is left as he was.
    Move(500.0f, 0.0f, 60.0f);
    cg_entitiesArray[0][0].nextValid = 0;
    CG_ScanForPlayersInView(0);
    EXPECT_FALSE(Details().inView);
}

TEST_F(HudNamesTest, AFriendsHeadIsSeenInFrontWithinReachAndNotThroughAWall)
{
    centity_s& friendly = Player(500.0f, 0.0f);
    EXPECT_EQ(CG_CanSeeFriendlyHead(0, &friendly), 1);
    Move(-500.0f, 0.0f, 0.0f); // behind the camera
    EXPECT_EQ(CG_CanSeeFriendlyHead(0, &friendly), 0);
    Move(1500.0f, 0.0f, 0.0f); // behind the wall
    EXPECT_EQ(CG_CanSeeFriendlyHead(0, &friendly), 0);
    Dvar_SetBoolByName("cg_drawThroughWalls", true);
    EXPECT_EQ(CG_CanSeeFriendlyHead(0, &friendly), 1);
    Dvar_SetBoolByName("cg_drawThroughWalls", false);
    Move(500.0f, 0.0f, 0.0f);
    EXPECT_EQ(CG_CanSeeFriendlyHead(0, &friendly), 1);
    Dvar_SetFloatByName("cg_overheadNamesMaxDist", 400.0f);
    EXPECT_EQ(CG_CanSeeFriendlyHead(0, &friendly), 0);
    // A hit on what the player is linked to counts as a hit on him.
    cLinkInfo_s link{};
    link.linkEnt = 0;
    friendly.nextState.clientNum = 3;
    EXPECT_EQ(CG_TraceEntIsEntity(0, &friendly), 0);
    friendly.linkInfo = &link;
    EXPECT_EQ(CG_TraceEntIsEntity(0, &friendly), 1);
    friendly.linkInfo = nullptr;
}

TEST_F(HudNamesTest, TheNameSitsOverTheHeadCentredAndShrinksWithDistance)
{
    // The name's point is 82 above the feet: at eye height here, so its distance is the feet's.
    centity_s& friendly = Player(200.0f, 0.0f, -22.0f);
    CG_DrawOverheadNames(0, &friendly, 1.0f, OVERHEAD_FULL);
    std::vector<DrawnName> names = Names(TakeDrawLog());
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0].text, "[TK]Miller");
    const float nearScale = names[0].scale;
    EXPECT_EQ(names[0].y, 240.0f);
    // Centred: half its width left of the middle, on a whole pixel.
    const float width =
        nearScale * static_cast<float>(R_TextWidth("[TK]Miller", 32, UI_GetFontHandle(nullptr, 3, 1.0f)));
    EXPECT_EQ(names[0].x, floorf(320.0f - 0.5f * width + 0.5f));
    const struct
    {
        float dist, factor;
    } distances[] = {{256.0f, 1.0f}, {640.0f, 0.75f}, {1024.0f, 0.5f}, {5000.0f, 0.5f}};
    for (const auto& d : distances)
    {
        friendly.pose.origin[0] = d.dist;
        CG_DrawOverheadNames(0, &friendly, 1.0f, OVERHEAD_FULL);
        names = Names(TakeDrawLog());
        ASSERT_EQ(names.size(), 1u) << d.dist;
        EXPECT_NEAR(names[0].scale, nearScale * d.factor, 1e-5f) << d.dist;
    }
    // Above and left of the view's axis the name moves up and left.
    friendly.pose.origin[0] = 400.0f;
    friendly.pose.origin[1] = 100.0f;
    friendly.pose.origin[2] = 78.0f;
    CG_DrawOverheadNames(0, &friendly, 1.0f, OVERHEAD_GAMERTAG);
    names = Names(TakeDrawLog());
    ASSERT_EQ(names.size(), 1u);
    const float tagWidth =
        names[0].scale * static_cast<float>(R_TextWidth("Miller", 32, UI_GetFontHandle(nullptr, 3, 1.0f)));
    EXPECT_EQ(names[0].x, floorf(320.0f * (1.0f - 0.25f) - 0.5f * tagWidth + 0.5f));
    EXPECT_EQ(names[0].y, 240.0f * (1.0f - (100.0f / 0.75f) / 400.0f));
    // Behind the camera, too faint, or the local player's own: no name.
    friendly.pose.origin[0] = -400.0f;
    CG_DrawOverheadNames(0, &friendly, 1.0f, OVERHEAD_FULL);
    friendly.pose.origin[0] = 0.0f; // in the view's own plane: no place on the screen
    CG_DrawOverheadNames(0, &friendly, 1.0f, OVERHEAD_FULL);
    friendly.pose.origin[0] = 400.0f;
    CG_DrawOverheadNames(0, &friendly, 0.001f, OVERHEAD_FULL);
    EXPECT_TRUE(Names(TakeDrawLog()).empty());
    CG_DrawOverheadNames(0, &friendly, 0.0011f, OVERHEAD_FULL);
    EXPECT_EQ(Names(TakeDrawLog()).size(), 1u);
    cg().clientNum = 0;
    CG_DrawOverheadNames(0, &friendly, 1.0f, OVERHEAD_FULL);
    EXPECT_TRUE(Names(TakeDrawLog()).empty());
}

TEST_F(HudNamesTest, EachDisplayModeGivesItsTextAndTheMarqueeTypesOneLetterEach30Ms)
{
    centity_s& friendly = Player(400.0f, 0.0f);
    playerDetails[0][0].inViewStartTime = cg().time;
    playerDetails[0][0].inViewLastTime = cg().time;
    const ComPrintCapture printed;
    const struct
    {
        int mode, after;
        const char* text;
    } cases[] = {
        {OVERHEAD_GAMERTAG, 0, "Miller"},
        {OVERHEAD_CLAN, 0, ""}, // the client loop knows no clan names
        {OVERHEAD_FULL, 0, "[TK]Miller"},
        {OVERHEAD_MARQUEE_IN, 0, ""},
        {OVERHEAD_MARQUEE_IN, 89, "[T"},
        {OVERHEAD_MARQUEE_IN, 90, "[TK"},
        {OVERHEAD_MARQUEE_IN, 5000, "[TK]Mi"}, // never more letters than the gamer tag has
        {OVERHEAD_MARQUEE_OUT, 0, "[TK]Miller"},
        {OVERHEAD_MARQUEE_OUT, 60, "[TK]Mill"},
        {OVERHEAD_MARQUEE_OUT, 5000, "[TK]"},
        {OVERHEAD_EMPTY, 0, ""},
        {6, 0, ""},
    };
    const int start = cg().time;
    for (const auto& c : cases)
    {
        cg().time = start + c.after;
        CG_DrawOverheadNames(0, &friendly, 1.0f, c.mode);
        const std::vector<DrawnName> names = Names(TakeDrawLog());
        ASSERT_EQ(names.size(), *c.text ? 1u : 0u) << c.mode << " after " << c.after;
        if (*c.text)
        {
            EXPECT_EQ(names[0].text, c.text) << c.mode << " after " << c.after;
        }
    }
    EXPECT_NE(printed.Text().find("Bad Overhead Display Mode for client num: 0\n"), std::string::npos);
    EXPECT_EQ(Details().gamerTagDisplayLength, 6u);
    EXPECT_EQ(Details().fullDisplayNameLength, 10u);
    // A player the client loop cannot name keeps his old names and says so.
    clients[0].snap.numClients = 0;
    const ComPrintCapture unnamed;
    CG_DrawOverheadNames(0, &friendly, 1.0f, OVERHEAD_FULL);
    EXPECT_NE(unnamed.Text().find("Unable to get name for client num: 0\n"), std::string::npos);
    EXPECT_EQ(Names(TakeDrawLog())[0].text, "[TK]Miller");
}

TEST_F(HudNamesTest, TheRankIconAndNumberStandLeftOfTheNameInEveryModeButTheGamerTag)
{
    centity_s& friendly = Player(400.0f, 0.0f);
    cg().bgs.clientinfo[0].rank = 4;
    cg().bgs.clientinfo[0].prestige = 1;
    CG_DrawOverheadNames(0, &friendly, 0.5f, OVERHEAD_FULL);
    std::vector<std::string> log = TakeDrawLog();
    ASSERT_EQ(log.size(), 3u);
    const std::vector<DrawnName> name = Names(log);
    ASSERT_EQ(name.size(), 1u);
    float x = 0, y = 0, w = 0, h = 0;
    ASSERT_EQ(sscanf(log[1].c_str(), "pic %f %f %f %f", &x, &y, &w, &h), 4) << log[1];
    EXPECT_NE(log[1].find("rgba(255 255 255 128) material=rank_sgt"), std::string::npos) << log[1];
    EXPECT_EQ(w, h);
    EXPECT_LT(x + w, name[0].x); // the icon, then the number, then the name
    EXPECT_EQ(log[2].rfind("text \"5\"", 0), 0u) << log[2];
    // The gamer tag alone has no rank; a rank without an icon shows neither.
    CG_DrawOverheadNames(0, &friendly, 0.5f, OVERHEAD_GAMERTAG);
    EXPECT_EQ(TakeDrawLog().size(), 1u);
    cg().bgs.clientinfo[0].rank = 0;
    CG_DrawOverheadNames(0, &friendly, 0.5f, 6); // a bad mode: no text but the rank would show
    EXPECT_TRUE(TakeDrawLog().empty());
    cg().bgs.clientinfo[0].rank = 4;
    CG_DrawOverheadNames(0, &friendly, 0.5f, 6);
    log = TakeDrawLog();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_TRUE(Names(log).empty());
    EXPECT_EQ(log[1].rfind("text \"5\"", 0), 0u) << log[1];
}

TEST_F(HudNamesTest, CrosshairNamesNeedTheSwitchFirstPersonAndATeamMateInView)
{
    // The local player is client 0 here: the only player client, whose name is never drawn, so a
    // refreshed name in the table shows that the name draw was reached.
    cg().clientNum = 0;
    cg().crosshairClientNum = 0;
    Player(400.0f, 0.0f);
    const struct
    {
        const char* what;
        std::function<void()> set;
        bool reached;
    } cases[] = {
        {"in view", [] {}, true},
        {"the switch off", [] { Dvar_SetBoolByName("cg_drawCrosshairNames", false); }, false},
        {"third person", [this] { cg().renderingThirdPerson = 1; }, false},
        {"no player under the crosshair", [this] { cg().crosshairClientNum = 1; }, false},
        {"no valid info", [this] { cg().bgs.clientinfo[0].infoValid = 0; }, false},
        {"out of view", [] { playerDetails[0][0].inView = false; }, false},
        {"no name shown for him", [] { cg_entitiesArray[0][0].nextState.lerp.eFlags = 0x20; }, false},
        {"not in the snapshot", [] { cg_entitiesArray[0][0].nextValid = 0; }, false},
        {"no team", [this] { cg().bgs.clientinfo[0].team = TEAM_FREE; }, false},
    };
    for (const auto& c : cases)
    {
        Dvar_SetBoolByName("cg_drawCrosshairNames", true);
        cg().renderingThirdPerson = 0;
        cg().crosshairClientNum = 0;
        cg().bgs.clientinfo[0] = {};
        cg().bgs.clientinfo[0].infoValid = 1;
        cg().bgs.clientinfo[0].team = TEAM_ALLIES;
        cg_entitiesArray[0][0].nextValid = 1;
        cg_entitiesArray[0][0].nextState.lerp.eFlags = 0;
        CG_ClearPlayerDetails();
        playerDetails[0][0].inView = true;
        playerDetails[0][0].inViewStartTime = playerDetails[0][0].inViewLastTime = cg().time;
        c.set();
        CG_DrawCrosshairNames(0);
        EXPECT_EQ(std::string(Details().gamerTag) == "Miller", c.reached) << c.what;
        EXPECT_TRUE(Names(TakeDrawLog()).empty()) << c.what;
    }
}

TEST_F(HudNamesTest, FriendlyNamesFollowTheHeadsVisibilityThroughTheOwnerDraw)
{
    cg().clientNum = 0;
    Player(400.0f, 0.0f);
    // The snapshot's own player is passed over in first person.
    cg().nextSnap->ps.otherFlags = 0x4;
    cg().nextSnap->ps.clientNum = 0;
    CG_UpdatePlayerNames(0);
    EXPECT_FALSE(overheadFade[0].visible);
    cg().renderingThirdPerson = 1;
    CG_UpdatePlayerNames(0);
    EXPECT_TRUE(overheadFade[0].visible);
    EXPECT_EQ(overheadFade[0].startTime, cg().time);
    EXPECT_EQ(overheadFade[0].lastTime, cg().time);
    EXPECT_STREQ(Details().gamerTag, "Miller"); // the name draw was reached
    // Seen on, the start stays; hidden, the last sight stays and the name fades.
    const int start = cg().time;
    cg().time += 100;
    CG_UpdatePlayerNames(0);
    EXPECT_EQ(overheadFade[0].startTime, start);
    EXPECT_EQ(overheadFade[0].lastTime, cg().time);
    Move(1500.0f, 0.0f, 0.0f); // behind the wall
    cg().time += 100;
    CG_UpdatePlayerNames(0);
    EXPECT_FALSE(overheadFade[0].visible);
    EXPECT_EQ(overheadFade[0].lastTime, start + 100);
    // A player in the crosshair's view or without a team of his own is passed over.
    Move(400.0f, 0.0f, 0.0f);
    playerDetails[0][0].inView = true;
    CG_UpdatePlayerNames(0);
    EXPECT_FALSE(overheadFade[0].visible);
    playerDetails[0][0].inView = false;
    cg().bgs.clientinfo[0].team = TEAM_FREE;
    CG_UpdatePlayerNames(0);
    EXPECT_FALSE(overheadFade[0].visible);
    cg().bgs.clientinfo[0].team = TEAM_ALLIES;
    CG_UpdatePlayerNames(0);
    EXPECT_TRUE(overheadFade[0].visible);
}
} // namespace
