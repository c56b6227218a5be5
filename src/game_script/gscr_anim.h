// What the server game asks of the script library about entity animation: the tree a script animates,
// the update flag and the debug log of animation commands; and the animation-tree methods of scripts.
#pragma once

struct XAnimTree_s;
struct XAnim_s;
struct gentity_s;
struct scr_entref_t;

// The entity's anim tree; a script error when it has none.
XAnimTree_s* GScr_GetEntAnimTree(gentity_s* ent);
// Marks the entity's animation for another update this frame (not for actors that advance their own).
void G_FlagAnimForUpdate(gentity_s* ent);
// root 0 or negative (as int) prints as "none".
void DumpAnimCommand(const char* funcName, XAnimTree_s* tree, unsigned int animIndex, unsigned int root,
                     float weight, float time, float rate);
// Raises the script error of a nonzero result of the goal-weight setters.
void GScr_HandleAnimError(int code);
// Gives the entity its own tree over the animation set (none for null), ending any scripted animation.
void G_SetAnimTree(gentity_s* ent, XAnim_s* anims);

void GScr_ClearAnim(scr_entref_t entref);
void GScr_SetAnim(scr_entref_t entref);
void GScr_SetAnimLimited(scr_entref_t entref);
void GScr_SetAnimRestart(scr_entref_t entref);
void GScr_SetAnimLimitedRestart(scr_entref_t entref);
void GScr_SetAnimKnob(scr_entref_t entref);
void GScr_SetAnimKnobLimited(scr_entref_t entref);
void GScr_SetAnimKnobRestart(scr_entref_t entref);
void GScr_SetAnimKnobLimitedRestart(scr_entref_t entref);
void GScr_SetAnimKnobAll(scr_entref_t entref);
void GScr_SetAnimKnobAllLimited(scr_entref_t entref);
void GScr_SetAnimKnobAllRestart(scr_entref_t entref);
void GScr_SetAnimKnobAllLimitedRestart(scr_entref_t entref);
void GScr_SetFlaggedAnim(scr_entref_t entref);
void GScr_SetFlaggedAnimLimited(scr_entref_t entref);
void GScr_SetFlaggedAnimRestart(scr_entref_t entref);
void GScr_SetFlaggedAnimLimitedRestart(scr_entref_t entref);
void GScr_SetFlaggedAnimKnob(scr_entref_t entref);
void GScr_SetFlaggedAnimKnobLimited(scr_entref_t entref);
void GScr_SetFlaggedAnimKnobRestart(scr_entref_t entref);
void GScr_SetFlaggedAnimKnobLimitedRestart(scr_entref_t entref);
void GScr_SetFlaggedAnimKnobAll(scr_entref_t entref);
void GScr_SetFlaggedAnimKnobAllRestart(scr_entref_t entref);
void GScr_GetAnimTime(scr_entref_t entref);
void GScr_GetAnimCurrFrameCount(scr_entref_t entref);
void GScr_GetAnimAssetType(scr_entref_t entref);
void GScr_SetAnimTime(scr_entref_t entref);
void GScr_UseAnimTree(scr_entref_t entref);
void GScr_StopUseAnimTree(scr_entref_t entref);
void GScr_PlayerAnimScriptEvent(scr_entref_t entref);
void GScr_DumpAnims(scr_entref_t entref);

void GScr_GetAtrLoaded();
void GScr_FindAnimByName();
