// Linking an entity to another, at one of its tags or at its origin, so that it follows the parent; the
// parent's frame, the child's pose in it, and what clients learn of links.
#pragma once

struct gentity_s;

// Links ent to the parent's tag (0: the parent's origin) keeping its current world pose; 1 when linked,
// 0 when the link cannot be made (a missing tag, no animated object with a tag, itself or a cycle).
int G_EntLinkTo(gentity_s* ent, gentity_s* parent, unsigned int tagName);
// As G_EntLinkTo, at the given offset and angles from the tag.
int G_EntLinkToWithOffset(gentity_s* ent, gentity_s* parent, unsigned int tagName, const float* originOffset,
                          const float* anglesOffset);
// The part both share: any old link goes first, so a refused link leaves the entity unlinked.
int G_EntLinkToInternal(gentity_s* ent, gentity_s* parent, unsigned int tagName);
// Leaves the entity at rest where it is; nothing when it is not linked.
void G_EntUnlink(gentity_s* ent);
// Nonzero when ent is linked directly to parent.
int G_EntIsLinkedTo(gentity_s* ent, gentity_s* parent);
// Tells clients the link's offset (script movers and actors without a scripted animation).
void G_SetNetworkEntLink(gentity_s* ent);
// After the parent's animated object was rebuilt: the new bone of the tag, or unlinked when it is gone.
void G_UpdateTagInfo(gentity_s* ent, int bParentHasDObj);
void G_UpdateTagInfoOfChildren(gentity_s* parent, int bHasDObj);

// The parent's frame at the link's tag (its own frame without one): axis rows, then the origin.
void G_CalcTagParentAxis(gentity_s* ent, float (*parentAxis)[3]);
// How far the parent's frame moved since the link was made (for scripted animations).
void G_CalcTagParentRelAxis(gentity_s* ent, float (*parentRelAxis)[3]);
// Stores the child's current pose (or only its angles) in the parent's frame as the link's offset.
void G_CalcTagAxis(gentity_s* ent, int bAnglesOnly);

// How G_SetFixedLink takes the link's angles.
enum fixedLinkAngles_t
{
    FIXED_LINK_ANGLES = 0,
    FIXED_LINK_ANGLES_YAW_ONLY = 1,
    FIXED_LINK_ANGLES_NONE = 2,
};
// Moves a linked entity to where its link puts it now.
void G_SetFixedLink(gentity_s* ent, int eAngles);
// The frame's update of a linked entity that is not a player.
void G_GeneralLink(gentity_s* ent);
