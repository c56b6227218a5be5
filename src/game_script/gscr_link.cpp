// Models hung on an entity's tags, its hidden parts, who may see it, and what it is linked to.
#include "game_script/gscr_link.h"

#include "game_script/gscr_camera.h"
#include "game_script/gscr_entity_ref.h"
#include "game_script/scr_const.h"

#include "anim/dobj.h"
#include "bgame/bg_public.h"
#include "core/com_dobj.h"
#include "core/com_print.h"
#include "core/q_angles.h"
#include "core/q_shared.h"
#include "game/g_configstring_index.h"
#include "game/g_entity.h"
#include "game/g_fixed_link.h"
#include "game/g_link.h"
#include "game/g_local.h"
#include "game/g_model.h"
#include "game/g_scr_entity.h"
#include "script/scr_error.h"
#include "script/scr_stringlist.h"
#include "script/scr_vm.h"
#include "server/sv_game.h"

#include <cstdint>

namespace
{
constexpr scriptInstance_t SV = SCRIPTINSTANCE_SERVER;
constexpr int EF_IGNORE_SPOTLIGHT = 0x80;
constexpr int EF_NO_LERP = 0x2;
// The hide mask is four words of 32 bits; a bone numbered 128 or above has no bit in it.
constexpr int HIDE_PART_BITS = 128;

const char* ModelName(int modelIndex)
{
    return SL_ConvertToStringSafe(G_ModelName(modelIndex), SV);
}

const char* Str(unsigned int name)
{
    return SL_ConvertToStringSafe(name, SV);
}

// The attachment slot of parameter 0; negative indexes are as bad as those past the slots.
int GetAttachSlot(const gentity_s* ent)
{
    const int index = Scr_GetInt(0, SV);
    if (index < 0 || index >= MAX_ENTITY_ATTACHMENTS || !ent->attachModelNames[index])
    {
        Scr_ParamError(0, "bad index", SV);
        // The three attachment getters test for a slot of 0 or more, so after this they push no
        // value.
        return -1;
    }
    return index;
}

// The shared body of hidePart and showPart. Reads the object's whole hide mask, changes the bit of
// one bone and writes the mask back, so parts hidden by earlier calls stay hidden.
void SetPartHidden(scr_entref_t entref, bool hidden)
{
    gentity_s* ent = GetEntity(entref);
    const unsigned int part = Scr_GetConstLowercaseString(0, SV);
    const char* modelName = Scr_GetNumParam(SV) > 1 ? Scr_GetString(1, SV) : nullptr;
    DObj_s* obj = Com_GetServerDObj(ent->s.number);
    if (!obj)
    {
        Scr_Error("entity has no model", false);
        return;
    }
    unsigned char bone = 0;
    // With a model name only that model's bones are searched; without one the whole object is,
    // attached models included.
    const bool found = modelName ? DObjGetModelBoneIndex(obj, modelName, static_cast<uint16_t>(part), &bone)
                                 : DObjGetBoneIndex(obj, part, &bone);
    // A bone past the mask is refused like a missing one, since it would index beyond the four
    // words below.
    if (!found || bone >= HIDE_PART_BITS)
    {
        if (modelName)
            Scr_ErrorF(SV, "cannot find part '%s' in entity model '%s'", Str(part), modelName);
        else
            Scr_ErrorF(SV, "cannot find part '%s' in entity model", Str(part));
        return;
    }
    unsigned int bits[4];
    DObjGetHidePartBits(obj, bits);
    // Bits count from the top of each word: bone 0 is 0x80000000 of word 0, and bone 35 is
    // 0x10000000 of word 1.
    const unsigned int bit = 0x80000000u >> (bone & 31);
    if (hidden)
        bits[bone >> 5] |= bit;
    else
        bits[bone >> 5] &= ~bit;
    DObjSetHidePartBits(obj, bits);
}

// Parameter 0 as the parent of a link: any entity.
gentity_s* GetLinkParent()
{
    return Scr_GetEntity(0);
}

// The lower-cased tag of parameter index when given and defined; 0 for none or the empty name.
unsigned int GetOptionalTag(unsigned int index)
{
    // The count is tested before the type, so a missing parameter is not read. Accepting undefined
    // lets a script skip the tag and still pass the parameters after it.
    if (Scr_GetNumParam(SV) <= index || Scr_GetType(index, SV) == VAR_UNDEFINED)
        return 0;
    const unsigned int tag = Scr_GetConstLowercaseString(index, SV);
    return Str(tag)[0] ? tag : 0;
}

// Called only after a link has failed, to find the most exact reason. The cases run from no model,
// through a model without an object, to a missing tag; what fits none of these gets the general
// message.
void RaiseLinkError(gentity_s* parent, unsigned int tagName)
{
    const DObj_s* obj = Com_GetServerDObj(parent->s.number);
    if (!obj && !parent->model)
        Scr_Error("failed to link entity since parent has no model", false);
    else if (!obj)
        Scr_ErrorF(SV, "failed to link entity since parent model '%s' is invalid", ModelName(parent->model));
    else if (unsigned char bone; tagName && !DObjGetBoneIndex(obj, tagName, &bone))
    {
        // Prints the parent's model information ahead of the error, so the console shows what the
        // tag was looked up in.
        SV_DObjDumpInfo(parent);
        Scr_ErrorF(SV, "failed to link entity since tag '%s' does not exist in parent model '%s'",
                   Str(tagName), ModelName(parent->model));
    }
    else
        Scr_Error("failed to link entity", false);
}

// Returns null once the error is raised. The caller supplies the text so that the error names the
// builtin the script used.
gentity_s* GetCamera(scr_entref_t entref, const char* error)
{
    gentity_s* ent = GetEntity(entref);
    if (ent->classname != scr_const.script_camera)
    {
        Scr_Error(error, false);
        return nullptr;
    }
    return ent;
}

// The link angles of a player that was just linked: the tag's own angles or none.
void SetLinkAngles(gentity_s* ent)
{
    playerState_s& ps = ent->client->ps;
    // Bit 2 is set or cleared by ReadPlayerLinkParams from parameter 7. Both callers come here
    // only after G_EntLinkTo has succeeded, because the tag's axis is worked out from the finished
    // link.
    if (ps.linkFlags & 2)
    {
        // Three rows of rotation and one of position; the angles come from the rotation.
        float axis[4][3];
        G_CalcTagParentAxis(ent, axis);
        AxisToAngles(axis, ps.linkAngles);
    }
    else
        ps.linkAngles[0] = ps.linkAngles[1] = ps.linkAngles[2] = 0.0f;
}

// What playerlinkto and playerlinktodelta read: the parent, the player, the tag, the view fraction and
// the signed clamp (top, bottom, right, left); the view clamp is centred on the parent.
struct PlayerLinkParams
{
    gentity_s* parent;
    gentity_s* ent;
    unsigned int tag;
    float viewFrac;
    // top and right are stored negated, from -180 to 0, and bottom and left from 0 to 180, ready
    // to be used as the lower and upper clamp.
    float top, bottom, right, left;
};

// Parameters are the parent, tag, view fraction, the right, left, top and bottom arcs, and whether
// to use the tag's angles. Besides filling the struct it already changes the client: its view
// clamp and link flag 2. On false an error has been raised or there is no parent, and the caller
// must stop.
bool ReadPlayerLinkParams(scr_entref_t entref, PlayerLinkParams* p)
{
    p->parent = GetLinkParent();
    if (!p->parent)
        return false;
    p->ent = GetEntity(entref);
    if (!p->ent->client)
    {
        Scr_ObjectError("not a player entity", SV);
        return false;
    }
    const unsigned int params = Scr_GetNumParam(SV);
    p->tag = GetOptionalTag(1);
    p->viewFrac = params > 2 ? Scr_GetFloat(2, SV) : 0.0f;
    float arcs[4]; // right, left, top, bottom
    for (unsigned int i = 0; i < 4; ++i)
    {
        // A missing arc means 180, and given ones are held to 0 to 180. Right 30, left 45, top 200
        // and no bottom give right -30, left 45, top -180 and bottom 180.
        float arc = params > 3 + i ? Scr_GetFloat(3 + i, SV) : 180.0f;
        arcs[i] = arc < 0.0f ? 0.0f : (arc > 180.0f ? 180.0f : arc);
    }
    p->right = -arcs[0];
    p->left = arcs[1];
    p->top = -arcs[2];
    p->bottom = arcs[3];
    gclient_s* client = p->ent->client;
    G_UpdateViewAngleClamp(client, p->parent->r.currentAngles);
    // The flag is written either way, so the choice of an earlier link does not carry over to this
    // one.
    if (params > 7 && Scr_GetInt(7, SV))
        client->ps.linkFlags |= 2;
    else
        client->ps.linkFlags &= ~2;
    return true;
}
} // namespace

