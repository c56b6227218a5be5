// Controls of the recording graphics pipe that the console does not have: the progress mode, the decoded
// command log, the vertices and state of each draw, faults, forced status, scripted metrics, hangs, and
// the TEV evaluator that follows a pixel through the committed stages. Tests (and the host's own
// rasteriser) use them; engine code never does.
#pragma once

#include "host/gx/gx.h"

#include <cstddef>
#include <cstdint>
#include <span>

// The command bytes of the pipe's stream.
constexpr uint8_t GX_CMD_NOP = 0x00;
constexpr uint8_t GX_CMD_LOAD_CP = 0x08;
constexpr uint8_t GX_CMD_LOAD_XF = 0x10;
constexpr uint8_t GX_CMD_CALL_DL = 0x40;
constexpr uint8_t GX_CMD_LOAD_BP = 0x61;
constexpr uint8_t GX_CMD_DRAW_QUADS = 0x80; // draws 0x80-0xB8, the vertex format in the low three bits
constexpr uint8_t GX_CMD_DRAW_TRIANGLES = 0x90;
constexpr uint8_t GX_CMD_DRAW_TRIANGLE_STRIP = 0x98;
constexpr uint8_t GX_CMD_DRAW_TRIANGLE_FAN = 0xA0;
constexpr uint8_t GX_CMD_DRAW_LINES = 0xA8;
constexpr uint8_t GX_CMD_DRAW_LINE_STRIP = 0xB0;
constexpr uint8_t GX_CMD_DRAW_POINTS = 0xB8;
// The stand-in's own command, for calls whose encoding the pipe's commands do not give: the byte, an
// operation byte, a big-endian 16-bit payload length and the payload (big-endian fields).
constexpr uint8_t GX_CMD_HOST = 0xF0;

enum GXHostOp : uint8_t
{
    GX_HOST_OP_LOAD_TEXOBJ = 1,    // u8 map, u8 format, wrapS, wrapT, mipmap, minFilt, magFilt, biasClamp,
                                   // doEdgeLod, maxAniso, initFlags, pad; u16 width, height; u32 image
                                   // (GPU address), tlutName; f32 minLod, maxLod, lodBias
    GX_HOST_OP_LOAD_TLUT = 2,      // u32 name, lut (GPU address), format; u16 entries, pad
    GX_HOST_OP_LOAD_LIGHT = 3,     // u8 light 0-7, 3 pad; u32 colour (RGBA); f32 a[3], k[3], pos[3], dir[3]
    GX_HOST_OP_PIXEL_FMT = 4,      // u8 pixel format, u8 depth format, u16 pad
    GX_HOST_OP_CLIP_MODE = 5,      // u32 mode
    GX_HOST_OP_SCISSOR_OFFSET = 6, // s32 x, s32 y
    GX_HOST_OP_INVALIDATE_VTX_CACHE = 7, // nothing
    GX_HOST_OP_INVALIDATE_TEX_ALL = 8,   // nothing
    GX_HOST_OP_INDIRECT_MASK = 9,        // u32 mask
    GX_HOST_OP_TEXCOORD_SCALE = 10,      // u8 coordinate, u8 manual, u16 pad, u16 ss, u16 ts
    GX_HOST_OP_COUNT
};

// ---- modes and reset -------------------------------------------------------------------------------

// Every piece of the pipe back to its start: no FIFO, no ranges but the banks and the locked-cache
// window, empty log and state, immediate progress, nothing forced, scripted or hung.
void GXHostResetForTest();

// Immediate progress (the default; one thread): the GPU reads on whenever the CPU flushes, reads the
// status, the FIFO pointers or the draw-sync token, or sleeps, and the draw-sync callback runs there as
// an interrupt. Threaded progress: a GPU worker reads what is flushed in slices, each slice an interrupt.
void GXHostSetThreaded(bool threaded);
bool GXHostIsThreaded();

// Appends bytes at the CPU's write pointer as the write-gather port's stores would.
void GXHostWriteFifo(const void* bytes, size_t count);

// ---- the decoded model -----------------------------------------------------------------------------

enum GXHostCommandKind : uint8_t
{
    GX_HOST_KIND_NOP,  // a run of no-operation bytes: count = bytes
    GX_HOST_KIND_CP,   // address, value
    GX_HOST_KIND_XF,   // address of the first word, value = first word, count = words
    GX_HOST_KIND_BP,   // address, value (24 bits)
    GX_HOST_KIND_CALL, // address (GPU) and value = size of the list; its commands follow at depth 1
    GX_HOST_KIND_DRAW, // value = primitive (opcode & 0xF8), format, count = vertices, firstVertex
    GX_HOST_KIND_HOST, // format = operation
};

