// Surface types and surface parameters, with the physical properties of each surface type.
#include "core/surface_types.h"

#include <iterator>

// Maps surface types to their names, flags and physical properties through two constant tables.
// infoParms holds the named parameters, with the 30 named surface types first in number order, and
// s_surfaceProperties holds one row per type with the default at 0. The accessors take a plain
// type number, not the shifted form kept in surfaceFlags, and answer a number out of range with
// the default.
#define SURF_TYPE(n) ((n) << SURF_TYPE_SHIFT)

// A type fills bits 20 to 24: metal is 13 << 20 = 0xD00000, while a type 32 would be 0x2000000,
// the flag of mantleOn. Com_SurfaceTypeToName reads type n from row n - 1, so the first 30 rows
// must keep their order. opaqueglass repeats type 9, whose name still comes from the glass row.
// The null name marks the end for a search by name.
const infoParm_t infoParms[INFO_PARM_COUNT] = {
    {"bark", 0, SURF_TYPE(1), 0, 0},
    {"brick", 0, SURF_TYPE(2), 0, 0},
    {"carpet", 0, SURF_TYPE(3), 0, 0},
    {"cloth", 0, SURF_TYPE(4), 0, 0},
    {"concrete", 0, SURF_TYPE(5), 0, 0},
    {"dirt", 0, SURF_TYPE(6), 0, 0},
    {"flesh", 0, SURF_TYPE(7), 0, 0},
    {"foliage", 1, SURF_TYPE(8), 0x2, 0},
    {"glass", 1, SURF_TYPE(9), 0x10, 0},
    {"grass", 0, SURF_TYPE(10), 0, 0},
    {"gravel", 0, SURF_TYPE(11), 0, 0},
    {"ice", 0, SURF_TYPE(12), 0, 0},
    {"metal", 0, SURF_TYPE(13), 0, 0},
    {"mud", 0, SURF_TYPE(14), 0, 0},
    {"paper", 0, SURF_TYPE(15), 0, 0},
    {"plaster", 0, SURF_TYPE(16), 0, 0},
    {"rock", 0, SURF_TYPE(17), 0, 0},
    {"sand", 0, SURF_TYPE(18), 0, 0},
    {"snow", 0, SURF_TYPE(19), 0, 0},
    {"water", 1, SURF_TYPE(20), 0x20, 0},
    {"wood", 0, SURF_TYPE(21), 0, 0},
    {"asphalt", 0, SURF_TYPE(22), 0, 0},
    {"ceramic", 0, SURF_TYPE(23), 0, 0},
    {"plastic", 0, SURF_TYPE(24), 0, 0},
    {"rubber", 0, SURF_TYPE(25), 0, 0},
    {"cushion", 0, SURF_TYPE(26), 0, 0},
    {"fruit", 0, SURF_TYPE(27), 0, 0},
    {"paintedmetal", 0, SURF_TYPE(28), 0, 0},
    {"player", 0, SURF_TYPE(29), 0, 0},
    {"tallgrass", 0, SURF_TYPE(30), 0, 0},
    // Parameters used when maps are compiled.
    {"opaqueglass", 0, SURF_TYPE(9), 0, 0},
    {"clipmissile", 1, 0, 0x80, 0},
    {"ai_nosight", 1, 0, 0x1000, 0},
    {"clipshot", 1, 0, 0x2000, 0},
    {"playerclip", 1, 0, 0x10000, 0},
    {"monsterclip", 1, 0, 0x20000, 0},
    {"vehicleclip", 1, 0, 0x200, 0},
    {"itemclip", 1, 0, 0x400, 0},
    {"nodrop", 1, 0, (int)0x80000000, 0},
    {"nonsolid", 1, 0x4000, 0, 0},
    {"detail", 0, 0, 0x8000000, 0},
    {"structural", 0, 0, 0x10000000, 0},
    {"portal", 1, (int)0x80000000, 0, 0},
    {"canshootclip", 0, 0, 0x40, 0},
    {"origin", 1, 0, 0, 0x4},
    {"sky", 0, 0x4, 0x800, 0},
    {"nocastshadow", 0, 0x40000, 0, 0},
    {"onlycastshadow", 0, 0x80000, 0, 0},
    {"physicsGeom", 0, 0, 0, 0x400},
    {"lightPortal", 0, 0, 0, 0x2000},
    {"slick", 0, 0x2, 0, 0},
    {"noimpact", 0, 0x10, 0, 0},
    {"nomarks", 0, 0x20, 0, 0},
    {"nopenetrate", 0, 0x100, 0, 0},
    {"ladder", 0, 0x8, 0, 0},
    {"nodamage", 0, 0x1, 0, 0},
    {"mantleOn", 0, 0x2000000, 0x1000000, 0},
    {"mantleOver", 0, 0x4000000, 0x1000000, 0},
    {"mount", 0, 0x8000000, 0x1000000, 0},
    {"nosteps", 0, 0x2000, 0, 0},
    {"nodraw", 0, 0x80, 0, 0},
    {"nolightmap", 0, 0x400, 0, 0},
    {"nodlight", 0, 0x20000, 0, 0},
    {nullptr, 0, 0, 0, 0},
};

