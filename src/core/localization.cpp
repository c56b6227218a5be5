// Localization: texts looked up by reference in the chosen language.
//
// Placeholder until localization is built: no text has a translation.
#include "core/localization.h"

const char* SEH_LocalizeTextMessage(const char* pszInputBuffer, const char* pszMessageType, msgLocErrType_t errType)
{
    return nullptr;
}
