// The network channel over the loopback transport: sequenced messages, fragments and their
// acknowledgements, out-of-band packets, address comparison and the packet profile.
#include "server/net_chan.h"

#include "client/client.h"
#include "core/call_trace.h"
#include "core/cmd.h"
#include "core/com_print.h"
#include "core/common.h"
#include "core/dvar.h"
#include "core/pmem.h"
#include "platform/sys_services.h"
#include "server/msg.h"
#include "server/net_loopback.h"

#include <cassert>
#include <cstdio>
#include <cstring>

// Indexed by a channel's sock, and by the profiling mode minus 1 in NetProf_PrepProfiling.
const char* const netsrcString[2] = {"client1", "server"};

// 0 is off, 1 profiles as the client and 2 as the server. One value serves all channels.
std::atomic<int> net_iProfilingOn;

// These settings stay null until Netchan_Init registers them, which is why the code that may run
// earlier tests the pointer before reading a value.
const dvar_s* showpackets;
const dvar_s* showdrop;
const dvar_s* packetDebug;
const dvar_s* net_profile;
const dvar_s* net_showprofile;
const dvar_s* net_minigraph;
const dvar_s* msg_printEntityNums;
const dvar_s* msg_dumpEnts;
const dvar_s* msg_hudelemspew;

namespace
{
constexpr int OOB_HEADER_SIZE = 4;    // the four 0xFF bytes of a connectionless packet
constexpr int ACK_PACKET_SIZE = 2048; // the buffer an acknowledgement is built in

unsigned char* tempNetchanPacketBuf; // MAX_MSGLEN bytes, taken once by Netchan_StaticInit

cmd_function_s Net_DumpProfile_f_VAR;

// 2 prints every packet; 1 only those whose peer is not a loopback address.
bool Netchan_ShowPacket(const netadr_t& peer)
{
    int show = showpackets ? showpackets->current.integer : 0;
    return show == 2 || (show == 1 && peer.type != NA_LOOPBACK);
}

bool Netchan_LocalServerRunning()
{
    return com_sv_running && com_sv_running->current.enabled;
}

bool Netchan_AnyLocalClientRunning()
{
    return clientUIActives[0].active;
}

bool Netchan_FragmentAcked(const netchan_t* chan, int index)
{
    // Each word holds 32 fragments: index 37 is word 1, bit 5. Callers have to keep the index
    // within the set.
    return (chan->fragment_ack[index >> 5] >> (index & 31)) & 1;
}

void Netchan_SetFragmentAcked(netchan_t* chan, int index)
{
    chan->fragment_ack[index >> 5] |= 1u << (index & 31);
}

// Whether fragments 0 ... count - 1 have all been acknowledged (sending) or have arrived (receiving).
bool Netchan_AllFragmentsAcked(const netchan_t* chan, int count)
{
    for (int i = 0; i < count; ++i)
    {
        if (!Netchan_FragmentAcked(chan, i))
            return false;
    }
    return true;
}

void Netchan_FinishFragments(netchan_t* chan)
{
    // The sequence moves on only when the whole message is done, so all its fragments carry the
    // same number and the peer can group them.
    chan->outgoingSequence++;
    chan->unsentFragments = 0;
    chan->reliable_fragments = 0;
}

// The peer's acknowledgement of the fragments of our message in progress. A truncated one is dropped:
// its missing words would read as all bits set and acknowledge fragments that never arrived.
void Netchan_ProcessFragmentAck(netchan_t* chan, msg_t* msg, int sequence)
{
    // The first four reads walk over the header that Netchan_SendFragmentAck writes; only the
    // fragment size is looked at, and the acknowledgement words follow.
    MSG_ReadByte(msg);
    MSG_ReadByte(msg);
    int fragmentSize = MSG_ReadShort(msg);
    MSG_ReadShort(msg);
    if (fragmentSize != FRAGMENT_SIZE)
    {
        Com_Printf(CON_CHANNEL_SYSTEM, "%08d: [%s] Warning: Invalid fragment size %d\n", Sys_Milliseconds(),
                   NET_AdrToString(chan->remoteAddress), fragmentSize);
    }
    unsigned int acks[4];
    for (unsigned int& word : acks)
        word = static_cast<unsigned int>(MSG_ReadLong(msg));
    if (msg->overflowed)
        return;
    // The set also records the fragments of a message in reassembly, so only a message of ours that is
    // still going out takes acknowledgements.
    if (!chan->unsentFragments || (sequence & FRAGMENT_SEQUENCE_MASK) != chan->outgoingSequence)
        return;
    // Bits are only added. An acknowledgement that arrives late and lists fewer fragments
    // therefore takes nothing back.
    for (int i = 0; i < 4; ++i)
        chan->fragment_ack[i] |= acks[i];
}

// Answers one fragment with the whole acknowledgement set, so a lost answer is made up for by the
// next one. It is labelled with fragmentSequence, which the caller must already have moved to the
// current message.
void Netchan_SendFragmentAck(netchan_t* chan, int fragmentIndex, int maxFragmentIndex, int fragmentSize,
                             int fragmentLength, bool wholeMessage)
{
    unsigned char buf[ACK_PACKET_SIZE];
    msg_t packet;
    MSG_Init(&packet, buf, sizeof(buf));
    MSG_WriteLong(&packet, chan->fragmentSequence | FRAGMENT_BIT | FRAGMENT_ACK_BIT);
    MSG_WriteByte(&packet, fragmentIndex);
    MSG_WriteByte(&packet, maxFragmentIndex);
    MSG_WriteShort(&packet, fragmentSize);
    MSG_WriteShort(&packet, fragmentLength);
    for (unsigned int word : chan->fragment_ack)
        MSG_WriteLong(&packet, wholeMessage ? -1 : static_cast<int>(word));
    NET_SendLoopPacket(chan->sock, packet.cursize, packet.data, chan->remoteAddress);
}

void Netchan_PrintDrop(const netchan_t* chan, int sequence)
{
    if ((showdrop && showdrop->current.enabled) || Netchan_ShowPacket(chan->remoteAddress))
    {
        Com_Printf(CON_CHANNEL_SYSTEM, "[%s] %s: Out of order packet %i at %i\n", netsrcString[chan->sock],
                   NET_AdrToString(chan->remoteAddress), sequence, chan->incomingSequence);
    }
}

// Whether a fragment stays inside the set, the send counts and the reassembly buffer, and inside the
// packet it came in.
bool Netchan_FragmentFits(const netchan_t* chan, const msg_t* msg, int fragmentIndex, int maxFragmentIndex,
                          int fragmentSize, int fragmentLength, int reassembled, bool previouslyAcked)
{
    // An index equal to MAX_FRAGMENTS is already too large, and the data length may not exceed
    // what is left unread in the packet.
    if (fragmentIndex >= MAX_FRAGMENTS || maxFragmentIndex >= MAX_FRAGMENTS || fragmentSize < 0 ||
        fragmentLength < 0 || fragmentLength > msg->cursize - msg->readcount)
        return false;
    // Computed in 64 bits so that the product cannot overflow. Index 2 with size 1000 and length
    // 300 ends at 2300, which must not pass the end of the buffer.
    long long end = static_cast<long long>(fragmentIndex) * fragmentSize + fragmentLength;
    if (end > chan->fragmentBufferSize)
        return false;
    // A fragment that arrived before adds nothing to the total, so only a new one is held to the
    // sum.
    return previouslyAcked || reassembled + fragmentLength <= chan->fragmentBufferSize;
}

// Rebuilds the message in msg as if it had come in one packet: four sequence bytes, then the
// joined data. The caller has to make sure that fragmentLength + 4 fits in msg, since this
// overwrites the packet that brought the last fragment.
void Netchan_DeliverFragments(netchan_t* chan, msg_t* msg, int sequence)
{
    msg->data[0] = static_cast<unsigned char>(sequence >> 24);
    msg->data[1] = static_cast<unsigned char>(sequence >> 16);
    msg->data[2] = static_cast<unsigned char>(sequence >> 8);
    msg->data[3] = static_cast<unsigned char>(sequence);
    memcpy(msg->data + 4, chan->fragmentBuffer, static_cast<size_t>(chan->fragmentLength));
    msg->cursize = chan->fragmentLength + 4;
    // Length and set are cleared only after the copy, leaving the channel ready for another
    // message. fragmentSequence keeps its value, so a repeat of this message is not taken for a
    // new one.
    chan->fragmentLength = 0;
    memset(chan->fragment_ack, 0, sizeof(chan->fragment_ack));
    MSG_BeginReading(msg);
    // Skips the sequence bytes, leaving the read position where it stands after an unfragmented
    // packet.
    MSG_ReadLong(msg);
    chan->incomingSequence = sequence;
}

// Checks, records, acknowledges and stores one fragment, and returns true only when it completed
// the message. In every other case the caller has nothing to handle.
bool Netchan_ProcessFragment(netchan_t* chan, msg_t* msg, int sequence, bool ackRequested, bool forceAck)
{
    int fragmentIndex = MSG_ReadByte(msg);
    int maxFragmentIndex = MSG_ReadByte(msg);
    int fragmentSize = MSG_ReadShort(msg);
    int fragmentLength = MSG_ReadShort(msg);
    bool newMessage = sequence > chan->fragmentSequence;
    // Remembered before the bit is set below, because it decides whether the data still has to be
    // counted and stored. The index is range checked here since the header has not been validated
    // yet.
    bool previouslyAcked = !newMessage && fragmentIndex >= 0 && fragmentIndex < MAX_FRAGMENTS &&
                           Netchan_FragmentAcked(chan, fragmentIndex);
    // All checks come before any change to the channel, so a bad fragment cannot throw away a
    // message in reassembly. A newer message starts from a total of 0, as the old one is about to
    // be dropped.
    if (msg->overflowed ||
        !Netchan_FragmentFits(chan, msg, fragmentIndex, maxFragmentIndex, fragmentSize, fragmentLength,
                              newMessage ? 0 : chan->fragmentLength, previouslyAcked))
    {
        Com_DPrintf(CON_CHANNEL_SYSTEM, "[%s] %s: Bad fragment %i of %i (size %i, length %i) dropped\n",
                    netsrcString[chan->sock], NET_AdrToString(chan->remoteAddress), fragmentIndex,
                    maxFragmentIndex, fragmentSize, fragmentLength);
        return false;
    }
    // A higher sequence abandons whatever part of the earlier message had arrived.
    if (newMessage)
    {
        chan->fragmentSequence = sequence;
        chan->fragmentLength = 0;
        memset(chan->fragment_ack, 0, sizeof(chan->fragment_ack));
    }
    int fragmentOffset = fragmentIndex * fragmentSize;
    // Not done for a repeat of a delivered message, whose bit would otherwise linger in the
    // cleared set.
    if (!forceAck)
        Netchan_SetFragmentAcked(chan, fragmentIndex);
    if (ackRequested)
    {
        // A repeat of a message already delivered: every fragment is acknowledged, nothing is stored.
        Netchan_SendFragmentAck(chan, fragmentIndex, maxFragmentIndex, fragmentSize, fragmentLength,
                                forceAck);
        if (forceAck)
            return false;
    }
    // A duplicate must not be counted again, or fragmentLength would exceed the real size of the
    // message.
    if (!previouslyAcked)
    {
        chan->fragmentLength += fragmentLength;
        // Each fragment goes straight to its own offset, so they may arrive in any order.
        memcpy(chan->fragmentBuffer + fragmentOffset, msg->data + msg->readcount,
               static_cast<size_t>(fragmentLength));
    }
    // maxFragmentIndex is the last index, hence the + 1 to get a count: with a last index of 2,
    // bits 0 to 2 have to be set.
    if (!Netchan_AllFragmentsAcked(chan, maxFragmentIndex + 1))
        return false;
    if (4 + chan->fragmentLength > msg->maxsize)
        return false;
    Netchan_DeliverFragments(chan, msg, sequence);
    return true;
}
} // namespace