void GScr_StartIgnoringSpotLight(scr_entref_t entref)
{
    GetEntity(entref)->s.lerp.eFlags |= EF_IGNORE_SPOTLIGHT;
}

void GScr_StopIgnoringSpotLight(scr_entref_t entref)
{
    GetEntity(entref)->s.lerp.eFlags &= ~EF_IGNORE_SPOTLIGHT;
}

// The tag defaults to the empty name and the collision setting to 0.
void GScr_Attach(scr_entref_t entref)
{
    gentity_s* ent = GetEntity(entref);
    const unsigned int params = Scr_GetNumParam(SV);
    const char* model = Scr_GetString(0, SV);
    const unsigned int tag = params > 1 ? Scr_GetConstLowercaseString(1, SV) : scr_const._;
    const int ignoreCollision = params > 2 ? Scr_GetInt(2, SV) : 0;
    // Detaching doubles as the test for a repeat: it succeeds only when this model already hangs
    // on this tag. A repeated attach therefore removes the pair as well as raising the error.
    if (G_EntDetach(ent, model, tag))
    {
        Scr_ErrorF(SV, "model '%s' already attached to tag '%s'", model, Str(tag));
        return;
    }
    if (!G_EntAttach(ent, model, tag, ignoreCollision))
        Scr_ErrorF(SV, "failed to attach model '%s' to tag '%s'", model, Str(tag));
}

