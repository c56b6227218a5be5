// Reads arbitrary text as the hit-location damage table file: the identifier and info-string checks of
// the file, then the multipliers of the nineteen locations.
#include "core/com_print.h"
#include "core/info_string.h"
#include "fuzz/fuzz_engine.h"
#include "game/g_hitloc.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzz_StartEngineOnce();
    // The real table is a few hundred bytes; each of its 19 keys is looked up over the whole text.
    if (size > 4096)
        return 0;
    std::string file(reinterpret_cast<const char*>(data), size);
    const char* text = file.c_str();
    // The loader's own checks, without a zone around the text.
    static const char identifier[] = "LOCDMGTABLE";
    if (strncmp(text, identifier, sizeof(identifier) - 1))
        return 0;
    text += sizeof(identifier) - 1;
    if (!Info_Validate(text))
        return 0;
    try
    {
        ComErrorSite site;
        G_ParseHitLocDmgTableText(text);
    }
    catch (const ComErrorUnwind&)
    {
        com_errorEntered = 0;
    }
    return 0;
}
