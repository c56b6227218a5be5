// How piece health reaches the clients: the stage bits of a hit event's entity state, and the block of
// the game state that shows a connecting client the destructibles damaged before it came.
#include "game_physics/destructible.h"

#include "bgame/bg_public.h"
#include "core/com_print.h"
#include "game/g_local.h"
#include "game_physics/game_physics.h"
#include "server/msg.h"

namespace
{
// The entity number that ends the block; no destructible has it, since it marks a free record.
constexpr int GAMESTATE_END = DESTRUCTIBLE_FREE_ENTNUM;
constexpr int GAMESTATE_MAX_ENTRIES = 32;

// Only local client 0 keeps entries; the others read the block through and drop it.
destructible_gamestate s_destructible_gamestates[GAMESTATE_MAX_ENTRIES];
int s_num_destructible_gamestates;

unsigned int* StageWord(LerpEntityStateDestructibleHit& state, int stage)
{
    unsigned int* const words[DESTRUCTIBLE_MAX_STAGES] = {
        &state.modelState0, &state.modelState1, &state.modelState2, &state.modelState3, &state.modelState4};
    return words[stage];
}

unsigned int StageWord(const LerpEntityStateDestructibleHit& state, int stage)
{
    return *StageWord(const_cast<LerpEntityStateDestructibleHit&>(state), stage);
}

// A block the reader cannot take whole drops the level: a client that kept part of it would show
// stages the server does not have.
void BadGameState(const char* what, int value)
{
    Com_Error(ERR_DROP, PLAIN_TEXT "Destructible_ReadGameState: %s (%i)", what, value);
}
} // namespace

void DestructibleEventSetPieceState(gentity_s* ent, LerpEntityStateDestructibleHit& state)
{
    for (int stage = 0; stage < DESTRUCTIBLE_MAX_STAGES; ++stage)
        *StageWord(state, stage) = 0;
    const Destructible* d = ent->destructible;
    if (!d || !d->ddef)
        return;
    const DestructibleDef* ddef = d->ddef;
    const int pieces = ddef->numPieces < DESTRUCTIBLE_MAX_PIECES ? ddef->numPieces : DESTRUCTIBLE_MAX_PIECES;
    for (int i = 0; i < pieces; ++i)
    {
        if (IsDestructiblePieceDisabled(ddef->pieces[i].enableLabel))
            continue;
        const int stage = Destructible_GetStage(ddef, i, d->pieceHealth[i]);
        if (stage < 0 || stage >= DESTRUCTIBLE_MAX_STAGES)
            continue;
        *StageWord(state, stage) |= 1u << i;
    }
}

int GetHealthFromState(const LerpEntityStateDestructibleHit& state, DestructibleDef* ddef,
                       unsigned char piece)
{
    // The event's piece number comes from the wire: one the state cannot carry or the definition lacks
    // stands for nothing.
    if (piece >= DESTRUCTIBLE_MAX_PIECES || int(piece) >= ddef->numPieces)
        return -1;
    const DestructiblePiece& p = ddef->pieces[piece];
    for (int stage = 0; stage < DESTRUCTIBLE_MAX_STAGES; ++stage)
    {
        if (!(StageWord(state, stage) & (1u << piece)))
            continue;
        if (stage == 0)
            return p.health;
        // Just below the threshold of the stage before, which lies inside this one.
        return int(float(p.health) * p.dmodels[stage - 1].breakHealth) - 1;
    }
    return -1;
}

bool Destructible_NeedsGameStateUpdate(const Destructible& d)
{
    const DestructibleDef* ddef = d.ddef;
    if (!ddef)
        return false;
    const int pieces = ddef->numPieces < DESTRUCTIBLE_MAX_PIECES ? ddef->numPieces : DESTRUCTIBLE_MAX_PIECES;
    for (int i = 0; i < pieces; ++i)
    {
        if (Destructible_GetStage(ddef, i, ddef->pieces[i].health) !=
            Destructible_GetStage(ddef, i, d.pieceHealth[i]))
            return true;
    }
    return false;
}

void Destructible_WriteGameState(msg_t& msg)
{
    const Destructible* table = Destructible_ServerTable();
    int written = 0;
    for (int slot = 0; table && slot < DESTRUCTIBLE_TABLE_SIZE && written < GAMESTATE_MAX_ENTRIES; ++slot)
    {
        const Destructible& d = table[slot];
        if (d.entNum == DESTRUCTIBLE_FREE_ENTNUM || !Destructible_NeedsGameStateUpdate(d))
            continue;
        const int pieces =
            d.ddef->numPieces < DESTRUCTIBLE_MAX_PIECES ? d.ddef->numPieces : DESTRUCTIBLE_MAX_PIECES;
        MSG_WriteShort(&msg, d.entNum);
        MSG_WriteByte(&msg, pieces);
        for (int i = 0; i < pieces; ++i)
            MSG_WriteShort(&msg, d.pieceHealth[i]);
        ++written;
    }
    MSG_WriteShort(&msg, GAMESTATE_END);
}

void Destructible_ReadGameState(msg_t& msg, int localClientNum)
{
    const bool keep = localClientNum == 0;
    if (keep)
        s_num_destructible_gamestates = 0;
    for (int entries = 0;; ++entries)
    {
        const int entityNum = MSG_ReadShort(&msg);
        if (msg.overflowed)
            BadGameState("the block ends before its end marker", entries);
        if (entityNum == GAMESTATE_END)
            return;
        if (entityNum < 0 || entityNum >= ENTITYNUM_NONE)
            BadGameState("entity number out of range", entityNum);
        if (entries >= GAMESTATE_MAX_ENTRIES)
            BadGameState("more destructibles than the block holds", entries + 1);
        const int numPieces = MSG_ReadByte(&msg);
        if (msg.overflowed)
            BadGameState("the block ends before its end marker", entries);
        if (numPieces > DESTRUCTIBLE_MAX_PIECES)
            BadGameState("piece count out of range", numPieces);
        destructible_gamestate scratch;
        destructible_gamestate& entry = keep ? s_destructible_gamestates[entries] : scratch;
        entry.localClientNum = 0;
        entry.numPieces = uint8_t(numPieces);
        entry.entityNum = int16_t(entityNum);
        for (int i = 0; i < numPieces; ++i)
            entry.health[i] = int16_t(MSG_ReadShort(&msg));
        for (int i = numPieces; i < DESTRUCTIBLE_MAX_PIECES; ++i)
            entry.health[i] = -1;
        if (msg.overflowed)
            BadGameState("the block ends before its end marker", entries);
        if (keep)
            s_num_destructible_gamestates = entries + 1;
    }
}

destructible_gamestate* Destructible_FindGameState(int localClientNum, int entityNum)
{
    if (localClientNum != 0)
        return nullptr;
    for (int i = 0; i < s_num_destructible_gamestates; ++i)
    {
        if (s_destructible_gamestates[i].entityNum == entityNum)
            return &s_destructible_gamestates[i];
    }
    return nullptr;
}

void Destructible_RemoveGameState(int localClientNum, destructible_gamestate* entry)
{
    if (localClientNum != 0 || !entry || entry < s_destructible_gamestates ||
        entry >= s_destructible_gamestates + s_num_destructible_gamestates)
        return;
    --s_num_destructible_gamestates;
    *entry = s_destructible_gamestates[s_num_destructible_gamestates];
}

int Destructible_GameStateCount(int localClientNum)
{
    return localClientNum == 0 ? s_num_destructible_gamestates : 0;
}
