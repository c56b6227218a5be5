// Water trails: ripples where players and actors wade, their water sound, and the test-effect slot.
#pragma once

struct centity_s;

constexpr float cg_shallowWaterLevel = 30.0f; // water at least this deep at the position is deep

// Replays an effect at a fixed place every `respawnTime` ms while `respawnTime` is 1 or more.
struct TestEffect
{
    char name[64];
    float pos[3];
    int time; // ms of the last play
    int respawnTime;
};

extern TestEffect s_testEffect[1];

void CG_DrawWaterTrail(int localClientNum);
void CG_DrawWaterTrail(int localClientNum, centity_s* cent);
void CG_DrawWaterTrail(int localClientNum, const float* pos, float waterHeight, int& nextRippleTime);
void CG_PlayTestFx(int localClientNum);
void CG_UpdateTestFX(int localClientNum);
