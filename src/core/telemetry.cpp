// Telemetry: alerts, level start and end, high-water marks.
//
// Placeholder until telemetry is built: there is no telemetry client to send to.
#include "core/telemetry.h"

void Blackbox_Alert(int type, const char* file, int line, const char* message)
{
}

void Blackbox_HighWaterMark(int counter, int value)
{
}
