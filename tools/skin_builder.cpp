// Builds skin pools and their command streams.
#include "tools/skin_builder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <numeric>
#include <stdexcept>
#include <utility>

namespace
{
// The most bytes of vertices a chunk of the fast stream holds, and the unit its transfers are
// counted in.
constexpr uint32_t BUFFER = 4096;
constexpr uint32_t BLOCK = 32;

// Writes the float's bits high byte first whatever the host's byte order: 1.0 becomes 3F 80 00 00.
// The four bytes at the offset must already exist.
void PutF(std::vector<uint8_t>& out, size_t at, float f)
{
    uint32_t u;
    memcpy(&u, &f, 4);
    for (int i = 0; i < 4; ++i)
        out[at + i] = uint8_t(u >> (24 - 8 * i));
}

// A number as the load half of the register reads it back.
void PutQ(std::vector<uint8_t>& out, size_t at, const vrxQuantConv& load, float v)
{
    // The converter takes its type and scale from the load half, since the source is read through
    // that half; ldexp gives the factor 2^Scale, 256 for a scale of 8.
    vrxQuantConv c{load.Type, load.Scale, std::ldexp(1.0f, load.Scale)};
    vrxQuantStore(c, v, &out[at]);
}

// Writes one vertex in the pool's source layout, in one of three forms: quantised position and
// normal (type 6), float position with a quantised normal, or floats throughout, where type 5 adds
// binormal and tangent for 48 bytes in all.
void PutVertex(std::vector<uint8_t>& out, size_t at, const SkinVertex& v, uint16_t type, uint32_t gqr)
{
    const vrxGQR q = vrxGQRFromWord(gqr);
    const vrxSkinLayout layout = vrxSkinOutputLayout(type, gqr);
    const bool quantised = SkinPoolIsFast(type, gqr) && (type == 6 || layout.Size == 16);
    if (type == 6)
    {
        const uint32_t e = vrxQuantBytes(q.Load.Type);
        // The normal starts at byte 6, right after three 16-bit position numbers; BuildSkinPool
        // has refused other widths for this type.
        for (int i = 0; i < 3; ++i)
            PutQ(out, at + e * i, q.Load, v.pos[i]), PutQ(out, at + 6 + e * i, q.Load, v.nrm[i]);
        return;
    }
    for (int i = 0; i < 3; ++i)
        PutF(out, at + 4 * i, v.pos[i]);
    if (quantised)
    {
        for (int i = 0; i < 3; ++i)
            PutQ(out, at + 12 + vrxQuantBytes(q.Load.Type) * i, q.Load, v.nrm[i]);
        return;
    }
    for (int i = 0; i < 3; ++i)
        PutF(out, at + 12 + 4 * i, v.nrm[i]);
    if (type == 5)
        for (int i = 0; i < 3; ++i)
            PutF(out, at + 24 + 4 * i, v.binormal[i]), PutF(out, at + 36 + 4 * i, v.tangent[i]);
}

// A weight record of four bytes: two weight bytes, then the vertex number high byte first, so
// vertex 300 ends in 01 2C. The vertex limit in the Builder constructor makes the number fit.
void PutRecord(std::vector<uint8_t>& w, uint8_t b0, uint8_t b1, uint32_t index)
{
    w.push_back(b0);
    w.push_back(b1);
    w.push_back(uint8_t(index >> 8));
    w.push_back(uint8_t(index));
}

// Writes a pool's source, weights and commands side by side, in one of three stream forms. An
// instance serves for one call of Fallback, Simple or Fast, because the calls append and the
// register state carries on. It holds references, so the vertices and the pool must outlive it.
class Builder
{
  public:
    Builder(const std::vector<SkinVertex>& verts, SkinBuiltPool& pool) : v(verts), p(pool)
    {
        for (const SkinVertex& x : v)
            if (x.nbones < 1 || x.nbones > 4)
                throw std::invalid_argument("a skin vertex has one to four bones");
        if (v.size() > 65535)
            throw std::invalid_argument("a skin pool has at most 65535 vertices");
        // Type and PosGQR must already be set in the pool, because the vertex size follows from
        // them.
        size = vrxSkinOutputLayout(p.Type, p.PosGQR).Size;
    }

