// Entity links. A link record (tagInfo_s, from the script system's small-block memory) holds the
// parent, a reference to the tag's script string, the tag's bone and the child's pose in the parent's
// frame; the parent's children form a list through the records' next. The links never form a cycle.
#include "game/g_link.h"

#include "game/g_configstring_index.h"
#include "game/g_dobj.h"
#include "game/g_entity.h"
#include "game/g_local.h"
#include "game/g_spawn_funcs.h"

#include "collision/sv_world.h"
#include "core/q_angles.h"
#include "script/scr_memorytree.h"
#include "script/scr_stringlist.h"
#include "server/sv_game.h"

#include <cstring>
#include <new>

namespace
{
constexpr scriptInstance_t G_STRINGS = SCRIPTINSTANCE_SERVER;
// The small-block memory's use tag of link records.
constexpr int TAG_INFO_USE_TAG = 17;
// s.lerp.eFlags: linked to a parent (for entities other than the player).
constexpr int EF_LINKED = 0x80000;

// Fills the same layout as a bone matrix, so G_CalcTagParentAxis can hand out either one: rows 0
// to 2 are the axes, row 3 the origin.
void G_EntityFrame(const gentity_s* ent, float (*frame)[3])
{
    AnglesToAxis(ent->r.currentAngles, frame);
    for (int i = 0; i < 3; ++i)
        frame[3][i] = ent->r.currentOrigin[i];
}

// Whether ent is parent or anywhere up parent's chain of links.
bool G_IsInLinkChain(const gentity_s* parent, const gentity_s* ent)
{
    // The walk starts at parent itself, so linking an entity to itself is caught too. It ends only
    // because no cycle is ever let in.
    for (const gentity_s* p = parent; p; p = p->tagInfo ? p->tagInfo->parent : nullptr)
        if (p == ent)
            return true;
    return false;
}

// A scripted animation's frame and its errors still to be blended away, brought from the parent's
// moving frame into the world.
void G_ScriptedToWorld(gentity_s* ent)
{
    animscripted_s* scripted = ent->scripted;
    float rel[4][3];
    // Needs the link still in place: the parent's motion comes from ent->tagInfo.
    G_CalcTagParentRelAxis(ent, rel);
    float axis[4][3];
    MatrixMultiply43(scripted->axis, rel, axis);
    std::memcpy(scripted->axis, axis, sizeof(axis));
    float originError[3];
    AxisTransformVec3(rel, scripted->originError, originError);
    std::memcpy(scripted->originError, originError, sizeof(originError));
    float errorAxis[3][3];
    AnglesToAxis(scripted->anglesError, errorAxis);
    // The angle error is a rotation, so it is re-expressed in the turned axes as transpose(rel) *
    // error * rel. If the parent has yawed by 90 degrees, a pitch error of 10 degrees comes out as
    // 10 degrees of roll, in one direction or the other.
    float relT[3][3];
    MatrixTranspose(rel, relT);
    float tmp[3][3];
    MatrixMultiply(relT, errorAxis, tmp);
    float turned[3][3];
    MatrixMultiply(tmp, rel, turned);
    AxisToSignedAngles(turned, scripted->anglesError);
}
} // namespace

int G_EntLinkToInternal(gentity_s* ent, gentity_s* parent, unsigned int tagName)
{
    // Without this, the old record and its string reference would leak and ent would stay in the
    // old parent's child list.
    G_EntUnlink(ent);
    // An index of -1 makes G_CalcTagParentAxis use the parent's own frame instead of a bone.
    int index = -1;
    if (tagName)
    {
        if (!SV_DObjExists(parent))
            return 0;
        index = SV_DObjGetBoneIndex(parent, tagName);
        if (index < 0)
            return 0;
    }
    // With A linked to B, a request to link B to A walks from A to B and is refused. This is the
    // last refusal, and it comes before the allocation, so a failed call has nothing to release.
    if (G_IsInLinkChain(parent, ent))
        return 0;

    // The record starts zeroed, and the pose in info->axis stays zero until the caller fills it,
    // as G_EntLinkTo and G_EntLinkToWithOffset do.
    auto* info = new (MT_Alloc(sizeof(tagInfo_s), TAG_INFO_USE_TAG, G_STRINGS)) tagInfo_s{};
    info->parent = parent;
    info->name = static_cast<uint16_t>(tagName);
    if (tagName)
        SL_AddRefToString(tagName, G_STRINGS);
    info->index = index;
    // The child goes in at the head of the list, so the newest link comes first.
    info->next = parent->tagChildren;
    parent->tagChildren = ent;
    ent->tagInfo = info;
    // Must follow the setting of ent->tagInfo and the bone index, which G_CalcTagParentAxis reads.
    // The inverse kept here is what G_CalcTagParentRelAxis later measures the parent's motion
    // against.
    if (ent->scripted)
    {
        float parentAxis[4][3];
        G_CalcTagParentAxis(ent, parentAxis);
        MatrixInverseOrthogonal43(parentAxis, info->parentInvAxis);
    }

    if (gclient_s* client = ent->client)
    {
        playerState_s& ps = client->ps;
        // Only the normal and dead movement types have linked counterparts; a player in another
        // type keeps it.
        if (ps.pm_type == PM_NORMAL)
        {
            ps.pm_type = PM_NORMAL_LINKED;
            if (parent->scr_vehicle && ps.vehicleAnimStage > 0)
                ps.vehicleAnimBoneIndex = index + 1;
        }
        else if (ps.pm_type == PM_DEAD)
            ps.pm_type = PM_DEAD_LINKED;
    }
    else
        ent->s.lerp.eFlags |= EF_LINKED;

    if (ent->s.eType == ET_SCRIPTMOVER && !ent->r.bmodel)
    {
        LerpEntityStateScriptMover& mover = ent->s.lerp.u.scriptMover;
        mover.attachedEntNum = static_cast<uint16_t>(parent->s.number);
        if (tagName)
            mover.attachedTagIndex = static_cast<uint8_t>(G_TagIndex(SL_ConvertToString(tagName, G_STRINGS)));
    }
    return 1;
}

