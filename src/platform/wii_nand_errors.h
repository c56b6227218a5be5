// The platform's handler of flash-memory results.
#pragma once

extern int gLastNANDError; // the last flash result code seen

// True when the result is no error, or an error the system error screens have taken over; false when
// the caller must handle it.
bool WiiHandleNANDError(int result);
