/*
 * Turns a logged range of graphics commands into a self-contained command stream that a fresh pipe
 * can replay, and stores such frames on disk. EncodeFrame walks the log while Tracked follows the
 * frame's BP and colour registers. At a draw or a copy, Encoder compares the wanted state with
 * Model, its record of what the bytes so far have set, and writes the differences. FrameMemory
 * finds the texture and lookup-table memory the draws read, and SameDrawState and SameVertex
 * compare a replay with the recording. WriteFrame and ReadFrame keep a frame as one
 * zlib-compressed body behind a short header.
 */
#include "tools/gx_frame_record.h"

#include "host/gx/gx.h"

#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>

namespace gxrec
{

namespace
{
// BP loads that start work (draw-done and tokens, the copy, the texture-memory and lookup-table loads, the
// performance counters, the load mask) rather than only hold a value: they go out where the frame sent
// them and nowhere else.
bool StartsWork(uint32_t addr)
{
    // SyncBp skips these addresses when it brings registers up to date, since sending one there
    // would start a copy or a load the frame did not ask for. SameDrawState skips them for the
    // same reason: their last value is not state a draw depends on.
    switch (addr)
    {
    case 0x45:
    case 0x47:
    case 0x48:
    case 0x52:
    case 0x63:
    case 0x65:
    case 0x66:
    case 0x67:
    case 0xFE:
        return true;
    default:
        return false;
    }
}

// The TEV colour registers and konst colours share BP 0xE0-0xE7: bit 23 of a load says which it sets.
bool IsTevColorAddress(uint32_t addr)
{
    return addr >= 0xE0 && addr <= 0xE7;
}

// Appends commands to a byte vector it does not own, high byte first as the command stream wants
// it. The file functions further down use the opposite byte order.
struct Out
{
    std::vector<uint8_t>* b;
    void U8(uint32_t v) { b->push_back(uint8_t(v)); }
    void U16(uint32_t v)
    {
        U8(v >> 8);
        U8(v);
    }
    void U32(uint32_t v)
    {
        U16(v >> 16);
        U16(v);
    }
    void F32(float f)
    {
        uint32_t u;
        memcpy(&u, &f, 4);
        U32(u);
    }
    // The address takes the top byte and the value the low 24 bits, so address 0x41 with value
    // 0x429 becomes the bytes 41 00 04 29 after the command byte.
    void Bp(uint32_t addr, uint32_t value)
    {
        U8(GX_CMD_LOAD_BP);
        U32(addr << 24 | (value & 0xFFFFFF));
    }
    void Cp(uint32_t addr, uint32_t value)
    {
        U8(GX_CMD_LOAD_CP);
        U8(addr);
        U32(value);
    }
    // The payload argument is the number of bytes that follow. The caller must write exactly that
    // many, or the replaying pipe would take the next command from the middle of this one.
    void Host(GXHostOp op, uint32_t payload)
    {
        U8(GX_CMD_HOST);
        U8(op);
        U16(payload);
    }
};

// Moves bit 10 into the sign bit and shifts back arithmetically: 0x3FF stays 1023, 0x400 becomes
// -1024 and 0x7FF becomes -1.
int16_t SignExtend11(uint32_t v)
{
    return int16_t(int32_t(v << 21) >> 21);
}

// What a load of BP 0xE0-0xE7 does to the colour registers and konst colours, as the pipe carries it out.
void ApplyTevColorLoad(uint32_t addr, uint32_t value, int16_t tev[4][4], uint8_t konst[4][4])
{
    // Two addresses serve one colour. The even one carries red in the low field and alpha in the
    // high one, the odd one blue and green. Address 0xE3 gives reg 1 and second true, so it sets
    // channels 2 and 1 of colour 1.
    const int reg = int(addr - 0xE0) >> 1;
    const bool second = addr & 1;
    const uint32_t low = value & 0x7FF, high = value >> 12 & 0x7FF;
    if (value >> 23 & 1)
    {
        konst[reg][second ? 2 : 0] = uint8_t(low);
        konst[reg][second ? 1 : 3] = uint8_t(high);
    }
    else
    {
        tev[reg][second ? 2 : 0] = SignExtend11(low);
        tev[reg][second ? 1 : 3] = SignExtend11(high);
    }
}

// The frame's BP registers and colour registers as its loads leave them.
struct Tracked
{
    // Holds the last load at an address whatever its kind. The other kind's value at 0xE0-0xE7
    // survives only in tev or konst, which is why those are kept beside it. Nothing here has a
    // default, so all three arrays must be filled before the first Load.
    uint32_t bp[256];
    int16_t tev[4][4];
    uint8_t konst[4][4];

