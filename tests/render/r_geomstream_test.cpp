// The geometry stream base over a set derived from it: first-fit placement, loads through the disc with
// the map folder and the fallback, refused files, held, failed and cancelled reads, the flush's wait, the
// move of a group update by update, its suspension, the idle flags, the fake view position and the debug
// bars.
#include "core/dvar.h"
#include "core/dvar_fixture.h"
#include "core/pmem.h"
#include "host/dvd/dvd_control.h"
#include "host/os/os_control.h"
#include "platform/gpad.h"
#include "platform/kes/kes.h"
#include "platform/kes/kes_internal.h"
#include "render/r_backend_data.h"
#include "render/r_draw2d.h"
#include "render/r_dvars.h"
#include "render/r_init.h"
#include "render/r_world.h"
#include "support/disc_flash.h"
#include "support/geomstream_set.h"
#include "support/gfx_defaults.h"
#include "tools/geomstream_sample.h"
#include "vrx/vrx_section.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace
{
// The file offset of the first surface's display list, from a parse at an aligned copy.
uint32_t DisplayListOffset(const std::vector<uint8_t>& bytes)
{
    // Padded by 32 so an aligned start fits wherever the vector lands. An address 8 past a 32-byte
    // boundary gives (32 - 8) % 32 = 24 bytes to skip; an aligned one gives 32 % 32 = 0, which is
    // what the outer modulo is for.
    std::vector<uint8_t> copy(bytes.size() + 32);
    uint8_t* image = copy.data() + (32 - uintptr_t(copy.data()) % 32) % 32;
    memcpy(image, bytes.data(), bytes.size());
    // The side memory is aligned the same way, to 16. At most 15 bytes are skipped, so the size
    // passed to the parse is 16 less than the vector's and cannot run past its end.
    std::vector<uint8_t> side(bytes.size() * GEOMSTREAM_SIDE_BYTES_PER_IMAGE_BYTE + 64);
    uint8_t* sideAt = side.data() + (16 - uintptr_t(side.data()) % 16) % 16;
    GeomStreamParsedGroup parsed;
    auto limits = GeomStreamSurfLimits{64, 1, [](const void*, uint32_t) { return 1; }, nullptr};
    // A failed expectation does not stop the function: the test is marked as failed and the offset
    // below is still computed from whatever the parse left.
    EXPECT_EQ(R_GeomStreamParseFile(image, uint32_t(bytes.size()), limits, sideAt, uint32_t(side.size() - 16),
                                    &parsed),
              GEOMSTREAM_FILE_OK);
    // Relative to the aligned copy, so the value holds wherever the same image is later loaded. An
    // image without surfaces gives 0.
    return parsed.count ? uint32_t(parsed.entries[0].vtxDef->DisplayList - image) : 0;
}

// A group file in memory together with the display list offset that lets Where() turn a display
// list address back into the address of its image.
struct Sample
{
    std::vector<uint8_t> bytes;
    uint32_t dlOffset;
    uint32_t size() const { return uint32_t(bytes.size()); }
};

// One surface with vertCount vertices; the vertex count is how the tests choose a file's size. The
// parse behind dlOffset runs once here, so later checks need only a subtraction.
Sample MakeSample(int vertCount, uint32_t surfIndex = 0)
{
    Sample s;
    s.bytes = GeomStreamSampleFile({{surfIndex, vertCount}});
    s.dlOffset = DisplayListOffset(s.bytes);
    return s;
}

// Runs the two sets against a disc folder written by the test. A test makes the sets, adds groups,
// mounts the disc, names the wanted groups and calls Step; it then reads the sets' state directly.
// The sets share the side buffer and its owner through globals, so these are reset before and
// after each test.
class GeomStreamTest : public DvarTest
{
  protected:
    void SetUp() override
    {
        DvarTest::SetUp();
        R_RegisterDvars();
        PMem_Init();
        kesResetForTest();
        // kesInit returns the number of bytes the library needs for these parameters, and kesStart
        // is handed a block of that size. In the single-thread mode the library is driven by the
        // kesUpdate calls in Step.
        kesInitParams params = {16, 1, 16, KES_BUFFER_MODE_NOBUFFER, KES_THREAD_MODE_SINGLE, nullptr};
        kesMem_.assign(kesInit(&params), 0);
        kesStart(kesMem_.data());
        GeomStreamResetSharedState();
        // The map's base name, mp_yard, is the folder groups are looked for in first, and AddGroup
        // writes there by default. Changing one without the other sends the loads to the fallback
        // folder.
        savedWorld_ = rgp.world;
        world_.name = "maps/mp/mp_yard.d3dbsp";
        rgp.world = &world_;
        small_ = MakeSample(100);
        big_ = MakeSample(9000); // three steps of a move each way
    }
    void TearDown() override
    {
        // The hold and the fault are lifted before the memory goes, so that a read a failed test
        // left in flight can finish while its target buffer still exists.
        DVDHostHoldReads(false);
        DVDHostFailRead(-1);
        // Tests that loop over cases free and reset the sets themselves, so a null pointer here
        // means the memory has already been given back.
        if (worldSet_)
            R_GeomStreamFreeMemory();
        worldSet_.reset();
        modelSet_.reset();
        GeomStreamResetSharedState();
        DVDHostResetForTest();
        kesResetForTest();
        // world_ dies with the fixture, so the global must not go on pointing at it.
        rgp.world = savedWorld_;
        wiiDrawDebugState = 0;
        DvarTest::TearDown();
    }

    // The world set with buffer bytes, the model set beside it, both set up as a level's start leaves them.
    void MakeSets(uint32_t buffer, uint32_t modelBuffer = 4096)
    {
        // Both sets exist before the init and the allocation, which work on the sets together and
        // take no argument. The model set is given no groups; it is there because an update runs
        // through both sets.
        worldSet_ = std::make_unique<GeomStreamFixtureSet>(GEOMSET_BSP, buffer, "sgm");
        modelSet_ = std::make_unique<GeomStreamFixtureSet>(GEOMSET_XMODEL, modelBuffer, "xgm");
        R_GeomStreamInit();
        R_GeomStreamAllocateMemory();
    }
    // A group file of the world set, on the disc under path (relative to the disc), recorded with size.
    uint32_t AddGroup(const std::string& name, const Sample& sample, const char* folder = "mp_yard")
    {
        // A null folder records the group without writing a file, which is how a test gets a group
        // that is missing from the disc.
        if (folder)
            folders.WriteDiscFile(std::string(folder) + "/" + name + ".sgm", sample.bytes);
        // The recorded size is the sample's full size. A test that needs a wrong one pushes its
        // own entry instead. The index returned is the one that wanted and Find() use.
        worldSet_->groups.push_back({name, sample.size()});
        return uint32_t(worldSet_->groups.size() - 1);
    }
    // One frame's update of both sets, then the disc and the file library until the reads are done.
    void Step()
    {
        // The update comes first and the disc after it, so a read started here is complete when
        // Step returns, but the set notices only at its next update. A load therefore takes two
        // steps: LOADING after the first, ACTIVE after the second. Two groups take three, as the
        // second starts in the update that finishes the first.
        const float view[3] = {1, 2, 3};
        R_GeomStreamUpdate(view, frame_++);
        // One round lets the library issue requests and the disc answer them; opening, reading and
        // closing a file may need several. The bound also makes Step return when a read is held,
        // leaving it in flight.
        for (int i = 0; i < 16; ++i)
        {
            kesUpdate();
            DVDHostDrain();
        }
    }
    void Steps(int n)
    {
        for (int i = 0; i < n; ++i)
            Step();
    }
    // Where a set-up's display list lies: "main@<group offset>" or "side@<offset>".
    std::string Where(const GeomStreamFixtureSet::Setup& setup, const Sample& sample)
    {
        // Subtracting dlOffset gives the start of the image. A display list at buffer + 4096 +
        // dlOffset reads as "main@4096", so the expected strings are plain group offsets. The
        // sample must be the one the group was loaded from.
        const uint8_t* dl = setup.displayList;
        if (dl >= worldSet_->streamGeomBuf && dl < worldSet_->streamGeomBuf + worldSet_->bufSize)
            return "main@" + std::to_string(dl - worldSet_->streamGeomBuf - sample.dlOffset);
        // The side buffer is null while moves are suspended and after the memory is freed, hence
        // the test before the range check.
        if (s_defragGeomBuf && dl >= s_defragGeomBuf && dl < s_defragGeomBuf + GEOMSTREAM_DEFRAG_BUF_SIZE)
            return "side@" + std::to_string(dl - s_defragGeomBuf - sample.dlOffset);
        return "elsewhere";
    }
    // Compares the whole file, so it also shows that loading and moving leave the image in the
    // buffer byte for byte as it was on the disc.
    bool ImageAt(uint32_t offset, const Sample& sample)
    {
        return memcmp(worldSet_->streamGeomBuf + offset, sample.bytes.data(), sample.size()) == 0;
    }

    DiscFlashFolders folders;
    // The library's working memory. It has to stay allocated and unmoved from kesStart until the
    // reset in TearDown.
    std::vector<uint8_t> kesMem_;
    GfxWorld world_{};
    GfxWorld* savedWorld_ = nullptr;
    std::unique_ptr<GeomStreamFixtureSet> worldSet_, modelSet_;
    // Goes up by one per Step and is never reset, so updates made through Step do not repeat a
    // frame number, even across the cases of one test.
    unsigned frame_ = 0;
    Sample small_, big_;
};

// ---- placement ---------------------------------------------------------------------------------------

TEST_F(GeomStreamTest, TheLoadPositionIsTheFirstGapThatFitsAndIsNotLocked)
{
    // A group put into the list by hand, without a file or a read. Cases list them by rising
    // offset, the order the search walks.
    struct Placed
    {
        uint32_t offset, size;
    };
    const struct
    {
        const char* what;
        std::vector<Placed> groups;
        // The range is half open: with a lock of 100 to 500, a request may be placed at 500
        // exactly. GEOMSTREAM_NONE in both means no lock.
        uint32_t lockBegin, lockEnd;
        uint32_t request;
        uint32_t offset;       // 0xFFFFFFFF: none
        uint32_t insertBefore; // index in the list; the sentinel is last
        // The available figure is the sum of the gaps passed over, locked ones included. With
        // groups at 0-400 and 450-750 in 1000 bytes the gaps are 50 and 250: a request for 200
        // skips the first and reports 50, while one for 300 fails and reports 50 + 250 = 300,
        // enough in total but not in one piece. The failure figure is the request, or 0 on
        // success.
        uint32_t lastAllocFailure, available;
    } cases[] = {
        {"empty buffer", {}, GEOMSTREAM_NONE, GEOMSTREAM_NONE, 100, 0, 0, 0, 0},
        {"only the end gap", {{0, 400}, {450, 300}}, GEOMSTREAM_NONE, GEOMSTREAM_NONE, 200, 750, 2, 0, 50},
        {"first gap", {{100, 400}, {450, 300}}, GEOMSTREAM_NONE, GEOMSTREAM_NONE, 100, 0, 0, 0, 0},
        {"locked gap skipped", {{0, 100}, {400, 100}}, 100, 500, 200, 500, 2, 0, 300},
        {"gap beside the lock", {{0, 100}, {400, 100}}, 400, 500, 200, 100, 1, 0, 0},
        {"larger than the buffer",
         {},
         GEOMSTREAM_NONE,
         GEOMSTREAM_NONE,
         1001,
         GEOMSTREAM_NONE,
         0,
         1001,
         1000},
        {"no gap large enough",
         {{0, 400}, {450, 300}},
         GEOMSTREAM_NONE,
         GEOMSTREAM_NONE,
         300,
         GEOMSTREAM_NONE,
         0,
         300,
         300},
    };
    // The sets are rebuilt for each case, since the placed groups come out of the pool and the
    // lock is written straight into the set.
    for (const auto& c : cases)
    {
        MakeSets(1000);
        GeomStreamFixtureSet& set = *worldSet_;
        for (const Placed& p : c.groups)
        {
            GeomStreamLoadedGroup* g = set.groupPool.pop_back();
            *g = {p.offset, p.size, GeomStreamData_Group(0), GEOMSTREAM_ACTIVE, {}};
            // The sentinel is the last node, so inserting before it appends the group and keeps
            // the list in offset order with the sentinel at its end.
            set.loadedGroups.insert(GeomStreamGroupIter(&set.loadedGroups.back().m_dlist_node), g);
        }
        set.defragLockBegin = c.lockBegin;
        set.defragLockEnd = c.lockEnd;
        // A value no case expects, so that a search which leaves the field alone shows up; a
        // successful search has to write 0.
        set.lastAllocFailure = 7;
        uint32_t offset = 0;
        GeomStreamGroupIter insertLoc;
        set.R_GeomStreamFindLoadPosition(c.request, offset, insertLoc, "unused");
        EXPECT_EQ(offset, c.offset) << c.what;
        // On failure the insert position is not looked at, and insertBefore in those cases is only
        // a filler.
        if (offset != GEOMSTREAM_NONE)
        {
            uint32_t index = 0;
            // Counts nodes up to the insert position. A result equal to the number of placed
            // groups means the sentinel itself, as for the end gap.
            for (GeomStreamGroupIter it = set.loadedGroups.begin(); it != insertLoc; ++it)
                ++index;
            EXPECT_EQ(index, c.insertBefore) << c.what;
        }
        EXPECT_EQ(set.lastAllocFailure, c.lastAllocFailure) << c.what;
        EXPECT_EQ(set.memoryAvailableLastAllocFail, c.available) << c.what;
        R_GeomStreamFreeMemory();
        worldSet_.reset();
        modelSet_.reset();
    }
}

// The sentinel holds the remaining entry of the pool. The groups here take one byte each, so 127
// of 1000 bytes are used and a request for 1 byte would fit easily; it can fail only for want of a
// pool entry.
TEST_F(GeomStreamTest, With127GroupsInTheBufferTheSearchFailsBeforeAnyGap)
{
    MakeSets(1000);
    GeomStreamFixtureSet& set = *worldSet_;
    for (uint32_t i = 0; i < GEOMSTREAM_POOL_COUNT - 1; ++i)
    {
        GeomStreamLoadedGroup* g = set.groupPool.pop_back();
        *g = {i, 1, GeomStreamData_Group(i), GEOMSTREAM_ACTIVE, {}};
        set.loadedGroups.insert(GeomStreamGroupIter(&set.loadedGroups.back().m_dlist_node), g);
    }
    ASSERT_TRUE(set.groupPool.empty());
    // Markers that must survive: running out of pool entries is not recorded as a memory failure,
    // unlike a request too large for the gaps.
    set.lastAllocFailure = 7;
    set.memoryAvailableLastAllocFail = 9;
    uint32_t offset = 0;
    GeomStreamGroupIter insertLoc;
    set.R_GeomStreamFindLoadPosition(1, offset, insertLoc, "unused");
    EXPECT_EQ(offset, GEOMSTREAM_NONE);
    EXPECT_EQ(set.lastAllocFailure, 7u);
    EXPECT_EQ(set.memoryAvailableLastAllocFail, 9u);
}

// ---- loads through the disc ------------------------------------------------------------------------------

TEST_F(GeomStreamTest, AGroupLoadsFromTheMapsFolderOrTheFallbackAndNeverFromOutsideTheDisc)
{
    // Fewer vertices than small_, hence another size. If the fallback folder were tried first,
    // this file would not match the recorded size and the group would not load.
    const Sample other = MakeSample(40);
    const struct
    {
        const char* what;
        const char* name;
        const char* mapFolder; // the recorded file here, or null
        const char* otherFile; // a file of another size here, or null
        bool loads;
    } cases[] = {
        {"map folder", "yard_north", "mp_yard/yard_north.sgm", nullptr, true},
        {"fallback", "yard_north", "common_mp/yard_north.sgm", nullptr, true},
        {"map folder first", "yard_north", "mp_yard/yard_north.sgm", "common_mp/yard_north.sgm", true},
        {"nowhere", "yard_north", nullptr, nullptr, false},
        {"outside the disc", "../../outside", nullptr, nullptr, false},
    };
    // A file beside the disc folder that "../../outside" would name from the map folder.
    std::ofstream(folders.Root() + "/outside.sgm", std::ios::binary)
        .write((const char*)small_.bytes.data(), std::streamsize(small_.size()));
    for (const auto& c : cases)
    {
        // Empties the disc so that no file of an earlier case can satisfy this one. The file
        // beside the disc folder is untouched and stays reachable to a path that escapes.
        std::filesystem::remove_all(folders.DiscPath(""));
        std::filesystem::create_directories(folders.DiscPath(""));
        if (c.mapFolder)
            folders.WriteDiscFile(c.mapFolder, small_.bytes);
        if (c.otherFile)
            folders.WriteDiscFile(c.otherFile, other.bytes);
        folders.MountDisc();
        // Room for four such groups, so a case that does not load cannot be blamed on space.
        MakeSets(small_.size() * 4);
        worldSet_->groups.push_back({c.name, small_.size()});
        worldSet_->wanted = {0};
        // After one step the bytes are in the buffer but the group is still LOADING: the parse and
        // the set-up belong to the next update.
        Step();
        const GeomStreamLoadedGroup* g = worldSet_->Find(0);
        ASSERT_EQ(g != nullptr, c.loads) << c.what;
        // A wanted group that cannot be found does not keep the set busy; otherwise waiting for
        // idle would never end on a missing file.
        EXPECT_EQ(worldSet_->idle, !c.loads) << c.what;
        if (c.loads)
        {
            // The first load goes to offset 0, before the sentinel.
            EXPECT_EQ(g->bufOffset, 0u) << c.what;
            EXPECT_EQ(g->state, GEOMSTREAM_LOADING) << c.what;
            EXPECT_EQ(&worldSet_->loadedGroups.front(), g) << c.what;
            // curBufLoc is the offset of the load in flight and returns to GEOMSTREAM_NONE once
            // that load is settled.
            EXPECT_EQ(worldSet_->curBufLoc, 0u) << c.what;
            Step();
            EXPECT_EQ(g->state, GEOMSTREAM_ACTIVE) << c.what;
            EXPECT_EQ(worldSet_->curBufLoc, GEOMSTREAM_NONE) << c.what;
            ASSERT_EQ(worldSet_->setups.size(), 1u) << c.what;
            EXPECT_EQ(Where(worldSet_->setups[0], small_), "main@0") << c.what;
            EXPECT_TRUE(ImageAt(0, small_)) << c.what;
        }
        else
        {
            EXPECT_EQ(worldSet_->curBufLoc, GEOMSTREAM_NONE) << c.what;
            EXPECT_EQ(ConsoleText(), "") << c.what; // a missing file is not reported
        }
        R_GeomStreamFreeMemory();
        worldSet_.reset();
        modelSet_.reset();
    }
}

// The sets are built by hand instead of through MakeSets, to run updates between the init and the
// allocation.
TEST_F(GeomStreamTest, ASetReadsNothingBeforeItsMemoryIsSetUpOrOnceItIsFreed)
{
    worldSet_ = std::make_unique<GeomStreamFixtureSet>(GEOMSET_BSP, small_.size() * 4, "sgm");
    modelSet_ = std::make_unique<GeomStreamFixtureSet>(GEOMSET_XMODEL, 4096, "xgm");
    R_GeomStreamInit();
    const uint32_t a = AddGroup("a", small_);
    folders.MountDisc();
    worldSet_->wanted = {a};
    // Updates without a buffer must be harmless and report idle, even with a wanted group present
    // on the disc.
    Steps(2);
    EXPECT_EQ(worldSet_->Find(a), nullptr);
    EXPECT_TRUE(worldSet_->idle);
    R_GeomStreamAllocateMemory();
    Steps(2);
    ASSERT_NE(worldSet_->Find(a), nullptr);
    R_GeomStreamFreeMemory();
    EXPECT_EQ(worldSet_->streamGeomBuf, nullptr);
    EXPECT_EQ(s_defragGeomBuf, nullptr);
    // The group is still wanted and its file still there, so only the freed memory keeps it from
    // being read again.
    Steps(2);
    EXPECT_EQ(worldSet_->Find(a), nullptr);
    EXPECT_EQ(worldSet_->curFileID, KES_FILE_ID_INVALID);
}

// Missing is not remembered, in contrast to a refused file. Once the file appears, the next update
// opens it without a flush.
TEST_F(GeomStreamTest, AMissingGroupIsTriedAgainAtEveryUpdate)
{
    MakeSets(small_.size() * 4);
    const uint32_t g = AddGroup("late", small_, nullptr);
    worldSet_->wanted = {g};
    Steps(2);
    EXPECT_EQ(worldSet_->Find(g), nullptr);
    folders.WriteDiscFile("mp_yard/late.sgm", small_.bytes);
    folders.MountDisc();
    Steps(2);
    ASSERT_NE(worldSet_->Find(g), nullptr);
    EXPECT_EQ(worldSet_->Find(g)->state, GEOMSTREAM_ACTIVE);
}

// The two cases are caught at different points: the size before the image is accepted, the fix-up
// table by the parse after the read. Both must give back the pool entry and the range, and close
// the file.
TEST_F(GeomStreamTest, AFileOfTheWrongSizeOrARefusedImageIsPrintedOnceAndTreatedAsMissingUntilTheFlush)
{
    std::vector<uint8_t> badImage = small_.bytes;
    badImage[4] = 0x7F; // a fix-up table past the end
    const struct
    {
        const char* what;
        std::vector<uint8_t> bytes;
        // In the first case this is one 32-byte block less than the file. It is still a whole
        // number of blocks, so the message has to come from the size comparison and not from the
        // block rule.
        uint32_t recordedSize;
        const char* printed;
    } cases[] = {
        {"larger than recorded", small_.bytes, small_.size() - 32,
         "geometry stream file bad.sgm refused: its size is not the recorded one\n"},
        {"refused image", badImage, small_.size(),
         "geometry stream file bad.sgm refused: its header or fix-up table runs past its end\n"},
    };
    for (const auto& c : cases)
    {
        folders.WriteDiscFile("mp_yard/bad.sgm", c.bytes);
        folders.MountDisc();
        MakeSets(small_.size() * 4);
        worldSet_->groups.push_back({"bad", c.recordedSize});
        worldSet_->wanted = {0};
        // Filled, so that a write past the group's range would show.
        memset(worldSet_->streamGeomBuf, 0xA5, worldSet_->bufSize);
        // Reading the console text also empties it, which is why the later comparisons see just
        // what was printed since the last call.
        ConsoleText();
        // A load takes two updates, so four would be enough to refuse the file twice. One message
        // shows that the refusal is remembered.
        Steps(4);
        EXPECT_EQ(ConsoleText(), c.printed) << c.what;
        EXPECT_EQ(worldSet_->Find(0), nullptr) << c.what;
        EXPECT_TRUE(worldSet_->setups.empty()) << c.what;
        EXPECT_EQ(worldSet_->groupPool.size(), uint32_t(GEOMSTREAM_POOL_COUNT - 1)) << c.what;
        EXPECT_EQ(worldSet_->curFileID, KES_FILE_ID_INVALID) << c.what;
        EXPECT_TRUE(worldSet_->idle) << c.what;
        // The group would have been placed at offset 0, so its range ends at recordedSize and the
        // fill pattern must be whole from there on.
        for (uint32_t b = c.recordedSize; b < worldSet_->bufSize; ++b)
            ASSERT_EQ(worldSet_->streamGeomBuf[b], 0xA5) << c.what << " byte " << b;
        // The flush forgets the refusal: the file is read again, and refused again.
        R_GeomStreamSyncThenFlush();
        Steps(2);
        EXPECT_EQ(ConsoleText(), c.printed) << c.what;
        R_GeomStreamFreeMemory();
        worldSet_.reset();
        modelSet_.reset();
    }
}

TEST_F(GeomStreamTest, AFileOfAPartBlockIsRefusedSoTheGroupsAfterItStayOnTheirBlocks)
{
    // A good image and 16 bytes more: the file's size is the recorded one, but the next group would start
    // half a block in.
    Sample odd = small_;
    odd.bytes.resize(odd.bytes.size() + 16, 0);
    MakeSets(small_.size() * 4);
    const uint32_t o = AddGroup("odd", odd);
    const uint32_t b = AddGroup("b", small_);
    folders.MountDisc();
    // The odd file is wanted first. Had it been accepted, b would have followed it at an offset 16
    // bytes off a block; since it is refused, its range is free again and b lands at offset 0.
    worldSet_->wanted = {o, b};
    ConsoleText();
    Steps(4);
    EXPECT_EQ(ConsoleText(),
              "geometry stream file odd.sgm refused: its size is not a whole number of 32-byte blocks\n");
    EXPECT_EQ(worldSet_->Find(o), nullptr);
    ASSERT_NE(worldSet_->Find(b), nullptr);
    EXPECT_EQ(worldSet_->Find(b)->state, GEOMSTREAM_ACTIVE);
    ASSERT_EQ(worldSet_->setups.size(), 1u);
    EXPECT_EQ(worldSet_->setups[0].groupIndex, b);
    EXPECT_EQ(Where(worldSet_->setups[0], small_), "main@0");
}

// ---- read faults -------------------------------------------------------------------------------------

TEST_F(GeomStreamTest, AHeldReadKeepsTheSetBusyAndAFailedOrCancelledOneGivesItsGroupUp)
{
    // HELD leaves the read in flight until released, FAILED lets it end in an error, and CANCELLED
    // ends a held read through the file library.
    enum Fault
    {
        HELD,
        FAILED,
        CANCELLED
    };
    const struct
    {
        const char* what;
        Fault fault;
    } cases[] = {{"held", HELD}, {"failed", FAILED}, {"cancelled", CANCELLED}};
    for (const auto& c : cases)
    {
        MakeSets(small_.size() * 4);
        const uint32_t a = AddGroup("a", small_);
        const uint32_t b = AddGroup("b", small_);
        folders.MountDisc();
        worldSet_->wanted = {a, b};
        if (c.fault == FAILED)
            DVDHostFailRead(0);
        else
            DVDHostHoldReads(true);
        Step();
        // Kept because the set replaces curFileID as it goes on; the copy is needed to ask later
        // whether this particular file was closed. Even the failed read's file is still open here,
        // as the set learns of the failure at its next update.
        const kesFileID file = worldSet_->curFileID;
        ASSERT_NE(file, KES_FILE_ID_INVALID) << c.what;
        if (c.fault == CANCELLED)
        {
            // The hold stays on during the cancel, so the read cannot complete normally first. The
            // retry that follows is held as well and finishes only after the release below.
            kesCancelFileRequests(file);
            Steps(1);
        }
        Steps(2);
        if (c.fault == HELD)
        {
            // Still in flight: no second read starts and the set is not idle.
            ASSERT_NE(worldSet_->Find(a), nullptr) << c.what;
            EXPECT_EQ(worldSet_->Find(a)->state, GEOMSTREAM_LOADING) << c.what;
            EXPECT_EQ(worldSet_->Find(b), nullptr) << c.what;
            EXPECT_FALSE(worldSet_->idle) << c.what;
            EXPECT_FALSE(R_GeomStreamIdle()) << c.what;
            DVDHostHoldReads(false);
        }
        else
        {
            // Given up: the file is closed, and the group is read again and loads.
            EXPECT_EQ(kesGetFileName(file), nullptr) << c.what;
            // The failed case holds nothing, so this matters for the cancelled one, whose second
            // read is waiting.
            DVDHostHoldReads(false);
        }
        // Reads go one at a time, so b starts only once a is settled. Four steps cover both loads
        // in the three cases.
        Steps(4);
        ASSERT_NE(worldSet_->Find(a), nullptr) << c.what;
        EXPECT_EQ(worldSet_->Find(a)->state, GEOMSTREAM_ACTIVE) << c.what;
        ASSERT_NE(worldSet_->Find(b), nullptr) << c.what;
        EXPECT_EQ(worldSet_->Find(b)->state, GEOMSTREAM_ACTIVE) << c.what;
        EXPECT_TRUE(ImageAt(worldSet_->Find(a)->bufOffset, small_)) << c.what;
        EXPECT_TRUE(ImageAt(worldSet_->Find(b)->bufOffset, small_)) << c.what;
        R_GeomStreamFreeMemory();
        worldSet_.reset();
        modelSet_.reset();
        // Clears the fault and hold settings so that the next case starts from a normal disc.
        DVDHostResetForTest();
    }
}

// ---- flushes -----------------------------------------------------------------------------------------

std::vector<OSTime> s_sleepTimes;

// Installed as the sleep hook. Times go to a file-level vector because the hook is a plain
// function with no access to the test.
void ReleaseTheReadOnTheThirdSleep()
{
    s_sleepTimes.push_back(OSGetTime());
    // The flush returns only when the read ends, so releasing it at the third sleep guarantees
    // three recorded times, and with them two intervals to measure.
    if (s_sleepTimes.size() == 3)
        DVDHostHoldReads(false);
}

TEST_F(GeomStreamTest, AFlushWaitsForTheReadInFlightIn25MillisecondSleepsAndClosesItsFile)
{
    MakeSets(small_.size() * 4);
    const uint32_t a = AddGroup("a", small_);
    const uint32_t b = AddGroup("b", small_);
    folders.MountDisc();
    worldSet_->wanted = {a};
    Steps(2);
    // a is already active and stays wanted, so the read that the hold catches is b's. The flush
    // then has one loaded group and one in flight to deal with.
    worldSet_->wanted = {a, b};
    DVDHostHoldReads(true);
    Step();
    const kesFileID file = worldSet_->curFileID;
    ASSERT_NE(file, KES_FILE_ID_INVALID);
    // A held read stands the virtual clock: the sleeps run on the real one.
    OSHostSetVirtualClock(false);
    // Emptied first, as the release is triggered by the count reaching exactly 3 and leftover
    // entries would shift or miss it.
    s_sleepTimes.clear();
    OSHostSetSleepHook(ReleaseTheReadOnTheThirdSleep);
    R_GeomStreamSyncThenFlush();
    OSHostSetSleepHook(nullptr);
    OSHostSetVirtualClock(true);
    ASSERT_GE(s_sleepTimes.size(), 3u);
    // The hook runs once per sleep, so the distance between two entries contains one whole sleep.
    // Only a lower bound is checked, because the real clock may add any delay.
    for (size_t i = 1; i < s_sleepTimes.size(); ++i)
        EXPECT_GE(s_sleepTimes[i] - s_sleepTimes[i - 1], OSMillisecondsToTicks(25)) << i;
    // Every group back in the pool, the sentinel left, and the file no longer open.
    EXPECT_EQ(worldSet_->groupPool.size(), uint32_t(GEOMSTREAM_POOL_COUNT - 1));
    // With the sentinel at the front no loaded group is left in the list.
    EXPECT_EQ(worldSet_->loadedGroups.front().state, GEOMSTREAM_SENTINEL);
    EXPECT_EQ(worldSet_->curFileID, KES_FILE_ID_INVALID);
    EXPECT_EQ(kesGetFileName(file), nullptr);
    EXPECT_TRUE(worldSet_->doneLoading);
    // The set streams on from an empty buffer.
    Steps(4);
    ASSERT_NE(worldSet_->Find(a), nullptr);
    EXPECT_EQ(worldSet_->Find(a)->bufOffset, 0u);
    EXPECT_EQ(worldSet_->Find(a)->state, GEOMSTREAM_ACTIVE);
}

// ---- moves -------------------------------------------------------------------------------------------

class GeomStreamMoveTest : public GeomStreamTest
{
  protected:
    // a (small) then b (big) loaded end to end; a unloaded, so b's move starts at the update that frees a.
    void LoadThenFreeTheFirst(const Sample& second)
    {
        // Room for both groups and 1024 bytes more. The buffer is filled from the start, so
        // freeing a leaves a hole directly in front of b.
        MakeSets(small_.size() + second.size() + 1024);
        a_ = AddGroup("a", small_);
        b_ = AddGroup("b", second);
        folders.MountDisc();
        worldSet_->wanted = {a_, b_};
        // One step for a's read, one that finishes a and starts b, and one that finishes b.
        Steps(3);
        ASSERT_NE(worldSet_->Find(b_), nullptr);
        ASSERT_EQ(worldSet_->Find(b_)->state, GEOMSTREAM_ACTIVE);
        ASSERT_EQ(worldSet_->Find(b_)->bufOffset, small_.size());
        worldSet_->wanted = {b_};
        // Set-ups from the loads are dropped, so those counted later come from moves or from loads
        // made after this point.
        worldSet_->setups.clear();
        Steps(3); // a waits, unloads, and is freed; b's move starts at once
    }
    // Indices into the world set's groups, used by the tests to find the two groups again.
    uint32_t a_ = 0, b_ = 0;
};

// The way goes through the side buffer because the old and new ranges overlap: b moves down by
// small_.size(), which is less than its own length. The table follows both copies: in during
// updates 0 to 2, out during 4 to 6, with the display lists pointed at whichever copy is complete.
TEST_F(GeomStreamMoveTest, AGroupMovesTowardsTheStartInStepsOfAtMost98304BytesUpdateByUpdate)
{
    LoadThenFreeTheFirst(big_);
    const uint32_t size = big_.size();
    const uint32_t from = small_.size();
    // More than 2 * 98304 = 196608 bytes, so two steps are not enough and the third copies a
    // shorter rest.
    ASSERT_GT(size, 2 * c_maxMemcpyPerFrame);
    const uint32_t n = GEOMSTREAM_NONE;
    const struct
    {
        // State of the copy in the side buffer; SENTINEL means the buffer is free, and the owner
        // is then GEOMSET_COUNT.
        GeomStreamLoadedGroupState side;
        int owner;
        GeomStreamLoadedGroupState group;
        uint32_t offset;
        // A running total for the current direction. It reaches size at the end of the copy in,
        // then starts again at one step for the copy out.
        uint32_t copied;
        // Covers target and source together, from 0 to the old end of b, so no load can take the
        // hole while the move needs it. It is lifted in the update that sets the group up at its
        // new place.
        uint32_t lockBegin, lockEnd;
        // The set-up switches to the side copy at update 2, but the main range is first
        // overwritten at update 4. Likewise the side buffer, left at update 6, is free only at
        // update 8.
        const char* setup; // a set-up made at this update, or null
    } updates[] = {
        {GEOMSTREAM_DEFRAG, GEOMSET_BSP, GEOMSTREAM_ACTIVE, from, c_maxMemcpyPerFrame, 0, from + size,
         nullptr},
        {GEOMSTREAM_DEFRAG, GEOMSET_BSP, GEOMSTREAM_ACTIVE, from, 2 * c_maxMemcpyPerFrame, 0, from + size,
         nullptr},
        {GEOMSTREAM_ACTIVE, GEOMSET_BSP, GEOMSTREAM_DEFRAG_WAIT1, from, size, 0, from + size, "side@0"},
        {GEOMSTREAM_ACTIVE, GEOMSET_BSP, GEOMSTREAM_DEFRAG_WAIT2, from, size, 0, from + size, nullptr},
        {GEOMSTREAM_ACTIVE, GEOMSET_BSP, GEOMSTREAM_DEFRAG, 0, c_maxMemcpyPerFrame, 0, from + size, nullptr},
        {GEOMSTREAM_ACTIVE, GEOMSET_BSP, GEOMSTREAM_DEFRAG, 0, 2 * c_maxMemcpyPerFrame, 0, from + size,
         nullptr},
        {GEOMSTREAM_DEFRAG_WAIT1, GEOMSET_BSP, GEOMSTREAM_ACTIVE, 0, n, n, n, "main@0"},
        {GEOMSTREAM_DEFRAG_WAIT2, GEOMSET_BSP, GEOMSTREAM_ACTIVE, 0, n, n, n, nullptr},
        {GEOMSTREAM_SENTINEL, GEOMSET_COUNT, GEOMSTREAM_ACTIVE, 0, n, n, n, nullptr},
        {GEOMSTREAM_SENTINEL, GEOMSET_COUNT, GEOMSTREAM_ACTIVE, 0, n, n, n, nullptr},
    };
    for (size_t u = 0; u < std::size(updates); ++u)
    {
        const auto& e = updates[u];
        // The helper cleared the list before the update that began the move, so for the first row
        // the count starts from 0 and not from this value.
        const size_t setupsBefore = worldSet_->setups.size();
        if (u)
            Step();
        else
            ASSERT_EQ(worldSet_->Find(a_), nullptr); // freed by the last update, which began the move
        const GeomStreamLoadedGroup* b = worldSet_->Find(b_);
        ASSERT_NE(b, nullptr) << u;
        EXPECT_EQ(s_defragBufferGroup.state, e.side) << u;
        EXPECT_EQ(s_whoseDefragBuffer, e.owner) << u;
        EXPECT_EQ(b->state, e.group) << u;
        EXPECT_EQ(b->bufOffset, e.offset) << u;
        EXPECT_EQ(worldSet_->curDefragMemcpy, e.copied) << u;
        EXPECT_EQ(worldSet_->defragLockBegin, e.lockBegin) << u;
        EXPECT_EQ(worldSet_->defragLockEnd, e.lockEnd) << u;
        const size_t made = worldSet_->setups.size() - (u ? setupsBefore : 0);
        ASSERT_EQ(made, e.setup ? 1u : 0u) << u;
        if (e.setup)
        {
            EXPECT_EQ(Where(worldSet_->setups.back(), big_), e.setup) << u;
        }
    }
    EXPECT_TRUE(ImageAt(0, big_));
}

// The hole before the group stays open. Such a group can still be loaded and drawn from; it is
// simply passed over as a candidate for a move.
TEST_F(GeomStreamMoveTest, AGroupLargerThanTheSideBufferIsNeverMoved)
{
    const Sample huge = MakeSample(25000);
    ASSERT_GT(huge.size(), GEOMSTREAM_DEFRAG_BUF_SIZE);
    LoadThenFreeTheFirst(huge);
    // More updates than the complete move of big_ needs, so a late start would be noticed too.
    Steps(10);
    EXPECT_EQ(s_defragBufferGroup.state, GEOMSTREAM_SENTINEL);
    EXPECT_EQ(s_whoseDefragBuffer, GEOMSET_COUNT);
    EXPECT_EQ(worldSet_->Find(b_)->bufOffset, small_.size());
    EXPECT_EQ(worldSet_->Find(b_)->state, GEOMSTREAM_ACTIVE);
    EXPECT_TRUE(worldSet_->setups.empty());
    EXPECT_TRUE(ImageAt(small_.size(), huge));
}

TEST_F(GeomStreamMoveTest, SuspendingWithAWaitFinishesBothCopiesAndBothDrainsThenFreesTheSideBuffer)
{
    LoadThenFreeTheFirst(big_);
    ASSERT_EQ(s_defragBufferGroup.state, GEOMSTREAM_DEFRAG);
    // No Step runs during the call, so the wait must drive the copies and the drains by itself. It
    // returns true once the side buffer is free.
    EXPECT_TRUE(R_GeomStreamSuspendDefrag(true));
    EXPECT_EQ(s_defragBufferGroup.state, GEOMSTREAM_SENTINEL);
    EXPECT_EQ(s_whoseDefragBuffer, GEOMSET_COUNT);
    const GeomStreamLoadedGroup* b = worldSet_->Find(b_);
    EXPECT_EQ(b->state, GEOMSTREAM_ACTIVE);
    EXPECT_EQ(b->bufOffset, 0u);
    // The same two set-ups as in a move spread over updates, in the same order: finishing early
    // does not skip the stop in the side buffer.
    ASSERT_EQ(worldSet_->setups.size(), 2u);
    EXPECT_EQ(Where(worldSet_->setups[0], big_), "side@0");
    EXPECT_EQ(Where(worldSet_->setups[1], big_), "main@0");
    EXPECT_TRUE(ImageAt(0, big_));
    // A second request changes nothing; the check frees the side buffer; a resume brings it back.
    EXPECT_TRUE(R_GeomStreamSuspendDefrag(false));
    ASSERT_NE(s_defragGeomBuf, nullptr);
    // This query has an effect: it releases the side buffer when a requested suspension is
    // complete. Until it is asked, the buffer stays allocated, as the check before it shows.
    EXPECT_TRUE(R_GeomStreamIsDefragSuspended());
    EXPECT_EQ(s_defragGeomBuf, nullptr);
    R_GeomStreamResumeDefrag();
    EXPECT_NE(s_defragGeomBuf, nullptr);
    EXPECT_FALSE(R_GeomStreamIsDefragSuspended());
}

TEST_F(GeomStreamMoveTest, ASuspensionWithoutAWaitIsDoneAtTheFirstUpdateThatFindsTheSideBufferFree)
{
    LoadThenFreeTheFirst(big_);
    // Without the wait the call only records the request and answers false while a move is under
    // way. The move then goes on to its end.
    EXPECT_FALSE(R_GeomStreamSuspendDefrag(false));
    EXPECT_FALSE(R_GeomStreamIsDefragSuspended());
    int updates = 0;
    // The loop condition is itself the check that frees the side buffer. The limit of 20 turns a
    // move that never ends into a failed expectation instead of a hang.
    while (!R_GeomStreamIsDefragSuspended() && updates < 20)
    {
        Step();
        ++updates;
    }
    // The rest of the move: two steps in, a wait, three steps out and two drains; the model set's update
    // right after the last drain finds the side buffer free.
    EXPECT_EQ(updates, 8);
    EXPECT_EQ(worldSet_->Find(b_)->bufOffset, 0u);
    EXPECT_EQ(s_defragGeomBuf, nullptr);
}

// The flush drops the group but not the side buffer, which goes through its two draining updates
// before another move can use it.
TEST_F(GeomStreamMoveTest, AFlushDuringAMoveEndsTheMoveAndTheSideBufferDrains)
{
    LoadThenFreeTheFirst(big_);
    Steps(2); // the copy in the side buffer is complete and drawn from
    ASSERT_EQ(s_defragBufferGroup.state, GEOMSTREAM_ACTIVE);
    ASSERT_EQ(worldSet_->setups.size(), 1u);
    R_GeomStreamSyncThenFlush();
    EXPECT_EQ(worldSet_->defragLockBegin, GEOMSTREAM_NONE);
    EXPECT_EQ(worldSet_->curDefragMemcpy, GEOMSTREAM_NONE);
    // Nothing is wanted, so b is not read again and the set-up count stays comparable.
    worldSet_->wanted = {};
    Step();
    EXPECT_EQ(s_defragBufferGroup.state, GEOMSTREAM_DEFRAG_WAIT2);
    Step();
    EXPECT_EQ(s_defragBufferGroup.state, GEOMSTREAM_SENTINEL);
    EXPECT_EQ(s_whoseDefragBuffer, GEOMSET_COUNT);
    Steps(4);
    // Nothing of the flushed group was set up again, and a new load may take its old range.
    EXPECT_EQ(worldSet_->setups.size(), 1u);
    // A load at offset 0 proves that the lock over the old range went away with the move.
    worldSet_->wanted = {a_};
    Steps(2);
    ASSERT_NE(worldSet_->Find(a_), nullptr);
    EXPECT_EQ(worldSet_->Find(a_)->bufOffset, 0u);
    EXPECT_EQ(worldSet_->Find(a_)->state, GEOMSTREAM_ACTIVE);
}

// ---- idle flags, fake view position, debug bars -------------------------------------------------------

TEST_F(GeomStreamTest, StreamingIsIdleOnlyWhenBothSetsAre)
{
    MakeSets(small_.size() * 4);
    const uint32_t a = AddGroup("a", small_);
    folders.MountDisc();
    EXPECT_FALSE(R_GeomStreamIdle()); // neither has updated yet
    Step();
    EXPECT_TRUE(worldSet_->idle);
    EXPECT_TRUE(modelSet_->idle);
    EXPECT_TRUE(R_GeomStreamIdle());
    // The world set alone gets work, so the combined answer must be false although the model set
    // stays idle.
    worldSet_->wanted = {a};
    Step();
    EXPECT_FALSE(worldSet_->idle);
    EXPECT_TRUE(modelSet_->idle);
    EXPECT_FALSE(R_GeomStreamIdle());
    Steps(2);
    EXPECT_TRUE(R_GeomStreamIdle());
}

// The updates are called directly, without running the disc, as the sets have no groups and just
// note the position they were given.
TEST_F(GeomStreamTest, WithAFakeViewPositionBothSetsChooseByIt)
{
    MakeSets(4096);
    const float real[3] = {1, 2, 3};
    const float fake[3] = {-5, 6, 70};
    R_GeomStreamUpdate(real, 0);
    R_GeomStreamSetFakeViewpos(fake);
    R_GeomStreamUpdate(real, 1);
    R_GeomStreamUnsetFakeViewpos();
    R_GeomStreamUpdate(real, 2);
    // Three floats per update: the real position, the fake one, then the real one again, showing
    // that unsetting takes effect at the next update.
    const std::vector<float> want = {1, 2, 3, -5, 6, 70, 1, 2, 3};
    EXPECT_EQ(worldSet_->viewPositions, want);
    EXPECT_EQ(modelSet_->viewPositions, want);
}

// Adds what drawing needs on top of the streaming fixture: a configured renderer, the default
// assets and the materials. TearDown undoes these before the base fixture goes.
class GeomStreamDebugTest : public GeomStreamTest
{
  protected:
    void SetUp() override
    {
        GeomStreamTest::SetUp();
        const GfxConfiguration config = {1, 2048, 1023, 1022, 7, 44};
        R_ConfigureRenderer(&config);
        GfxDefaults_Load();
        Material_Init();
    }
    void TearDown() override
    {
        R_ClearDrawLog();
        GfxDefaults_Unload();
        GeomStreamTest::TearDown();
    }
};

// The bars are 300 high from y 100 to 400 and fill upwards. A group of 128 in 1024 bytes is 300 *
// 128 / 1024 = 37.5 high; at offset 0 its top is 400 - 37.5 = 362.5, and at offset 896 it is 400 -
// 262.5 - 37.5 = 100.
TEST_F(GeomStreamDebugTest, TheBarsShowEachGroupByStateTheFrameByIdleAndTheLastFailure)
{
    MakeSets(1024, 1024);
    // Offsets in eighths of the buffer, so every bar ends on a whole pixel.
    const struct
    {
        uint32_t offset, size;
        GeomStreamLoadedGroupState state;
    } placed[] = {
        {0, 128, GEOMSTREAM_ACTIVE},           {128, 128, GEOMSTREAM_LOADING},
        {256, 128, GEOMSTREAM_UNLOADING_WAIT}, {384, 128, GEOMSTREAM_UNLOADING},
        {512, 128, GEOMSTREAM_DEFRAG_WAIT1},   {640, 128, GEOMSTREAM_DEFRAG_WAIT2},
        {768, 128, GEOMSTREAM_DEFRAG},         {896, 128, GEOMSTREAM_EXTERNAL_ALLOC},
    };
    // Put into the list by hand, because no single moment of real streaming has a group in each of
    // these states.
    for (const auto& p : placed)
    {
        GeomStreamLoadedGroup* g = worldSet_->groupPool.pop_back();
        *g = {p.offset, p.size, GeomStreamData_Group(0), p.state, {}};
        worldSet_->loadedGroups.insert(GeomStreamGroupIter(&worldSet_->loadedGroups.back().m_dlist_node), g);
    }
    // Half of the buffer, so the failure bar is 150 high and starts at y 250.
    worldSet_->lastAllocFailure = 512;
    // The two sets differ so that both frame colours are covered: green for idle, yellow for busy.
    worldSet_->idle = true;
    modelSet_->idle = false;
    const std::string worldBars = "pic 48 100 14 300 0 0 1 1 rgba(0 255 0 255) material=white\n"
                                  "pic 50 100 10 300 0 0 1 1 rgba(255 255 255 255) material=white\n"
                                  "pic 50 362.5 10 37.5 0 0 1 1 rgba(0 255 0 255) material=white\n"
                                  "pic 50 325 10 37.5 0 0 1 1 rgba(255 255 0 255) material=white\n"
                                  "pic 50 287.5 10 37.5 0 0 1 1 rgba(255 128 0 255) material=white\n"
                                  "pic 50 250 10 37.5 0 0 1 1 rgba(255 0 0 255) material=white\n"
                                  "pic 50 212.5 10 37.5 0 0 1 1 rgba(0 255 255 255) material=white\n"
                                  "pic 50 175 10 37.5 0 0 1 1 rgba(0 255 255 255) material=white\n"
                                  "pic 50 137.5 10 37.5 0 0 1 1 rgba(0 0 255 255) material=white\n"
                                  "pic 50 100 10 37.5 0 0 1 1 rgba(0 0 0 255) material=white\n"
                                  "pic 65 250 10 150 0 0 1 1 rgba(255 0 0 255) material=white\n";
    // The same layout 30 to the right. Without groups or a failed request only the frame and the
    // background remain.
    const std::string modelBars = "pic 78 100 14 300 0 0 1 1 rgba(255 255 0 255) material=white\n"
                                  "pic 80 100 10 300 0 0 1 1 rgba(255 255 255 255) material=white\n";
    const struct
    {
        // Level 2 of a set's own dvar draws its bars and level 1 draws nothing. Debug page 3 draws
        // both sets with the dvars at 0.
        int worldLevel, modelLevel, debugPage;
        std::string bars;
    } cases[] = {
        {0, 0, 0, ""},
        {1, 1, 0, ""},
        {2, 0, 0, worldBars},
        {0, 2, 0, modelBars},
        {0, 0, 3, worldBars + modelBars},
    };
    for (const auto& c : cases)
    {
        Dvar_SetInt(r_geomStreamDebug, c.worldLevel);
        Dvar_SetInt(r_xGeomStreamDebug, c.modelLevel);
        wiiDrawDebugState = c.debugPage;
        // The log accumulates, so it is emptied before each case; otherwise the bars of the
        // previous one would be compared as well.
        R_ClearDrawLog();
        R_BeginSharedCmdList();
        worldSet_->R_GeomStreamDebugDrawing();
        modelSet_->R_GeomStreamDebugDrawing();
        // The shared list is begun in all cases, yet its line is expected in the log only when
        // something is drawn, hence the separate empty string.
        EXPECT_EQ(R_DrawLog(), c.bars.empty() ? "" : "beginshared\n" + c.bars)
            << c.worldLevel << c.modelLevel << c.debugPage;
    }
}
} // namespace
