// The vehicle definition field table that the server's and the client's vehicle loaders share, and the
// conversion of its vehicle-specific field kinds.
#pragma once

#include "core/info_string.h"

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
