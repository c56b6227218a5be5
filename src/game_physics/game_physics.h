// The game physics entry points that the engine core reaches: the profile timers and the per-frame
// updates of destructibles, ragdolls and articulated bodies.
#pragma once

#include <cstdint>

struct cdl_proftimer
{
    uint64_t stamp;
    uint64_t value;
    uint64_t avr;
    uint64_t tot;
    uint64_t capture_count;
    uint64_t calls;
    bool capture;
    uint64_t mx[5];
};

constexpr int PHYS_PROFTIMER_COUNT = 36;
extern cdl_proftimer phys_proftimers[PHYS_PROFTIMER_COUNT];

// Moves a timer on by one frame: the running average, the captured total and maxima, then a new frame.
void cdl_proftimer_frame(cdl_proftimer* timer);

void CG_UpdateDestructibles(int msec);

struct msg_t;
// Writes the destructibles' block of the game state a connecting client loads the level with.
void Destructible_WriteGameState(msg_t& msg);
// The client's reading of the game state's destructible block.
void Destructible_ReadGameState(msg_t& msg, int localClientNum);
// The client's first active snapshot of a level has come, at that server time.
void Phys_LevelLoaded(int serverTime);
void Ragdoll_Update(int msec);
void XDoll_Update(int msec);

// Ends a ragdoll by its handle (positive).
void Ragdoll_Remove(int ragdollHandle);
