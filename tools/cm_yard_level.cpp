// The yard level: two rooms on the west side of a walled yard. The squad starts in the south room, whose
// door opens onto the yard; the north room has a window with a sill to climb through into the yard and a
// pane of glass in its north wall. The yard holds low cover walls for both sides, stairs up to a platform,
// a ladder wall, a pool of water and a lift. Measures are round numbers so that a walk across it can be
// planned by hand.
#include "tools/cm_builder.h"

#include <cmath>

CMB_Description CMB_YardLevelDescription()
{
    CMB_Description d;
    d.name = "maps/sample_yard.d3dbsp";
    const int concrete = CMB_AddMaterial(&d, "concrete", 5 << 20, CONTENTS_SOLID);
    const int wood = CMB_AddMaterial(&d, "wood", 21 << 20, CONTENTS_SOLID);
    const int glass = CMB_AddMaterial(&d, "glass", 9 << 20, CONTENTS_SOLID | CONTENTS_GLASS);
    auto box = [&](float x0, float y0, float z0, float x1, float y1, float z1, int material)
    {
        const float mins[3] = {x0, y0, z0};
        const float maxs[3] = {x1, y1, z1};
        CMB_AddBox(&d, mins, maxs, (material == glass ? CONTENTS_SOLID | CONTENTS_GLASS : CONTENTS_SOLID),
                   material);
    };
    // The floor, with a pool from (300, -800) to (556, -544), 96 deep, and the outer walls. The floor's
    // slab is the top 16 of the pool's sides; under it a wall 16 thick closes each side down to the
    // pool's bottom, so that every side of the pool is solid from its rim to its floor.
    box(-1024, -1024, -16, 300, 1024, 0, concrete);
    box(556, -1024, -16, 1024, 1024, 0, concrete);
    box(300, -1024, -16, 556, -800, 0, concrete);
    box(300, -544, -16, 556, 1024, 0, concrete);
    box(300, -800, -112, 556, -544, -96, concrete);
    box(284, -800, -96, 300, -544, -16, concrete);
    box(556, -800, -96, 572, -544, -16, concrete);
    box(284, -816, -96, 572, -800, -16, concrete);
    box(284, -544, -96, 572, -528, -16, concrete);
    const float waterMins[3] = {300, -800, -96};
    const float waterMaxs[3] = {556, -544, -8};
    CMB_AddWaterVolume(&d, waterMins, waterMaxs);
    box(-1024, -1024, 0, -1008, 1024, 256, concrete);
    box(1008, -1024, 0, 1024, 1024, 256, concrete);
    box(-1008, -1024, 0, 1008, -1008, 256, concrete);
    box(-1008, 1008, 0, 1008, 1024, 256, concrete);

    // The south room, x -1008 to -480, y -256 to 240: its east wall has a doorway 64 wide at y -32 to 32
    // with a lintel over the door; a doorway 80 wide at x -760 to -680 leads into the north room.
    box(-1008, -272, 0, -464, -256, 160, concrete);
    box(-480, -256, 0, -464, -32, 160, concrete);
    box(-480, 32, 0, -464, 240, 160, concrete);
    box(-480, -32, 112, -464, 32, 160, concrete);
    box(-1008, 240, 0, -760, 256, 160, concrete);
    box(-680, 240, 0, -464, 256, 160, concrete);
    // The north room, y 256 to 640: a window in its east wall at y 400 to 480, its sill 40 high to climb
    // over, and a pane of glass in its north wall at x -800 to -700.
    box(-480, 256, 0, -464, 400, 160, concrete);
    box(-480, 480, 0, -464, 656, 160, concrete);
    box(-480, 400, 112, -464, 480, 160, concrete);
    const float sillMins[3] = {-480, 400, 0};
    const float sillMaxs[3] = {-464, 480, 40};
    CMB_AddLedge(&d, sillMins, sillMaxs, true);
    box(-1008, 640, 0, -800, 656, 160, concrete);
    box(-700, 640, 0, -480, 656, 160, concrete);
    box(-800, 640, 0, -700, 656, 40, concrete);
    box(-800, 640, 112, -700, 656, 160, concrete);
    box(-800, 646, 40, -700, 650, 112, glass);

    // Low cover walls, 40 high: the squad's near the door, the enemy's across the yard.
    box(-300, -120, 0, -284, -40, 40, wood);
    box(-300, 60, 0, -284, 140, 40, wood);
    box(400, -140, 0, 416, -60, 40, wood);
    box(400, 40, 0, 416, 120, 40, wood);
    box(600, -40, 0, 616, 40, 40, wood);
    // Stairs of 16 up along +x to a platform 96 high in the north-east of the yard.
    const float stairs[3] = {500, 600, 0};
    CMB_AddStairs(&d, stairs, 6, 16, 16, 128, CONTENTS_SOLID, concrete);
    box(596, 600, 0, 756, 728, 96, concrete);
    // A ladder wall 256 high whose side facing -y is the ladder.
    const float ladderMins[3] = {800, -960, 0};
    const float ladderMaxs[3] = {864, -928, 256};
    CMB_AddLadderWall(&d, ladderMins, ladderMaxs, 0, 1);

    // Inline models: the door (model 1), hinged on its edge at its origin and 64 wide along +y, the lift
    // platform (model 2) and a damage trigger's volume (model 3), 48 wide and 96 high about its origin,
    // which nothing solid stops at and nothing draws.
    CMB_Brush door = {};
    door.mins[0] = -4;
    door.maxs[0] = 4;
    door.maxs[1] = 64;
    door.maxs[2] = 112;
    door.contents = CONTENTS_SOLID;
    door.material = wood;
    d.models.push_back({door});
    CMB_Brush lift = door;
    lift.mins[0] = -64;
    lift.maxs[0] = 64;
    lift.mins[1] = -64;
    lift.maxs[1] = 64;
    lift.maxs[2] = 8;
    lift.material = concrete;
    d.models.push_back({lift});
    CMB_Brush target = door;
    target.mins[0] = -24;
    target.maxs[0] = 24;
    target.mins[1] = -24;
    target.maxs[1] = 24;
    target.maxs[2] = 96;
    target.contents = CONTENTS_TRIGGER_PLAYER | CONTENTS_TRIGGER_NONSENTIENT;
    d.models.push_back({target});

    // A low ramp across the yard's north side that the vehicles drive over: 8 high, up from y 510 over
    // 40 units, flat for 20 and down again over 40, between the rows of path nodes at y 500 and 620.
    const float rampRise = 8;
    const float rampRun = 40;
    const float rampLength = std::sqrt(rampRise * rampRise + rampRun * rampRun);
    const float up[3] = {0, -rampRise / rampLength, rampRun / rampLength};
    const float upMins[3] = {-120, 510, 0};
    const float upMaxs[3] = {80, 550, rampRise};
    CMB_AddSlope(&d, upMins, upMaxs, up, up[1] * upMins[1], CONTENTS_SOLID, concrete);
    box(-120, 550, 0, 80, 570, rampRise, concrete);
    const float down[3] = {0, rampRise / rampLength, rampRun / rampLength};
    const float downMins[3] = {-120, 570, 0};
    const float downMaxs[3] = {80, 610, rampRise};
    CMB_AddSlope(&d, downMins, downMaxs, down, down[1] * downMaxs[1], CONTENTS_SOLID, concrete);

    // The vehicles' collision maps (models 4 to 9), each its model's body about the model's origin, which
    // a vehicle of that model takes for its collision in place of its model's bounds: the fall-back
    // vehicle, the tank, the truck, the jeep, the helicopter and the plane, as their models' boxes.
    const float vehicleBoxes[][6] = {
        {-48, -32, 0, 48, 32, 48},     {-80, -48, 0, 80, 48, 56},     {-96, -40, 0, 96, 40, 72},
        {-60, -32, 0, 60, 32, 40},     {-120, -32, 0, 120, 32, 80}, {-100, -160, 0, 100, 160, 60},
    };
    for (const auto& v : vehicleBoxes)
    {
        CMB_Brush body = {};
        for (int i = 0; i < 3; ++i)
        {
            body.mins[i] = v[i];
            body.maxs[i] = v[3 + i];
        }
        body.contents = CONTENTS_SOLID | CONTENTS_VEHICLE;
        body.material = concrete;
        d.models.push_back({body});
    }
    return d;
}

