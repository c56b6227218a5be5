// Shared between the files of the graphics pipe's stand-in: the GPU address ranges, the command decoder
// and the modelled GPU that drives it.
#pragma once

#include "host/gx/gx_control.h"

#include <cstdint>

namespace gx_internal
{
// ---- GPU address ranges ----------------------------------------------------------------------------

// The host address of GPU address `gpu` and the bytes from there to the end of its range; false when
// `gpu` lies in no range.
bool GpuRangeAt(uint32_t gpu, const uint8_t** host, uint32_t* bytesToEnd);
// Forgets every range but the banks and the locked-cache window, and gives later ranges the bases they
// had after those.
void ResetGpuRanges();

// ---- the decoder -----------------------------------------------------------------------------------

enum Step
{
    STEP_DONE,      // a command was carried out
    STEP_NEED_MORE, // the command is not all there yet: out.needed bytes from its start
    STEP_FAULT,     // recorded; the GPU stops
};

struct StepOut
{
    uint32_t consumed; // FIFO bytes the command took
    uint32_t needed;
    bool interrupt; // a draw-done token with interrupt was passed
    uint16_t token;
};

// Decodes the command at `pos` of the FIFO ring, of which `avail` bytes may be read (wrapping at
// ringSize). A display-list call starts the list: its commands follow through Decode_ListCommand.
Step Decode_FifoCommand(const uint8_t* ring, uint32_t ringSize, uint32_t pos, uint32_t avail, StepOut* out);
bool Decode_InList();
Step Decode_ListCommand(StepOut* out);
void Decode_AbortList();

bool Decode_Faulted();
void Decode_ClearFault();
void Decode_RecordFault(GXHostFaultKind kind, uint8_t opcode, uint8_t depth, uint32_t address, uint32_t size,
                        const char* fmt, ...) __attribute__((format(printf, 6, 7)));
// Everything decoded back to its start: state, log, faults, frame hashes.
// Room for a command that wraps round a ring of this size.
void Decode_ReserveWrap(uint32_t ringSize);
void Decode_Reset();
uint16_t Decode_DrawSyncToken();

// What the pipe met and could not carry out: a command (`opcode`) whose register `reg` asks for
// something the rasteriser does not do. Listed once for each distinct text since the reset (the pipe
// reads on); tests and the FIFO log read it among the faults.
void Decode_RecordUnperformed(uint8_t opcode, uint32_t reg, const char* fmt, ...)
    __attribute__((format(printf, 3, 4)));

// ---- the rasteriser ------------------------------------------------------------------------------

bool Raster_On();
// Takes a draw's set-up from the state for the primitive kind `primitive` (a draw command's opcode with
// its format bits cleared); false when the draw colours nothing. The state must stay as it is until the
// draw's end.
bool Raster_BeginDraw(const GXHostState& state, uint8_t primitive);
// The draw's vertices one by one, in the order the command holds them; the rasteriser puts them together
// into the primitives of the draw's kind.
void Raster_Vertex(const GXHostVertex& vertex);
// The draw's last vertex was given: a primitive left incomplete is dropped, as the pipe drops it.
void Raster_EndDraw();
// BP 0x52 was written: a display copy or a copy into a texture, and its clear.
void Raster_Copy(const GXHostState& state);
} // namespace gx_internal
