// The client's record of a vehicle entity as far as the client scripts read it, until the client
// vehicles are built.
#pragma once

struct vehicle_cache_t;

struct cgVehicle_s
{
    int lastGunnerFire[4];
    int wheelSurfType[6]; // the surface type under each wheel
    float materialTime;
    vehicle_cache_t* vehicle_cache;
};
