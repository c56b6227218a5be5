// The remote debug console over loopback: a peer on this machine connects, reads the console's text,
// runs commands and uploads files into the flash folder.
#include "platform/rcons.h"

#include "core/dvar_fixture.h"
#include "host/nand/nand_control.h"
#include "host/so/so_control.h"
#include "platform/net_startup.h"
#include "platform/sys_services.h"
#include "support/disc_flash.h"

#include <arpa/inet.h>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace
{
// The host computer's end of the connection.
class Peer
{
  public:
    // By default there is room for a whole ring of text, so that the console's sends never wait for this
    // end to read.
    explicit Peer(uint16_t port, int buffer = 256 * 1024)
    {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        // The size is set before connect because TCP settles how large a window it can offer
        // during the handshake.
        setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof(buffer));
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(port);
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The result is kept, not asserted, because gtest's fatal assertions cannot be used in a
        // constructor. Over loopback the connection completes in the listen queue, so a Peer can
        // be made on the test's own thread before the console has accepted it.
        connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof(sa)) == 0;
    }
    ~Peer() { close(fd_); }
    // A copy would close the same descriptor a second time.
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    bool Connected() const { return connected_; }
    void Send(const std::string& bytes)
    {
        // A failed ASSERT returns from Send only; the calling test goes on.
        ASSERT_EQ(send(fd_, bytes.data(), bytes.size(), 0), (ssize_t)bytes.size());
    }
    // For a thread of its own, which stops once the console has gone.
    bool TrySend(const std::string& bytes)
    {
        // MSG_NOSIGNAL turns a write to a closed connection into an error. Without it SIGPIPE
        // would end the whole test process.
        return send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == (ssize_t)bytes.size();
    }

    // Everything that arrives until `count` bytes have come, the console closes, or a second passes.
    std::string Receive(size_t count)
    {
        std::string got;
        while (got.size() < count)
        {
            pollfd p{fd_, POLLIN, 0};
            // The second is counted anew for each piece. Running out of time leaves closed_ false,
            // which is how ClosedByConsole tells a silent console from one that hung up.
            if (poll(&p, 1, 1000) <= 0)
                break;
            char buf[4096];
            // This may take more than `count` asks for, and the surplus is returned too. A test
            // that compares the result exactly therefore also notices extra text that came along
            // with it.
            ssize_t n = recv(fd_, buf, sizeof(buf), 0);
            // Zero is an orderly end of the stream and a negative value an error such as a reset;
            // both count as closed.
            if (n <= 0)
            {
                closed_ = true;
                break;
            }
            got.append(buf, static_cast<size_t>(n));
        }
        return got;
    }
    bool ClosedByConsole()
    {
        // No text reaches SIZE_MAX bytes, so this drains what is still unread and ends at the
        // close or after a silent second.
        Receive(SIZE_MAX);
        return closed_;
    }

  private:
    int fd_ = -1;
    bool connected_ = false;
    bool closed_ = false;
};

const std::string kWelcome = "Welcome to Wii Console v1.00\n";

class RConsTest : public DvarTest
{
  protected:
    void SetUp() override
    {
        // The base fixture comes first, since the settings registered below need its dvar system;
        // TearDown ends with it for the same reason.
        DvarTest::SetUp();
        OSHostSetVirtualClock(true);
        SOHostResetForTest();
        RCons_ResetForTest();
        Net_ResetForTest();
        folders_.MountFlash();
        // The network is up: the library started and the address known.
        SOLibraryConfig config = {MEM2AllocRedirect, MEM2FreeRedirect};
        SOInit(&config);
        SOStartup();
        localIp = 0x7F000001;
        // Port 0 lets the system pick a free port, so peers must ask SOHostBoundPort where the
        // console really listens.
        SOHostMapPort(RCONS_PORT, 0);
        Dvar_RegisterString("wiiConsoleAddress", "", 0, "");
        // Printed text reaches the remote console through the client's console, once its channels are
        // open and its print switch exists.
        Dvar_RegisterBool("cl_noprint", false, 0, "");
        Con_InitChannels();
    }
    void TearDown() override
    {
        // The console goes first, while the socket layer that its descriptors belong to is still
        // there.
        RCons_ResetForTest();
        SOHostResetForTest();
        Net_ResetForTest();
        NANDHostResetForTest();
        DvarTest::TearDown();
    }

