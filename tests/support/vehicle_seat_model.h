// Vehicle models with seat, entry-point, barrel and flash bones at known places (no rotation, every bone
// hanging from the origin), for tests that seat players: "seat_vehicle" carries every bone below and
// "seat_vehicle_closed" the same without its three entry points.
#pragma once

#include "anim/xmodel.h"
#include "support/xmodel_store.h"
#include "tools/ff_writer.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

struct VehicleSeatBone
{
    const char* name;
    std::array<float, 3> at; // in the model's frame
    bool entryPoint;         // left out of the closed model
};

// The body spans x -100..100, y -50..50, z 0..60; the entry points stand outside it, 20 up.
inline const std::vector<VehicleSeatBone>& VehicleSeatBones()
{
    static const std::vector<VehicleSeatBone> bones = {
        {"tag_origin", {0, 0, 0}, false},
        {"tag_player", {20, 20, 40}, false},         // driver
        {"tag_gunner1", {0, -20, 50}, false},
        {"tag_gunner2", {-20, -20, 50}, false},
        {"tag_passenger2", {-40, 20, 40}, false},
        {"tag_passenger3", {-60, 20, 40}, false},
        {"tag_passenger4", {-80, 20, 40}, false},
        {"tag_barrel", {80, 0, 60}, false},
        {"tag_gunner_barrel1", {0, -20, 60}, false},
        {"tag_flash", {120, 0, 60}, false},
        {"tag_flash_11", {120, 10, 60}, false},
        {"tag_flash_gunner1", {10, -20, 60}, false},
        {"tag_flash_gunner1a", {10, -30, 60}, false},
        {"tag_passenger", {0, 60, 20}, true},        // the first passenger's seat and the left entry point
        {"tag_detach", {0, -60, 20}, true},          // right
        {"tag_enter_back", {-130, 0, 20}, true},     // back
    };
    return bones;
}

// Adds both models to the zone (and their bone names to its script strings); the store keeps them.
inline void VehicleSeatModels_AddTo(FFZone* zone, XModelStore* store)
{
    std::vector<uint16_t> open, closed;
    std::vector<float> openTrans, closedTrans;
    std::vector<std::array<float, 3>> openAt, closedAt;
    for (const VehicleSeatBone& b : VehicleSeatBones())
    {
        uint16_t name = 0;
        while (name < zone->scriptStrings.size() && zone->scriptStrings[name] != b.name)
            ++name;
        if (name == zone->scriptStrings.size())
            zone->scriptStrings.push_back(b.name);
        const bool root = open.empty();
        open.push_back(name);
        openAt.push_back(b.at);
        if (!root)
            openTrans.insert(openTrans.end(), b.at.begin(), b.at.end());
        if (!b.entryPoint)
        {
            closed.push_back(name);
            closedAt.push_back(b.at);
            if (!root)
                closedTrans.insert(closedTrans.end(), b.at.begin(), b.at.end());
        }
    }
    // Each bone's parent is the origin: the parent list holds how far back the parent is.
    auto parents = [](size_t count)
    {
        std::vector<uint8_t> p;
        for (size_t i = 1; i < count; ++i)
            p.push_back(static_cast<uint8_t>(i));
        return p;
    };
    XModel& a = store->Build("seat_vehicle", open, parents(open.size()), openTrans, openAt, 150);
    XModel& b = store->Build("seat_vehicle_closed", closed, parents(closed.size()), closedTrans, closedAt, 150);
    zone->assets.push_back({ASSET_TYPE_XMODEL, {.model = &a}});
    zone->assets.push_back({ASSET_TYPE_XMODEL, {.model = &b}});
}
