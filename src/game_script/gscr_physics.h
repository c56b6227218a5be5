// Level-script builtins that push physics objects, throw entities and props, start lasting damage, and
// answer three model questions; the rope builtins do nothing.
#pragma once

struct scr_entref_t;

void GScr_PhysicsExplosionSphere();
void GScr_PhysicsExplosionCylinder();
void GScr_PhysicsJolt();
void GScr_Rope();
void GScr_GetNumParts();
void GScr_GetPartName();
void GScr_ModelHasPhysPreset();
void GScr_TimedRadiusDamage();
void GScr_CreateDynEntAndLaunch();
void GScr_Launch(scr_entref_t entref);
