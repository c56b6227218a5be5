// The level scripts' direct harm: damage to one entity, radius damage, setting off grenades, and the
// tests whether a blast or sight reaches an entity.
#pragma once

struct scr_entref_t;

// The means of death whose script name is name, without regard to case; MOD_UNKNOWN for none.
int G_MeansOfDeathForScriptName(const char* name);

void GScr_RadiusDamage();
void GScr_SetPlayerIgnoreRadiusDamage();

void GScr_DoDamage(scr_entref_t entref);
void GScr_EntityRadiusDamage(scr_entref_t entref);
void GScr_Detonate(scr_entref_t entref);
void GScr_DamageConeTrace(scr_entref_t entref);
void GScr_SightConeTrace(scr_entref_t entref);
