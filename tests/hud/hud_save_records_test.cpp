// The client game's records of the client save: the weapon view record and the fixed archive record, as
// golden bytes of hand-built states, read back bit for bit, across the memory file's staging boundary, and
// refused when a count or a text would reach outside the records.
#include "hud_fixture.h"

#include "cgame/cg_camera_shake.h"
#include "cgame/cg_rumble.h"
#include "cgame/cg_view_vehicle.h"
#include "core/hunk.h"
#include "core/memfile.h"
#include "hud/cg_save_records.h"
#include "hud/cg_weapons.h"
#include "hud/hud_client.h"
#include "support/gfx_defaults.h"
#include "support/static_pools.h"

#include <cstring>
#include <vector>

namespace
{
// These tests write the client's weapon view record and archive record through a real memory file
// and compare the bytes with hand-computed layouts. Data goes from the client state through an
// archive function into the shared memory file and out as a byte vector; the way back lays out
// such a vector, sound or damaged, and runs the same archive function on it in reading mode. Each
// test fills the state before writing and disturbs it before reading, so that surviving or
// restored values show what the reader stored. The archive tests build on the weapon tests'
// fixture and look at the fixed 4,148 bytes that close the section.
constexpr int WEAPON_RECORD_FIXED = 16 + 96 + 16; // after the count and the pairs

// Owns the one memory file that the tests write and read in turn. Written and ReadFrom each start
// it afresh for writing and leave it in reading mode, so a test can call them in any order, and
// the same archive call saves or loads according to that mode.
class HudSaveTest : public HudTest
{
  protected:
    void SetUp() override
    {
        // The zone phases earlier fixtures left in the second bank would leave the graphics defaults'
        // reload no room: this suite starts from the banks as the static start-up left them.
        StaticPools_ResetPhysicalMemory();
        HudTest::SetUp();
        // The second reset drops what the base set-up allocated, so the hunk has to be reset and
        // set up again, and the graphics defaults loaded again, before the save buffer is taken.
        StaticPools_ResetPhysicalMemory();
        Hunk_ResetForTest();
        Com_InitHunkMemory();
        // The roll-back of physical memory took the graphics defaults' zone with it.
        GfxDefaults_Load();
        // A fatal failure here keeps the test body from running, so no test writes without a save
        // buffer.
        ASSERT_TRUE(MemFile_AllocSaveBuffer(true));
        file_.filename = "save.svg";
    }
    void TearDown() override
    {
        // The save buffer is given back before the physical memory is rolled back, and the base
        // fixture goes last, the reverse of the set-up.
        MemFile_FreeSaveBuffer();
        StaticPools_ResetPhysicalMemory();
        HudTest::TearDown();
    }
    // The bytes fn writes after pad bytes of filler, as a reader of the memory file sees them.
    template <typename Fn> std::vector<uint8_t> Written(Fn fn, int pad = 0)
    {
        // Starting the file for writing also discards whatever the previous call left in it, and
        // fn must write to this same file_ for its bytes to be seen.
        MemFile_InitForWriting(&file_, false, true, false);
        std::vector<uint8_t> filler(static_cast<size_t>(pad), 0x5a);
        if (pad)
            MemFile_WriteData(&file_, pad, filler.data());
        const int before = pad;
        fn();
        // The writing is closed off before the same file is opened for reading.
        MemFile_StartSegment(&file_, -1);
        MemFile_InitForReading(&file_, false, false);
        // The filler is read back and dropped, so the result starts at fn's first byte whatever
        // the padding was.
        if (pad)
            MemFile_ReadData(&file_, before, filler.data());
        std::vector<uint8_t> bytes;
        // Read byte by byte until the stream ends.
        for (;;)
        {
            uint8_t b;
            // The length is not known beforehand, so the raised error is what ends the loop. The
            // byte of the failed read is never stored, because the break comes before the push.
            const CaughtComError e = CatchComError([&] { MemFile_ReadData(&file_, 1, &b); });
            if (e.raised)
                break;
            bytes.push_back(b);
        }
        return bytes;
    }
    // Lays bytes out as a memory file to read and runs fn over it.
    template <typename Fn> CaughtComError ReadFrom(const std::vector<uint8_t>& bytes, Fn fn)
    {
        // The error is returned rather than asserted, so one helper serves both the loads that
        // must succeed and those that must be refused. Bytes that fn leaves unread are not
        // reported.
        MemFile_InitForWriting(&file_, false, true, false);
        MemFile_WriteData(&file_, static_cast<int>(bytes.size()), bytes.data());
        MemFile_StartSegment(&file_, -1);
        MemFile_InitForReading(&file_, false, false);
        return CatchComError(fn);
    }
    // Appends the top byte first, whatever the host's byte order: 0x01020304 becomes 01 02 03 04.
    static void PutBE(std::vector<uint8_t>& out, uint32_t v)
    {
        for (int shift = 24; shift >= 0; shift -= 8)
            out.push_back(static_cast<uint8_t>(v >> shift));
    }
    // Copies the float's bit pattern instead of converting its value, so 0.25f gives 0x3e800000
    // and not 0.
    static uint32_t Bits(float f)
    {
        uint32_t u;
        std::memcpy(&u, &f, 4);
        return u;
    }
    void BuildWeaponView()
    {
        // Weapon 0 is left out because the record holds no pair for it; the pairs start at weapon
        // 1.
        for (int w = 1; w < static_cast<int>(W_COUNT); ++w)
            cg_weaponsArray[0][w].iPrevAnim = 0x100 + w;
        cg().prevViewmodelWeapon = 5;
        cg().weaponSelect = 2;
        cg().weaponSelectTime = 0x01020304;
        cg().equippedOffHand = 3;
        for (int i = 0; i < 8; ++i)
            cg().viewDamage[i] = {1000 + i, 200 * i, 45.5f * static_cast<float>(i)};
        cg().holdBreathTime = 750;
        // A negative time shows that the sign survives; it is expected in the record as
        // 0xfffffffe.
        cg().holdBreathInTime = -2;
        cg().holdBreathDelay = 333;
        cg().holdBreathFrac = 0.25f;
    }
    MemoryFile file_{};
};

TEST_F(HudSaveTest, TheWeaponViewRecordIsItsFieldsBigEndianAndReadsBack)
{
    BuildWeaponView();
    const std::vector<uint8_t> bytes = Written([&] { CG_ArchiveWeaponInfo(0, &file_); });
    std::vector<uint8_t> golden;
    // The count is one more than the number of pairs that follow, as it includes weapon 0.
    PutBE(golden, static_cast<uint32_t>(W_COUNT));
    for (int w = 1; w < static_cast<int>(W_COUNT); ++w)
    {
        PutBE(golden, 0); // no view model was built
        PutBE(golden, 0x100 + w);
    }
    for (uint32_t v : {5u, 2u, 0x01020304u, 3u})
        PutBE(golden, v);
    for (int i = 0; i < 8; ++i)
    {
        PutBE(golden, static_cast<uint32_t>(1000 + i));
        PutBE(golden, static_cast<uint32_t>(200 * i));
        PutBE(golden, Bits(45.5f * static_cast<float>(i)));
    }
    for (uint32_t v : {750u, 0xfffffffeu, 333u, Bits(0.25f)})
        PutBE(golden, v);
    EXPECT_EQ(bytes, golden);
    // The fixed part is four integers (16 bytes), eight view damage entries of three 4-byte values
    // (96) and four hold-breath values (16), 128 bytes in all. Before it come the 4-byte count and
    // 8 bytes for each weapon from 1 on.
    EXPECT_EQ(bytes.size(),
              static_cast<size_t>(4 + 8 * (static_cast<int>(W_COUNT) - 1) + WEAPON_RECORD_FIXED));

    // Read back over a cleared state.
    const cg_s saved = cg();
    cg().prevViewmodelWeapon = cg().weaponSelectTime = cg().holdBreathTime = 0;
    cg().holdBreathFrac = 0.0f;
    std::memset(cg().viewDamage, 0, sizeof(cg().viewDamage));
    for (int w = 1; w < static_cast<int>(W_COUNT); ++w)
        cg_weaponsArray[0][w].iPrevAnim = 0;
    // The hand-built bytes are read, not the written ones, so the reader is held to the layout
    // independently of the writer.
    ASSERT_FALSE(ReadFrom(golden, [&] { CG_ArchiveWeaponInfo(0, &file_); }).raised);
    EXPECT_EQ(cg().prevViewmodelWeapon, 5);
    EXPECT_EQ(cg().weaponSelect, 2u);
    EXPECT_EQ(cg().weaponSelectTime, 0x01020304);
    EXPECT_EQ(cg().holdBreathInTime, -2);
    EXPECT_EQ(cg().holdBreathFrac, 0.25f);
    EXPECT_EQ(std::memcmp(cg().viewDamage, saved.viewDamage, sizeof(saved.viewDamage)), 0);
    for (int w = 1; w < static_cast<int>(W_COUNT); ++w)
        EXPECT_EQ(cg_weaponsArray[0][w].iPrevAnim, 0x100 + w) << w;
}

TEST_F(HudSaveTest, TwentyDefinitionsSaveNineteenPairsAndLoadThemIntoWeaponsOneToNineteen)
{
    // The last weapon index is a global that outlives the test, so its value is kept to be put
    // back at the end.
    const unsigned int savedLast = bg_lastParsedWeaponIndex;
    bg_lastParsedWeaponIndex = 19;
    for (int w = 1; w < 20; ++w)
        cg_weaponsArray[0][w].iPrevAnim = w * 3;
    // Weapon 20 lies just past the last definition, so a loop running one too far would add a pair
    // and make the record 8 bytes longer.
    cg_weaponsArray[0][20].iPrevAnim = 77;
    const std::vector<uint8_t> bytes = Written([&] { CG_ArchiveWeaponInfo(0, &file_); });
    EXPECT_EQ(bytes.size(), static_cast<size_t>(4 + 8 * 19 + WEAPON_RECORD_FIXED));
    // No saved value equals -5, so a slot that still holds it after the load was not touched.
    for (int w = 1; w <= 20; ++w)
        cg_weaponsArray[0][w].iPrevAnim = -5;
    ASSERT_FALSE(ReadFrom(bytes, [&] { CG_ArchiveWeaponInfo(0, &file_); }).raised);
    for (int w = 1; w < 20; ++w)
        EXPECT_EQ(cg_weaponsArray[0][w].iPrevAnim, w * 3) << w;
    EXPECT_EQ(cg_weaponsArray[0][20].iPrevAnim, -5); // beyond the saved count
    bg_lastParsedWeaponIndex = savedLast;
}

TEST_F(HudSaveTest, ACountOrSelectionOutsideTheWeaponsIsRefusedAndChangesNothing)
{
    // The cases start from a valid record and damage one integer each, so the refusal can only
    // come from that integer.
    BuildWeaponView();
    const std::vector<uint8_t> good = Written([&] { CG_ArchiveWeaponInfo(0, &file_); });
    // The offsets follow the layout: the count is at 0, and past the pairs the weapon selection is
    // the second integer (+4) and the offhand the fourth (+12). W_COUNT is the first index past
    // the definitions, and 0xffffffff reads as -1.
    struct Case
    {
        const char* what;
        size_t offset;
        uint32_t value;
    } cases[] = {
        {"a count above the weapon array", 0, CG_MAX_WEAPON_INFOS + 1},
        {"a negative count", 0, 0xffffffffu},
        {"a selection beyond the definitions", 4 + 8 * (static_cast<int>(W_COUNT) - 1) + 4, W_COUNT},
        {"an offhand beyond the definitions", 4 + 8 * (static_cast<int>(W_COUNT) - 1) + 12, 200},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bad = good;
        for (int i = 0; i < 4; ++i)
            bad[c.offset + i] = static_cast<uint8_t>(c.value >> (24 - 8 * i));
        // The valid record carries 750 here, so a 12 that survives shows that this field was not
        // loaded before the refusal.
        cg().holdBreathTime = 12;
        const CaughtComError e = ReadFrom(bad, [&] { CG_ArchiveWeaponInfo(0, &file_); });
        EXPECT_TRUE(e.raised);
        EXPECT_EQ(e.message, "GAME_ERR_SAVEGAME_BAD");
        EXPECT_EQ(cg().holdBreathTime, 12);
    }
}

TEST_F(HudSaveTest, AViewModelWithATreeSavesItsFlagRecomputedAtEveryWrite)
{
    cg_weaponsArray[0][2].hasAnimTree = 1; // stale: no view model exists
    const std::vector<uint8_t> bytes = Written([&] { CG_ArchiveWeaponInfo(0, &file_); });
    // Weapon 2's flag starts at byte 12, after the 4-byte count and weapon 1's 8-byte pair; byte
    // 15 is its lowest byte, where a saved 1 would show.
    EXPECT_EQ(bytes[4 + 8 + 3], 0);
    // The write also corrects the flag in the weapon array itself, so saving is not free of side
    // effects on the live state.
    EXPECT_EQ(cg_weaponsArray[0][2].hasAnimTree, 0);
}

// ---- the archive record ---------------------------------------------------------------------------------

class HudArchiveTest : public HudSaveTest
{
  protected:
    // Every field of the record given distinct bits, the padding bytes included.
    void BuildState()
    {
        cg().healthFadeTime = 0x11;
        cg().ammoFadeTime = 0x22;
        cg().stanceFadeTime = 0x33;
        cg().compassFadeTime = 0x44;
        cg().offhandFadeTime = 0x55;
        cg().sprintFadeTime = 0x66;
        cg().vehReticleOffset[0] = 1.5f;
        cg().vehReticleOffset[1] = -2.5f;
        cg().vehReticleVel[0] = 3.0f;
        cg().vehReticleVel[1] = 4.0f;
        cg().vehReticleLockOnStartTime = 700;
        cg().vehReticleLockOnDuration = 800;
        cg().vehReticleLockOnEntNum = 9;
        visionSetVars_t* sets[] = {cg().visionSetFrom, cg().visionSetTo, cg().visionSetCurrent};
        for (int s = 0; s < 3; ++s)
            for (int m = 0; m < VISIONSET_MODE_COUNT; ++m)
            {
                visionSetVars_t& v = sets[s][m];
                // Odd modes get true and even ones false, so an entry read from the neighbouring
                // mode would show.
                v.glowEnable = (m & 1) != 0;
                v.glowEnablePad[0] = static_cast<unsigned char>(0xa0 + m);
                v.glowEnablePad[2] = 0xee;
                v.filmInvert = true;
                v.filmInvertPad[1] = static_cast<unsigned char>(s);
                v.reviveEnablePad[2] = 0x7f;
                v.glowBloomCutoff = static_cast<float>(s * 10 + m);
                v.filmLightTint[2] = 0.125f;
                v.lowFilter = -1.0f;
            }
        // The style runs with the mode from 0 to 5, so every style value used here must be
        // accepted on reading.
        for (int m = 0; m < VISIONSET_MODE_COUNT; ++m)
            cg().visionSetLerpData[m] = {100 * m, 50, static_cast<visionSetLerpStyle_t>(m)};
        std::strcpy(cg().visionNameNaked, "naked");
        std::strcpy(cg().visionNameDeath, "death");
        // Puts a terminator in the last of the name's 64 bytes, since the reader refuses a name
        // without one.
        cg().visionNameNight[63] = 0;
        for (int i = 0; i < CG_MAX_HUDELEM_SOUNDS; ++i)
            cg().hudElemSound[i].lastPlayedTime = 5000 + i;
    }
    // The bytes of the fixed record at the end of the section.
    std::vector<uint8_t> FixedRecord()
    {
        std::vector<uint8_t> section = Written([&] { CG_ArchiveState(0, &file_); });
        // The sub-records in front differ in length with the state, so the fixed record is found
        // by counting back from the end.
        return std::vector<uint8_t>(section.end() - 4148, section.end());
    }
};

TEST_F(HudArchiveTest, TheFixedRecordLiesAsItsTableSaysAfterTheFourSubRecords)
{
    BuildState();
    const std::vector<uint8_t> section = Written([&] { CG_ArchiveState(0, &file_); });
    // What the weapon view, view, shakes and rumbles wrote, then exactly 4,148 bytes.
    std::vector<uint8_t> subRecords = Written(
        [&]
        {
            CG_ArchiveWeaponInfo(0, &file_);
            CG_ArchiveViewInfo(&cg(), &file_);
            CG_ArchiveCameraShake(0, &file_);
            CG_ArchiveActiveRumbles(0, &file_);
        });
    // The sub-records are written a second time on their own to learn their length, which needs
    // their writers to give the same bytes for the same state.
    ASSERT_EQ(section.size(), subRecords.size() + 4148);
    EXPECT_TRUE(std::equal(subRecords.begin(), subRecords.end(), section.begin()));

    const uint8_t* r = section.data() + subRecords.size();
    auto be = [&](int ofs)
    {
        // The casts keep the shifts unsigned; a byte of 0x80 or more shifted by 24 as an int would
        // reach the sign bit.
        return (uint32_t(r[ofs]) << 24) | (uint32_t(r[ofs + 1]) << 16) | (uint32_t(r[ofs + 2]) << 8) |
               r[ofs + 3];
    };
    // Six fade times fill bytes 0 to 23, then come four reticle floats up to 39 and three lock-on
    // integers up to 51, which is why the vision sets start at 52.
    EXPECT_EQ(be(0), 0x11u);
    EXPECT_EQ(be(20), 0x66u);
    EXPECT_EQ(be(24), Bits(1.5f));
    EXPECT_EQ(be(36), Bits(4.0f));
    EXPECT_EQ(be(48), 9u);
    // visionSetFrom[1] at 52 + 188: its boolean and padding bytes, cut-off, light tint's third float.
    const int from1 = 52 + 188;
    EXPECT_EQ(r[from1], 1);
    EXPECT_EQ(r[from1 + 1], 0xa1);
    EXPECT_EQ(r[from1 + 3], 0xee);
    // The cut-off was built as s * 10 + m, so set 0 and mode 1 give 1.0.
    EXPECT_EQ(be(from1 + 4), Bits(1.0f));
    EXPECT_EQ(be(from1 + 64 + 8), Bits(0.125f));
    EXPECT_EQ(be(from1 + 184), Bits(-1.0f));
    // visionSetCurrent[0]'s film invert and its padding.
    EXPECT_EQ(r[2308 + 60], 1);
    // Each group of six 188-byte entries takes 1,128 bytes, so the third group starts at 52 + 2 *
    // 1128 = 2308. The padding byte holds the group's number, 2.
    EXPECT_EQ(r[2308 + 62], 2);
    EXPECT_EQ(r[2308 + 91], 0x7f);
    // visionSetLerpData[5].
    EXPECT_EQ(be(3436 + 60), 500u);
    // An entry takes 12 bytes, so entry 5 starts at 60 and its style, the third integer, is at 68.
    EXPECT_EQ(be(3436 + 68), 5u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(r + 3508)), "naked");
    // The names take 64 bytes each from 3508, so 3956 is the eighth, and the sound times follow at
    // 3508 + 512 = 4020.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(r + 3956)), "death");
    EXPECT_EQ(be(4020), 5000u);
    // The last of 32 sound times: 4020 + 31 * 4 = 4144, holding 5000 + 31.
    EXPECT_EQ(be(4144), 5031u);
}

