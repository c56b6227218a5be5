// Arbitrary bytes through the graphics pipe's write-gather port into its FIFO, read by its GPU: register
// loads, draws through vertex arrays and display-list calls into a block of GPU-visible memory the input
// fills, and the stand-in's own commands. Faults are the decoder's answer to bad bytes; a crash, a
// sanitizer report or a read outside the GPU-visible ranges is a bug.
//
// Input: one byte of options (bit 0: a draw-sync callback is installed; bits 1-7: the FIFO bytes go in
// pieces of 32 × (1 + n) bytes, each flushed), a big-endian 16-bit length m,
// m bytes of memory at GPU address 0x14005000 (the first range after the banks and the locked-cache
// window), then the FIFO bytes.
#include "host/gx/gx.h"
#include "host/gx/gx_control.h"
#include "host/os/os.h"
#include "host/os/os_control.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
constexpr uint32_t FIFO_BYTES = 4096; // small, so that commands wrap round its end
alignas(32) uint8_t g_fifo[FIFO_BYTES];
uint32_t g_tokens;

void CountToken(uint16_t token)
{
    g_tokens += token;
}

uint32_t Room()
{
    GXFifoObj obj;
    GXGetCPUFifo(&obj);
    return obj.size - obj.count;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started;
    if (!started)
    {
        OSInit();
        started = true;
    }
    if (size < 3)
        return 0;
    GXHostResetForTest();
    GXHostSetRecording(GX_HOST_RECORD_COMMANDS | GX_HOST_RECORD_VERTICES);
    const uint8_t options = data[0];
    size_t memoryBytes = size_t(data[1]) << 8 | data[2];
    if (memoryBytes > size - 3)
        memoryBytes = size - 3;
    // Sized exactly, so that a read past the range is a sanitizer report.
    uint8_t* memory = nullptr;
    if (memoryBytes > 0)
    {
        memory = static_cast<uint8_t*>(::operator new (memoryBytes, std::align_val_t{32}));
        memcpy(memory, data + 3, memoryBytes);
        if (GXHostRegisterGpuRange(memory, uint32_t(memoryBytes), "fuzz memory") != 0x14005000u)
            __builtin_trap();
    }
    GXInit(g_fifo, FIFO_BYTES);
    if (options & 1)
        GXSetDrawSyncCallback(CountToken);

    const size_t piece = 32 * (1 + size_t(options >> 1));
    const uint8_t* fifoBytes = data + 3 + memoryBytes;
    size_t left = size - 3 - memoryBytes;
    while (left > 0)
    {
        // Never more than the FIFO has room for: the port's own wait for room would end the process on
        // a GPU that has stopped.
        uint32_t room = Room();
        if (room == 0)
        {
            GXFlush();
            room = Room();
        }
        if (room == 0 || GXHostIsFaulted())
        {
            GXAbortFrame();
            GXHostClearLog();
            continue;
        }
        size_t chunk = left < room ? left : room;
        if (chunk > piece)
            chunk = piece;
        GXHostWriteFifo(fifoBytes, chunk);
        fifoBytes += chunk;
        left -= chunk;
        GXFlush();
        GXHostClearLog();
    }
    GXDrawDone();
    GXBool flags[5];
    GXGetGPStatus(&flags[0], &flags[1], &flags[2], &flags[3], &flags[4]);
    GXSetDrawSyncCallback(nullptr);
    GXHostResetForTest();
    if (memory)
        ::operator delete (memory, std::align_val_t{32});
    return 0;
}
