// Player links. The view follows the parent through the view delta: the change of the parent's
// orientation since the last update (a quaternion, damped by linkAnglesFrac) turns the current view,
// so the player keeps looking at the same place relative to the parent while still steering.
#include "game/g_fixed_link.h"

#include "game/g_entity.h"
#include "game/g_link.h"
#include "game/g_local.h"
#include "game/g_mover.h" // G_StepSlideMove

#include "collision/sv_world.h"
#include "core/q_angles.h"
#include "vehicle/veh_tags.h"

#include <cmath>

namespace
{
// ps.pm_flags: the view is held to the parent's orientation.
constexpr int PMF_VIEW_LOCKED_TO_LINK = 0x2000000;
// ps.eFlags: seated in a vehicle.
constexpr int EF_VEHICLE_SEAT = 0x4000;
// ps.linkFlags values.
constexpr int LINK_EYE_AT_TAG = 1;
constexpr int LINK_ANGLES_FOLLOW_PARENT = 2;
// Left out of the clip mask of the collision move toward the link position.
constexpr int LINK_MOVE_CLIP_EXCLUDED = 0x4000;

// Into [-180, 180).
float G_WrapAngle(float d)
{
    return d - 360.0f * floorf(d / 360.0f + 0.5f);
}

// The Hamilton product a x b.
void G_QuatMultiply(const float* a, const float* b, float* out)
{
    out[0] = a[3] * b[0] + a[0] * b[3] + a[1] * b[2] - a[2] * b[1];
    out[1] = a[3] * b[1] - a[0] * b[2] + a[1] * b[3] + a[2] * b[0];
    out[2] = a[3] * b[2] + a[0] * b[1] - a[1] * b[0] + a[2] * b[3];
    out[3] = a[3] * b[3] - a[0] * b[0] - a[1] * b[1] - a[2] * b[2];
}

// The angles of (change x the rotation of angles).
void G_TurnAngles(const float* change, const float* angles, float* out)
{
    float q[4];
    AnglesToQuat(angles, q);
    float turned[4];
    G_QuatMultiply(change, q, turned);
    float axis[3][3];
    QuatToAxis(turned, axis);
    AxisToAngles(axis, out);
}
} // namespace

void G_UpdateViewAngleClamp(gclient_s* client, const float* worldAnglesCenter)
{
    for (int i = 0; i < 2; ++i)
    {
        const float range = 0.5f * (client->linkAnglesMaxClamp[i] - client->linkAnglesMinClamp[i]);
        client->ps.viewAngleClampRange[i] = range;
        client->ps.viewAngleClampBase[i] =
            AngleNormalize360(worldAnglesCenter[i] + client->linkAnglesMaxClamp[i] - range);
    }
}

void G_UpdateGroundTilt(gclient_s* client)
{
    const int num = client->groundTiltEntNum;
    if (num == ENTITYNUM_NONE)
    {
        for (float& a : client->ps.groundTiltAngles)
            a = 0.0f;
        return;
    }
    // The number comes from scripts: one outside the entity array names nothing.
    if (num < 0 || num >= MAX_GENTITIES)
        return;
    const gentity_s* ground = &g_entities[num];
    if (!ground->r.inuse)
        return;
    for (int i = 0; i < 3; ++i)
        client->ps.groundTiltAngles[i] = ground->r.currentAngles[i];
}

void G_SetPlayerFixedLink(gentity_s* ent)
{
    gclient_s* client = ent->client;
    playerState_s& ps = client->ps;
    if ((ps.eFlags & EF_VEHICLE_SEAT) && ps.vehiclePos != 0)
    {
        if (!gVehicleRelativeGunnerAngles)
            G_UpdateViewAngleClamp(client, ent->tagInfo->parent->r.currentAngles);
        return;
    }

    float parentAxis[4][3];
    G_CalcTagParentAxis(ent, parentAxis);
    float worldAngles[3];
    AxisToAngles(parentAxis, worldAngles);

    if (!(ps.pm_flags & PMF_VIEW_LOCKED_TO_LINK))
    {
        float parentQuat[4];
        AxisToQuat(parentAxis, parentQuat);
        G_UpdateViewAngleClamp(client, worldAngles);
        float change[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        if (!client->prevLinkAnglesSet)
        {
            client->prevLinkAnglesSet = true;
            QuatInverse(parentQuat, client->prevLinkedInvQuat);
        }
        else
        {
            float full[4];
            G_QuatMultiply(parentQuat, client->prevLinkedInvQuat, full);
            QuatInverse(parentQuat, client->prevLinkedInvQuat);
            const float identity[4] = {0.0f, 0.0f, 0.0f, 1.0f};
            QuatLerp(identity, full, client->linkAnglesFrac, change);
        }

        float newView[3];
        G_TurnAngles(change, ps.viewangles, newView);
        for (int i = 0; i < 2; ++i)
        {
            const float d = G_WrapAngle(newView[i] - ps.viewangles[i]);
            ps.delta_angles[i] += d;
            ps.viewangles[i] += d;
        }
        if (ps.linkFlags & LINK_ANGLES_FOLLOW_PARENT)
        {
            for (int i = 0; i < 3; ++i)
                ps.linkAngles[i] = worldAngles[i];
        }
        else
        {
            float linkAngles[3];
            G_TurnAngles(change, ps.linkAngles, linkAngles);
            for (int i = 0; i < 3; ++i)
                ps.linkAngles[i] = linkAngles[i];
        }
    }
    else
    {
        for (int i = 0; i < 3; ++i)
        {
            const float d = G_WrapAngle(worldAngles[i] - ps.viewangles[i]);
            ps.delta_angles[i] += d;
            ps.viewangles[i] += d;
        }
    }

    if (ps.linkFlags & LINK_EYE_AT_TAG)
    {
        const float eye[3] = {0.0f, 0.0f, ps.viewHeightCurrent};
        float p[3];
        MatrixTransformVector43(eye, parentAxis, p);
        p[2] -= ps.viewHeightCurrent;
        G_SetOrigin(ent, p);
    }
    else if (client->link_doCollision)
    {
        float velocity[3];
        for (int i = 0; i < 3; ++i)
            velocity[i] = parentAxis[3][i] - ent->r.currentOrigin[i];
        float mins[3], maxs[3];
        for (int i = 0; i < 3; ++i)
        {
            mins[i] = ent->r.mins[i];
            maxs[i] = ent->r.maxs[i];
        }
        ExpandBoundsToWidth(mins, maxs);
        G_StepSlideMove(1.0f, ent->r.currentOrigin, velocity, mins, maxs, false, ent->s.number,
                        ent->clipmask & ~LINK_MOVE_CLIP_EXCLUDED);
        G_SetOrigin(ent, ent->r.currentOrigin);
    }
    else
        G_SetOrigin(ent, parentAxis[3]);

    ent->s.lerp.pos.trType = TR_INTERPOLATE;
    SV_LinkEntity(ent);
}
