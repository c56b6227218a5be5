// Controls of the movie library stand-in that the console's library does not have: scripted faults and
// fills for tests, and a log of every call. Tests use them; engine code never does.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The read buffer's fill that BinkGetRealtime reports from now on, in bytes; -1: what is really read.
void MovieHostSetReadBufferUsed(int64_t used);
// The next count opens fail with this error text.
void MovieHostFailOpens(int count, const char* error);
// BinkShouldSkip answers true once for each listed frame (counted from 1) when it is current.
void MovieHostSkipFrames(const std::vector<uint32_t>& frames);
// Going on to this frame (counted from 1) sets the movie's ReadError; 0 clears it.
void MovieHostReadErrorAtFrame(uint32_t frame);
// While on, every library call is logged, one line each: its name and its arguments. Off at first.
void MovieHostRecordCalls(bool on);
// The calls logged since the last clear or reset.
std::vector<std::string> MovieHostCallLog();
void MovieHostClearCallLog();
// Forgets faults, fills and the log and stops logging; no movie may be open.
void MovieHostResetForTest();
