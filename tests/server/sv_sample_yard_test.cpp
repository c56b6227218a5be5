// The yard level played over the server loop: the local client connects over loopback, its player is
// spawned at the map's spawn point and walked by a fixed stream of commands through the door's trigger
// and the checkpoint's, while the two squads fight: the player's squad follows him on its friendly chain
// and moves up to its cover, the enemy takes its cover and mans the machine gun on the platform, and the
// lift goes up and down. The level's script notes its events, the client hashes every snapshot it reads,
// and the checkpoint's save is read back from the flash memory.
#include "sv_yard_fixture.h"

#include "ai/actor_local.h"
#include "ai/ai_path.h"
#include "ai/ai_senses.h"
#include "ai/ai_state.h"
#include "bgame/bg_public.h"
#include "bgame/bg_weapons_def.h"
#include "bgame/bgame.h"
#include "client/cl_parse.h"
#include "collision/sv_world.h"
#include "core/common.h"
#include "core/dvar.h"
#include "core/hunk.h"
#include "game/g_client.h"
#include "game/g_configstring_index.h"
#include "game/g_entity.h"
#include "game/g_local.h"
#include "game/g_main.h"
#include "game/g_save_memory.h"
#include "game/g_scr_entry.h"
#include "game/g_trace.h"
#include "game_script/scr_const.h"
#include "host/os/os.h"
#include "host/os/os_control.h"
#include "script/scr_stringlist.h"
#include "server/server.h"
#include "server/sv_local.h"
#include "support/sv_real_client.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#if defined(__SANITIZE_ADDRESS__)
// The address checker's count of the bytes its allocator has handed out and not had back.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif
#include <vector>

namespace
{
constexpr float kOrigin[3] = {};

// What one play of the level gave: two hashes of every snapshot the client read (the whole snapshot, and
// the snapshot as a restored game shows it too) with the level time it showed, the level's notes, and the
// checkpoint's save as the flash memory holds it.
struct YardRun
{
    std::vector<uint64_t> hashes;
    std::vector<uint64_t> restorable;
    std::vector<int> times;
    // After the frame of each snapshot: the entity count and the first free slot (-1 none). Any spawn
    // changes one of them.
    std::vector<std::pair<int, int>> slots;
    std::vector<int> grenadeTimes; // level times of the snapshots that showed a grenade in flight
    // Of each snapshot, which lasting entities it lists: their numbers, kinds and models. Event entities
    // are left out: each lives 300 ms after its event, so those of a snapshot tell only which shots and
    // impacts came in the frames just before it.
    std::vector<uint64_t> entityKinds;
    // The allies seen standing on the friendly-chain node they chose, one or two steps behind the node
    // the player is on, while they followed him on the chain.
    std::vector<int> onChainBehindPlayer;
    std::string events;
    std::string saveName;
    std::vector<uint8_t> save;
    int savedAtFrame = -1; // the frame in which the checkpoint was committed
    int askedAtTime = -1;  // the level time of the frame in which the checkpoint was asked for (and made)
    float finalOrigin[3] = {};
    // Entities in use after the last frame, but for the temporary ones that carry an event for a frame:
    // when the last frame's shots and sounds fall may differ between a play and its reload.
    int finalEntities = 0;
};

uint64_t Fnv(uint64_t h, const void* data, size_t size)
{
    const auto* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i)
        h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

// The command of a frame of the stream: the player faces east throughout, walks up to the door's
// trigger, waits there while the door opens and the squads start, then walks on through the doorway to
// the checkpoint and stops.
usercmd_s StreamCommand(int frame, int serverTime, const playerState_s& ps)
{
    usercmd_s cmd = {};
    cmd.serverTime = serverTime;
    const bool walking = frame < 16 || (frame >= 60 && frame < 84);
    cmd.forwardmove = walking ? 127 : 0;
    cmd.angles[1] = static_cast<int>(-ps.delta_angles[1] * 65536.0f / 360.0f) & 0xFFFF;
    return cmd;
}

class SvSampleYardTest : public SvYardTest
{
  protected:
    void Receive() { client_->ReceiveAll(); }

