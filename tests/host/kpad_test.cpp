// The controller stand-in: the script reader's refusals, sampling every 5 ms with edges that never
// fall between reads, and connection by script and by disconnect.
#include "host/kpad/kpad.h"
#include "host/kpad/kpad_control.h"
#include "host/kpad/kpad_script.h"
#include "host/wpad/wpad.h"
#include "host/wpad/wpad_control.h"
#include "support/input_script.h"
#include "support/test_support.h"

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
class KpadTest : public EngineTest
{
  protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        OSHostSetVirtualClock(true);
        WPADHostReset();
        KPADHostResetScript();
    }
    static void Advance(int ms) { OSHostAdvanceClock(OSMillisecondsToTicks(ms)); }
};

TEST_F(KpadTest, MalformedScriptsAreRefusedWithTheirLine)
{
    struct Case
    {
        const char* text;
        const char* error;
    } cases[] = {
        {"x 0 hold 1\n", "input line 1: needs a time in milliseconds"},
        {"# fine\n\n0 4 hold 1\n", "input line 3: needs a channel 0..3"},
        {"0 0\n", "input line 1: no field"},
        {"0 0 hold zz\n", "input line 1: hold needs a hexadecimal button word"},
        {"0 0 pos 1\n", "input line 1: needs two numbers"},
        {"0 0 acc 1 2 nan\n", "input line 1: needs three numbers"},
        {"0 0 valid 300\n", "input line 1: valid needs -128..127"},
        {"10 0 hold 1\n5 1 hold 1\n", "input line 2: time goes backwards"},
        {"0 0 shake 1\n", "input line 1: unknown field"},
        {"0 0 type 256\n", "input line 1: type needs 0..255"},
        {"0 0 connect 2\n", "input line 1: connect needs 0 or 1"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        KPADScript script;
        std::string error;
        EXPECT_FALSE(KPADScript_Parse(c.text, strlen(c.text), &script, &error));
        EXPECT_EQ(error, c.error);
    }
    // The digits are valid hexadecimal, so only the length can give this error; it goes through
    // the loading call rather than the parser alone.
    std::string longLine = "0 0 hold " + std::string(2000, '1') + "\n";
    std::string error;
    EXPECT_FALSE(KPADHostLoadScriptText(longLine.data(), longLine.size(), &error));
    EXPECT_EQ(error, "input line 1: line too long");
}

TEST_F(KpadTest, AScriptFileMustBeARegularFileOfBoundedSize)
{
    char dir[] = "/tmp/kpad_script_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string fifo = std::string(dir) + "/fifo", big = std::string(dir) + "/big",
                      good = std::string(dir) + "/good";
    // Opening a FIFO for reading normally blocks until a writer appears, so a loader that simply
    // opened it would hang here instead of failing.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    int fd = open(big.c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    // Extends the file to one byte past the limit without writing any data.
    ASSERT_EQ(ftruncate(fd, off_t(KPAD_HOST_SCRIPT_MAX_BYTES) + 1), 0);
    close(fd);
    struct Case
    {
        std::string path;
        std::string error;
    } cases[] = {
        {dir, std::string("'") + dir + "' is not a regular file"},
        {"/dev/zero", "'/dev/zero' is not a regular file"},
        {fifo, "'" + fifo + "' is not a regular file"},
        {big, "'" + big + "' is larger than " + std::to_string(KPAD_HOST_SCRIPT_MAX_BYTES) + " bytes"},
        {good + ".missing", "cannot open '" + good + ".missing'"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        std::string error;
        EXPECT_FALSE(KPADHostLoadScriptFile(c.path.c_str(), &error));
        EXPECT_EQ(error, c.error);
    }
    // Created only after the refusals, so the table's ".missing" path and this one differ just in
    // whether the file exists.
    FILE* f = fopen(good.c_str(), "w");
    ASSERT_NE(f, nullptr);
    fputs("0 0 hold 1\n", f);
    fclose(f);
    std::string error;
    EXPECT_TRUE(KPADHostLoadScriptFile(good.c_str(), &error)) << error;
    // rmdir removes only an empty folder, so its three entries go first.
    for (const std::string& p : {fifo, big, good})
        unlink(p.c_str());
    rmdir(dir);
}

TEST_F(KpadTest, SamplesComeEvery5msNewestFirstAndEdgesSurviveBetweenReads)
{
    InputScript script;
    // Neither event falls on a sample time: the press at 7 ms first shows in the sample at 10, and
    // the changes at 12 ms in the one at 15.
    script.Hold(7, 0, 0x800).Hold(12, 0, 0x900).At(12, 0, "stick 3 -0.5 pos 5 0");
    script.Load();
    KPADStatus samples[KPAD_MAX_READ_BUFS];
    Advance(9);
    ASSERT_EQ(KPADRead(0, samples, KPAD_MAX_READ_BUFS), 1); // the sample at 5 ms
    EXPECT_EQ(samples[0].hold, 0u);
    Advance(11); // 20 ms: samples at 10, 15 and 20
    ASSERT_EQ(KPADRead(0, samples, KPAD_MAX_READ_BUFS), 3);
    // Newest first, samples[0] is from 20 ms, samples[1] from 15 and samples[2] from 10. Nothing
    // is pressed between 15 and 20, yet samples[0] carries 0x800 | 0x100 = 0x900 so that a caller
    // looking only at the newest sample misses no press.
    EXPECT_EQ(samples[0].hold, 0x900u);
    EXPECT_EQ(samples[0].trig, 0x900u); // both presses since the previous read
    EXPECT_EQ(samples[2].trig, 0x800u);
    EXPECT_EQ(samples[1].trig, 0x100u);
    EXPECT_EQ(samples[0].ex_status.fs.stick.x, 1.0f); // held to the library's range
    EXPECT_EQ(samples[0].pos.x, 2.0f);
    EXPECT_EQ(samples[0].dev_type, KPAD_DEV_NUNCHUK);
    // Reading takes the samples, so a second read at the same time finds none.
    EXPECT_EQ(KPADRead(0, samples, KPAD_MAX_READ_BUFS), 0);
    // 1000 ms cover 200 sample times, but a read returns no more than the caller's array holds.
    // The buttons stay held throughout, so no new press is reported.
    Advance(1000);
    EXPECT_EQ(KPADRead(0, samples, KPAD_MAX_READ_BUFS), KPAD_MAX_READ_BUFS);
    EXPECT_EQ(samples[0].trig, 0u);
}

TEST_F(KpadTest, ConnectionFollowsTheScriptAndADisconnectHoldsUntilTheChannelChanges)
{
    EXPECT_EQ(WPADProbe(0, nullptr), WPAD_ERR_NONE); // one remote connected and idle
    EXPECT_EQ(WPADProbe(1, nullptr), WPAD_ERR_NO_CONTROLLER);
    InputScript script;
    // The probes below fall at 0, 150, 250 and 450 ms, each between two of these events or after
    // the last.
    script.Connect(0, 1, true).Connect(100, 1, false).Connect(200, 1, true).Hold(400, 1, 0x1);
    script.Load();
    EXPECT_EQ(WPADProbe(1, nullptr), WPAD_ERR_NONE);
    Advance(150);
    EXPECT_EQ(WPADProbe(1, nullptr), WPAD_ERR_NO_CONTROLLER);
    Advance(100);
    EXPECT_EQ(WPADProbe(1, nullptr), WPAD_ERR_NONE);
    // The script has had the channel connected since 200 ms, but the disconnect wins over it.
    WPADDisconnect(1);
    EXPECT_EQ(WPADProbe(1, nullptr), WPAD_ERR_NO_CONTROLLER);
    // Now at 450 ms, past the hold at 400. That event says nothing of the connection, yet being a
    // change on the channel it ends the disconnect.
    Advance(200);
    EXPECT_EQ(WPADProbe(1, nullptr), WPAD_ERR_NONE);
    // A forced result replaces the one the script's connected channel would give.
    WPADHostForceProbe(1, WPAD_ERR_BUSY);
    EXPECT_EQ(WPADProbe(1, nullptr), WPAD_ERR_BUSY);
}
} // namespace
