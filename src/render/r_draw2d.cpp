// The stand-in materials the 2-D commands name, until materials load from the database.
#include "render/r_draw2d.h"
#include "render/r_material_query.h"

#include "core/q_shared.h"
#include "render/render.h"

#include <cstring>

namespace
{
constexpr int MAX_STANDIN_MATERIALS = 256;
constexpr int MATERIAL_NAME_CHARS = 64;

// A material handle is the address of its name's slot; nothing reads through it.
struct MaterialSlot
{
    char name[MATERIAL_NAME_CHARS];
};
MaterialSlot s_materials[MAX_STANDIN_MATERIALS];
int s_materialCount;
// Given for an empty name and once the table is full.
MaterialSlot s_defaultMaterial = {"$default"};
} // namespace

Material* Material_RegisterHandle(const char* name, int imageTrack)
{
    (void)imageTrack;
    if (!name || !name[0])
        return reinterpret_cast<Material*>(&s_defaultMaterial);
    for (int i = 0; i < s_materialCount; ++i)
        if (!strcmp(s_materials[i].name, name))
            return reinterpret_cast<Material*>(&s_materials[i]);
    if (s_materialCount == MAX_STANDIN_MATERIALS)
        return reinterpret_cast<Material*>(&s_defaultMaterial);
    MaterialSlot& slot = s_materials[s_materialCount++];
    I_strncpyz(slot.name, name, sizeof(slot.name));
    return reinterpret_cast<Material*>(&slot);
}

// Stand-in materials have no techniques and no states: none is unsuitable for a 2-D pass.
const Material* R_DefaultMaterial()
{
    return reinterpret_cast<const Material*>(&s_defaultMaterial);
}

bool Material_IsDefault(const Material* material)
{
    return material == R_DefaultMaterial();
}

bool Material_HasFogableTechnique(const Material* material)
{
    return false;
}

bool Material_UsesDepthBuffer(const Material* material)
{
    return false;
}

bool Material_IsCinematic(const Material* material)
{
    return false;
}

const char* R_MaterialName(const Material* material)
{
    if (!material)
        return "(none)";
    const auto* slot = reinterpret_cast<const MaterialSlot*>(material);
    if (slot == &s_defaultMaterial || (slot >= s_materials && slot < s_materials + s_materialCount))
        return slot->name;
    return "(unknown)";
}
