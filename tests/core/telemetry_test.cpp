// Telemetry's connection, rate limits and messages, seen through the client stand-in's record.
#include "core/telemetry.h"

#include "core/com_print.h"
#include "dvar_fixture.h"
#include "host/telemetry/telemetry_control.h"
#include "platform/net_startup.h"

#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Runs telemetry on a virtual clock and reads back the text lines that the recording client
// received. SetUp clears the client, telemetry's own state and the console buffer, so each test
// chooses when a sink appears. Tests about a live session call Connect first, which discards the
// opening lines. Recorded then returns what arrived since its last call, and AlertsSent uses up
// lines the same way, so the order of these calls matters.
class TelemetryTest : public DvarTest
{
  protected:
    void SetUp() override
    {
        DvarTest::SetUp();
        OSHostSetVirtualClock(true);
        BB_HostResetForTest();
        Blackbox_ResetForTest();
        // The network counts as started, so telemetry does not bring the sockets up itself.
        localIp = 0x7F000001;
        strcpy(localIpString, "127.0.0.1");
        memset(com_consoleBuffer, 0, sizeof(com_consoleBuffer));
        com_consoleBufferCurLine = 0;
    }
    void TearDown() override
    {
        BB_HostResetForTest();
        Net_ResetForTest();
        DvarTest::TearDown();
    }

    // A failed ASSERT in here returns from this helper alone; the calling test carries on without
    // a connection.
    void Connect()
    {
        BB_HostRecord(true);
        Blackbox_Init();
        ASSERT_TRUE(bbInited);
        Recorded(); // the connection and the first level
    }

    // What reached the client since the last call, one line per message or attachment.
    std::vector<std::string> Recorded()
    {
        const std::vector<std::string>& all = BB_HostRecorded();
        // seen_ is an index into the client's record, so the record must not shrink during a test.
        // The reset in SetUp fits because each test gets a new fixture with seen_ at 0.
        std::vector<std::string> fresh(all.begin() + static_cast<long>(seen_), all.end());
        seen_ = all.size();
        return fresh;
    }

    // Uses up attachment lines too, but counts only those that start with "alert ".
    int AlertsSent()
    {
        int n = 0;
        for (const std::string& line : Recorded())
            n += line.rfind("alert ", 0) == 0;
        return n;
    }

    void Alerts(int count)
    {
        for (int i = 0; i < count; ++i)
            Blackbox_Alert("file.cpp", i, 4, "boom");
    }

    size_t seen_ = 0;
};

TEST_F(TelemetryTest, HighWaterMarkKeepsTheLargestValueUntilReset)
{
    Blackbox_HighWaterMark(7, 100);
    Blackbox_HighWaterMark(7, 50);
    EXPECT_EQ(highWaterMark[7].value, 100u);
    // The mark must be compared as a signed number: taken as unsigned, -1 would be the largest
    // value and replace 100.
    Blackbox_HighWaterMark(7, -1);
    EXPECT_EQ(highWaterMark[7].value, 100u);
    Blackbox_HighWaterMarkReset(7);
    EXPECT_EQ(highWaterMark[7].value, 0u);
}

TEST_F(TelemetryTest, WithoutASinkNothingConnectsAndTheFailureIsNotRetried)
{
    Blackbox_Init();
    EXPECT_FALSE(bbInited);
    EXPECT_TRUE(bbInitFailed);
    EXPECT_EQ(ConsoleText(CON_CHANNEL_SYSTEM), "BB_Connect failed: no telemetry sink is set\n");
    BB_HostRecord(true);
    // A sink exists by now, but bbInitFailed is still set, so neither this call nor the frame six
    // seconds later connects.
    Blackbox_Init();
    OSHostAdvanceClock(OSMillisecondsToTicks(6000));
    Blackbox_FrameProcessing(false);
    EXPECT_FALSE(bbInited);
    EXPECT_TRUE(Recorded().empty());
    EXPECT_NE(Cmd_FindCommand("highwatermarks"), nullptr);
}

