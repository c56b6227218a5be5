// The record of voice starts: a voice recorded once per start, at the frame whose PCM first carries it,
// named by its owner within the name's field; the ring keeping the newest records; the marks beside
// them; and the log that writes every record as a line, its frames counted from its opening.
#include "tests/host/ax_fixture.h"

#include "tools/adpcm_encoder.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace
{
using axtest::AxFixture;

// Fixture with one 1,600-sample sound loaded for every test. The counts the tests expect include
// the start that each call of Stopped makes.
class AxStartRecord : public AxFixture
{
  protected:
    AdpcmEncoded encoded;
    uint32_t base = 0;

    void SetUp() override
    {
        // The base set-up resets the address registry, so it must run before Load registers the
        // sound there.
        AxFixture::SetUp();
        std::vector<int16_t> pcm(1600);
        for (size_t i = 0; i < pcm.size(); ++i)
            pcm[i] = int16_t((i / 20) % 2 ? 8000 : -8000); // an 800 Hz square wave
        encoded = AdpcmEncode(pcm.data(), uint32_t(pcm.size()));
        base = Load(encoded.data);
    }

    // A voice set up on the sound and left stopped, audible in the mix.
    AXVPB* Stopped()
    {
        AXVPB* v = AXAcquireVoice(1, nullptr, 0);
        Program(v, base, encoded.samples, false, 0, encoded.coefs);
        // Program leaves the voice running, which records a start; after this stop the next run
        // counts as a new one. No frame is stepped in between, so the address stays at the sound's
        // first sample.
        AXSetVoiceState(v, AX_PB_STATE_STOP);
        MIXInitChannel(v, 0, 0, -904, -904, -904, 64, 0, 0);
        return v;
    }

    static void Step()
    {
        MIXUpdateSettings();
        AXHostStepFrame();
    }

    static int Peak(const int16_t* pcm, int samples)
    {
        int peak = 0;
        for (int i = 0; i < samples; ++i)
            peak = std::max(peak, std::abs(int(pcm[i])));
        return peak;
    }

    std::string TempPath(const char* name) const
    {
        return (std::filesystem::temp_directory_path() /
                (std::string("ax_start_") + std::to_string(getpid()) + "_" + name))
            .string();
    }
};

// The callback takes no argument, so the voice and its frame reach it through these two; a null
// voice turns it off.
AXVPB* s_startInFrame;
uint64_t s_startAtFrame;

// The driver's way: the voice is set running by the frame's own callback.
void StartInFrame()
{
    // The count is of frames already finished, so 3 here is the fourth step, and the voice must
    // sound in that same frame.
    if (s_startInFrame && AXHostFrameCount() == s_startAtFrame)
        AXSetVoiceState(s_startInFrame, AX_PB_STATE_RUN);
}

void NameAsShot(const AXVPB* voice, AXHostStart* start)
{
    snprintf(start->name, sizeof(start->name), "shot_%u", voice->index);
    start->samples = 1600;
    start->rate = 32000;
}

// An owner that fills the whole field and leaves no end.
void NameTooLong(const AXVPB*, AXHostStart* start)
{
    memset(start->name, 'x', sizeof(start->name));
}

TEST_F(AxStartRecord, AStartIsRecordedOnceAtTheFrameWhosePcmFirstCarriesIt)
{
    AXHostSetStartNamer(NameAsShot);
    AXVPB* v = Stopped();
    const uint32_t start = AdpcmSampleAddress(base, 0);
    EXPECT_EQ(AXHostStartCount(), 1u) << "the fixture's set-up started it once";
    const uint64_t before = AXHostStartCount();

    s_startInFrame = v;
    s_startAtFrame = 3;
    AXRegisterCallback(StartInFrame);
    for (int f = 0; f < 3; ++f)
    {
        Step();
        EXPECT_EQ(Peak(AXHostLastFrame(), AX_FRAME_SAMPLES * 2), 0) << "frame " << f;
    }
    Step();
    EXPECT_GT(Peak(AXHostLastFrame(), AX_FRAME_SAMPLES * 2), 1000) << "the frame it starts in plays it";
    AXRegisterCallback(nullptr);
    s_startInFrame = nullptr;

    ASSERT_EQ(AXHostStartCount(), before + 1);
    const AXHostStart* r = AXHostStartAt(before);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->kind, AX_HOST_START_VOICE);
    EXPECT_EQ(r->frame, 3u);
    EXPECT_EQ(r->voice, v->index);
    EXPECT_EQ(r->address, start);
    EXPECT_EQ(r->type, AX_PB_TYPE_NORMAL);
    EXPECT_STREQ(r->name, ("shot_" + std::to_string(v->index)).c_str());
    EXPECT_EQ(r->samples, 1600u);
    EXPECT_EQ(r->rate, 32000u);

    // Running on, or set running again while it runs, is no new start; a stop and a run is one.
    AXHostStepFrame();
    AXSetVoiceState(v, AX_PB_STATE_RUN);
    EXPECT_EQ(AXHostStartCount(), before + 1);
    // No frame passes between the stop and the run, so the start has to be caught as the state is
    // set and not by comparing frames. Five frames are done by now, which makes the record's frame
    // 5, the next to play.
    AXSetVoiceState(v, AX_PB_STATE_STOP);
    AXSetVoiceState(v, AX_PB_STATE_RUN);
    EXPECT_EQ(AXHostStartCount(), before + 2);
    EXPECT_EQ(AXHostStartAt(before + 1)->frame, 5u);

    // A voice that stops at its end and is freed starts again when it is next taken.
    AXFreeVoice(v);
    // The voice was running when it was freed. Stopped adds a third start only if freeing ended
    // that run.
    AXVPB* again = Stopped();
    EXPECT_EQ(again, v);
    EXPECT_EQ(AXHostStartCount(), before + 3);
}