// Must run before NET_OutOfBandPrint or NET_OutOfBandData, which write to this buffer without
// testing it.
void Netchan_StaticInit()
{
    tempNetchanPacketBuf = static_cast<unsigned char*>(
        PMem_AllocNamed(MAX_MSGLEN, 32, PHYS_MEM1, PHYS_ALLOC_LOW, "tempNetchanPacketBuf", TRACK_MISC));
}

void Netchan_Init(int port)
{
    COM_TRACE_CALL();
    showpackets = Dvar_RegisterInt("showpackets", 0, 0, 2, 0, "Show packets");
    showdrop = Dvar_RegisterBool("showdrop", false, 0, "Show dropped packets");
    packetDebug = Dvar_RegisterBool("packetDebug", false, 0, "Enable packet debugging information");
    net_profile = Dvar_RegisterInt("net_profile", 0, 0, 2, 0, "Profile network performance");
    net_showprofile = Dvar_RegisterInt("net_showprofile", 0, 0, 3, 0, "Show network profiling display");
    net_minigraph = Dvar_RegisterBool("net_minigraph", false, 0, "Show the small network profile display");
    msg_printEntityNums = Dvar_RegisterBool("msg_printEntityNums", false, 0, "Print entity numbers");
    msg_dumpEnts = Dvar_RegisterBool("msg_dumpEnts", false, 0, "Print snapshot entity info");
    msg_hudelemspew = Dvar_RegisterBool("msg_hudelemspew", false, 0, "Debug hudelem fields changing");
    Cmd_AddCommandInternal("net_dumpprofile", Net_DumpProfile_f, &Net_DumpProfile_f_VAR);
}

