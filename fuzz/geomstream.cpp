// Arbitrary bytes as a geometry stream group file on the disc, streamed in as a world set streams a
// group: opened through the file library under the map's folder, read into the stream buffer by the
// disc's asynchronous reads, checked and parsed into native records, and every record the set-up is
// handed read through. The drive moves whole 32-byte blocks, so the file is the bytes with zeros up to
// the next block, recorded at that size.
#include "fuzz/fuzz_engine.h"
#include "host/dvd/dvd_control.h"
#include "platform/kes/kes.h"
#include "render/r_world.h"
#include "support/geomstream_set.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
constexpr uint32_t BUFFER_BYTES = 1u << 20;
alignas(32) uint8_t s_streamBuf[BUFFER_BYTES];
alignas(32) uint8_t s_sideBuf[BUFFER_BYTES * GEOMSTREAM_SIDE_BYTES_PER_IMAGE_BYTE];
uint8_t s_kesMem[1u << 16];
GfxWorld s_world;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static std::string disc;
    static std::vector<uint8_t> file;
    if (disc.empty())
    {
        Fuzz_StartEngineOnce();
        disc = Fuzz_MakeScratchFolder("disc");
        std::filesystem::create_directories(disc + "/mp_yard");
        Fuzz_WriteScratchFile(disc + "/mp_yard/fuzz.sgm", "", 0, nullptr, 0);
        if (!DVDHostSetDiscFolder(disc.c_str()))
            abort();
        DVDHostSetInlineForTest(true);
        kesInitParams params = {8, 1, 8, KES_BUFFER_MODE_NOBUFFER, KES_THREAD_MODE_SINGLE, nullptr};
        if (kesInit(&params) > sizeof(s_kesMem))
            abort();
        kesStart(s_kesMem);
        s_world.name = "maps/mp/mp_yard.d3dbsp";
        rgp.world = &s_world;
    }
    const size_t padded = std::min<size_t>((size + 31) / 32 * 32, BUFFER_BYTES * 2);
    file.assign(std::max<size_t>(padded, 1), 0);
    if (size)
        memcpy(file.data(), data, std::min(size, padded));
    if (!DVDHostSetFileBytesForTest("mp_yard/fuzz.sgm", file.data(), uint32_t(padded)))
        abort();

    {
        GeomStreamFixtureSet set(GEOMSET_BSP, BUFFER_BYTES, "sgm");
        set.R_GeomStreamInitInternal();
        set.streamGeomBuf = s_streamBuf;
        set.streamSideBuf = s_sideBuf;
        set.groups.push_back({"fuzz", uint32_t(padded)});
        set.wanted = {0};
        const float view[3] = {0, 0, 0};
        // The open and the read, then the check and parse; a refused file is not read again.
        for (unsigned frame = 0; frame < 3; ++frame)
        {
            set.Update(view, frame);
            for (int i = 0; i < 4; ++i)
                kesUpdate();
        }
        set.R_GeomStreamSyncThenFlushInternal();
        set.streamGeomBuf = nullptr;
        set.streamSideBuf = nullptr;
    }
    GeomStreamResetSharedState();
    DVDHostSettleForTest();
    return 0;
}