    // Appends one vertex to the source. The same vertex may be appended again later, once for each
    // further pass that adds bones to it.
    void Source(uint32_t vertex)
    {
        size_t at = p.Source.size();
        p.Source.resize(at + size);
        PutVertex(p.Source, at, v[vertex], p.Type, p.PosGQR);
    }
    // Rounds the source up to whole 32-byte blocks with zero bytes: 120 bytes become 128.
    void PadSource() { p.Source.resize((p.Source.size() + BLOCK - 1) / BLOCK * BLOCK); }

    // Per-vertex commands: an influence count and four bone indices, bytes packed into the words high
    // byte first; a vertex with one bone gives it twice at half weight.
    void Fallback()
    {
        std::vector<uint8_t> bytes;
        for (uint32_t i = 0; i < v.size(); ++i)
        {
            const SkinVertex& x = v[i];
            Source(i);
            uint8_t bones[4] = {}, weights[4] = {};
            int count = x.nbones;
            for (int k = 0; k < count; ++k)
                bones[k] = x.bone[k], weights[k] = x.weight[k];
            // 128 + 128 stands for the full weight of 256, which one weight byte could not hold.
            if (count == 1)
                count = 2, bones[1] = bones[0], weights[0] = weights[1] = 128;
            bytes.push_back(uint8_t(count));
            bytes.insert(bytes.end(), bones, bones + 4);
            p.Weights.insert(p.Weights.end(), weights, weights + 4);
        }
        PadSource();
        // Five bytes a vertex leave an odd total for an odd number of vertices; the last word then
        // has 0 as its low byte. Three vertices give 15 bytes and 8 words.
        for (size_t k = 0; k < bytes.size(); k += 2)
            p.Commands.push_back(uint16_t(bytes[k] << 8 | (k + 1 < bytes.size() ? bytes[k + 1] : 0)));
    }

    // Runs of consecutive vertices with one bone (op 1) or the same first two bones (op 2), written in
    // order; the third bones then add in through op 3 and the fourth through op 4, grouped by bone.
    void Simple()
    {
        std::vector<uint16_t>& c = p.Commands;
        uint32_t i = 0;
        while (i < v.size())
        {
            const bool single = v[i].nbones == 1;
            const uint16_t op = single ? 1 : 2;
            c.push_back(op);
            // The run count is not known yet, so its place is kept as an index, which stays good
            // when the vector grows, and is raised as runs are written.
            const size_t countAt = c.size();
            c.push_back(0);
            // The run count is a 16-bit word; when it is full, the outer loop opens a new op.
            while (i < v.size() && (v[i].nbones == 1) == single && c[countAt] < 65535)
            {
                uint32_t n = 0;
                // A one-bone run shares its word with the bone, which leaves 8 bits for the
                // length; a two-bone run has a word for it. 300 vertices on bone 7 become 07FF and
                // 072D, runs of 255 and 45.
                const uint32_t limit = single ? 255 : 65535;
                while (i + n < v.size() && n < limit && SameRun(i, i + n, single))
                    ++n;
                // A one-bone run writes no weights; a two-bone run writes two bytes a vertex, in
                // the order of the source.
                for (uint32_t k = 0; k < n; ++k)
                {
                    Source(i + k);
                    if (!single)
                        p.Weights.push_back(v[i + k].weight[0]), p.Weights.push_back(v[i + k].weight[1]);
                }
                if (single)
                    c.push_back(uint16_t(v[i].bone[0] << 8 | n));
                else
                    c.push_back(uint16_t(v[i].bone[0] << 8 | v[i].bone[1])), c.push_back(uint16_t(n));
                ++c[countAt];
                i += n;
            }
        }
        for (int slot = 2; slot < 4; ++slot)
        {
            std::map<uint8_t, std::vector<uint32_t>> byBone;
            // Slot 2 takes the vertices with three or four bones, slot 3 those with four. The map
            // puts the bones in rising order and keeps vertex order within a bone.
            for (uint32_t k = 0; k < v.size(); ++k)
                if (v[k].nbones > slot)
                    byBone[v[k].bone[slot]].push_back(k);
            if (byBone.empty())
                continue;
            c.push_back(uint16_t(slot == 2 ? 3 : 4));
            const size_t countAt = c.size();
            c.push_back(0);
            for (auto& [bone, list] : byBone)
                for (size_t at = 0; at < list.size(); at += 255)
                {
                    // The length shares a word with the bone here too, so a list of 600 vertices
                    // splits into 255, 255 and 90.
                    const uint32_t n = uint32_t(std::min<size_t>(255, list.size() - at));
                    for (uint32_t k = 0; k < n; ++k)
                    {
                        const uint32_t vertex = list[at + k];
                        Source(vertex);
                        // These vertices are out of order, so each record names the vertex it adds
                        // to. The weight is in the first byte, unlike the records of Extra.
                        PutRecord(p.Weights, v[vertex].weight[slot], 0, vertex);
                    }
                    c.push_back(uint16_t(bone << 8 | n));
                    ++c[countAt];
                }
        }
        // The stream ends with a 0 word, which is all there is for a pool without vertices.
        c.push_back(0);
        PadSource();
    }

