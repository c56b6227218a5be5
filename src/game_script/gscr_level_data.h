// Small level-script builtins for presentation and bookkeeping.
#pragma once

struct scr_entref_t;

void GScr_BloodImpact();
void GScr_MaterialWaterSort();
void GScr_WiiGeomStreamNotify();
void GScr_SplitViewAllowed();
void GScr_GetSnapshotIndexArray();
void GScr_SnapshotAcknowledged();
void GScr_PrecacheMenu();
// The slot (0..31) of a precached script menu; a name not precached is a script error (and 0).
int GScr_GetScriptMenuIndex(const char* name);
void GScr_SetDebugOrigin();
void GScr_SetDebugAngles();
// The rows that do nothing in this build: file access, reflection probes, log strings.
void GScr_DoNothing();
void GScr_IsSplitScreen();
void GScr_UpdateGamerProfile();
void GScr_SetMiniMap();
void GScr_GetArrayKeys();
void GScr_HasUsedWeapon(scr_entref_t entref);
void GScr_CrunchArray();
void GScr_GetDate();
void GScr_SetMapCenter();
void GScr_SetUINextLevel();
void GScr_IsCoopEPD();
void GScr_TableLookup();
void GScr_TableLookupIString();
void GScr_RefreshHudCompass();
void GScr_RefreshHudAmmoCounter();
void GScr_ClientSysRegister();
void GScr_ClientSysSetState();
void GScr_DoNothingMethod(scr_entref_t entref);
