// The yard level played by the real client with the sample disc's scripted controller, the whole engine
// started and the server thread running on the virtual clock: the remote and nunchuk states of
// data/sample/yard_fight_input.txt go through the input, the bindings and the user commands to the server,
// whose player state shows each kind of command (walking, the pointer's turn, aiming down the sight,
// firing, jumping, crouching, going prone and standing, reloading, throwing a grenade, using and changing
// weapons), while the level plays: the player spawns, the door opens at its trigger, the checkpoint is
// saved, the squads fight, and the level prints the summary of its events.
#include "cl_yard_fixture.h"

#include "anim/dobj.h"
#include "anim/xanim.h"
#include "bgame/bg_player.h"
#include "bgame/bg_public.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_local.h"
#include "client/cl_local.h"
#include "client/cl_main.h"
#include "client/cl_parse.h"
#include "client/cl_scrplace.h"
#include "client/client.h"
#include "core/cmd.h"
#include "core/com_config.h"
#include "core/common.h"
#include "core/dvar.h"
#include "core/threads.h"
#include "game/g_local.h"
#include "game/g_spawn_funcs.h"
#include "game_script/scr_const.h"
#include "host/kpad/kpad_control.h"
#include "host/os/os.h"
#include "host/os/os_control.h"
#include "hud/hud_records.h"
#include "platform/gpad.h"
#include "render/r_draw2d.h"
#include "script/scr_stringlist.h"
#include "server/sv_local.h"
#include "ui/ui.h"
#include "ui/ui_menus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// The scripted controller runs to 23.9 s; the level's events are over and summed up before this.
constexpr int64_t PLAY_MS = 30000;
constexpr int MAX_FRAMES = 3000;

// What the server's player state and the commands it read showed after one main-loop frame, at a time
// of the controller script.
struct Sample
{
    int64_t ms;
    int levelTime;
    bool playing;
    int health;
    float origin[3];
    float yaw;
    int pmFlags;
    float adsFraction;
    int weapon;
    int weaponState;
    int carbineClip;
    int grenades;
    int serverButtons;
    uint64_t snapshotHash; // the client's latest snapshot: its time, player state and entities

    bool operator==(const Sample&) const = default;
};

// What the client showed of the weapon in the player's hands after one main-loop frame: the view weapon,
// the animation of its view model that weighs most (the sight pair aside, which is posed, not played)
// with its time, and the pictures of the HUD's clip graphic drawn that frame.
struct ViewSample
{
    int64_t ms;
    int weapon;
    int anim;
    float animTime;
    int riflePictures;
    int pistolPictures;
};

int Count(const std::string& text, const std::string& word);

uint64_t Fnv(uint64_t hash, const void* data, size_t size)
{
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i)
        hash = (hash ^ bytes[i]) * 1099511628211ull;
    return hash;
}

uint64_t SnapshotHash(const snapshot_s* snap)
{
    uint64_t hash = 14695981039346656037ull;
    if (!snap)
        return hash;
    hash = Fnv(hash, &snap->serverTime, sizeof(snap->serverTime));
    hash = Fnv(hash, &snap->ps, sizeof(snap->ps));
    for (int i = 0; i < snap->numEntities; ++i)
        hash = Fnv(hash, CL_GetSnapshotEntity(snap, i), sizeof(entityState_s));
    return hash;
}

struct YardPlay
{
    std::vector<Sample> samples;
    std::vector<ViewSample> views;
    std::string events;
    std::string console; // what the client printed to its console
    playerState_s last;
    unsigned int carbine = 0;
    unsigned int pistol = 0;
    unsigned int frag = 0;
    // Whether the client registered the weapons the items config string names.
    bool weaponsRegistered = false;

    // The first sample at or after the script time.
    const Sample& At(int64_t ms) const
    {
        for (const Sample& s : samples)
            if (s.ms >= ms)
                return s;
        return samples.back();
    }
    // Whether any sample in [from, to) holds.
    template <typename Predicate> bool Any(int64_t from, int64_t to, Predicate predicate) const
    {
        for (const Sample& s : samples)
            if (s.ms >= from && s.ms < to && predicate(s))
                return true;
        return false;
    }
    template <typename Predicate> bool AnyView(int64_t from, int64_t to, Predicate predicate) const
    {
        for (const ViewSample& v : views)
            if (v.ms >= from && v.ms < to && predicate(v))
                return true;
        return false;
    }
};

