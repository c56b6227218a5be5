// The group file reader. Every count and offset of the image is held to the image before it is used, so
// a damaged or hostile file is refused instead of read past; the native records go to the side area
// only, and only inside it.
#include "render/r_geomstream_file.h"

#include "database/db_gfx.h"
#include "render_back/rb_db.h"
#include "vrx/vrx_pool.h"
#include "vrx/vrx_section.h"
#include "vrx/vrx_skin.h"
#include "vrx/vrx_vtx.h"

#include <cstddef>
#include <iterator>
#include <new>

namespace
{
// Turns a big-endian group image into native records that point back into it.
// R_GeomStreamParseFile sets up a Reader and calls Parse, which checks the header and fix-up
// table, then walks the payload's entries and hands each one to ParsePools and ParseVtxDef. These
// find their data through Reader::Pointer and Reader::Array and place their records with Take,
// which advances one shared sideUsed counter. A failed check throws a Refusal, so the helpers need
// no error returns. CheckFixups has to run before the first pointer lookup, because that lookup is
// a binary search over the table.
const char* const s_errorTexts[] = {
    "accepted",
    "its size is not the recorded one",
    "its size is not a whole number of 32-byte blocks",
    "its header or fix-up table runs past its end",
    "a fix-up location is unaligned or outside the file",
    "a fix-up base value is outside the file",
    "its fix-up locations are not in ascending order",
    "its surface table runs past its end",
    "a surface index is past its owner's surfaces",
    "a pointer is not in the fix-up table",
    "a surface's pools are outside the file, of an unknown type or not runnable",
    "a vertex definition is outside the file",
    "a display list is outside the file",
    "a vertex array or a definition's table is outside the file",
    "its records do not fit the stream buffer's record area",
};
// Only the number of texts is checked here. The texts are indexed by the enum's value, so a new
// error has to go at the same position in both lists.
static_assert(std::size(s_errorTexts) == GEOMSTREAM_FILE_ERROR_COUNT);

uint32_t BE16(const uint8_t* p)
{
    return uint32_t(p[0]) << 8 | p[1];
}

// Assembles the value byte by byte, so it works at unaligned offsets and on a host of either byte
// order.
uint32_t BE32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// Thrown inside the parse only, caught at its one entry: no engine frame lies between.
struct Refusal
{
    GeomStreamFileError error;
};

[[noreturn]] void Refuse(GeomStreamFileError error)
{
    throw Refusal{error};
}

// The state of one parse. R_GeomStreamParseFile fills it by position, so the order of the fields
// matters; fixups and fixupCount stay empty until Parse has read the header.
struct Reader
{
    const uint8_t* image;
    uint32_t size;
    const uint8_t* fixups; // fixupCount records, locations strictly ascending
    uint32_t fixupCount;
    uint8_t* side;
    uint32_t sideSize;
    uint32_t sideUsed;

    // A record or array of bytes at file offset at, inside the image.
    void Inside(uint64_t at, uint64_t bytes, GeomStreamFileError error) const
    {
        // Subtracting from size, once at is known not to exceed it, keeps the test free of
        // wrap-around. In an image of 100 bytes, 4 bytes at 96 pass and 5 are refused; zero bytes
        // at 100 pass.
        if (at > size || bytes > size - at)
            Refuse(error);
    }

    // The pointer field at file offset loc: its target's file offset, or false for a null field.
    bool Pointer(uint32_t loc, uint32_t* target) const
    {
        // Halves the range [lo, hi) until loc is found or the range is empty. The target comes
        // from the table's second word, not from the field itself, and CheckFixups has already
        // held it below size.
        uint32_t lo = 0;
        uint32_t hi = fixupCount;
        while (lo < hi)
        {
            const uint32_t mid = lo + (hi - lo) / 2;
            const uint32_t at = BE32(fixups + mid * GEOMSTREAM_FILE_FIXUP_BYTES);
            if (at == loc)
            {
                *target = BE32(fixups + mid * GEOMSTREAM_FILE_FIXUP_BYTES + 4);
                return true;
            }
            if (at < loc)
                lo = mid + 1;
            else
                hi = mid;
        }
        // An unlisted field must hold zero to count as null. The four bytes at loc are read
        // without a check here, so the caller must first have held the record containing them to
        // the image.
        if (BE32(image + loc))
            Refuse(GEOMSTREAM_FILE_POINTER);
        return false;
    }