    // The client connects anew, loads the game state and enters the world: it forgets the connection the
    // map command made.
    void Connect()
    {
        client_ = std::make_unique<SvRealClient>();
        SvRealClient::Forget();
        SvRealClient::SetUserinfo("Tester", 25000);
        client_->SendGetChallenge();
        Frame();
        Receive();
        client_->SendConnect();
        Frame();
        Receive();
        ASSERT_EQ(SvRealClient::State(), CA_CONNECTED);
        for (int frame = 0; frame < 40 && !SvRealClient::GameStateParsed(); ++frame)
            Step();
        ASSERT_TRUE(SvRealClient::GameStateParsed());
        for (int frame = 0; frame < 4 && svs.clients[0].header.state != CS_ACTIVE; ++frame)
        {
            usercmd_s cmd = {};
            cmd.serverTime = svs.time + FRAME;
            Step(&cmd, 1);
        }
        ASSERT_EQ(svs.clients[0].header.state, CS_ACTIVE);
    }

    // The level's callbacks spawned the player at the map's spawn point when his client began.
    void SpawnPlayer()
    {
        const gentity_s* spot = G_Find(nullptr, offsetof(gentity_s, classname),
                                       SL_FindString("info_player_deathmatch", SCRIPTINSTANCE_SERVER));
        ASSERT_NE(spot, nullptr);
        const gentity_s* player = &g_entities[0];
        ASSERT_EQ(player->client->sess.sessionState, SESS_STATE_PLAYING);
        ASSERT_EQ(player->classname, scr_const.player);
        EXPECT_FLOAT_EQ(player->client->ps.origin[0], spot->r.currentOrigin[0]);
        EXPECT_FLOAT_EQ(player->client->ps.origin[1], spot->r.currentOrigin[1]);
    }

    // A new engine, as a new process would start it.
    void FreshEngine()
    {
        TearDown();
        SetUp();
    }

    // The hash of the client's latest snapshot: its level time, the player state and every entity,
    // client and actor state it lists. For a comparison with a restored game, three parts of the player
    // state are left out, which the load and the new connection write otherwise than the game that
    // saved had them: the save stores the client with its pending events cleared, the read of the client
    // sets his teleport toggle so that the view jumps to the restored place, and every connection sets
    // his corpse index to none.
    uint64_t SnapshotHash(bool restorable) const
    {
        const clSnapshot_t& snap = SvRealClient::Active().snap;
        playerState_s ps = snap.ps;
        if (restorable)
        {
            ps.corpseIndex = 0;
            ps.eFlags &= ~0x2;
            ps.eventSequence = 0;
            ps.oldEventSequence = 0;
            std::memset(ps.events, 0, sizeof(ps.events));
            std::memset(ps.eventParms, 0, sizeof(ps.eventParms));
        }
        uint64_t h = 14695981039346656037ull;
        h = Fnv(h, &snap.serverTime, sizeof(snap.serverTime));
        h = Fnv(h, &ps, sizeof(ps));
        // The lists as the client game is handed them.
        auto handed = std::make_unique<snapshot_s>();
        EXPECT_TRUE(SvRealClient::Snapshot(handed.get()));
        for (int i = 0; i < handed->numEntities; ++i)
            h = Fnv(h, CL_GetSnapshotEntity(handed.get(), i), sizeof(entityState_s));
        for (int i = 0; i < handed->numClients; ++i)
            h = Fnv(h, CL_GetSnapshotClient(handed.get(), i), sizeof(clientState_s));
        for (int i = 0; i < handed->numActors; ++i)
            h = Fnv(h, CL_GetSnapshotActor(handed.get(), i), sizeof(actorState_s));
        return h;
    }

    // The files of the flash memory's save folders, each with its path, in the order of their paths.
    std::vector<uint8_t> SaveFiles() const
    {
        std::vector<std::filesystem::path> paths;
        for (const auto& file : std::filesystem::recursive_directory_iterator(FlashPath("tmp")))
            if (file.is_regular_file())
                paths.push_back(file.path());
        std::sort(paths.begin(), paths.end());
        std::vector<uint8_t> bytes;
        for (const std::filesystem::path& path : paths)
        {
            const std::string name = path.lexically_relative(FlashPath("")).string();
            bytes.insert(bytes.end(), name.begin(), name.end() + 1);
            std::ifstream in(path, std::ios::binary);
            bytes.insert(bytes.end(), std::istreambuf_iterator<char>(in), {});
        }
        return bytes;
    }