ViewSample SampleView(int64_t ms)
{
    ViewSample v = {ms, 0, -1, 0.0f, 0, 0};
    const std::string& drawn = R_DrawLog();
    v.riflePictures = Count(drawn, "material=ammo_counter_riflebullet");
    v.pistolPictures = Count(drawn, "material=ammo_counter_bullet\n");
    R_ClearDrawLog();
    if (!cgArray || !cg_weaponsArray[0])
        return v;
    v.weapon = BG_GetViewmodelWeaponIndex(&cgArray->predictedPlayerState);
    const weaponInfo_s& info = cg_weaponsArray[0][v.weapon];
    if (!info.viewModelDObj || !info.tree)
        return v;
    float heaviest = 0.0f;
    for (int i = WEAP_ANIM_IDLE; i < WEAP_ANIM_ADS_UP; ++i)
        if (const float weight = XAnimGetWeight(info.tree, static_cast<unsigned int>(i)); weight > heaviest)
        {
            heaviest = weight;
            v.anim = i;
            v.animTime = XAnimGetTime(info.tree, static_cast<unsigned int>(i));
        }
    return v;
}

class ClientYardPlayTest : public YardFixture
{
  protected:
    // The level started with the controller script loaded, played to PLAY_MS of the script.
    static YardPlay Play()
    {
        YardPlay play;
        PrepareYardPlay();
        cl_echoConsoleToStdout = true;
        testing::internal::CaptureStdout();
        R_ClearDrawLog();
        Execute("devmap sample_yard\n");
        for (int frame = 0; frame < MAX_FRAMES && KPADHostNowMs() < PLAY_MS; ++frame)
        {
            Com_Frame();
            // The game's records are the server thread's: it waits while they are read.
            Com_SyncThreads();
            if (!play.carbine)
            {
                play.carbine = BG_FindWeaponIndexForName("sample_carbine");
                play.pistol = BG_FindWeaponIndexForName("sample_pistol");
                play.frag = BG_FindWeaponIndexForName("sample_frag");
            }
            const gentity_s* player = &g_entities[0];
            const playerState_s& ps = g_clients[0].ps;
            Sample s = {};
            s.ms = KPADHostNowMs();
            s.levelTime = level.time;
            s.playing = player->r.inuse && player->classname == scr_const.player &&
                        g_clients[0].sess.sessionState == SESS_STATE_PLAYING;
            s.health = player->health;
            std::memcpy(s.origin, ps.origin, sizeof(s.origin));
            s.yaw = ps.viewangles[1];
            s.pmFlags = ps.pm_flags;
            s.adsFraction = ps.fWeaponPosFrac;
            s.weapon = ps.weapon;
            s.weaponState = ps.weaponstate;
            s.carbineClip = play.carbine ? ps.ammoclip[BG_ClipForWeapon(play.carbine)] : 0;
            s.grenades = play.frag
                             ? ps.ammoclip[BG_ClipForWeapon(play.frag)] + ps.ammo[BG_AmmoForWeapon(play.frag)]
                             : 0;
            s.serverButtons = svs.clients[0].lastUsercmd.buttons;
            s.snapshotHash = SnapshotHash(cgArray ? cgArray[0].snap : nullptr);
            play.samples.push_back(s);
            play.views.push_back(SampleView(s.ms));
        }
        play.weaponsRegistered =
            play.carbine && play.pistol && play.frag && cg_weaponsArray[0][play.carbine].registered &&
            cg_weaponsArray[0][play.pistol].registered && cg_weaponsArray[0][play.frag].registered;
        play.console = testing::internal::GetCapturedStdout();
        cl_echoConsoleToStdout = false;
        play.events = Dvar_GetString("sample_yard_events");
        play.last = g_clients[0].ps;
        return play;
    }
};

