// Reads arbitrary text as a vehicle file: the identifier and info-string checks of the file, then every
// row of the vehicle field table into a cleared definition.
#include "bgame/bg_vehicle_fields.h"
#include "core/com_print.h"
#include "core/info_string.h"
#include "fuzz/fuzz_engine.h"
#include "vehicle/veh_info.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzz_StartEngineOnce();
    // Each of the 129 keys is looked up over the whole text: two kilobytes hold every kind of pair many
    // times over without paying for the length of a full file on every run.
    if (size > 2048)
        return 0;
    const std::string file(reinterpret_cast<const char*>(data), size);
    const char* text = file.c_str();
    // The loader's own checks, without a zone around the text.
    static const char identifier[] = "VEHICLEFILE";
    if (strncmp(text, identifier, sizeof(identifier) - 1))
        return 0;
    text += sizeof(identifier) - 1;
    if (!Info_Validate(text))
        return 0;
    static vehicle_info_t info;
    memset(&info, 0, sizeof(info));
    try
    {
        ComErrorSite site;
        ParseConfigStringToStruct(reinterpret_cast<unsigned char*>(&info), s_vehicleFields,
                                  s_numVehicleFields, text, VFT_NUM_FIELD_TYPES, VEH_ParseSpecificField,
                                  VEH_Strcpy);
    }
    catch (const ComErrorUnwind&)
    {
        com_errorEntered = 0;
    }
    return 0;
}
