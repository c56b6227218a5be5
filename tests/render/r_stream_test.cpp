// The texture streamer over the disc stand-in: the choice between the two candidates, the re-rating of a
// loaded slot frame by frame, the flushes the settings ask for, what a touch skips, the two folders of
// the files, a read that fails and files whose record cannot be installed, and the stream thread's steps
// in lock-step with the frame under the virtual clock.
#include "core/dvar_fixture.h"

#include "anim/dobj.h"
#include "anim/xmodel.h"
#include "collision/cm_types.h"
#include "core/com_print.h"
#include "core/pmem.h"
#include "effects/fx_dynent.h"
#include "host/dvd/dvd_control.h"
#include "platform/kes/kes.h"
#include "platform/kes/kes_internal.h"
#include "render/r_backend_data.h"
#include "render/r_dvars.h"
#include "render/r_entity_surfs.h"
#include "render/r_scene.h"
#include "render/r_stream.h"
#include "render/r_streamalloc.h"
#include "render/r_world.h"
#include "support/disc_flash.h"
#include "tools/highmip_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr float FAR_AWAY = 1.0e6f;

// The fields in which two image records differ, by name. A whole-record memcmp would compare their padding
// too, which a copy of a record need not keep.
static_assert(sizeof(GfxImage) == 112 && sizeof(GXTexObj) == 40,
              "a field added to the records is compared here");
std::string ImageFieldsThatDiffer(const GfxImage& a, const GfxImage& b)
{
    std::string out;
    const auto field = [&out](const char* name, bool same)
    {
        if (!same)
            out += (out.empty() ? "" : ", ") + std::string(name);
    };
    const gpuTexture& ta = a.texture;
    const gpuTexture& tb = b.texture;
    const GXTexObj& oa = ta.texObj;
    const GXTexObj& ob = tb.texObj;
    field("mapType", a.mapType == b.mapType);
    field("texture.Width", ta.Width == tb.Width);
    field("texture.Height", ta.Height == tb.Height);
    field("texture.TexelFormat", ta.TexelFormat == tb.TexelFormat);
    field("texture.Levels", ta.Levels == tb.Levels);
    field("texture.Dummy", ta.Dummy == tb.Dummy);
    field("texture.Data", ta.Data == tb.Data);
    field("texture.Palette", ta.Palette == tb.Palette);
    field("texObj.image", oa.image == ob.image);
    field("texObj.width", oa.width == ob.width);
    field("texObj.height", oa.height == ob.height);
    field("texObj.format", oa.format == ob.format);
    field("texObj.wrapS", oa.wrapS == ob.wrapS);
    field("texObj.wrapT", oa.wrapT == ob.wrapT);
    field("texObj.mipmap", oa.mipmap == ob.mipmap);
    field("texObj.minFilt", oa.minFilt == ob.minFilt);
    field("texObj.magFilt", oa.magFilt == ob.magFilt);
    field("texObj.biasClamp", oa.biasClamp == ob.biasClamp);
    field("texObj.doEdgeLod", oa.doEdgeLod == ob.doEdgeLod);
    field("texObj.maxAniso", oa.maxAniso == ob.maxAniso);
    field("texObj.initFlags", oa.initFlags == ob.initFlags);
    field("texObj.tlutName", oa.tlutName == ob.tlutName);
    field("texObj.minLod", std::memcmp(&oa.minLod, &ob.minLod, sizeof(float)) == 0);
    field("texObj.maxLod", std::memcmp(&oa.maxLod, &ob.maxLod, sizeof(float)) == 0);
    field("texObj.lodBias", std::memcmp(&oa.lodBias, &ob.lodBias, sizeof(float)) == 0);
    field("semantic", a.semantic == b.semantic);
    field("cardMemory", a.cardMemory.platform == b.cardMemory.platform);
    field("width", a.width == b.width);
    field("height", a.height == b.height);
    field("depth", a.depth == b.depth);
    field("category", a.category == b.category);
    field("delayLoadPixels", a.delayLoadPixels == b.delayLoadPixels);
    field("pixels", a.pixels == b.pixels);
    field("baseSize", a.baseSize == b.baseSize);
    field("streamSlot", a.streamSlot == b.streamSlot);
    field("streaming", a.streaming == b.streaming);
    field("name", a.name == b.name);
    return out;
}

// An image of the world as the zone leaves a streamed one: its resident levels and no slot.
struct TestImage
{
    std::string name;
    GfxImage image{};
    std::vector<uint8_t> pixels = std::vector<uint8_t>(2048, 0x5A);
};