// Resets the channel and attaches the caller's two buffers. Only their pointers are kept, so they
// must outlive the channel's use.
void Netchan_Setup(netsrc_t sock, netchan_t* chan, netadr_t adr, int qport, char* outgoingBuffer,
                   int outgoingBufferSize, char* incomingBuffer, int incomingBufferSize)
{
    memset(chan, 0, sizeof(*chan));
    chan->sock = sock;
    chan->remoteAddress = adr;
    chan->incomingSequence = 0;
    // Sending starts at 1 while the last received number is 0, because Netchan_Process drops
    // anything not above incomingSequence; a first packet numbered 0 would be lost.
    chan->outgoingSequence = 1;
    chan->unsentBuffer = reinterpret_cast<unsigned char*>(outgoingBuffer);
    chan->unsentBufferSize = outgoingBufferSize;
    chan->fragmentBuffer = reinterpret_cast<unsigned char*>(incomingBuffer);
    chan->fragmentBufferSize = incomingBufferSize;
    NetProf_PrepProfiling(&chan->prof);
}

// Sends a short message at once, or starts a long one and sends its first fragment. After a long
// one the caller has to keep calling Netchan_TransmitNextFragment while unsentFragments is set.
// The long path returns true whatever became of that first fragment.
bool Netchan_Transmit(netchan_t* chan, int length, const unsigned char* data, bool reliable_fragments)
{
    assert(length >= 0);
    // A fragmented message is kept in the channel's own buffer until its last fragment has gone.
    if (length > MAX_MSGLEN || (length >= FRAGMENT_SIZE && length > chan->unsentBufferSize))
        Com_Error(ERR_DROP, PLAIN_TEXT "Netchan_Transmit: length = %i", length);
    chan->unsentFragmentStart = 0;
    // A length of exactly FRAGMENT_SIZE is already fragmented, as a single fragment.
    if (length >= FRAGMENT_SIZE)
    {
        chan->unsentFragments = 1;
        chan->unsentLength = length;
        chan->reliable_fragments = reliable_fragments;
        chan->lowest_send_count = 0;
        chan->fragmentLength = 0;
        // The set is shared with reassembly, so bits left there would look like fragments the peer
        // already has and they would not be sent.
        memset(chan->fragment_ack, 0, sizeof(chan->fragment_ack));
        memset(chan->fragment_send_count, 0, sizeof(chan->fragment_send_count));
        memcpy(chan->unsentBuffer, data, static_cast<size_t>(length));
        Netchan_TransmitNextFragment(chan);
        return true;
    }
    NetProf_PrepProfiling(&chan->prof);
    unsigned char buf[MAX_PACKETLEN];
    msg_t packet;
    MSG_Init(&packet, buf, sizeof(buf));
    int sequence = chan->outgoingSequence;
    MSG_WriteLong(&packet, sequence);
    chan->outgoingSequence++;
    bool debug = packetDebug && packetDebug->current.enabled;
    if (debug)
        Com_Printf(CON_CHANNEL_SYSTEM, "Adding %i byte payload to packet\n", length);
    MSG_WriteData(&packet, data, length);
    if (debug)
        Com_Printf(CON_CHANNEL_SYSTEM, "Sending %i byte packet\n", packet.cursize);
    int result = NET_SendLoopPacket(chan->sock, packet.cursize, packet.data, chan->remoteAddress);
    NetProf_NewSendPacket(chan, packet.cursize, 0);
    if (Netchan_ShowPacket(chan->remoteAddress))
    {
        const unsigned char* ip = chan->remoteAddress.ip;
        Com_Printf(CON_CHANNEL_SYSTEM, "[%s] send->%u.%u.%u.%u (%4i bytes) : s=%i ack=%i\n",
                   netsrcString[chan->sock], ip[0], ip[1], ip[2], ip[3], packet.cursize, sequence,
                   chan->incomingSequence);
    }
    return result > 0;
}

