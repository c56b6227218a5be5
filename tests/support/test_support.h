// Fixtures every suite shares: catching Com_Error unwinds and host stops, and a clean engine state.
#pragma once

#include "core/com_print.h"
#include "host/os/os_control.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

// What an unwinding Com_Error left behind.
struct CaughtComError
{
    bool raised = false;
    errorParm_t code = ERR_FATAL;
    std::string message;
};

// Runs fn; when it unwinds through Com_Error, records the level and message and clears the error mark
// so the next error is not taken for a recursive one.
CaughtComError CatchComError(const std::function<void()>& fn);

#define EXPECT_COM_ERROR(level, text, statement)                                                             \
    do                                                                                                       \
    {                                                                                                        \
        CaughtComError caught_ = CatchComError([&] { statement; });                                          \
        EXPECT_TRUE(caught_.raised) << "no Com_Error from " #statement;                                      \
        EXPECT_EQ(caught_.code, level);                                                                      \
        EXPECT_EQ(caught_.message, text);                                                                    \
    } while (0)

// A stop of the host (fatal screen, restart, return to menu, shutdown) caught instead of ending the
// process.
struct CaughtHostStop
{
    bool stopped = false;
    OSHostStop stop = OS_HOST_STOP_FATAL;
    std::string text;
};

CaughtHostStop CatchHostStop(const std::function<void()>& fn);

// Clears the error state, the host's threads and switch hook, and the print history before each test.
class EngineTest : public ::testing::Test
{
  protected:
    // Runs before a derived fixture's members are made, so that records those members install (a
    // fixture's own client game arrays) stand over the reset.
    EngineTest();
    void SetUp() override;
    void TearDown() override;
};

// Resets the engine-wide error state (entered mark, level, burst count, pinned console).
void ResetComErrorState();

// The arguments of every traced call of the named entry point since the trace was last cleared, in order.
std::vector<std::string> TracedCallArgs(const char* name);
// The command text queued for local client 0, taken out of its buffer.
std::string TakeQueuedCommandText();