TEST_F(HudArchiveTest, AWriteAndReadRestoreEveryFieldBitForBitWithPadding)
{
    BuildState();
    const cg_s saved = cg();
    const std::vector<uint8_t> section = Written([&] { CG_ArchiveState(0, &file_); });
    // Scramble every archived field.
    std::memset(&cg().healthFadeTime, 0, sizeof(int));
    cg().sprintFadeTime = cg().vehReticleLockOnEntNum = -1;
    cg().vehReticleVel[1] = 0.0f;
    // A non-zero pattern also spoils the padding bytes, so the comparison below holds only if the
    // load brings those back too.
    std::memset(cg().visionSetFrom, 0xcc, sizeof(cg().visionSetFrom));
    std::memset(cg().visionSetTo, 0, sizeof(cg().visionSetTo));
    std::memset(cg().visionSetCurrent, 0, sizeof(cg().visionSetCurrent));
    std::memset(cg().visionSetLerpData, 0, sizeof(cg().visionSetLerpData));
    // One clear covers all eight names, which counts on them lying one after the other in memory
    // from this one on.
    std::memset(cg().visionNameNaked, 0, 64 * 8);
    std::memset(cg().hudElemSound, 0, sizeof(cg().hudElemSound));
    ASSERT_FALSE(ReadFrom(section, [&] { CG_ArchiveState(0, &file_); }).raised);
    EXPECT_EQ(cg().healthFadeTime, saved.healthFadeTime);
    EXPECT_EQ(cg().sprintFadeTime, saved.sprintFadeTime);
    EXPECT_EQ(cg().vehReticleLockOnEntNum, saved.vehReticleLockOnEntNum);
    EXPECT_EQ(cg().vehReticleVel[1], saved.vehReticleVel[1]);
    // Comparing raw memory instead of fields takes in the padding and tells apart floats that
    // compare equal but differ in bits.
    EXPECT_EQ(std::memcmp(cg().visionSetFrom, saved.visionSetFrom, sizeof(saved.visionSetFrom)), 0);
    EXPECT_EQ(std::memcmp(cg().visionSetTo, saved.visionSetTo, sizeof(saved.visionSetTo)), 0);
    EXPECT_EQ(std::memcmp(cg().visionSetCurrent, saved.visionSetCurrent, sizeof(saved.visionSetCurrent)), 0);
    EXPECT_EQ(std::memcmp(cg().visionSetLerpData, saved.visionSetLerpData, sizeof(saved.visionSetLerpData)),
              0);
    EXPECT_EQ(std::memcmp(cg().visionNameNaked, saved.visionNameNaked, 64 * 8), 0);
    EXPECT_EQ(std::memcmp(cg().hudElemSound, saved.hudElemSound, sizeof(saved.hudElemSound)), 0);
}