// Sends at most one fragment per call. A reliable message is resent in passes until every fragment
// is acknowledged; an unreliable one goes through once and finishes with its last fragment.
bool Netchan_TransmitNextFragment(netchan_t* chan)
{
    assert(chan->unsentFragments);
    NetProf_PrepProfiling(&chan->prof);
    // Rounds up: a message of two and a half fragment sizes needs 3, with indexes 0 to 2.
    int maxFragments = (chan->unsentLength + FRAGMENT_SIZE - 1) / FRAGMENT_SIZE;
    // The success exit of a reliable message, taken on the first call after the last
    // acknowledgement came in.
    if (Netchan_AllFragmentsAcked(chan, maxFragments))
    {
        Netchan_FinishFragments(chan);
        return true;
    }
    // Runs one step past the last index on purpose. That step has a start beyond the message,
    // which is how the end of a reliable pass is noticed below.
    for (int i = 0; i <= maxFragments; ++i)
    {
        int fragmentStart = i * FRAGMENT_SIZE;
        // A send count is one byte: it is compared with the pass number modulo 256, so that a message
        // resent for more than 255 passes still sends each missing fragment once a pass.
        bool sentThisPass = static_cast<int8_t>(chan->fragment_send_count[i] -
                                                static_cast<uint8_t>(chan->lowest_send_count)) > 0;
        if (fragmentStart < chan->unsentLength && !sentThisPass && !Netchan_FragmentAcked(chan, i))
        {
            chan->fragment_send_count[i]++;
            int fragmentLength = chan->unsentLength - fragmentStart;
            if (fragmentLength > FRAGMENT_SIZE)
                fragmentLength = FRAGMENT_SIZE;
            int result = Netchan_TransmitFragment(chan, fragmentLength, i, maxFragments - 1);
            if (!chan->reliable_fragments && fragmentStart + fragmentLength == chan->unsentLength)
                Netchan_FinishFragments(chan);
            return result > 0;
        }
        // Nothing is left to send in this pass. Raising the pass number makes every unacknowledged
        // fragment due again, and this call itself sends nothing.
        if (chan->reliable_fragments && fragmentStart >= chan->unsentLength)
        {
            chan->lowest_send_count++;
            return true;
        }
    }
    // Unreachable while a message is being sent: an unreliable one finishes with its last fragment.
    return false;
}

