// The vehicle definition field table that the server's and the client's vehicle loaders share, the
// conversion of its vehicle-specific field kinds, and the steps of reading a vehicle file that both
// loaders take alike, so that the two sides agree on every name and every value.
#pragma once

#include "core/info_string.h"

struct vehicle_info_t;

// The vehicle-specific kinds, handed to VEH_ParseSpecificField by the field-table parser.
enum vehFieldType_t
{
    VFT_TYPE = CSF_NUM_FIELD_TYPES, // vehicle type name -> short index
    VFT_TRACTION_TYPE = 13,         // traction type name -> TractionType
    VFT_MPH_TO_INCHES_PER_SEC = 14, // miles per hour -> units per second
    VFT_THOUSANDTHS = 15,           // value x 0.001
    VFT_NUM_FIELD_TYPES = 16,
};

constexpr int VEH_FIELD_COUNT = 129;
constexpr int VEH_TYPE_COUNT = 6;

extern const cspField_t s_vehicleFields[VEH_FIELD_COUNT];
extern const int s_numVehicleFields;
extern const char* const s_vehicleTypeNames[VEH_TYPE_COUNT];
extern const char* const s_tractionTypeNames[3];

// Converts one value of kinds 12..15 into the record at the member offset; an unknown type name or kind
// is a drop error.
int VEH_ParseSpecificField(unsigned char* pStruct, const char* pValue, int fieldType, int offset);

// "vehicles/" and a definition name of at most 63 characters, with its terminator.
constexpr int VEH_FILE_NAME_LEN = 9 + 64;

// Writes "vehicles/<name>" into fileName (VEH_FILE_NAME_LEN bytes). The name comes from a level script,
// a map or a configuration string: one that is no plain file name, or too long for a definition's name,
// reaches no file, and is refused with the load error of a missing file after why is printed on the
// channel.
void VEH_GetFileName(const char* name, char* fileName, int channel);
// Parses the body of a vehicle file over the definition as it stands (a first load clears it first);
// false when a special field refused its value.
bool VEH_ParseFields(vehicle_info_t* info, const char* text,
                     void (*parseStrcpy)(unsigned char*, const char*));
// Mantling compares the cosine of half an angle. With a body, only the angles it gives are converted:
// the others already hold their cosines from the load before.
void VEH_ConvertMantleAngles(vehicle_info_t* info, const char* onlyGivenIn = nullptr);

#ifdef BRANDVELL_TEST_HOOKS
// When set, VEH_ParseFields hands the special kinds to it instead of VEH_ParseSpecificField, so a test can
// make a field refuse its value without ending the level.
extern int (*veh_parseSpecificFieldHook)(unsigned char* pStruct, const char* pValue, int fieldType,
                                         int offset);
#endif