class StreamTest : public DvarTest
{
  protected:
    void SetUp() override
    {
        DvarTest::SetUp();
        R_RegisterDvars();
        PMem_Init();
        kesResetForTest();
        // Time moves only while every thread waits: a step never outlasts its budget halfway.
        OSHostSetVirtualClock(true);
        savedWorld_ = rgp.world;
        savedScene_ = scene;
        scene = nullptr;
        world_ = std::make_unique<GfxWorld>();
        world_->streamInfo.slotCount1 = 2;
        world_->streamInfo.slotCount2 = 1;
        rgp.world = world_.get();
        R_StreamAlloc_InitMemory();
        R_StreamInit();
        images_.clear();
        textures_.clear();
        materials_.clear();
        surfaces_.clear();
    }
    void TearDown() override
    {
        R_StreamFreeThreadAndMemory();
        R_StreamAlloc_FreeMemory();
        R_StreamResetForTest();
        rgp.world = savedWorld_;
        scene = savedScene_;
        DVDHostResetForTest();
        kesResetForTest();
        OSHostSetVirtualClock(false);
        DvarTest::TearDown();
    }

    // The disc and the file library, then the stream thread as the client game starts it.
    void StartDisc(bool thread = true)
    {
        folders_.MountDisc();
        kesInitParams params = {16, 1, 16, KES_BUFFER_MODE_NOBUFFER, KES_THREAD_MODE_SINGLE, nullptr};
        kesMem_.assign(kesInit(&params), 0);
        kesStart(kesMem_.data());
        if (thread)
            R_StreamAllocThreadAndMemory(0.25f);
    }

    static HighMipImage FullOf(const GfxImage& resident)
    {
        HighMipImage full;
        full.width = uint16_t(resident.width * 2);
        full.height = uint16_t(resident.height * 2);
        full.format = GX_TF_RGB565;
        full.levels = 4;
        return full;
    }

    // A resident image of width x height with a high-mip file of twice its size on the disc.
    GfxImage* Image(const std::string& name, uint16_t width, uint16_t height, bool withFile = true)
    {
        images_.emplace_back();
        TestImage& t = images_.back();
        t.name = name;
        GfxImage& image = t.image;
        image.mapType = MAPTYPE_2D;
        image.texture.Width = width;
        image.texture.Height = height;
        image.texture.TexelFormat = GX_TF_CMPR;
        image.texture.Levels = 1;
        image.texture.Data = t.pixels.data();
        image.width = width;
        image.height = height;
        image.depth = 1;
        image.pixels = t.pixels.data();
        image.streamSlot = STREAM_NO_SLOT;
        image.streaming = 1;
        image.name = t.name.c_str();
        if (withFile)
        {
            HighMipImage full = FullOf(image);
            folders_.WriteDiscFile(HighMip_Path(name),
                                   HighMip_Build(full, HighMip_FlatTexels(full, 200, 100, 50)));
        }
        return &image;
    }

    Material* MaterialOf(GfxImage* image, uint8_t semantic = 2)
    {
        textures_.emplace_back();
        MaterialTextureDef& def = textures_.back();
        def.semantic = semantic;
        def.u.image = image;
        materials_.emplace_back();
        Material& m = materials_.back();
        m.textureCount = 1;
        m.textureTable = &def;
        return &m;
    }

    // A world surface of the material whose full-resolution box is a point at distance dist on x.
    void Surface(Material* material, float dist)
    {
        surfaces_.emplace_back();
        GfxSurface& s = surfaces_.back();
        s.material = material;
        s.topMipMins[0] = s.topMipMaxs[0] = dist;
    }

    // Puts every surface under one root node of the world's texture-stream tree.
    void BuildTree()
    {
        surfaceArray_.assign(surfaces_.begin(), surfaces_.end());
        refs_.clear();
        for (size_t i = 0; i < surfaceArray_.size(); ++i)
            refs_.push_back(int(i));
        root_ = {};
        root_.itemCount = uint16_t(refs_.size());
        for (int i = 0; i < 3; ++i)
        {
            root_.mins[i] = -FAR_AWAY;
            root_.maxs[i] = FAR_AWAY;
        }
        world_->dpvs.surfaces = surfaceArray_.data();
        world_->dpvs.surfaceCount = unsigned(surfaceArray_.size());
        world_->streamInfo.aabbTreeCount = 1;
        world_->streamInfo.aabbTrees = &root_;
        world_->streamInfo.leafRefCount = int(refs_.size());
        world_->streamInfo.leafRefs = refs_.data();
    }

    // The frame's step at the origin.
    static void Step(unsigned frame)
    {
        const float origin[3] = {};
        R_StreamUpdate(origin, frame);
    }
    // The frame's step, then what the disc and the library report before the next.
    static void Pass(unsigned frame)
    {
        Step(frame);
        // The library starts the read, learns from its driver that it is done, then reports it.
        for (int i = 0; i < 3; ++i)
        {
            kesUpdate();
            DVDHostDrain();
        }
    }

    static bool Streamed(const GfxImage* image)
    {
        return image->streamSlot < STREAM_MAX_SLOTS && gStreamBlocks[image->streamSlot].loaded;
    }

    static bool SlotFree(unsigned slot) { return gFreeBlocks[slot / 32] & (1u << (slot % 32)); }