    // Frames of the command stream from frame first to frame last (exclusive), each snapshot hashed.
    void Play(YardRun* run, int first, int last)
    {
        const playerState_s ps = *G_GetPlayerState(0);
        for (int frame = first; frame < last; ++frame)
        {
            const int read = client_->snapshotsRead;
            usercmd_s cmd = StreamCommand(frame, svs.time + FRAME, ps);
            // The client's commands carry the weapon the player holds, as the real client's do.
            cmd.weapon = static_cast<decltype(cmd.weapon)>(G_GetPlayerState(0)->weapon);
            Step(&cmd, 1);
            if (client_->snapshotsRead != read)
            {
                run->hashes.push_back(SnapshotHash(false));
                run->restorable.push_back(SnapshotHash(true));
                auto handed = std::make_unique<snapshot_s>();
                ASSERT_TRUE(SvRealClient::Snapshot(handed.get()));
                for (int i = 0; i < handed->numEntities; ++i)
                    if (CL_GetSnapshotEntity(handed.get(), i)->eType == ET_MISSILE)
                    {
                        run->grenadeTimes.push_back(handed->serverTime);
                        break;
                    }
                uint64_t kinds = 14695981039346656037ull;
                for (int i = 0; i < handed->numEntities; ++i)
                {
                    const entityState_s* es = CL_GetSnapshotEntity(handed.get(), i);
                    if (es->eType >= ET_EVENTS)
                        continue;
                    const int kind[3] = {es->number, es->eType, es->index.brushmodel};
                    kinds = Fnv(kinds, kind, sizeof(kind));
                }
                run->entityKinds.push_back(kinds);
                run->times.push_back(handed->serverTime);
                run->slots.emplace_back(level.num_entities,
                                        level.firstFreeEnt ? int(level.firstFreeEnt - g_entities) : -1);
            }
            NoteAlliesOnTheChain(run);
            if (run->askedAtTime < 0 &&
                std::string(Dvar_GetString("sample_yard_events")).find("checkpoint asked") != std::string::npos)
                run->askedAtTime = level.time;
            if (run->savedAtFrame < 0 &&
                std::string(Dvar_GetString("sample_yard_events")).find("checkpoint committed") !=
                    std::string::npos)
            {
                run->savedAtFrame = frame;
                run->saveName = SaveMemory_GetLastCommittedSave()->header.filename;
            }
        }
        run->events = Dvar_GetString("sample_yard_events");
        std::memcpy(run->finalOrigin, G_GetPlayerState(0)->origin, sizeof(run->finalOrigin));
        run->finalEntities = 0;
        for (int i = 0; i < level.num_entities; ++i)
            run->finalEntities += g_entities[i].r.inuse && g_entities[i].s.eType < ET_EVENTS ? 1 : 0;
    }

    // Every ally that stands on the friendly-chain node he chose, one or two steps behind the player's
    // node, is noted once.
    static void NoteAlliesOnTheChain(YardRun* run)
    {
        const sentient_s* player = g_entities[0].sentient;
        const pathnode_t* lead = player ? player->pActualChainPos : nullptr;
        if (!lead)
            return;
        for (int i = 0; i < MAX_GAME_ACTORS; ++i)
        {
            const actor_s& ally = g_actors[i];
            const pathnode_t* node = ally.pDesiredChainPos;
            if (!ally.inuse || ally.sentient->eTeam != TEAM_ALLIES ||
                ally.codeGoalSrc != AI_GOAL_SRC_FRIENDLY_CHAIN || !node ||
                node->constant.wChainId != lead->constant.wChainId)
                continue;
            const int behind = lead->constant.wChainDepth - node->constant.wChainDepth;
            const float dx = ally.ent->r.currentOrigin[0] - node->constant.vOrigin[0];
            const float dy = ally.ent->r.currentOrigin[1] - node->constant.vOrigin[1];
            const int number = ally.ent->s.number;
            if (behind >= 1 && behind <= 2 && dx * dx + dy * dy <= 16.0f * 16.0f &&
                std::find(run->onChainBehindPlayer.begin(), run->onChainBehindPlayer.end(), number) ==
                    run->onChainBehindPlayer.end())
                run->onChainBehindPlayer.push_back(number);
        }
    }

    // A level seeds the game's random numbers with the clock at its start: every play here starts at
    // the same reading of the (virtual) clock, as a replay of a recorded play would.
    void SpawnAtTheReplaysClock()
    {
        const uint32_t start = 0x40000000u;
        OSHostAdvanceClock(
            static_cast<OSTime>(static_cast<uint32_t>(start - static_cast<uint32_t>(OSGetTime()))));
        Spawn("sample_yard");
    }

    // The level from its start: connect, spawn, and the command stream's frames.
    YardRun PlayFromStart(int frames)
    {
        YardRun run;
        SpawnAtTheReplaysClock();
        // The test client is the player: the real client's connect request from the spawn is dropped.
        DrainPackets();
        Connect();
        SpawnPlayer();
        Play(&run, 0, frames);
        if (!run.saveName.empty())
            run.save = SaveFiles();
        return run;
    }