int G_EntLinkTo(gentity_s* ent, gentity_s* parent, unsigned int tagName)
{
    if (!G_EntLinkToInternal(ent, parent, tagName))
        return 0;
    // The offset has to be computed before G_SetNetworkEntLink, which copies it out of the record.
    G_CalcTagAxis(ent, 0);
    G_SetNetworkEntLink(ent);
    return 1;
}

int G_EntLinkToWithOffset(gentity_s* ent, gentity_s* parent, unsigned int tagName, const float* originOffset,
                          const float* anglesOffset)
{
    if (!G_EntLinkToInternal(ent, parent, tagName))
        return 0;
    tagInfo_s* info = ent->tagInfo;
    // The arguments are already in the tag's frame, so no parent matrix is needed. The entity
    // itself does not move here; G_SetFixedLink applies the offset later.
    AnglesToAxis(anglesOffset, info->axis);
    for (int i = 0; i < 3; ++i)
        info->axis[3][i] = originOffset[i];
    G_SetNetworkEntLink(ent);
    return 1;
}

void G_EntUnlink(gentity_s* ent)
{
    tagInfo_s* info = ent->tagInfo;
    if (!info)
        return;
    // Has to run while the record and parent are still attached, since the scripted frame is
    // converted through them.
    if (ent->scripted)
        G_ScriptedToWorld(ent);
    G_SetOrigin(ent, ent->r.currentOrigin);
    G_SetAngle(ent, ent->r.currentAngles);

    gclient_s* client = ent->client;
    if (client)
    {
        // Roll is dropped, so a player leaving a tilted parent is not left with a tilted view; the
        // body's pitch is cleared as well.
        const float view[3] = {client->ps.viewangles[0], client->ps.viewangles[1], 0.0f};
        SetClientViewAngle(ent, view);
        ent->r.currentAngles[0] = 0.0f;
    }
    else
        ent->s.lerp.eFlags &= ~EF_LINKED;

    // Walking the address of each link treats the first child and later ones alike. In the list A,
    // B, C, removing B stops at A's next field and writes C there.
    gentity_s** link = &info->parent->tagChildren;
    while (*link && *link != ent)
        link = &(*link)->tagInfo->next;
    if (*link)
        *link = info->next;
    ent->tagInfo = nullptr;

    if (client)
    {
        playerState_s& ps = client->ps;
        if (ps.pm_type == PM_DEAD_LINKED)
            ps.pm_type = PM_DEAD;
        else if (ps.pm_type == PM_NORMAL_LINKED)
            ps.pm_type = PM_NORMAL;
    }
    // Gives back the reference taken at link time; the name must be read before the record is
    // freed.
    if (info->name)
        SL_RemoveRefToString(G_STRINGS, info->name);
    // The record was built by placement new in small-block memory, so it is destroyed by hand and
    // freed with the same size, not deleted.
    info->~tagInfo_s();
    MT_Free(info, sizeof(tagInfo_s), G_STRINGS);

    if (ent->s.eType == ET_SCRIPTMOVER)
    {
        // Zero would not do for no parent, because entity 0 is the player.
        ent->s.lerp.u.scriptMover.attachedEntNum = ENTITYNUM_NONE;
        ent->s.lerp.u.scriptMover.attachedTagIndex = 0;
    }
}

int G_EntIsLinkedTo(gentity_s* ent, gentity_s* parent)
{
    return ent->tagInfo && ent->tagInfo->parent == parent;
}