TEST_F(AxStartRecord, ARestartThroughTheSynchronisationMaskIsRecordedWhereTheFrameTakesIt)
{
    AXVPB* v = Stopped();
    const uint32_t restart = AdpcmSampleAddress(base, 800);
    v->pb.addr.currentAddressHi = uint16_t(restart >> 16);
    v->pb.addr.currentAddressLo = uint16_t(restart);
    // The address was written straight into the block, and this bit asks the next frame to take
    // it. The record must already name sample 800, though no frame has been stepped.
    v->pb.sync |= AX_SYNC_USER_CURRADDR;
    AXSetVoiceState(v, AX_PB_STATE_RUN);
    const AXHostStart* r = AXHostStartAt(AXHostStartCount() - 1);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->address, restart);
    EXPECT_EQ(r->name[0], '\0') << "no owner named it";
}

TEST_F(AxStartRecord, TheRingKeepsTheNewestRecordsAndNamesEndInsideTheirFields)
{
    AXHostSetStartNamer(NameTooLong);
    AXVPB* v = Stopped();
    EXPECT_EQ(strlen(AXHostStartAt(0)->name), size_t(AX_HOST_START_NAME_CHARS - 1));
    AXHostSetStartNamer(nullptr);
    const uint64_t total = AX_HOST_START_RECORDS + 10;
    // Record 0 came from Stopped, and each pass adds one, so pass n makes record n and the count
    // ends at total.
    for (uint64_t n = 1; n < total; ++n)
    {
        if (n == 500)
            AXHostRecordMark("room", "sample_yard");
        else
        {
            AXSetVoiceState(v, AX_PB_STATE_STOP);
            AXSetVoiceState(v, AX_PB_STATE_RUN);
        }
        // The step follows the record, so record n has seen (n - 1) / 100 frames: the mark at 500
        // gets 499 / 100 = 4. The last record's check uses (total - 1) / 100, which agrees as long
        // as total - 1 is not a multiple of 100.
        if (n % 100 == 0)
            AXHostStepFrame();
    }
    ASSERT_EQ(AXHostStartCount(), total);
    EXPECT_EQ(AXHostStartAt(total), nullptr) << "not made yet";
    // Ten records more than the ring holds push out numbers 0 to 9; numbers go on counting and are
    // not reused.
    EXPECT_EQ(AXHostStartAt(9), nullptr) << "overwritten";
    ASSERT_NE(AXHostStartAt(10), nullptr);
    ASSERT_NE(AXHostStartAt(total - 1), nullptr);
    EXPECT_EQ(AXHostStartAt(total - 1)->frame, (total - 1) / 100);
    const AXHostStart* mark = AXHostStartAt(500);
    EXPECT_EQ(mark->kind, AX_HOST_START_MARK);
    EXPECT_STREQ(mark->what, "room");
    EXPECT_STREQ(mark->name, "sample_yard");
    EXPECT_EQ(mark->frame, 4u) << "the mark belongs to the frame about to play";

    // A mark's texts are cut to their fields.
    const std::string longWhat(40, 'w');
    const std::string longName(100, 'n');
    AXHostRecordMark(longWhat.c_str(), longName.c_str());
    const AXHostStart* cut = AXHostStartAt(total);
    EXPECT_EQ(std::string(cut->what), longWhat.substr(0, sizeof(cut->what) - 1));
    EXPECT_EQ(std::string(cut->name), longName.substr(0, sizeof(cut->name) - 1));

    AXHostResetForTest();
    EXPECT_EQ(AXHostStartCount(), 0u);
    EXPECT_EQ(AXHostStartAt(0), nullptr);
}

