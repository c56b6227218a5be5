// The string copy the vehicle definition loaders hand the field-table parser.
#include "vehicle/veh_info.h"

#include "core/q_shared.h"

void VEH_Strcpy(unsigned char* member, const char* text)
{
    I_strncpyz(reinterpret_cast<char*>(member), text, VEH_NAME_LEN);
}
