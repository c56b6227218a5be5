// The group file reader: a table of damaged images, one per check, each refused without a crash and
// without a byte written outside the side area or into the image; a good image parsed at two addresses
// giving the same records, which match what the writer was given.
#include "render/r_geomstream_file.h"
#include "tools/geomstream_sample.h"
#include "vrx/vrx_pool.h"
#include "vrx/vrx_section.h"
#include "vrx/vrx_vtx.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

namespace
{
// Reads a big-endian word: bytes 00 00 01 2C give 300. The casts come before the shifts because a
// byte promotes to signed int, which a shift by 24 could overflow. Nothing is bounds-checked, so
// at + 3 must lie inside the buffer.
uint32_t Get32(const std::vector<uint8_t>& b, uint32_t at)
{
    return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}

// Overwrites four bytes in place, high byte first. The image keeps its size, so offsets worked out
// before a write still hold after it.
void Put32(std::vector<uint8_t>& b, uint32_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = uint8_t(v >> (24 - 8 * i));
}

void Put16(std::vector<uint8_t>& b, uint32_t at, uint32_t v)
{
    b[at] = uint8_t(v >> 8);
    b[at + 1] = uint8_t(v);
}

// The payload follows an 8-byte header and one 8-byte pair per fix-up, rounded up to 32. With 5
// fix-ups, 48 bytes are used and (48 + 31) / 32 * 32 gives 64; with 3, the 32 bytes used stay 32.
// The count is read from the image, so a damaged count moves the result.
uint32_t Payload(const std::vector<uint8_t>& b)
{
    return (8 + 8 * Get32(b, 4) + 31) / 32 * 32;
}

// The payload opens with a 4-byte surface count, then 12-byte entries: surface index at +0, pools
// pointer at +4, vertex definition pointer at +8. Entry 1 therefore starts 16 bytes into the
// payload.
uint32_t Entry(const std::vector<uint8_t>& b, uint32_t i)
{
    return Payload(b) + 4 + 12 * i;
}

// The fix-up whose location is loc.
uint32_t FixupOf(const std::vector<uint8_t>& b, uint32_t loc)
{
    // Returns the file offset of the pair, not its index: the location is the pair's first word
    // and the target is 4 bytes further on.
    for (uint32_t i = 0; i < Get32(b, 4); ++i)
        if (Get32(b, 8 + 8 * i) == loc)
            return 8 + 8 * i;
    // This records a failure without leaving the function, so a value must still be returned. Real
    // pairs start at 8, so 0 cannot be mistaken for one.
    ADD_FAILURE() << "no fix-up at " << loc;
    return 0;
}

// The file offset a listed pointer field points at.
uint32_t Target(const std::vector<uint8_t>& b, uint32_t loc)
{
    return Get32(b, FixupOf(b, loc) + 4);
}

// A target is stored twice, in the fix-up pair and in the pointer field itself. Both are changed
// so that they still agree, and what is wrong with the image is where the pointer leads, not a
// mismatch between the two copies.
void Retarget(std::vector<uint8_t>& b, uint32_t loc, uint32_t target)
{
    Put32(b, FixupOf(b, loc) + 4, target);
    Put32(b, loc, target);
}

// Stands in for the owner's pool count and answers 1 whatever it is asked. Describe relies on this
// when it reads only pools[0].
int OnePool(const void*, uint32_t)
{
    return 1;
}

// Surface 0 rigid with two update batches, surface 5 skinned.
std::vector<uint8_t> GoodImage()
{
    // The indices 0 and 5 leave a gap, so the second entry's surface index differs from its
    // position in the table.
    return GeomStreamSampleFile({{0, 30, false, true}, {5, 20, true, false}});
}

constexpr uint32_t GUARD = 256;
// The value is not zero, so a stray zero written outside the side area shows up as well.
constexpr uint8_t GUARD_BYTE = 0x5A;

// An image at a 32-byte address of a buffer, and a side area with guard bytes on both sides.
struct Parse
{
    // The slack covers the worst alignment. The image start moves by at most 31 bytes plus the
    // shift, within the 64 spare. The side area moves by at most 15, which leaves 271 guard bytes
    // in front and 512 + 16 - 271 = 257 behind.
    explicit Parse(const std::vector<uint8_t>& bytes, uint32_t sideBytes, uint32_t imageShift = 0)
        : imageStore(bytes.size() + imageShift + 64), sideStore(sideBytes + 2 * GUARD + 16, GUARD_BYTE),
          sideSize(sideBytes)
    {
        // The outer remainder turns a step of 32 into 0 when the store is already aligned; an
        // address ending in 0x08 moves by 24. The shift is added after aligning, so it must be a
        // multiple of 32 to keep the image aligned.
        image = imageStore.data() + (32 - uintptr_t(imageStore.data()) % 32) % 32 + imageShift;
        memcpy(image, bytes.data(), bytes.size());
        side = sideStore.data() + GUARD + (16 - uintptr_t(sideStore.data() + GUARD) % 16) % 16;
        // Clears only the side area itself; the bytes around it keep the guard value.
        memset(side, 0, sideSize);
    }
    // Takes only the size from bytes, since the contents were copied by the constructor. Pass the
    // same vector to both, or the size will not describe the copied image.
    GeomStreamFileError Run(const std::vector<uint8_t>& bytes, const GeomStreamSurfLimits& limits)
    {
        return R_GeomStreamParseFile(image, uint32_t(bytes.size()), limits, side, sideSize, &parsed);
    }
    // Both loops run to the ends of the store, so alignment padding is checked along with the
    // guards proper.
    bool GuardsIntact() const
    {
        for (const uint8_t* p = sideStore.data(); p < side; ++p)
            if (*p != GUARD_BYTE)
                return false;
        for (const uint8_t* p = side + sideSize; p < sideStore.data() + sideStore.size(); ++p)
            if (*p != GUARD_BYTE)
                return false;
        return true;
    }