TEST_F(TelemetryTest, ASinkThatNobodyReadsIsRefusedWithoutWaiting)
{
    char dir[] = "/tmp/telemetry_fifo_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string fifo = std::string(dir) + "/sink";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    BB_HostSetSink(fifo.c_str());
    // Opening a FIFO for writing normally blocks until a reader comes, so a blocking open would
    // hang the test here.
    Blackbox_Init();
    EXPECT_FALSE(bbInited);
    EXPECT_EQ(ConsoleText(CON_CHANNEL_SYSTEM), "BB_Connect failed: cannot open the telemetry sink\n");

    // With a reader the FIFO is a sink like a file.
    int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    // The earlier refusal would otherwise keep Blackbox_Init from trying again.
    bbInitFailed = false;
    Blackbox_Init();
    EXPECT_TRUE(bbInited);
    BB_HostSetSink(nullptr);
    // Zeroed and one byte longer than the read may fill, so the text stays terminated.
    char text[64] = {};
    EXPECT_GT(read(reader, text, sizeof(text) - 1), 0);
    EXPECT_EQ(std::string(text).rfind("connect ", 0), 0u);
    close(reader);
    unlink(fifo.c_str());
    rmdir(dir);
}

TEST_F(TelemetryTest, ConnectingAnnouncesTheLevelAndANewLevelEndsTheOldOne)
{
    BB_HostRecord(true);
    Dvar_RegisterString("com_playerProfile", "alice", 0, "");
    Blackbox_Init();
    std::vector<std::string> lines = Recorded();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("connect application=\"game\""), std::string::npos);
    EXPECT_NE(lines[0].find("host=\"127.0.0.1\" user=\"alice\""), std::string::npos);
    EXPECT_EQ(lines[1], "level_start name=\"shell\"");

    Blackbox_HighWaterMark(7, 10);
    Blackbox_LevelStart("brv_docks");
    lines = Recorded();
    ASSERT_EQ(lines.size(), 3u);
    // The old level's pending marks go out before its end, so they are credited to "shell" and not
    // to the new level.
    EXPECT_EQ(lines[0], "highwater name=\"hunk_mem\" mark=10");
    EXPECT_EQ(lines[1], "level_end name=\"shell\"");
    EXPECT_EQ(lines[2], "level_start name=\"brv_docks\"");
    EXPECT_EQ(highWaterMark[7].value, 0u);
    // With lastSent left at 10, a mark of 10 in the new level would look unchanged and go
    // unreported.
    EXPECT_EQ(highWaterMark[7].lastSent, 0u);
}

TEST_F(TelemetryTest, ALevelStartedBeforeTheConnectionIsAnnouncedOnConnecting)
{
    Blackbox_LevelStart("brv_train");
    BB_HostRecord(true);
    Blackbox_Init();
    std::vector<std::string> lines = Recorded();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "level_start name=\"brv_train\"");
}

TEST_F(TelemetryTest, ALevelStartThatConnectsAnnouncesTheLevelOnce)
{
    BB_HostRecord(true);
    OSHostAdvanceClock(OSMillisecondsToTicks(6000));
    Blackbox_LevelStart("brv_mill");
    std::vector<std::string> lines = Recorded();
    // Connecting already announces the level being started; a second announcement from the level
    // start itself would make three lines.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].rfind("connect ", 0), 0u);
    EXPECT_EQ(lines[1], "level_start name=\"brv_mill\"");
}

