// Arbitrary bytes loaded as a fast file: as they are when the first byte is odd, after a valid header
// otherwise, so the fuzzer reaches the inflated content as well as the header checks.
#include "core/com_print.h"
#include "database/db_local.h"
#include "fuzz/fuzz_engine.h"

#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzz_StartEngineOnce();
    DB_ResetDatabaseForTest();
    Fuzz_ResetServerStrings();
    // Block sizes come from the file; keep what a zone may take small enough for the fuzzer.
    DB_MemSetLimitForTest(4u << 20);
    std::vector<uint8_t> file;
    if (size && (data[0] & 1))
        file.assign(data + 1, data + size);
    else
    {
        static const uint8_t header[12] = {'Z', 'Y', 'f', 'f', 'u', '1', '0', '0', 0, 0, 1, 0x9b};
        file.assign(header, header + 12);
        if (size)
            file.insert(file.end(), data + 1, data + size);
    }
    DB_LoadZoneBytesForTest(file.data(), file.size(), "fuzz", 1);
    return 0;
}