void GScr_Detach(scr_entref_t entref)
{
    gentity_s* ent = GetEntity(entref);
    const char* model = Scr_GetString(0, SV);
    const unsigned int tag = Scr_GetNumParam(SV) > 1 ? Scr_GetConstLowercaseString(1, SV) : scr_const._;
    if (G_EntDetach(ent, model, tag))
        return;
    // Lists what is attached before the error, so a wrong model or tag name can be compared with
    // the real ones.
    Com_Printf(CON_CHANNEL_PARSERSCRIPT, "Current attachments:\n");
    for (int i = 0; i < MAX_ENTITY_ATTACHMENTS; ++i)
        if (ent->attachModelNames[i] && ent->attachTagNames[i])
            Com_Printf(CON_CHANNEL_PARSERSCRIPT, "model: '%s', tag: '%s'\n",
                       ModelName(ent->attachModelNames[i]), Str(ent->attachTagNames[i]));
    Scr_ErrorF(SV, "failed to detach model '%s' from tag '%s'", model, Str(tag));
}

void GScr_DetachAll(scr_entref_t entref)
{
    G_EntDetachAll(GetEntity(entref));
}

// Counts up to the first empty slot, so it relies on attachments being packed from slot 0 without
// gaps.
void GScr_GetAttachSize(scr_entref_t entref)
{
    const gentity_s* ent = GetEntity(entref);
    int count = 0;
    while (count < MAX_ENTITY_ATTACHMENTS && ent->attachModelNames[count])
        ++count;
    Scr_AddInt(count, SV);
}

void GScr_GetAttachModelName(scr_entref_t entref)
{
    const gentity_s* ent = GetEntity(entref);
    const int slot = GetAttachSlot(ent);
    if (slot >= 0)
        Scr_AddConstString(G_ModelName(ent->attachModelNames[slot]), SV);
}

void GScr_GetAttachTagName(scr_entref_t entref)
{
    const gentity_s* ent = GetEntity(entref);
    const int slot = GetAttachSlot(ent);
    if (slot >= 0)
        Scr_AddConstString(ent->attachTagNames[slot], SV);
}

void GScr_GetAttachIgnoreCollision(scr_entref_t entref)
{
    const gentity_s* ent = GetEntity(entref);
    const int slot = GetAttachSlot(ent);
    // One bit per slot: with a mask of 8, slot 3 gives true and the other slots false.
    if (slot >= 0)
        Scr_AddBool((ent->attachIgnoreCollision >> slot) & 1, SV);
}

void GScr_HidePart(scr_entref_t entref)
{
    SetPartHidden(entref, true);
}