int Count(const std::string& text, const std::string& word)
{
    int n = 0;
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1))
        ++n;
    return n;
}

// The controller script's times (data/sample/yard_fight_input.txt): walk 3.0-4.3 s and 6.0-7.6 s, pointer to the
// right edge 8.0-8.4 s, aim down the sight 9.0-10.1 s with two shots, jump 10.6 s, crouch tap 11.4 s,
// prone hold 12.0-12.6 s, stand 13.2 s and 13.8 s, use/reload 14.4 s, grenade 16.0-16.5 s, next weapon
// 17.5 s, then west 18.0-20.0 s, north 20.1-22.0 s and south 22.0-23.9 s.
TEST_F(ClientYardPlayTest, TheScriptedControllersCommandsMoveTheServersPlayerThroughTheYard)
{
    const YardPlay play = Play();
    ASSERT_GT(play.samples.size(), 100u);
    ASSERT_GE(play.samples.back().ms, PLAY_MS) << "the level ended early";
    ASSERT_NE(play.carbine, 0u);
    ASSERT_NE(play.pistol, 0u);
    ASSERT_NE(play.frag, 0u);
    // The client registered the level's weapons, whose first shot's event would otherwise end the level.
    EXPECT_TRUE(play.weaponsRegistered);
    std::printf("the yard level's events:\n%s", play.events.c_str());

    // The level's callbacks spawned the player once his client had begun: he plays, at the spawn point.
    const Sample& spawned = play.At(2500);
    ASSERT_TRUE(spawned.playing);
    EXPECT_EQ(spawned.health, 100);
    EXPECT_NEAR(spawned.origin[0], -900.0f, 1.0f);
    EXPECT_NEAR(spawned.origin[1], 0.0f, 1.0f);
    EXPECT_EQ(spawned.weapon, static_cast<int>(play.carbine));

    // The stick walks him east to the door's trigger, where he waits, and on through the doorway.
    EXPECT_GT(play.At(4500).origin[0] - spawned.origin[0], 200.0f);
    EXPECT_NEAR(play.At(5900).origin[0], play.At(4500).origin[0], 4.0f) << "stopped";
    EXPECT_GT(play.At(7900).origin[0], -400.0f) << "past the door and the checkpoint's trigger";
    EXPECT_LT(play.events.find("door open"), play.events.find("checkpoint asked"));
    EXPECT_NE(play.events.find("checkpoint committed"), std::string::npos);

    // The pointer at the screen's right edge turns him right (the yaw goes down).
    EXPECT_LT(play.At(8600).yaw, play.At(7900).yaw - 10.0f);
    EXPECT_NEAR(play.At(8900).yaw, play.At(8600).yaw, 0.01f) << "the pointer back in the centre";

    // Z aims down the sight, B fires from it: the clip empties by the shots; released, the sight goes.
    EXPECT_EQ(play.At(8900).adsFraction, 0.0f);
    EXPECT_EQ(play.At(9280).adsFraction, 1.0f);
    EXPECT_EQ(play.At(9000).carbineClip, 10);
    EXPECT_LT(play.At(10100).carbineClip, 10);
    EXPECT_EQ(play.At(10500).adsFraction, 0.0f);

    // A jumps: he leaves the ground and lands.
    EXPECT_TRUE(
        play.Any(10600, 11300, [&](const Sample& s) { return s.origin[2] > spawned.origin[2] + 10.0f; }));
    EXPECT_NEAR(play.At(11350).origin[2], spawned.origin[2], 1.0f);
    // A tap of C crouches, a hold of it goes prone; A stands up again, through the crouch.
    EXPECT_TRUE(play.At(11700).pmFlags & PMF_DUCKED);
    EXPECT_FALSE(play.At(11700).pmFlags & PMF_PRONE);
    EXPECT_TRUE(play.At(13100).pmFlags & PMF_PRONE);
    EXPECT_EQ(play.At(14300).pmFlags & (PMF_PRONE | PMF_DUCKED), 0);

    // Minus is use and reload: the command reaches the server, and with nothing to use the carbine
    // reloads, back to a full clip.
    EXPECT_TRUE(
        play.Any(14400, 14600, [](const Sample& s) { return (s.serverButtons & BUTTON_USERELOAD) != 0; }));
    EXPECT_TRUE(play.Any(14400, 16000, [](const Sample& s) { return s.weaponState == WEAPON_RELOADING; }));
    EXPECT_EQ(play.At(16000).carbineClip, 10);

    // 1 throws a grenade: the offhand is readied and thrown, one grenade fewer.
    EXPECT_TRUE(play.Any(16000, 16600, [](const Sample& s) { return (s.serverButtons & BUTTON_FRAG) != 0; }));
    EXPECT_TRUE(play.Any(16000, 17000,
                         [](const Sample& s) {
                             return s.weaponState >= WEAPON_OFFHAND_PREPARE &&
                                    s.weaponState <= WEAPON_OFFHAND;
                         }));
    EXPECT_EQ(play.At(17400).grenades, play.At(15900).grenades - 1);

    // 2 cycles to the next weapon, the pistol.
    EXPECT_EQ(play.At(17400).weapon, static_cast<int>(play.carbine));
    EXPECT_EQ(play.At(19000).weapon, static_cast<int>(play.pistol));

    // Back west through the door into the south room, in front of the doorway to the north room; through
    // it into the north room, wholly inside it (its wall ends at y 256, the player is 15 units a side);
    // and back out to the south room's middle row, where he stays.
    const Sample& west = play.At(20100);
    EXPECT_LT(west.origin[0], -680.0f + 15.0f);
    EXPECT_GT(west.origin[0], -760.0f - 15.0f);
    EXPECT_NEAR(west.origin[1], 0.0f, 2.0f);
    EXPECT_TRUE(play.Any(20100, 22500, [](const Sample& s) { return s.origin[1] > 256.0f + 15.0f + 40.0f; }))
        << "in the north room";
    const Sample& back = play.At(24500);
    EXPECT_NEAR(back.origin[0], west.origin[0], 30.0f);
    EXPECT_NEAR(back.origin[1], 0.0f, 4.0f);
    EXPECT_EQ(back.health, 100);

    // The squads fought: shots, the enemy's grenade, deaths; the gun was manned and the lift moved.
    EXPECT_NE(play.events.find("first shot"), std::string::npos);
    EXPECT_NE(play.events.find("grenade thrown"), std::string::npos);
    EXPECT_GE(Count(play.events, "death of "), 1);
    EXPECT_NE(play.events.find("turret manned"), std::string::npos);
    EXPECT_NE(play.events.find("lift moved down"), std::string::npos);
    // The level printed the summary of its events.
    const size_t summary = play.console.find("sample_yard summary: ");
    ASSERT_NE(summary, std::string::npos);
    const std::string line = play.console.substr(summary, play.console.find('\n', summary) - summary);
    std::printf("%s\n", line.c_str());
    for (const char* event :
         {"door open", "checkpoint committed", "grenade thrown", "lift moved down", " deaths"})
        EXPECT_NE(line.find(event), std::string::npos) << event;
    EXPECT_FALSE(ServerConsoleHolds("script runtime error"));
    EXPECT_FALSE(ServerConsoleHolds("Com_ERROR"));
}
// The player's weapons as the client shows them: each view weapon is the player's hands holding the
// weapon's gun at their "tag_weapon", animated by the player state: the idle plays while nothing else
// does, the shots from the sight play the aimed fire animation, the reload plays the reload, and a weapon
// change raises the pistol; the HUD's clip graphic draws the held weapon's magazine.
TEST_F(ClientYardPlayTest, TheViewWeaponShowsTheHandsAndGunAnimatedByThePlayersCommands)
{
    const YardPlay play = Play();
    ASSERT_GE(play.samples.back().ms, PLAY_MS) << "the level ended early";
    for (unsigned int weapon : {play.carbine, play.pistol})
    {
        const weaponInfo_s& info = cg_weaponsArray[0][weapon];
        const char* gun = weapon == play.carbine ? "sample_yard_carbine" : "sample_yard_pistol";
        SCOPED_TRACE(gun);
        ASSERT_NE(info.viewModelDObj, nullptr);
        ASSERT_EQ(DObjGetNumModels(info.viewModelDObj), 2);
        EXPECT_STREQ(DObjGetModel(info.viewModelDObj, 0)->name, "sample_yard_hands");
        EXPECT_STREQ(DObjGetModel(info.viewModelDObj, 1)->name, gun);
        EXPECT_EQ(info.handModel, DObjGetModel(info.viewModelDObj, 0));
        unsigned char tagWeapon = 0;
        EXPECT_TRUE(DObjGetBoneIndex(info.viewModelDObj, scr_const.tag_weapon, &tagWeapon));
    }

    const auto plays = [&](int64_t from, int64_t to, unsigned int weapon, int anim)
    {
        return play.AnyView(from, to,
                            [&](const ViewSample& v)
                            { return v.weapon == static_cast<int>(weapon) && v.anim == anim; });
    };
    // Standing at the spawn point, the carbine idles; its time moves on, as a playing animation's does.
    EXPECT_TRUE(plays(2500, 3000, play.carbine, WEAP_ANIM_IDLE));
    const auto idleTime = [&](int64_t ms)
    {
        for (const ViewSample& v : play.views)
            if (v.ms >= ms && v.anim == WEAP_ANIM_IDLE)
                return v.animTime;
        return -1.0f;
    };
    EXPECT_NE(idleTime(2500), idleTime(2900));
    // Each shot from the sight plays the aimed fire animation; the reload plays the reload, which
    // replaces the idle until it ends; the grenade puts the carbine down and brings it up quickly; the
    // weapon change puts it down quickly and raises the pistol for the first time, which idles after.
    EXPECT_TRUE(plays(9000, 10200, play.carbine, WEAP_ANIM_ADS_FIRE));
    EXPECT_FALSE(plays(2500, 9000, play.carbine, WEAP_ANIM_ADS_FIRE)) << "no shot before the sight";
    EXPECT_TRUE(plays(14400, 16000, play.carbine, WEAP_ANIM_RELOAD));
    EXPECT_FALSE(plays(2500, 14400, play.carbine, WEAP_ANIM_RELOAD));
    EXPECT_TRUE(plays(14400, 16000, play.carbine, WEAP_ANIM_IDLE)) << "the idle again after the reload";
    EXPECT_TRUE(plays(16000, 17000, play.carbine, WEAP_ANIM_QUICK_DROP));
    EXPECT_TRUE(plays(16000, 17000, play.carbine, WEAP_ANIM_QUICK_RAISE));
    EXPECT_TRUE(plays(17400, 19500, play.carbine, WEAP_ANIM_QUICK_DROP));
    EXPECT_TRUE(plays(17400, 19500, play.pistol, WEAP_ANIM_FIRST_RAISE));
    EXPECT_TRUE(plays(19500, PLAY_MS, play.pistol, WEAP_ANIM_IDLE));

    // The HUD draws the carbine's ten rounds as rifle bullets while it is held, and the pistol's eight as
    // bullets once the pistol is up.
    const auto most = [&](int64_t from, int64_t to, int ViewSample::*pictures)
    {
        int n = 0;
        for (const ViewSample& v : play.views)
            if (v.ms >= from && v.ms < to)
                n = std::max(n, v.*pictures);
        return n;
    };
    EXPECT_EQ(most(2500, 9000, &ViewSample::riflePictures), 10);
    EXPECT_EQ(most(2500, 9000, &ViewSample::pistolPictures), 0);
    EXPECT_EQ(most(20000, PLAY_MS, &ViewSample::pistolPictures), 8);
    EXPECT_EQ(most(20000, PLAY_MS, &ViewSample::riflePictures), 0);
    EXPECT_FALSE(ServerConsoleHolds("Com_ERROR"));
}