    // Only moves the clock. The console accepts a waiting peer at the next RConsPing, or at the
    // next RConsSendText, which pings as well.
    void NextPing() { OSHostAdvanceClock(OSMillisecondsToTicks(1001)); }

    void StartListening()
    {
        Run("set rcons_enable 1\n");
        RConsInit();
        // The socket may not be open straight after RConsInit; one ping a second later gets
        // another try. A failure below returns from this helper only, not from the test.
        if (g_rcons.listenSocket < 0)
        {
            NextPing();
            RConsPing();
        }
        ASSERT_GE(g_rcons.listenSocket, 0);
    }

    // A listening console with a connected peer that has read the welcome.
    std::unique_ptr<Peer> Connect(int receiveBuffer = 256 * 1024)
    {
        StartListening();
        // The peer connects before the ping, so that it is already waiting in the listen queue
        // when RConsPing accepts.
        auto peer = std::make_unique<Peer>(SOHostBoundPort(g_rcons.listenSocket), receiveBuffer);
        EXPECT_TRUE(peer->Connected());
        NextPing();
        EXPECT_TRUE(RConsPing());
        // Reading the welcome here means that a test's own Receive starts at the text the test
        // caused. EXPECT is used because ASSERT needs a function that returns void.
        EXPECT_EQ(peer->Receive(kWelcome.size()), kWelcome);
        return peer;
    }

    std::string CommandBuffer()
    {
        // The length comes from cmdsize, not from a terminator.
        return std::string(reinterpret_cast<const char*>(cmd_textArray[0].data), cmd_textArray[0].cmdsize);
    }

    // Builds the header and data of an upload: "5", "a.txt" and "hello" give "upload 5,a.txt", a
    // zero byte, then "hello". The size is text so that a test can send a malformed one, and the
    // end mark is left for the caller to add. The zero byte is built as a one-character string
    // because appending the literal "\0" would add nothing.
    std::string Upload(const std::string& size, const std::string& name, const std::string& bytes)
    {
        return "upload " + size + "," + name + std::string(1, '\0') + bytes;
    }

    DiscFlashFolders folders_;
};

TEST_F(RConsTest, NothingListensUntilTheSettingTurnsItOn)
{
    // Nothing has set rcons_enable here, so neither the start nor a ping that is due may open a
    // socket.
    RConsInit();
    NextPing();
    RConsSendText();
    EXPECT_EQ(g_rcons.listenSocket, -1);
    EXPECT_FALSE(g_rcons.remoteConsoleConnected);
}

TEST_F(RConsTest, APeerSeesConsoleTextAndItsTextRunsAsCommands)
{
    std::unique_ptr<Peer> peer = Connect();
    RConsWriteTextToRemote("first line\n");
    RConsSendText();
    EXPECT_EQ(peer->Receive(11), "first line\n");
    // Printing reaches the peer through the console.
    Com_Printf(CON_CHANNEL_DONT_FILTER, "%s", std::string(RCONS_SEND_PENDING + 1, 'p').c_str());
    // No RConsSendText comes before this read: text one byte over RCONS_SEND_PENDING is sent by
    // the printing itself.
    EXPECT_EQ(peer->Receive(RCONS_SEND_PENDING + 1), std::string(RCONS_SEND_PENDING + 1, 'p'));

    peer->Send("echo hi\n");
    RConsSendText();
    // rfind from position 0 can only match at the start, so this checks a prefix and allows more
    // text after it.
    EXPECT_EQ(CommandBuffer().rfind("echo hi\n", 0), 0u);
}

TEST_F(RConsTest, TextWrittenWithoutAPeerWrapsAndTheNewestIsSentOlderPartFirst)
{
    StartListening();
    std::string all;
    // Each line is 31 characters, so the loop stops after 1291 lines with 40021 bytes. The running
    // number makes swapped or missing parts of the ring show up in the comparison.
    for (int i = 0; all.size() < 40000; ++i)
    {
        char line[64];
        snprintf(line, sizeof(line), "line %05d of the console text\n", i);
        all += line;
        RConsWriteTextToRemote(line);
    }
    EXPECT_TRUE(g_rcons.consoleBuffer.wrap);
    Peer peer(SOHostBoundPort(g_rcons.listenSocket));
    NextPing();
    // One call both accepts the waiting peer and sends it the stored text.
    RConsSendText();
    // One byte of the ring holds its terminator.
    std::string newest = all.substr(all.size() - (RCONS_BUFFER_SIZE - 1));
    // The kept text is counted in bytes, so it may begin in the middle of a line.
    EXPECT_EQ(peer.Receive(kWelcome.size() + newest.size()), kWelcome + newest);
}