void GScr_ShowPart(scr_entref_t entref)
{
    SetPartHidden(entref, false);
}

// Writes an empty mask over the old one, so unlike showPart it need not read the present bits or
// know any bone names.
void GScr_ShowAllParts(scr_entref_t entref)
{
    gentity_s* ent = GetEntity(entref);
    DObj_s* obj = Com_GetServerDObj(ent->s.number);
    if (!obj)
    {
        Scr_Error("entity has no model", false);
        return;
    }
    const uint32_t bits[4] = {};
    DObjSetHidePartBits(obj, bits);
}

// Leaves the entity visible to one client. A set bit in the mask hides the entity from that
// client.
void GScr_SetVisibleToPlayer(scr_entref_t entref)
{
    gentity_s* ent = GetEntity(entref);
    const gentity_s* player = Scr_GetEntity(0);
    if (!player)
        return;
    // The mask has a bit per client only: anything else would clear a bit outside it.
    if (!player->client)
    {
        Scr_ParamError(0, "not a player entity", SV);
        return;
    }
    // The client's place in the g_clients array is its number, which is why the client pointer had
    // to be tested first.
    const int clientNum = static_cast<int>(player->client - g_clients);
    // Both words are filled before one bit is cleared, so a second call replaces the earlier
    // player instead of adding to it. For client 5 the first word becomes 0xFFFFFFDF.
    ent->r.clientMask[0] = ent->r.clientMask[1] = -1;
    ent->r.clientMask[clientNum >> 5] &= ~(1 << (clientNum & 31));
}

// Parameters are the parent, an optional tag, an origin offset and an angle offset. The parent and
// the entity's permission are checked before anything is linked.
void GScr_LinkTo(scr_entref_t entref)
{
    gentity_s* ent = GetEntity(entref);
    gentity_s* parent = GetLinkParent();
    if (!parent)
        return;
    // GScr_EnableLinkTo sets this flag for entities that do not have it, so scripts call it first
    // for those.
    if (!(ent->flags & FL_LINKTO_ALLOWED))
    {
        Scr_ObjectError(va("entity (classname: '%s', type: '%s') does not currently support linkTo",
                           Str(ent->classname), G_GetEntityTypeName(ent)),
                        SV);
        return;
    }
    const unsigned int params = Scr_GetNumParam(SV);
    const unsigned int tagName = GetOptionalTag(1);
    int linked;
    // With no offset given the link is left to G_EntLinkTo. A third parameter selects the offset
    // form, in which the angle offset stays zero unless a fourth is given.
    if (params <= 2)
        linked = G_EntLinkTo(ent, parent, tagName);
    else
    {
        float originOffset[3];
        float anglesOffset[3] = {};
        Scr_GetVector(2, originOffset, SV);
        if (params == 4)
            Scr_GetVector(3, anglesOffset, SV);
        linked = G_EntLinkToWithOffset(ent, parent, tagName, originOffset, anglesOffset);
    }
    if (!linked)
        RaiseLinkError(parent, tagName);
}

// Besides breaking the link, this resets what the player link builtins set on the client: the view
// fraction, the angle lock and the absolute flag.
void GScr_Unlink(scr_entref_t entref)
{
    gentity_s* ent = GetEntity(entref);
    G_EntUnlink(ent);
    if (gclient_s* client = ent->client)
    {
        client->linkAnglesFrac = 0.0f;
        client->linkAnglesLocked = false;
        client->ps.pm_flags &= ~PMF_LINKED_ABSOLUTE;
        // A player looking through a script camera leaves it as well.
        if (G_ScrCamActive(ent->s.clientNum))
            G_ScrCamOff(ent);
    }
}

// Grants an entity the permission that GScr_LinkTo checks. Only general entities without a physics
// object qualify, and asking twice is an error.
void GScr_EnableLinkTo(scr_entref_t entref)
{
    gentity_s* ent = GetEntity(entref);
    if (ent->flags & FL_LINKTO_ALLOWED)
    {
        Scr_Error("entity already has linkTo enabled", false);
        return;
    }
    if (ent->s.eType != ET_GENERAL || ent->physicsObject)
    {
        Scr_ErrorF(SV, "entity (classname: '%s', type: '%s') does not currently support enableLinkTo",
                   Str(ent->classname), G_GetEntityTypeName(ent));
        return;
    }
    ent->flags |= FL_LINKTO_ALLOWED;
}

