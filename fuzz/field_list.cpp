// Reads arbitrary text as a field-name list, then looks every listed name up again.
#include "core/com_parse.h"
#include "core/com_print.h"
#include "fuzz/fuzz_engine.h"
#include "script/scr_fields.h"
#include "script/scr_variable.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
constexpr size_t FIELD_FUZZ_MAX_INPUT = 4096;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started;
    if (!started)
    {
        Fuzz_StartEngineOnce();
        Com_InitParse();
        SL_Init(SCRIPTINSTANCE_SERVER);
        SL_Init(SCRIPTINSTANCE_CLIENT);
        started = true;
    }
    if (!size)
        return 0;
    const scriptInstance_t inst = (data[0] & 1) ? SCRIPTINSTANCE_CLIENT : SCRIPTINSTANCE_SERVER;
    const size_t len = size - 1 < FIELD_FUZZ_MAX_INPUT ? size - 1 : FIELD_FUZZ_MAX_INPUT;
    const std::string text(reinterpret_cast<const char*>(data) + 1, len);
    Scr_BeginFields(inst);
    // A list read in one go, or appended to what an earlier read left.
    try
    {
        ComErrorSite site;
        Scr_AddFieldsFromText(inst, "fuzz.txt", text.c_str());
    }
    catch (const ComErrorUnwind&)
    {
        com_errorEntered = 0;
    }
    Com_ResetParseSessions();
    // Every record is whole: its name is found again with its own index and a known type. Each listed
    // name is the one string the run made, held by the loader's reference only: dropping that frees it
    // (cheaper than a walk of the whole string table).
    for (const char* pos = gScrVarPub[inst].fieldBuffer; pos && *pos;)
    {
        const size_t nameLen = strlen(pos);
        const unsigned char* record = reinterpret_cast<const unsigned char*>(pos + nameLen + 1);
        int type = -1;
        if (Scr_FindField(pos, &type, inst) != static_cast<unsigned int>((record[0] << 8) | record[1]) ||
            type != record[2])
            abort();
        if (type != VAR_STRING && type != VAR_VECTOR && type != VAR_FLOAT && type != VAR_INT)
            abort();
        const unsigned int id = SL_FindString(pos, inst);
        if (!id)
            abort();
        GetRefString(inst, id)->data &= ~(2u << 16);
        SL_RemoveRefToString(inst, id);
        pos = reinterpret_cast<const char*>(record + 3);
    }
    SL_ResetCanonicalStrings(inst);
    return 0;
}