    // The checkpoint of a play goes to the flash memory's save file, which outlives the engine: a copy
    // of the flash folder, put back into each new engine's.
    struct KeptFlash
    {
        std::filesystem::path path;
        ~KeptFlash() { std::filesystem::remove_all(path); }
    };

    void KeepFlash(KeptFlash* kept)
    {
        Execute("savegame_lastcommit\n");
        kept->path = std::filesystem::temp_directory_path() / ("yard-flash-" + std::to_string(getpid()));
        std::filesystem::remove_all(kept->path);
        std::filesystem::copy(FlashPath(""), kept->path, std::filesystem::copy_options::recursive);
    }

    // A new engine loads the checkpoint of the play made, as the load command does (the file names its
    // map, which the server starts from the save), the client connects, and the command stream goes on
    // to frame last from the frame after the save's level time.
    YardRun PlayFromCheckpoint(const YardRun& made, const KeptFlash& kept, int last)
    {
        YardRun run;
        FreshEngine();
        std::filesystem::copy(kept.path, FlashPath(""),
                              std::filesystem::copy_options::recursive |
                                  std::filesystem::copy_options::overwrite_existing);
        I_strncpyz(sv_save_filename, made.saveName.c_str(), sizeof(sv_save_filename));
        EXPECT_EQ(SV_CheckLoadGame(), 1);
        CaughtComError caught = CatchComError([] { Execute(""); });
        EXPECT_FALSE(caught.raised) << caught.message;
        if (caught.raised)
            return run;
        DrainPackets();
        Connect();
        loadedSlots_ = {level.num_entities, level.firstFreeEnt ? int(level.firstFreeEnt - g_entities) : -1};
        const auto next = std::find(made.times.begin(), made.times.end(), svs.time + FRAME);
        EXPECT_NE(next, made.times.end()) << "the load came back at level time " << svs.time;
        if (next == made.times.end())
            return run;
        Play(&run, static_cast<int>(next - made.times.begin()), last);
        return run;
    }

    std::pair<int, int> loadedSlots_; // the entity count and first free slot the load left
};

bool HudShows(const playerState_s& ps, const char* name)
{
    for (const hudelem_s& hud : ps.hud)
    {
        char text[1024];
        SV_GetConfigstring(CS_LOCALIZED_STRINGS + hud.text, text, sizeof(text));
        if (hud.type == HE_TYPE_TEXT && !std::strcmp(text, name))
            return true;
    }
    return false;
}

int Count(const std::string& text, const std::string& word)
{
    int n = 0;
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1))
        ++n;
    return n;
}

TEST_F(SvSampleYardTest, TheSquadsFightTheDoorOpensAndTheCheckpointIsSavedAsThePlayerWalksThrough)
{
    const YardRun run = PlayFromStart(300);
    std::printf("the yard level's events:\n%s", run.events.c_str());
    EXPECT_EQ(run.events.find("spawned 3 allies and 4 axis\n"), 0u);
    EXPECT_NE(run.events.find("objective shown"), std::string::npos);
    EXPECT_LT(run.events.find("door open"), run.events.find("checkpoint asked"));
    EXPECT_LT(run.events.find("checkpoint asked"), run.events.find("checkpoint committed"));
    EXPECT_NE(run.events.find("grenade thrown"), std::string::npos);
    // The grenade flies its fuse of three and a half seconds, about 53 frames, then goes off.
    EXPECT_GT(run.grenadeTimes.size(), 40u);
    EXPECT_LT(run.grenadeTimes.size(), 60u);
    EXPECT_GE(Count(run.events, "death of "), 1);
    // The squads move: the three of the enemy who take cover reach it, the player's squad follows him on
    // its chain, each man to a node one or two steps behind the player's, and then reaches its cover.
    EXPECT_EQ(Count(run.events, "goal reached by the axis"), 3);
    EXPECT_GE(Count(run.events, "goal reached by the allies"), 1);
    EXPECT_EQ(run.onChainBehindPlayer.size(), 3u);
    EXPECT_LT(run.events.find("squad moves up"), run.events.find("goal reached by the allies"));
    // The fourth climbs the stairs to the platform and takes the gun, which fires.
    EXPECT_LT(run.events.find("goal reached by the gunner"), run.events.find("turret manned"));
    EXPECT_LT(run.events.find("turret manned"), run.events.find("turret fired"));
    EXPECT_EQ(run.events.find("turret refused"), std::string::npos);
    // The lift goes up once the door is open, and comes back down.
    EXPECT_LT(run.events.find("door open"), run.events.find("lift moved up"));
    EXPECT_LT(run.events.find("lift moved up"), run.events.find("lift moved down"));
    EXPECT_FALSE(ServerConsoleHolds("script runtime error"));
    EXPECT_GT(run.savedAtFrame, 0);
    EXPECT_FALSE(run.save.empty());
    EXPECT_EQ(run.hashes.size(), 300u);

    // The objective is current, at the rally point; the player's HUD shows the checkpoint's message.
    char objective[1024];
    SV_GetConfigstring(CS_OBJECTIVES + 1, objective, sizeof(objective));
    EXPECT_NE(std::string(objective).find("SAMPLE_YARD_OBJECTIVE"), std::string::npos) << objective;
    const playerState_s& ps = *G_GetPlayerState(0);
    EXPECT_TRUE(HudShows(ps, "SAMPLE_YARD_CHECKPOINT"));
    // The player stopped past the door, at the checkpoint.
    EXPECT_GT(ps.origin[0], -420.0f);
    EXPECT_LT(ps.origin[0], -340.0f);
    // The gunner's turret grid holds him 40 units behind the gun's pivot: the gun at (700, 680) faces
    // west, so he stands east of it, on the platform.
    const gentity_s* turret =
        G_Find(nullptr, offsetof(gentity_s, targetname), SL_FindString("yard_turret", SCRIPTINSTANCE_SERVER));
    ASSERT_NE(turret, nullptr);
    const gentity_s* gunner = turret->r.ownerNum.ent();
    ASSERT_NE(gunner, nullptr);
    ASSERT_NE(gunner->actor, nullptr);
    EXPECT_EQ(gunner->actor->eState[gunner->actor->stateLevel], AIS_TURRET);
    EXPECT_NEAR(gunner->r.currentOrigin[0], 740.0f, 2.0f);
    EXPECT_NEAR(gunner->r.currentOrigin[1], 680.0f, 2.0f);
    EXPECT_NEAR(gunner->r.currentOrigin[2], 96.0f, 1.0f);
}