    // Chunks of whole 32-byte blocks that fill a buffer: first the vertices in order, transformed in
    // place and stored; then copies of the vertices with more than two bones, whose further bones add
    // into the stored output.
    void Fast()
    {
        // The fewest vertices that fill whole blocks: for 24 bytes the common multiple is 96, so 4
        // vertices. A buffer has room for 170, cut down to 168, which is 4032 bytes or 126 blocks.
        // Each full chunk thus ends on a block boundary and the next one starts there.
        const uint32_t group = std::lcm(size, BLOCK) / size;
        const uint32_t perBuffer = BUFFER / size / group * group;
        struct Chunk
        {
            bool primary;
            uint32_t first, count; // vertices, or extra items
            uint32_t srcOffset;
        };
        std::vector<Chunk> chunks;
        for (uint32_t i = 0; i < v.size(); i += perBuffer)
            chunks.push_back({true, i, std::min<uint32_t>(perBuffer, uint32_t(v.size()) - i), i * size});
        for (uint32_t i = 0; i < v.size(); ++i)
            Source(i);
        // The further copies must begin on a block boundary of their own, so the last primary
        // chunk is padded before they follow.
        PadSource();
        // Further bones, grouped by the bones they load.
        for (uint32_t i = 0; i < v.size(); ++i)
            if (v[i].nbones > 2)
                extras.push_back(i);
        // Sorting by key brings vertices with the same further bones together, so that Extra can
        // cover them with one load and one op. The sort is stable, so equal keys stay in vertex
        // order.
        std::stable_sort(extras.begin(), extras.end(),
                         [&](uint32_t x, uint32_t y) { return ExtraKey(x) < ExtraKey(y); });
        const uint32_t extraStart = uint32_t(p.Source.size());
        for (uint32_t i = 0; i < extras.size(); i += perBuffer)
            chunks.push_back({false, i, std::min<uint32_t>(perBuffer, uint32_t(extras.size()) - i),
                              extraStart + i * size});
        for (uint32_t vertex : extras)
            Source(vertex);
        PadSource();

        std::vector<uint16_t>& c = p.Commands;
        // Rounds up, to take in the padding after a short last chunk: 5 vertices of 24 bytes are
        // 120 bytes, 4 blocks.
        auto blocks = [&](const Chunk& k) { return uint16_t((k.count * size + BLOCK - 1) / BLOCK); };
        // Op 11 gives the size of a chunk to fetch. The first two are asked for ahead, and the
        // loop then asks for chunk k + 2 while it works on chunk k, so the fetches run in chunk
        // order, ahead of the work.
        for (size_t k = 0; k < 2 && k < chunks.size(); ++k)
            c.push_back(11), c.push_back(blocks(chunks[k]));
        for (size_t k = 0; k < chunks.size(); ++k)
        {
            c.push_back(15), c.push_back(0);
            if (k + 2 < chunks.size())
                c.push_back(11), c.push_back(blocks(chunks[k + 2]));
            if (chunks[k].primary)
                Primary(chunks[k].first, chunks[k].count);
            else
                Extra(chunks[k].first, chunks[k].count);
            // Only primary chunks are stored. An extra chunk is a second copy of vertices whose
            // output is already there, and storing it would overwrite that output. All primary
            // chunks come first in the list, so the output exists before anything adds to it.
            if (chunks[k].primary)
                c.push_back(12), c.push_back(blocks(chunks[k]));
            c.push_back(13);
        }
        c.push_back(10);
    }