// One tuple per command, in the order the GPU read them.
struct GXHostCommand
{
    uint8_t kind;   // GXHostCommandKind
    uint8_t opcode; // the command byte
    uint8_t depth;  // 0 read from the FIFO, 1 from a display list
    uint8_t format; // vertex format of a draw, operation of a host command
    uint32_t address;
    uint32_t value;
    uint32_t count;
    uint32_t firstVertex; // draws: index of the first vertex in GXHostGetVertices()
    int32_t drawState;    // draws: the state kept for it, −1 when none was kept
};

// Bits of GXHostVertex::present.
enum : uint32_t
{
    GX_HOST_VTX_POSMTX = 1u << 0,
    GX_HOST_VTX_TEXMTX0 = 1u << 1, // 1u << (1 + n) for texture matrix index n
    GX_HOST_VTX_POS = 1u << 9,
    GX_HOST_VTX_NRM = 1u << 10,
    GX_HOST_VTX_NBT = 1u << 11, // binormal and tangent too
    GX_HOST_VTX_CLR0 = 1u << 12,
    GX_HOST_VTX_CLR1 = 1u << 13,
    GX_HOST_VTX_TEX0 = 1u << 14, // 1u << (14 + n) for texture coordinate n
};

// A vertex as the GPU fetched it, every component converted to float by its fraction bits. Matrix indices
// not sent with the vertex are those of the matrix index registers.
struct GXHostVertex
{
    uint32_t present;
    float pos[3]; // z is 0 for two-component positions
    float nrm[3];
    float binormal[3];
    float tangent[3];
    GXColor color[2];
    float tex[8][2]; // t is 0 for one-component coordinates
    uint8_t posMtx;
    uint8_t texMtx[8];
};

struct GXHostTexMap
{
    bool loaded;
    uint32_t image; // GPU address
    uint16_t width;
    uint16_t height;
    uint8_t format;
    uint8_t wrapS;
    uint8_t wrapT;
    uint8_t mipmap;
    uint8_t minFilt;
    uint8_t magFilt;
    uint8_t biasClamp;
    uint8_t doEdgeLod;
    uint8_t maxAniso;
    uint8_t initFlags;
    uint32_t tlutName;
    float minLod;
    float maxLod;
    float lodBias;
};

struct GXHostTlut
{
    bool loaded;
    uint32_t lut; // GPU address
    uint32_t format;
    uint16_t numEntries;
};

struct GXHostLight
{
    bool loaded;
    GXColor color;
    float a[3];
    float k[3];
    float pos[3];
    float dir[3];
};

constexpr int GX_HOST_XF_MEMORY_WORDS = 0x680; // matrix memory 0x000-0x5FF and the lights' 0x600-0x67F
constexpr int GX_HOST_XF_FIRST_REGISTER = 0x1000;
constexpr int GX_HOST_XF_REGISTERS = 0x58; // 0x1000-0x1057
constexpr int GX_HOST_TLUTS = 20;
// Texture memory's lookup tables as GXLoadTlut fills them: tables 0-15 of 256 entries, then 16-19 of 1,024,
// one after another; each entry two bytes, big-endian, as they were loaded. A load of more entries than
// its table holds runs on into the tables after it, up to the end of this memory.
constexpr uint32_t GX_HOST_TLUT_MEMORY_BYTES = 16 * 512 + 4 * 2048;
constexpr uint32_t GXHostTlutOffset(uint32_t name)
{
    return name < 16 ? name * 512 : 16 * 512 + (name - 16) * 2048;
}

// The decoded state: the three register files by hardware address, transform matrix memory, and what the
// stand-in's own commands loaded.
struct GXHostState
{
    uint32_t cp[256];
    uint32_t bp[256]; // the 24 data bits of each BP register's last load
    uint32_t xf[GX_HOST_XF_REGISTERS];
    uint32_t xfMemory[GX_HOST_XF_MEMORY_WORDS];
    int16_t tevRegister[4][4]; // PREV, C0, C1, C2 as red, green, blue, alpha; signed 11 bits
    uint8_t konst[4][4];       // K0-K3 as red, green, blue, alpha
    GXHostTexMap texMaps[8];
    GXHostTlut tluts[GX_HOST_TLUTS];
    GXHostLight lights[8];
    uint8_t pixelFormat;
    uint8_t depthFormat;
    uint32_t clipMode;
    int32_t scissorOffset[2];
    uint32_t indirectMask;
    bool texCoordScaleManual[8];
    uint16_t texCoordScale[8][2];
    uint32_t vtxCacheInvalidations;
    uint32_t texInvalidations;
    uint16_t drawSyncToken; // the last BP 0x47 token
    // What the lookup-table loads have copied into texture memory (a later change to the table in main
    // memory is not seen until it is loaded again).
    uint8_t tlutMemory[GX_HOST_TLUT_MEMORY_BYTES];
};

