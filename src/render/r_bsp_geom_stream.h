// The world geometry stream set: the world's stream groups loaded while the view lies in one of their
// volumes, their surfaces pointed at the group's records while they are in, and the block of its buffer
// lent to one outside user at a time (the map entity text).
#pragma once

#include "render/r_geomstream.h"

#include <cstdint>

// Bit i is bit i % 32 of word i / 32, from the least significant bit.
template <int N> struct BitSet
{
    static_assert(N % 32 == 0);
    static constexpr int WORDS = N / 32;
    uint32_t words[WORDS] = {};

    bool test(uint32_t i) const { return i < (uint32_t)N && (words[i / 32] >> (i % 32) & 1u); }
    void set(uint32_t i)
    {
        if (i < (uint32_t)N)
            words[i / 32] |= 1u << (i % 32);
    }
    void clear(uint32_t i)
    {
        if (i < (uint32_t)N)
            words[i / 32] &= ~(1u << (i % 32));
    }
    void clearAll()
    {
        for (uint32_t& w : words)
            w = 0;
    }
};

// The most stream groups a world has; the world's load refuses more.
constexpr int BSP_MAX_STREAM_GROUPS = 512;
// PickClosestGroup's answer when no group is marked.
constexpr uint16_t BSP_NO_STREAM_GROUP = 65535;

class BspStreamSet final : public GeomStreamSet
{
  public:
    BspStreamSet();

    uint32_t GetStreamBufSize() override;
    bool Update(const float* viewPos, unsigned int frame) override;
    GeomStreamLoadedGroup* getPoolArray() override { return m_pool; }
    const char* getFilename(GeomStreamData data) override;
    uint32_t getFileSize(GeomStreamData data) override;
    const char* getMemoryAllocName() override { return "Bsp Geometry Streamer"; }
    const char* getFileExt() override { return "sgm"; }
    void R_GeomStreamAllocateMemoryInternal() override;
    void R_GeomStreamSyncThenFlushInternal() override;
    void SetupLoadedGroups(const GeomStreamParsedGroup& parsed, GeomStreamData data) override;
    void DefragStartingGroup(const GeomStreamLoadedGroup* group) override;
    void DefragFinishingGroup(const GeomStreamLoadedGroup* group) override;
    bool DefragOkToCopyToMainBuffer(const GeomStreamLoadedGroup* group) override;
    bool DefragOkToDefrag(const GeomStreamLoadedGroup* group) override;
    GeomStreamSurfLimits getSurfLimits(GeomStreamData data) override;

    // The marked group whose rough centre is nearest the view: words in ascending order, within a word
    // from the highest index down, a later group only when strictly nearer. BSP_NO_STREAM_GROUP for none.
    uint16_t PickClosestGroup(const BitSet<BSP_MAX_STREAM_GROUPS>& bitSet, const float* viewPos);
    // Marks the groups of tree node treeIndex and below whose stream region holds the view.
    void R_ListGroupsAabb_r(int treeIndex, const float* viewPos, BitSet<BSP_MAX_STREAM_GROUPS>& bitSet);
    // Points the group's surfaces away from the buffer.
    void StartGroupUnload(GeomStreamGroupIter it);
    // A block of size bytes (a multiple of 32) of the buffer, from a free range or else by evicting a run
    // of active groups at once; null when neither exists or a block is already lent out.
    uint8_t* ExternalAlloc(unsigned long size);
    void ExternalDealloc();

    // The groups that are loaded, set up and not being moved.
    BitSet<BSP_MAX_STREAM_GROUPS> activeGroupsBitset;
    // A block is lent out: the set streams nothing until it comes back.
    bool inExternalAlloc = false;

  private:
    GeomStreamLoadedGroup m_pool[GEOMSTREAM_POOL_COUNT] = {};
};

extern BspStreamSet s_bspStreamSet;
extern BspStreamSet* g_bspStreamSet;

// A block of the world set's buffer for an outside user, its size raised to a multiple of 32; null when
// none can be made (the caller then uses memory of its own).
void* R_GeomStreamExternalAlloc(unsigned long size);
