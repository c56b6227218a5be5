// The movement level installed as the loaded clip map, the shared variables registered, and one
// standing player to move through it.
#pragma once

#include "bgame/bg_local.h"
#include "collision/collision.h"
#include "core/dvar_fixture.h"
#include "tools/cm_builder.h"

#include <memory>

class PmWorldTest : public DvarTest
{
  protected:
    void SetUp() override;
    void TearDown() override;

    // Puts a fresh standing player (gravity 800, speed 190) at the point, facing yaw, in the air;
    // the first move finds his ground.
    void Spawn(float x, float y, float z, float yaw = 0.0f);
    // count commands of msec each with this input and the current view yaw and pitch.
    void Run(int count, int forward = 0, int right = 0, int buttons = 0, int msec = 50);
    void SetView(float pitch, float yaw);

    std::unique_ptr<CMB_Map> map_;
    std::unique_ptr<playerState_s> ps_;
    std::unique_ptr<pmove_t> pm_;
    int angles_[3] = {0, 0, 0};
    usercmd_s lastCmd_{}; // the caller's previous command, as it came
};

// A move request for ps with the server's callbacks and the player mask.
void PmWorld_InitRequest(pmove_t* pm, playerState_s* ps, int handler);
// A standing player at the point with the move's usual speeds.
void PmWorld_InitPlayer(playerState_s* ps, float x, float y, float z);
// Registers the game's entity table, emptied, with the server: the server's traces read the pass
// entity's owner from it.
void PmWorld_LocateEmptyGameEntities();
// Loads the movement level into cm (the hunk must be up), with an empty game entity table.
std::unique_ptr<CMB_Map> PmWorld_Load();
