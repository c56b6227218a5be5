// Script cameras. The server keeps one record per camera entity; the client game reads the record of
// the camera that drives its view each frame and places the view from the client entities' poses.
#include "game_script/gscr_camera.h"

#include "cgame/cg_local.h"
#include "client/client.h"
#include "core/com_dobj.h"
#include "core/com_print.h"
#include "core/curve_manager.h"
#include "core/dvar.h"
#include "core/q_angles.h"
#include "game/g_client.h"
#include "game/g_local.h"
#include "game_script/gscr_spawn.h"

// Turns camera entities into the local player's view. SP_script_camera claims a record for a new
// entity, the G_ScrCam setters write into it where the camera rides and what it looks at, and
// G_ScrCamOn points the client game's state at it. G_ScrCamCalcView then works out the origin
// first and the axes from that origin. The setters and the view code share the records directly,
// so a change shows at the next view calculation. An entity needs its record before a setter is
// called, since GetCamera raises an error without one.
scr_camera_s s_cameras[MAX_SCRIPT_CAMERAS];

namespace
{
// Must equal the initial entNum of 1023 in the header; otherwise untouched records would not count
// as free and the first camera spawned would already hit the limit.
constexpr int CAMERA_FREE = ENTITYNUM_NONE;
constexpr int LOCAL_CLIENT_COUNT = 1; // the client game's per-local-client arrays
constexpr int PF_INVULNERABLE = 0x1;

bool ValidLocalClient(int localClientNum)
{
    return cgArray && localClientNum >= 0 && localClientNum < LOCAL_CLIENT_COUNT;
}

// Numbers from CG_MAX_ENTITIES up live in a second array that starts at zero, so CG_MAX_ENTITIES +
// 2 is its element 2.
const cpose_t& ClientPose(int localClientNum, int entnum)
{
    if (entnum < CG_MAX_ENTITIES)
        return cg_entitiesArray[localClientNum][entnum].pose;
    return cg_fakeEntitiesArray[localClientNum][entnum - CG_MAX_ENTITIES].cent.pose;
}

void LookAlong(const float* dir, float (*axis)[3])
{
    float angles[3];
    vectoangles(dir, angles);
    AnglesToAxis(angles, axis);
}

void LookAt(const float* origin, const float* point, float (*axis)[3])
{
    // Origin (0, 0, 64) and point (100, 0, 64) give (100, 0, 0). The length is left as it is,
    // because only the angles of the vector are used.
    const float dir[3] = {point[0] - origin[0], point[1] - origin[1], point[2] - origin[2]};
    LookAlong(dir, axis);
}

void ScrCam_CalcPosition(int localClientNum, scr_camera_s* cam, float* origin)
{
    if (cam->modeAttach == 1)
    {
        // Once the curve is no longer active the cached point stands, so the camera holds its last
        // position.
        if (cCurveManager::IsCurveActive(cam->attachCurve))
            cCurveManager::GetCurClientPos(cam->attachCurve, cam->cachePosition);
        for (int i = 0; i < 3; ++i)
            origin[i] = cam->cachePosition[i];
        return;
    }
    const cpose_t& pose = ClientPose(localClientNum, cam->entNum);
    for (int i = 0; i < 3; ++i)
        origin[i] = pose.origin[i];
}

void ScrCam_CalcOrientation(int localClientNum, scr_camera_s* cam, const float* origin, float (*axis)[3])
{
    switch (cam->modeLookAt)
    {
    case 5:
        LookAlong(cam->lookAtVec, axis);
        break;
    case 4:
        // An inactive curve leaves the last point in place, but the aim is still worked out afresh
        // from the current origin.
        if (cCurveManager::IsCurveActive(cam->lookAtCurve))
            cCurveManager::GetCurClientPos(cam->lookAtCurve, cam->cacheLookAt);
        LookAt(origin, cam->cacheLookAt, axis);
        break;
    case 3:
        LookAt(origin, cam->lookAtVec, axis);
        break;
    case 1:
    {
        const cpose_t& pose = ClientPose(localClientNum, cam->lookAtEnt);
        for (int i = 0; i < 3; ++i)
            cam->cacheLookAt[i] = pose.origin[i];
        LookAt(origin, cam->cacheLookAt, axis);
        break;
    }
    case 2:
        // Without a model object on this client the tag cannot be placed, and the view keeps
        // aiming at the last cached point, whichever mode stored it.
        if (DObj_s* obj = Com_GetClientDObj(cam->lookAtEnt, localClientNum))
            CG_DObjGetWorldTagPos(&ClientPose(localClientNum, cam->lookAtEnt), obj, cam->lookAtTag,
                                  cam->cacheLookAt);
        LookAt(origin, cam->cacheLookAt, axis);
        break;
    default:
        AnglesToAxis(ClientPose(localClientNum, cam->entNum).angles, axis);
        break;
    }
}
} // namespace

void SP_script_camera(gentity_s* ent)
{
    for (scr_camera_s& cam : s_cameras)
    {
        if (cam.entNum != CAMERA_FREE)
            continue;
        cam.entNum = ent->s.number;
        // A freed record keeps its old modes, so without this reset a new camera would inherit the
        // curve or target of the previous one.
        cam.modeLookAt = 0;
        cam.modeAttach = 0;
        ent->flags |= FL_LINKTO_ALLOWED;
        return;
    }
    Com_Error(ERR_DROP, "\x15Hit max script_camera count [%d]\n", MAX_SCRIPT_CAMERAS);
}