// The bit is flipped, not set, so the change itself is the signal and a second call puts the old
// value back. A player's bit lives in the player state, other entities' in the entity state.
void GScr_DontInterpolate(scr_entref_t entref)
{
    gentity_s* ent = GetEntity(entref);
    if (ent->client)
        ent->client->ps.eFlags ^= EF_NO_LERP;
    else
        ent->s.lerp.eFlags ^= EF_NO_LERP;
}

void GScr_SetMoveSpeedScale(scr_entref_t entref)
{
    GetPlayerEntity(entref)->client->sess.moveSpeedScaleMultiplier = Scr_GetFloat(0, SV);
}

// Prepares the client and then links, returning 0 when the link fails. The entity must have a
// client. Arcs must come signed as in PlayerLinkParams, since top and right go into the minimum
// clamp and bottom and left into the maximum; index 0 is pitch and 1 is yaw.
int PlayerLinkToInternal(gentity_s* ent, gentity_s* parent, unsigned int tagName, float viewFrac,
                         float topArc, float bottomArc, float rightArc, float leftArc)
{
    gclient_s* client = ent->client;
    client->linkAnglesFrac = viewFrac;
    client->linkAnglesLocked = false;
    client->ps.linkFlags &= ~1;
    client->ps.pm_flags &= ~PMF_LINKED_ABSOLUTE;
    // Marks the remembered link angles as not set, so those of an earlier link are not taken for
    // this one's.
    client->prevLinkAnglesSet = false;
    client->linkAnglesMinClamp[0] = topArc;
    client->linkAnglesMinClamp[1] = rightArc;
    client->linkAnglesMaxClamp[0] = bottomArc;
    client->linkAnglesMaxClamp[1] = leftArc;
    return G_EntLinkTo(ent, parent, tagName);
}

void GScr_PlayerSetGroundReferenceEnt(scr_entref_t entref)
{
    gentity_s* ent = GetEntity(entref);
    if (!ent->client)
    {
        Scr_ObjectError("not a player entity", SV);
        return;
    }
    // Undefined is the script's way to clear the reference, so it is handled before the parameter
    // is read as an entity.
    if (Scr_GetType(0, SV) == VAR_UNDEFINED)
    {
        ent->client->groundTiltEntNum = ENTITYNUM_NONE;
        return;
    }
    if (const gentity_s* ground = Scr_GetEntity(0))
        ent->client->groundTiltEntNum = ground->s.number;
}

// Reads the parameters, links, and sets the link angles last, since those need the finished link.
void GScr_PlayerLinkTo(scr_entref_t entref)
{
    PlayerLinkParams p;
    if (!ReadPlayerLinkParams(entref, &p))
        return;
    if (!PlayerLinkToInternal(p.ent, p.parent, p.tag, p.viewFrac, p.top, p.bottom, p.right, p.left))
    {
        Scr_Error("failed to link entity", false);
        return;
    }
    SetLinkAngles(p.ent);
}

// Takes the same parameters and clamp layout as GScr_PlayerLinkTo, but sets link flag 1 where that
// one clears it, and clears the lowest svFlags bit of the parent.
void GScr_PlayerLinkToDelta(scr_entref_t entref)
{
    PlayerLinkParams p;
    if (!ReadPlayerLinkParams(entref, &p))
        return;
    gclient_s* client = p.ent->client;
    client->linkAnglesFrac = p.viewFrac;
    client->linkAnglesLocked = false;
    client->ps.linkFlags |= 1;
    client->linkAnglesMinClamp[0] = p.top;
    client->linkAnglesMinClamp[1] = p.right;
    client->linkAnglesMaxClamp[0] = p.bottom;
    client->linkAnglesMaxClamp[1] = p.left;
    client->ps.pm_flags &= ~PMF_LINKED_ABSOLUTE;
    client->prevLinkAnglesSet = false;
    p.parent->r.svFlags &= ~1;
    if (!G_EntLinkTo(p.ent, p.parent, p.tag))
    {
        Scr_Error("failed to link entity", false);
        return;
    }
    SetLinkAngles(p.ent);
}

