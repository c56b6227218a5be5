// Entity methods through which level scripts test contact, delete entities and change models, shadows,
// health, visibility, collision contents and path blocking.
#pragma once

struct scr_entref_t;

void GScr_IsTouching(scr_entref_t entref);
void GScr_Delete(scr_entref_t entref);
void GScr_SetModel(scr_entref_t entref);
void GScr_SetShadowHint(scr_entref_t entref);
void GScr_GetNormalHealth(scr_entref_t entref);
void GScr_SetNormalHealth(scr_entref_t entref);
void GScr_Show(scr_entref_t entref);
void GScr_Hide(scr_entref_t entref);
void GScr_LaserOn(scr_entref_t entref);
void GScr_LaserOff(scr_entref_t entref);
void GScr_SetContents(scr_entref_t entref);
void GScr_SetStableMissile(scr_entref_t entref);
void GScr_DisconnectPaths(scr_entref_t entref);
void GScr_ConnectPaths(scr_entref_t entref);
