// The stored layouts of the world's records (member by member; see g_save_fields.h) and the records of a
// save's world segment.
#pragma once

#include "game/g_save_fields.h"

extern const saveRecordDesc_t gentityDesc;
extern const saveRecordDesc_t gclientDesc;
extern const saveRecordDesc_t actorDesc;
extern const saveRecordDesc_t sentientDesc;
extern const saveRecordDesc_t pathnodeDynamicDesc;
extern const saveRecordDesc_t vehicleDesc;
extern const saveRecordDesc_t turretInfoDesc;
extern const saveRecordDesc_t badplaceHeadDesc;
extern const saveRecordDesc_t badplaceArcParmsDesc;
extern const saveRecordDesc_t badplaceBrushParmsDesc;
extern const saveRecordDesc_t actorProneInfoDesc;
extern const saveRecordDesc_t aiEventListenerDesc;
extern const saveRecordDesc_t LerpEntityStatePlayerDesc;
extern const saveRecordDesc_t LerpEntityStateActorDesc;
extern const saveRecordDesc_t LerpEntityStatePrimaryLightDesc;
extern const saveRecordDesc_t LerpEntityStateSoundBlendDesc;
extern const saveRecordDesc_t LerpEntityStateMissileDesc;
extern const saveRecordDesc_t LerpEntityStateLoopFxDesc;
extern const saveRecordDesc_t LerpEntityStateScriptMoverDesc;
extern const saveRecordDesc_t LerpEntityStateTurretDesc;
extern const saveRecordDesc_t LerpEntityStateVehicleDesc;
extern const saveRecordDesc_t LerpEntityStateDestructibleHitDesc;
extern const saveRecordDesc_t EntityStateAnimDesc;
extern const saveRecordDesc_t EntityStateVehicleDesc;
extern const saveRecordDesc_t item_ent_tDesc;
extern const saveRecordDesc_t spawner_ent_tDesc;
extern const saveRecordDesc_t trigger_ent_tDesc;
extern const saveRecordDesc_t mover_ent_tDesc;
extern const saveRecordDesc_t missile_ent_tDesc;

// The member of an entity state's type-specific union that an entity of kind eType uses; null when its
// kind uses none.
const saveRecordDesc_t* G_SaveLerpUnionDesc(int eType);

struct gentity_s;
struct gclient_s;
struct actor_s;
struct sentient_s;
struct scr_vehicle_s;
struct TurretInfo;

void WriteEntity(gentity_s* ent, SaveGame* save);
void ReadEntity(gentity_s* ent, SaveGame* save);
void WriteClient(gclient_s* cl, SaveGame* save);
// inuse: the client entity's r.inuse.
void ReadClient(gclient_s* client, SaveGame* save, int inuse);
void WriteActor(actor_s* pActor, SaveGame* save);
void ReadActor(actor_s* pActor, SaveGame* save);
void WriteActorPotentialCoverNodes(actor_s* pActor, SaveGame* save);
void ReadActorPotentialCoverNodes(actor_s* pActor, SaveGame* save);
void WriteSentient(sentient_s* sentient, SaveGame* save);
void ReadSentient(sentient_s* sentient, SaveGame* save);
// A vehicle slot: its in-use flag, then for a vehicle in use its record and its definition's name.
void WriteVehicle(scr_vehicle_s* pVehicle, SaveGame* save);
void ReadVehicle(scr_vehicle_s* pVehicle, SaveGame* save);
// A loaded definition by its name (a length byte and the characters); the reader loads a definition not
// loaded yet and refuses a name that is no file name.
void WriteVehicleIndex(short index, SaveGame* save);
short ReadVehicleIndex(SaveGame* save);
// The 32 curves of the curve pool, each as its whole record.
void G_SaveCurveInfo(SaveGame* save);
void G_LoadCurveInfo(SaveGame* save);
// The sound alias index of every non-empty sound slot of the loaded definitions, in index order: the
// loading game is trusted to have loaded the same definitions with the same non-empty slots.
void G_SaveVehicleInfo(SaveGame* save);
void G_LoadVehicleInfo(SaveGame* save);
// A null turret stands for a slot the running game has no record for.
void WriteTurretInfo(TurretInfo* pTurretInfo, SaveGame* save);
void ReadTurretInfo(TurretInfo* pTurretInfo, SaveGame* save);
void WritePathNodes(SaveGame* save);
void ReadPathNodes(SaveGame* save);
void WriteBadPlaces(SaveGame* save);
void ReadBadPlaces(SaveGame* save);
void WriteThreatBiasGroups(SaveGame* save);
void ReadThreatBiasGroups(SaveGame* save);
void WriteAIEventListeners(SaveGame* save);
void ReadAIEventListeners(SaveGame* save);
void WriteActorCorpses(SaveGame* save);
void ReadActorCorpses(SaveGame* save);
// The animation info of the player and the actors (the server's level_bgs).
void G_SaveLevelBGS(SaveGame* save);
void G_LoadLevelBGS(SaveGame* save);