    void Load(uint32_t addr, uint32_t value)
    {
        bp[addr] = value;
        if (IsTevColorAddress(addr))
            ApplyTevColorLoad(addr, value, tev, konst);
    }
};

// The state the encoded bytes leave in the replaying pipe, where they have set it.
struct Model
{
    // A value in here counts only while its flag below is set. Without the flags, a zero the frame
    // wants could not be told from a register that has not been written yet.
    GXHostState s;
    bool bp[256];
    bool tevColors;
    bool cp[256];
    bool xfMemory[GX_HOST_XF_MEMORY_WORDS];
    bool xf[GX_HOST_XF_REGISTERS];
    bool texMap[8];
    bool tlut[GX_HOST_TLUTS];
    bool light[8];
    bool pixelFormat, clipMode, scissorOffset, indirectMask;
    bool texCoordScale[8];
};

// The coverage variant's registers over the frame's: see Variant::Coverage.
void CoverageRegisters(uint32_t bp[256], int16_t tev[4][4])
{
    // Makes the output colour one and the output alpha COVERAGE_STEP, then adds colour times alpha
    // to the target. A pixel's brightness therefore counts the fragments that landed on it, until
    // it saturates. The depth mode at 0x40 is left as the frame has it, so fragments the depth
    // test rejects are not counted.
    constexpr uint32_t CC_ONE = 12, CC_ZERO = 15, CA_A0 = 1, CA_ZERO = 7, CLAMP = 1u << 19;
    bp[0x00] &= ~(15u << 10 | 7u << 16); // one stage, no indirect stages
    for (int st = 0; st < 16; ++st)
        bp[0x10 + st] = 0;  // no indirect command
    bp[0x28] &= ~(1u << 6); // stage 0 samples no texture
    // The combiner yields d plus a blend of a and b by c. With a, b and c zero, what comes out is
    // d: one for the colour here, and colour register 0's alpha in the next line.
    bp[0xC0] = CC_ONE | CC_ZERO << 4 | CC_ZERO << 8 | CC_ZERO << 12 | CLAMP;
    bp[0xC1] = CA_A0 << 4 | CA_ZERO << 7 | CA_ZERO << 10 | CA_ZERO << 13 | CLAMP;
    // Index 1 is colour register 0, because index 0 is the register that holds the previous
    // stage's result.
    tev[1][3] = COVERAGE_STEP; // colour register 0's alpha, loaded last at its address
    // Bit 23 stays clear, so the load reads as one of a colour register, and SyncTevColors sends
    // it after the konst value of the same address. Red is kept as the frame has it.
    bp[0xE2] = uint32_t(tev[1][0] & 0x7FF) | uint32_t(COVERAGE_STEP) << 12;
    bp[0x41] = 1u | 1u << 3 | 1u << 5 | 4u << 8; // colour writes alone, source × its alpha + destination
    bp[0x42] = 0;                                // no constant alpha
    bp[0xF3] = 7u << 16 | 7u << 19;              // both comparisons always pass
    bp[0xF1] &= ~(7u << 21);                     // no fog
    bp[0xF5] &= ~(3u << 2);                      // no depth texture
    // The sum has to start from nothing, so copies that clear the target must leave black behind
    // them.
    bp[0x4F] = 0;                                // clears to black
    bp[0x50] = 0;
}

// Writes commands and mirrors each state change in m_, so that a later sync can leave out what the
// replaying pipe already holds. A register write that bypassed the mirror would make later syncs
// skip loads that are needed.
class Encoder
{
  public:
    Encoder(std::vector<uint8_t>* fifo, Variant variant) : out_{fifo}, variant_(variant)
    {
        // With every flag zero nothing counts as known, so the first sync writes registers even
        // where the wanted value is zero.
        memset(&m_, 0, sizeof(m_));
    }

    // Every BP register but those that start work, and the colour registers, as `t` holds them.
    void SyncBp(const Tracked& t)
    {
        // The variant's changes go into copies. The caller's Tracked keeps the frame's own values,
        // which later loads of the frame build on.
        uint32_t bp[256];
        memcpy(bp, t.bp, sizeof(bp));
        int16_t tev[4][4];
        memcpy(tev, t.tev, sizeof(tev));
        if (variant_ == Variant::Coverage)
            CoverageRegisters(bp, tev);
        for (uint32_t a = 0; a < 256; ++a)
            if (!StartsWork(a) && !IsTevColorAddress(a) && (!m_.bp[a] || m_.s.bp[a] != bp[a]))
                EmitBp(a, bp[a]);
        // The colour addresses are left to this call because one address stands for two values,
        // which the plain comparison above cannot see.
        SyncTevColors(tev, t.konst, bp);
    }

    // Sends the load even when the value repeats, since a repeated copy must run again. Under the
    // coverage variant a frame's own load also goes out as recorded; the mirror notes it, and the
    // sync before the next draw or copy puts the variant's value back.
    void Bp(uint32_t addr, uint32_t value) { EmitBp(addr, value); }

    // Leaves the vertex descriptor and formats out, as Draw picks its own for the vertices it
    // writes.
    void State(const GXHostState& s)
    {
        // Has to come before SyncBp: sending a texture coordinate scale marks that coordinate's BP
        // registers as unknown, and SyncBp is what loads them again.
        SyncHostState(s);
        SyncXf(s);
        for (uint32_t a : {0x30u, 0x40u})
            SyncCp(a, s.cp[a]);
        Tracked t;
        memcpy(t.bp, s.bp, sizeof(t.bp));
        memcpy(t.tev, s.tevRegister, sizeof(t.tev));
        memcpy(t.konst, s.konst, sizeof(t.konst));
        SyncBp(t);
    }

    void HostNoPayload(GXHostOp op) { out_.Host(op, 0); }

