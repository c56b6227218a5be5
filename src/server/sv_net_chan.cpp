// The channel of a client slot: a message or its next fragment goes out, and once the whole message has
// gone the snapshot frame of the next message starts empty at the rings' current write positions.
#include "server/sv_local.h"

#include <cstring>

bool SV_Netchan_Transmit(client_t* client, unsigned char* data, int length, bool reliable)
{
    netchan_t* chan = &client->header.netchan;
    bool sent = Netchan_Transmit(chan, length, data, reliable);
    if (!chan->unsentFragments)
        SV_Netchan_OutgoingSequenceIncremented(client, chan);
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
    const int clientNum = static_cast<int>(client - svs.clients);
    clientSnapshot_t* frame = &client->frames[chan->outgoingSequence & PACKET_MASK];
    memset(frame, 0, sizeof(*frame));
    // The actors' first position is set when the snapshot is built.
    frame->first_entity = svs.nextSnapshotEntities[clientNum];
    frame->first_client = svs.nextSnapshotClients[clientNum];
}