TEST_F(RConsTest, OnlyOnePeerIsServedAndAPeerWithoutAddressIsRefused)
{
    StartListening();
    // Holds for one accept only: the next peer below is accepted without any reset.
    SOHostReportZeroAcceptAddress();
    Peer bad(SOHostBoundPort(g_rcons.listenSocket));
    NextPing();
    EXPECT_FALSE(RConsPing());
    EXPECT_TRUE(bad.ClosedByConsole());
    // The refused peer must not keep the single place, or `first` could not be served.
    EXPECT_EQ(g_rcons.rconsSocket, -1);

    Peer first(SOHostBoundPort(g_rcons.listenSocket));
    NextPing();
    EXPECT_TRUE(RConsPing());
    // This connect succeeds although the console does not accept it; the connection just waits in
    // the listen queue.
    Peer second(SOHostBoundPort(g_rcons.listenSocket));
    NextPing();
    RConsSendText();
    EXPECT_EQ(first.Receive(kWelcome.size()), kWelcome);
    EXPECT_EQ(second.Receive(1), "") << "the second host waits while the first is served";
}

TEST_F(RConsTest, AnUploadArrivesInChunksAndIsAnswered)
{
    std::unique_ptr<Peer> peer = Connect();
    std::string data(3000, 0);
    // Steps of 7 pass through all 256 byte values, zero included, so data handled as text instead
    // of by its count would come back damaged.
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(i * 7);
    peer->Send(Upload("3000", "notes.bin", data) + "Upload Done");
    RConsSendText();
    EXPECT_TRUE(g_rcons.remoteConsoleConnected);
    std::vector<uint8_t> stored = folders_.ReadFlashFile("notes.bin");
    EXPECT_EQ(std::string(stored.begin(), stored.end()), data);
    // Another frame, in which the console can send its answer.
    RConsSendText();
    EXPECT_EQ(peer->Receive(35), "Got UPLOAD_DONE_MSG, everything OK\n");
}

TEST_F(RConsTest, AShortUploadWhoseEndMarkCameWithTheHeaderSucceeds)
{
    std::unique_ptr<Peer> peer = Connect();
    // The whole message is 31 bytes in one send: 15 of header, 5 of data and 11 of end mark. The
    // console can read the mark together with the header and must then find it among the bytes it
    // already holds.
    peer->Send(Upload("5", "a.txt", "hello") + "Upload Done");
    RConsSendText();
    std::vector<uint8_t> stored = folders_.ReadFlashFile("a.txt");
    EXPECT_EQ(std::string(stored.begin(), stored.end()), "hello");
    RConsSendText();
    EXPECT_EQ(peer->Receive(35), "Got UPLOAD_DONE_MSG, everything OK\n");
}

TEST_F(RConsTest, AWrongEndMarkIsReportedAndTheConnectionStays)
{
    std::unique_ptr<Peer> peer = Connect();
    // The wrong mark is as long as the right one, so the upload fails on its content and not by
    // waiting for missing bytes.
    peer->Send(Upload("4", "b.txt", "abcd") + "Upload Dune");
    RConsSendText();
    RConsSendText();
    EXPECT_EQ(peer->Receive(42), "Didn't get UPLOAD_DONE_MSG, Upload failed\n");
    // All the data came, so the stream is still in step and can be used further; the uploads in
    // the next test cost the peer its connection.
    EXPECT_TRUE(g_rcons.remoteConsoleConnected);
}

