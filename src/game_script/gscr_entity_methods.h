// Small entity methods: numbers and local coordinates, grenade touch damage, a rocket's homing target,
// fake AI targets, look-at texts, turret arcs, drop pitch and fire switch, and a spawner's team.
#pragma once

struct scr_entref_t;

void GScr_GetEntNum(scr_entref_t entref);
void GScr_GetEntityNumber(scr_entref_t entref);
void GScr_LocalToWorldCoords(scr_entref_t entref);
void GScr_EnableGrenadeTouchDamage(scr_entref_t entref);
void GScr_DisableGrenadeTouchDamage(scr_entref_t entref);
void GScr_MissileSetTarget(scr_entref_t entref);
void GScr_MakeFakeAI(scr_entref_t entref);
void GScr_SetLookAtText(scr_entref_t entref);
void GScr_SetRightArc(scr_entref_t entref);
void GScr_SetLeftArc(scr_entref_t entref);
void GScr_SetTopArc(scr_entref_t entref);
void GScr_SetBottomArc(scr_entref_t entref);
void GScr_SetDefaultDropPitch(scr_entref_t entref);
void GScr_RestoreDefaultDropPitch(scr_entref_t entref);
void GScr_TurretFireDisable(scr_entref_t entref);
void GScr_TurretFireEnable(scr_entref_t entref);
void GScr_SetSpawnerTeam(scr_entref_t entref);