// Takes only a parent and a tag. The view follows the link fully: the fraction is 1, the angles
// are locked and the link angles are zero, so no arcs are read.
void GScr_PlayerLinkToAbsolute(scr_entref_t entref)
{
    const scr_entref_t parentRef = Scr_GetEntityRef(0, SV);
    // Only class 0 numbers entities. The number of another class would pick an unrelated entry of
    // g_entities.
    if (parentRef.classnum != 0)
    {
        Scr_ParamError(0, "Not an entity", SV);
        return;
    }
    gentity_s* parent = &g_entities[parentRef.entnum];
    gentity_s* ent = GetEntity(entref);
    if (!ent->client)
    {
        Scr_ObjectError("Not a player entity", SV);
        return;
    }
    const unsigned int tag = GetOptionalTag(1);
    gclient_s* client = ent->client;
    client->linkAnglesFrac = 1.0f;
    client->linkAnglesLocked = true;
    // GScr_Unlink and both other player links clear this flag again, so the absolute mode lasts no
    // longer than its link.
    client->ps.pm_flags |= PMF_LINKED_ABSOLUTE;
    client->ps.linkAngles[0] = client->ps.linkAngles[1] = client->ps.linkAngles[2] = 0.0f;
    client->ps.linkFlags |= 1;
    if (!G_EntLinkTo(ent, parent, tag))
        Scr_Error("Failed to link entity", false);
}

// Puts the player on a camera through G_ScrCamOn and makes no tag link; GScr_Unlink ends it.
void GScr_PlayerLinkToCamera(scr_entref_t entref)
{
    const gentity_s* player = GetPlayerEntity(entref);
    const gentity_s* camera = Scr_GetEntity(0);
    if (!camera)
        return;
    if (camera->classname != scr_const.script_camera)
    {
        Scr_Error("PlayerLinkToCamera(): entity is not a script_camera", false);
        return;
    }
    const unsigned int params = Scr_GetNumParam(SV);
    int flags[4];
    // The four flags are optional and default to 1: a call with the camera and a single 0 passes
    // 0, 1, 1, 1.
    for (unsigned int i = 0; i < 4; ++i)
        flags[i] = params > 1 + i ? Scr_GetInt(1 + i, SV) : 1;
    G_ScrCamOn(player, camera, flags[0], flags[1], flags[2], flags[3]);
}

// Like the setLookAt builtins below, it reads its own parameters only once the entity has proved
// to be a script_camera.
void GScr_CameraLinkToCurve(scr_entref_t entref)
{
    if (gentity_s* camera = GetCamera(entref, "cameralinktocurve(): entity is not a script_camera"))
        G_ScrCamUseCurve(camera, Scr_GetInt(0, SV));
}

void GScr_SetLookAtOrigin(scr_entref_t entref)
{
    if (gentity_s* camera = GetCamera(entref, "setlookatorigin(): entity is not a script_camera"))
    {
        float point[3];
        Scr_GetVector(0, point, SV);
        G_ScrCamSetLookAt(camera, point);
    }
}

// The vector is handed on as a direction, where GScr_SetLookAtOrigin hands it on as a point.
void GScr_SetLookAtDirection(scr_entref_t entref)
{
    if (gentity_s* camera = GetCamera(entref, "setlookatdirection(): entity is not a script_camera"))
    {
        float dir[3];
        Scr_GetVector(0, dir, SV);
        G_ScrCamSetLookAtDir(camera, dir);
    }
}

void GScr_SetLookAtCurve(scr_entref_t entref)
{
    if (gentity_s* camera = GetCamera(entref, "setlookatcurve(): entity is not a script_camera"))
        G_ScrCamSetLookAtCurve(camera, Scr_GetInt(0, SV));
}

// The camera aims at the target entity, or at one of its tags when exactly two parameters are
// given. The tag name is lower-cased, as for links.
void GScr_SetLookAtEntity(scr_entref_t entref)
{
    gentity_s* camera = GetCamera(entref, "setlookatentity(): entity is not a script_camera");
    if (!camera)
        return;
    gentity_s* target = Scr_GetEntity(0);
    if (!target)
        return;
    if (Scr_GetNumParam(SV) == 2)
        G_ScrCamSetLookAtBoneTag(camera, target, Scr_GetConstLowercaseString(1, SV));
    else
        G_ScrCamSetLookAtEntity(camera, target);
}