  private:
    // Tells whether a vertex can share a run with the run's first one. Vertices of two, three and
    // four bones count alike, since only the first two bones matter here. A vertex always matches
    // itself if single fits it, so runs are never empty.
    bool SameRun(uint32_t first, uint32_t other, bool single) const
    {
        if ((v[other].nbones == 1) != single || v[first].bone[0] != v[other].bone[0])
            return false;
        return single || v[first].bone[1] == v[other].bone[1];
    }
    // The -1 keeps three-bone vertices apart from four-bone ones with the same third bone, since
    // the two need different ops, and sorts them first.
    std::pair<int, int> ExtraKey(uint32_t i) const
    {
        return v[i].nbones == 3 ? std::pair<int, int>{v[i].bone[2], -1}
                                : std::pair<int, int>{v[i].bone[2], v[i].bone[3]};
    }

    // The bone loads, varied over the ops that do them.
    void LoadA(uint8_t bone)
    {
        // A register that already holds the bone needs no command. The state lasts across chunks,
        // so a load in one chunk can serve the next.
        if (a != bone)
            p.Commands.push_back(2), p.Commands.push_back(bone), a = bone;
    }
    void LoadB(uint8_t bone)
    {
        if (b != bone)
            p.Commands.push_back(3), p.Commands.push_back(bone), b = bone;
    }
    void LoadAB(uint8_t boneA, uint8_t boneB)
    {
        // Order counts, because the weights go by register: bones 3 and 5 are loaded afresh when
        // the registers hold 5 and 3.
        if (a == boneA && b == boneB)
            return;
        // Loads that are really written step through the four ops in turn; the fifth uses the
        // first again.
        static const uint16_t ops[4] = {0, 1, 16, 0xFFFF};
        p.Commands.push_back(ops[pairLoads++ % 4]);
        p.Commands.push_back(uint16_t(boneA << 8 | boneB));
        a = boneA, b = boneB;
    }

    // Writes the first one or two bones of a chunk's vertices as runs. Runs stop at the chunk's
    // end, so a stretch of equal bones that crosses it is split in two.
    void Primary(uint32_t first, uint32_t count)
    {
        std::vector<uint16_t>& c = p.Commands;
        for (uint32_t i = first; i < first + count;)
        {
            const bool single = v[i].nbones == 1;
            uint32_t n = 0;
            while (i + n < first + count && SameRun(i, i + n, single))
                ++n;
            if (single)
            {
                const uint8_t bone = v[i].bone[0];
                // Uses the register that already holds the bone, B before A; when neither does,
                // odd runs load B and even runs A. Op 5 then works from B and op 4 from A.
                const bool useB = b == bone || (a != bone && runs % 2);
                useB ? LoadB(bone) : LoadA(bone);
                c.push_back(useB ? 5 : 4), c.push_back(uint16_t(n));
            }
            else
            {
                LoadAB(v[i].bone[0], v[i].bone[1]);
                // The two ops take the same operands and alternate with the run number, so a
                // stream with several pair runs can hold both.
                c.push_back(runs % 2 ? 14 : 6), c.push_back(uint16_t(n));
                for (uint32_t k = 0; k < n; ++k)
                    p.Weights.push_back(v[i + k].weight[0]), p.Weights.push_back(v[i + k].weight[1]);
            }
            ++runs;
            i += n;
        }
    }

