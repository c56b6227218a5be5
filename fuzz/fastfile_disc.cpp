// Arbitrary bytes as a zone file on the disc, loaded as the database thread loads one: opened through the
// file system and read in pieces into the ring by the disc's asynchronous reads. As they are when the
// first byte is odd, after a valid header otherwise.
#include "core/com_print.h"
#include "database/db_local.h"
#include "fuzz/fuzz_engine.h"
#include "host/dvd/dvd_control.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static std::string disc;
    if (disc.empty())
    {
        Fuzz_StartEngineOnce();
        // Nothing reads the prints of a run.
        com_printsDroppedForTest = true;
        disc = Fuzz_MakeScratchFolder("disc");
        // The reader's reads complete on this thread: the same requests, completions and waits, without a
        // hand-off to the drive's thread for each piece.
        DVDHostSetInlineForTest(true);
    }
    DB_ResetTouchedDatabaseForTest();
    Fuzz_ResetServerStrings();
    DB_MemSetLimitForTest(4u << 20);

    static const uint8_t header[12] = {'Z', 'Y', 'f', 'f', 'u', '1', '0', '0', 0, 0, 1, 0x9b};
    bool withHeader = !size || !(data[0] & 1);
    // The file's bytes stay in memory: the disc serves its reads from them (a host write and read of the
    // file every run were a tenth of a run). The disc is laid out once, from the file written then.
    static std::vector<uint8_t> bytes;
    bytes.assign(header, header + (withHeader ? sizeof(header) : 0));
    if (size > 1)
        bytes.insert(bytes.end(), data + 1, data + size);
    static bool laidOut;
    if (!laidOut)
    {
        Fuzz_WriteScratchFile(disc + "/fuzz.ff", bytes.data(), bytes.size(), nullptr, 0);
        laidOut = DVDHostSetDiscFolder(disc.c_str());
    }
    if (!DVDHostSetFileBytesForTest("fuzz.ff", bytes.data(), uint32_t(bytes.size())))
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
