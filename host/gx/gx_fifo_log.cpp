// The FIFO log: each flip's retrace, the hashes of the frames the GPU closed before it and the decoder's
// faults, written as the run goes so that a run that stops early still leaves what it decoded.
#include "host/gx/gx_fifo_log.h"

#include "host/gx/gx_control.h"

#include <cstdio>

namespace
{
FILE* g_log;
uint32_t g_framesLogged; // frames of the pipe written so far
size_t g_faultsLogged;   // faults of the decoder's current list written so far
size_t g_faultsTotal;    // faults written over the run, across pipe resets

void LogNewFaults()
{
    const std::span<const GXHostFault> faults = GXHostGetFaults();
    if (faults.size() < g_faultsLogged)
        g_faultsLogged = 0;
    for (; g_faultsLogged < faults.size(); ++g_faultsLogged, ++g_faultsTotal)
        fprintf(g_log, "fault %s\n", faults[g_faultsLogged].text);
}
} // namespace

bool GXHostOpenFifoLog(const char* path)
{
    GXHostCloseFifoLog();
    g_log = fopen(path, "w");
    g_framesLogged = 0;
    g_faultsLogged = 0;
    g_faultsTotal = 0;
    return g_log != nullptr;
}

void GXHostLogFifoAtFlip(uint32_t flip, uint32_t retrace, bool loading)
{
    if (!g_log)
        return;
    fprintf(g_log, "flip %u retrace %u%s\n", flip, retrace, loading ? " loading" : "");
    // The frames the pipe closes from what the module has given it, not those its worker happens to have
    // closed by now; a hung or faulted pipe gives those it closed before.
    uint32_t frames = 0;
    GXHostSettleFrames(&frames);
    if (frames < g_framesLogged)
    {
        fputs("reset\n", g_log);
        g_framesLogged = 0;
    }
    for (; g_framesLogged < frames; ++g_framesLogged)
    {
        uint64_t hash;
        if (GXHostGetFrameHash(g_framesLogged, &hash))
            fprintf(g_log, "fifo %u %016llx\n", g_framesLogged, static_cast<unsigned long long>(hash));
        else
            fprintf(g_log, "fifo %u lost\n", g_framesLogged);
    }
    LogNewFaults();
    fflush(g_log);
}

void GXHostCloseFifoLog()
{
    if (!g_log)
        return;
    LogNewFaults();
    fprintf(g_log, "faults %zu\n", g_faultsTotal);
    fclose(g_log);
    g_log = nullptr;
}