// What the log keeps: commands, the vertices of draws, and a copy of the state at each draw.
enum : uint32_t
{
    GX_HOST_RECORD_COMMANDS = 1u << 0,
    GX_HOST_RECORD_VERTICES = 1u << 1,
    GX_HOST_RECORD_DRAW_STATE = 1u << 2,
    GX_HOST_RECORD_ALL = 7u,
};
void GXHostSetRecording(uint32_t what); // 0 by default
void GXHostClearLog();
std::span<const GXHostCommand> GXHostGetCommands();
// The vertices of a draw; none for a draw whose vertex format has no attributes, nor for draws once the log
// holds this many vertices (a list called again and again would otherwise fill the host's memory).
constexpr uint32_t GX_HOST_MAX_RECORDED_VERTICES = 1u << 20;
std::span<const GXHostVertex> GXHostGetVertices(const GXHostCommand& draw);
const GXHostState* GXHostGetDrawState(const GXHostCommand& draw); // null when none was kept
const GXHostState& GXHostGetState();

// How often a display list's draw passed on its remembered index check instead of checking every vertex
// again, and how often a check's pass was remembered (the counts start again at a reset).
struct GXHostCheckCacheCounts
{
    uint64_t skipped;
    uint64_t remembered;
};
GXHostCheckCacheCounts GXHostGetCheckCacheCounts();

// ---- faults ----------------------------------------------------------------------------------------

// A command the GPU cannot carry out stops it with the status of an illegal instruction until the pipe
// is reset (GXAbortFrame, GXInit); nothing is read outside the GPU-visible ranges.
enum GXHostFaultKind : uint8_t
{
    GX_HOST_FAULT_UNKNOWN_COMMAND,
    GX_HOST_FAULT_ADDRESS,           // an address inside no range
    GX_HOST_FAULT_LIST_PAST_RANGE,   // a display list that runs past the end of its range
    GX_HOST_FAULT_NESTED_LIST,       // a display-list call inside a display list
    GX_HOST_FAULT_LIST_TRUNCATED,    // a command that runs past the end of its display list
    GX_HOST_FAULT_VERTEX_PAST_ARRAY, // indexed vertex data past the end of its array's range
    GX_HOST_FAULT_VERTEX_FORMAT,     // a component type the attribute cannot have
    GX_HOST_FAULT_HOST_COMMAND,      // one of the stand-in's commands with a bad length or field
    GX_HOST_FAULT_COMMAND_TOO_LARGE, // a command longer than the whole FIFO
    // A load into a CP or XF address at which the pipe has no register: the hardware drops it, so the GPU
    // reads on (GXHostIsFaulted stays false); only the first GX_HOST_UNKNOWN_REGISTER_FAULTS are kept.
    GX_HOST_FAULT_UNKNOWN_REGISTER,
    // A command the pipe reads but cannot carry out whole (a mode, format or kind the rasteriser does not
    // draw), named with its register: the GPU reads on; each distinct one is kept once, at most
    // GX_HOST_UNPERFORMED_FAULTS of them.
    GX_HOST_FAULT_UNPERFORMED,
};
constexpr int GX_HOST_UNPERFORMED_FAULTS = 64;
constexpr int GX_HOST_UNKNOWN_REGISTER_FAULTS = 16;

struct GXHostFault
{
    uint8_t kind; // GXHostFaultKind
    uint8_t opcode;
    uint8_t depth;
    uint32_t address; // the GPU address concerned, or the register or list address
    uint32_t size;
    char text[112];
};
std::span<const GXHostFault> GXHostGetFaults();
bool GXHostIsFaulted();

// ---- status, metrics, hangs ------------------------------------------------------------------------

