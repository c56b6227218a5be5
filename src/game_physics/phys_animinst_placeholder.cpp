// The physics objects with the least behaviour until the rigid-body library and the game physics are
// built: an object is a record in a fixed pool that keeps the pose it was made with; nothing steps it,
// so pushes move nothing (they are recorded) and every object is at rest (asleep) at once; presets
// weigh every surface at density 1 and nothing floats.
#include "game_physics/phys_object.h"

#include "core/call_trace.h"
#include "core/memfile.h"
#include "database/xasset.h"

#include <algorithm>
#include <cstring>

namespace
{
// The physics arena's plan of records.
constexpr int PHYS_OBJ_COUNT = 234;
PhysObjUserData g_physObjects[PHYS_OBJ_COUNT];
float g_savedQuat[PHYS_OBJ_COUNT][4];

// Surface type of foliage, which falls slower.
constexpr int SURF_TYPE_FOLIAGE = 8;
} // namespace

PhysObjUserData* Phys_GetUserData(int handle)
{
    return &g_physObjects[handle - 1];
}

int Phys_GetHandle(const PhysObjUserData* record)
{
    return (int)(record - g_physObjects) + 1;
}

void Phys_CalcPreset(PhysPreset* preset, const float* dims, int surfaceType)
{
    preset->type = 0;
    preset->bounce = 0.25f;
    preset->friction = 1.0f;
    preset->bulletForceScale = 1.0f;
    preset->explosiveForceScale = 1.0f;
    preset->canFloat = 0;
    preset->gravityScale = surfaceType == SURF_TYPE_FOLIAGE ? 0.3f : 1.0f;
    preset->mass = std::clamp(dims[0] + dims[1] + dims[2], 1.0f, 1000.0f) * 0.001f;
}

int Phys_ObjCreate(PhysWorld world, const float* position, const float* quat, const float* velocity,
                   const PhysPreset* preset, gjk_base_t* geom, int id)
{
    if (id != -1)
    {
        for (PhysObjUserData& obj : g_physObjects)
        {
            if (obj.refcount && obj.id == id)
            {
                ++obj.refcount;
                return (int)(&obj - g_physObjects) + 1;
            }
        }
    }
    for (PhysObjUserData& obj : g_physObjects)
    {
        if (!obj.refcount)
        {
            obj = {};
            std::memcpy(obj.savedPos, position, sizeof(obj.savedPos));
            std::memcpy(g_savedQuat[&obj - g_physObjects], quat, sizeof(g_savedQuat[0]));
            obj.id = id;
            obj.refcount = 1;
            return (int)(&obj - g_physObjects) + 1;
        }
    }
    return 0;
}

void Phys_ObjBulletImpact(int id, const float* worldPos, const float* bulletDir, float bulletSpeed,
                          float scale)
{
    COM_TRACE_CALL_ARGS("%d %.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g", id, static_cast<double>(worldPos[0]),
                        static_cast<double>(worldPos[1]), static_cast<double>(worldPos[2]),
                        static_cast<double>(bulletDir[0]), static_cast<double>(bulletDir[1]),
                        static_cast<double>(bulletDir[2]), static_cast<double>(bulletSpeed),
                        static_cast<double>(scale));
}

void Phys_ObjGetInterpolatedState(int id, float* origin, float* quat)
{
    const PhysObjUserData* obj = Phys_GetUserData(id);
    std::memcpy(origin, obj->savedPos, sizeof(obj->savedPos));
    std::memcpy(quat, g_savedQuat[obj - g_physObjects], sizeof(g_savedQuat[0]));
}

// Nothing steps the object, so the velocity is recorded and changes nothing.
void Phys_ObjSetAngularVelocity(int id, const float* angularVelocity)
{
    COM_TRACE_CALL_ARGS("%d %.9g %.9g %.9g", id, static_cast<double>(angularVelocity[0]),
                        static_cast<double>(angularVelocity[1]), static_cast<double>(angularVelocity[2]));
}

int Phys_ObjIsAsleep(int id)
{
    return 1;
}

void Phys_ObjDestroy(PhysWorld world, int id)
{
    PhysObjUserData* obj = Phys_GetUserData(id);
    if (obj->refcount > 0)
        --obj->refcount;
}

// The body state is the kept pose, big-endian, padded with zeros to its stored size.
void Phys_ObjSave(int id, MemoryFile* memFile)
{
    const PhysObjUserData* obj = Phys_GetUserData(id);
    uint8_t state[PHYS_OBJ_SAVE_BYTES] = {};
    float pose[7];
    std::memcpy(pose, obj->savedPos, sizeof(obj->savedPos));
    std::memcpy(pose + 3, g_savedQuat[obj - g_physObjects], sizeof(g_savedQuat[0]));
    for (int i = 0; i < 7; ++i)
    {
        uint32_t bits;
        std::memcpy(&bits, &pose[i], sizeof(bits));
        for (int b = 0; b < 4; ++b)
            state[4 * i + b] = uint8_t(bits >> (24 - 8 * b));
    }
    MemFile_WriteData(memFile, PHYS_OBJ_SAVE_BYTES, state);
}

int Phys_ObjLoad(int worldIndex, MemoryFile* memFile, gjk_base_t* geom)
{
    uint8_t state[PHYS_OBJ_SAVE_BYTES];
    MemFile_ReadData(memFile, PHYS_OBJ_SAVE_BYTES, state);
    float pose[7];
    for (int i = 0; i < 7; ++i)
    {
        uint32_t bits = 0;
        for (int b = 0; b < 4; ++b)
            bits = (bits << 8) | state[4 * i + b];
        std::memcpy(&pose[i], &bits, sizeof(bits));
    }
    const float still[3] = {};
    return Phys_ObjCreate(PhysWorld(worldIndex), pose, pose + 3, still, nullptr, geom, -1);
}
