// Arbitrary bytes as the compressed tracks of an animation: the refusing walk must turn away every
// asset whose streams do not fit its tracks, and whatever it lets through must decode inside the
// streams and the pose buffer. Bytes after the streams, when there are any, are a root-motion part.
#include "anim/xanim_delta.h"
#include "anim/xanim_parts.h"
#include "core/com_print.h"
#include "core/threads.h"
#include "host/os/os.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
// The header: numframes (2 bytes), the 12 track counts, then the element count of each of the seven
// streams at the width the asset stores it (big-endian): 2 bytes for the three data streams, 4 for the
// three random-access streams and the indices. The streams' contents follow in that order.
constexpr size_t XANIM_FUZZ_HEADER = 2 + 12 + 3 * 2 + 4 * 4;

// Reads the input as a zone holds the asset: a stream the input ends inside is a truncated file, which
// the zone loader refuses before the tracks are checked, so such an input ends the run.
struct FuzzReader
{
    const uint8_t* data;
    size_t size;
    size_t at;
    bool whole = true;
    unsigned U8()
    {
        if (at >= size)
        {
            whole = false;
            return 0;
        }
        return data[at++];
    }
    unsigned U16()
    {
        unsigned hi = U8();
        return hi << 8 | U8();
    }
    uint32_t U32()
    {
        uint32_t hi = U16();
        return hi << 16 | U16();
    }
    // Whether n elements of elemSize bytes are still in the input.
    bool Has(uint64_t n, size_t elemSize) const { return at <= size && n <= (size - at) / elemSize; }
    // Copies n elements into out (room for n); an input that ends first is marked short.
    template <typename T> T* Stream(T* out, uint64_t n)
    {
        if (!Has(n, sizeof(T)))
        {
            whole = false;
            at = size;
            return out;
        }
        if (n)
            std::memcpy(out, data + at, (size_t)n * sizeof(T));
        at += (size_t)n * sizeof(T);
        return out;
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started;
    if (!started)
    {
        OSInit();
        Sys_InitMainThread();
        started = true;
    }
    if (size < XANIM_FUZZ_HEADER)
        return 0;
    FuzzReader r = {data, size, 0};
    XAnimParts parts = {};
    parts.name = "fuzz";
    parts.numframes = (uint16_t)r.U16();
    std::memcpy(parts.boneCount, data + r.at, sizeof(parts.boneCount));
    r.at += sizeof(parts.boneCount);
    uint32_t counts[7];
    for (int i = 0; i < 7; ++i)
        counts[i] = i < 3 ? r.U16() : r.U32();
    // Each stream in its own exactly sized heap block, so that a read past a count is caught. A count
    // whose stream is not all in the input (a negative 4-byte count among them, which the loader refuses
    // as well) ends the run before anything is allocated for it.
    static std::vector<uint8_t> dataByte, randomDataByte;
    static std::vector<int16_t> dataShort, randomDataShort;
    static std::vector<int32_t> dataInt, randomDataInt;
    static std::vector<uint16_t> indices;
    auto take = [&r](auto& v, uint32_t n)
    {
        if (!r.Has(n, sizeof(v[0])))
        {
            r.whole = false;
            n = 0;
        }
        v.resize(n);
        v.shrink_to_fit();
        return r.Stream(v.data(), n);
    };
    parts.dataByte = take(dataByte, counts[0]);
    parts.dataByteCount = (uint16_t)counts[0];
    parts.dataShort = take(dataShort, counts[1]);
    parts.dataShortCount = (uint16_t)counts[1];
    parts.dataInt = take(dataInt, counts[2]);
    parts.dataIntCount = (uint16_t)counts[2];
    parts.randomDataByte = take(randomDataByte, counts[3]);
    parts.randomDataByteCount = (int32_t)counts[3];
    parts.randomDataShort = take(randomDataShort, counts[4]);
    parts.randomDataShortCount = (int32_t)counts[4];
    parts.randomDataInt = take(randomDataInt, counts[5]);
    parts.randomDataIntCount = (int32_t)counts[5];
    parts.indices = take(indices, counts[6]);
    parts.indexCount = (int32_t)counts[6];
    if (!r.whole)
        return 0;
    // The root-motion part: a flags byte (1 translation, 2 turn, 4 8-bit keys, 8 no keys), the two key
    // counts - 1, then the tracks' frame tables and keys, each sized by its count.
    static std::vector<uint64_t> transMem, quatMem;
    static std::vector<uint8_t> smallKeys;
    static std::vector<uint16_t> transKeys;
    static std::vector<int16_t> turnKeys;
    XAnimDeltaPart delta{};
    if (r.at < size)
    {
        unsigned flags = r.U8();
        unsigned transSize = r.U8(), quatSize = r.U8();
        unsigned width = parts.numframes < 256 ? 1 : 2;
        parts.bDelta = true;
        parts.deltaPart = &delta;
        if (flags & 1)
        {
            transMem.assign((sizeof(XAnimPartTrans) + width * (transSize + 1)) / 8 + 1, 0);
            XAnimPartTrans* t = (XAnimPartTrans*)transMem.data();
            t->size = (uint16_t)transSize;
            t->smallTrans = (flags & 4) != 0;
            if (!transSize)
                r.Stream(t->u.frame0, 3);
            else
            {
                r.Stream(t->u.frames.mins, 3);
                r.Stream(t->u.frames.size, 3);
                r.Stream((uint8_t*)&t->u.frames.indices, width * (transSize + 1));
                unsigned keys = 3 * (transSize + 1);
                if (flags & 8)
                    keys = 0; // a track without keys, which the check must refuse
                else if (t->smallTrans)
                    t->u.frames.frames._1 = (uint8_t(*)[3])take(smallKeys, keys);
                else
                    t->u.frames.frames._2 = (uint16_t(*)[3])take(transKeys, keys);
            }
            delta.trans = t;
        }
        if (flags & 2)
        {
            quatMem.assign((sizeof(XAnimDeltaPartQuat) + width * (quatSize + 1)) / 8 + 1, 0);
            XAnimDeltaPartQuat* q = (XAnimDeltaPartQuat*)quatMem.data();
            q->size = (uint16_t)quatSize;
            if (!quatSize)
                r.Stream(q->u.frame0, 2);
            else
            {
                r.Stream((uint8_t*)&q->u.frames.indices, width * (quatSize + 1));
                if (!(flags & 8))
                    q->u.frames.frames = (int16_t(*)[2])take(turnKeys, 2 * (quatSize + 1));
            }
            delta.quat = q;
        }
        if (!r.whole)
            return 0;
    }
    try
    {
        ComErrorSite site;
        XAnimCheckParts(&parts);
    }
    catch (const ComErrorUnwind&)
    {
        com_errorEntered = 0;
        return 0;
    }
    unsigned char boneIndex[256];
    for (int k = 0; k < 256; ++k)
        boneIndex[k] = (unsigned char)(k & 127);
    bitarray<128> ignore = {};
    ignore.setBit(127);
    ignore.setBit(3);
    static DObjAnimMat mats[128];
    if (parts.deltaPart)
    {
        float rot[2], pos[4];
        XAnimSimpleRotPos rotPos = {};
        for (float time : {0.0f, 0.37f, 0.999f, 1.0f})
            XAnim_CalcDeltaForTime(&parts, time, rot, pos);
        XAnimCalcRelDeltaParts(&parts, 0.5f, 0.2f, 0.9f, &rotPos, 0);
        XAnimCalcAbsDeltaParts(&parts, 0.5f, 0.6f, &rotPos);
    }
    for (float time : {0.0f, 0.37f, 0.999f, 1.0f})
    {
        if (parts.numframes < 256)
            XAnimCalcParts<unsigned char>(&parts, boneIndex, time, 0.5f, mats, &ignore);
        else
            XAnimCalcParts<unsigned short>(&parts, boneIndex, time, 0.5f, mats, &ignore);
    }
    return 0;
}
