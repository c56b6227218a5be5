// The network channel: addresses and socket sides, sequenced messages with fragments and their
// acknowledgements, out-of-band packets and the channel's profile of packets sent and received.
#pragma once

#include <atomic>
#include <cstdint>

struct dvar_s;
struct msg_t;

// Which end of the conversation a packet is sent from or received by.
enum netsrc_t
{
    NS_CLIENT1 = 0,
    NS_SERVER = 1,
    NS_MAXCLIENTS = 1, // the count of client sides
    NS_PACKET = 2,
};

enum netadrtype_t
{
    NA_BOT = 0, // a test client with no transport
    NA_BAD = 1,
    NA_LOOPBACK = 2,
    NA_BROADCAST = 3,
    NA_IP = 4,
};

struct netadr_t
{
    netadrtype_t type;
    unsigned char ip[4];
    // Network byte order. For a loopback address: the number of the local client that owns it, which
    // selects the loopback queue.
    unsigned short port;
    int addrHandleIndex; // identifies an IP peer; IP addresses compare by it
};

constexpr int NET_PROFILE_PACKET_COUNT = 60;

struct netProfilePacket_t
{
    int iTime; // Sys_Milliseconds when profiled
    int iSize; // bytes
    int bFragment;
};

// The statistics fields stay zero: a display derives what it shows from the packet ring.
struct netProfileStream_t
{
    netProfilePacket_t packets[NET_PROFILE_PACKET_COUNT];
    int iCurrPacket; // index of the last written slot
    int iBytesPerSecond;
    int iLastBPSCalcTime;
    int iCountedPackets;
    int iCountedFragments;
    int iFragmentPercentage;
    int iLargestPacket;
    int iSmallestPacket;
};

struct netProfileInfo_t
{
    netProfileStream_t send;
    netProfileStream_t recieve;
};

// A message of FRAGMENT_SIZE bytes or more goes out in fragments, each but the last exactly that long.
constexpr int FRAGMENT_SIZE = 1230;
constexpr int MAX_MSGLEN = 32768;
// Fragment indexes 0 to 127: one bit each in fragment_ack and one send count each.
constexpr int MAX_FRAGMENTS = 128;
static_assert((MAX_MSGLEN + FRAGMENT_SIZE - 1) / FRAGMENT_SIZE <= MAX_FRAGMENTS);
constexpr int MAX_PACKETLEN = 1264; // the buffer a packet is built in
constexpr int FRAGMENT_BIT = 1 << 31;
constexpr int FRAGMENT_ACK_REQUEST_BIT = 1 << 30;
constexpr int FRAGMENT_ACK_BIT = 1 << 29;
constexpr int FRAGMENT_SEQUENCE_MASK = FRAGMENT_ACK_BIT - 1; // the low 29 bits of a fragment header

struct netchan_t
{
    int outgoingSequence; // carried by the next message sent; starts at 1
    netsrc_t sock;
    int dropped;
    int incomingSequence; // of the last message accepted
    netadr_t remoteAddress;
    int fragmentSequence; // of the fragmented message in reassembly
    int fragmentLength;   // bytes reassembled so far
    unsigned char* fragmentBuffer;
    int fragmentBufferSize;
    int unsentFragments; // non-zero while a fragmented message is being sent
    int unsentFragmentStart;
    int unsentLength;
    unsigned char* unsentBuffer;
    int unsentBufferSize;
    int reliable_fragments; // every fragment of the message being sent wants an acknowledgement
    uint8_t fragment_send_count[MAX_FRAGMENTS];
    // Bit i in word i / 32 at bit i % 32. Sending, the peer's acknowledgements; receiving, the fragments
    // of the message in reassembly that have arrived. One set serves both, so a channel carries
    // fragmented messages one way at a time.
    unsigned int fragment_ack[4];
    int lowest_send_count; // the number of the current sending pass over the fragments
    netProfileInfo_t prof;
};

extern const char* const netsrcString[2];

// Console variables of the channel and the "net_dumpprofile" command; the argument is not used.
void Netchan_Init(int port);
// Allocates the out-of-band staging buffer from physical memory; once, among the static initialisers.
void Netchan_StaticInit();

// The buffers stay the caller's; the channel keeps pointers to them. The fourth argument is not used.
void Netchan_Setup(netsrc_t sock, netchan_t* chan, netadr_t adr, int qport, char* outgoingBuffer,
                   int outgoingBufferSize, char* incomingBuffer, int incomingBufferSize);
// True when the message (or its first fragment) was handed to the transport. While unsentFragments is
// set, the owner calls Netchan_TransmitNextFragment once a frame instead of sending new messages.
bool Netchan_Transmit(netchan_t* chan, int length, const unsigned char* data, bool reliable_fragments);
bool Netchan_TransmitNextFragment(netchan_t* chan);
int Netchan_TransmitFragment(netchan_t* chan, int fragmentLength, int fragmentIndex, int maxFragmentIndex);
// True when msg now holds a whole message, read position behind its 4-byte sequence; false when the
// packet was an acknowledgement, a fragment of an unfinished message, or dropped.
bool Netchan_Process(netchan_t* chan, msg_t* msg);

bool NET_OutOfBandPrint(netsrc_t sock, netadr_t adr, const char* data);
// The caller keeps len within MAX_MSGLEN - 4 bytes.
bool NET_OutOfBandData(netsrc_t sock, netadr_t adr, const unsigned char* data, int len);

int NET_CompareBaseAdrSigned(netadr_t* a, netadr_t* b);
bool NET_CompareBaseAdr(netadr_t a, netadr_t b);
int NET_CompareAdrSigned(netadr_t* a, netadr_t* b);
bool NET_CompareAdr(netadr_t a, netadr_t b);
bool NET_IsLocalAddress(netadr_t adr);
// A static buffer that the next call overwrites.
const char* NET_AdrToString(netadr_t a);

void NetProf_PrepProfiling(netProfileInfo_t* prof);
void NetProf_AddPacket(netProfileStream_t* pProfStream, int iSize, int bFragment);
void NetProf_NewSendPacket(netchan_t* pChan, int iSize, int bFragment);
void NetProf_NewRecievePacket(netchan_t* pChan, int iSize, int bFragment);
void Net_DumpProfile_f();
void Net_DisplayProfile(int localClientNum);

// 0 off, 1 the client's channel is profiled, 2 the server's. Both threads' channels read it.
extern std::atomic<int> net_iProfilingOn;

// The client's profile display and snapshot parser read these.
extern const dvar_s* net_profile;
extern const dvar_s* net_showprofile;
extern const dvar_s* msg_dumpEnts;

void SV_Netchan_PrintProfileStats(int bPrintToConsole);
bool SV_KeyEvent(int key, bool down);
void SV_TrackSnapshotSize(int size);
void SV_TrackPacketCompression(int clientNum, int snapshotSize, int compressedSize);