// The yard's props, each clear of the player's walk (along y 0 from the south room's west end to the
// doorway at x -464, back, and north into the north room) and of the squads' cover walls:
// - in the open south-east of the doorway, where the scripted player's shots (yaw about -38.6 from the
//   checkpoint at x -380) and his grenade come down: a crate, a barrel standing on end and a locker tall
//   enough for shots at eye height; the breakable crate (40 health, bursting into four planks with
//   "destructibles/fx_dest_crate") beside the grenade's landing; and a barrel hanging on a 52-unit rope
//   from a world point 130 high, the rope tied to the barrel's top and breaking once the barrel has taken
//   more than 30 of its 60 health;
// - two crates of burning wood against the south wall on either side of where the flamethrower range's
//   wall burst lands (fired south from (100, -720)), which its fire reaches, and two lockers of that wood
//   that its wall burst and its floor burst strike;
// - one crate of a wood that floats, floating in the pool, clear of the range's pool burst along y -672;
// - on the floor south of the pool, clear of that burst and of the truck's start east of the pool: a
//   locker of burning wood at the pool's rim, which the range sets alight and a blast behind it throws into
//   the water, and a light locker of the script's props' model that the player shoves with melee blows.
// The breakable crate is of that wood too; the other crate and the locker are of the script's props'
// models, which do not burn.
void CMB_AddYardProps(CMB_Description* d)
{
    auto prop = [&](const char* model, const char* preset, float x, float y, float z, float yaw)
    {
        CMB_Prop p;
        p.model = model;
        p.preset = preset;
        p.origin[0] = x;
        p.origin[1] = y;
        p.origin[2] = z;
        p.yaw = yaw;
        d->props.push_back(p);
        return &d->props.back();
    };
    const char* wood = "sample_yard_wood";
    prop("sample_yard_crate", wood, -300, -205, 12, 15);
    prop("sample_yard_barrel", "sample_yard_barrel_metal", -405, -195, 18, 0);
    prop("sample_yard_locker", wood, -150, -190, 36, -30);
    CMB_Prop* breakable = prop("sample_yard_wood_crate", wood, -345, -235, 12, 0);
    breakable->type = DYNENT_TYPE_DESTRUCT;
    breakable->health = 40;
    breakable->destroyFx = "destructibles/fx_dest_crate";
    const float planks[4][3] = {{0, 0, 10}, {0, 0, -10}, {0, 10, 0}, {0, -10, 0}};
    for (const auto& offset : planks)
        breakable->pieces.push_back({"sample_yard_plank", {offset[0], offset[1], offset[2]}});

    // The barrel's top is 18 above its origin in its own frame; hanging, its origin is 60 high.
    const float hangAt[3] = {-200, -260, 60};
    CMB_Prop* hanging =
        prop("sample_yard_barrel", "sample_yard_barrel_metal", hangAt[0], hangAt[1], hangAt[2], 0);
    hanging->health = 60;
    hanging->flags = DYNENT_DEF_START_PHYSICS;
    hanging->constraints[0] = (uint8_t)d->constraints.size();
    PhysConstraint rope = {};
    rope.type = CONSTRAINT_ROPE;
    rope.attach_point_type1 = ATTACH_POINT_DYNENT;
    rope.target_index1 = (int)d->props.size() - 1; // a placed model's absolute id is its index
    rope.pos[2] = 18.0f;
    rope.attach_point_type2 = ATTACH_POINT_WORLD;
    rope.pos2[0] = hangAt[0];
    rope.pos2[1] = hangAt[1];
    rope.pos2[2] = 130.0f;
    rope.distance = rope.pos2[2] - (hangAt[2] + rope.pos[2]);
    rope.min_health = 30;
    for (float& s : rope.scale)
        s = 1.0f;
    d->constraints.push_back(rope);

    prop("sample_yard_wood_crate", wood, 20, -975, 12, 10)->health = 50;
    prop("sample_yard_wood_crate", wood, 180, -975, 12, -20)->health = 50;
    // Standing in the wall burst's path and where the floor burst comes down, tall enough for both.
    prop("sample_yard_wood_locker", wood, 100, -880, 36, 0)->health = 80;
    prop("sample_yard_wood_locker", wood, -125, -720, 36, 90)->health = 80;
    // Floating half under the water's surface at -8.
    CMB_Prop* floating = prop("sample_yard_wood_crate", "sample_yard_floating_wood", 480, -740, -8, 30);
    floating->flags = DYNENT_DEF_BUOYANT | DYNENT_DEF_START_PHYSICS;
    // Its north side 3 units short of the rim at y -800; both tall enough for the flame and the blow, which
    // go out level from the eye.
    prop("sample_yard_wood_locker", wood, 430, -815, 36, 0)->health = 80;
    prop("sample_yard_locker", "sample_yard_light_wood", 520, -930, 36, 0);
}