    // Brings the pipe to the draw's state, then writes the primitive with its vertices inline. The
    // recorded index and array setup is not needed at replay. On failure nothing of this draw has
    // been written.
    bool Draw(const GXHostCommand& c, const GXHostState& s, std::span<const GXHostVertex> vertices,
              std::string* error)
    {
        // A draw whose descriptor names no attributes has no vertices to keep, so an empty list is
        // accepted there. It is then sent with its count and no vertex bytes.
        if (vertices.size() != c.count && !(vertices.empty() && s.cp[0x50] == 0 && s.cp[0x60] == 0))
        {
            *error = "a draw's vertices were not kept by the log";
            return false;
        }
        State(s);
        // One descriptor covers the whole draw, so the first vertex's attributes stand for the
        // rest.
        const uint32_t present = vertices.empty() ? 0 : vertices[0].present;
        const int fmt = c.format & 7;
        SyncFormat(fmt, present);
        // A draw opcode leaves its low three bits for the vertex format: triangles, 0x90, with
        // format 2 go out as 0x92.
        out_.U8(c.value | uint32_t(fmt));
        out_.U16(c.count);
        for (const GXHostVertex& v : vertices)
            Vertex(v, present);
        return true;
    }

  private:
    void EmitBp(uint32_t addr, uint32_t value)
    {
        // Masked before it is stored, so the mirror holds just the 24 bits the load carries.
        value &= 0xFFFFFF;
        out_.Bp(addr, value);
        m_.s.bp[addr] = value;
        m_.bp[addr] = true;
        if (IsTevColorAddress(addr))
            ApplyTevColorLoad(addr, value, m_.s.tevRegister, m_.s.konst);
    }

    // Both kinds of value at each of BP 0xE0-0xE7, the kind the frame loaded last going last, so that the
    // register reads as the frame left it too.
    void SyncTevColors(const int16_t tev[4][4], const uint8_t konst[4][4], const uint32_t bp[256])
    {
        const bool known = m_.tevColors;
        for (uint32_t a = 0xE0; a <= 0xE7; ++a)
        {
            const int reg = int(a - 0xE0) >> 1;
            const bool second = a & 1;
            const int lowCh = second ? 2 : 0, highCh = second ? 1 : 3;
            // Negative channels are cut to their 11-bit form, so -1 is packed as 0x7FF and
            // SignExtend11 turns it back into -1.
            const uint32_t regValue = uint32_t(tev[reg][lowCh] & 0x7FF) | uint32_t(tev[reg][highCh] & 0x7FF)
                                                                              << 12;
            const uint32_t konstValue =
                uint32_t(konst[reg][lowCh]) | uint32_t(konst[reg][highCh]) << 12 | 1u << 23;
            const bool regDiffers = !known || m_.s.tevRegister[reg][lowCh] != tev[reg][lowCh] ||
                                    m_.s.tevRegister[reg][highCh] != tev[reg][highCh];
            const bool konstDiffers = !known || m_.s.konst[reg][lowCh] != konst[reg][lowCh] ||
                                      m_.s.konst[reg][highCh] != konst[reg][highCh];
            // Bit 23 of the frame's last load at this address tells which kind must be sent last.
            const bool lastKonst = bp[a] >> 23 & 1;
            if (lastKonst ? regDiffers : konstDiffers)
                EmitBp(a, lastKonst ? regValue : konstValue);
            // Sending the other kind above has changed the mirrored register, so this test then
            // fires even if the last kind's colours agree. If the frame ended on a konst load and
            // only the colour register changed, the colour register goes out first and the konst
            // load is repeated after it.
            if ((lastKonst ? konstDiffers : regDiffers) || !m_.bp[a] || m_.s.bp[a] != bp[a])
                EmitBp(a, bp[a]);
        }
        m_.tevColors = true;
    }

    // The first load of an address goes out whatever its value; after that only a change does.
    void SyncCp(uint32_t addr, uint32_t value)
    {
        if (m_.cp[addr] && m_.s.cp[addr] == value)
            return;
        out_.Cp(addr, value);
        m_.s.cp[addr] = value;
        m_.cp[addr] = true;
    }

    // Runs of transform words that differ, each one load; words that agree between two that differ go
    // with them when that is shorter than a new load.
    void SyncXfWords(const uint32_t* want, uint32_t* have, bool* known, uint32_t count, uint32_t base)
    {
        // i is the first word not yet settled. Words that are known and equal are passed over; the
        // first that is not opens a run.
        uint32_t i = 0;
        while (i < count)
        {
            if (known[i] && have[i] == want[i])
            {
                ++i;
                continue;
            }
            uint32_t end = i + 1, last = i;
            // last is the run's final differing word. Up to four agreeing words are bridged: if
            // words 0 and 5 differ, one load carries words 0 to 5, but if words 0 and 6 differ,
            // there are two loads.
            while (end < count && end - last <= 5)
            {
                if (!known[end] || have[end] != want[end])
                    last = end;
                ++end;
            }
            const uint32_t n = last - i + 1;
            out_.U8(GX_CMD_LOAD_XF);
            // The length field holds the word count less one, so six words are sent as 5.
            out_.U16(n - 1);
            out_.U16(base + i);
            for (uint32_t k = i; k <= last; ++k)
            {
                out_.U32(want[k]);
                have[k] = want[k];
                known[k] = true;
            }
            i = last + 1;
        }
    }

    void SyncXf(const GXHostState& s)
    {
        // Memory and registers are compared separately, so a run does not cross from one address
        // range into the other.
        SyncXfWords(s.xfMemory, m_.s.xfMemory, m_.xfMemory, GX_HOST_XF_MEMORY_WORDS, 0);
        SyncXfWords(s.xf, m_.s.xf, m_.xf, GX_HOST_XF_REGISTERS, GX_HOST_XF_FIRST_REGISTER);
    }