int Netchan_TransmitFragment(netchan_t* chan, int fragmentLength, int fragmentIndex, int maxFragmentIndex)
{
    unsigned char buf[MAX_PACKETLEN];
    msg_t packet;
    MSG_Init(&packet, buf, sizeof(buf));
    int sequence = (chan->outgoingSequence & FRAGMENT_SEQUENCE_MASK) | FRAGMENT_BIT;
    // Asks the peer to acknowledge; without this bit Netchan_ProcessFragment sends no answer.
    if (chan->reliable_fragments)
        sequence |= FRAGMENT_ACK_REQUEST_BIT;
    MSG_WriteLong(&packet, sequence);
    MSG_WriteByte(&packet, fragmentIndex);
    MSG_WriteByte(&packet, maxFragmentIndex);
    // The full fragment size goes along with the actual length because the receiver computes the
    // offset from it, and the last fragment may be shorter.
    MSG_WriteShort(&packet, FRAGMENT_SIZE);
    MSG_WriteShort(&packet, fragmentLength);
    MSG_WriteData(&packet, chan->unsentBuffer + fragmentIndex * FRAGMENT_SIZE, fragmentLength);
    int result = NET_SendLoopPacket(chan->sock, packet.cursize, packet.data, chan->remoteAddress);
    NetProf_NewSendPacket(chan, packet.cursize, 1);
    if (Netchan_ShowPacket(chan->remoteAddress))
    {
        Com_Printf(CON_CHANNEL_SYSTEM, "[%s] send %4i : s=%i fragment=%i,%i\n", netsrcString[chan->sock],
                   packet.cursize, chan->outgoingSequence, fragmentIndex * FRAGMENT_SIZE, fragmentLength);
    }
    return result;
}

