// The sample disc's movement level, loaded from its built zone as a level's clip map, with its climb
// animations, and a player driven over it by a script of steps of like commands.
#pragma once

#include "core/dvar_fixture.h"
#include "support/fastfile_support.h"
#include "tests/bgame/pm_world.h"

#include <functional>
#include <memory>
#include <vector>

class MovementLevelTest : public DvarTestOn<DatabaseTest>
{
  protected:
    struct Step
    {
        int count; // commands
        int msec;  // per command
        float yaw; // at the step's start, in degrees
        float yawPerCommand;
        float pitch;
        int forward;
        int right;
        int buttons;
    };

    void SetUp() override;
    void TearDown() override;

    // Loads the level and puts the player at (x, y, z).
    void LoadLevel(float x, float y, float z);
    // Runs the steps as the server hands commands over; afterEach sees the state after every command.
    void Run(const std::vector<Step>& script, const std::function<void()>& afterEach);

    playerState_s ps_{};
    std::unique_ptr<pmove_t> pm_ = std::make_unique<pmove_t>();
};
