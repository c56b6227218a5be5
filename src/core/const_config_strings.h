// The constant config strings: known texts of particular config-string slots, found by their text.
#pragma once

#include <cstdint>

constexpr int CCS_ROW_COUNT = 576;

struct constantConfigString
{
    int configStringNum; // the slot; 0 ends the table
    const char* configString;
    int configStringHash; // lower-case hash below slot 1,395, case-sensitive hash from there
};

extern const constantConfigString constantConfigStrings[CCS_ROW_COUNT + 1];

// The row whose text matches (without case below slot 1,395, exactly from there), or -1.
int CCS_GetConstConfigStringIndex(const char* configString);
int CCS_GetConfigStringNumForConstIndex(int index);
#ifdef BRANDVELL_TEST_HOOKS
// The text hash of the table, case-sensitive; never 0.
int CCS_GetHashCodeForTest(const char* text, int length);
#endif