uint64_t s_watchedFrames;
void CountWatches()
{
    ++s_watchedFrames;
    // Two frames are stepped before the log opens, so the mark falls in the first watched frame,
    // which the log calls 0. The null name is written as a dash.
    if (AXHostFrameCount() == 2)
        AXHostRecordMark("room", nullptr);
}

TEST_F(AxStartRecord, TheLogWritesEveryRecordWithFramesCountedFromItsOpening)
{
    AXVPB* v = Stopped();
    AXHostStepFrame();
    AXHostStepFrame();
    const std::string path = TempPath("log.txt");
    // The start made by Stopped is older than the log and must not appear in it.
    ASSERT_TRUE(AXHostOpenStartLog(path.c_str()));
    AXHostSetStartNamer(NameAsShot);
    s_watchedFrames = 0;
    AXHostSetFrameWatcher(CountWatches);
    AXSetVoiceState(v, AX_PB_STATE_STOP);
    AXHostStepFrame();
    AXSetVoiceState(v, AX_PB_STATE_RUN);
    // The type is changed after the start, so the first voice line must still say sample; the next
    // start says stream.
    AXSetVoiceType(v, AX_PB_TYPE_STREAM);
    AXSetVoiceState(v, AX_PB_STATE_STOP);
    AXHostStepFrame();
    AXHostStepFrame();
    AXSetVoiceState(v, AX_PB_STATE_RUN);
    EXPECT_EQ(s_watchedFrames, 3u);
    AXHostCloseStartLog();
    AXHostSetFrameWatcher(nullptr);

    std::ifstream in(path);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    char address[16];
    snprintf(address, sizeof(address), "0x%08x", AdpcmSampleAddress(base, 0));
    const std::string name = "shot_" + std::to_string(v->index);
    const std::string voice = std::to_string(v->index);
    EXPECT_EQ(all, "frame 0 mark room name -\n"
                   "frame 1 voice " +
                       voice + " address " + address + " sample name " + name +
                       " samples 1600 rate 32000\n"
                       "frame 3 voice " +
                       voice + " address " + address + " stream name " + name + " samples 1600 rate 32000\n");
    std::filesystem::remove(path);

    // The temporary file is gone, so its path cannot serve as a folder and the open fails.
    EXPECT_FALSE(AXHostOpenStartLog((path + "/no/such/folder").c_str()));
}
} // namespace