enum GXHostStatusFlag
{
    GX_HOST_STATUS_OVERHI,
    GX_HOST_STATUS_UNDERLOW,
    GX_HOST_STATUS_READ_IDLE,
    GX_HOST_STATUS_CMD_IDLE,
    GX_HOST_STATUS_BREAKPOINT,
    GX_HOST_STATUS_FLAGS
};
// 0 or 1 forces the flag GXGetGPStatus reports; −1 gives it back to the model.
void GXHostForceGPStatus(GXHostStatusFlag flag, int value);

// The four counters GXReadXfRasMetric returns, in its argument order.
struct GXHostXfRasMetric
{
    uint32_t xfWaitIn;
    uint32_t xfWaitOut;
    uint32_t rasBusy;
    uint32_t clocks;
};
// The next reads return these, in order; then the model's counters again. The model: the clock counter
// moves at every read; the raster counter moves while the GPU is idle or busy; the transform-out counter
// moves while it hangs; none but the clock moves while it is stopped by a fault.
void GXHostScriptXfRasMetric(std::span<const GXHostXfRasMetric> reads);

// A hung GPU reads nothing (read-idle and command-idle clear) until released or reset by GXAbortFrame.
void GXHostSetHang(bool hung);

// A held worker raises no slice of threaded progress until let go: a host thread slow to wake, for tests
// of what waits for the pipe meanwhile.
void GXHostHoldWorker(bool held);

// ---- the pipe's own time ---------------------------------------------------------------------------

// Told as the pipe starts carrying out what it reads (decoding commands and drawing what they draw, the
// frame sink's work at a display copy included) and as it stops, on the thread that reads: the worker's
// slices under threaded progress, the CPU's thread at its progress points otherwise. The draw-sync
// callbacks it raises are the module's work, not the pipe's: it is told a stop before each and a start
// after. The hook read as the reading starts is the one told its stop, an error unwinding it included.
// Null (the default, and after a reset): nothing is told. A benchmark times the pipe's part of a frame so.
typedef void (*GXHostReadHook)(bool enter);
void GXHostSetReadHook(GXHostReadHook hook);

// ---- the TEV evaluator -----------------------------------------------------------------------------

// For one pixel: the texel each of the 16 stages samples (unused by stages without a texture), the two
// rasterised colour channels, and each stage's bump alpha (GXHostIndirectCoord), which the stage reads as
// its rasterised colour when its order selects the bump channels (5: as it is in all four channels; 6:
// normalised, its five bits repeated into the low three).
struct GXHostTevInput
{
    GXColor texel[16];
    GXColor raster[2];
    uint8_t bumpAlpha[16];
};
// The colour the committed stages of `state` give, through stage orders, swap tables, konst colours and
// selections, the colour registers, d ± (a·(1 − c) + b·c) with bias, scale and clamp, and the comparison
// operations; the final output register clamped to 0-255.
GXColor GXHostEvaluateTev(const GXHostState& state, const GXHostTevInput& input);

// The texel (s, t) of level 0 of the texture loaded into `map`, after its wrap modes, in any format the
// texture unit reads (gx_texdecode.h; the palette formats through the state's texture memory). False for
// another format or for a level 0 outside the GPU-visible ranges.
bool GXHostReadTexel(const GXHostState& state, int map, int s, int t, GXColor* texel);

// The texture coordinate offset, in texels, that TEV stage `stage`'s static indirect matrix gives for the
// texel its indirect stage sampled (offsets s from alpha, t from blue, u from green, in the command's
// format, with its bias and the matrix's scale exponent); 0 for a stage without one or with a dynamic
// matrix, whose offsets follow the coordinate (GXHostIndirectCoord in gx_indirect.h gives the whole).
void GXHostIndirectOffset(const GXHostState& state, int stage, GXColor indirectTexel, float* ds, float* dt);

// A whole pixel: normalised texture coordinates per coordinate, the rasterised colours; indirect stages
// sample their maps at their scaled coordinates, each stage's coordinate goes through its indirect
// command (gx_indirect.h) and its map is sampled there at level of detail 0, then the stages run.
// Textures the sampler cannot read sample as white.
struct GXHostPixel
{
    float coord[8][2];
    GXColor raster[2];
};
GXColor GXHostShadePixel(const GXHostState& state, const GXHostPixel& pixel);

// The rasterised colour of an unlit channel (0 or 1): material colour and alpha from the channel's
// material register or from the vertex colour, as its controls choose.
GXColor GXHostRasterColor(const GXHostState& state, int channel, const GXColor vertexColor[2]);
