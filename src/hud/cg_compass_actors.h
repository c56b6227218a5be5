// The compass's records of actors, players and vehicles, refreshed while their entities are processed and
// read by the marker layers; a record not refreshed for 800 ms is not drawn.
#pragma once

constexpr int COMPASS_ACTOR_COUNT = 33; // slots 0..31 actors, 32 + client number players
constexpr int COMPASS_VEHICLE_COUNT = 64;
constexpr int COMPASS_MARKER_LIFE_MS = 800;

struct CompassActor
{
    int lastUpdate; // client ms; 0 when never refreshed
    float lastPos[2];
    float lastYaw;     // degrees
    int beginFadeTime; // client ms at which the firing ping starts to fade; 0 for no ping
    bool enemy;
};

struct CompassVehicle
{
    int entityNum;
    int lastUpdate; // client ms; 0 marks a free record
    float lastPos[2];
    float lastYaw;
    int drawOnCompass;
};

// The record of a vehicle entity; a new vehicle takes a free record, or the one seen longest ago.
CompassVehicle* Compass_GetVehicle(int localClientNum, int entityNum);
