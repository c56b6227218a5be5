// The client's counts over a run and the line that sums them up.
#include "client/cl_run_summary.h"

#include <cstdio>

clRunCounts_t cl_runCounts;

void CL_PrintRunSummary()
{
    // Printed as the process stops, with the other threads parked: straight to the output, past the
    // console and its locks.
    printf("client summary: %d snapshots, %d prediction misses, %d events played, %d saves\n",
           cl_runCounts.snapshots, cl_runCounts.predictionMisses, cl_runCounts.eventsPlayed,
           cl_runCounts.saves);
    fflush(stdout);
}
