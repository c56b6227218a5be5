// Level-script builtins that change how the world looks: fog, vision sets, the sun, the cull distance,
// and an entity's network updates.
#pragma once

struct scr_entref_t;

void GScr_SetExpFog();
void GScr_SetVolFog();
void GScr_PlayerSetExpFog(scr_entref_t entref);
void GScr_PlayerSetVolFog(scr_entref_t entref);

void GScr_VisionSetNaked();
void GScr_VisionSetNight();
void GScr_VisionSetVampire();
void GScr_VisionSetBerserker();
void GScr_VisionSetLastStand();
void GScr_PlayerVisionSetNaked(scr_entref_t entref);
void GScr_PlayerGetVisionSetNaked(scr_entref_t entref);
void GScr_PlayerVisionSetNight(scr_entref_t entref);
void GScr_PlayerVisionSetVampire(scr_entref_t entref);
void GScr_PlayerVisionSetBerserker(scr_entref_t entref);
void GScr_PlayerVisionSetLastStand(scr_entref_t entref);

void GScr_SetCullDist();
void GScr_GetMapSunLight();
void GScr_SetSunLight();
void GScr_ResetSunLight();
void GScr_GetMapSunDirection();
void GScr_SetSunDirection();
void GScr_LerpSunDirection();
void GScr_ResetSunDirection();
void GScr_NetUpdate(scr_entref_t entref);
