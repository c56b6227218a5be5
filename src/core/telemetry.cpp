// Telemetry: alerts, level start and end, high-water marks.
//
// Placeholder until telemetry is built: there is no telemetry client to send to.
#include "core/telemetry.h"

#include "core/call_trace.h"

void Blackbox_Init()
{
    COM_TRACE_CALL();
}

void Blackbox_Shutdown()
{
    COM_TRACE_CALL();
}

void Blackbox_LevelStart(const char* levelName)
{
    COM_TRACE_CALL();
}

void Blackbox_FrameProcessing(int localClientNum) {}

void Blackbox_Alert(int type, const char* file, int line, const char* message) {}

void Blackbox_HighWaterMark(int counter, int value) {}
