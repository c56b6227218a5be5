// The register shadow: a copy of every pipe register the library manages, the field rule that marks a
// changed register dirty, the write-through forms, and the flush that sends only what changed.
#pragma once

#include "host/gx/gx.h"

#include <cstdint>

constexpr int VRX_CP_SLOTS = 60;
constexpr int VRX_BP_SLOTS = 191;
constexpr int VRX_XF_SLOTS = 42;
constexpr int VRX_CP_WORDS = (VRX_CP_SLOTS + 31) / 32;
constexpr int VRX_BP_WORDS = (VRX_BP_SLOTS + 31) / 32;
constexpr int VRX_XF_WORDS = (VRX_XF_SLOTS + 31) / 32;

// Slot s of a bank is bit 31 - (s mod 32) of word s / 32 of that bank's valid and dirty arrays.
struct vrxRegCache
{
    uint32_t xfvalid[VRX_XF_WORDS];
    uint32_t cpvalid[VRX_CP_WORDS];
    uint32_t bpvalid[VRX_BP_WORDS];
    uint32_t xfdirty[VRX_XF_WORDS];
    uint32_t cpdirty[VRX_CP_WORDS];
    uint32_t bpdirty[VRX_BP_WORDS];
    uint32_t globaldirty; // nonzero when a dirty bit may be set since the last flush
    uint32_t cpregcache[VRX_CP_SLOTS];
    uint32_t bpregcache[VRX_BP_SLOTS]; // 24 data bits; the top byte stays zero for the address
    uint32_t xfregcache[VRX_XF_SLOTS]; // integers or float bit patterns

    void Flush();
};

extern vrxRegCache GPCache;

// Hardware address of each slot, in flush order.
extern const uint8_t vrxCPRegIds[VRX_CP_SLOTS];
extern const uint8_t vrxBPRegIds[VRX_BP_SLOTS];
extern const uint16_t vrxXFRegIds[VRX_XF_SLOTS];

// ---- slots the library names -----------------------------------------------------------------------

constexpr int CP_VCD_LO = 0;
constexpr int CP_VCD_HI = 1;
constexpr int CP_VAT_A = 2; // + vertex format
constexpr int CP_VAT_B = 10;
constexpr int CP_VAT_C = 18;
constexpr int CP_ARRAY_BASE = 26; // + array
constexpr int CP_ARRAY_STRIDE = 42;
constexpr int CP_MATIDX_A = 58;
constexpr int CP_MATIDX_B = 59;

constexpr int BP_TEV_COLOR = 0; // + 2 × stage; alpha at + 1
constexpr int BP_TEV_KSEL = 32;
constexpr int BP_TEV_ORDER = 40;
constexpr int BP_IND_SCALE0 = 48;
constexpr int BP_IND_SCALE1 = 49;
constexpr int BP_IND_ORDER = 50;
constexpr int BP_IND_MTX = 51;
constexpr int BP_IND_CMD = 60;
constexpr int BP_ALPHA_COMPARE = 76;
constexpr int BP_LINE_PT_SIZE = 77;
constexpr int BP_SU_SCALE = 78; // s at + 2 × coordinate, t at + 1
constexpr int BP_GEN_MODE = 94;
constexpr int BP_COPY_SAMPLE = 95;
constexpr int BP_ZMODE = 99;
constexpr int BP_BLEND_MODE = 100;
constexpr int BP_CONST_ALPHA = 101;
constexpr int BP_PE_CONTROL = 102;
constexpr int BP_FIELD_MASK = 103;
constexpr int BP_FIELD_MODE = 104;
constexpr int BP_CLEAR_AR = 105;
constexpr int BP_CLEAR_GB = 106;
constexpr int BP_CLEAR_Z = 107;
constexpr int BP_COPY_SRC_TL = 108;
constexpr int BP_COPY_SRC_WH = 109;
constexpr int BP_COPY_DST_STRIDE = 110;
constexpr int BP_COPY_DST_ADDR = 111;
constexpr int BP_COPY_YSCALE = 112;
constexpr int BP_FOG_A = 113;
constexpr int BP_FOG_B_MAG = 114;
constexpr int BP_FOG_B_EXP = 115;
constexpr int BP_FOG_C = 116;
constexpr int BP_FOG_COLOR = 117;
constexpr int BP_COPY_VFILTER0 = 118;
constexpr int BP_COPY_VFILTER1 = 119;
constexpr int BP_COPY_TEX = 120;
constexpr int BP_COPY_DISP = 121;
constexpr int BP_57 = 122;
constexpr int BP_DRAW_SYNC_INT = 123;
constexpr int BP_DRAW_SYNC = 124;
constexpr int BP_SCISSOR_TL = 125;
constexpr int BP_SCISSOR_BR = 126;
constexpr int BP_TEV_KONST = 127; // + 2 × konst colour; blue/green at + 1
constexpr int BP_TEXMAP = 135;    // + 8 × kind + map
constexpr int BP_TX_MODE0 = 0;
constexpr int BP_TX_MODE1 = 1;
constexpr int BP_TX_IMAGE0 = 2;
constexpr int BP_TX_IMAGE1 = 3;
constexpr int BP_TX_IMAGE2 = 4;
constexpr int BP_TX_IMAGE3 = 5;
constexpr int BP_TX_TLUT = 6;
constexpr int vrxBPTexMapSlot(int kind, int map)
{
    return BP_TEXMAP + 8 * kind + map;
}

