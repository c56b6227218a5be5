// What the streaming file library's own files and tests share: the internal request states.
#pragma once

#include "platform/kes/kes.h"

#include <cstdint>

enum kezRequestState
{
    KEZ_REQUEST_STATE_INVALID = -1,
    KEZ_REQUEST_STATE_WAITING = 0,
    KEZ_REQUEST_STATE_WORKING = 1,
    KEZ_REQUEST_STATE_WORKDONE = 2,
    KEZ_REQUEST_STATE_CANCELING = 3,
    KEZ_REQUEST_STATE_CANCELED = 4,
    KEZ_REQUEST_STATE_TIMEOUT = 5,
    KEZ_REQUEST_STATE_IO_ERROR = 6,
    KEZ_REQUEST_STATE_IO_ERROR_WAITING = 7,
    KEZ_REQUEST_STATE_COUNT = 8,
};

#ifdef BRANDVELL_TEST_HOOKS
kezRequestState kezGetRequestStateForTest(kesRequestID id);
uint32_t kezGetRequestBytesCompletedForTest(kesRequestID id);
int32_t kezGetRequestPriorityForTest(kesRequestID id);
uint64_t kezGetHeadPositionForTest();
void kezSetHeadPositionForTest(uint64_t position);
kesStreamID kezGetDefaultStreamForTest();
// Forgets the library's state (the work memory stays the caller's) and the disc driver's.
void kesResetForTest();
#endif