    // Sends the state that has no register load of its own here as host commands, each followed by
    // its payload and then mirrored. The stated payload sizes must be kept equal to the bytes
    // written below them.
    void SyncHostState(const GXHostState& s)
    {
        for (int i = 0; i < 8; ++i)
        {
            const GXHostTexMap& t = s.texMaps[i];
            // An entry the state never loaded has nothing to send. The comparison is bytewise, so
            // a difference in padding alone would at worst repeat a load.
            if (!t.loaded || (m_.texMap[i] && memcmp(&m_.s.texMaps[i], &t, sizeof(t)) == 0))
                continue;
            // 36 bytes: twelve single bytes, two 16-bit sizes, two 32-bit values and three floats.
            out_.Host(GX_HOST_OP_LOAD_TEXOBJ, 36);
            for (uint32_t f :
                 {uint32_t(i), uint32_t(t.format), uint32_t(t.wrapS), uint32_t(t.wrapT), uint32_t(t.mipmap),
                  uint32_t(t.minFilt), uint32_t(t.magFilt), uint32_t(t.biasClamp), uint32_t(t.doEdgeLod),
                  uint32_t(t.maxAniso), uint32_t(t.initFlags), 0u})
                out_.U8(f);
            out_.U16(t.width);
            out_.U16(t.height);
            out_.U32(t.image);
            out_.U32(t.tlutName);
            out_.F32(t.minLod);
            out_.F32(t.maxLod);
            out_.F32(t.lodBias);
            m_.s.texMaps[i] = t;
            m_.texMap[i] = true;
        }
        for (int i = 0; i < GX_HOST_TLUTS; ++i)
        {
            const GXHostTlut& t = s.tluts[i];
            if (!t.loaded || (m_.tlut[i] && memcmp(&m_.s.tluts[i], &t, sizeof(t)) == 0))
                continue;
            out_.Host(GX_HOST_OP_LOAD_TLUT, 16);
            out_.U32(uint32_t(i));
            out_.U32(t.lut);
            out_.U32(t.format);
            out_.U16(t.numEntries);
            out_.U16(0);
            m_.s.tluts[i] = t;
            m_.tlut[i] = true;
        }
        for (int i = 0; i < 8; ++i)
        {
            const GXHostLight& l = s.lights[i];
            if (!l.loaded || (m_.light[i] && memcmp(&m_.s.lights[i], &l, sizeof(l)) == 0))
                continue;
            // 56 bytes: the index with padding makes 4, the colour 4, and four vectors of three
            // floats 48.
            out_.Host(GX_HOST_OP_LOAD_LIGHT, 56);
            out_.U8(uint32_t(i));
            out_.U8(0);
            out_.U16(0);
            for (uint8_t ch : {l.color.r, l.color.g, l.color.b, l.color.a})
                out_.U8(ch);
            for (const float* field : {l.a, l.k, l.pos, l.dir})
                for (int k = 0; k < 3; ++k)
                    out_.F32(field[k]);
            m_.s.lights[i] = l;
            m_.light[i] = true;
        }
        // Both formats travel in one command, so a change of either sends both.
        if (!m_.pixelFormat || m_.s.pixelFormat != s.pixelFormat || m_.s.depthFormat != s.depthFormat)
        {
            out_.Host(GX_HOST_OP_PIXEL_FMT, 4);
            out_.U8(s.pixelFormat);
            out_.U8(s.depthFormat);
            out_.U16(0);
            m_.s.pixelFormat = s.pixelFormat;
            m_.s.depthFormat = s.depthFormat;
            m_.pixelFormat = true;
        }
        if (!m_.clipMode || m_.s.clipMode != s.clipMode)
        {
            out_.Host(GX_HOST_OP_CLIP_MODE, 4);
            out_.U32(s.clipMode);
            m_.s.clipMode = s.clipMode;
            m_.clipMode = true;
        }
        if (!m_.scissorOffset || m_.s.scissorOffset[0] != s.scissorOffset[0] ||
            m_.s.scissorOffset[1] != s.scissorOffset[1])
        {
            out_.Host(GX_HOST_OP_SCISSOR_OFFSET, 8);
            out_.U32(uint32_t(s.scissorOffset[0]));
            out_.U32(uint32_t(s.scissorOffset[1]));
            m_.s.scissorOffset[0] = s.scissorOffset[0];
            m_.s.scissorOffset[1] = s.scissorOffset[1];
            m_.scissorOffset = true;
        }
        if (!m_.indirectMask || m_.s.indirectMask != s.indirectMask)
        {
            out_.Host(GX_HOST_OP_INDIRECT_MASK, 4);
            out_.U32(s.indirectMask);
            m_.s.indirectMask = s.indirectMask;
            m_.indirectMask = true;
        }
        for (int n = 0; n < 8; ++n)
        {
            // These have no loaded mark, so the first sync sends all eight coordinates.
            if (m_.texCoordScale[n] && m_.s.texCoordScaleManual[n] == s.texCoordScaleManual[n] &&
                m_.s.texCoordScale[n][0] == s.texCoordScale[n][0] &&
                m_.s.texCoordScale[n][1] == s.texCoordScale[n][1])
                continue;
            out_.Host(GX_HOST_OP_TEXCOORD_SCALE, 8);
            out_.U8(uint32_t(n));
            out_.U8(s.texCoordScaleManual[n] ? 1 : 0);
            out_.U16(0);
            out_.U16(s.texCoordScale[n][0]);
            out_.U16(s.texCoordScale[n][1]);
            m_.s.texCoordScaleManual[n] = s.texCoordScaleManual[n];
            m_.s.texCoordScale[n][0] = s.texCoordScale[n][0];
            m_.s.texCoordScale[n][1] = s.texCoordScale[n][1];
            m_.texCoordScale[n] = true;
            // A manual scale is written into the coordinate's scale registers: they are loaded again after.
            m_.bp[0x30 + 2 * n] = false;
            m_.bp[0x31 + 2 * n] = false;
        }
    }