// Returns true when msg holds a complete message positioned after the sequence number. False
// covers acknowledgements, old packets, bad fragments and messages still incomplete.
bool Netchan_Process(netchan_t* chan, msg_t* msg)
{
    NetProf_PrepProfiling(&chan->prof);
    MSG_BeginReading(msg);
    int sequence = MSG_ReadLong(msg);
    bool fragmented = false;
    bool ackRequested = false;
    bool forceAck = false;
    if (sequence & FRAGMENT_BIT)
    {
        ackRequested = (sequence & FRAGMENT_ACK_REQUEST_BIT) != 0;
        // Acknowledgements are handled before the sequence test, because their number belongs to
        // our outgoing messages and says nothing about incomingSequence.
        if (sequence & FRAGMENT_ACK_BIT)
        {
            Netchan_ProcessFragmentAck(chan, msg, sequence);
            return false;
        }
        // The flag bits have to go before the comparison below, or they would distort the number.
        sequence &= FRAGMENT_SEQUENCE_MASK;
        fragmented = true;
    }
    if (sequence <= chan->incomingSequence)
    {
        // The peer is resending the message delivered last, so it has not seen the
        // acknowledgement. Dropping it silently would keep the peer resending; it is answered
        // instead, and not delivered twice.
        if (sequence == chan->incomingSequence && ackRequested)
        {
            forceAck = true;
        }
        else
        {
            Netchan_PrintDrop(chan, sequence);
            return false;
        }
    }
    NetProf_NewRecievePacket(chan, msg->cursize, fragmented);
    if (!fragmented)
    {
        // Only whole messages move incomingSequence here. For fragments that waits until delivery,
        // or the remaining fragments would be dropped as old.
        chan->incomingSequence = sequence;
        return true;
    }
    return Netchan_ProcessFragment(chan, msg, sequence, ackRequested, forceAck);
}

// Sends text outside the channel, with four 0xFF bytes where a sequence number would be. Returns
// false if the text is too long or the send fails.
bool NET_OutOfBandPrint(netsrc_t sock, netadr_t adr, const char* data)
{
    memset(tempNetchanPacketBuf, 0xFF, OOB_HEADER_SIZE);
    if (Netchan_ShowPacket(adr))
        Com_DPrintf(CON_CHANNEL_SYSTEM, "OOB Print->%s: %s\n", NET_AdrToString(adr), data);
    size_t length = strlen(data);
    if (length + 1 > MAX_MSGLEN - OOB_HEADER_SIZE)
    {
        Com_DPrintf(CON_CHANNEL_SYSTEM, "OOB Packet is %i bytes - too large to send\n",
                    static_cast<int>(length));
        return false;
    }
    memcpy(tempNetchanPacketBuf + OOB_HEADER_SIZE, data, length + 1);
    // The size leaves out the terminator that was copied, so the packet carries the characters
    // alone.
    int size = OOB_HEADER_SIZE + static_cast<int>(length);
    return NET_SendLoopPacket(sock, size, tempNetchanPacketBuf, adr) > 0;
}

bool NET_OutOfBandData(netsrc_t sock, netadr_t adr, const unsigned char* data, int len)
{
    // The length is checked only by this assert, so callers have to respect the limit in builds
    // without asserts.
    assert(len >= 0 && len <= MAX_MSGLEN - OOB_HEADER_SIZE);
    memset(tempNetchanPacketBuf, 0xFF, OOB_HEADER_SIZE);
    if (Netchan_ShowPacket(adr))
    {
        Com_DPrintf(CON_CHANNEL_SYSTEM, "OOB Data->%u.%u.%u.%u: %i bytes\n", adr.ip[0], adr.ip[1], adr.ip[2],
                    adr.ip[3], len + OOB_HEADER_SIZE);
    }
    memcpy(tempNetchanPacketBuf + OOB_HEADER_SIZE, data, static_cast<size_t>(len));
    return NET_SendLoopPacket(sock, len + OOB_HEADER_SIZE, tempNetchanPacketBuf, adr) > 0;
}

