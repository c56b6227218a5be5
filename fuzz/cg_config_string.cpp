// Reads arbitrary bytes as changes of config strings as the local client receives them: each record is
// a two-byte big-endian index (taken modulo the config-string count, so every index is reached) and a
// text up to the next zero byte. The client stores each text in its config-string store and the client
// game's dispatch hands it to the consumer of its index (models, effects, shell shocks, objectives,
// vision sets, fog, vehicles...). Every run starts from cleared client-game records, an empty store and
// a fresh variable registry holding the client game's variables.
#include "fuzz/fuzz_cgame.h"

#include "cgame/cg_dvars.h"
#include "cgame/cg_local.h"
#include "cgame/cg_servercmds.h"
#include "client/cl_local.h"
#include "client/cl_parse.h"
#include "client/client.h"
#include "core/call_trace.h"
#include "core/com_print.h"
#include "core/common.h"
#include "core/dvar.h"
#include "server/server.h"
#include "support/cg_arrays.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
constexpr int MAX_RECORDS = 64;
constexpr size_t INDEX_BYTES = 2;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzCgRecords* r = FuzzCg_Start();
    FuzzCg_Reset(r);
    try
    {
        ComErrorSite site;
        size_t at = 0;
        for (int record = 0; record < MAX_RECORDS && at + INDEX_BYTES <= size; ++record)
        {
            const int index = ((data[at] << 8) | data[at + 1]) % MAX_CONFIGSTRINGS;
            at += INDEX_BYTES;
            const uint8_t* end = static_cast<const uint8_t*>(std::memchr(data + at, 0, size - at));
            const size_t length = (end ? static_cast<size_t>(end - data) : size) - at;
            CL_ConfigstringModifiedInternal(0, index, reinterpret_cast<const char*>(data + at),
                                            static_cast<int>(length));
            CG_ConfigStringModifiedInternal(0, index);
            at += length + 1;
        }
    }
    catch (const ComErrorUnwind&)
    {
        com_errorEntered = 0;
    }
    return 0;
}
