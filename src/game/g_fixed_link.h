// A player linked to an entity: moved by the link each frame, the view turned with the parent and held
// within limits around it; and the view tilt of the entity the player stands on.
#pragma once

struct gentity_s;
struct gclient_s;

// The frame's update of a linked player.
void G_SetPlayerFixedLink(gentity_s* ent);
// Recentres the allowed pitch and yaw arcs on the orientation (degrees).
void G_UpdateViewAngleClamp(gclient_s* client, const float* worldAnglesCenter);
// Copies the angles of the ground tilt entity into the player state (none: level).
void G_UpdateGroundTilt(gclient_s* client);