constexpr int XF_INVTXSPEC = 0;
constexpr int XF_AMBIENT0 = 1;
constexpr int XF_MATERIAL0 = 3;
constexpr int XF_COLOR_CTRL0 = 5;
constexpr int XF_ALPHA_CTRL0 = 7;
constexpr int XF_MATIDX_A = 9;
constexpr int XF_MATIDX_B = 10;
constexpr int XF_TEXGEN = 11;
constexpr int XF_DUALTEX = 19;
constexpr int XF_NUM_TEXGENS = 27;
constexpr int XF_NUM_COLORS = 28;
constexpr int XF_VIEWPORT = 29; // scale x, y, z, offset x, y, z
constexpr int XF_PROJECTION = 35;
constexpr int XF_PROJECTION_TYPE = 41;

// ---- the field rule --------------------------------------------------------------------------------

namespace vrxcache
{
inline uint32_t Bit(int slot)
{
    return 0x80000000u >> (slot & 31);
}

// A register whose slot is not valid takes the field alone, every other field zero, so that its first
// write after a reset describes the whole register.
inline void SetField(uint32_t* valid, uint32_t* dirty, uint32_t* cache, int slot, uint32_t mask,
                     uint32_t bits)
{
    uint32_t bit = Bit(slot);
    int word = slot >> 5;
    if (!(valid[word] & bit))
    {
        cache[slot] = bits;
        valid[word] |= bit;
        dirty[word] |= bit;
        GPCache.globaldirty = 1;
    }
    else if ((cache[slot] & mask) != bits)
    {
        cache[slot] = (cache[slot] & ~mask) | bits;
        dirty[word] |= bit;
        GPCache.globaldirty = 1;
    }
}
} // namespace vrxcache

#ifdef BRANDVELL_TEST_HOOKS
enum vrxRegBank
{
    VRX_BANK_CP,
    VRX_BANK_BP,
    VRX_BANK_XF,
};
// Sees every field set, as its setter passes it, before the field rule runs; null unless a benchmark
// records a frame's sets.
extern void (*vrxRegCacheSetHook)(vrxRegBank bank, int slot, uint32_t mask, uint32_t bits);
#define VRX_REG_CACHE_SET_HOOK(bank, slot, mask, bits)                                                       \
    do                                                                                                       \
    {                                                                                                        \
        if (vrxRegCacheSetHook)                                                                              \
            vrxRegCacheSetHook(bank, slot, mask, bits);                                                      \
    } while (0)
#else
#define VRX_REG_CACHE_SET_HOOK(bank, slot, mask, bits)                                                       \
    do                                                                                                       \
    {                                                                                                        \
    } while (0)
#endif

inline void SetCPField(int slot, uint32_t mask, uint32_t bits)
{
    VRX_REG_CACHE_SET_HOOK(VRX_BANK_CP, slot, mask, bits);
    vrxcache::SetField(GPCache.cpvalid, GPCache.cpdirty, GPCache.cpregcache, slot, mask, bits);
}
inline void SetBPField(int slot, uint32_t mask, uint32_t bits)
{
    VRX_REG_CACHE_SET_HOOK(VRX_BANK_BP, slot, mask, bits & 0xFFFFFF);
    vrxcache::SetField(GPCache.bpvalid, GPCache.bpdirty, GPCache.bpregcache, slot, mask, bits & 0xFFFFFF);
}
inline void SetXFField(int slot, uint32_t mask, uint32_t bits)
{
    VRX_REG_CACHE_SET_HOOK(VRX_BANK_XF, slot, mask, bits);
    vrxcache::SetField(GPCache.xfvalid, GPCache.xfdirty, GPCache.xfregcache, slot, mask, bits);
}
inline void SetCPReg(int slot, uint32_t value)
{
    SetCPField(slot, 0xFFFFFFFFu, value);
}
inline void SetBPReg(int slot, uint32_t value)
{
    SetBPField(slot, 0xFFFFFFu, value);
}
inline void SetXFReg(int slot, uint32_t value)
{
    SetXFField(slot, 0xFFFFFFFFu, value);
}
inline void SetXFFloat(int slot, float value)
{
    uint32_t bits;
    __builtin_memcpy(&bits, &value, 4);
    SetXFReg(slot, bits);
}

// The register loads as the pipe's stream has them.
inline void vrxWriteCP(uint8_t address, uint32_t value)
{
    GXWGPipeU8(0x08);
    GXWGPipeU8(address);
    GXWGPipeU32(value);
}
inline void vrxWriteBP(uint8_t address, uint32_t value)
{
    GXWGPipeU8(0x61);
    GXWGPipeU32(uint32_t(address) << 24 | (value & 0xFFFFFF));
}
inline void vrxWriteXF(uint16_t address, uint32_t value)
{
    GXWGPipeU8(0x10);
    GXWGPipeU16(0);
    GXWGPipeU16(address);
    GXWGPipeU32(value);
}

// Sent at once; valid and dirty bits stay as they are, and any comparison with the cache is the caller's.
inline void WriteThroughBP(int slot, uint32_t value)
{
    value &= 0xFFFFFF;
    vrxWriteBP(vrxBPRegIds[slot], value);
    GPCache.bpregcache[slot] = value;
}
inline void WriteThroughXF(int slot, uint32_t value)
{
    vrxWriteXF(vrxXFRegIds[slot], value);
    GPCache.xfregcache[slot] = value;
}

namespace VGX
{
// 31 no-operation bytes push everything written so far out of the gather buffer.
void vrxFlushWGPipe();
} // namespace VGX

#ifdef BRANDVELL_TEST_HOOKS
// Every slot invalid and clean, every cached value zero, as at start-up.
void vrxRegCacheResetForTest();
#endif
