// The client entities' sections of the client save: the network section's bytes, client-only records
// restored whole but for their pointers, their destructibles and target names, and the range errors.
#include "cg_fixture.h"

#include "cgame/cg_client.h"
#include "cgame/cg_ents_save.h"
#include "collision/cm_types.h"
#include "core/common.h"
#include "core/hunk.h"
#include "core/memfile.h"
#include "game_physics/destructible.h"
#include "game_physics/phys_destructible_client.h"
#include "script/scr_stringlist.h"
#include "support/static_pools.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace
{
class CgEntsSaveTest : public CgTest
{
  protected:
    void SetUp() override
    {
        CgTest::SetUp();
        StaticPools_ResetPhysicalMemory();
        Hunk_ResetForTest();
        Com_InitHunkMemory();
        SL_Init(SCRIPTINSTANCE_CLIENT);
        ASSERT_TRUE(MemFile_AllocSaveBuffer(true));
        file_.filename = "save.svg";
        cg_numFakeEntities[0] = 0;
        // The level's entity string, which loading spawns the client-only entities of before it puts
        // the saved ones in their place: the world's block alone.
        savedMapEnts_ = cm.mapEnts;
        mapEnts_.entityString = worldOnly_;
        cm.mapEnts = &mapEnts_;
    }
    void TearDown() override
    {
        cm.mapEnts = savedMapEnts_;
        MemFile_FreeSaveBuffer();
        StaticPools_ResetPhysicalMemory();
        cg_numFakeEntities[0] = 0;
        CgTest::TearDown();
    }

    template <typename Fn> std::vector<uint8_t> Written(Fn write)
    {
        MemFile_InitForWriting(&file_, false, true, false);
        write();
        MemFile_StartSegment(&file_, -1);
        MemFile_InitForReading(&file_, false, false);
        // Read to the segment's end, where a read is the corrupted-file error.
        std::vector<uint8_t> bytes;
        for (;;)
        {
            uint8_t b = 0;
            if (CatchComError([&] { MemFile_ReadData(&file_, 1, &b); }).raised)
                return bytes;
            bytes.push_back(b);
        }
    }
    // Starts reading bytes through the memory file as a save's client body holds them.
    void Feed(const std::vector<uint8_t>& bytes)
    {
        MemFile_InitForWriting(&file_, false, true, false);
        if (!bytes.empty())
            MemFile_WriteData(&file_, int(bytes.size()), bytes.data());
        MemFile_StartSegment(&file_, -1);
        MemFile_InitForReading(&file_, false, false);
    }
    static std::vector<uint8_t> Be(std::initializer_list<int> values)
    {
        std::vector<uint8_t> out;
        for (int v : values)
        {
            const auto u = static_cast<uint32_t>(v);
            out.insert(out.end(), {uint8_t(u >> 24), uint8_t(u >> 16), uint8_t(u >> 8), uint8_t(u)});
        }
        return out;
    }
    fake_centity_s& Fake(int slot) { return cg_fakeEntitiesArray[0][slot]; }
    static void* Junk(uintptr_t v) { return reinterpret_cast<void*>(v); }

    MemoryFile file_ = {};

    MapEnts* savedMapEnts_ = nullptr;

    MapEnts mapEnts_ = {};

    char worldOnly_[40] = "{\n\"classname\" \"worldspawn\"\n}\n";
};

TEST_F(CgEntsSaveTest, TheNetworkSectionHoldsEachValidEntitysEventAndUseCount)
{
    EXPECT_EQ(Written([&] { CG_SaveEntities(0, &file_); }), Be({-1}));

    centity_s* ents = cg_entitiesArray[0];
    ents[3].nextValid = 1;
    ents[3].previousEventSequence = 0x12;
    ents[3].currentState.useCount = 0x01020304;
    ents[700].nextValid = 1;
    ents[700].previousEventSequence = 255;
    ents[700].currentState.useCount = -2;
    ents[5].previousEventSequence = 9; // not in the snapshot: not saved
    const std::vector<uint8_t> bytes = Written([&] { CG_SaveEntities(0, &file_); });
    const std::vector<uint8_t> golden = {0,    0,    0,    3,    0,    0,    0,    0x12, 1, 2,
                                         3,    4,    0,    0,    0x02, 0xBC, 0,    0,    0, 0xFF,
                                         0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(bytes, golden);

    for (int i : {3, 5, 700})
        ents[i].previousEventSequence = ents[i].currentState.useCount = 0;
    Feed(bytes);
    CG_LoadEntities(0, &file_);
    EXPECT_EQ(ents[3].previousEventSequence, 0x12);
    EXPECT_EQ(ents[3].currentState.useCount, 0x01020304);
    EXPECT_EQ(ents[700].previousEventSequence, 255);
    EXPECT_EQ(ents[700].currentState.useCount, -2);
    EXPECT_EQ(ents[5].previousEventSequence, 0);
}

TEST_F(CgEntsSaveTest, ClientOnlyEntitiesComeBackWholeButForTheirPointers)
{
    // A looping effect with a target name, a script model carrying a destructible in table slot 255, and
    // a turret a player uses (its angles are his view angles, a pointer).
    const int fxSlot = 5, modelSlot = 255, turretSlot = 1000;
    const int slots[] = {fxSlot, modelSlot, turretSlot};
    for (int slot : slots)
    {
        fake_centity_s& f = Fake(slot);
        cg_fakeEntitiesInuseArray[0][slot] = 1;
        f.flags = 3;
        f.soundAliasPtr = static_cast<snd_alias_t*>(Junk(0x1000));
        std::strcpy(f.soundAlias, "amb_wind");
        centity_s& c = f.cent;
        c.nextState.number = CG_MAX_ENTITIES + slot;
        c.nextValid = 1;
        c.isBurning = 1;
        c.originAnglesError = 1;
        c.pose.origin[0] = 1.5f + float(slot);
        c.pose.angles[2] = -90.0f;
        c.pose.wetness = -0.25f;
        c.pose.isRagdoll = true;
        c.pose.ragdollHandle = 7;
        c.pose.physObjId = 4;
        c.nextState.lerp.pos.trType = TR_LINEAR;
        c.nextState.lerp.pos.trDelta[1] = 3.25f;
        c.nextState.eventParms[2] = 0xBEEF;
        c.nextState.partBits[3] = int(0x80000001u);
        c.currentState.apos.trBase[0] = 45.0f;
        c.previousEventSequence = 17;
        c.attachTagNames[1] = 0x1234;
        c.tree = static_cast<XAnimTree_s*>(Junk(0x2000));
        c.ferroxVeh = static_cast<FerroxVehicle*>(Junk(0x3000));
        c.scripted = static_cast<canimscripted_s*>(Junk(0x4000));
        c.linkInfo = static_cast<cLinkInfo_s*>(Junk(0x5000));
        c.vehicleInfo = static_cast<cgVehicle_s*>(Junk(0x6000));
    }
    centity_s& fx = Fake(fxSlot).cent;
    fx.nextState.eType = fx.pose.eType = fx.pose.eTypeUnion = ET_LOOP_FX;
    fx.nextState.lerp.u.loopFx.period = 1500;
    fx.currentState.u.loopFx.cullDist = 512.0f;
    fx.pose.fx.triggerTime = 4200;
    fx.nextState.targetname = static_cast<uint16_t>(SL_GetString("fan_fx", 0, SCRIPTINSTANCE_CLIENT));
    centity_s& model = Fake(modelSlot).cent;
    model.nextState.eType = ET_SCRIPTMOVER;
    model.nextState.lerp.u.scriptMover.attachTagIndex[2] = 9;
    model.nextState.un2.anim.torsoAnim = 77;
    model.destructible = CG_GetDestructibleByIndex(256);
    centity_s& turret = Fake(turretSlot).cent;
    turret.nextState.eType = turret.pose.eType = turret.pose.eTypeUnion = ET_MG42;
    const float viewAngles[3] = {1, 2, 3};
    turret.pose.turret.viewAngles = viewAngles;
    turret.pose.turret.playerUsing = true;
    turret.pose.turret.tag_flash = 12;

    // What loading must give back: the same records with no pointer, handle or ragdoll of the old run.
    std::vector<fake_centity_s> expected;
    for (int slot : slots)
    {
        fake_centity_s e = Fake(slot);
        e.soundAliasPtr = nullptr;
        e.cent.tree = nullptr;
        e.cent.ferroxVeh = nullptr;
        e.cent.scripted = nullptr;
        e.cent.linkInfo = nullptr;
        e.cent.vehicleInfo = nullptr;
        e.cent.pose.isRagdoll = false;
        e.cent.pose.ragdollHandle = 0;
        e.cent.pose.physObjId = 0;
        e.cent.nextState.targetname = 0;
        expected.push_back(e);
    }
    expected[2].cent.pose.turret.viewAngles = nullptr;

    const std::vector<uint8_t> bytes = Written([&] { CG_SaveFakeEntities(0, &file_); });
    // The script model's record is followed by its destructible's number, 256, and no name.
    const int modelRecord =
        int(sizeof(fake_centity_s) + 2 * sizeof(LerpEntityStateScriptMover) + sizeof(EntityStateAnim));
    const std::vector<uint8_t> byNumber = Be({CG_MAX_ENTITIES + modelSlot});
    const auto at = std::search(bytes.begin(), bytes.end(), byNumber.begin(), byNumber.end());
    ASSERT_NE(at, bytes.end());
    const size_t modelAt = size_t(at - bytes.begin());
    ASSERT_LT(modelAt + 4 + size_t(modelRecord) + 8, bytes.size());
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + long(modelAt) + 4 + modelRecord,
                                   bytes.begin() + long(modelAt) + 4 + modelRecord + 8),
              Be({256, CG_MAX_ENTITIES + turretSlot}));
    // The effect's name ends with its zero just before the script model's number.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[modelAt - 7]), 7), std::string("fan_fx\0", 7));
    EXPECT_EQ(std::vector<uint8_t>(bytes.end() - 4, bytes.end()), Be({-1}));

    // Whatever else is in use or left in a slot is gone after loading.
    cg_fakeEntitiesInuseArray[0][6] = 1;
    Fake(6).cent.nextState.number = CG_MAX_ENTITIES + 6;
    Fake(7).cent.pose.origin[1] = 9.0f;
    for (int slot : slots)
    {
        cg_fakeEntitiesInuseArray[0][slot] = 0;
        std::memset(static_cast<void*>(&Fake(slot)), 0xA5, sizeof(fake_centity_s));
    }
    Feed(bytes);
    CG_LoadFakeEntities(0, &file_);

    for (int slot = 0; slot < CG_MAX_FAKE_ENTITIES; ++slot)
    {
        const bool saved = slot == fxSlot || slot == modelSlot || slot == turretSlot;
        EXPECT_EQ(cg_fakeEntitiesInuseArray[0][slot], saved ? 1 : 0) << slot;
        if (!saved)
        {
            const fake_centity_s zero{};
            EXPECT_EQ(std::memcmp(&Fake(slot), &zero, sizeof(zero)), 0) << slot;
        }
    }
    EXPECT_EQ(cg_numFakeEntities[0], turretSlot + 1);
    EXPECT_STREQ(SL_ConvertToString(Fake(fxSlot).cent.nextState.targetname, SCRIPTINSTANCE_CLIENT), "fan_fx");
    Fake(fxSlot).cent.nextState.targetname = 0;
    EXPECT_EQ(Fake(modelSlot).cent.destructible, CG_GetDestructibleByIndex(256));
    for (size_t i = 0; i < std::size(slots); ++i)
        EXPECT_EQ(std::memcmp(&Fake(slots[i]), &expected[i], sizeof(fake_centity_s)), 0) << slots[i];
}

