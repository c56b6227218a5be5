// Controls of the telemetry client stand-in. Nothing leaves the machine: messages go only to the sink a
// setting names (a local file), and without one the client does not connect.
#pragma once

#include <string>
#include <vector>

// The file that receives one line per message and attachment; null or empty: no sink (the default).
void BB_HostSetSink(const char* path);
// While recording, every message is also kept in memory for tests, as the lines the sink receives.
void BB_HostRecord(bool on);
const std::vector<std::string>& BB_HostRecorded();
// Makes the next connection attempt fail with the given error text; null clears it.
void BB_HostFailConnect(const char* error);
// Makes the next message begins fail; -1 clears it.
void BB_HostFailMessages(int count);
// Test teardown: no sink, nothing recorded, no faults.
void BB_HostResetForTest();