    std::vector<uint8_t> imageStore, sideStore;
    // These two point into the vectors above, so neither vector may be resized after construction,
    // and a copied Parse would still point into the buffers of the one it came from.
    uint8_t* image;
    uint8_t* side;
    uint32_t sideSize;
    GeomStreamParsedGroup parsed{};
};

TEST(GeomStreamFileTest, EachDamagedImageIsRefusedByItsCheckWithNothingWrittenOutsideTheSideArea)
{
    // The offsets below are taken from this undamaged image and captured by the table's lambdas.
    // They stay valid in the damaged copies because the damages overwrite bytes in place or cut
    // the end off, and move nothing.
    const std::vector<uint8_t> good = GoodImage();
    const uint32_t size = uint32_t(good.size());
    // Offsets of the stored records, read through the good image's fix-ups.
    const uint32_t rigidPools = Target(good, Entry(good, 0) + 4);
    const uint32_t rigidDef = Target(good, Entry(good, 0) + 8);
    const uint32_t skinPools = Target(good, Entry(good, 1) + 4);
    const uint32_t skinDef = Target(good, Entry(good, 1) + 8);
    // Fields are addressed by their offsets in the stored form: in a vertex definition the
    // components pointer is at 36 and the update batches pointer at 40. Native records may be laid
    // out differently, so the structs' own offsets are no guide here.
    const uint32_t batches = Target(good, rigidDef + 40);
    const uint32_t skinComponents = Target(good, skinDef + 36);
    using Damage = std::function<void(std::vector<uint8_t>&, GeomStreamSurfLimits&, uint32_t&)>;
    const struct
    {
        const char* what;
        // May change the image, the owner's limits or the side area size, in that order of
        // arguments. The bone count and side area rows leave the image good, so the refusal comes
        // from the other inputs.
        Damage damage;
        GeomStreamFileError error;
    } cases[] = {
        {"shorter than its header", [](auto& b, auto&, auto&) { b.resize(4); }, GEOMSTREAM_FILE_HEADER},
        {"fix-up table past the end", [](auto& b, auto&, auto&) { Put32(b, 4, 0x10000000); },
         GEOMSTREAM_FILE_HEADER},
        {"unaligned fix-up location", [](auto& b, auto&, auto&) { Put32(b, 8, Get32(b, 8) + 1); },
         GEOMSTREAM_FILE_FIXUP_LOC},
        {"fix-up location past the end",
         [size](auto& b, auto&, auto&) { Put32(b, 8 + 8 * (Get32(b, 4) - 1), size); },
         GEOMSTREAM_FILE_FIXUP_LOC},
        {"fix-up base past the end", [size](auto& b, auto&, auto&) { Put32(b, 12, size); },
         GEOMSTREAM_FILE_FIXUP_BASE},
        {"fix-ups out of order", [](auto& b, auto&, auto&) { Put32(b, 16, Get32(b, 8)); },
         GEOMSTREAM_FILE_FIXUP_ORDER},
        {"surface count past the end", [](auto& b, auto&, auto&) { Put32(b, Payload(b), 0x0FFFFFFF); },
         GEOMSTREAM_FILE_PAYLOAD},
        {"surface index past the owner's", [](auto& b, auto&, auto&) { Put32(b, Entry(b, 1), 64); },
         GEOMSTREAM_FILE_SURF_INDEX},
        {"pointer not in the fix-ups",
         [skinComponents](auto& b, auto&, auto&) { Put32(b, skinComponents + 4, 0x40); },
         GEOMSTREAM_FILE_POINTER},
        {"pools past the end", [size](auto& b, auto&, auto&) { Retarget(b, Entry(b, 0) + 4, size - 16); },
         GEOMSTREAM_FILE_POOLS},
        {"pool of an unknown type", [rigidPools](auto& b, auto&, auto&) { Put16(b, rigidPools, 9); },
         GEOMSTREAM_FILE_POOLS},
        {"skin pool over bones the owner lacks", [](auto&, auto& limits, auto&) { limits.boneCount = 0; },
         GEOMSTREAM_FILE_POOLS},
        {"vertex definition past the end",
         [size](auto& b, auto&, auto&) { Retarget(b, Entry(b, 0) + 8, size - 32); }, GEOMSTREAM_FILE_VTXDEF},
        {"display list past the end",
         [rigidDef](auto& b, auto&, auto&) { Put32(b, rigidDef + 48, 0x7FFFFFF0); },
         GEOMSTREAM_FILE_DISPLAY_LIST},
        {"vertex array past the end",
         [rigidPools](auto& b, auto&, auto&) { Put16(b, rigidPools + 2, 0xFFFF); }, GEOMSTREAM_FILE_ARRAY},
        {"skin source past the end",
         [skinPools](auto& b, auto&, auto&) { Put32(b, skinPools + 28, 0x00FFFFFF); }, GEOMSTREAM_FILE_ARRAY},
        {"skin commands past the end", [skinPools](auto& b, auto&, auto&) { b[skinPools + 26] = 255; },
         GEOMSTREAM_FILE_ARRAY},
        {"components past the end", [rigidDef](auto& b, auto&, auto&) { Put16(b, rigidDef + 30, 0xFFFF); },
         GEOMSTREAM_FILE_ARRAY},
        {"update batches past the end",
         [rigidDef](auto& b, auto&, auto&) { Put16(b, rigidDef + 28, 0xFFFF); }, GEOMSTREAM_FILE_ARRAY},
        {"updates past the end", [batches](auto& b, auto&, auto&) { Put32(b, batches, 0x0FFFFFFF); },
         GEOMSTREAM_FILE_ARRAY},
        {"records past the side area", [](auto&, auto&, auto& side) { side = 64; },
         GEOMSTREAM_FILE_SIDE_FULL},
    };
    for (const auto& c : cases)
    {
        // A fresh copy per row keeps one row's damage out of the next.
        std::vector<uint8_t> bytes = good;
        // 64 surfaces, so 63 is the highest index accepted and the row that stores 64 tests the
        // first one refused. The single bone lets the skinned surface pass until a row takes it
        // away.
        GeomStreamSurfLimits limits{64, 1, OnePool, nullptr};
        // Computed from the good size before the damage runs, so cutting the image to 4 bytes does
        // not shrink the side area too, while a row can still override the value.
        uint32_t sideSize = size * GEOMSTREAM_SIDE_BYTES_PER_IMAGE_BYTE;
        // Must come before the Parse is built, which copies the bytes and sizes the side area from
        // these values.
        c.damage(bytes, limits, sideSize);
        Parse p(bytes, sideSize);
        EXPECT_EQ(p.Run(bytes, limits), c.error) << c.what;
        // A refused parse must not expose a partial table, even when the fault lies in a late
        // record and earlier ones were already read.
        EXPECT_EQ(p.parsed.count, 0u) << c.what;
        EXPECT_EQ(p.parsed.entries, nullptr) << c.what;
        EXPECT_TRUE(p.GuardsIntact()) << c.what;
        // Compared with the damaged bytes, not the good ones: the reader must leave the image
        // alone even when it gives up halfway.
        EXPECT_EQ(memcmp(p.image, bytes.data(), bytes.size()), 0) << c.what;
    }
}

// The records of a parse, with every pointer into the image as its offset from the image.
std::vector<std::string> Describe(const Parse& p, uint32_t imageSize)
{
    // Makes pointers comparable between two parses. A pointer 320 bytes into the image reads
    // "image+320" wherever the image lies, while one into the side area is reduced to the word
    // "side".
    auto at = [&](const void* ptr) -> std::string
    {
        if (!ptr)
            return "null";
        const uint8_t* u = (const uint8_t*)ptr;
        if (u >= p.image && u < p.image + imageSize)
            return "image+" + std::to_string(u - p.image);
        if (u >= p.side && u < p.side + p.sideSize)
            return "side";
        return "elsewhere";
    };
    std::vector<std::string> out;
    for (uint32_t i = 0; i < p.parsed.count; ++i)
    {
        const GeomStreamSurfTableEntry& e = p.parsed.entries[i];
        std::string line = "surf " + std::to_string(e.surfIndex) + " pools " + at(e.pools);
        const GfxPool& pool = e.pools[0];
        if (pool.Type == GFX_POOL_TYPE_VERTEX)
            line += " vertex " + std::to_string(pool.vertex.NVerts) + "x" +
                    std::to_string(pool.vertex.Stride) + " comps " + std::to_string(pool.vertex.NComps) +
                    " base " + at(pool.vertex.Base);
        else
        {
            line += " skin type " + std::to_string(pool.skin.Type) + " verts " +
                    std::to_string(pool.skin.NVerts) + " total " + std::to_string(pool.skin.TotalVerts) +
                    " source " + at(pool.skin.PosNorm) + " weights " + at(pool.skin.Weights) + " commands " +
                    at(pool.skin.CmdList) + " blocks " + std::to_string(pool.skin.CmdBlocks) + " dst " +
                    std::to_string(pool.skin.DstPool);
            // A command block holds 32 entries, so 2 blocks add 64 values. They are read through
            // the parsed pointer, which also checks that it leads to the same data in both parses.
            for (uint32_t w = 0; w < 32u * pool.skin.CmdBlocks; ++w)
                line += " " + std::to_string(pool.skin.CmdList[w]);
        }
        const vrxVtxDef& d = *e.vtxDef;
        line += " def " + at(&d) + " vat " + std::to_string(d.VatA) + " masks " + std::to_string(d.MaskA) +
                " " + std::to_string(d.MaskB) + " " + std::to_string(d.MaskC) + " spec " +
                std::to_string(d.invtxspec) + " vcd " + std::to_string(d.VCD.vcd_lo) + " " +
                std::to_string(d.VCD.vcd_hi) + " tris " + std::to_string(d.nTriangles) + " dl " +
                at(d.DisplayList) + " " + std::to_string(d.DLSize);
        for (uint32_t c = 0; c < d.NComponents; ++c)
            line += " comp " + std::to_string(d.Components[c].Attr) + "/" +
                    std::to_string(d.Components[c].Ofs) + "/" + std::to_string(d.Components[c].Stride) + "/" +
                    at(d.Components[c].Base);
        for (uint32_t b = 0; b < d.NBatches; ++b)
        {
            // Written even for a batch without updates, so empty batches still count in the
            // comparison. The rigid sample's first batch ends in "2:36" and its second adds the
            // bare word.
            line += " batch";
            for (uint32_t u = 0; u < d.Updates[b].NUpdates; ++u)
                line += " " + std::to_string(d.Updates[b].Updates[u].Index) + ":" +
                        std::to_string(d.Updates[b].Updates[u].Offset);
        }
        out.push_back(line);
    }
    return out;
}

TEST(GeomStreamFileTest, AGoodImageParsesToTheSameRecordsAtTwoAddressesAndIsNotWritten)
{
    const std::vector<uint8_t> good = GoodImage();
    const uint32_t size = uint32_t(good.size());
    ASSERT_EQ(size % GEOMSTREAM_FILE_SIZE_ALIGN, 0u);
    const GeomStreamSurfLimits limits{64, 1, OnePool, nullptr};
    Parse first(good, size * GEOMSTREAM_SIDE_BYTES_PER_IMAGE_BYTE);
    // 4096 is a multiple of 32, so the second image differs in address but not in alignment.
    Parse second(good, size * GEOMSTREAM_SIDE_BYTES_PER_IMAGE_BYTE, 4096);
    // Fatal checks, because the entries read further down are null after a refused parse.
    ASSERT_EQ(first.Run(good, limits), GEOMSTREAM_FILE_OK);
    ASSERT_EQ(second.Run(good, limits), GEOMSTREAM_FILE_OK);
    EXPECT_EQ(memcmp(first.image, good.data(), size), 0);
    EXPECT_EQ(memcmp(second.image, good.data(), size), 0);
    EXPECT_TRUE(first.GuardsIntact());
    ASSERT_EQ(first.parsed.count, 2u);
    EXPECT_LE(first.parsed.sideUsed, first.sideSize);
    const std::vector<std::string> records = Describe(first, size);
    EXPECT_EQ(records, Describe(second, size));

    // What the writer was given: surface 0 rigid, 30 vertices of 24 bytes, position and normal through
    // the pool, two update batches; surface 5 skinned, its arrays left to the kernel.
    const GeomStreamSurfTableEntry& rigid = first.parsed.entries[0];
    EXPECT_EQ(rigid.surfIndex, 0u);
    EXPECT_EQ(rigid.pools[0].Type, GFX_POOL_TYPE_VERTEX);
    EXPECT_EQ(rigid.pools[0].vertex.NVerts, 30);
    EXPECT_EQ(rigid.pools[0].vertex.Stride, 24);
    EXPECT_EQ(rigid.vtxDef->Components[0].Base, rigid.pools[0].vertex.Base);
    // Cast to bytes so that 12 is a byte distance: the normal follows the 12 bytes of position in
    // each 24-byte vertex.
    EXPECT_EQ((const uint8_t*)rigid.vtxDef->Components[1].Base,
              (const uint8_t*)rigid.pools[0].vertex.Base + 12);
    ASSERT_EQ(rigid.vtxDef->NBatches, 2);
    ASSERT_EQ(rigid.vtxDef->Updates[0].NUpdates, 2u);
    EXPECT_EQ(rigid.vtxDef->Updates[0].Updates[1].Index, 2);
    EXPECT_EQ(rigid.vtxDef->Updates[0].Updates[1].Offset, 0x24);
    EXPECT_EQ(rigid.vtxDef->Updates[1].NUpdates, 0u);
    // Holds because the image itself starts on a 32-byte address and the writer puts this data at
    // a multiple of 32 in the file; the reader returns pointers into the image, not aligned
    // copies.
    EXPECT_EQ(uintptr_t(rigid.vtxDef->DisplayList) % 32, 0u);
    EXPECT_EQ(uintptr_t(rigid.pools[0].vertex.Base) % 32, 0u);
    const GeomStreamSurfTableEntry& skinned = first.parsed.entries[1];
    EXPECT_EQ(skinned.surfIndex, 5u);
    EXPECT_EQ(skinned.pools[0].Type, 4);
    EXPECT_EQ(skinned.pools[0].skin.NVerts, 20);
    EXPECT_EQ(skinned.pools[0].skin.DstPool, 255); // as the database leaves a skin pool
    EXPECT_GT(skinned.pools[0].skin.CmdBlocks, 0);
    EXPECT_EQ(skinned.vtxDef->Components[0].Base, nullptr);
    EXPECT_EQ(skinned.vtxDef->Components[1].Base, nullptr);
}

TEST(GeomStreamFileTest, TheRecordsOfAGoodImageFitASideAreaOfTwiceItsSize)
{
    // Small native records packed as tightly as their stored forms: many batches of one update each, and
    // pools, definitions and components of several surfaces in a row.
    const struct
    {
        const char* what;
        std::vector<GeomStreamSampleSurface> surfaces;
    } cases[] = {
        {"single-update batches", {{0, 3, false, false, 400}}},
        {"many small surfaces", {{0, 3}, {1, 3, true}, {2, 3, false, true, 3}, {3, 3}, {4, 3, true, true}}},
    };
    for (const auto& c : cases)
    {
        const std::vector<uint8_t> bytes = GeomStreamSampleFile(c.surfaces);
        // The side area has no slack beyond the factor, so records that outgrew it would end in
        // the side-full error instead of a good parse. The 400 one-update batches press hardest on
        // the small records.
        Parse p(bytes, uint32_t(bytes.size()) * GEOMSTREAM_SIDE_BYTES_PER_IMAGE_BYTE);
        EXPECT_EQ(p.Run(bytes, {64, 1, OnePool, nullptr}), GEOMSTREAM_FILE_OK) << c.what;
        EXPECT_EQ(p.parsed.count, uint32_t(c.surfaces.size())) << c.what;
        EXPECT_TRUE(p.GuardsIntact()) << c.what;
    }
}

TEST(GeomStreamFileTest, TheWriterPadsToWholeBlocksAndPutsThePayloadOnA32ByteBoundary)
{
    const struct
    {
        // The first row has no surfaces: the file must still hold a payload with a count of 0 and
        // parse as good.
        std::vector<GeomStreamSampleSurface> surfaces;
    } cases[] = {{{}}, {{{3, 3}}}, {{{0, 40, false, true}, {1, 7}}}, {{{9, 12, true}}}};
    for (const auto& c : cases)
    {
        const std::vector<uint8_t> bytes = GeomStreamSampleFile(c.surfaces);
        EXPECT_EQ(bytes.size() % GEOMSTREAM_FILE_SIZE_ALIGN, 0u);
        EXPECT_EQ(Get32(bytes, 0), 0u);
        // Finding the count here shows that the writer rounds the payload start up as Payload
        // does.
        EXPECT_EQ(Get32(bytes, Payload(bytes)), uint32_t(c.surfaces.size()));
        // Every fix-up's field carries its target too.
        for (uint32_t i = 0; i < Get32(bytes, 4); ++i)
            EXPECT_EQ(Get32(bytes, Get32(bytes, 8 + 8 * i)), Get32(bytes, 12 + 8 * i)) << i;
        // The extra 64 bytes keep this test from depending on the exact side area factor, which
        // the test above checks on its own.
        Parse p(bytes, uint32_t(bytes.size()) * GEOMSTREAM_SIDE_BYTES_PER_IMAGE_BYTE + 64);
        EXPECT_EQ(p.Run(bytes, {64, 1, OnePool, nullptr}), GEOMSTREAM_FILE_OK);
        EXPECT_EQ(p.parsed.count, uint32_t(c.surfaces.size()));
    }
}
} // namespace
