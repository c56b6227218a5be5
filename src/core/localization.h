// Localization: texts looked up by reference in the chosen language.
#pragma once

enum msgLocErrType_t
{
    LOCMSG_SAFE = 0,
    LOCMSG_NOERR = 1,
};

// The translation of a message, or null when there is none.
const char* SEH_LocalizeTextMessage(const char* pszInputBuffer, const char* pszMessageType, msgLocErrType_t errType);
