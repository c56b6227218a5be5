// Surface types and surface parameters, with the physical properties of each surface type.
#pragma once

constexpr int SURF_TYPE_COUNT = 31; // 0 is the default, 1 to 30 are named
constexpr int INFO_PARM_COUNT = 64; // 63 rows and an all-zero end
constexpr int SURF_TYPE_SHIFT = 20; // the type's place in surfaceFlags

struct infoParm_t
{
    const char* name;
    int clearSolid;
    int surfaceFlags;
    int contents;
    int toolFlags;
};

extern const infoParm_t infoParms[INFO_PARM_COUNT];

const char* Com_SurfaceTypeToName(int iTypeIndex);
bool Com_SurfaceBurns(int surfaceType);
bool Com_SurfaceFloats(int surfaceType);
float Com_SurfaceDensity(int surfaceType);
float Com_SurfaceFrictionScale(int surfaceType);
float Com_SurfaceBounceScale(int surfaceType);
