// The server's calls into a client's channel: a message or fragment sent, and, each time the outgoing
// sequence moves on, the snapshot frame of the new sequence made ready for the next snapshot.
#include "server/sv_local.h"

#include <cassert>
#include <cstring>
#include <type_traits>

static_assert(std::is_trivially_copyable_v<clientSnapshot_t>);

bool SV_Netchan_Transmit(client_t* client, unsigned char* data, int length, bool reliable)
{
    bool sent = Netchan_Transmit(&client->header.netchan, length, data, reliable);
    if (!client->header.netchan.unsentFragments)
        SV_Netchan_OutgoingSequenceIncremented(client, &client->header.netchan);
    return sent;
}

bool SV_Netchan_TransmitNextFragment(client_t* client, netchan_t* chan)
{
    bool sent = Netchan_TransmitNextFragment(chan);
    if (!chan->unsentFragments)
        SV_Netchan_OutgoingSequenceIncremented(client, chan);
    return sent;
}

void SV_Netchan_OutgoingSequenceIncremented(client_t* client, netchan_t* chan)
{
    int clientNum = static_cast<int>(client - svs.clients);
    assert(clientNum >= 0 && clientNum < MAX_CLIENTS);
    clientSnapshot_t* frame = &client->frames[chan->outgoingSequence & PACKET_MASK];
    memset(frame, 0, sizeof(*frame));
    frame->first_entity = svs.nextSnapshotEntities[clientNum];
    frame->first_client = svs.nextSnapshotClients[clientNum];
}
