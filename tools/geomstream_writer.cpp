// The group file writer: lays the records out after the payload, then prefixes the fix-up table, whose
// size decides where the payload (and so every offset) begins.
#include "tools/geomstream_writer.h"

#include "database/db_gfx.h"
#include "render/r_geomstream_file.h"
#include "vrx/vrx_pool.h"
#include "vrx/vrx_section.h"
#include "vrx/vrx_vtx.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <stdexcept>

namespace
{
// The body: everything from the payload on, with offsets relative to the payload's start (a 32-byte
// boundary), and the pointer fields to list as fix-ups.
struct Body
{
    // Grows as records are added, so everything here refers to it by offset; a raw pointer into it
    // would dangle after the next Reserve.
    std::vector<uint8_t> bytes;
    std::vector<std::pair<uint32_t, uint32_t>> pointers; // {location, target}, both body-relative

    // Rounds the end up to align and appends count zero bytes there, returning their offset. With
    // 70 bytes held and an align of 32, (70 + 31) / 32 * 32 gives 96. A count of 0 only pads, and
    // the offset returned is then where the next block will start.
    uint32_t Reserve(size_t count, uint32_t align)
    {
        size_t at = (bytes.size() + align - 1) / align * align;
        if (at + count > 0x7FFFFFFFu)
            throw std::invalid_argument("geometry stream group past 2 GB");
        bytes.resize(at + count, 0);
        return uint32_t(at);
    }
    // The U8, U16 and U32 setters overwrite bytes that a Reserve has already made and do no bounds
    // check. U8 and U16 keep just the low bits of v.
    void U8(uint32_t at, uint32_t v) { bytes[at] = uint8_t(v); }
    void U16(uint32_t at, uint32_t v)
    {
        bytes[at] = uint8_t(v >> 8);
        bytes[at + 1] = uint8_t(v);
    }
    void U32(uint32_t at, uint32_t v)
    {
        // Most significant byte first whatever the host's order: 0x01020304 is stored as 01 02 03
        // 04.
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = uint8_t(v >> (24 - 8 * i));
    }
    // A null target stays 0 and is not listed.
    void Pointer(uint32_t at, bool present, uint32_t target)
    {
        // Only the pair is noted here. The field's bytes stay zero until GeomStream_WriteGroupFile
        // knows where the payload starts and patches them.
        if (present)
            pointers.push_back({at, target});
    }
    // Copies the bytes as they are, with no swapping, so multi-byte values in data must already be
    // in the file's byte order.
    uint32_t Array(const void* data, size_t count, uint32_t align)
    {
        const uint32_t at = Reserve(count, align);
        if (count)
            std::copy_n((const uint8_t*)data, count, bytes.begin() + at);
        return at;
    }
};

// Where a vertex array landed in the body, so components pointing into it can be placed.
struct PlacedArray
{
    // The array's address in the source geometry, kept for comparing against component bases; the
    // bytes written are the copy at offset at.
    const uint8_t* data;
    uint64_t bytes;
    uint32_t at;
};

// Translates a source address into the body offset of its copy. For an array placed at 96, a base
// 12 bytes into it gives 108. The range is half-open, so an address just past the end does not
// match, and the first array that contains the address wins.
uint32_t PlacedOffset(const std::vector<PlacedArray>& placed, const void* base)
{
    const uint8_t* p = (const uint8_t*)base;
    for (const PlacedArray& a : placed)
        if (p >= a.data && uint64_t(p - a.data) < a.bytes)
            return a.at + uint32_t(p - a.data);
    throw std::invalid_argument("vertex component array outside its surface's vertex pools");
}

// The data arrays are 32-byte aligned: the pipe fetches display lists and vertex arrays in 32-byte lines.
constexpr uint32_t DATA_ALIGN = 32;

// Fills the pool records already reserved at poolsAt and appends their data after them. It must
// run before WriteVtxDef for the same surface, since placed is what lets components find their
// copied arrays.
void WritePools(Body& body, const GfxWiiSurface& ws, uint32_t poolsAt, std::vector<PlacedArray>& placed)
{
    for (int i = 0; i < ws.numPools; ++i)
    {
        const uint32_t at = poolsAt + uint32_t(i) * GEOMSTREAM_STORED_POOL_BYTES;
        const GfxPool& pool = ws.pools[i];
        body.U16(at, pool.Type);
        if (pool.Type == GFX_POOL_TYPE_VERTEX)
        {
            const GfxVertexPool& v = pool.vertex;
            body.U16(at + 2, v.NVerts);
            body.U16(at + 4, v.Ofs);
            body.U8(at + 6, v.Stride);
            body.U8(at + 7, v.NComps);
            for (int c = 0; c < 8; ++c)
                body.U16(at + 8 + 2 * uint32_t(c), v.Comps[c]);
            // The array's whole size, stride included: 4 vertices of 40 bytes take 160.
            // PlacedOffset uses the same figure as the limit for component bases.
            const uint64_t bytes = uint64_t(v.NVerts) * v.Stride;
            if (v.Base)
            {
                const uint32_t data = body.Array(v.Base, bytes, DATA_ALIGN);
                placed.push_back({(const uint8_t*)v.Base, bytes, data});
                body.Pointer(at + 28, true, data);
            }
            continue;
        }
        // Any type other than the vertex one takes this layout, which gives the same record
        // offsets other meanings.
        const GfxSkinPool& s = pool.skin;
        body.U16(at + 2, s.NVerts);
        body.U32(at + 16, s.PosGQR);
        body.U32(at + 20, s.WgtGQR);
        body.U16(at + 24, s.NWeights);
        body.U8(at + 26, s.DstPool);
        body.U32(at + 28, s.TotalVerts);
        if (s.PosNorm)
            body.Pointer(at + 4, true,
                         body.Array(s.PosNorm, size_t(DB_GfxSkinPoolSourceCount(&s)), DATA_ALIGN));
        if (s.Weights)
            body.Pointer(at + 8, true, body.Array(s.Weights, 2u * s.NWeights, DATA_ALIGN));
        if (s.CmdList)
        {
            // Each command block is 32 words of 16 bits, so a DstPool of 3 means 96 words, or 192
            // bytes.
            const uint32_t words = 32u * s.DstPool;
            const uint32_t cmd = body.Reserve(2u * words, DATA_ALIGN);
            // Written word by word rather than through Array, because the list is read as 16-bit
            // values in host order and has to come out big-endian.
            for (uint32_t w = 0; w < words; ++w)
                body.U16(cmd + 2 * w, s.CmdList[w]);
            body.Pointer(at + 12, true, cmd);
        }
    }
}

// Fills the definition record reserved at at. The fields at 36, 40 and 44 are the pointers to
// components, update batches and display list; each stays 0 when its array is null or its count is
// zero, though the count itself is still stored.
void WriteVtxDef(Body& body, const vrxVtxDef& d, uint32_t at, const std::vector<PlacedArray>& placed)
{
    body.U32(at + 0, d.fmtidx);
    body.U32(at + 4, d.VatA);
    body.U32(at + 8, d.VatB);
    body.U32(at + 12, d.VatC);
    body.U32(at + 16, d.MaskA);
    body.U32(at + 20, d.MaskB);
    body.U32(at + 24, d.MaskC);
    body.U16(at + 28, d.NBatches);
    body.U16(at + 30, d.NComponents);
    body.U32(at + 32, d.invtxspec);
    body.U32(at + 48, d.DLSize);
    body.U32(at + 52, d.VCD.vcd_lo);
    body.U32(at + 56, d.VCD.vcd_hi);
    body.U32(at + 60, d.nTriangles);
    if (d.Components && d.NComponents)
    {
        const uint32_t comps = body.Reserve(size_t(d.NComponents) * GEOMSTREAM_STORED_COMPONENT_BYTES, 4);
        body.Pointer(at + 36, true, comps);
        for (uint32_t c = 0; c < d.NComponents; ++c)
        {
            const vrxComponent& comp = d.Components[c];
            const uint32_t ca = comps + c * GEOMSTREAM_STORED_COMPONENT_BYTES;
            body.U8(ca, comp.Attr);
            body.U8(ca + 1, comp.Ofs);
            body.U16(ca + 2, comp.Stride);
            // A null base must skip the lookup, as PlacedOffset would throw for it.
            if (comp.Base)
                body.Pointer(ca + 4, true, PlacedOffset(placed, comp.Base));
        }
    }
    if (d.Updates && d.NBatches)
    {
        // The whole batch table is reserved before any batch's updates, so the records stay
        // contiguous and the update arrays land behind them.
        const uint32_t batches = body.Reserve(size_t(d.NBatches) * GEOMSTREAM_STORED_UPDATE_BATCH_BYTES, 4);
        body.Pointer(at + 40, true, batches);
        for (uint32_t b = 0; b < d.NBatches; ++b)
        {
            const vrxUpdateBatch& batch = d.Updates[b];
            const uint32_t ba = batches + b * GEOMSTREAM_STORED_UPDATE_BATCH_BYTES;
            body.U32(ba, batch.NUpdates);
            // An empty batch keeps its record, with its count stored and a null pointer.
            if (!batch.Updates || !batch.NUpdates)
                continue;
            const uint32_t ups = body.Reserve(size_t(batch.NUpdates) * GEOMSTREAM_STORED_UPDATE_BYTES, 4);
            body.Pointer(ba + 4, true, ups);
            for (uint32_t u = 0; u < batch.NUpdates; ++u)
            {
                body.U8(ups + 4 * u, batch.Updates[u].Index);
                body.U8(ups + 4 * u + 1, batch.Updates[u].pad);
                body.U16(ups + 4 * u + 2, batch.Updates[u].Offset);
            }
        }
    }
    if (d.DisplayList && d.DLSize)
        body.Pointer(at + 44, true, body.Array(d.DisplayList, d.DLSize, DATA_ALIGN));
}
} // namespace