// Once the player is in the game the level sets the yard's room for him: its client is sent the reverb
// command of the level's priority, the disc's patch "sample_yard", full dry and half wet, fading in 2 s.
TEST_F(SvSampleYardTest, TheLevelSetsTheYardsRoomForThePlayer)
{
    PlayFromStart(40);
    int sent = 0;
    for (const svscmd_info_t& command : svs.clients[0].reliableCommandInfo)
        sent += std::strcmp(command.cmd, "r 1 \"sample_yard\" 1 0.5 2") == 0 ? 1 : 0;
    EXPECT_EQ(sent, 1);
    EXPECT_FALSE(ServerConsoleHolds("script runtime error"));
}

// The weapons the level and its soldiers precache are registered with the game, so that the items
// config string names them to the clients, whose events and HUD use them.
TEST_F(SvSampleYardTest, ThePrecachedWeaponsAreInTheItemsConfigString)
{
    SpawnAtTheReplaysClock();
    char items[1024];
    SV_GetConfigstring(CS_ITEMS, items, sizeof(items));
    ASSERT_EQ(std::strlen(items), 32u) << items;
    for (const char* name :
         {"sample_rifle", "sample_frag", "sample_carbine", "sample_pistol", "sample_turret"})
    {
        const unsigned int weapon = BG_FindWeaponIndexForName(name);
        ASSERT_NE(weapon, 0u) << name;
        const char digit = items[weapon >> 2];
        const int bits = digit <= '9' ? digit - '0' : digit - 'a' + 10;
        EXPECT_TRUE(bits & (1 << (weapon & 3))) << name << " in " << items;
    }
}

// The first snapshot at which two plays part, or -1.
int FirstDifference(const YardRun& a, const YardRun& b)
{
    const size_t n = std::min(a.hashes.size(), b.hashes.size());
    for (size_t i = 0; i < n; ++i)
        if (a.hashes[i] != b.hashes[i] || a.restorable[i] != b.restorable[i] || a.times[i] != b.times[i])
            return static_cast<int>(i);
    return a.hashes.size() == b.hashes.size() ? -1 : static_cast<int>(n);
}

TEST_F(SvSampleYardTest, TwoPlaysOfTheSameCommandStreamGiveTheSameSnapshotsAndTheSameSave)
{
    const YardRun first = PlayFromStart(240);
    FreshEngine();
    const YardRun second = PlayFromStart(240);
    ASSERT_FALSE(first.save.empty());
    const int parted = FirstDifference(first, second);
    EXPECT_EQ(parted, -1) << "at level time " << (parted >= 0 ? first.times[parted] : 0);
    EXPECT_EQ(first.events, second.events);
    EXPECT_EQ(first.savedAtFrame, second.savedAtFrame);
    EXPECT_TRUE(first.save == second.save) << first.save.size() << " and " << second.save.size() << " bytes";
}