// The level's random numbers and every clock the game reads start alike, so a second play in the same
// process, on an engine started again as the next test's would be, gives the same frames (snapshots and
// the server's player) and the same events as the first.
TEST_F(ClientYardPlayTest, TwoPlaysInOneProcessGiveTheSameFrames)
{
    const YardPlay first = Play();
    // The level ends as the console's command ends it, with the game's shutdown, before the engine starts
    // again.
    Execute("killserver\n");
    TearDown();
    SetUp();
    const YardPlay second = Play();
    ASSERT_GT(first.samples.size(), 100u);
    EXPECT_EQ(first.events, second.events);
    for (size_t i = 0; i < std::min(first.samples.size(), second.samples.size()); ++i)
        if (!(first.samples[i] == second.samples[i]))
        {
            const Sample& a = first.samples[i];
            const Sample& b = second.samples[i];
            ADD_FAILURE() << "frame " << i << " differs: at " << a.ms << "/" << b.ms << " ms, level time "
                          << a.levelTime << "/" << b.levelTime << ", snapshot "
                          << (a.snapshotHash == b.snapshotHash ? "same" : "different") << ", yaw " << a.yaw
                          << "/" << b.yaw << ", x " << a.origin[0] << "/" << b.origin[0] << ", buttons "
                          << a.serverButtons << "/" << b.serverButtons << ", weapon state " << a.weaponState
                          << "/" << b.weaponState;
            break;
        }
    EXPECT_EQ(first.samples.size(), second.samples.size());
}
} // namespace

