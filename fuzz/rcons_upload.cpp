// Arbitrary bytes as the remote console's first read of an upload: the header's size and name, and the
// file's first bytes, written into a scratch flash folder. No host is connected, so nothing more arrives.
#include "fuzz_engine.h"
#include "host/nand/nand.h"
#include "host/nand/nand_control.h"
#include "host/os/os_control.h"
#include "platform/rcons.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static std::string folder;
    if (folder.empty())
    {
        Fuzz_StartEngineOnce();
        OSHostSetVirtualClock(true);
        folder = Fuzz_MakeScratchFolder("rcons");
        if (!NANDHostSetFlashFolder(folder.c_str()))
            abort();
    }
    // The console reads at most this much as one chunk of command text.
    if (size > RCONS_READ_SIZE - 7)
        size = RCONS_READ_SIZE - 7;
    std::string text(reinterpret_cast<const char*>(data), size);
    g_rcons.remoteConsoleConnected = false;
    g_rcons.rconsSocket = -1;
    RCons_Upload(text.c_str(), static_cast<int>(size));
    // Only what this run made is removed: the one file an upload may create, closed by the upload. The
    // folder stays open between runs (an open and a close per run were a fifth of the harness's time).
    static DIR* d = opendir(folder.c_str());
    if (!d)
        abort();
    rewinddir(d);
    while (dirent* e = readdir(d))
        if (e->d_name[0] != '.' || (e->d_name[1] && (e->d_name[1] != '.' || e->d_name[2])))
            unlinkat(dirfd(d), e->d_name, 0);
    return 0;
}