TEST_F(RConsTest, BadUploadsFailAndCloseTheConnection)
{
    struct Case
    {
        const char* what;
        std::string bytes;
        // Null where the request is too broken to name a file.
        const char* mustNotExist;
    };
    // The size over the cap is refused by its number alone, as no data follows. "data stops"
    // promises 100 bytes and sends 7 with the connection left open, so it ends by waiting, and the
    // scratch file must be gone afterwards.
    const Case cases[] = {
        {"no comma", "upload 12 notes", nullptr},
        {"size not a number", Upload("1x", "c.txt", "a"), "c.txt"},
        {"size over the cap", Upload(std::to_string(RCONS_UPLOAD_MAX_BYTES + 1), "d.txt", ""), "d.txt"},
        {"module code", Upload("4", "brv5_revf_rel.rel", "code"), "sp_f.rel"},
        {"other module code", Upload("4", "x.REL", "code"), "x.REL"},
        {"a folder", Upload("1", "../e.txt", "a"), "../e.txt"},
        {"hidden name", Upload("1", ".f", "a"), ".f"},
        {"data stops", Upload("100", "g.txt", "partial"), RCONS_UPLOAD_TEMP},
        {"the scratch name", Upload("1", RCONS_UPLOAD_TEMP, "a"), RCONS_UPLOAD_TEMP},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::unique_ptr<Peer> peer = Connect();
        peer->Send(c.bytes);
        RConsSendText();
        EXPECT_FALSE(g_rcons.remoteConsoleConnected);
        EXPECT_TRUE(peer->ClosedByConsole());
        if (c.mustNotExist)
        {
            EXPECT_FALSE(folders_.FlashFileExists(c.mustNotExist));
        }
        // Each case ends with a dropped peer, so the next Connect starts from a fresh console.
        RCons_ResetForTest();
    }
}

