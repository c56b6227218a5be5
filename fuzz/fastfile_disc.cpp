// Arbitrary bytes as a zone file on the disc, loaded as the database thread loads one: opened through the
// file system and read in pieces into the ring by the disc's asynchronous reads. As they are when the
// first byte is odd, after a valid header otherwise.
#include "core/com_print.h"
#include "database/db_local.h"
#include "fuzz/fuzz_engine.h"
#include "host/dvd/dvd_control.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>

namespace
{
// The run's file: the bytes after the first, behind a valid header when the first is even. The block is
// kept and grows as runs need.
const uint8_t* FileBytes(const uint8_t* data, size_t size, uint32_t* length)
{
    static const uint8_t header[12] = {'Z', 'Y', 'f', 'f', 'u', '1', '0', '0', 0, 0, 1, 0x9b};
    static uint8_t* bytes;
    static size_t capacity;
    size_t head = !size || !(data[0] & 1) ? sizeof(header) : 0;
    size_t body = size > 1 ? size - 1 : 0;
    // Never null, even for an empty file: null would hand the disc back to the host file.
    if (!bytes || head + body > capacity)
    {
        free(bytes);
        capacity = std::max<size_t>(head + body, 1);
        bytes = static_cast<uint8_t*>(malloc(capacity));
        if (!bytes)
            abort();
    }
    if (head)
        memcpy(bytes, header, head);
    if (body)
        memcpy(bytes + head, data + 1, body);
    *length = uint32_t(head + body);
    return bytes;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static std::string disc;
    if (disc.empty())
    {
        Fuzz_StartEngineOnce();
        disc = Fuzz_MakeScratchFolder("disc");
        // The reader's reads complete on this thread: the same requests, completions and waits, without a
        // hand-off to the drive's thread for each piece.
        DVDHostSetInlineForTest(true);
    }
    DB_ResetDatabaseForTest();
    Fuzz_ResetServerStrings();
    DB_MemSetLimitForTest(4u << 20);

    // The file's bytes stay in memory: the disc serves its reads from them (a host write and read of the
    // file every run were a tenth of a run). The disc is laid out once, from the file written then.
    uint32_t length;
    const uint8_t* bytes = FileBytes(data, size, &length);
    static bool laidOut;
    if (!laidOut)
    {
        Fuzz_WriteScratchFile(disc + "/fuzz.ff", bytes, length, nullptr, 0);
        laidOut = DVDHostSetDiscFolder(disc.c_str());
    }
    if (!DVDHostSetFileBytesForTest("fuzz.ff", bytes, length))
        abort();

    try
    {
        ComErrorSite site;
        DB_TryLoadZoneForTest("fuzz", 1);
    }
    catch (const ComErrorUnwind&)
    {
        com_errorEntered = 0;
    }
    DVDHostSettleForTest();
    return 0;
}
