// Arbitrary bytes as a config file on flash, run with "exec" as a profile's config is: read through the
// file system, checked as a checked file and its text executed. When the first byte is odd the bytes are
// the file as they are; otherwise they are the data of a file with a header made for them, so the fuzzer
// reaches the text as well as the check.
#include "core/cmd.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "core/files.h"
#include "fuzz/fuzz_engine.h"
#include "host/nand/nand_control.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static std::string flash;
    if (flash.empty())
    {
        Fuzz_StartEngineOnce();
        flash = Fuzz_MakeScratchFolder("flash");
        if (!NANDHostSetFlashFolder(flash.c_str()))
            abort();
    }
    static bool commandsAdded;
    if (!commandsAdded)
    {
        Dvar_Shutdown();
        Cmd_Shutdown();
        Cmd_Init();
        Dvar_Init();
        commandsAdded = true;
    }
    // Flash is in use, so exec looks for the file there.
    Fuzz_ResetRegistry([] { Dvar_RegisterInt("wii_nandStatus", 0, -1, 4, DVAR_ROM, ""); });
    Cbuf_Init();
    cmd_wait = 0;

    static std::vector<uint8_t> image; // storage kept between runs
    image.clear();
    if (size && (data[0] & 1))
        image.assign(data + 1, data + size);
    else
    {
        image.resize(sizeof(CheckedFileHeader));
        if (size > 1)
            image.insert(image.end(), data + 1, data + size);
        reinterpret_cast<CheckedFileHeader*>(image.data())->Init(unsigned(image.size()));
    }
    static const std::string path = flash + "/fuzz.cfg";
    Fuzz_WriteScratchFile(path, image.data(), image.size(), nullptr, 0);

    try
    {
        ComErrorSite site;
        Cbuf_ExecuteBuffer(0, 0, "exec NAND:/fuzz.cfg\n");
    }
    catch (const ComErrorUnwind&)
    {
        com_errorEntered = 0;
    }
    Cmd_ComErrorCleanup();
    FS_ResetFiles();
    return 0;
}
