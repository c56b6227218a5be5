// The physics objects the server game gives its physics entities: creation from a preset, the
// simulated pose, pushes, rest and destruction. A handle is a slot of the object pool plus one; 0 is
// no object.
#pragma once

#include <cstdint>

struct DObj_s;
struct MemoryFile;
struct PhysPreset;
struct XModel;
struct gentity_s;
struct gjk_base_t;
class rigid_body;

// The object lists; entities of the server and the client share world 0.
enum PhysWorld
{
    PHYS_WORLD_ENTITIES = 0,
    PHYS_WORLD_EFFECTS = 1,
    PHYS_WORLD_RAGDOLLS = 2,
    PHYS_WORLD_COUNT = 3,
};

// The game's record of one object.
struct PhysObjUserData
{
    float savedPos[3];
    float savedQuat[4];  // x, y, z, w
    int id;              // creations with the same id share the object; -1 never shares
    int refcount;        // holders; 0 in a free slot
    uint16_t trDuration; // kept for the game, not read here
    rigid_body* body;    // the simulated body
    float cg2rb[4][3];   // the client entity's frame to the body's: three rotation rows, then translation
    int underwater;      // buoyancy boxes under water
};

// The record behind a live handle.
PhysObjUserData* Phys_GetUserData(int handle);

// Fills a preset for a body of that size (x, y, z extents) and surface type.
void Phys_CalcPreset(PhysPreset* preset, const float* dims, int surfaceType);
// The surface type a surface's flags hold.
int Phys_SurfaceTypeOfFlags(int surfFlags);
// The preset an animated object gives its body, with its physics bounds written: the model's own, else
// one computed into `computed` from the bounds and the surface type of its first model's first collision
// surface (metal without one); null when it has neither a preset nor a first model. Both the server's
// and the client's physics objects take their preset so.
const PhysPreset* Phys_PresetOfDObj(const DObj_s* obj, float* mins, float* maxs, PhysPreset* computed);
gjk_base_t* create_gjk_geom(gentity_s* ent, bool useTemp);
// The collision geometry of a model for a physics object, its parts numbered from baseId.
gjk_base_t* create_gjk_geom(const XModel* model, unsigned int baseId, bool useTemp);
// A handle whose record has refcount 1 when new, more when an object of the same id was shared; 0 when
// none could be made. The shape belongs to the object from then on.
int Phys_ObjCreate(PhysWorld world, const float* position, const float* quat, const float* velocity,
                   const PhysPreset* preset, gjk_base_t* geom, int id);
void Phys_ObjBulletImpact(int id, const float* worldPos, const float* bulletDir, float bulletSpeed,
                          float scale);
void Phys_ObjGetInterpolatedState(int id, float* origin, float* quat);
void Phys_ObjGetVelocities(int id, float* linear, float* angular);
void Phys_ObjSetAngularVelocity(int id, const float* angularVelocity);
int Phys_ObjIsAsleep(int id);
// Drops one reference; the last one destroys the object.
void Phys_ObjDestroy(PhysWorld world, int id);
// The body state of an object, 104 bytes, and an object recreated from one with the given shape.
constexpr int PHYS_OBJ_SAVE_BYTES = 104;
void Phys_ObjSave(int id, MemoryFile* memFile);
int Phys_ObjLoad(int worldIndex, MemoryFile* memFile, gjk_base_t* geom);