    // The vertex descriptor and format `fmt` of vertices carrying `present`: matrix indices as bytes,
    // positions, normals (with binormals and tangents) and coordinates as floats, colours as RGBA8.
    void SyncFormat(int fmt, uint32_t present)
    {
        // The descriptor has one bit for each matrix index and two bits for the other attributes,
        // where the value 1 means the data stands in the stream itself. The loop counts on the
        // flags of the eight texture matrix indices following the position matrix's directly.
        uint32_t lo = 0, hi = 0;
        for (int i = 0; i < 9; ++i)
            if (present & (GX_HOST_VTX_POSMTX << i))
                lo |= 1u << i;
        if (present & GX_HOST_VTX_POS)
            lo |= 1u << 9;
        if (present & GX_HOST_VTX_NRM)
            lo |= 1u << 11;
        if (present & GX_HOST_VTX_CLR0)
            lo |= 1u << 13;
        if (present & GX_HOST_VTX_CLR1)
            lo |= 1u << 15;
        for (int n = 0; n < 8; ++n)
            if (present & (GX_HOST_VTX_TEX0 << n))
                hi |= 1u << (2 * n);
        constexpr uint32_t F32 = 4, RGBA8 = 5;
        const uint32_t nbt = present & GX_HOST_VTX_NBT ? 1u : 0u;
        // Bit 0 chooses three-component positions, bit 9 normals with binormals and tangents, bits
        // 13 and 17 colours with alpha, and bit 21 two-component coordinates. The next two words
        // do the same for coordinates 1 to 7. Apart from bit 9 the three words are constant, so a
        // change of attributes mostly reloads the descriptor alone.
        const uint32_t a = 1u | F32 << 1 | nbt << 9 | F32 << 10 | 1u << 13 | RGBA8 << 14 | 1u << 17 |
                           RGBA8 << 18 | 1u << 21 | F32 << 22;
        const uint32_t b = 1u | F32 << 1 | 1u << 9 | F32 << 10 | 1u << 18 | F32 << 19 | 1u << 27 | F32 << 28;
        const uint32_t c = 1u << 5 | F32 << 6 | 1u << 14 | F32 << 15 | 1u << 23 | F32 << 24;
        SyncCp(0x50, lo);
        SyncCp(0x60, hi);
        SyncCp(0x70 + uint32_t(fmt), a);
        SyncCp(0x80 + uint32_t(fmt), b);
        SyncCp(0x90 + uint32_t(fmt), c);
    }

    // The order and sizes must match what SyncFormat declared, because the pipe finds the next
    // vertex purely by counting bytes. A vertex with a position, one colour and one coordinate
    // takes 12 + 4 + 8 = 24 bytes.
    void Vertex(const GXHostVertex& v, uint32_t present)
    {
        if (present & GX_HOST_VTX_POSMTX)
            out_.U8(v.posMtx);
        for (int n = 0; n < 8; ++n)
            if (present & (GX_HOST_VTX_TEXMTX0 << n))
                out_.U8(v.texMtx[n]);
        if (present & GX_HOST_VTX_POS)
            for (float f : v.pos)
                out_.F32(f);
        if (present & GX_HOST_VTX_NRM)
        {
            for (float f : v.nrm)
                out_.F32(f);
            if (present & GX_HOST_VTX_NBT)
            {
                for (float f : v.binormal)
                    out_.F32(f);
                for (float f : v.tangent)
                    out_.F32(f);
            }
        }
        for (int c = 0; c < 2; ++c)
            if (present & (GX_HOST_VTX_CLR0 << c))
                for (uint8_t ch : {v.color[c].r, v.color[c].g, v.color[c].b, v.color[c].a})
                    out_.U8(ch);
        for (int n = 0; n < 8; ++n)
            if (present & (GX_HOST_VTX_TEX0 << n))
            {
                out_.F32(v.tex[n][0]);
                out_.F32(v.tex[n][1]);
            }
    }