TEST_F(RConsTest, AnUploadCutHalfwayOrWithAWrongEndMarkLeavesTheOldFile)
{
    const std::vector<uint8_t> old = {'o', 'l', 'd'};
    const std::string data(3000, 'n');
    struct Case
    {
        const char* what;
        std::string tail; // sent after the first half
        bool hostCloses;
    };
    // Half the data arrives in each case. The first two stop there, one by closing and one by
    // silence; the third delivers all 3000 bytes and fails only at the mark.
    const Case cases[] = {
        {"the host goes away", "", true},
        {"the host falls silent", "", false},
        {"a wrong end mark", data.substr(1500) + "Upload Dune", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        folders_.WriteFlashFile("brvulv.dat", old);
        std::unique_ptr<Peer> peer = Connect();
        peer->Send(Upload("3000", "brvulv.dat", data.substr(0, 1500)) + c.tail);
        if (c.hostCloses)
            peer.reset();
        RConsSendText();
        // The old bytes can survive only if the upload is collected elsewhere and replaces the
        // named file after its end mark has been checked.
        EXPECT_EQ(folders_.ReadFlashFile("brvulv.dat"), old);
        EXPECT_FALSE(folders_.FlashFileExists(RCONS_UPLOAD_TEMP));
        RCons_ResetForTest();
    }
}

// Sends one byte of an upload every 400 ms until it has sent them all or the console has gone.
void* TrickleThread(void* param)
{
    Peer* peer = static_cast<Peer*>(param);
    // At most 40 bytes go out, over 16 seconds, while the header promises 100, so the upload can
    // never complete.
    for (int i = 0; i < 40 && peer->TrySend("t"); ++i)
        OSSleepTicks(OSMillisecondsToTicks(400));
    return nullptr;
}

TEST_F(RConsTest, AHostThatTricklesAnUploadIsDroppedWithinTheBudget)
{
    std::unique_ptr<Peer> peer = Connect();
    peer->Send(Upload("100", "slow.txt", ""));
    OSThread trickle = {};
    ASSERT_TRUE(OSCreateThread(&trickle, TrickleThread, peer.get(), nullptr, 0, 16, 0));
    // A new thread is suspended until it is resumed, so the bytes start just before the time is
    // measured.
    OSResumeThread(&trickle);
    int start = Sys_Milliseconds();
    RConsSendText();
    int spent = Sys_Milliseconds() - start;
    EXPECT_FALSE(g_rcons.remoteConsoleConnected);
    // The budget covers the whole upload; the extra timeout allows for a last wait that began just
    // before the budget ran out.
    EXPECT_LE(spent, RCONS_UPLOAD_BUDGET_MS + RCONS_UPLOAD_TIMEOUT_MS);
    EXPECT_FALSE(folders_.FlashFileExists("slow.txt"));
    // The thread uses the peer through a plain pointer, so it must end before `peer` is destroyed.
    OSJoinThread(&trickle, nullptr);
}

TEST_F(RConsTest, AHostThatStopsReadingIsDroppedAndTheGameGoesOn)
{
    // A small receive buffer makes the console's sends block after fewer frames.
    std::unique_ptr<Peer> peer = Connect(4096);
    const std::string text(RCONS_BUFFER_SIZE - 1, 'x');
    // Each frame sends a whole ring; the host's buffers fill and then every send would block.
    for (int frame = 0; frame < 10000 && g_rcons.remoteConsoleConnected; ++frame)
    {
        int start = Sys_Milliseconds();
        RConsWriteTextToRemote(text.c_str());
        RConsSendText();
        // Writing and sending can each use up a send budget, hence two of them, with 2 ms to
        // spare.
        ASSERT_LE(Sys_Milliseconds() - start, 2 * RCONS_SEND_BUDGET_MS + 2);
    }
    EXPECT_FALSE(g_rcons.remoteConsoleConnected);
    EXPECT_TRUE(peer->ClosedByConsole());

    // A host that reads is served again.
    Peer next(SOHostBoundPort(g_rcons.listenSocket));
    NextPing();
    EXPECT_TRUE(RConsPing());
    EXPECT_EQ(next.Receive(kWelcome.size()), kWelcome);
}

TEST_F(RConsTest, ALongNameIsCutToTwelveCharacters)
{
    std::unique_ptr<Peer> peer = Connect();
    peer->Send(Upload("2", "abcdefghijklmnop.txt", "ok") + "Upload Done");
    RConsSendText();
    // The cut counts the whole name, so the extension is lost as well.
    EXPECT_TRUE(folders_.FlashFileExists("abcdefghijkl"));
}

TEST_F(RConsTest, TheConsoleKnocksOnceAtALoopbackHostAndNeverBeyondIt)
{
    // The host listens where the console's port leads; the console's own listening then fails.
    int host = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port in `sa` is still zero, so the system chooses one; getsockname reads it back for the
    // mapping below.
    ASSERT_EQ(bind(host, reinterpret_cast<sockaddr*>(&sa), sizeof(sa)), 0);
    ASSERT_EQ(listen(host, 4), 0);
    socklen_t len = sizeof(sa);
    getsockname(host, reinterpret_cast<sockaddr*>(&sa), &len);
    SOHostMapPort(RCONS_PORT, ntohs(sa.sin_port));

    Run("set wiiConsoleAddress 127.0.0.1\n");
    Run("set rcons_enable 1\n");
    RConsInit();
    EXPECT_TRUE(g_rcons.connectToHost);
    // RConsInit only notes that a knock is wanted; the pings carry it out, and up to three are
    // allowed for it.
    for (int i = 0; i < 3 && g_rcons.connectToHost; ++i)
    {
        NextPing();
        RConsPing();
    }
    EXPECT_FALSE(g_rcons.connectToHost) << "the knock is done";
    EXPECT_EQ(g_rcons.hostSocket, -1);
    pollfd p{host, POLLIN, 0};
    // A listening socket polls readable while a connection waits in its queue, so the knock is
    // seen even though the console has closed its end.
    EXPECT_EQ(poll(&p, 1, 1000), 1) << "the host saw the knock";
    close(host);

    RCons_ResetForTest();
    // rcons_enable is still on from above, so only the address differs from the first half.
    Run("set wiiConsoleAddress 10.1.2.3\n");
    RConsInit();
    NextPing();
    RConsPing();
    EXPECT_TRUE(g_rcons.connectToHost) << "an address off this machine is never reached";
}

TEST_F(RConsTest, SocketErrorsHaveTheirNames)
{
    // A number that belongs to no open socket.
    SOClose(12345678);
    EXPECT_STREQ(SOGetLastErrorString(), "SO_EBADF (-5): Bad socket descriptor");
    SOSockAddrIn none{};
    SOConnect(-1, &none);
    EXPECT_STREQ(SOGetLastErrorString(), "SO_EBADF (-5): Bad socket descriptor");
    // SetUp has already started the library; it is shut down so that SOStartup runs again and
    // returns the chosen result.
    SOCleanup();
    SOHostSetStartupResult(-99);
    EXPECT_EQ(SOStartup(), -99);
    // -99 is not a code with a name, so the fallback text is given.
    EXPECT_STREQ(SOGetLastErrorString(), "<unknown error>");
}
} // namespace