    // Adds the third and fourth bones to vertices that Primary has already written. The range
    // counts positions in the sorted extras list, not vertices.
    void Extra(uint32_t first, uint32_t count)
    {
        std::vector<uint16_t>& c = p.Commands;
        for (uint32_t i = first; i < first + count;)
        {
            uint32_t n = 0;
            while (i + n < first + count && ExtraKey(extras[i + n]) == ExtraKey(extras[i]))
                ++n;
            const SkinVertex& x = v[extras[i]];
            uint16_t op;
            // A four-bone vertex takes both registers and op 9. A three-bone one takes a single
            // register, chosen as in Primary: op 8 for B, op 7 for A.
            if (x.nbones == 4)
                LoadAB(x.bone[2], x.bone[3]), op = 9;
            else if (b == x.bone[2] || (a != x.bone[2] && runs % 2))
                LoadB(x.bone[2]), op = 8;
            else
                LoadA(x.bone[2]), op = 7;
            c.push_back(op), c.push_back(uint16_t(n));
            for (uint32_t k = 0; k < n; ++k)
            {
                const uint32_t vertex = extras[i + k];
                const SkinVertex& y = v[vertex];
                // The weight bytes follow the op: third and fourth bone for op 9, otherwise 0 and
                // then the third bone's weight.
                if (op == 9)
                    PutRecord(p.Weights, y.weight[2], y.weight[3], vertex);
                else
                    PutRecord(p.Weights, 0, y.weight[2], vertex);
            }
            ++runs;
            i += n;
        }
    }

    const std::vector<SkinVertex>& v;
    SkinBuiltPool& p;
    uint32_t size = 0;
    std::vector<uint32_t> extras;
    int a = -1, b = -1; // the bones in the two registers, -1 before the first load
    // Counts runs over Primary and Extra together; its lowest bit picks between equivalent ops and
    // registers.
    uint32_t runs = 0;
    uint32_t pairLoads = 0;
};
} // namespace

// Chooses between Fast and Simple in BuildSkinPool, and also steers the layout in PutVertex, so
// the two stay in step. Type 4 is fast with a zero register word or with signed bytes in its low
// three bits.
bool SkinPoolIsFast(uint16_t type, uint32_t posGQR)
{
    return type == 5 || type == 6 || (type == 4 && (posGQR == 0 || (posGQR & 7) == VRX_QUANT_S8));
}

uint32_t SkinGQRWord(uint8_t type, int scale)
{
    // The scale is kept in six bits, so -1 becomes 3F. Type 4 with scale 8 gives 0804, and
    // 08040804 for both halves.
    const uint32_t half = uint32_t(scale & 0x3F) << 8 | (type & 7);
    return half << 16 | half;
}

// Checks the type and its number formats, fills in the header fields and lets a Builder write the
// streams. Throws std::invalid_argument for input it cannot express.
SkinBuiltPool BuildSkinPool(const std::vector<SkinVertex>& verts, uint16_t type, uint32_t posGQR,
                            uint8_t dstPool)
{
    if (!vrxIsSkinPoolType(type))
        throw std::invalid_argument("skin pools are of types 2 to 7");
    const vrxGQR q = vrxGQRFromWord(posGQR);
    auto sixteen = [](uint8_t t) { return t == VRX_QUANT_U16 || t == VRX_QUANT_S16; };
    if (type == 6 && !(sixteen(q.Load.Type) && sixteen(q.Store.Type)))
        throw std::invalid_argument("16-bit skin pools load and store 16-bit numbers");
    // The low three bits select the byte-normal layout, while PutVertex writes by the load half,
    // so the two must agree on one byte.
    if (type == 4 && (posGQR & 7) == VRX_QUANT_S8 && vrxQuantBytes(q.Load.Type) != 1)
        throw std::invalid_argument("byte normals load bytes");
    SkinBuiltPool pool;
    pool.Type = type;
    // The cast may cut a count that is too large, but the Builder constructor below then throws
    // before the pool is returned.
    pool.NVerts = uint16_t(verts.size());
    pool.PosGQR = posGQR;
    pool.DstPool = dstPool;
    Builder builder(verts, pool);
    if (type == 3)
        builder.Fallback();
    else if (SkinPoolIsFast(type, posGQR))
        builder.Fast();
    else
        builder.Simple();
    return pool;
}