    Out out_;
    Variant variant_;
    Model m_;
};

// ---- the file ----------------------------------------------------------------------------------------

constexpr char MAGIC[8] = {'G', 'X', 'F', 'R', 'A', 'M', 'E', '1'};

// Low byte first, whatever the machine's own byte order, as Reader::U32 expects.
void PutU32(std::vector<uint8_t>& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(uint8_t(v >> (8 * i)));
}

// The length goes in front as 32 bits, which lets Reader::Bytes find the end of the block.
void PutBytes(std::vector<uint8_t>& b, const void* p, size_t n)
{
    PutU32(b, uint32_t(n));
    const auto* q = static_cast<const uint8_t*>(p);
    b.insert(b.end(), q, q + n);
}

// Walks the unpacked body without reading past its end. The first short read clears ok for good,
// so a caller may make several reads and test once. It refers to the vector rather than copying
// it, so the vector must outlive it.
struct Reader
{
    const std::vector<uint8_t>& b;
    size_t at = 0;
    bool ok = true;
    uint32_t U32()
    {
        // at never passes the size, so this subtraction cannot wrap; comparing at + 4 with the
        // size would lose that property near the top of the range.
        if (b.size() - at < 4)
        {
            ok = false;
            return 0;
        }
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= uint32_t(b[at + size_t(i)]) << (8 * i);
        at += 4;
        return v;
    }
    template <typename T> void Bytes(T* out)
    {
        const uint32_t n = U32();
        // The length comes from the file, so it is checked against what is left before it is used.
        // On failure the target keeps its old contents.
        if (!ok || b.size() - at < n)
        {
            ok = false;
            return;
        }
        out->assign(b.begin() + ptrdiff_t(at), b.begin() + ptrdiff_t(at + n));
        at += n;
    }
};
} // namespace

bool IsDisplayCopy(const GXHostCommand& c)
{
    // Bit 14 of the copy command separates a copy to the display from one to a texture.
    return c.kind == GX_HOST_KIND_BP && c.address == 0x52 && (c.value >> 14 & 1);
}

// The base state's registers are brought forward to the range's start by the BP loads from
// trackFrom on, without writing anything. Then the range itself is encoded. If a draw cannot be
// encoded, the bytes written before it stay in fifo, so the result is usable only when this
// returns true.
bool EncodeFrame(const LogRange& range, Variant variant, std::vector<uint8_t>* fifo, std::string* error)
{
    Tracked t;
    memcpy(t.bp, range.baseState->bp, sizeof(t.bp));
    memcpy(t.tev, range.baseState->tevRegister, sizeof(t.tev));
    memcpy(t.konst, range.baseState->konst, sizeof(t.konst));
    for (size_t i = range.trackFrom; i < range.begin; ++i)
        if (range.commands[i].kind == GX_HOST_KIND_BP)
            t.Load(range.commands[i].address, range.commands[i].value);
    Encoder e(fifo, variant);
    // A copy or a clear may come before the first draw, so the registers are set up at once rather
    // than at that draw.
    e.SyncBp(t);
    for (size_t i = range.begin; i < range.end; ++i)
    {
        const GXHostCommand& c = range.commands[i];
        switch (c.kind)
        {
        case GX_HOST_KIND_BP:
            // Tracked takes the load before the sync below. The sync passes over address 0x52
            // itself, so the copy starts once, from the Bp call, with its registers already in
            // place.
            t.Load(c.address, c.value);
            if (c.address == 0x52)
                e.SyncBp(t); // the copy's registers as the frame (or the variant) has them
            e.Bp(c.address, c.value);
            break;
        case GX_HOST_KIND_HOST:
            // Only the two invalidations must keep their place among the draws; the other host
            // commands set state, which the next draw's sync supplies.
            if (c.format == GX_HOST_OP_INVALIDATE_VTX_CACHE || c.format == GX_HOST_OP_INVALIDATE_TEX_ALL)
                e.HostNoPayload(GXHostOp(c.format));
            break;
        case GX_HOST_KIND_DRAW:
        {
            const GXHostState* s = GXHostGetDrawState(c);
            if (!s)
            {
                *error = "a draw's state was not kept by the log";
                return false;
            }
            if (!e.Draw(c, *s, GXHostGetVertices(c), error))
                return false;
            // The draw's state is the frame's from here on: what the log does not carry whole (transform
            // loads, the stand-in's commands) is synchronised at the next draw.
            memcpy(t.bp, s->bp, sizeof(t.bp));
            memcpy(t.tev, s->tevRegister, sizeof(t.tev));
            memcpy(t.konst, s->konst, sizeof(t.konst));
            break;
        }
        default:
            // NOPs; CP and XF loads and the stand-in's state commands, which each draw's state brings;
            // display-list calls, whose commands follow in the log.
            break;
        }
    }
    return true;
}

// A new encoder knows nothing, so the bytes carry the state whole instead of as a difference.
// Vertex descriptor and formats are not among them, since those are written with a draw.
std::vector<uint8_t> EncodeState(const GXHostState& state)
{
    std::vector<uint8_t> bytes;
    Encoder e(&bytes, Variant::AsRecorded);
    e.State(state);
    return bytes;
}

// Collects address ranges as pairs of a start and an end past the last byte, sorted and without
// overlaps. Draws whose state was not kept are passed over here, whereas EncodeFrame fails on
// them.
std::vector<std::pair<uint32_t, uint32_t>> FrameMemory(const LogRange& range)
{
    std::vector<std::pair<uint32_t, uint32_t>> spans;
    auto add = [&](uint32_t gpu, uint32_t bytes)
    {
        uint32_t toEnd = 0;
        // Addresses that do not map to host memory are dropped, and a range that would run past
        // the end of its mapping is cut there, so what is returned can be read.
        if (bytes == 0 || !GXHostHostSpan(gpu, &toEnd))
            return;
        spans.push_back({gpu, gpu + std::min(bytes, toEnd)});
    };
    for (size_t i = range.begin; i < range.end; ++i)
    {
        const GXHostCommand& c = range.commands[i];
        const GXHostState* s = c.kind == GX_HOST_KIND_DRAW ? GXHostGetDrawState(c) : nullptr;
        if (!s)
            continue;
        auto addMap = [&](uint32_t map)
        {
            const GXHostTexMap& m = s->texMaps[map & 7];
            if (m.loaded)
                add(m.image, GXGetTexBufferSize(m.width, m.height, m.format, m.mipmap ? 1 : 0, 16));
        };
        // The field holds the stage count less one: 0 means one stage.
        const int stages = int(s->bp[0x00] >> 10 & 15) + 1;
        for (int st = 0; st < stages; ++st)
        {
            // One register describes two stages, the odd one from bit 12 up. Stage 5 is in the
            // upper half of 0x2A. Bit 6 says whether the stage samples a texture, and the low
            // three bits name the map.
            const uint32_t order = s->bp[0x28 + st / 2] >> (st & 1 ? 12 : 0);
            if (order >> 6 & 1)
                addMap(order & 7);
        }
        // The three-bit field can hold up to 7, but 0x27 has room for four stages' entries of six
        // bits each.
        const int indirect = std::min(4, int(s->bp[0x00] >> 16 & 7));
        for (int k = 0; k < indirect; ++k)
            addMap(s->bp[0x27] >> (6 * k) & 7);
        // Tables are taken whenever they are loaded, whether or not a sampled map uses them, at
        // two bytes an entry.
        for (const GXHostTlut& t : s->tluts)
            if (t.loaded)
                add(t.lut, uint32_t(t.numEntries) * 2);
    }
    std::sort(spans.begin(), spans.end());
    std::vector<std::pair<uint32_t, uint32_t>> merged;
    for (const auto& s : spans)
    {
        // Ranges that merely touch are joined too. The larger end is kept because a range can lie
        // inside the one before it: 0x100-0x200, 0x180-0x1C0 and 0x200-0x300 become 0x100-0x300.
        if (!merged.empty() && s.first <= merged.back().second)
            merged.back().second = std::max(merged.back().second, s.second);
        else
            merged.push_back(s);
    }
    return merged;
}

// Works on copies in which the fields a replay is not expected to reproduce are made equal, then
// compares the rest byte by byte. The first difference is described in words; difference is left
// alone when the states agree.
bool SameDrawState(const GXHostState& recorded, const GXHostState& replayed, std::string* difference)
{
    GXHostState a = recorded, b = replayed;
    for (int i = 0; i < 256; ++i)
    {
        // The encoder writes its own descriptor and formats for inline vertices, so of the CP
        // registers just the two that State synchronises are compared.
        if (i != 0x30 && i != 0x40)
            b.cp[i] = a.cp[i];
        if (StartsWork(uint32_t(i)))
            b.bp[i] = a.bp[i];
    }
    // Counters and the token depend on what ran before the draw, not on how it is drawn.
    a.vtxCacheInvalidations = b.vtxCacheInvalidations = 0;
    a.texInvalidations = b.texInvalidations = 0;
    a.drawSyncToken = b.drawSyncToken = 0;
    const auto* pa = reinterpret_cast<const uint8_t*>(&a);
    const auto* pb = reinterpret_cast<const uint8_t*>(&b);
    size_t at = 0;
    while (at < sizeof(GXHostState) && pa[at] == pb[at])
        ++at;
    if (at == sizeof(GXHostState))
        return true;
    struct Field
    {
        const char* name;
        size_t offset, size, element;
    };
    // An element size of 4 makes the report below print the two values as 32-bit words. That
    // includes a konst colour, whose four channels are one byte each.
    const Field fields[] = {
        {"CP register", offsetof(GXHostState, cp), sizeof(a.cp), 4},
        {"BP register", offsetof(GXHostState, bp), sizeof(a.bp), 4},
        {"XF register", offsetof(GXHostState, xf), sizeof(a.xf), 4},
        {"XF memory word", offsetof(GXHostState, xfMemory), sizeof(a.xfMemory), 4},
        {"TEV colour register", offsetof(GXHostState, tevRegister), sizeof(a.tevRegister),
         sizeof(a.tevRegister[0])},
        {"konst colour", offsetof(GXHostState, konst), sizeof(a.konst), sizeof(a.konst[0])},
        {"texture map", offsetof(GXHostState, texMaps), sizeof(a.texMaps), sizeof(a.texMaps[0])},
        {"lookup table", offsetof(GXHostState, tluts), sizeof(a.tluts), sizeof(a.tluts[0])},
        {"light", offsetof(GXHostState, lights), sizeof(a.lights), sizeof(a.lights[0])},
    };
    char text[160];
    snprintf(text, sizeof(text), "the state's byte %zu", at);
    for (const Field& f : fields)
        if (at >= f.offset && at < f.offset + f.size)
        {
            const size_t index = (at - f.offset) / f.element;
            snprintf(text, sizeof(text), "%s %zu%s", f.name, index,
                     f.element == 4 ? "" : " (or a field after the register files)");
            if (f.element == 4)
            {
                uint32_t va, vb;
                memcpy(&va, pa + f.offset + index * 4, 4);
                memcpy(&vb, pb + f.offset + index * 4, 4);
                // The first and fourth letters pick out the XF registers from the XF memory words,
                // whose name also begins with X. Their array starts at the first register, so that
                // address is added to the index to print the real one.
                snprintf(text, sizeof(text), "%s 0x%zX: recorded 0x%08X, replayed 0x%08X", f.name,
                         f.name[0] == 'X' && f.name[3] == 'r' ? index + GX_HOST_XF_FIRST_REGISTER : index, va,
                         vb);
            }
        }
    *difference = text;
    return false;
}

bool SameVertex(const GXHostVertex& a, const GXHostVertex& b)
{
    // Compares bits rather than values: two equal NaN patterns match, while 0 and -0 do not.
    // Attributes that present marks as absent are compared as well.
    auto same = [](const float* x, const float* y, size_t n) { return memcmp(x, y, n * sizeof(float)) == 0; };
    if (a.present != b.present || a.posMtx != b.posMtx || memcmp(a.texMtx, b.texMtx, sizeof(a.texMtx)) != 0 ||
        !same(a.pos, b.pos, 3) || !same(a.nrm, b.nrm, 3) || !same(a.binormal, b.binormal, 3) ||
        !same(a.tangent, b.tangent, 3) || !same(&a.tex[0][0], &b.tex[0][0], 16))
        return false;
    for (int c = 0; c < 2; ++c)
        if (a.color[c].r != b.color[c].r || a.color[c].g != b.color[c].g || a.color[c].b != b.color[c].b ||
            a.color[c].a != b.color[c].a)
            return false;
    return true;
}

// The file is the 8-byte mark, the body's unpacked size and the compressed body. ReadFrame takes
// the fields in this same order, so a change here needs the same change there, and a new mark if
// old files are to be told apart.
bool WriteFrame(const char* path, const Frame& frame, std::string* error)
{
    std::vector<uint8_t> body;
    PutBytes(body, frame.name.data(), frame.name.size());
    PutBytes(body, frame.what.data(), frame.what.size());
    PutBytes(body, frame.fifo.data(), frame.fifo.size());
    PutU32(body, uint32_t(frame.memory.size()));
    for (const MemorySpan& s : frame.memory)
    {
        PutU32(body, s.gpu);
        PutBytes(body, s.bytes.data(), s.bytes.size());
    }
    // packed goes in as the room available and comes back as the size used, which is why the file
    // is first made large enough and then trimmed.
    uLongf packed = compressBound(uLong(body.size()));
    std::vector<uint8_t> file(sizeof(MAGIC));
    memcpy(file.data(), MAGIC, sizeof(MAGIC));
    PutU32(file, uint32_t(body.size()));
    const size_t head = file.size();
    file.resize(head + packed);
    if (compress2(file.data() + head, &packed, body.data(), uLong(body.size()), 6) != Z_OK)
    {
        *error = "the frame does not compress";
        return false;
    }
    file.resize(head + packed);
    FILE* f = fopen(path, "wb");
    if (!f)
    {
        *error = std::string("cannot write ") + path;
        return false;
    }
    const bool written = fwrite(file.data(), 1, file.size(), f) == file.size();
    // fclose stands first so that the file is closed even after a short write. Its own result
    // counts too, as buffered bytes may reach the disk only then. After a failure a partial file
    // can remain at the path.
    if (fclose(f) != 0 || !written)
    {
        *error = std::string("cannot write ") + path;
        return false;
    }
    return true;
}

// On failure the frame may already hold some of the fields read, so the caller should use it only
// when this returns true.
bool ReadFrame(const char* path, Frame* frame, std::string* error)
{
    FILE* f = fopen(path, "rb");
    if (!f)
    {
        *error = std::string("cannot read ") + path;
        return false;
    }
    std::vector<uint8_t> file;
    uint8_t chunk[65536];
    size_t n;
    while ((n = fread(chunk, 1, sizeof(chunk), f)) > 0)
        file.insert(file.end(), chunk, chunk + n);
    fclose(f);
    if (file.size() < sizeof(MAGIC) + 4 || memcmp(file.data(), MAGIC, sizeof(MAGIC)) != 0)
    {
        *error = std::string(path) + " is not a recorded frame";
        return false;
    }
    uint32_t size = 0;
    for (int i = 0; i < 4; ++i)
        size |= uint32_t(file[sizeof(MAGIC) + size_t(i)]) << (8 * i);
    std::vector<uint8_t> body(size);
    uLongf unpacked = size;
    const size_t head = sizeof(MAGIC) + 4;
    // A body larger than the stated size makes zlib fail for lack of room; a smaller one succeeds
    // and is caught by the size comparison.
    if (uncompress(body.data(), &unpacked, file.data() + head, uLong(file.size() - head)) != Z_OK ||
        unpacked != size)
    {
        *error = std::string(path) + ": its frame does not decompress";
        return false;
    }
    Reader r{body};
    r.Bytes(&frame->name);
    r.Bytes(&frame->what);
    r.Bytes(&frame->fifo);
    const uint32_t spans = r.U32();
    frame->memory.clear();
    // Testing ok in the loop ends it at the first short read, so a span count larger than the data
    // does not keep it running.
    for (uint32_t i = 0; r.ok && i < spans; ++i)
    {
        MemorySpan s;
        s.gpu = r.U32();
        r.Bytes(&s.bytes);
        frame->memory.push_back(std::move(s));
    }
    // The reads must use up the body exactly. Leftover bytes would mean the fields were not laid
    // out as they were read.
    if (!r.ok || r.at != body.size())
    {
        *error = std::string(path) + ": its frame is cut short or has bytes past its end";
        return false;
    }
    return true;
}

} // namespace gxrec