#undef SURF_TYPE

namespace
{
// The rows below are filled by position, so a change in the field order must be made in them as
// well.
struct SurfaceProperties
{
    bool burns;
    // Stored apart from density, which does not decide it: plaster has 0.3 and does not float,
    // wood has 0.5 and does.
    bool floats;
    float density;
    float frictionScale;
    float bounceScale;
};

constexpr SurfaceProperties SURF_DEFAULT = {false, false, 1.0f, 1.0f, 1.0f};
constexpr SurfaceProperties SURF_BURNS = {true, false, 1.0f, 1.0f, 1.0f};

// Indexed by surface type; 0 is the default.
constexpr SurfaceProperties s_surfaceProperties[] = {
    SURF_DEFAULT,                     // default
    SURF_BURNS,                       // bark
    SURF_DEFAULT,                     // brick
    SURF_BURNS,                       // carpet
    SURF_BURNS,                       // cloth
    SURF_DEFAULT,                     // concrete
    SURF_DEFAULT,                     // dirt
    SURF_BURNS,                       // flesh
    SURF_BURNS,                       // foliage
    SURF_DEFAULT,                     // glass
    SURF_BURNS,                       // grass
    SURF_DEFAULT,                     // gravel
    {false, false, 1.0f, 0.4f, 1.0f}, // ice
    SURF_DEFAULT,                     // metal
    {false, false, 1.0f, 0.7f, 0.1f}, // mud
    SURF_BURNS,                       // paper
    {false, false, 0.3f, 1.0f, 1.0f}, // plaster
    SURF_DEFAULT,                     // rock
    SURF_DEFAULT,                     // sand
    {false, false, 1.0f, 0.5f, 0.2f}, // snow
    SURF_DEFAULT,                     // water
    {true, true, 0.5f, 1.0f, 1.0f},   // wood
    SURF_DEFAULT,                     // asphalt
    SURF_BURNS,                       // ceramic
    {true, true, 0.25f, 1.0f, 1.0f},  // plastic
    {true, true, 0.6f, 1.0f, 1.0f},   // rubber
    {false, true, 0.2f, 1.0f, 1.0f},  // cushion
    {false, true, 0.15f, 1.0f, 1.0f}, // fruit
    SURF_DEFAULT,                     // paintedmetal
    SURF_DEFAULT,                     // player
    SURF_DEFAULT,                     // tallgrass
};
// Checks the count only; two swapped rows would still compile and give each type the other's
// properties.
static_assert(std::size(s_surfaceProperties) == SURF_TYPE_COUNT);

const SurfaceProperties& Com_SurfaceProperties(int surfaceType)
{
    // Types -1 and 31 both read row 0, so the accessors below never index outside the table.
    if (surfaceType < 0 || surfaceType >= SURF_TYPE_COUNT)
        return s_surfaceProperties[0];
    return s_surfaceProperties[surfaceType];
}
} // namespace

const char* Com_SurfaceTypeToName(int iTypeIndex)
{
    // Type 0 has no row in infoParms and would read index -1, so it is caught here. Type 13 reads
    // index 12, metal.
    if (iTypeIndex < 1 || iTypeIndex >= SURF_TYPE_COUNT)
        return "default";
    return infoParms[iTypeIndex - 1].name;
}

// Surface flags must be shifted down and masked first: metal with mantleOn is 0x2D00000, which the
// shift alone turns into 45, read as the default; 45 & 31 gives 13.
bool Com_SurfaceBurns(int surfaceType)
{
    return Com_SurfaceProperties(surfaceType).burns;
}

bool Com_SurfaceFloats(int surfaceType)
{
    return Com_SurfaceProperties(surfaceType).floats;
}

float Com_SurfaceDensity(int surfaceType)
{
    return Com_SurfaceProperties(surfaceType).density;
}

// Ice (0.4), snow (0.5) and mud (0.7) lie below 1.0; the other types have 1.0.
float Com_SurfaceFrictionScale(int surfaceType)
{
    return Com_SurfaceProperties(surfaceType).frictionScale;
}

float Com_SurfaceBounceScale(int surfaceType)
{
    return Com_SurfaceProperties(surfaceType).bounceScale;
}
