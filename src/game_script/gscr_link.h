// Entity methods for attachments, hidden parts, visibility to one player, entity links, player links
// and the script camera's targets.
#pragma once

struct gentity_s;
struct scr_entref_t;

void GScr_StartIgnoringSpotLight(scr_entref_t entref);
void GScr_StopIgnoringSpotLight(scr_entref_t entref);
void GScr_Attach(scr_entref_t entref);
void GScr_Detach(scr_entref_t entref);
void GScr_DetachAll(scr_entref_t entref);
void GScr_GetAttachSize(scr_entref_t entref);
void GScr_GetAttachModelName(scr_entref_t entref);
void GScr_GetAttachTagName(scr_entref_t entref);
void GScr_GetAttachIgnoreCollision(scr_entref_t entref);
void GScr_HidePart(scr_entref_t entref);
void GScr_ShowPart(scr_entref_t entref);
void GScr_ShowAllParts(scr_entref_t entref);
void GScr_SetVisibleToPlayer(scr_entref_t entref);
void GScr_LinkTo(scr_entref_t entref);
void GScr_Unlink(scr_entref_t entref);
void GScr_EnableLinkTo(scr_entref_t entref);
void GScr_DontInterpolate(scr_entref_t entref);
void GScr_SetMoveSpeedScale(scr_entref_t entref);

// Links the player to the parent with the view following viewFrac of its turns inside the clamp (arcs
// already signed: top and right negative); 1 when linked.
int PlayerLinkToInternal(gentity_s* ent, gentity_s* parent, unsigned int tagName, float viewFrac,
                         float topArc, float bottomArc, float rightArc, float leftArc);
void GScr_PlayerSetGroundReferenceEnt(scr_entref_t entref);
void GScr_PlayerLinkTo(scr_entref_t entref);
void GScr_PlayerLinkToDelta(scr_entref_t entref);
void GScr_PlayerLinkToAbsolute(scr_entref_t entref);
void GScr_PlayerLinkToCamera(scr_entref_t entref);
void GScr_CameraLinkToCurve(scr_entref_t entref);
void GScr_SetLookAtOrigin(scr_entref_t entref);
void GScr_SetLookAtDirection(scr_entref_t entref);
void GScr_SetLookAtCurve(scr_entref_t entref);
void GScr_SetLookAtEntity(scr_entref_t entref);
