// The check of a skin pool's command stream, made once when its model is loaded: the stream is walked as
// its kernel would run it, and every index, count and pointer advance is held to the data the pool has,
// its output and the 4 KB buffers. A pool that passes makes its kernel read and write only inside them.
#include "database/db_local.h"
#include "vrx/vrx_skin.h"
#include "vrx/vrx_skin_local.h"

using namespace vrxskin;

namespace
{
// A fault ends the walk at once; its text says what was wrong.
struct Fault
{
    // Points at a string literal, because vrxSkinPoolFault returns it after the exception is gone.
    const char* text;
};

// Keeps the cursors into commands, source and weights that a kernel would advance. Each method
// tests a step before taking it, so a cursor never passes its extent and the subtractions below
// can't wrap.
class Walk
{
  public:
    Walk(const vrxSkinPool* skinPool, int NBones, const vrxSkinPoolExtent& extent)
        : pool(skinPool), nbones(NBones), ext(extent)
    {
    }

    uint16_t Word()
    {
        // A null list counts as already exhausted, whatever CmdWords says.
        if (pos >= ext.CmdWords || !pool->CmdList)
            throw Fault{"skin command stream runs past its end"};
        return pool->CmdList[pos++];
    }
    void Bone(uint32_t index) const
    {
        if (int64_t(index) >= int64_t(nbones))
            throw Fault{"skin bone index out of range"};
    }
    // Source bytes taken from the start of the stream on.
    void Source(uint64_t bytes)
    {
        // Compares with what is left rather than adding first, so a large request can't overflow
        // past the test.
        if (bytes > ext.SourceBytes - src)
            throw Fault{"skin source read past its end"};
        src += bytes;
    }
    // Weight bytes taken; the records they hold are at the returned offset.
    uint64_t Weights(uint64_t bytes)
    {
        // Null Weights is accepted as long as nothing is taken from it.
        if (bytes > ext.WeightBytes - wgt || (bytes && !pool->Weights))
            throw Fault{"skin weights read past their end"};
        const uint64_t at = wgt;
        wgt += bytes;
        return at;
    }
    // The output vertices named by n 4-byte records at offset at (index in bytes 2-3).
    void Indices(uint64_t at, uint32_t n) const
    {
        // Reads the weight data itself, so the records must first have been claimed through
        // Weights, whose return value is the offset to pass.
        for (uint32_t i = 0; i < n; ++i)
            if (LoadU16(pool->Weights + at + 4 * i + 2) >= pool->NVerts)
                throw Fault{"skin destination index out of range"};
    }