// The level script sets its objective current once the player is in; the walk at 3 s brings up the
// compass. Holding the scores shows the objectives list with the objective's text, and the compass shows
// its pointer, its appearance ring (within 10 s of its start) and the distance to it.
TEST_F(ClientYardPlayTest, TheLevelScriptsObjectiveShowsInTheListAndOnTheCompass)
{
    const std::string input = ReadYardFile(std::string(BRANDVELL_TEST_SAMPLE_DISC) + "/yard_fight_input.txt");
    std::string error;
    ASSERT_TRUE(KPADHostLoadScriptText(input.data(), input.size(), &error)) << error;
    Execute("devmap sample_yard\n");
    for (int frame = 0; frame < MAX_FRAMES && KPADHostNowMs() < 4000; ++frame)
    {
        Com_Frame();
        Com_SyncThreads();
    }
    ASSERT_NE(cgArray, nullptr);
    const objectiveInfo_t& objective = cgArray[0].objectives[1];
    ASSERT_EQ(objective.state, OBJST_CURRENT);
    EXPECT_GE(objective.ringTime, 0);
    EXPECT_LT(cgArray[0].time - objective.ringTime, 10000);
    EXPECT_NE(objective.origin[0][0], 0.0f);
    Execute("+scores\n");
    Com_Frame();
    Com_SyncThreads();
    R_ClearDrawLog();
    Com_Frame();
    Com_SyncThreads();
    const std::string log = R_DrawLog();
    Execute("-scores\n");
    EXPECT_NE(log.find("text \"Clear the yard\""), std::string::npos) << log;
    // The objective icon twice: the compass's pointer and the door's waypoint.
    EXPECT_EQ(Count(log, "material=objective\n"), 2) << log;
    EXPECT_NE(log.find("material=objective_ring\n"), std::string::npos) << log;
    EXPECT_NE(log.find("text \"m\""), std::string::npos) << log;
}

