// Least behaviour of entity references and script cameras until they are built: a reference of the
// entity class is its entity, any other is "not an entity", and only players pass the player check;
// a camera turned on for a player marks that player's local client as viewing through a script camera
// until it is turned off, and the camera's curve and look-at settings are not kept.
#include "game_script/gscr_camera.h"
#include "game_script/gscr_entity_ref.h"

#include "game/g_local.h"
#include "script/scr_error.h"
#include "script/scr_stringlist.h"

namespace
{
bool g_camActive[1];
}

gentity_s* GetEntity(scr_entref_t entref)
{
    if (entref.classnum != 0)
        Scr_ObjectError("not an entity", SCRIPTINSTANCE_SERVER);
    return &g_entities[entref.entnum];
}

gentity_s* GetPlayerEntity(scr_entref_t entref)
{
    gentity_s* ent = GetEntity(entref);
    if (!ent->client)
        Scr_ErrorF(
            SCRIPTINSTANCE_SERVER,
            "only valid on players; called on entity %i at %.0f %.0f %.0f classname %s targetname %s\n",
            ent->s.number, ent->r.currentOrigin[0], ent->r.currentOrigin[1], ent->r.currentOrigin[2],
            SL_ConvertToStringSafe(ent->classname, SCRIPTINSTANCE_SERVER),
            ent->targetname ? SL_ConvertToString(ent->targetname, SCRIPTINSTANCE_SERVER) : "<undefined>");
    return ent;
}

void G_ScrCamUseCurve(gentity_s* cameraEnt, int curveId) {}
void G_ScrCamSetLookAt(gentity_s* cameraEnt, float* lookAt) {}
void G_ScrCamSetLookAtDir(gentity_s* cameraEnt, float* dir) {}
void G_ScrCamSetLookAtCurve(gentity_s* cameraEnt, int curveId) {}
void G_ScrCamSetLookAtEntity(gentity_s* cameraEnt, gentity_s* lookat) {}
void G_ScrCamSetLookAtBoneTag(gentity_s* cameraEnt, gentity_s* ent, unsigned int boneTag) {}

void G_ScrCamOn(const gentity_s* playerEnt, const gentity_s* cameraEnt, int hideHud, int extra, int noDamage,
                int noControl)
{
    if (playerEnt->s.clientNum == 0)
        g_camActive[0] = true;
}

void G_ScrCamOff(const gentity_s* playerEnt)
{
    if (playerEnt->s.clientNum == 0)
        g_camActive[0] = false;
}

bool G_ScrCamActive(int localClientNum)
{
    return localClientNum == 0 && g_camActive[0];
}