    const vrxSkinPool* pool;
    int nbones;
    vrxSkinPoolExtent ext;
    uint32_t pos = 0;
    uint64_t src = 0;
    uint64_t wgt = 0;
};

// Follows the same grammar as SimpleSkin, so a change to the op layout in one needs the same
// change in the other.
void WalkSimple(Walk& w)
{
    const vrxSkinPool* pool = w.pool;
    uint64_t out = 0; // vertices written in order
    // Only ops 1 and 2 write in order and count here; ops 3 and 4 name their vertices and are
    // checked by index instead.
    auto output = [&](uint32_t n)
    {
        if (out + n > pool->NVerts)
            throw Fault{"skin output written past its end"};
        out += n;
    };
    for (uint16_t op = w.Word(); op != 0; op = w.Word())
    {
        const uint16_t count = w.Word();
        // An unknown op has a count but no entries, so the very next word is taken as an op, just
        // as SimpleSkin does.
        if (op < 1 || op > 4)
            continue;
        for (uint32_t c = 0; c < count; ++c)
        {
            const uint16_t a = w.Word();
            if (op == 2)
            {
                const uint16_t n = w.Word();
                w.Bone(a >> 8);
                w.Bone(a & 0xFF);
                w.Source(24ull * n);
                output(n);
                w.Weights(2ull * n);
                continue;
            }
            const uint32_t n = a & 0xFF;
            w.Bone(a >> 8);
            w.Source(24ull * n);
            if (op == 1)
                output(n);
            else
                w.Indices(w.Weights(4ull * n), n);
        }
    }
}

void WalkFallback(Walk& w)
{
    const vrxSkinPool* pool = w.pool;
    // Commands are 5 bytes each in 16-bit words: 3 vertices need 15 bytes, so 8 words pass and 7
    // fail. The 64-bit products keep a large vertex count from wrapping.
    if (5ull * pool->NVerts > 2ull * w.ext.CmdWords || (pool->NVerts && !pool->CmdList))
        throw Fault{"skin command stream runs past its end"};
    w.Source(24ull * pool->NVerts);
    w.Weights(4ull * pool->NVerts);
    for (uint32_t v = 0; v < pool->NVerts; ++v)
    {
        const uint8_t count = CmdByte(pool->CmdList, 5 * v);
        // Besides matching the four weights per vertex, this keeps the bone loop inside the
        // vertex's own 5-byte command.
        if (count > 4)
            throw Fault{"skin influence count above four"};
        for (uint32_t i = 0; i < count; ++i)
            w.Bone(CmdByte(pool->CmdList, 5 * v + 1 + i));
    }
}

void WalkFast(Walk& w, uint32_t size)
{
    const vrxSkinPool* pool = w.pool;
    // Rounded the same way as the allocation in vrxSkinSection, since output leaves in whole
    // blocks and the last may cover padding: 10 vertices of 12 bytes make 120, allowing 128.
    const uint64_t outBytes = (uint64_t(pool->NVerts) * size + 31) & ~31ull;
    uint64_t out = 0; // bytes stored
    uint64_t wp = 0;  // offset in the working buffer
    auto vertices = [&](uint32_t n)
    {
        // Vertices add up across commands until op 13 rewinds the buffer. At 24 bytes each, 170
        // fit in 4 KB and one more is refused.
        if (wp + uint64_t(n) * size > BUFFER_BYTES)
            throw Fault{"skin vertices run past their 4 KB buffer"};
        wp += uint64_t(n) * size;
    };
    auto blocks = [&](uint16_t n)
    {
        // Zero is refused as well as too many, so each transfer moves at least one block.
        if (n < 1 || n > MAX_DMA_BLOCKS)
            throw Fault{"skin DMA block count out of range"};
        return uint64_t(n) * BLOCK_BYTES;
    };
    for (uint16_t op = w.Word(); op != 10; op = w.Word())
    {
        switch (op)
        {
        case 2:
        case 3:
            // Only the low byte names the bone here; the high byte is ignored.
            w.Bone(w.Word() & 0xFF);
            break;
        case 4:
        case 5:
            vertices(w.Word());
            break;
        case 6:
        case 14:
        {
            const uint16_t n = w.Word();
            vertices(n);
            w.Weights(2ull * n);
            break;
        }
        case 7:
        case 8:
        case 9:
        {
            const uint16_t n = w.Word();
            vertices(n);
            // The vertices are charged to the working buffer above, and the records' indices are
            // also held to NVerts.
            w.Indices(w.Weights(4ull * n), n);
            break;
        }
        case 11:
            w.Source(blocks(w.Word()));
            break;
        case 12:
        {
            const uint64_t bytes = blocks(w.Word());
            // out never exceeds outBytes, so the remainder can't wrap.
            if (bytes > outBytes - out)
                throw Fault{"skin output written past its end"};
            out += bytes;
            break;
        }
        case 13:
            wp = 0;
            break;
        case 15:
            // The operand is consumed without a test, only to keep the walk in step with the
            // stream.
            w.Word();
            break;
        // Every op not listed, 0 and 1 included, takes one word with a bone in each byte.
        default:
        {
            const uint16_t a = w.Word();
            w.Bone(a >> 8);
            w.Bone(a & 0xFF);
            break;
        }
        }
    }
}

bool IsSixteenBit(uint8_t type)
{
    return type == VRX_QUANT_U16 || type == VRX_QUANT_S16;
}
} // namespace

const char* vrxSkinPoolFault(const vrxSkinPool* pool, int NBones, const vrxVtxInfo* info,
                             const vrxSkinPoolExtent& ext)
{
    if (!vrxIsSkinPoolType(pool->Type))
        return "not a skin pool";
    // With null info only 255 passes. Another skin pool is refused as a target because
    // vrxSkinSection writes the destination through its vertex member.
    if (pool->DstPool != 255 &&
        (!info || pool->DstPool >= info->NPools || vrxIsSkinPoolType(info->Pools[pool->DstPool].Type)))
        return "skin destination pool out of range";
    const vrxGQR q = vrxGQRFromWord(pool->PosGQR);
    const bool n8 = pool->Type == 4 && (pool->PosGQR & 7) == VRX_QUANT_S8;
    // The low bits of PosGQR give only the store type, so the load type is tested separately. A
    // type 6 pool with 0x00070007 passes, being signed 16-bit both ways; with 0x00040007 it fails
    // on its byte load.
    if ((n8 && vrxQuantBytes(q.Load.Type) != 1) ||
        (pool->Type == 6 && !(IsSixteenBit(q.Load.Type) && IsSixteenBit(q.Store.Type))))
        return "skin quantisation does not fit the vertex format";
    try
    {
        Walk w(pool, NBones, ext);
        // The same split as in vrxSkinSection, so the stream is walked under the grammar of the
        // kernel that will run it.
        if (pool->Type == 3)
            WalkFallback(w);
        else if (pool->Type == 5 || pool->Type == 6 || (pool->Type == 4 && (pool->PosGQR == 0 || n8)))
            WalkFast(w, vrxSkinOutputLayout(pool->Type, pool->PosGQR).Size);
        else
            WalkSimple(w);
    }
    catch (const Fault& f)
    {
        return f.text;
    }
    return nullptr;
}

void vrxCheckSkinPool(const vrxSkinPool* pool, int NBones, const vrxVtxInfo* info,
                      const vrxSkinPoolExtent& ext)
{
    if (const char* fault = vrxSkinPoolFault(pool, NBones, info, ext))
        DB_CorruptZone(fault);
}