    // A pointer field whose target must hold bytes bytes inside the image; null when the field is.
    const uint8_t* Array(uint32_t loc, uint64_t bytes, GeomStreamFileError error) const
    {
        uint32_t target;
        if (!Pointer(loc, &target))
            return nullptr;
        // The fix-up check proves only that the target's first byte is inside; this holds the
        // whole length to the image.
        Inside(target, bytes, error);
        return image + target;
    }

    template <typename T> T* Take(uint64_t count)
    {
        constexpr uint32_t align = alignof(std::max_align_t);
        // Rounds the used count up to the strictest fundamental alignment, so records of different
        // types can follow one another. Where that alignment is 16, a sideUsed of 20 places the
        // next record at 32.
        const uint64_t at = (uint64_t(sideUsed) + align - 1) / align * align;
        // Dividing the room left, instead of multiplying count, keeps a huge count from
        // overflowing. It also proves that the new sideUsed fits 32 bits.
        if (at > sideSize || count > (sideSize - at) / sizeof(T))
            Refuse(GEOMSTREAM_FILE_SIDE_FULL);
        sideUsed = uint32_t(at + count * sizeof(T));
        T* records = (T*)(side + at);
        // Value-initialises each record, so pointers that a parser leaves unset, such as
        // Components of a definition with no components, read as null.
        for (uint64_t i = 0; i < count; ++i)
            new (&records[i]) T{};
        return records;
    }
};

void ParseVertexPool(Reader& r, uint32_t at, GfxVertexPool* v)
{
    const uint8_t* p = r.image + at;
    v->Type = uint16_t(BE16(p));
    v->NVerts = uint16_t(BE16(p + 2));
    v->Ofs = uint16_t(BE16(p + 4));
    v->Stride = p[6];
    v->NComps = p[7];
    for (int c = 0; c < 8; ++c)
        v->Comps[c] = uint16_t(BE16(p + 8 + 2 * c));
    // Never read by the renderer; a name table inside a stream image is not kept.
    v->CompNames = nullptr;
    // Both factors come from the image, so the product is taken in 64 bits. 100 vertices with a
    // stride of 12 need 1200 bytes inside the image; a null field leaves Base null.
    v->Base = (void*)r.Array(at + 28, uint64_t(v->NVerts) * v->Stride, GEOMSTREAM_FILE_ARRAY);
}

void ParseSkinPool(Reader& r, uint32_t at, GfxSkinPool* s)
{
    const uint8_t* p = r.image + at;
    s->Type = uint16_t(BE16(p));
    s->NVerts = uint16_t(BE16(p + 2));
    s->PosGQR = BE32(p + 16);
    s->WgtGQR = BE32(p + 20);
    s->NWeights = uint16_t(BE16(p + 24));
    s->DstPool = p[26];
    s->TotalVerts = BE32(p + 28);
    // The source size is worked out from s itself, so the scalar fields above have to be filled in
    // before this call.
    s->PosNorm = (uint8_t*)r.Array(at + 4, uint64_t(DB_GfxSkinPoolSourceCount(s)), GEOMSTREAM_FILE_ARRAY);
    s->Weights = (uint8_t*)r.Array(at + 8, 2u * uint64_t(s->NWeights), GEOMSTREAM_FILE_ARRAY);
    // The kernels read the command stream as native words, so it is the one array converted into the
    // side area instead of used in place.
    const uint32_t words = 32u * s->DstPool;
    // Each block is 32 words of two bytes: a stored DstPool of 3 gives 96 words, or 192 bytes. A
    // null field skips the conversion and leaves CmdList null.
    const uint8_t* cmd = r.Array(at + 12, 2u * uint64_t(words), GEOMSTREAM_FILE_ARRAY);
    if (cmd)
    {
        uint16_t* list = r.Take<uint16_t>(words);
        for (uint32_t w = 0; w < words; ++w)
            list[w] = uint16_t(BE16(cmd + 2 * w));
        s->CmdList = list;
    }
    // As the database loads a skin pool: the stored output pool counts the command blocks.
    s->CmdBlocks = s->DstPool;
    // Load_DstPool is handed the address of DstPool and may replace it, so the stored count has to
    // be saved in CmdBlocks first.
    Load_DstPool(&s->DstPool, s);
}

// Works in two passes: the first converts every pool, the second checks the skin pools.
// vrxSkinPoolFault is given the whole set through info, so no skin pool can be checked until all
// are filled in.
GfxPool* ParsePools(Reader& r, uint32_t loc, int numPools, int boneCount)
{
    if (numPools < 0)
        Refuse(GEOMSTREAM_FILE_POOLS);
    if (!numPools)
        return nullptr;
    uint32_t at;
    // A surface that records pools must have them, so a null field is refused here. The test order
    // matters, since at is set only when Pointer returns true.
    if (!r.Pointer(loc, &at) || at % 4)
        Refuse(GEOMSTREAM_FILE_POOLS);
    r.Inside(at, uint64_t(numPools) * GEOMSTREAM_STORED_POOL_BYTES, GEOMSTREAM_FILE_POOLS);
    GfxPool* pools = r.Take<GfxPool>(uint32_t(numPools));
    for (int i = 0; i < numPools; ++i)
    {
        const uint32_t pool = at + uint32_t(i) * GEOMSTREAM_STORED_POOL_BYTES;
        const uint16_t type = uint16_t(BE16(r.image + pool));
        if (type == GFX_POOL_TYPE_VERTEX)
            ParseVertexPool(r, pool, &pools[i].vertex);
        else if (vrxIsSkinPoolType(type))
            ParseSkinPool(r, pool, &pools[i].skin);
        else
            Refuse(GEOMSTREAM_FILE_POOLS);
    }
    // The kernels trust a pool's command stream as the database's check leaves it.
    vrxVtxInfo info{uint16_t(numPools), pools};
    // info holds the count in 16 bits, so a larger count is refused before info is used; 65536
    // would otherwise become 0.
    if (numPools > 0xFFFF)
        Refuse(GEOMSTREAM_FILE_POOLS);
    for (int i = 0; i < numPools; ++i)
    {
        if (pools[i].Type == GFX_POOL_TYPE_VERTEX)
            continue;
        const GfxSkinPool& skin = pools[i].skin;
        // Tells the check how much of each array is really there. An absent array counts as zero,
        // while one that is present has the same length that ParseSkinPool held to the image.
        vrxSkinPoolExtent ext{};
        ext.SourceBytes = skin.PosNorm ? uint32_t(DB_GfxSkinPoolSourceCount(&skin)) : 0;
        ext.WeightBytes = skin.Weights ? 2u * skin.NWeights : 0;
        ext.CmdWords = skin.CmdList ? 32u * skin.CmdBlocks : 0;
        if (vrxSkinPoolFault(&skin, boneCount, &info, ext))
            Refuse(GEOMSTREAM_FILE_POOLS);
    }
    return pools;
}

vrxVtxDef* ParseVtxDef(Reader& r, uint32_t loc)
{
    uint32_t at;
    if (!r.Pointer(loc, &at) || at % 4)
        Refuse(GEOMSTREAM_FILE_VTXDEF);
    r.Inside(at, GEOMSTREAM_STORED_VTXDEF_BYTES, GEOMSTREAM_FILE_VTXDEF);
    const uint8_t* p = r.image + at;
    vrxVtxDef* d = r.Take<vrxVtxDef>(1);
    d->fmtidx = BE32(p);
    d->VatA = BE32(p + 4);
    d->VatB = BE32(p + 8);
    d->VatC = BE32(p + 12);
    d->MaskA = BE32(p + 16);
    d->MaskB = BE32(p + 20);
    d->MaskC = BE32(p + 24);
    d->NBatches = uint16_t(BE16(p + 28));
    d->NComponents = uint16_t(BE16(p + 30));
    d->invtxspec = BE32(p + 32);
    d->DLSize = BE32(p + 48);
    d->VCD.vcd_lo = BE32(p + 52);
    d->VCD.vcd_hi = BE32(p + 56);
    d->nTriangles = BE32(p + 60);

    // The component table may be null only when the count is zero. Array returns null without
    // checking a length, so the test after it is what catches a count with no table.
    const uint8_t* comps =
        r.Array(at + 36, uint64_t(d->NComponents) * GEOMSTREAM_STORED_COMPONENT_BYTES, GEOMSTREAM_FILE_ARRAY);
    if (d->NComponents && !comps)
        Refuse(GEOMSTREAM_FILE_ARRAY);
    if (d->NComponents)
    {
        d->Components = r.Take<vrxComponent>(d->NComponents);
        // Back to a file offset, because the pointer fields inside the table are looked up by
        // offset. The table is already known to be inside the image, so the sums below cannot
        // wrap.
        const uint32_t first = uint32_t(comps - r.image);
        for (uint32_t c = 0; c < d->NComponents; ++c)
        {
            const uint32_t ca = first + c * GEOMSTREAM_STORED_COMPONENT_BYTES;
            vrxComponent& comp = d->Components[c];
            comp.Attr = r.image[ca];
            comp.Ofs = r.image[ca + 1];
            comp.Stride = uint16_t(BE16(r.image + ca + 2));
            // An array's length is the display list's business; the start at least lies inside.
            comp.Base = (void*)r.Array(ca + 4, 1, GEOMSTREAM_FILE_ARRAY);
        }
    }

    const uint8_t* batches =
        r.Array(at + 40, uint64_t(d->NBatches) * GEOMSTREAM_STORED_UPDATE_BATCH_BYTES, GEOMSTREAM_FILE_ARRAY);
    if (d->NBatches && !batches)
        Refuse(GEOMSTREAM_FILE_ARRAY);
    if (d->NBatches)
    {
        d->Updates = r.Take<vrxUpdateBatch>(d->NBatches);
        const uint32_t first = uint32_t(batches - r.image);
        for (uint32_t b = 0; b < d->NBatches; ++b)
        {
            const uint32_t ba = first + b * GEOMSTREAM_STORED_UPDATE_BATCH_BYTES;
            vrxUpdateBatch& batch = d->Updates[b];
            batch.NUpdates = BE32(r.image + ba);
            // NUpdates is a full 32-bit count, so its byte length is taken in 64 bits. Holding
            // that length to the image comes before Take, which then checks the side area
            // separately.
            const uint8_t* ups = r.Array(ba + 4, uint64_t(batch.NUpdates) * GEOMSTREAM_STORED_UPDATE_BYTES,
                                         GEOMSTREAM_FILE_ARRAY);
            if (batch.NUpdates && !ups)
                Refuse(GEOMSTREAM_FILE_ARRAY);
            if (!batch.NUpdates)
                continue;
            batch.Updates = r.Take<vrxUpdate>(batch.NUpdates);
            for (uint32_t u = 0; u < batch.NUpdates; ++u)
            {
                batch.Updates[u].Index = ups[4 * u];
                batch.Updates[u].pad = ups[4 * u + 1];
                batch.Updates[u].Offset = uint16_t(BE16(ups + 4 * u + 2));
            }
        }
    }

    // DLSize bounds the list, which is used in place. A null list passes only with a size of zero.
    d->DisplayList = (uint8_t*)r.Array(at + 44, d->DLSize, GEOMSTREAM_FILE_DISPLAY_LIST);
    if (d->DLSize && !d->DisplayList)
        Refuse(GEOMSTREAM_FILE_DISPLAY_LIST);
    return d;
}

void CheckFixups(const Reader& r)
{
    for (uint32_t i = 0; i < r.fixupCount; ++i)
    {
        const uint32_t loc = BE32(r.fixups + i * GEOMSTREAM_FILE_FIXUP_BYTES);
        const uint32_t base = BE32(r.fixups + i * GEOMSTREAM_FILE_FIXUP_BYTES + 4);
        // The subtraction cannot wrap, because Parse refuses images smaller than 8 bytes before
        // calling this. In a 64-byte image the last accepted location is 60.
        if (loc % 4 || loc > r.size - 4)
            Refuse(GEOMSTREAM_FILE_FIXUP_LOC);
        if (base >= r.size)
            Refuse(GEOMSTREAM_FILE_FIXUP_BASE);
        // Strict order also rules out duplicates, so a field has at most one target and the search
        // in Pointer is valid.
        if (i && loc <= BE32(r.fixups + (i - 1) * GEOMSTREAM_FILE_FIXUP_BYTES))
            Refuse(GEOMSTREAM_FILE_FIXUP_ORDER);
    }
}

void Parse(Reader& r, const GeomStreamSurfLimits& limits, GeomStreamParsedGroup* out)
{
    if (r.size < GEOMSTREAM_FILE_FIXUP_TABLE_OFFSET)
        Refuse(GEOMSTREAM_FILE_HEADER);
    r.fixupCount = BE32(r.image + GEOMSTREAM_FILE_FIXUP_COUNT_OFFSET);
    // Widened to 64 bits so that a huge stored count cannot wrap to a small table end and pass the
    // next test.
    const uint64_t tableEnd =
        GEOMSTREAM_FILE_FIXUP_TABLE_OFFSET + uint64_t(r.fixupCount) * GEOMSTREAM_FILE_FIXUP_BYTES;
    if (tableEnd > r.size)
        Refuse(GEOMSTREAM_FILE_HEADER);
    r.fixups = r.image + GEOMSTREAM_FILE_FIXUP_TABLE_OFFSET;
    CheckFixups(r);

    // The payload begins at the first 32-byte address after the table, wherever the image lies.
    const uintptr_t tableAddr = uintptr_t(r.image) + uintptr_t(tableEnd);
    // Rounds the address up and then takes the image's start off again to get an offset. With the
    // image on a 32-byte address and 5 fix-ups, the table ends at 48, the payload starts at 64 and
    // its entries at 68.
    const uint64_t payload = (tableAddr + GEOMSTREAM_FILE_PAYLOAD_ALIGN - 1) / GEOMSTREAM_FILE_PAYLOAD_ALIGN *
                                 GEOMSTREAM_FILE_PAYLOAD_ALIGN -
                             uintptr_t(r.image);
    r.Inside(payload, 4, GEOMSTREAM_FILE_PAYLOAD);
    const uint32_t count = BE32(r.image + payload);
    r.Inside(payload + 4, uint64_t(count) * GEOMSTREAM_FILE_ENTRY_BYTES, GEOMSTREAM_FILE_PAYLOAD);

    // The entry array is taken first and so stays contiguous; the records of each surface follow
    // it. A count of zero gives an accepted, empty group.
    GeomStreamSurfTableEntry* entries = r.Take<GeomStreamSurfTableEntry>(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint32_t e = uint32_t(payload) + 4 + i * GEOMSTREAM_FILE_ENTRY_BYTES;
        const uint32_t surfIndex = BE32(r.image + e);
        // Has to come before the numPools callback, which is asked only about indices the owner
        // has.
        if (surfIndex >= limits.surfCount)
            Refuse(GEOMSTREAM_FILE_SURF_INDEX);
        entries[i].surfIndex = surfIndex;
        entries[i].pools = ParsePools(r, e + 4, limits.numPools(limits.owner, surfIndex), limits.boneCount);
        entries[i].vtxDef = ParseVtxDef(r, e + 8);
    }
    out->count = count;
    out->entries = entries;
    out->sideUsed = r.sideUsed;
}
} // namespace

const char* R_GeomStreamFileErrorText(GeomStreamFileError error)
{
    // The value indexes the text table directly, so anything outside the enum's range is answered
    // here first.
    if (error < 0 || error >= GEOMSTREAM_FILE_ERROR_COUNT)
        return "unknown";
    return s_errorTexts[error];
}

GeomStreamFileError R_GeomStreamParseFile(const uint8_t* image, uint32_t imageSize,
                                          const GeomStreamSurfLimits& limits, uint8_t* side,
                                          uint32_t sideSize, GeomStreamParsedGroup* out)
{
    *out = {};
    Reader r{image, imageSize, nullptr, 0, side, sideSize, 0};
    try
    {
        // Parse fills in *out only after its last entry has passed. A refusal may still leave
        // half-built records in the side area, but no result refers to them.
        Parse(r, limits, out);
    }
    catch (const Refusal& refusal)
    {
        *out = {};
        return refusal.error;
    }
    return GEOMSTREAM_FILE_OK;
}