std::vector<uint8_t> GeomStream_WriteGroupFile(const std::vector<GeomStreamWriterSurface>& surfaces)
{
    Body body;
    // The first reservation in an empty body, so the surface count sits at the very start of the
    // payload with the entries right behind it.
    const uint32_t entries = body.Reserve(4 + surfaces.size() * GEOMSTREAM_FILE_ENTRY_BYTES, 4);
    body.U32(entries, uint32_t(surfaces.size()));
    for (size_t i = 0; i < surfaces.size(); ++i)
    {
        const GfxWiiSurface& ws = *surfaces[i].surf;
        if (!ws.vtxDef)
            throw std::invalid_argument("streamed surface without a vertex definition");
        if (ws.numPools < 0 || (ws.numPools && !ws.pools))
            throw std::invalid_argument("streamed surface without its pools");
        const uint32_t e = entries + 4 + uint32_t(i) * GEOMSTREAM_FILE_ENTRY_BYTES;
        body.U32(e, surfaces[i].surfIndex);
        // With no pools this reserves nothing and returns the same offset as the definition below,
        // which is why the pools pointer is marked absent in that case.
        const uint32_t pools = body.Reserve(size_t(ws.numPools) * GEOMSTREAM_STORED_POOL_BYTES, 4);
        const uint32_t def = body.Reserve(GEOMSTREAM_STORED_VTXDEF_BYTES, 4);
        body.Pointer(e + 4, ws.numPools > 0, pools);
        body.Pointer(e + 8, true, def);
        // Fresh for each surface, so a component cannot resolve into another surface's pools.
        std::vector<PlacedArray> placed;
        WritePools(body, ws, pools, placed);
        WriteVtxDef(body, *ws.vtxDef, def, placed);
    }
    // Adds no data, only the zero padding that brings the end to the file's size alignment.
    body.Reserve(0, GEOMSTREAM_FILE_SIZE_ALIGN);

    // Pairs compare by location first, so the fix-up table lists the pointer fields in ascending
    // file order.
    std::sort(body.pointers.begin(), body.pointers.end());
    const uint64_t tableEnd =
        GEOMSTREAM_FILE_FIXUP_TABLE_OFFSET + uint64_t(body.pointers.size()) * GEOMSTREAM_FILE_FIXUP_BYTES;
    // Rounds up to the payload alignment: with 32, a table ending at 100 puts the payload at 128,
    // and one ending at 128 leaves it there. Starting on that boundary keeps the alignments chosen
    // relative to the body true in the file.
    const uint32_t payload = uint32_t((tableEnd + GEOMSTREAM_FILE_PAYLOAD_ALIGN - 1) /
                                      GEOMSTREAM_FILE_PAYLOAD_ALIGN * GEOMSTREAM_FILE_PAYLOAD_ALIGN);
    // Checked before the loop below adds payload to body offsets in 32 bits, so those sums cannot
    // wrap.
    if (uint64_t(payload) + body.bytes.size() > 0xFFFFFFFFu)
        throw std::invalid_argument("geometry stream group past 4 GB");

    // A second Body serves as the header buffer for its big-endian setters; its own pointer list
    // stays empty.
    Body file;
    file.Reserve(payload, 4);
    file.U32(GEOMSTREAM_FILE_FIXUP_COUNT_OFFSET, uint32_t(body.pointers.size()));
    for (size_t i = 0; i < body.pointers.size(); ++i)
    {
        // Both ends move from body-relative to file offsets. With the payload at 128, a field at
        // 36 that points to 96 is listed as 164 and 224.
        const uint32_t loc = payload + body.pointers[i].first;
        const uint32_t target = payload + body.pointers[i].second;
        const uint32_t at = GEOMSTREAM_FILE_FIXUP_TABLE_OFFSET + uint32_t(i) * GEOMSTREAM_FILE_FIXUP_BYTES;
        file.U32(at, loc);
        file.U32(at + 4, target);
        // The pointer field itself carries its target's file offset too.
        body.U32(body.pointers[i].first, target);
    }
    // The body is appended only after the loop has patched its pointer fields. The header is
    // exactly payload bytes long, so the body lands at the offset the table assumes.
    file.bytes.insert(file.bytes.end(), body.bytes.begin(), body.bytes.end());
    return file.bytes;
}

bool GeomStream_WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    // The deleter closes the file on every return path and is not called when fopen gave null.
    // Opening with "wb" empties an existing file, so a failed write does not leave the old
    // contents behind.
    std::unique_ptr<FILE, int (*)(FILE*)> f(fopen(path.c_str(), "wb"), fclose);
    if (!f)
        return false;
    // Flushing here brings out errors on data still in the stdio buffer, such as a full disk,
    // while they can still be returned.
    return fwrite(bytes.data(), 1, bytes.size(), f.get()) == bytes.size() && fflush(f.get()) == 0;
}