// A checkpoint loaded into a fresh server: the level starts from the save and runs its three settling
// frames of 132 ms before the player joins, where the saving game ran six of 66 ms, and the actors take
// none of their knowledge of each other along (a load clears it): its frames cannot be the saving game's
// frame by frame. The load shows the saved world: the first snapshot after it lists the lasting entities
// the saving game's showed at that time (its bullet impacts are the loaded game's own, from shots fired on
// its own frames). A script's wait counts frames, not milliseconds: the loaded level's three settling
// frames count three where the saving game's six counted six, so a wait under way at the save ends three
// frames of 66 ms later than it would have (the grenade, thrown by a wait that spans the save, is thrown
// that much later and, its fuse counted in level time, goes off that much later). The level plays on to the same end: the save is committed, the gun
// stays manned and fires, the lift comes down, the player ends where he ended, and as many entities are in
// use.
TEST_F(SvSampleYardTest, ACheckpointLoadedIntoAFreshServerShowsTheSavedGameAndPlaysTheLevelOn)
{
    const YardRun made = PlayFromStart(240);
    ASSERT_GT(made.savedAtFrame, 0);
    KeptFlash kept;
    KeepFlash(&kept);
    const YardRun loaded = PlayFromCheckpoint(made, kept, 240);
    ASSERT_FALSE(loaded.times.empty());
    std::printf("loaded at level time %d; %zu snapshots after the load\n", loaded.times.front(),
                loaded.hashes.size());

    const size_t first =
        std::find(made.times.begin(), made.times.end(), loaded.times.front()) - made.times.begin();
    ASSERT_EQ(made.times.size() - first, loaded.times.size());
    EXPECT_EQ(loaded.slots.front(), loadedSlots_);
    EXPECT_EQ(loaded.entityKinds.front(), made.entityKinds[first]);

    constexpr int framesLostToSettling = 3;
    ASSERT_FALSE(made.grenadeTimes.empty());
    ASSERT_FALSE(loaded.grenadeTimes.empty());
    ASSERT_GT(made.askedAtTime, 0);
    EXPECT_GT(made.grenadeTimes.front(), made.askedAtTime);
    EXPECT_EQ(loaded.grenadeTimes.back(), made.grenadeTimes.back() + framesLostToSettling * FRAME);
    const int thrown = loaded.grenadeTimes.front();
    EXPECT_EQ(loaded.grenadeTimes.size(),
              std::count_if(made.grenadeTimes.begin(), made.grenadeTimes.end(), [&](int time)
                            { return time + framesLostToSettling * FRAME >= thrown; }));

    // The notes are a variable that saves do not keep; the load's level start runs the level's main
    // script, which notes the squads' spawn, before the saved game replaces its world.
    const size_t asked = made.events.find("checkpoint asked");
    ASSERT_NE(asked, std::string::npos);
    EXPECT_EQ(
        loaded.events.find(made.events.substr(0, made.events.find('\n') + 1) + "checkpoint committed\n"), 0u);
    for (const char* event : {"turret manned", "turret fired", "lift moved down"})
    {
        EXPECT_GT(made.events.find(event), asked) << event;
        EXPECT_NE(loaded.events.find(event), std::string::npos) << event;
    }
    EXPECT_EQ(loaded.finalOrigin[0], made.finalOrigin[0]);
    EXPECT_EQ(loaded.finalOrigin[1], made.finalOrigin[1]);
    EXPECT_EQ(loaded.finalOrigin[2], made.finalOrigin[2]);
    EXPECT_EQ(loaded.finalEntities, made.finalEntities);
    EXPECT_TRUE(HudShows(*G_GetPlayerState(0), "SAMPLE_YARD_CHECKPOINT"));
    EXPECT_FALSE(ServerConsoleHolds("script runtime error"));
}

TEST_F(SvSampleYardTest, OneCheckpointLoadedIntoTwoFreshServersPlaysOnToTheSameSnapshots)
{
    const YardRun made = PlayFromStart(240);
    ASSERT_GT(made.savedAtFrame, 0);
    KeptFlash kept;
    KeepFlash(&kept);
    const YardRun first = PlayFromCheckpoint(made, kept, 240);
    const YardRun second = PlayFromCheckpoint(made, kept, 240);
    ASSERT_GT(first.times.size(), 100u);
    const int parted = FirstDifference(first, second);
    EXPECT_EQ(parted, -1) << "at level time " << (parted >= 0 ? first.times[parted] : 0);
    EXPECT_EQ(first.events, second.events);
    EXPECT_EQ(first.grenadeTimes, second.grenadeTimes);
}