TEST_F(TelemetryTest, ACounterIsReportedOnlyWhenItChangedAndNotMoreThanEveryFiveSeconds)
{
    Connect();
    OSHostAdvanceClock(OSMillisecondsToTicks(6000));
    Blackbox_HighWaterMark(2, 4096);
    Blackbox_FrameProcessing(false);
    EXPECT_EQ(Recorded(), std::vector<std::string>{"highwater name=\"phys_mem\" mark=4096"});
    Blackbox_HighWaterMark(5, 1);
    // Exactly 5000 ms after the last report is still too early; the extra millisecond below makes
    // it due.
    OSHostAdvanceClock(OSMillisecondsToTicks(5000));
    Blackbox_FrameProcessing(false);
    EXPECT_TRUE(Recorded().empty());
    OSHostAdvanceClock(OSMillisecondsToTicks(1));
    Blackbox_FrameProcessing(false);
    EXPECT_EQ(Recorded(), std::vector<std::string>{"highwater name=\"phys_mem2\" mark=1"});
    Blackbox_FrameProcessing(true);
    EXPECT_TRUE(Recorded().empty());
}

TEST_F(TelemetryTest, AlertBurstsAreCutAfterFiveOrSixAndAStormStaysMuted)
{
    Connect();
    Alerts(6);
    EXPECT_EQ(AlertsSent(), 5);
    OSHostAdvanceClock(OSMillisecondsToTicks(1000));
    Alerts(7);
    // The alert that ends the quiet second does not count towards the limit, so 1 + 5 of the 7
    // pass, against 5 of 6 in the first burst.
    EXPECT_EQ(AlertsSent(), 6);
    // Gaps under a second never reset the count.
    for (int i = 0; i < 5; ++i)
    {
        // Five gaps of 999 ms add up to almost five seconds, yet nothing passes: the gap runs from
        // the last attempt, muted or not.
        OSHostAdvanceClock(OSMillisecondsToTicks(999));
        Alerts(1);
    }
    EXPECT_EQ(AlertsSent(), 0);
    // A gap of exactly one second does.
    OSHostAdvanceClock(OSMillisecondsToTicks(1000));
    Alerts(1);
    EXPECT_EQ(AlertsSent(), 1);
}

TEST_F(TelemetryTest, AnAlertCarriesTheConsoleLogOldestLineFirst)
{
    Connect();
    strcpy(com_consoleBuffer[0], "newest");
    strcpy(com_consoleBuffer[98], "oldest\n");
    strcpy(com_consoleBuffer[99], "middle");
    // Reading starts at the current line and wraps: 98, 99, then 0 to 97.
    com_consoleBufferCurLine = 98;
    Blackbox_Alert("com_print.cpp", 42, 7, "line \"one\"");
    std::vector<std::string> lines = Recorded();
    ASSERT_EQ(lines.size(), 2u);
    // 97 empty lines each count one newline.
    std::string log = "oldest\\x0amiddle\\x0anewest\\x0a";
    for (int i = 0; i < 97; ++i)
        log += "\\x0a";
    // The size counts raw bytes, not the escaped text: three lines of 7 with their newlines, plus
    // 97 lone newlines, is 118. "oldest" brought its own newline and gets no second one.
    EXPECT_EQ(lines[0], "attachment name=\"console_log.txt\" size=118 data=\"" + log + "\"");
    EXPECT_EQ(lines[1],
              "alert type=\"unknown\" filename=\"com_print.cpp\" line=42 message=\"line \\\"one\\\"\"");
}

TEST_F(TelemetryTest, AnAlertThatCannotBeBegunPrintsTheClientsError)
{
    Connect();
    BB_HostFailMessages(1);
    ConsoleText();
    Blackbox_Alert("f", 1, 1, "m");
    EXPECT_EQ(ConsoleText(CON_CHANNEL_SYSTEM), "BB_MessageBegin(\"alert\") failed: message queue full\n");
}

TEST_F(TelemetryTest, TheHighWaterMarksCommandListsEveryCounter)
{
    // No sink is set, so this fails to connect, but the command is registered all the same.
    Blackbox_Init();
    Blackbox_HighWaterMark(53, 12);
    ConsoleText();
    Run("highwatermarks\n");
    std::string text = ConsoleText(CON_CHANNEL_SYSTEM);
    EXPECT_EQ(text.rfind("High WaterMarks:\n================\n  skel_mem", 0), 0u);
    EXPECT_NE(text.find("  gfx_skin_verts                        12\n"), std::string::npos);
}
} // namespace
