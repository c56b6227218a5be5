// The library's performance records.
#include "vrx/vrx_perf.h"

vrxPerfInfoStruct vrxPerfInfo;
vrxPerfInfoStruct vrxSyncPerfInfo;
