// Telemetry: level start and end, error alerts with the recent console output, and high-water marks of
// the memory and pool counters, handed to the telemetry client.
#pragma once

#include <cstdint>

constexpr int BLACKBOX_HIGHWATER_COUNT = 54;
constexpr uint64_t BLACKBOX_RETRY_MS = 5000; // between connection attempts and between reports
constexpr uint64_t BLACKBOX_ALERT_BURST_MS = 1000;
constexpr int BLACKBOX_ALERT_BURST_MAX = 5;

struct BlackboxHighWaterMark
{
    uint32_t value;
    uint32_t lastSent;
};

extern bool bbInited;
extern bool bbInitFailed;
extern BlackboxHighWaterMark highWaterMark[BLACKBOX_HIGHWATER_COUNT];
extern const char* const highWaterMarkNames[BLACKBOX_HIGHWATER_COUNT];

void Blackbox_Init();
void Blackbox_Shutdown();
void Blackbox_HighWaterMark(int counter, int value);
void Blackbox_HighWaterMarkReset(int counter);
void Blackbox_LevelStart(const char* name);
void Blackbox_LevelEnd(const char* name);
void Blackbox_Alert(const char* filename, int line, int type, const char* message);
void Blackbox_FrameProcessing(bool force);
void Blackbox_PrintHighWaterMark();

#ifdef BRANDVELL_TEST_HOOKS
// Back to the state before the first Blackbox_Init: disconnected, counters and rate limits cleared.
void Blackbox_ResetForTest();
#endif
