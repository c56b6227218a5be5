// The level scripts' control of mounted guns: methods on the turret and two tests taking it.
#pragma once

// Forward declares the entity reference, so that including this header does not pull in the script
// machine's. The two tests take their turret as script parameter 0, while the methods receive it
// through the reference and keep the script's parameters for their own arguments.
struct scr_entref_t;

void GScr_IsTurretActive();
void GScr_IsTurretFiring();

void GScr_StartFiring(scr_entref_t entref);
void GScr_StopFiring(scr_entref_t entref);
void GScr_ShootTurret(scr_entref_t entref);
void GScr_StopShootTurret(scr_entref_t entref);
void GScr_SetMode(scr_entref_t entref);
void GScr_GetTurretOwner(scr_entref_t entref);
void GScr_SetTargetEntity(scr_entref_t entref);
void GScr_ClearTargetEntity(scr_entref_t entref);
void GScr_SetAiSpread(scr_entref_t entref);
void GScr_SetPlayerSpread(scr_entref_t entref);
void GScr_SetConvergenceTime(scr_entref_t entref);
void GScr_SetSuppressionTime(scr_entref_t entref);
void GScr_SetTurretTeam(scr_entref_t entref);
void GScr_MakeTurretUsable(scr_entref_t entref);
void GScr_MakeTurretUnusable(scr_entref_t entref);
void GScr_SetTurretIgnoreGoals(scr_entref_t entref);
void GScr_SetTurretAccuracy(scr_entref_t entref);
void GScr_GetTurretTarget(scr_entref_t entref);