void G_SetNetworkEntLink(gentity_s* ent)
{
    if ((ent->s.eType != ET_SCRIPTMOVER && ent->s.eType != ET_ACTOR) || ent->scripted || !ent->tagInfo)
        return;
    // For a linked entity the trDelta fields carry the link's offset and angles rather than a
    // velocity.
    const tagInfo_s* info = ent->tagInfo;
    for (int i = 0; i < 3; ++i)
        ent->s.lerp.pos.trDelta[i] = info->axis[3][i];
    AxisToAngles(info->axis, ent->s.lerp.apos.trDelta);
}

void G_CalcTagParentAxis(gentity_s* ent, float (*parentAxis)[3])
{
    // The entity must be linked: the record is used without a check, here and in the functions
    // that build on this one.
    const tagInfo_s* info = ent->tagInfo;
    if (info->index < 0)
        G_EntityFrame(info->parent, parentAxis);
    else
        G_DObjGetWorldBoneIndexMatrix(info->parent, info->index, parentAxis);
}

void G_CalcTagParentRelAxis(gentity_s* ent, float (*parentRelAxis)[3])
{
    float parentAxis[4][3];
    G_CalcTagParentAxis(ent, parentAxis);
    // Undoes the parent's frame at link time, then applies the present one. A parent that only
    // slid from x = 0 to x = 10 gives unturned axes and the origin (10, 0, 0).
    MatrixMultiply43(ent->tagInfo->parentInvAxis, parentAxis, parentRelAxis);
}

void G_CalcTagAxis(gentity_s* ent, int bAnglesOnly)
{
    float parentAxis[4][3];
    G_CalcTagParentAxis(ent, parentAxis);
    float axis[4][3];
    AnglesToAxis(ent->r.currentAngles, axis);
    tagInfo_s* info = ent->tagInfo;
    if (bAnglesOnly)
    {
        // The inverse of a pure rotation is its transpose. Only the three axis rows are written,
        // so the stored origin offset survives.
        float parentT[3][3];
        MatrixTranspose(parentAxis, parentT);
        MatrixMultiply(axis, parentT, info->axis);
        return;
    }
    for (int i = 0; i < 3; ++i)
        axis[3][i] = ent->r.currentOrigin[i];
    // World pose times the parent's inverse gives the offset that G_SetFixedLink multiplies back.
    // With unturned axes, a child at x = 110 on a parent at 100 stores 10; once the parent is at
    // 150, the child is put at 160.
    float parentInv[4][3];
    MatrixInverseOrthogonal43(parentAxis, parentInv);
    MatrixMultiply43(axis, parentInv, info->axis);
}

void G_SetFixedLink(gentity_s* ent, int eAngles)
{
    float parentAxis[4][3];
    G_CalcTagParentAxis(ent, parentAxis);
    const tagInfo_s* info = ent->tagInfo;
    if (eAngles == FIXED_LINK_ANGLES_NONE)
    {
        // Only the offset's origin goes through the parent's frame; the entity keeps its own
        // angles.
        MatrixTransformVector43(info->axis[3], parentAxis, ent->r.currentOrigin);
        return;
    }
    float world[4][3];
    MatrixMultiply43(info->axis, parentAxis, world);
    for (int i = 0; i < 3; ++i)
        ent->r.currentOrigin[i] = world[3][i];
    if (eAngles == FIXED_LINK_ANGLES)
        AxisToAngles(world, ent->r.currentAngles);
    else
        ent->r.currentAngles[YAW] = vectoyaw(world[0]);
}

void G_GeneralLink(gentity_s* ent)
{
    G_SetFixedLink(ent, FIXED_LINK_ANGLES);
    G_SetOrigin(ent, ent->r.currentOrigin);
    G_SetAngle(ent, ent->r.currentAngles);
    // Set after G_SetOrigin and G_SetAngle, which put the entity at rest, so that clients blend
    // between the poses of successive frames.
    ent->s.lerp.pos.trType = TR_INTERPOLATE;
    ent->s.lerp.apos.trType = TR_INTERPOLATE;
    // Comes last so that the world files the entity under its new pose.
    SV_LinkEntity(ent);
}

void G_UpdateTagInfo(gentity_s* ent, int bParentHasDObj)
{
    tagInfo_s* info = ent->tagInfo;
    if (!info)
        return;
    // A link to the parent's origin needs no bone, so it survives even when the parent has lost
    // its animated object.
    if (!info->name)
    {
        info->index = -1;
        return;
    }
    if (bParentHasDObj)
    {
        // The stored bone number belonged to the old object, so the tag is looked up again by
        // name; it may have moved from bone 12 to bone 9.
        const int index = SV_DObjGetBoneIndex(info->parent, info->name);
        if (index >= 0)
        {
            info->index = index;
            return;
        }
    }
    G_EntUnlink(ent);
}

void G_UpdateTagInfoOfChildren(gentity_s* parent, int bHasDObj)
{
    gentity_s* next = nullptr;
    for (gentity_s* child = parent->tagChildren; child; child = next)
    {
        // Read before the update, which may unlink the child and free the record that holds next.
        next = child->tagInfo->next;
        G_UpdateTagInfo(child, bHasDObj);
    }
}
