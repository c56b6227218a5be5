// Telemetry: alerts, level start and end, high-water marks.
#pragma once

void Blackbox_Init();
void Blackbox_Shutdown();
void Blackbox_LevelStart(const char* levelName);
void Blackbox_FrameProcessing(int localClientNum);
void Blackbox_Alert(int type, const char* file, int line, const char* message);
void Blackbox_HighWaterMark(int counter, int value);