// The door stands in the doorway until the player reaches its trigger: a line through the doorway is
// stopped at the door alike by the soldiers' sight masks and by bullets; once it has swung open, the same
// line (above the head of the player, who waits at the trigger) is clear for both.
TEST_F(SvSampleYardTest, TheClosedDoorStopsSightAndBulletsAndTheOpenDoorLetsBothThrough)
{
    YardRun run = PlayFromStart(10);
    const gentity_s* door =
        G_Find(nullptr, offsetof(gentity_s, targetname), SL_FindString("yard_door", SCRIPTINSTANCE_SERVER));
    ASSERT_NE(door, nullptr);
    const float yard[3] = {-200, 0, 100};
    const float room[3] = {-800, 0, 100};
    auto check = [&](bool open)
    {
        for (const int mask : {AI_SIGHT_CONTENTS, AI_SIGHT_CONTENTS_FOLIAGE})
        {
            int hit = 0;
            SV_SightTracePoint(&hit, yard, room, ENTITYNUM_NONE, ENTITYNUM_NONE, mask, nullptr, 0);
            EXPECT_EQ(hit, open ? 0 : -1) << std::hex << "sight mask 0x" << mask;
            EXPECT_EQ(SV_SightTraceToEntity(yard, kOrigin, kOrigin, room, door->s.number, mask),
                      open ? 0 : -1);
        }
        trace_t bullet;
        G_LocationalTrace(&bullet, yard, room, ENTITYNUM_NONE, MASK_SHOT, nullptr);
        if (open)
            EXPECT_EQ(bullet.fraction, 1.0f);
        else
        {
            EXPECT_LT(bullet.fraction, 1.0f);
            EXPECT_EQ(bullet.hitType, TRACE_HITTYPE_ENTITY);
            EXPECT_EQ(bullet.hitId, door->s.number);
        }
    };
    ASSERT_EQ(run.events.find("door open"), std::string::npos);
    check(false);
    Play(&run, 10, 40);
    ASSERT_NE(run.events.find("door open"), std::string::npos);
    check(true);
}

// What the engine holds: the hunk's two ends, the zone's free pages, the entities in use and the live
// heap.
struct MemoryUse
{
    int hunkLow;
    int hunkHigh;
    int zonePagesFree;
    int entities;
    size_t heap;
};

MemoryUse SampleMemory()
{
    MemoryUse use = {hunk_low.temp, hunk_high.temp, g_numPagesFree, 0, 0};
    for (int i = 0; i < level.num_entities; ++i)
        use.entities += g_entities[i].r.inuse ? 1 : 0;
#if defined(__SANITIZE_ADDRESS__)
    use.heap = __sanitizer_get_current_allocated_bytes();
#else
    use.heap = mallinfo2().uordblks;
#endif
    return use;
}

// A long play: after its first minute (the fight, the door and the checkpoint are over by then) the
// level's memory stays as it is to the 10,000th frame.
TEST_F(SvSampleYardTest, TenThousandFramesKeepTheMemoryFlat)
{
    constexpr int MINUTE = 60000 / FRAME;
    constexpr int FRAMES = 10000;
    YardRun run = PlayFromStart(MINUTE);
    ASSERT_GT(run.savedAtFrame, 0);
    // The play's own records have their room before the heap is measured.
    run.hashes.reserve(FRAMES);
    run.times.reserve(FRAMES);
    run.restorable.reserve(FRAMES);
    run.slots.reserve(FRAMES);
    run.entityKinds.reserve(FRAMES);
    const MemoryUse minute = SampleMemory();
    Play(&run, MINUTE, FRAMES);
    const MemoryUse end = SampleMemory();
    std::printf(
        "memory after %d frames / after %d frames: hunk low %d / %d, hunk high %d / %d, zone pages free "
        "%d / %d, entities %d / %d, heap %zu / %zu bytes\n",
        MINUTE, FRAMES, minute.hunkLow, end.hunkLow, minute.hunkHigh, end.hunkHigh, minute.zonePagesFree,
        end.zonePagesFree, minute.entities, end.entities, minute.heap, end.heap);
    EXPECT_EQ(run.hashes.size(), static_cast<size_t>(FRAMES));
    EXPECT_EQ(end.hunkLow, minute.hunkLow);
    EXPECT_EQ(end.hunkHigh, minute.hunkHigh);
    EXPECT_EQ(end.zonePagesFree, minute.zonePagesFree);
    EXPECT_EQ(end.entities, minute.entities);
    EXPECT_LE(end.heap, minute.heap);
    EXPECT_FALSE(ServerConsoleHolds("script runtime error"));
}
// The state of every entity in use, as the snapshots carry it, and where it is.
std::vector<uint8_t> EntityStates()
{
    std::vector<uint8_t> out;
    auto put = [&](const auto& value)
    {
        const auto* p = reinterpret_cast<const uint8_t*>(&value);
        out.insert(out.end(), p, p + sizeof(value));
    };
    for (int i = 0; i < MAX_GENTITIES; ++i)
    {
        const gentity_s& ent = g_entities[i];
        if (!ent.r.inuse)
            continue;
        put(i);
        put(ent.s);
        put(ent.r.currentOrigin);
        put(ent.r.currentAngles);
        put(ent.health);
        put(ent.nextthink);
    }
    return out;
}