TEST_F(HudArchiveTest, ARecordStraddlingTheStagingBoundaryWritesTheSameBytes)
{
    BuildState();
    const std::vector<uint8_t> alone = FixedRecord();
    // Filler that leaves the staging cache a few bytes short of its 32,760-byte end, so the record's
    // integers and blocks cross it.
    for (int pad : {32760 - 2000, 32760 - 4148 + 2, 32760 - 3})
    {
        SCOPED_TRACE(pad);
        // The pads place the boundary 2,000, 4,146 and 3 bytes into the section; the last one
        // splits the leading 4-byte weapon count after its third byte.
        std::vector<uint8_t> section = Written([&] { CG_ArchiveState(0, &file_); }, pad);
        // Stepping back 4,148 bytes from the end is only valid if the section has that many, so a
        // short one stops the test first.
        ASSERT_GE(section.size(), 4148u);
        EXPECT_TRUE(std::equal(alone.begin(), alone.end(), section.end() - 4148));
    }
}

TEST_F(HudArchiveTest, ABadBooleanNameOrBlendStyleIsRefused)
{
    BuildState();
    const std::vector<uint8_t> section = Written([&] { CG_ArchiveState(0, &file_); });
    const size_t record = section.size() - 4148;
    // The first case hits a boolean byte of visionSetFrom[0]. The second hits the lowest byte of
    // the style in the first blend entry, which spans bytes 8 to 11, and 6 is one past the highest
    // style the valid record uses.
    struct Case
    {
        const char* what;
        size_t offset;
        uint8_t value;
    } cases[] = {
        {"a boolean of 2", record + 52 + 44, 2},
        {"a blend style of 6", record + 3436 + 11, 6},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bad = section;
        bad[c.offset] = c.value;
        const CaughtComError e = ReadFrom(bad, [&] { CG_ArchiveState(0, &file_); });
        EXPECT_TRUE(e.raised);
        EXPECT_EQ(e.message, "GAME_ERR_SAVEGAME_BAD");
    }
    // A name without its terminator.
    std::vector<uint8_t> bad = section;
    // Fills the whole second name, at 3508 + 64, leaving no zero byte within its 64.
    std::memset(bad.data() + record + 3572, 'n', 64);
    // The record holds 0x44 for this time and places it well before the names, so a 1 that
    // survives shows that the names are checked before earlier fields are stored.
    cg().compassFadeTime = 1;
    const CaughtComError e = ReadFrom(bad, [&] { CG_ArchiveState(0, &file_); });
    EXPECT_TRUE(e.raised);
    EXPECT_EQ(cg().compassFadeTime, 1) << "a refused record changes nothing";
}
} // namespace