namespace
{
// A picture of the 2-D sink's log ("pic" or "picrotxy" with its angle) of the material.
struct LoggedPic
{
    bool drawn = false;
    float x = 0.0f, y = 0.0f, w = 0.0f, h = 0.0f;
    float angle = 0.0f;
};

LoggedPic FindPic(const std::string& log, const char* kind, const char* material, float width)
{
    const std::string tail = std::string(" material=") + material;
    const std::string head = std::string(kind) + " ";
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);)
    {
        if (line.rfind(head, 0) != 0 || line.size() < tail.size() ||
            line.compare(line.size() - tail.size(), tail.size(), tail) != 0)
            continue;
        LoggedPic pic;
        float s0, t0, s1, t1;
        const int read = std::sscanf(line.c_str() + head.size(), "%f %f %f %f %f %f %f %f %f", &pic.x, &pic.y,
                                     &pic.w, &pic.h, &s0, &t0, &s1, &t1, &pic.angle);
        if (read < 8 || (width > 0.0f && std::fabs(pic.w - width) > 0.01f))
            continue;
        pic.drawn = true;
        return pic;
    }
    return {};
}
} // namespace

// The level script's waypoint marks the middle of the door from the start, and its message counts down
// from the door's opening. Facing the door from the south room the player sees the icon where the door
// is, without the off-screen arrow; past the doorway the door is behind him (on the bottom edge while he
// faces east, on the right one once the pointer has turned him right), and its icon is held at an edge of
// the screen with the arrow pointing out past it. The message shows its label with the count-down at its
// placeholder, a second less each second, until the checkpoint's text takes its place without the label.
TEST_F(ClientYardPlayTest, TheLevelScriptsHudMessageCountsDownAndItsWaypointMarksTheDoor)
{
    const std::string input = ReadYardFile(std::string(BRANDVELL_TEST_SAMPLE_DISC) + "/yard_fight_input.txt");
    std::string error;
    ASSERT_TRUE(KPADHostLoadScriptText(input.data(), input.size(), &error)) << error;
    Execute("devmap sample_yard\n");
    const std::regex countdown("text(?:fx)? \"The door is open: move up to the cover, 0:([0-9][0-9]) left\"");
    struct Shown
    {
        int time;
        int seconds;
    };
    std::vector<Shown> shown;
    int facingDoor = 0;
    int behind = 0;
    bool checkpointShown = false;
    for (int frame = 0; frame < MAX_FRAMES && KPADHostNowMs() < 9500; ++frame)
    {
        R_ClearDrawLog();
        Com_Frame();
        Com_SyncThreads();
        if (!cgArray || clientUIActives[0].connectionState != CA_ACTIVE)
            continue;
        const std::string& log = R_DrawLog();
        const cg_s& cg = cgArray[0];
        std::smatch match;
        if (std::regex_search(log, match, countdown))
        {
            EXPECT_FALSE(checkpointShown) << "the count-down after the checkpoint's text";
            shown.push_back({cg.time, std::stoi(match[1].str())});
        }
        if (log.find("text \"Checkpoint reached\"") != std::string::npos ||
            log.find("textfx \"Checkpoint reached\"") != std::string::npos)
            checkpointShown = true;

        const ScreenPlacement& place = scrPlaceView[0];
        const float width = place.realViewportSize[0];
        const float height = place.realViewportSize[1];
        const LoggedPic icon = FindPic(log, "pic", "objective", 36.0f * place.scaleVirtualToReal[0]);
        const LoggedPic arrow = FindPic(log, "picrotxy", "hud_offscreenobjectivepointer", 0.0f);
        ASSERT_TRUE(icon.drawn) << "at " << cg.time << ":\n" << log;
        const float centreX = icon.x + 0.5f * icon.w;
        const float centreY = icon.y + 0.5f * icon.h;
        const float eyeX = cg.refdef.vieworg[0];
        const float yaw = cg.refdefViewAngles[1];
        // The door's middle is at x -472, y 0.
        if (eyeX < -560.0f && std::fabs(yaw) < 1.0f)
        {
            ++facingDoor;
            EXPECT_NEAR(centreX, 0.5f * width, 0.05f * width) << "at " << cg.time;
            EXPECT_GT(centreY, 0.3f * height) << "at " << cg.time;
            EXPECT_LT(centreY, 0.6f * height) << "at " << cg.time;
            EXPECT_FALSE(arrow.drawn) << "at " << cg.time;
        }
        else if (eyeX > -440.0f)
        {
            // Behind him: held inside the screen near one of its edges, the arrow pointing out past that
            // edge, toward the door.
            ++behind;
            ASSERT_TRUE(arrow.drawn) << "at " << cg.time;
            EXPECT_GE(icon.x, 0.0f) << "at " << cg.time;
            EXPECT_GE(icon.y, 0.0f) << "at " << cg.time;
            EXPECT_LE(icon.x + icon.w, width) << "at " << cg.time;
            EXPECT_LE(icon.y + icon.h, height) << "at " << cg.time;
            const float fromCentre[2] = {centreX - 0.5f * width, centreY - 0.5f * height};
            EXPECT_TRUE(std::fabs(fromCentre[0]) > 0.3f * width || std::fabs(fromCentre[1]) > 0.2f * height)
                << "at " << cg.time << ": " << centreX << " " << centreY;
            const float radians = arrow.angle * 3.14159265f / 180.0f;
            EXPECT_GT(std::cos(radians) * fromCentre[0] - std::sin(radians) * fromCentre[1], 0.0f)
                << "at " << cg.time << ": " << arrow.angle;
        }
    }
    EXPECT_GT(facingDoor, 0);
    EXPECT_GT(behind, 0);

    // Half a minute from the door's opening (a count-down shows the second that is running, and the
    // client's clock trails the server's), falling by the seconds gone by.
    ASSERT_GE(shown.size(), 2u);
    EXPECT_GE(shown.front().seconds, 30);
    EXPECT_LE(shown.front().seconds, 31);
    for (size_t i = 1; i < shown.size(); ++i)
        EXPECT_LE(shown[i].seconds, shown[i - 1].seconds) << "at " << shown[i].time;
    const int fallen = shown.front().seconds - shown.back().seconds;
    const int elapsed = shown.back().time - shown.front().time;
    EXPECT_GE(fallen, 2);
    EXPECT_NEAR(fallen * 1000, elapsed, 1000);
    EXPECT_TRUE(checkpointShown);
}