// Saved in the thick of it (the gunner on the gun, the lift on its way down, the squads fighting through
// the open door) and loaded by the running game, the yard comes back entity for entity as it was saved,
// and the lift, whose move was planned before the save, arrives when it would have.
TEST_F(SvSampleYardTest, ASaveLoadedByTheRunningGameGivesBackTheYardAsItWasSaved)
{
    // The gun is manned and the lift on its way down within the frames below for this seed.
    SpawnAtTheReplaysClock();
    DrainPackets();
    gentity_s* trigger = G_Find(nullptr, offsetof(gentity_s, targetname),
                                SL_FindString("door_trigger", SCRIPTINSTANCE_SERVER));
    ASSERT_NE(trigger, nullptr);
    Scr_Notify(trigger, static_cast<unsigned short>(SL_FindString("trigger", SCRIPTINSTANCE_SERVER)), 0);
    const gentity_s* lift =
        G_Find(nullptr, offsetof(gentity_s, targetname), SL_FindString("yard_lift", SCRIPTINSTANCE_SERVER));
    const gentity_s* turret =
        G_Find(nullptr, offsetof(gentity_s, targetname), SL_FindString("yard_turret", SCRIPTINSTANCE_SERVER));
    ASSERT_NE(lift, nullptr);
    ASSERT_NE(turret, nullptr);
    // Until the lift has gone up and started down again, with the gun manned.
    for (int i = 0; i < 400 && !(turret->active && lift->s.lerp.pos.trDelta[2] < 0.0f); ++i)
        G_RunFrame(level.time + FRAME);
    ASSERT_TRUE(turret->active);
    ASSERT_LT(lift->s.lerp.pos.trDelta[2], 0.0f);

    // A save holds no vehicle yet: the level frees its vehicles before each of its own saves, and so
    // does this one.
    for (int i = 0; i < level.num_entities; ++i)
    {
        if (g_entities[i].r.inuse && g_entities[i].scr_vehicle)
            G_FreeEntity(&g_entities[i]);
    }
    EXPECT_EQ(SV_AddPendingSave("yard", "the yard", "", SAVE_TYPE_INTERNAL, 2, true), 0);
    EXPECT_EQ(SV_ProcessPendingSaves(), 0);
    const SaveGame* committed = SaveMemory_GetLastCommittedSave();
    ASSERT_NE(committed, nullptr);
    const std::string filename = committed->header.filename;
    const std::vector<uint8_t> saved = EntityStates();
    int liftDown = 0;
    for (int i = 0; i < 90; ++i)
    {
        G_RunFrame(level.time + FRAME);
        if (!liftDown && lift->s.lerp.pos.trType == TR_STATIONARY)
            liftDown = level.time;
    }
    ASSERT_NE(liftDown, 0);

    com_frameTime += 16;
    I_strncpyz(sv_save_filename, filename.c_str(), sizeof(sv_save_filename));
    EXPECT_EQ(SV_CheckLoadGame(), 1);
    EXPECT_TRUE(EntityStates() == saved);
    EXPECT_TRUE(turret->active);
    int loadedLiftDown = 0;
    for (int i = 0; i < 90 && !loadedLiftDown; ++i)
    {
        G_RunFrame(level.time + FRAME);
        if (lift->s.lerp.pos.trType == TR_STATIONARY)
            loadedLiftDown = level.time;
    }
    EXPECT_EQ(loadedLiftDown, liftDown);
    EXPECT_FALSE(ServerConsoleHolds("script runtime error"));
}
} // namespace