// Gives a sign for ordering and 0 for equal. Different types are ordered by type alone, and
// loopback and bot addresses by port.
int NET_CompareBaseAdrSigned(netadr_t* a, netadr_t* b)
{
    if (a->type != b->type)
        return a->type - b->type;
    switch (a->type)
    {
    case NA_LOOPBACK:
    case NA_BOT:
        return a->port - b->port;
    case NA_IP:
        return a->addrHandleIndex - b->addrHandleIndex;
    default:
        Com_Printf(CON_CHANNEL_SYSTEM, "NET_CompareBaseAdrSigned: bad address type\n");
        return 0;
    }
}

bool NET_CompareBaseAdr(netadr_t a, netadr_t b)
{
    return NET_CompareBaseAdrSigned(&a, &b) == 0;
}

int NET_CompareAdrSigned(netadr_t* a, netadr_t* b)
{
    if (a->type != b->type)
        return a->type - b->type;
    switch (a->type)
    {
    // Unlike in NET_CompareBaseAdrSigned, the port is ignored here, so any two loopback addresses
    // are equal.
    case NA_LOOPBACK:
        return 0;
    case NA_IP:
    case NA_BROADCAST:
        return a->addrHandleIndex - b->addrHandleIndex;
    default:
        Com_Printf(CON_CHANNEL_SYSTEM, "NET_CompareAdrSigned: bad address type\n");
        return 0;
    }
}

bool NET_CompareAdr(netadr_t a, netadr_t b)
{
    return NET_CompareAdrSigned(&a, &b) == 0;
}

bool NET_IsLocalAddress(netadr_t adr)
{
    return adr.type == NA_LOOPBACK || adr.type == NA_BOT;
}

const char* NET_AdrToString(netadr_t a)
{
    // One buffer serves all calls, so a result holds only until the next call; two calls in a
    // single print would show the same text twice.
    static char s[64];
    if (a.type == NA_LOOPBACK)
        snprintf(s, sizeof(s), "loopback");
    else if (a.type == NA_IP)
        snprintf(s, sizeof(s), "%i.%i.%i.%i:%i", a.ip[0], a.ip[1], a.ip[2], a.ip[3],
                 (a.port >> 8) | ((a.port & 0xFF) << 8));
    else
        snprintf(s, sizeof(s), "unknown");
    return s;
}

// Brings the profiling state in line with net_profile. Send and receive paths call it first, so a
// changed setting takes effect with the next packet.
void NetProf_PrepProfiling(netProfileInfo_t* prof)
{
    int wanted = net_profile ? net_profile->current.integer : 0;
    if (!wanted)
    {
        // The exchange reads and clears the mode in one step, so the message appears once per
        // switch and not on every packet.
        if (net_iProfilingOn.exchange(0))
        {
            Com_Printf(CON_CHANNEL_SYSTEM, "Net Profiling turned off\n");
            memset(prof, 0, sizeof(*prof));
        }
        return;
    }
    if (net_iProfilingOn)
        return;
    // With no server running the mode is always 1. With one running it is 2, unless net_profile is
    // 2 and a local client is active.
    bool client = !Netchan_LocalServerRunning() || (Netchan_AnyLocalClientRunning() && wanted == 2);
    int mode = client ? 1 : 2;
    net_iProfilingOn = mode;
    Com_Printf(CON_CHANNEL_SYSTEM, "Net Profiling turned on: %s\n", netsrcString[mode - 1]);
    memset(prof, 0, sizeof(*prof));
}

void NetProf_AddPacket(netProfileStream_t* pProfStream, int iSize, int bFragment)
{
    // Advances before writing, so iCurrPacket always points at the newest entry. The modulo wraps
    // it round, and the oldest entry is overwritten.
    pProfStream->iCurrPacket = (pProfStream->iCurrPacket + 1) % NET_PROFILE_PACKET_COUNT;
    netProfilePacket_t* packet = &pProfStream->packets[pProfStream->iCurrPacket];
    packet->iTime = Sys_Milliseconds();
    packet->iSize = iSize;
    packet->bFragment = bFragment;
}