// In the level the disc's menus come up over the game: a pulled remote pauses the game under its popup over
// the pause menu, and its return leaves the pause menu; a flash error ends the level, and the front end
// shows the flash error's own popup.
TEST_F(ClientYardPlayTest, ThePlatformsPopupsShowOverTheYard)
{
    PrepareYardPlay();
    Execute("devmap sample_yard\n");
    for (int frame = 0; frame < MAX_FRAMES && KPADHostNowMs() < 2000; ++frame)
    {
        Com_Frame();
        Com_SyncThreads();
    }
    ASSERT_NE(cgArray, nullptr);
    const auto stack = []
    {
        std::vector<std::string> names;
        const UiContext& dc = UI_GetInfo(0)->uiDC;
        for (int i = 0; i < dc.openMenuCount; ++i)
            names.emplace_back(dc.menuStack[i]->window.name);
        return names;
    };
    EXPECT_EQ(stack(), std::vector<std::string>{});

    Wii_HandleErrNoController();
    EXPECT_EQ(stack(), (std::vector<std::string>{"pausedmenu", "controllerremoved_popmenu"}));
    EXPECT_EQ(UI_GetActiveMenu(0), UIMENU_INGAME);
    EXPECT_EQ(Dvar_GetInt("cl_paused"), 1);
    // The remote answers again on the next frame's read.
    Com_Frame();
    Com_SyncThreads();
    EXPECT_EQ(stack(), std::vector<std::string>{"pausedmenu"});

    // A flash error the platform does not take, raised during a frame as the file system raises it: the
    // level drops, and the front end shows the flash error's own popup.
    static cmd_function_s flashError;
    Cmd_AddCommandInternal(
        "test_flash_error", [] { Com_Error(ERR_DROP, "PLATFORM_UI_NAND_07"); }, &flashError);
    Cbuf_AddText(0, "test_flash_error\n");
    for (int frame = 0; frame < 10; ++frame)
    {
        Com_Frame();
        Com_SyncThreads();
    }
    Cmd_RemoveCommand("test_flash_error");
    const std::vector<std::string> afterError = stack();
    EXPECT_NE(std::find(afterError.begin(), afterError.end(), "error_popmenu_nand_07"), afterError.end())
        << testing::PrintToString(afterError);
    EXPECT_TRUE(Dvar_GetBool("wii_nandHandlingError"));
}
