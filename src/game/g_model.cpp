// Entity models and attachments: the attachment slots are packed from slot 0, each used slot holds a
// reference to its tag's script string, and every change rebuilds the animated object that clients draw
// and traces hit.
#include "game/g_model.h"

#include "game/g_configstring_index.h"
#include "game/g_dobj.h"
#include "game/g_local.h"

#include "core/q_angles.h"
#include "database/database.h"
#include "script/scr_stringlist.h"

#include <cstdint>

namespace
{
constexpr scriptInstance_t G_STRINGS = SCRIPTINSTANCE_SERVER;
} // namespace

void G_SetModel(gentity_s* ent, const char* modelName)
{
    ent->model = modelName[0] ? static_cast<uint16_t>(G_ModelIndex(modelName)) : 0;
}

void G_OverrideModel(int modelIndex, const char* defaultModelName)
{
    const char* name = SL_ConvertToString(G_ModelName(modelIndex), G_STRINGS);
    if (name)
        DB_ReplaceModel(name, defaultModelName);
}

int G_EntAttach(gentity_s* ent, const char* modelName, unsigned int tagName, int ignoreCollision)
{
    int slot = 0;
    while (slot < MAX_ENTITY_ATTACHMENTS && ent->attachModelNames[slot])
        ++slot;
    if (slot == MAX_ENTITY_ATTACHMENTS)
        return 0;
    const int index = G_ModelIndex(modelName);
    if (!index)
        return 0;
    ent->attachModelNames[slot] = static_cast<uint16_t>(index);
    Scr_SetString(&ent->attachTagNames[slot], tagName, G_STRINGS);
    if (ignoreCollision)
        ent->attachIgnoreCollision |= 1u << slot;
    G_DObjUpdate(ent);
    return 1;
}

int G_EntDetach(gentity_s* ent, const char* modelName, unsigned int tagName)
{
    // A name never made into a string cannot be the name of an attached model.
    const unsigned int name = SL_FindLowercaseString(modelName, G_STRINGS);
    if (!name)
        return 0;
    const char* text = SL_ConvertToString(name, G_STRINGS);
    if (!text || !text[0])
        return 0;
    int slot = 0;
    for (; slot < MAX_ENTITY_ATTACHMENTS && ent->attachModelNames[slot]; ++slot)
        if (ent->attachTagNames[slot] == tagName && G_ModelName(ent->attachModelNames[slot]) == name)
            break;
    if (slot == MAX_ENTITY_ATTACHMENTS || !ent->attachModelNames[slot])
        return 0;

    ent->attachModelNames[slot] = 0;
    Scr_SetString(&ent->attachTagNames[slot], 0, G_STRINGS);
    // The later slots move down one place with their collision bits; the tag references move with them.
    for (int i = slot; i < MAX_ENTITY_ATTACHMENTS - 1; ++i)
    {
        ent->attachModelNames[i] = ent->attachModelNames[i + 1];
        ent->attachTagNames[i] = ent->attachTagNames[i + 1];
        if (ent->attachIgnoreCollision & (1u << (i + 1)))
            ent->attachIgnoreCollision |= 1u << i;
        else
            ent->attachIgnoreCollision &= ~(1u << i);
    }
    constexpr int last = MAX_ENTITY_ATTACHMENTS - 1;
    ent->attachModelNames[last] = 0;
    ent->attachTagNames[last] = 0;
    ent->attachIgnoreCollision &= ~(1u << last);
    G_DObjUpdate(ent);
    return 1;
}

void G_EntDetachAll(gentity_s* ent)
{
    for (int i = 0; i < MAX_ENTITY_ATTACHMENTS; ++i)
    {
        ent->attachModelNames[i] = 0;
        Scr_SetString(&ent->attachTagNames[i], 0, G_STRINGS);
    }
    ent->attachIgnoreCollision = 0;
    G_DObjUpdate(ent);
}

void G_EntityCentroidWithBounds(const gentity_s* ent, const float* mins, const float* maxs, float* centroid)
{
    float axis[3][3];
    AnglesToAxis(ent->r.currentAngles, axis);
    float offset[3];
    for (int i = 0; i < 3; ++i)
        offset[i] = (mins[i] + maxs[i]) * 0.5f;
    for (int i = 0; i < 3; ++i)
        centroid[i] = ent->r.currentOrigin[i] + offset[0] * axis[0][i] + offset[1] * axis[1][i] +
                      offset[2] * axis[2][i];
}

void G_EntityCentroid(const gentity_s* ent, float* centroid)
{
    G_EntityCentroidWithBounds(ent, ent->r.mins, ent->r.maxs, centroid);
}
