// The yard's checkpoint loaded back through the real client: the client body the checkpoint saved (the
// client-only entities, the client scripts, rumbles, camera shakes, HUD fade clocks and the weapons' view
// animations) is what the client holds again after a fresh engine loads the save from the console, and
// writing it again gives the bytes the checkpoint wrote.
#include "cl_yard_fixture.h"

#include "support/test_support.h"

#include "cgame/cg_camera_shake.h"
#include "cgame/cg_local.h"
#include "cgame/cg_rumble.h"
#include "client/cl_run_summary.h"
#include "client/client.h"
#include "core/dvar.h"
#include "core/memfile.h"
#include "game/g_save_memory.h"
#include "game_physics/phys_object.h"
#include "hud/hud_records.h"
#include "script/scr_stringlist.h"
#include "script/scr_variable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace
{
constexpr int MAX_FRAMES = 3000;

// The client records a save keeps, as values that compare.
struct ClientRecords
{
    // Client-only entities: slot, scripted-move flags, looping sound, script name, origin.
    std::vector<std::tuple<int, unsigned int, std::string, std::string, float, float, float>> fakeEntities;
    unsigned int scriptTime = 0;
    // Active rumbles: rumble, start, loop, buddy, source kind, source entity.
    std::vector<std::tuple<int, int, bool, bool, int, int>> rumbles;
    // Camera shakes: start, scale, length, radius, source.
    std::vector<std::tuple<int, float, float, float, float, float, float>> shakes;
    float shakePhase = 0.0f;
    std::vector<int> fadeClocks;
    // Each weapon's view: whether it has an animation tree, the animation it last started.
    std::vector<std::pair<int, int>> weaponViews;
    std::vector<int> weaponSelection; // previous view weapon, selection, selection time, offhand

    bool operator==(const ClientRecords&) const = default;
};

ClientRecords ReadClientRecords()
{
    ClientRecords r;
    for (int slot = 0; slot < CG_MAX_FAKE_ENTITIES; ++slot)
    {
        if (!cg_fakeEntitiesInuseArray[0][slot])
            continue;
        const fake_centity_s& fake = cg_fakeEntitiesArray[0][slot];
        const uint16_t name = fake.cent.nextState.targetname;
        r.fakeEntities.emplace_back(
            slot, fake.flags, fake.soundAlias, name ? SL_ConvertToString(name, SCRIPTINSTANCE_CLIENT) : "",
            fake.cent.pose.origin[0], fake.cent.pose.origin[1], fake.cent.pose.origin[2]);
    }
    r.scriptTime = gScrVarPub[SCRIPTINSTANCE_CLIENT].time;
    const RumbleGlobals& rumble = rumbleGlobArray[0];
    for (const ActiveRumble& active : rumble.activeRumbles)
        if (active.rumbleInfo)
            r.rumbles.emplace_back(int(active.rumbleInfo - rumble.infos), active.startTime, active.loop,
                                   active.buddy, int(active.sourceType),
                                   active.sourceType == RUMBLESOURCE_POS ? 0 : active.source.entityNum);
    for (const CameraShake& shake : s_cameraShakeSet[0].shakes)
        r.shakes.emplace_back(shake.time, shake.scale, shake.length, shake.radius, shake.src[0], shake.src[1],
                              shake.src[2]);
    r.shakePhase = s_cameraShakeSet[0].phase;
    const cg_s& cg = cgArray[0];
    r.fadeClocks = {cg.healthFadeTime,  cg.ammoFadeTime,    cg.stanceFadeTime,
                    cg.compassFadeTime, cg.offhandFadeTime, cg.sprintFadeTime};
    for (int weapon = 1; weapon < int(BG_GetNumWeapons()); ++weapon)
        r.weaponViews.emplace_back(cg_weaponsArray[0][weapon].hasAnimTree,
                                   cg_weaponsArray[0][weapon].iPrevAnim);
    r.weaponSelection = {cg.prevViewmodelWeapon, int(cg.weaponSelect), cg.weaponSelectTime,
                         cg.equippedOffHand};
    return r;
}

// A finished client body is stored to its own file on the flash memory, as written.
std::vector<uint8_t> ClientBodyBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The body's bytes as its readers see them, read to the end of the stream.
std::vector<uint8_t> DecodedBody(std::vector<uint8_t> stored)
{
    MemoryFile memFile{};
    memFile.buffer = stored.data();
    memFile.bufferSize = int(stored.size());
    MemFile_InitForReading(&memFile, true, false);
    std::vector<uint8_t> decoded;
    CatchComError(
        [&]
        {
            for (;;)
            {
                uint8_t b;
                MemFile_ReadData(&memFile, 1, &b);
                decoded.push_back(b);
            }
        });
    return decoded;
}

// The network entities the client holds a snapshot of: number, the last event handled, the use count.
using NetworkEntities = std::vector<std::tuple<int, int, int>>;

NetworkEntities ReadNetworkEntities(const NetworkEntities& only = {})
{
    NetworkEntities held;
    const auto add = [&](int entnum)
    {
        const centity_s& cent = cg_entitiesArray[0][entnum];
        held.emplace_back(entnum, cent.previousEventSequence, cent.currentState.useCount);
    };
    if (!only.empty())
        for (const auto& entity : only)
            add(std::get<0>(entity));
    else
        for (int entnum = 0; entnum < CG_MAX_ENTITIES; ++entnum)
            if (cg_entitiesArray[0][entnum].nextValid)
                add(entnum);
    return held;
}

// Writes the client body of the current state again into the save being made, as a checkpoint writes
// it, and gives its stored bytes; the save memory's state (the loaded save, the recent-load clock) is put
// back after, so the game goes on as if nothing had been written.
std::vector<uint8_t> WriteClientBodyAgain(const std::string& flashRoot)
{
    static SaveMemoryGlob kept;
    std::memcpy(static_cast<void*>(&kept), &saveMemoryGlob, sizeof(kept));
    const int saves = cl_runCounts.saves;
    SaveGame* again = SaveMemory_GetSaveHandle(SAVE_HANDLE_CURRENT);
    std::vector<uint8_t> bytes;
    if (MemFile_AllocSaveBuffer(true))
    {
        SaveMemory_InitializeGameSave(again);
        CL_SaveClientData(0);
        SaveMemory_FinalizeSave(again);
        MemFile_FreeSaveBuffer();
        bytes = ClientBodyBytes(flashRoot + (SaveMemory_GetClientMemoryFile(again)->filename + 1));
    }
    std::memcpy(static_cast<void*>(&saveMemoryGlob), &kept, sizeof(kept));
    cl_runCounts.saves = saves;
    return bytes;
}

// What the restore left, read as it ends, before any frame of the loaded game.
struct Restored
{
    std::string flashRoot;
    bool seen = false;
    ClientRecords records;
    NetworkEntities entities;
    std::vector<uint8_t> bytes;
};
Restored s_restored;

// A decoded body cut around its network entities' part: what comes before it (its tag included), the
// part (entity number and two words per entity, then -1), and the rest.
struct BodyParts
{
    std::vector<uint8_t> head;
    std::vector<uint8_t> entities;
    std::vector<uint8_t> rest;
};

BodyParts SplitBody(const std::vector<uint8_t>& body)
{
    BodyParts parts;
    const auto word = [&](size_t at)
    {
        return at + 4 <= body.size() ? int32_t(uint32_t(body[at]) << 24 | uint32_t(body[at + 1]) << 16 |
                                               uint32_t(body[at + 2]) << 8 | uint32_t(body[at + 3]))
                                     : -1;
    };
    // The effects' tag and their stream (the definitions' names and keys up to an empty name, the system's
    // and the buffers' images and the system's base), the destructibles' tag with their count and their
    // records (each its slot and 596 bytes), then the entities' tag.
    size_t at = 4;
    while (at < body.size() && body[at])
        at += std::strlen(reinterpret_cast<const char*>(&body[at])) + 1 + 4;
    at += 1 + 2608 + 156032 + 4;
    at += 4;
    const int destructibles = word(at);
    at += 4 + size_t(std::max(destructibles, 0)) * (4 + 596);
    EXPECT_EQ(word(at), 2) << "the entities' tag after " << destructibles << " destructibles";
    at = std::min(at + 4, body.size());
    parts.head.assign(body.begin(), body.begin() + long(at));
    size_t end = at;
    while (end + 4 <= body.size() && word(end) >= 0)
        end += 12;
    end = std::min(end + 4, body.size());
    parts.entities.assign(body.begin() + long(at), body.begin() + long(end));
    parts.rest.assign(body.begin() + long(end), body.end());
    return parts;
}

// The flash memory outlives the engine: a copy of its folder, put back into the new engine's.
struct KeptFlash
{
    std::filesystem::path path;
    ~KeptFlash() { std::filesystem::remove_all(path); }
};

using ClientYardBodyTest = YardFixture;

TEST_F(ClientYardBodyTest, TheCheckpointsClientBodyIsRestoredByALoadInAFreshEngine)
{
    StartYard();
    const int savesBefore = cl_runCounts.saves;
    int frame = 0;
    for (; frame < MAX_FRAMES && cl_runCounts.saves == savesBefore; ++frame)
        Frame();
    ASSERT_EQ(cl_runCounts.saves, savesBefore + 1) << "no checkpoint by " << KPADHostNowMs() << " ms";
    SaveGame* made = SaveMemory_GetSaveHandle(SAVE_HANDLE_CURRENT);
    const std::vector<uint8_t> savedBytes =
        ClientBodyBytes(FlashPath(SaveMemory_GetClientMemoryFile(made)->filename + 1));
    ASSERT_FALSE(savedBytes.empty());
    const ClientRecords saved = ReadClientRecords();
    static NetworkEntities savedEntities;
    savedEntities = ReadNetworkEntities();
    ASSERT_FALSE(savedEntities.empty());
    ASSERT_FALSE(saved.fakeEntities.empty()) << "the yard's client-only entities";
    // The level commits the checkpoint a little after it is written; the console then puts it on the flash.
    const auto committed = []
    {
        return std::string(Dvar_GetString("sample_yard_events")).find("checkpoint committed") !=
               std::string::npos;
    };
    for (int i = 0; i < 200 && !committed(); ++i)
        Frame();
    ASSERT_TRUE(committed());
    Execute("savegame_lastcommit\n");
    KeptFlash kept{std::filesystem::temp_directory_path() / ("yard-body-flash-" + std::to_string(getpid()))};
    std::filesystem::remove_all(kept.path);
    std::filesystem::copy(FlashPath(""), kept.path, std::filesystem::copy_options::recursive);

    Execute("killserver\n");
    TearDown();
    SetUp();
    std::filesystem::copy(kept.path, FlashPath(""),
                          std::filesystem::copy_options::recursive |
                              std::filesystem::copy_options::overwrite_existing);
    PrepareYardPlay();
    KPADHostResetScript();
    s_restored = Restored{};
    s_restored.flashRoot = FlashPath("");
    cl_clientRestoredHook = []
    {
        s_restored.seen = true;
        s_restored.records = ReadClientRecords();
        s_restored.entities = ReadNetworkEntities(savedEntities);
        s_restored.bytes = WriteClientBodyAgain(s_restored.flashRoot);
    };
    struct HookGuard
    {
        ~HookGuard() { cl_clientRestoredHook = nullptr; }
    } hookGuard;
    Execute("loadgame_continue\n");
    for (frame = 0; frame < MAX_FRAMES && !(cgArray && cgArray[0].snap); ++frame)
        Frame();
    ASSERT_TRUE(cgArray && cgArray[0].snap) << "the loaded level's first client frame";
    ASSERT_TRUE(s_restored.seen) << "the load read no client body";
    // Right after the restore, the records are the saved ones.
    EXPECT_EQ(s_restored.records, saved);
    EXPECT_EQ(s_restored.entities, savedEntities);
    const ClientRecords loaded = ReadClientRecords();
    const int now = cgArray[0].time;
    EXPECT_EQ(loaded.fakeEntities, saved.fakeEntities);
    // The first frame after the load runs the client scripts' frame once more.
    EXPECT_EQ(loaded.scriptTime, saved.scriptTime + 1);
    EXPECT_EQ(loaded.rumbles, saved.rumbles);
    EXPECT_EQ(loaded.shakes, saved.shakes);
    // While nothing shakes, the phase is drawn anew each frame.
    const bool shaking = std::any_of(saved.shakes.begin(), saved.shakes.end(),
                                     [](const auto& shake) { return std::get<0>(shake) != 0; });
    if (shaking)
    {
        EXPECT_EQ(loaded.shakePhase, saved.shakePhase);
    }
    // The load's first snapshot respawns the player's view: the offhand is equipped again, which shows the
    // weapon and offhand panels from then on, and the weapon selection's clock starts then.
    std::vector<int> fadeClocks = saved.fadeClocks;
    fadeClocks[1] = now;
    fadeClocks[4] = now;
    EXPECT_EQ(loaded.fadeClocks, fadeClocks);
    EXPECT_EQ(loaded.weaponViews, saved.weaponViews);
    std::vector<int> selection = saved.weaponSelection;
    selection[2] = now;
    EXPECT_EQ(loaded.weaponSelection, selection);

    // The network entities' part lists the entities the client holds a snapshot of; right after the
    // restore it has none yet (they come with the loaded game's first snapshot), so that part is empty.
    // Every other part is written again as it was read.
    const BodyParts savedParts = SplitBody(DecodedBody(savedBytes));
    const BodyParts againParts = SplitBody(DecodedBody(s_restored.bytes));
    EXPECT_GT(savedParts.entities.size(), 4u);
    EXPECT_EQ(againParts.entities, std::vector<uint8_t>({0xff, 0xff, 0xff, 0xff}));
    EXPECT_EQ(againParts.head.size(), savedParts.head.size());
    // The values that may differ: the effects' unique handles, which a restore gives anew, and the
    // effects' clock, which the restore holds back to the client's time at the restore when the save ran
    // ahead of it (the loading client has no time yet). The clock is the big-endian word that covers the
    // first difference once the handles are the saved ones, smaller than the saved one.
    std::vector<uint8_t> againHead = againParts.head;
    size_t effectsAt = 4;
    while (effectsAt < againHead.size() && againHead[effectsAt])
        effectsAt += std::strlen(reinterpret_cast<const char*>(&againHead[effectsAt])) + 1 + 4;
    effectsAt += 1 + 2608;
    for (size_t effect = 0; effect < 512; ++effect)
    {
        const size_t handleAt = effectsAt + effect * 180 + 176;
        if (handleAt + 4 <= againHead.size() && handleAt + 4 <= savedParts.head.size())
            std::copy_n(savedParts.head.begin() + long(handleAt), 4, againHead.begin() + long(handleAt));
    }
    const auto mismatchAt = [&](const std::vector<uint8_t>& bytes) {
        return size_t(std::mismatch(bytes.begin(), bytes.end(), savedParts.head.begin(), savedParts.head.end())
                          .first -
                      bytes.begin());
    };
    const auto wordAt = [](const std::vector<uint8_t>& bytes, size_t at) {
        return int32_t(uint32_t(bytes[at]) << 24 | uint32_t(bytes[at + 1]) << 16 | uint32_t(bytes[at + 2]) << 8 |
                       bytes[at + 3]);
    };
    const size_t firstDiff = mismatchAt(againHead);
    for (size_t at = firstDiff >= 3 ? firstDiff - 3 : 0; at <= firstDiff && at + 4 <= againHead.size(); ++at)
    {
        std::vector<uint8_t> patched = againHead;
        std::copy_n(savedParts.head.begin() + long(at), 4, patched.begin() + long(at));
        if (wordAt(againHead, at) < wordAt(savedParts.head, at) && mismatchAt(patched) == patched.size())
        {
            againHead = patched;
            break;
        }
    }
    EXPECT_EQ(std::mismatch(againHead.begin(), againHead.end(), savedParts.head.begin(), savedParts.head.end())
                      .first -
                  againHead.begin(),
              long(againHead.size()))
        << "first difference in the effects' and destructibles' part";
    ASSERT_FALSE(savedParts.rest.empty());
    // The props' part comes first (its tag, then per draw type a count, the records, the poses and each
    // prop's body): bodies loaded back are new objects, with handles and clocks of their own, so that part
    // is compared by its own tests (the props' save round trip), and skipped here.
    std::vector<uint8_t> againRest = againParts.rest;
    const auto& savedRest = savedParts.rest;
    size_t props = 4;
    for (int drawType = 0; drawType < 2 && props + 2 <= savedRest.size(); ++drawType)
    {
        const size_t count = size_t(savedRest[props]) << 8 | savedRest[props + 1];
        props += 2;
        if (!count)
            continue;
        const size_t records = drawType == 0 ? cm.originalDynEntCount : count;
        props += records * (16 + 32);
        for (size_t i = 0; i < records && props < savedRest.size(); ++i)
            props += 1 + (savedRest[props] ? PHYS_OBJ_SAVE_BYTES : 0);
    }
    ASSERT_LE(props, savedRest.size());
    ASSERT_LE(props, againRest.size());
    std::copy_n(savedRest.begin(), long(props), againRest.begin());
    size_t first = 0;
    while (first < savedParts.rest.size() && first < againRest.size() && savedParts.rest[first] == againRest[first])
        ++first;
    EXPECT_EQ(againRest.size(), savedParts.rest.size());
    EXPECT_EQ(first, savedParts.rest.size())
        << "first difference after the network entities at byte " << first;
}
} // namespace
