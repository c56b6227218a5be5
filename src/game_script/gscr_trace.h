// The level scripts' probes of the world: bullet, sight, point and player-box traces.
#pragma once

void GScr_BulletTrace();
void GScr_BulletTracePassed();
void GScr_SightTracePassed();
void GScr_PhysicsTrace();
void GScr_PlayerPhysicsTrace();
void GScr_PlayerPositionValid();
