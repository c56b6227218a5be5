// Recorded frames of the graphics pipe, for a process that replays them without the module: a frame's
// commands re-encoded from the pipe's decoded log into FIFO bytes that need nothing but themselves and the
// GPU memory the frame's textures occupy. The log keeps every BP load whole, the state at each draw and
// the vertices each draw fetched, so the bytes are: the BP registers of the frame's start, then the
// frame's BP loads in their order (copies and every other load that starts work among them), and before
// each draw the transform registers and matrix memory, the stand-in's own state (texture objects, lookup
// tables, lights, pixel format, clip mode, scissor offset, indirect mask, coordinate scales) and the
// matrix-index registers that differ from what the bytes before it left, then the draw itself, its
// vertices sent directly as floats and 8-bit colours in the attributes they had. Display lists are
// followed into the stream and indexed arrays read out, so the frame's pipe state at every draw is the
// recorded one and each vertex decodes to the one recorded, while the bytes that carry them differ from the
// module's.
//
// The file: "GXFRAME1", then zlib-compressed little-endian fields: the frame's name, its description, its
// FIFO bytes, and its memory as spans of GPU address and bytes.
#pragma once

#include "host/gx/gx_control.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace gxrec
{

struct MemorySpan
{
    uint32_t gpu;
    std::vector<uint8_t> bytes;
};

struct Frame
{
    std::string name;
    std::string what;
    std::vector<uint8_t> fifo;
    std::vector<MemorySpan> memory;
};

// What a draw of the coverage variant adds to each colour channel of the pixels it writes.
constexpr int COVERAGE_STEP = 8;

// What the encoding changes in every draw and copy.
enum class Variant
{
    // The frame as recorded.
    AsRecorded,
    // Every pixel a draw writes gains 8 in each colour channel and every clear is black, whatever the
    // frame's stages, textures, fog, blending and alpha compare: one stage of the constant one without
    // textures or indirect stages, its alpha the 8 of colour register 0's alpha, added to the frame by
    // that alpha (source alpha, destination one), no fog nor depth texture nor constant alpha, the alpha
    // compare passing, colour writes on and alpha writes off. Positions, culling, scissor, depth test and
    // depth writes stay as recorded, so the display copy's image counts, in eighths of its colour, the
    // draws that wrote each pixel (up to 31, which 5-bit colour formats still hold exactly).
    Coverage,
};

// The part of a log a frame is encoded from: the BP registers are known from `baseState` at command
// `trackFrom` on (the state kept at a draw there, or one the frame's bytes then set whole), and the frame
// is the commands [begin, end).
struct LogRange
{
    std::span<const GXHostCommand> commands;
    size_t trackFrom;
    const GXHostState* baseState;
    size_t begin;
    size_t end;
};

// The vertices and state of each draw are those of GXHostGetVertices and GXHostGetDrawState. False, with
// the reason, when a draw in the range lacks either (the log kept no state, or its vertices no longer fit
// in it).
bool EncodeFrame(const LogRange& range, Variant variant, std::vector<uint8_t>* fifo, std::string* error);

// Bytes that load `state` whole where the stand-in's commands and the registers can: every BP register
// but those that start work, the colour registers, the transform registers and matrix memory, the
// matrix-index registers and the stand-in's state (texture objects, lookup tables and lights only where
// `state` has them loaded). A frame encoded by EncodeFrame needs nothing before it; one written by hand
// may need these to start from a known state.
std::vector<uint8_t> EncodeState(const GXHostState& state);

// The GPU memory the range's draws read past their commands: the texture images (every level) of the maps
// their stages and indirect stages sample, and the lookup tables loaded, as ranges [first, second) merged
// where they meet, each ending at the end of its GPU-visible range.
std::vector<std::pair<uint32_t, uint32_t>> FrameMemory(const LogRange& range);

// Whether command `c` is a display copy (a copy to the display with its frame's flip).
bool IsDisplayCopy(const GXHostCommand& c);

// Whether the pipe's state at a draw of a replayed frame is the one recorded for it: every register, the
// matrix memory and the stand-in's state; the vertex registers and arrays aside, which the bytes set their
// own way, and the BP loads that start work, whose values the frame's own loads bring when it needs them.
// False with the first difference named.
bool SameDrawState(const GXHostState& recorded, const GXHostState& replayed, std::string* difference);
bool SameVertex(const GXHostVertex& a, const GXHostVertex& b);

bool WriteFrame(const char* path, const Frame& frame, std::string* error);
bool ReadFrame(const char* path, Frame* frame, std::string* error);

} // namespace gxrec
