// Arbitrary bytes as the ban list "ban.txt" on the disc, read by the check a connecting player's guid goes
// through and by the console's unban of a name, which keeps the lines that do not name the player and
// writes them back (refused on the disc, as on the console). Input: the guid (4 bytes, big-endian), the
// name up to the first zero byte, then the file; without a zero byte after the guid the name is empty and
// the rest is the file. A read must leave no file loaded.
#include "core/com_parse.h"
#include "core/com_print.h"
#include "core/files.h"
#include "fuzz/fuzz_engine.h"
#include "fuzz/fuzz_reader.h"
#include "host/dvd/dvd_control.h"
#include "server/sv_local.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static std::string disc;
    if (disc.empty())
    {
        Fuzz_StartEngineOnce();
        Com_InitParse();
        com_printsDroppedForTest = true;
        disc = Fuzz_MakeScratchFolder("ban");
        Fuzz_WriteScratchFile(disc + "/ban.txt", "", 0, nullptr, 0);
        DVDHostSetInlineForTest(true);
        if (!DVDHostSetDiscFolder(disc.c_str()))
            abort();
    }
    FuzzReader in{data, size};
    const int guid = static_cast<int>(in.U32());
    std::string name;
    if (const void* zero = std::memchr(in.p, 0, in.left))
    {
        const size_t length = static_cast<size_t>(static_cast<const uint8_t*>(zero) - in.p);
        name.assign(reinterpret_cast<const char*>(in.p), length);
        in.p += length + 1;
        in.left -= length + 1;
    }
    // Never null, even for an empty file: null would hand the disc back to the host file.
    static std::vector<uint8_t> file;
    file.assign(in.p, in.p + in.left);
    static uint8_t empty;
    if (!DVDHostSetFileBytesForTest("ban.txt", file.empty() ? &empty : file.data(), uint32_t(file.size())))
        abort();

    try
    {
        ComErrorSite site;
        SV_IsBannedGuid(guid);
        SV_UnbanClient(name.c_str());
    }
    catch (const ComErrorUnwind&)
    {
        com_errorEntered = 0;
    }
    if (FS_LoadStack() != 0)
        __builtin_trap();
    Com_ResetParseSessions();
    DVDHostSettleForTest();
    return 0;
}