// The callers use the result without a null test; they rely on Com_Error with ERR_DROP not
// returning.
scr_camera_s* GetCamera(const gentity_s* ent)
{
    for (scr_camera_s& cam : s_cameras)
        if (cam.entNum == ent->s.number)
            return &cam;
    Com_Error(ERR_DROP, "\x15Unable to find camera associated with entity number: %d\n", ent->s.number);
    return nullptr;
}

void G_ScrCamFree(const gentity_s* ent)
{
    GetCamera(ent)->entNum = CAMERA_FREE;
}

void G_ScrCamUseCurve(const gentity_s* cameraEnt, int curveId)
{
    scr_camera_s* cam = GetCamera(cameraEnt);
    // No setter here goes back to 0, so a camera put on a curve stays attached until its record is
    // claimed anew by SP_script_camera.
    cam->modeAttach = 1;
    cam->attachCurve = curveId;
}

void G_ScrCamSetLookAt(const gentity_s* cameraEnt, float* lookAt)
{
    scr_camera_s* cam = GetCamera(cameraEnt);
    cam->modeLookAt = 3;
    for (int i = 0; i < 3; ++i)
        cam->lookAtVec[i] = lookAt[i];
}

void G_ScrCamSetLookAtDir(const gentity_s* cameraEnt, float* dir)
{
    scr_camera_s* cam = GetCamera(cameraEnt);
    cam->modeLookAt = 5;
    for (int i = 0; i < 3; ++i)
        cam->lookAtVec[i] = dir[i];
}

void G_ScrCamSetLookAtCurve(const gentity_s* cameraEnt, int curveId)
{
    scr_camera_s* cam = GetCamera(cameraEnt);
    cam->modeLookAt = 4;
    cam->lookAtCurve = curveId;
}

void G_ScrCamSetLookAtEntity(const gentity_s* cameraEnt, const gentity_s* lookat)
{
    scr_camera_s* cam = GetCamera(cameraEnt);
    cam->modeLookAt = 1;
    // Storing the number rather than a position makes the view follow a moving target, as its pose
    // is looked up at each calculation.
    cam->lookAtEnt = lookat->s.number;
}

void G_ScrCamSetLookAtBoneTag(const gentity_s* cameraEnt, const gentity_s* ent, unsigned int boneTag)
{
    scr_camera_s* cam = GetCamera(cameraEnt);
    cam->modeLookAt = 2;
    cam->lookAtEnt = ent->s.number;
    cam->lookAtTag = boneTag;
}

void G_ScrCamOn(const gentity_s* playerEnt, const gentity_s* cameraEnt, int hideHud, int extra, int noDamage,
                int noControl)
{
    const int localClientNum = playerEnt->s.clientNum;
    Dvar_SetBoolByName("cg_drawHUD", !hideHud);
    // Both switches are written either way, so passing 0 also lifts an invulnerability or freeze
    // set earlier.
    SetPlayerInvulnerable(noDamage != 0, localClientNum);
    SetPlayerFrozen(noControl != 0, localClientNum);
    // The view follows the camera from now on.
    if (ValidLocalClient(localClientNum))
        cgArray[localClientNum].script_camera = GetCamera(cameraEnt);
}

void G_ScrCamOff(const gentity_s* playerEnt)
{
    const int localClientNum = playerEnt->s.clientNum;
    Dvar_SetBoolByName("cg_drawHUD", true);
    SetPlayerInvulnerable(false, localClientNum);
    SetPlayerFrozen(false, localClientNum);
    if (ValidLocalClient(localClientNum))
        cgArray[localClientNum].script_camera = nullptr;
}

void SetPlayerInvulnerable(bool enabled, int localClientNum)
{
    if (localClientNum < 0 || localClientNum >= cl_maxLocalClients)
        return;
    gclient_s* client = G_GetPlayer(localClientNum)->client;
    if (!client)
        return;
    if (enabled)
        client->ps.otherFlags |= PF_INVULNERABLE;
    else
        client->ps.otherFlags &= ~PF_INVULNERABLE;
}

void SetPlayerFrozen(bool enabled, int localClientNum)
{
    if (localClientNum < 0 || localClientNum >= cl_maxLocalClients)
        return;
    if (gclient_s* client = G_GetPlayer(localClientNum)->client)
        client->bFrozen = enabled;
}

bool G_ScrCamActive(int localClientNum)
{
    return ValidLocalClient(localClientNum) && cgArray[localClientNum].script_camera;
}

void G_ScrCamCalcView(int localClientNum)
{
    if (!G_ScrCamActive(localClientNum))
        return;
    cg_s& cg = cgArray[localClientNum];
    scr_camera_s* cam = cg.script_camera;
    cg.renderingThirdPerson = cam->mode3rdPerson;
    ScrCam_CalcPosition(localClientNum, cam, cg.refdef.vieworg);
    ScrCam_CalcOrientation(localClientNum, cam, cg.refdef.vieworg, cg.refdef.viewaxis);
}
