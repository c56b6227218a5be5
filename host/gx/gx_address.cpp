// GPU addresses: the 32-bit addresses the command stream carries, given to registered host ranges. The
// memory banks come first and the locked-cache window after them, then every range in the order it is
// registered, each at a 4 KB boundary above the last one plus the host address's position within 32
// bytes, so that the same registrations give the same addresses in every run and 32-byte units stay
// whole.
#include "host/gx/gx_internal.h"
#include "host/lc/lc.h"
#include "host/os/os_control.h"

#include <cstdio>
#include <cstring>

namespace
{
constexpr int MAX_RANGES = 32;
constexpr uint32_t FIRST_BASE = 0x1000; // GPU address 0 stays invalid
constexpr uint32_t BASE_ALIGN = 0x1000;

struct Range
{
    uintptr_t host;
    uint32_t size;
    uint32_t gpu;
    char name[32];
};

Range g_ranges[MAX_RANGES];
int g_rangeCount;
int g_fixedRanges; // the banks and the window, kept by a reset
uint32_t g_nextBase;
uint32_t g_nextBaseAfterFixed;
bool g_started;

[[noreturn]] void Fail(const char* fmt, const char* a, const char* b = "")
{
    char text[160];
    snprintf(text, sizeof(text), fmt, a, b);
    OSFatal(GXColor{255, 255, 255, 255}, GXColor{0, 0, 0, 255}, text);
}

uint32_t AddRange(uintptr_t host, uint32_t size, const char* name)
{
    for (int i = 0; i < g_rangeCount; ++i)
    {
        const Range& r = g_ranges[i];
        if (host >= r.host && host - r.host <= r.size && size <= r.size - (host - r.host))
            return r.gpu + uint32_t(host - r.host);
        if (host < r.host + r.size && r.host < host + size)
            Fail("GXHostRegisterGpuRange: %s overlaps the GPU-visible range %s", name, r.name);
    }
    if (g_rangeCount == MAX_RANGES)
        Fail("GXHostRegisterGpuRange: no room for %s among the 32 GPU-visible ranges", name);
    const uint64_t gpu = ((uint64_t(g_nextBase) + BASE_ALIGN - 1) & ~uint64_t(BASE_ALIGN - 1)) + (host & 31);
    if (gpu + size > UINT32_MAX)
        Fail("GXHostRegisterGpuRange: %s does not fit below 4 GB of GPU addresses", name);
    Range& r = g_ranges[g_rangeCount++];
    r.host = host;
    r.size = size;
    r.gpu = uint32_t(gpu);
    snprintf(r.name, sizeof(r.name), "%s", name);
    g_nextBase = uint32_t(gpu + size);
    return r.gpu;
}

void Start()
{
    if (g_started)
        return;
    g_started = true;
    g_nextBase = FIRST_BASE;
    const char* bankNames[2] = {"MEM1", "MEM2"};
    for (int i = 0; i < 2; ++i)
    {
        void* base;
        uint32_t size;
        OSHostGetMemoryBank(i, &base, &size);
        AddRange(reinterpret_cast<uintptr_t>(base), size, bankNames[i]);
    }
    AddRange(reinterpret_cast<uintptr_t>(LCGetBase()), LC_WINDOW_BYTES, "locked cache");
    g_fixedRanges = g_rangeCount;
    g_nextBaseAfterFixed = g_nextBase;
}
} // namespace

uint32_t GXHostRegisterGpuRange(const void* base, uint32_t size, const char* name)
{
    Start();
    if (!base || size == 0)
        return 0;
    return AddRange(reinterpret_cast<uintptr_t>(base), size, name ? name : "(unnamed)");
}

uint32_t GXHostGpuAddress(const void* address)
{
    Start();
    const uintptr_t p = reinterpret_cast<uintptr_t>(address);
    if (!p)
        return 0;
    for (int i = 0; i < g_rangeCount; ++i)
        if (p >= g_ranges[i].host && p - g_ranges[i].host < g_ranges[i].size)
            return g_ranges[i].gpu + uint32_t(p - g_ranges[i].host);
    // One past a range's end is still an address of that range (the end of an array or a list).
    for (int i = 0; i < g_rangeCount; ++i)
        if (p == g_ranges[i].host + g_ranges[i].size)
            return g_ranges[i].gpu + g_ranges[i].size;
    return 0;
}

void* GXHostHostPointer(uint32_t gpuAddress, uint32_t size)
{
    const uint8_t* host;
    uint32_t toEnd;
    if (!gx_internal::GpuRangeAt(gpuAddress, &host, &toEnd) || size > toEnd)
        return nullptr;
    return const_cast<uint8_t*>(host);
}

const void* GXHostHostSpan(uint32_t gpuAddress, uint32_t* bytesToEnd)
{
    const uint8_t* host;
    if (!gx_internal::GpuRangeAt(gpuAddress, &host, bytesToEnd))
    {
        *bytesToEnd = 0;
        return nullptr;
    }
    return host;
}

bool gx_internal::GpuRangeAt(uint32_t gpu, const uint8_t** host, uint32_t* bytesToEnd)
{
    Start();
    for (int i = 0; i < g_rangeCount; ++i)
    {
        const Range& r = g_ranges[i];
        if (gpu >= r.gpu && gpu - r.gpu < r.size)
        {
            *host = reinterpret_cast<const uint8_t*>(r.host) + (gpu - r.gpu);
            *bytesToEnd = r.size - (gpu - r.gpu);
            return true;
        }
    }
    return false;
}

void gx_internal::ResetGpuRanges()
{
    Start();
    g_rangeCount = g_fixedRanges;
    g_nextBase = g_nextBaseAfterFixed;
}