// Gives a view of this pool with the caller's source buffer. Weights and commands point into this
// object, so it must stay alive and unchanged while the view is used.
vrxSkinPool SkinBuiltPool::Bind(uint8_t* source)
{
    vrxSkinPool pool{};
    pool.Type = Type;
    pool.NVerts = NVerts;
    pool.PosNorm = source;
    pool.Weights = Weights.data();
    pool.CmdList = Commands.data();
    pool.PosGQR = PosGQR;
    pool.WgtGQR = 0x08040804;
    // Weights are counted in pairs of bytes: a four-byte record counts as two.
    pool.NWeights = uint16_t(Weights.size() / 2);
    pool.DstPool = DstPool;
    pool.TotalVerts = NVerts;
    return pool;
}

// Makes the pool in its stored form, with copies in the caller's vectors; the result points into
// them, so they must not be resized afterwards.
vrxSkinPool SkinBuiltPool::Stored(std::vector<uint8_t>* source, std::vector<uint8_t>* weights,
                                  std::vector<uint16_t>* commands) const
{
    const uint32_t size = vrxSkinOutputLayout(Type, PosGQR).Size;
    // Counts whole vertices over the padded source, further copies included: 128 bytes at 24 each
    // give 6, and the source grows to 144.
    const uint32_t totalVerts = uint32_t((Source.size() + size - 1) / size);
    *source = Source;
    source->resize(size_t(totalVerts) * size);
    *weights = Weights;
    *commands = Commands;
    // Commands are padded with zero words to multiples of 32: 33 words become 64, two blocks.
    commands->resize((commands->size() + 31) / 32 * 32);
    if (commands->size() / 32 > 255 || weights->size() % 2 || weights->size() / 2 > 65535)
        throw std::invalid_argument("a stored skin pool holds at most 255 blocks of commands and 65535 "
                                    "weight pairs");
    vrxSkinPool pool = {};
    pool.Type = Type;
    pool.NVerts = NVerts;
    pool.PosNorm = source->data();
    pool.Weights = weights->empty() ? nullptr : weights->data();
    pool.CmdList = commands->data();
    pool.PosGQR = PosGQR;
    pool.WgtGQR = 0x08040804;
    pool.NWeights = uint16_t(weights->size() / 2);
    // In this form the field carries the number of command blocks, hence the limit of 255 above;
    // the pool's own DstPool is not passed on.
    pool.DstPool = uint8_t(commands->size() / 32);
    pool.TotalVerts = totalVerts;
    return pool;
}

vrxSkinPoolExtent SkinBuiltPool::Extent() const
{
    // The first two sizes are in bytes, the third in 16-bit words.
    return {uint32_t(Source.size()), uint32_t(Weights.size()), uint32_t(Commands.size())};
}

// Packs a pool into one byte string: a header of 13 bytes, then source, weights and commands, with
// 16-bit values high byte first. The commands have no length of their own and run to the end.
std::vector<uint8_t> SkinFuzzInput(const SkinBuiltPool& pool, uint8_t nbones)
{
    // Both lengths are written as 16-bit fields, and a longer one would be cut without notice.
    if (pool.Source.size() > 65535 || pool.Weights.size() > 65535)
        throw std::invalid_argument("a fuzz input holds at most 65535 bytes of source and of weights");
    std::vector<uint8_t> out;
    auto u8 = [&](uint32_t v) { out.push_back(uint8_t(v)); };
    auto u16 = [&](uint32_t v) { u8(v >> 8), u8(v); };
    u8(pool.Type);
    u8(nbones);
    u16(pool.PosGQR >> 16), u16(pool.PosGQR);
    u16(pool.NVerts);
    u8(pool.DstPool);
    u16(uint32_t(pool.Source.size()));
    u16(uint32_t(pool.Weights.size()));
    out.insert(out.end(), pool.Source.begin(), pool.Source.end());
    out.insert(out.end(), pool.Weights.begin(), pool.Weights.end());
    for (uint16_t w : pool.Commands)
        u16(w);
    return out;
}