    DiscFlashFolders folders_;
    std::vector<uint8_t> kesMem_;
    GfxWorld* savedWorld_ = nullptr;
    GfxScene* savedScene_ = nullptr;
    std::unique_ptr<GfxWorld> world_;
    std::deque<TestImage> images_;
    std::deque<MaterialTextureDef> textures_;
    std::deque<Material> materials_;
    std::deque<GfxSurface> surfaces_;
    std::vector<GfxSurface> surfaceArray_;
    std::vector<int> refs_;
    GfxStreamingAabbTree root_{};
};

TEST_F(StreamTest, TheLargeCandidateIsReadFirstOnlyWhenStrictlyNearer)
{
    struct Case
    {
        const char* what;
        float smallDist, largeDist; // 0 for no such candidate
        bool largeFirst;
    };
    const Case cases[] = {
        {"large strictly nearer", 300.0f, 200.0f, true},
        {"equal distances", 250.0f, 250.0f, false},
        {"large farther", 200.0f, 300.0f, false},
        {"only the large one", 0.0f, 300.0f, true},
        {"only the small one", 300.0f, 0.0f, false},
        // 100.2^2 and 100.4^2 truncate to 10,040 and 10,080: still strictly nearer.
        {"nearer by a fraction", 100.4f, 100.2f, true},
        // 10,000.0 and 10,000.4: the same whole number, so the small one goes first.
        {"the same whole squared distance", 100.0f, 100.002f, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        GfxImage* small = c.smallDist > 0.0f ? Image("bsmall", 64, 64) : nullptr;
        GfxImage* large = c.largeDist > 0.0f ? Image("blarge", 128, 64) : nullptr;
        if (small)
            Surface(MaterialOf(small), c.smallDist);
        if (large)
            Surface(MaterialOf(large), c.largeDist);
        BuildTree();
        StartDisc();
        Step(1);
        ASSERT_NE(streamFrontEndGlob.imageBeingLoaded, nullptr);
        EXPECT_EQ(streamFrontEndGlob.imageBeingLoaded, c.largeFirst ? large : small);
    }
}

TEST_F(StreamTest, AReadIsInstalledOnTheNextPassAndRestoredExactlyByAFlush)
{
    GfxImage* image = Image("bwall", 64, 64);
    Surface(MaterialOf(image), 100.0f);
    BuildTree();
    StartDisc();
    // Byte copies: the comparisons below cover the record's padding, which an assignment leaves out.
    GfxImage resident;
    std::memcpy(static_cast<void*>(&resident), image, sizeof(GfxImage));
    Pass(1);
    EXPECT_EQ(streamFrontEndGlob.imageBeingLoaded, image);
    EXPECT_FALSE(Streamed(image));
    Pass(2);
    ASSERT_TRUE(Streamed(image));
    EXPECT_EQ(image->texture.Width, 128);
    EXPECT_EQ(image->texture.Height, 128);
    EXPECT_EQ(image->texture.TexelFormat, GX_TF_RGB565);
    EXPECT_EQ(image->texture.Levels, 4);
    EXPECT_EQ(image->texture.Data,
              R_StreamAlloc_GetDataBlock(image->streamSlot) + STREAM_HIGHMIP_HEADER_BYTES);
    EXPECT_EQ(image->name, resident.name);
    EXPECT_EQ(streamFrontEndGlob.imageBeingLoaded, nullptr);

    R_StreamSyncThenFlush();
    EXPECT_EQ(ImageFieldsThatDiffer(*image, resident), "");
}

// Each row is the rating a slot has after a pass at that frame, given the frames it was touched at.
TEST_F(StreamTest, ASlotInUseStaysSoThirtyFramesThenFallsForFifteenThenTakesItsOtherMarks)
{
    struct Case
    {
        const char* what;
        uint32_t highFrame, medFrame; // 0: never
        EStreamPriority after;
    };
    const Case cases[] = {
        {"touched high since", 140, 0, STREAM_PRIORITY_HIGH},
        {"touched medium since", 0, 140, STREAM_PRIORITY_MEDIUM},
        {"touched nothing else", 0, 0, STREAM_PRIORITY_LOW},
        {"its high touch too old", 110, 0, STREAM_PRIORITY_LOW},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        GfxImage image{};
        image.streamSlot = 0;
        streamFrontEndGlob = {};
        StreamSlotInfo& info = streamFrontEndGlob.slotInfo[0];
        info.lastPriorityUsedFrame = 100;
        info.lastPriorityHighFrame = c.highFrame;
        info.lastPriorityMedFrame = c.medFrame;
        int priority = STREAM_PRIORITY_IN_USE;
        for (uint32_t frame = 100; frame <= 160; ++frame)
        {
            streamFrontEndGlob.frame = frame;
            priority = R_Stream_AllocCallback_GetNewState(&image, priority);
            EStreamPriority expected = frame < 130   ? STREAM_PRIORITY_IN_USE
                                       : frame < 145 ? STREAM_PRIORITY_FALLING_FROM_USE
                                                     : c.after;
            // A medium or high mark is kept for 30 frames too.
            if (frame >= 145 && c.after != STREAM_PRIORITY_LOW &&
                frame >= (c.highFrame ? c.highFrame : c.medFrame) + 30)
                expected = STREAM_PRIORITY_LOW;
            ASSERT_EQ(priority, expected) << "frame " << frame;
        }
    }
    // A touch in use while falling takes the slot back at once.
    GfxImage image{};
    image.streamSlot = 1;
    streamFrontEndGlob = {};
    streamFrontEndGlob.slotInfo[1].lastPriorityUsedFrame = 10;
    streamFrontEndGlob.frame = 41;
    EXPECT_EQ(R_Stream_AllocCallback_GetNewState(&image, STREAM_PRIORITY_IN_USE),
              STREAM_PRIORITY_FALLING_FROM_USE);
    streamFrontEndGlob.slotInfo[1].lastPriorityUsedFrame = 42;
    streamFrontEndGlob.frame = 42;
    EXPECT_EQ(R_Stream_AllocCallback_GetNewState(&image, STREAM_PRIORITY_FALLING_FROM_USE),
              STREAM_PRIORITY_IN_USE);
}

TEST_F(StreamTest, TheSettingsFlushWhatIsStreamed)
{
    GfxImage* image = Image("bwall", 64, 64);
    Surface(MaterialOf(image), 100.0f);
    BuildTree();
    StartDisc();
    Dvar_ClearModified(r_stream);
    Dvar_ClearModified(r_streamSize);
    Dvar_ClearModified(r_streamTaint);
    auto streamIn = [&](unsigned& frame)
    {
        for (int i = 0; i < 4 && !Streamed(image); ++i)
            Pass(frame++);
        ASSERT_TRUE(Streamed(image));
    };
    unsigned frame = 1;

    // r_streamClear flushes on every pass while it is set, and nothing is read meanwhile.
    streamIn(frame);
    Dvar_SetBool(r_streamClear, true);
    Pass(frame++);
    EXPECT_FALSE(Streamed(image));
    Dvar_SetBool(r_streamClear, false);
    streamIn(frame);
    Dvar_SetBool(r_streamClear, true);
    Pass(frame++);
    EXPECT_FALSE(Streamed(image));
    Pass(frame++);
    EXPECT_EQ(streamFrontEndGlob.imageBeingLoaded, nullptr);
    Dvar_SetBool(r_streamClear, false);
    Dvar_ClearModified(r_streamClear);

    // A change of r_streamSize or r_streamTaint flushes once, after that pass's read.
    for (const dvar_s* dvar : {r_streamSize, r_streamTaint})
    {
        SCOPED_TRACE(dvar->name);
        streamIn(frame);
        Dvar_SetInt(dvar, 1);
        Pass(frame++);
        EXPECT_FALSE(Streamed(image));
        streamIn(frame);
        EXPECT_TRUE(Streamed(image)) << "flushed a second time";
        Dvar_SetInt(dvar, 0);
        Pass(frame++);
        streamIn(frame);
    }

    // r_stream off stops all work and keeps what is streamed; on again flushes once.
    Dvar_SetBool(r_stream, false);
    GfxImage* other = Image("bother", 64, 64);
    Surface(MaterialOf(other), 50.0f);
    BuildTree();
    folders_.MountDisc();
    Pass(frame++);
    Pass(frame++);
    EXPECT_TRUE(Streamed(image));
    EXPECT_EQ(streamFrontEndGlob.imageBeingLoaded, nullptr);
    EXPECT_FALSE(Streamed(other));
    // The pass that finds it on starts reading the new image; its flush waits for that read, at the
    // step's yield, and then gives back both.
    Dvar_SetBool(r_stream, true);
    Pass(frame++);
    EXPECT_EQ(streamFrontEndGlob.imageBeingLoaded, other);
    Pass(frame++);
    EXPECT_FALSE(Streamed(image));
    EXPECT_FALSE(Streamed(other));
    // That step's next pass, with no yield left to make, has started reading the nearest again.
    EXPECT_EQ(streamFrontEndGlob.imageBeingLoaded, other);
    Pass(frame++);
    EXPECT_TRUE(Streamed(other));
    Pass(frame++);
    Pass(frame++);
    EXPECT_TRUE(Streamed(image)) << "flushed a second time";
}

TEST_F(StreamTest, ATouchSkipsWaterSlotsAndImagesOfOtherSizes)
{
    struct Case
    {
        const char* what;
        uint16_t width, height;
        uint8_t semantic;
        bool wanted;
    };
    const Case cases[] = {
        {"a small image", 64, 64, 2, true},
        {"a large image", 128, 64, 2, true},
        {"a small image in a water slot", 64, 64, TS_WATER_MAP, false},
        {"an image of 64 x 32", 64, 32, 2, false},
        {"an image of 128 x 128", 128, 128, 2, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        streamFrontEndGlob = {};
        GfxImage* image = Image("bimg", c.width, c.height, false);
        R_StreamTouchImagesFromMaterial(MaterialOf(image, c.semantic), 100.0f, 1, nullptr);
        EXPECT_EQ(streamFrontEndGlob.mostWantedImage1 == image ||
                      streamFrontEndGlob.mostWantedImage2 == image,
                  c.wanted);
    }
    // The image being read is not wanted again, nor one whose file was given up.
    streamFrontEndGlob = {};
    GfxImage* reading = Image("breading", 64, 64, false);
    R_StreamTouchImagesFromMaterial(MaterialOf(reading), 100.0f, 1, reading);
    GfxImage* givenUp = Image("bgiven", 64, 64, false);
    givenUp->streaming = 0;
    R_StreamTouchImagesFromMaterial(MaterialOf(givenUp), 100.0f, 1, nullptr);
    EXPECT_EQ(streamFrontEndGlob.mostWantedImage1, nullptr);
}

TEST_F(StreamTest, AnImageReadsFromTheFolderOfItsNamesFirstCharacter)
{
    // 'a' (97) is odd, 'b' (98) even; each file exists only in its own folder.
    GfxImage* odd = Image("awall", 64, 64);
    GfxImage* even = Image("bwall", 64, 64);
    EXPECT_EQ(HighMip_Path("awall"), "highmip/1/awall.hi");
    EXPECT_EQ(HighMip_Path("bwall"), "highmip/0/bwall.hi");
    Surface(MaterialOf(odd), 100.0f);
    Surface(MaterialOf(even), 200.0f);
    BuildTree();
    StartDisc();
    for (unsigned frame = 1; frame <= 6; ++frame)
        Pass(frame);
    EXPECT_TRUE(Streamed(odd));
    EXPECT_TRUE(Streamed(even));
}

TEST_F(StreamTest, AFailedReadReleasesItsSlotAndStopsStreamingThatImage)
{
    GfxImage* failing = Image("bfails", 64, 64);
    GfxImage* next = Image("bnext", 64, 64);
    Surface(MaterialOf(failing), 100.0f);
    Surface(MaterialOf(next), 200.0f);
    BuildTree();
    StartDisc();
    DVDHostFailRead(0);
    MarkConsole();
    Pass(1);
    ASSERT_EQ(streamFrontEndGlob.imageBeingLoaded, failing);
    unsigned slot = failing->streamSlot;
    Pass(2);
    EXPECT_EQ(streamFrontEndGlob.imageBeingLoaded, nullptr) << "the failed read is still in flight";
    EXPECT_EQ(failing->streaming, 0);
    EXPECT_EQ(failing->streamSlot, STREAM_NO_SLOT);
    EXPECT_TRUE(SlotFree(slot));
    EXPECT_NE(
        ConsoleText(CON_CHANNEL_GFX).find("unable to open highmip/0/bfails.hi for reading, or wrong size\n"),
        std::string::npos);
    // The other image streams in as if the failed one had never been there.
    Pass(3);
    Pass(4);
    EXPECT_TRUE(Streamed(next));
    EXPECT_FALSE(Streamed(failing));
}

TEST_F(StreamTest, FilesWhoseRecordCannotBeInstalledAreRefused)
{
    HighMipImage full;
    full.width = 128;
    full.height = 128;
    full.format = GX_TF_RGB565;
    full.levels = 4;
    const std::vector<uint8_t> good = HighMip_Build(full, HighMip_FlatTexels(full, 1, 2, 3));
    struct Case
    {
        const char* what;
        std::vector<uint8_t> file;
    };
    auto with = [&](size_t at, uint8_t value)
    {
        std::vector<uint8_t> file = good;
        file[at] = value;
        return file;
    };
    std::vector<uint8_t> shortTexels(good.begin(), good.end() - 32);
    std::vector<uint8_t> tooLarge = good;
    tooLarge.resize(STREAM_SMALL_SLOT_BYTES + 32, 0);
    const Case cases[] = {
        {"a palette format C4", with(8, GX_TF_C4)},
        {"a palette format C8", with(8, GX_TF_C8)},
        {"a palette format C14X2", with(8, GX_TF_C14X2)},
        {"no texture format", with(8, 7)},
        {"no width",
         [&]
         {
             auto f = with(4, 0);
             f[5] = 0;
             return f;
         }()},
        {"no height",
         [&]
         {
             auto f = with(6, 0);
             f[7] = 0;
             return f;
         }()},
        {"wider than the pipe takes", with(4, 0x08)},
        {"no level", with(9, 0)},
        {"more levels than halvings", with(9, 9)},
        {"a size whose texels pass the file's end", with(5, 0x90)},
        {"levels whose texels pass the file's end", with(9, 5)},
        {"texels cut short", shortTexels},
        {"a file of less than its header", std::vector<uint8_t>(good.begin(), good.begin() + 64)},
        {"a file larger than its slot", tooLarge},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        GfxImage* image = Image("bbad", 64, 64, false);
        folders_.WriteDiscFile(HighMip_Path("bbad"), c.file);
        Surface(MaterialOf(image), 100.0f);
        BuildTree();
        StartDisc();
        // A byte copy: the comparison below covers the record's padding, which an assignment leaves out.
        GfxImage expected;
        std::memcpy(static_cast<void*>(&expected), image, sizeof(GfxImage));
        MarkConsole();
        for (unsigned frame = 1; frame <= 3; ++frame)
            Pass(frame);
        EXPECT_EQ(image->streaming, 0);
        expected.streaming = 0;
        EXPECT_EQ(ImageFieldsThatDiffer(*image, expected), "");
        EXPECT_TRUE(SlotFree(0));
        EXPECT_TRUE(SlotFree(1));
        EXPECT_NE(ConsoleText(CON_CHANNEL_GFX)
                      .find("unable to open highmip/0/bbad.hi for reading, or wrong size\n"),
                  std::string::npos);
    }
    // The good file itself is taken.
    GfxImage parsed{};
    EXPECT_TRUE(
        R_StreamParseHighMipHeader(good.data(), unsigned(good.size()), STREAM_SMALL_SLOT_BYTES, &parsed));
    EXPECT_EQ(parsed.texture.Width, 128);
    EXPECT_EQ(parsed.texture.Levels, 4);
    EXPECT_EQ(parsed.cardMemory.platform, int(HighMip_TexelBytes(full)));
}

TEST_F(StreamTest, NamesReachOnlyTheDiscsFiles)
{
    // A file beside the disc folder, which a name climbing out of it would reach.
    folders_.WriteDiscFile("../outside.hi", std::vector<uint8_t>(128, 0));
    GfxImage* image = Image("b/../../../outside", 64, 64, false);
    Surface(MaterialOf(image), 100.0f);
    BuildTree();
    StartDisc();
    Pass(1);
    Pass(2);
    EXPECT_EQ(image->streaming, 0);
    EXPECT_FALSE(Streamed(image));
}

// The thread's steps under the virtual clock: each frame's step has yielded when R_StreamUpdate returns,
// and two runs of the same frames read the same images into the same slots on the same frames.
TEST_F(StreamTest, TheThreadsStepsAreInLockStepAndRepeatExactly)
{
    GfxImage* images[4] = {Image("bnear", 64, 64), Image("bmid", 128, 64), Image("bfar", 64, 64),
                           Image("bfarther", 64, 64)};
    Surface(MaterialOf(images[0]), 100.0f);
    Surface(MaterialOf(images[1]), 150.0f);
    Surface(MaterialOf(images[2]), 300.0f);
    Surface(MaterialOf(images[3]), 500.0f);
    BuildTree();
    StartDisc(false);
    auto run = [&]
    {
        std::vector<std::string> log;
        streamFrontEndGlob = {};
        R_StreamInit();
        R_StreamAllocThreadAndMemory(0.25f);
        for (unsigned frame = 1; frame <= 12; ++frame)
        {
            const float view[3] = {0.0f, 0.0f, 0.0f};
            R_StreamUpdate(view, frame);
            EXPECT_FALSE(R_StreamThreadIsRunningForTest()) << "a step is under way after frame " << frame;
            std::string line = std::to_string(frame) + ":";
            if (streamFrontEndGlob.imageBeingLoaded)
                line += std::string(" reading ") + streamFrontEndGlob.imageBeingLoaded->name;
            for (GfxImage* image : images)
                if (Streamed(image))
                    line += std::string(" ") + image->name + "@" + std::to_string(image->streamSlot);
            log.push_back(line);
            for (int i = 0; i < 3; ++i)
            {
                kesUpdate();
                DVDHostDrain();
            }
        }
        R_StreamFreeThreadAndMemory();
        for (GfxImage* image : images)
            EXPECT_FALSE(Streamed(image)) << "not flushed when the thread ended";
        return log;
    };
    const std::vector<std::string> first = run();
    const std::vector<std::string> second = run();
    EXPECT_EQ(first, second);
    // The nearest small image, then the large one, then the next small one: the two small slots and the
    // large one are full, and the farthest image evicts nothing of its own class.
    EXPECT_EQ(first.back(), "12: bnear@1 bmid@2 bfar@0");
}

TEST_F(StreamTest, ASyncOnTheMainThreadWaitsForTheReadInFlight)
{
    GfxImage* image = Image("bwall", 64, 64);
    Surface(MaterialOf(image), 100.0f);
    BuildTree();
    StartDisc();
    const float view[3] = {};
    R_StreamUpdate(view, 1);
    ASSERT_EQ(streamFrontEndGlob.imageBeingLoaded, image);
    MarkConsole();
    R_StreamSyncThenSetEnable(false);
    EXPECT_EQ(streamFrontEndGlob.imageBeingLoaded, nullptr);
    EXPECT_TRUE(Streamed(image));
    EXPECT_NE(ConsoleText(CON_CHANNEL_GFX).find("R_Stream_Sync()\n"), std::string::npos);
    // With reads disabled nothing new starts.
    GfxImage* other = Image("bother", 64, 64);
    Surface(MaterialOf(other), 50.0f);
    BuildTree();
    folders_.MountDisc();
    R_StreamUpdate(view, 2);
    EXPECT_EQ(streamFrontEndGlob.imageBeingLoaded, nullptr);
    R_StreamSyncThenSetEnable(true);
    R_StreamUpdate(view, 3);
    EXPECT_EQ(streamFrontEndGlob.imageBeingLoaded, other);
}
} // namespace

namespace
{
// A second start while the thread runs keeps the one thread: its steps still follow the frames one to
// one, and the stop ends it.
TEST_F(StreamTest, ASecondStartKeepsTheOneThread)
{
    GfxImage* image = Image("bwall", 64, 64);
    Surface(MaterialOf(image), 100.0f);
    BuildTree();
    StartDisc();
    R_StreamAllocThreadAndMemory(0.25f);
    Pass(1);
    EXPECT_EQ(streamFrontEndGlob.imageBeingLoaded, image);
    EXPECT_FALSE(R_StreamThreadIsRunningForTest());
    Pass(2);
    EXPECT_TRUE(Streamed(image));
    R_StreamFreeThreadAndMemory();
    EXPECT_FALSE(Streamed(image));
}
} // namespace

namespace
{
// A model's surface is touched at the distance from the view, brought into the model's frame (its offset
// from the origin on the unit axes, over the scale), to the surface's full-resolution box: for a static
// model of the world's tree, for a model of the scene and for the second model of an animated object of
// the scene (after one without full-resolution boxes), by the placement's rotation about z and scale.
TEST_F(StreamTest, AModelIsTouchedFromTheViewInItsOwnFrame)
{
    struct Case
    {
        const char* what;
        float origin[3];
        float yawDegrees;
        float scale;
        float expectedDistSq; // in the model's units
    };
    // The box spans x 10 to 20 of the model; the view stands at the world's origin.
    const Case cases[] = {
        {"at the origin", {0, 0, 0}, 0.0f, 1.0f, 100.0f},
        {"moved 100 along x", {-100, 0, 0}, 0.0f, 1.0f, 6400.0f},
        {"moved 100 along x, turned half round", {-100, 0, 0}, 180.0f, 1.0f, 12100.0f},
        {"moved 100 along y, turned a quarter", {0, -100, 0}, 90.0f, 1.0f, 6400.0f},
        {"moved 100 along x at twice the size", {-100, 0, 0}, 0.0f, 2.0f, 900.0f},
    };
    enum Kind
    {
        STATIC_MODEL,
        SCENE_MODEL,
        SCENE_OBJECT,
    };
    const char* const kindNames[] = {"static model ", "scene model ", "scene object's second model "};
    for (Kind kind : {STATIC_MODEL, SCENE_MODEL, SCENE_OBJECT})
    {
        for (const Case& c : cases)
        {
            SCOPED_TRACE(testing::Message() << kindNames[kind] << c.what);
            TearDown();
            SetUp();
            GfxImage* image = Image("bmodel", 64, 64);
            Material* material = MaterialOf(image);
            XModelHighMipBounds bounds = {{10, -5, -5}, {20, 5, 5}};
            XModel model{};
            model.numLods = 1;
            model.lodInfo[0].numsurfs = 1;
            model.materialHandles = &material;
            model.streamInfo.highMipBounds = &bounds;
            const float yaw = c.yawDegrees * float(M_PI) / 180.0f;
            const float quat[4] = {0.0f, 0.0f, std::sin(yaw / 2), std::cos(yaw / 2)};
            GfxStaticModelDrawInst inst{};
            std::unique_ptr<GfxScene> sceneRecord;
            XModel bare{};
            bare.numLods = 1;
            bare.lodInfo[0].numsurfs = 1;
            bare.materialHandles = &material;
            XModel* objectModels[2] = {&bare, &model};
            DObj_s obj{};
            obj.numModels = 2;
            obj.models = objectModels;
            if (kind == SCENE_OBJECT)
            {
                sceneRecord = std::make_unique<GfxScene>();
                scene = sceneRecord.get();
                GfxSceneEntity& ent = scene->sceneDObj[0];
                ent.obj = &obj;
                std::memcpy(ent.placement.base.quat, quat, sizeof(quat));
                std::memcpy(ent.placement.base.origin, c.origin, sizeof(c.origin));
                ent.placement.scale = c.scale;
                scene->sceneDObjCount = 1;
                BuildTree();
            }
            else if (kind == SCENE_MODEL)
            {
                sceneRecord = std::make_unique<GfxScene>();
                scene = sceneRecord.get();
                GfxSceneModel& m = scene->sceneModel[0];
                m.model = &model;
                std::memcpy(m.placement.base.quat, quat, sizeof(quat));
                std::memcpy(m.placement.base.origin, c.origin, sizeof(c.origin));
                m.placement.scale = c.scale;
                scene->sceneModelCount = 1;
                BuildTree();
            }
            else
            {
                // The axes of the turn about z, times the scale.
                const float axes[3][3] = {
                    {std::cos(yaw), std::sin(yaw), 0}, {-std::sin(yaw), std::cos(yaw), 0}, {0, 0, 1}};
                for (int i = 0; i < 3; ++i)
                    for (int j = 0; j < 3; ++j)
                        inst.scaledAxes[i][j] = axes[i][j] * c.scale;
                std::memcpy(inst.origin, c.origin, sizeof(c.origin));
                inst.scale = c.scale;
                inst.model = &model;
                BuildTree();
                refs_.push_back(~0);
                root_.itemCount = uint16_t(refs_.size());
                world_->streamInfo.leafRefCount = int(refs_.size());
                world_->streamInfo.leafRefs = refs_.data();
                world_->dpvs.smodelCount = 1;
                world_->dpvs.smodelDrawInsts = &inst;
            }
            StartDisc();
            Step(1);
            EXPECT_EQ(streamFrontEndGlob.mostWantedImage1, image);
            EXPECT_NEAR(streamFrontEndGlob.mostWantedDistSq1, c.expectedDistSq, 0.05f);
            EXPECT_EQ(streamFrontEndGlob.imageBeingLoaded, image);
            R_StreamFreeThreadAndMemory();
            scene = nullptr;
        }
    }
}
} // namespace

namespace
{
// The scene's dynamic brushes are spread over ten passes: each pass touches every tenth, from an offset
// that moves on by one a pass, each brush's surfaces as the frame's surface records name them, at the
// distance to its model's bounds.
TEST_F(StreamTest, DynamicBrushesAreTouchedATenthAPass)
{
    constexpr int BRUSHES = 20;
    std::unique_ptr<GfxScene> sceneRecord = std::make_unique<GfxScene>();
    scene = sceneRecord.get();
    std::unique_ptr<GfxBackEndData> frame = std::make_unique<GfxBackEndData>();
    GfxBackEndData* savedFrame = frontEndDataOut;
    frontEndDataOut = frame.get();
    DynEntityDef* savedDefs = cm.dynEntDefList[DYNENT_DRAW_BRUSH];
    std::vector<DynEntityDef> defs(BRUSHES);
    std::vector<GfxBrushModel> models(BRUSHES + 1);
    std::vector<GfxSceneDynBrush> entries(BRUSHES);
    std::deque<GfxSurface> brushSurfaces;
    GfxImage* images[BRUSHES];
    for (int k = 0; k < BRUSHES; ++k)
    {
        images[k] = Image("bbrush" + std::to_string(k), 64, 64, false);
        // Farther than the high class, one brush 10 units beyond the one before.
        GfxBrushModel& model = models[size_t(k) + 1];
        model.bounds[0][0] = 300.0f + 10.0f * float(k);
        model.bounds[1][0] = model.bounds[0][0] + 1.0f;
        model.surfaceCount = 1;
        defs[size_t(k)].brushModel = uint16_t(k + 1);
        entries[size_t(k)].dynEntId = uint16_t(k);
        entries[size_t(k)].info.surfId = uint16_t(k * sizeof(BModelSurface) / 4);
        brushSurfaces.emplace_back();
        brushSurfaces.back().material = MaterialOf(images[k]);
        BModelSurface record{};
        record.surf = &brushSurfaces.back();
        std::memcpy(frame->surfsBuffer + k * sizeof(BModelSurface), &record, sizeof(record));
    }
    world_->models = models.data();
    world_->modelCount = unsigned(models.size());
    world_->sceneDynBrush = entries.data();
    scene->sceneDynBrushCount = BRUSHES;
    cm.dynEntDefList[DYNENT_DRAW_BRUSH] = defs.data();
    StartDisc();
    // Without reads every pass makes its touches.
    R_StreamSyncThenSetEnable(false);
    for (unsigned pass = 1; pass <= 12; ++pass)
    {
        SCOPED_TRACE(testing::Message() << "pass " << pass);
        Step(pass);
        const int nearest = int(pass - 1) % 10;
        EXPECT_EQ(streamFrontEndGlob.mostWantedImage1, images[nearest]);
        const float dist = 300.0f + 10.0f * float(nearest);
        EXPECT_FLOAT_EQ(streamFrontEndGlob.mostWantedDistSq1, dist * dist);
    }
    R_StreamFreeThreadAndMemory();
    cm.dynEntDefList[DYNENT_DRAW_BRUSH] = savedDefs;
    frontEndDataOut = savedFrame;
    world_->sceneDynBrush = nullptr;
    scene = nullptr;
}
} // namespace