namespace
{
void NetProf_NewPacket(netchan_t* pChan, netProfileStream_t* stream, const char* direction, int iSize,
                       int bFragment)
{
    if (!net_iProfilingOn)
        return;
    NetProf_AddPacket(stream, iSize, bFragment);
    // Bit 1 of the setting turns on this print, so the values 2 and 3 do it and 1 does not.
    if (net_showprofile && (net_showprofile->current.integer & 2))
    {
        Com_Printf(CON_CHANNEL_SYSTEM, "[%s] %s%s: %i\n", netsrcString[pChan->sock], direction,
                   bFragment ? " fragment" : "", iSize);
    }
}
} // namespace

void NetProf_NewSendPacket(netchan_t* pChan, int iSize, int bFragment)
{
    NetProf_NewPacket(pChan, &pChan->prof.send, "send", iSize, bFragment);
}

void NetProf_NewRecievePacket(netchan_t* pChan, int iSize, int bFragment)
{
    NetProf_NewPacket(pChan, &pChan->prof.recieve, "recieve", iSize, bFragment);
}

// Neither side's statistics print anything in this system.
void Net_DumpProfile_f()
{
    if (!net_iProfilingOn)
    {
        Com_Printf(CON_CHANNEL_DONT_FILTER,
                   "Network profiling is not on. Set net_profile to turn on network profiling\n");
        return;
    }
    if (net_iProfilingOn == 2)
        SV_Netchan_PrintProfileStats(1);
}

void Net_DisplayProfile(int localClientNum)
{
    // Showing the profile switches profiling on if it was off, and the choice depends on whether a
    // server runs here.
    if (net_profile && !net_profile->current.integer)
        Dvar_SetInt(net_profile, Netchan_LocalServerRunning() ? 1 : 2);
    if (net_iProfilingOn == 2)
        SV_Netchan_PrintProfileStats(0);
}

void SV_Netchan_PrintProfileStats(int bPrintToConsole) {}

bool SV_KeyEvent(int key, bool down)
{
    return false;
}

namespace
{
// How many recent packets keep their sizes. Both arrays use the same slot, so a snapshot size and
// its compressed size stay paired.
constexpr int SNAPSHOT_SIZE_SLOTS = 8;

struct ClientSnapshotData
{
    int snapshotSize[SNAPSHOT_SIZE_SLOTS];
    int compressedSize[SNAPSHOT_SIZE_SLOTS];
    int index;
};

int s_maxSnapshotSize;
float s_avgSnapshotSize;
float s_stdSnapshotDeviation;
int s_numSnapshotSamples;
int s_numSnapshotsBuiltSinceLastPoll;
int s_uncompressedDataSinceLastPoll;
int s_numSnapshotsSentSinceLastPoll;
int s_compressedDataSinceLastPoll;
ClientSnapshotData s_clientSnapshotData;
} // namespace

void SV_TrackSnapshotSize(int size)
{
    if (size > s_maxSnapshotSize)
        s_maxSnapshotSize = size;
    float n = static_cast<float>(s_numSnapshotSamples);
    float sample = static_cast<float>(size);
    s_stdSnapshotDeviation = (s_stdSnapshotDeviation * n + (sample - s_avgSnapshotSize)) / (n + 1.0f);
    // A running mean that needs no stored samples: with 3 samples averaging 100 and a new size of
    // 200 it becomes (200 + 300) / 4 = 125. The sample count may only be raised afterwards.
    s_avgSnapshotSize = (sample + s_avgSnapshotSize * n) / (n + 1.0f);
    s_numSnapshotSamples++;
    s_numSnapshotsBuiltSinceLastPoll++;
    s_uncompressedDataSinceLastPoll += size;
}

void SV_TrackPacketCompression(int clientNum, int snapshotSize, int compressedSize)
{
    // index keeps growing and the remainder picks the slot, so the tenth packet, at index 9,
    // overwrites slot 1.
    int slot = s_clientSnapshotData.index % SNAPSHOT_SIZE_SLOTS;
    s_clientSnapshotData.snapshotSize[slot] = snapshotSize;
    s_clientSnapshotData.compressedSize[slot] = compressedSize;
    s_clientSnapshotData.index++;
    s_numSnapshotsSentSinceLastPoll++;
    s_compressedDataSinceLastPoll += compressedSize;
}
