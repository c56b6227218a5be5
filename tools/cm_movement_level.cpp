// The walkable movement level: a floor of concrete with a step, a block too high to step, stairs, a
// walkable ramp up to a high ledge with a wall to climb over, a ramp too steep to stand on, a ladder
// wall, a pool of water and plates of ice and cushioning, inside four walls. Every measure is a round number
// so that a walk across it can be worked out by hand.
#include "tools/cm_builder.h"

#include <cmath>

CMB_Description CMB_MovementDescription()
{
    CMB_Description d;
    d.name = "maps/movement.d3dbsp";
    d.materials.push_back({"concrete", 5 << 20, CONTENTS_SOLID});
    d.materials.push_back({"ladder", (21 << 20) | SURF_LADDER, CONTENTS_SOLID});
    d.materials.push_back({"water", 20 << 20, CONTENTS_WATER});
    d.materials.push_back({"ice", (12 << 20) | SURF_SLICK, CONTENTS_SOLID});
    d.materials.push_back({"cushion", (26 << 20) | SURF_NODAMAGE, CONTENTS_SOLID});
    auto box = [&](float x0, float y0, float z0, float x1, float y1, float z1,
                   int material = CMB_MOVE_CONCRETE, int contents = CONTENTS_SOLID)
    {
        float mins[3] = {x0, y0, z0};
        float maxs[3] = {x1, y1, z1};
        CMB_AddBox(&d, mins, maxs, contents, material);
    };
    box(-1024, -1024, -16, 1024, 1024, 0); // floor
    box(-1040, -1024, 0, -1024, 1024, 512);
    box(1024, -1024, 0, 1040, 1024, 512);
    box(-1024, -1040, 0, 1024, -1024, 512);
    box(-1024, 1024, 0, 1024, 1040, 512);

    box(128, -64, 0, 192, 64, 16); // a step
    box(320, -64, 0, 384, 64, 24); // too high to step
    float stairs[3] = {0, 256, 0};
    CMB_AddStairs(&d, stairs, 8, 16, 8, 128, CONTENTS_SOLID, CMB_MOVE_CONCRETE);

    // A 30-degree ramp up to a ledge 100 high.
    float run = 100.0f / tanf(30.0f * 3.14159265f / 180.0f);
    float rampMins[3] = {0, -384, 0};
    float rampMaxs[3] = {run, -256, 100};
    float rampNormal[3] = {-0.5f, 0.0f, 0.8660254f};
    CMB_AddSlope(&d, rampMins, rampMaxs, rampNormal, 0.0f, CONTENTS_SOLID, CMB_MOVE_CONCRETE);
    box(run, -384, 0, 400, -256, 100); // the ledge

    box(-272, -64, 0, -256, 64, 300, CMB_MOVE_LADDER);                  // the ladder wall, climbed facing -x
    box(-700, -100, 0, -500, 100, 100, CMB_MOVE_WATER, CONTENTS_WATER); // the pool, 100 deep
    box(500, -64, 0, 700, 64, 1, CMB_MOVE_ICE);                         // ice plate
    box(500, 300, 0, 700, 400, 1, CMB_MOVE_CUSHION);                    // cushioning plate
    // A wall 45 high on the ledge, marked for climbing over.
    float climbMins[3] = {372, -384, 100};
    float climbMaxs[3] = {388, -256, 145};
    CMB_AddLedge(&d, climbMins, climbMaxs, true);
    // A 60-degree ramp, too steep to stand on (last: the stored map keeps every brush's sides inside
    // the side array).
    float steepRun = 100.0f / tanf(60.0f * 3.14159265f / 180.0f);
    float steepMins[3] = {0, 600, 0};
    float steepMaxs[3] = {steepRun, 700, 100};
    float steepNormal[3] = {-0.8660254f, 0.0f, 0.5f};
    CMB_AddSlope(&d, steepMins, steepMaxs, steepNormal, 0.0f, CONTENTS_SOLID, CMB_MOVE_CONCRETE);

    return d;
}