TEST_F(CgEntsSaveTest, NumbersOutOfRangeAreDropErrors)
{
    Feed(Be({4, 1, 2, CG_MAX_ENTITIES, 0, 0, -1}));
    EXPECT_COM_ERROR(ERR_DROP, "G_LoadGame: entitynum out of range (1024, MAX = 1024)",
                     CG_LoadEntities(0, &file_));

    // A destructible index past the table's 256, in a record of a plain entity of slot 0.
    std::vector<uint8_t> record(
        sizeof(fake_centity_s) + 2 * sizeof(LerpEntityStateMissile) + sizeof(EntityStateAnim), 0);
    const std::vector<uint8_t> ownNumber = Be({CG_MAX_ENTITIES});
    std::copy(ownNumber.begin(), ownNumber.end(),
              record.begin() + offsetof(fake_centity_s, cent.nextState.number));
    const auto section = [&](const std::vector<uint8_t>& image, int destructible)
    {
        std::vector<uint8_t> bytes = Be({CG_MAX_ENTITIES});
        bytes.insert(bytes.end(), image.begin(), image.end());
        const std::vector<uint8_t> tail = Be({destructible, -1});
        bytes.insert(bytes.end(), tail.begin(), tail.end());
        return bytes;
    };
    for (int number : {257, -1})
    {
        Feed(section(record, number));
        EXPECT_COM_ERROR(ERR_DROP,
                         "\x15ReadField: destructible out of range (" + std::to_string(number) + ")",
                         CG_LoadFakeEntities(0, &file_));
    }
    // A record naming another slot is refused.
    std::vector<uint8_t> other = record;
    other[offsetof(fake_centity_s, cent.nextState.number) + 3] = 1;
    Feed(section(other, 0));
    EXPECT_COM_ERROR(ERR_DROP, "GAME_ERR_SAVEGAME_BAD", CG_LoadFakeEntities(0, &file_));
    // A network entity's number in the client-only section would index before the table.
    Feed(Be({500, -1}));
    EXPECT_COM_ERROR(ERR_DROP, "G_LoadGame: entitynum out of range (500, MAX = 2048)",
                     CG_LoadFakeEntities(0, &file_));

    // A refused record leaves its slot as the load found it: not in use, none of the file's handles in it,
    // so the next shutdown of the client-only entities has nothing of it to release.
    struct Refused
    {
        const char* what;
        size_t ofs; // a big-endian integer of the record
        int value;
        int destructible;
        std::string message;
    };
    const Refused refused[] = {
        {"destructible", offsetof(fake_centity_s, cent.pose.physObjId), 0x7FFF0000, 257,
         "\x15ReadField: destructible out of range (257)"},
        {"another local client", offsetof(fake_centity_s, cent.pose.physObjId), 0x7FFF0000, 0,
         "GAME_ERR_SAVEGAME_BAD"},
        {"position's trajectory", offsetof(fake_centity_s, cent.nextState.lerp.pos.trType), TR_COUNT, 0,
         "GAME_ERR_SAVEGAME_BAD"},
        {"angles' trajectory", offsetof(fake_centity_s, cent.currentState.apos.trType), -1, 0,
         "GAME_ERR_SAVEGAME_BAD"},
    };
    for (const Refused& r : refused)
    {
        SCOPED_TRACE(r.what);
        std::vector<uint8_t> bad = record;
        const std::vector<uint8_t> value = Be({r.value});
        std::copy(value.begin(), value.end(), bad.begin() + long(r.ofs));
        if (r.message == "GAME_ERR_SAVEGAME_BAD" && r.ofs == offsetof(fake_centity_s, cent.pose.physObjId))
            bad[offsetof(fake_centity_s, cent.pose.localClientNum)] = 1;
        Feed(section(bad, r.destructible));
        EXPECT_COM_ERROR(ERR_DROP, r.message, CG_LoadFakeEntities(0, &file_));
        EXPECT_EQ(cg_fakeEntitiesInuseArray[0][0], 0);
        EXPECT_EQ(Fake(0).cent.pose.physObjId, 0);
        EXPECT_EQ(cg_numFakeEntities[0], 0);
    }
    // The trajectories' last kinds load.
    std::vector<uint8_t> last = record;
    const std::vector<uint8_t> lastKind = Be({TR_COUNT - 1});
    std::copy(lastKind.begin(), lastKind.end(),
              last.begin() + long(offsetof(fake_centity_s, cent.nextState.lerp.pos.trType)));
    Feed(section(last, 0));
    const CaughtComError loaded = CatchComError([&] { CG_LoadFakeEntities(0, &file_); });
    EXPECT_FALSE(loaded.raised) << loaded.message;
    EXPECT_EQ(cg_fakeEntitiesInuseArray[0][0], 1);
    EXPECT_EQ(int(Fake(0).cent.nextState.lerp.pos.trType), TR_COUNT - 1);

    cg_fakeEntitiesInuseArray[0][0] = 1;
    // One record past the table's last.
    Fake(0).cent.destructible = CG_GetDestructibleByIndex(256) + 1;
    MemFile_InitForWriting(&file_, false, true, false);
    EXPECT_COM_ERROR(ERR_DROP, "\x15save fake entity: Destructible out of range (257)",
                     CG_SaveFakeEntities(0, &file_));
}
} // namespace
