// Destructibles: models of up to 32 pieces that lose health in stages. The definition is an asset of the
// fast files; the record is the run-time state of one destructible entity, kept in one table for the
// server's entities and one for the client's (network and client-only entities).
#pragma once

#include <cstdint>

struct XModel;
struct FxEffectDef;
struct snd_alias_list_t;
struct PhysConstraints;
struct gentity_s;
struct centity_s;
struct DObjModel_s;
struct entityState_s;
struct rigid_body;
struct MemoryFile;
struct msg_t;
struct LerpEntityStateDestructibleHit;

constexpr int DESTRUCTIBLE_MAX_PIECES = 32;
constexpr int DESTRUCTIBLE_MAX_STAGES = 5;
constexpr int DESTRUCTIBLE_SPAWN_MODELS = 3;
constexpr int DESTRUCTIBLE_TABLE_SIZE = 256;
constexpr int DESTRUCTIBLE_FREE_ENTNUM = 1023; // the entity number of a free record
constexpr int DESTRUCTIBLE_CLIENT_ONLY_FIRST = 1024; // client records from here on are client-only entities
constexpr int DESTRUCTIBLE_MAX_DISABLED_LABELS = 10;
constexpr int EF_DESTRUCTIBLE_ENTITY = 0x20000; // entity state eFlags bit of a destructible

// Record flags.
constexpr uint32_t DESTRUCTIBLE_XDOLL_ACTIVE = 1;  // some piece has an articulated body
constexpr uint32_t DESTRUCTIBLE_INITIALISED = 2;   // piece health and burn data were set
constexpr uint32_t DESTRUCTIBLE_PIECE_MODELS = 4;  // the combined base model was left for piece models

// Stage flag: only explosive damage takes the piece past this stage.
constexpr uint32_t DESTRUCTIBLE_STAGE_EXPLOSIVE_ONLY = 1;

// ---- the definition (an asset) ------------------------------------------------------------------------

struct DestructibleModel
{
    XModel* model;
    float breakHealth; // fraction of full health at or above which this stage applies
    uint32_t flags;
    const FxEffectDef* breakEffect;
    snd_alias_list_t* breakSound;
    const char* breakNotify;
    const char* loopSound;
    XModel* spawnModel[DESTRUCTIBLE_SPAWN_MODELS];
};

struct DestructiblePiece
{
    DestructibleModel dmodels[DESTRUCTIBLE_MAX_STAGES];
    const char* attachBone;
    uint16_t attachBoneHash; // canonical string of attachBone, 0 for none
    uint8_t parentPiece;
    float parentDamagePercent;
    float bulletDamageScale;
    float explosiveDamageScale;
    float entityDamageTransfer;
    PhysConstraints* physConstraints;
    int health;
    snd_alias_list_t* damageSound;
    const FxEffectDef* burnEffect;
    snd_alias_list_t* burnSound;
    uint16_t enableLabel; // canonical string
};

struct DestructibleDef
{
    const char* name;
    XModel* baseModel; // may be null
    int numPieces;     // at most 32
    DestructiblePiece* pieces;
    int clientOnly; // non-zero: only clients build it
};

// ---- the record ---------------------------------------------------------------------------------------

struct DestructibleBurnData
{
    int burnTime; // 0 when not burning
    uint32_t fx;  // unique handle of the burn effect, 0 for none
    int sndId;
};

struct Destructible
{
    int entNum; // 1023 free
    int16_t pieceHealth[DESTRUCTIBLE_MAX_PIECES]; // -1 destroyed or disabled
    int xdollHandles[DESTRUCTIBLE_MAX_PIECES];
    DestructibleBurnData burnData[DESTRUCTIBLE_MAX_PIECES];
    int oldestBurnTime;
    uint8_t clientNum;
    uint8_t destructiblePoseID; // 1-based, 0 none
    DestructibleDef* ddef;
    uint32_t flags;
};

// What the destructibles did over a run, for the line that sums a headless run up. The server's counts are
// the server thread's, the client's the client thread's: each is written by one thread only.
struct DestructibleRunCounts
{
    int serverBreaks;     // the server's pieces moved on to a later stage (or off)
    int serverDamage;     // health the server's pieces lost
    int clientBreaks;     // stages the client's pieces broke out of (its effects, sounds and thrown pieces)
    int clientDamage;     // health the client-only pieces lost
    int fires;            // destructibles that caught fire
    int constraintsMade;  // constraints a damaged piece came to hang on
    int constraintsLetGo; // those let go again, by the piece's health or at their time-out
};

extern DestructibleRunCounts destructible_runCounts;

// ---- records, tables, definitions and stages (destructible.cpp) ---------------------------------------

// Takes both tables from physical memory, every record free; once, at module start (suites that skip the
// static initialisers get them on first use).
void Destructible_StaticInit();

// The stage a piece shows at that health, -1 for none (the piece is not drawn).
int Destructible_GetStage(const DestructibleDef* ddef, int piece, int health);
int Destructible_GetNumModelsForPiece(const DestructibleDef* ddef, int piece);
int Destructible_GetPieceIndexForLabel(const DestructibleDef* ddef, unsigned short label);
// Explosive damage (a grenade's or a projectile's splash, an explosion) goes through a stage flagged for
// explosives only; any other stops there.
bool Destructible_IsExplosiveDamage(int mod);
// The one rule of the server's and the client's pieces for the health a blow leaves: the health less the
// damage, no lower than -1 and within 16 bits; outside explosive damage, a fall onto or past a flagged
// stage is held one above that stage's threshold. False, leaving newHealth alone, when the piece's current
// stage is flagged and the damage is not explosive: the blow does nothing, not even to the children.
bool Destructible_HealthAfterDamage(const DestructibleDef* ddef, int piece, int health, int damage, int mod,
                                    int* newHealth);

bool hasLabel(const DestructibleDef* ddef, int label);

Destructible* Destructible_GetFreeDestructible();
void Destructible_FreeDestructible(Destructible* destructible);
// A record's 1-based number (0 for null), and the record of a number (unchecked).
int Destructible_GetDestructibleIndex(const Destructible* destructible);
Destructible* Destructible_GetDestructibleByIndex(int index);
// The server table, for its saves and gamestate.
Destructible* Destructible_ServerTable();
int& Destructible_ServerCount();

Destructible* CG_GetFreeDestructible(int localClientNum, int entNum);
void CG_FreeDestructible(Destructible* destructible);
int CG_GetDestructibleIndex(const Destructible* destructible);
Destructible* CG_GetDestructibleByIndex(int index);
Destructible* CG_DestructibleClientTable();
int& CG_DestructibleClientCount();
// The client entity of a client record (network entity, or client-only entity from 1024 on); null when
// the number is outside the client's tables.
centity_s* CG_DestructibleEntity(const Destructible& destructible);

DestructibleDef* DestructibleDefPrecache(const char* name);
const DestructibleDef* Destructible_GetDDef(const Destructible* destructible);
int Destructible_GetPieceCount(const Destructible* destructible);
bool Destructible_XDollActive(const Destructible* destructible);
int Destructible_GetXDollHandle(const Destructible* destructible, int piece);
bool CG_DestructibleIsClientOnly(const Destructible* destructible);
rigid_body* Destructible_GetRigidBody(int, int, int);
int Destructible_GetModelIndex(int localClientNum, int entNum, unsigned boneHash);

bool Destructible_GetPieceIndexFromPartAndModelIndex(gentity_s* ent, DestructibleDef* ddef, int modelIndex,
                                                     unsigned partName, unsigned char* piece);
bool CG_Destructible_GetPieceIndexFromPartAndModelIndex(centity_s* ent, DestructibleDef* ddef, int modelIndex,
                                                        unsigned partName, unsigned char* piece);

void DisableDestructiblePiece(int label);
void EnableAllDestructiblePieces();
bool IsDestructiblePieceDisabled(int label);
void CG_DisableDestructiblePiece(int label);
void CG_EnableAllDestructiblePieces();
bool CG_IsDestructiblePieceDisabled(int label);

// The server's model list of a destructible entity; the new count.
unsigned DestructibleUpdate(gentity_s* ent, DObjModel_s* models, unsigned numModels);

// ---- server damage (destructible_damage.cpp) ----------------------------------------------------------

int DestructibleDamage(gentity_s* self, gentity_s* attacker, const float* dir, const float* point, int damage,
                       int mod, unsigned modelIndex, unsigned partName);
float DestructibleDamage(gentity_s* self, const float* dir, const float* point, float damage, int mod,
                         int pieceIndex);
float DestructibleRadiusDamage(gentity_s* self, const float* point, float damageInner, float damageOuter,
                               float radius, int mod, gentity_s* attacker);
bool DamagePiece(gentity_s* self, unsigned char index, int damage, const float* point, const float* dir, int mod,
                 bool damageChildren);
void DestructibleBulletDamageEvent(gentity_s* self, const float* point, const float* dir, int mod);
void DestructibleExplosiveDamageEvent(gentity_s* self, const float* point, float radius, int mod);

// ---- client destructibles (cg_destructible.cpp) -------------------------------------------------------

int CG_DestructibleUpdate(centity_s* ent, DObjModel_s* models, unsigned numModels, int localClientNum);
void CG_DestructibleClientOnlyCreate(centity_s* ent, DestructibleDef* ddef);
void CG_DestructibleDamage(centity_s* self, const centity_s* attacker, const float* dir, const float* point,
                           int damage, int mod, unsigned modelIndex, unsigned partName);
bool CG_DestructibleDamage(centity_s* self, const float* dir, const float* point, unsigned pieceIndex,
                           int newHealth, int mod, bool updateDObj);
bool CG_DamagePiece(centity_s* self, unsigned char index, int damage, const float* point, const float* dir,
                    int mod, bool damageChildren);
float CG_DestructibleRadiusDamage(centity_s* self, const float* point, float damageInner, float damageOuter,
                                  float radius, int mod);
void CG_DestructibleHitEvent(int localClientNum, int event, const entityState_s* es);
void CG_DestructibleBreakPiece(centity_s* self, DestructiblePiece* piece, int pieceIndex, int dmodel,
                               int newDModel, const float* hitp, const float* hitd, int mod);
uint16_t CG_DestructibleSpawnDynEnt(XModel* model, float* origin, float (*axis)[3], const float* hitp,
                                    const float* hitd, int mod, bool isVehicle);
void CG_DestructibleUpdateDObj(centity_s* cent);
// The model a script model of the definition is drawn on: its combined model, or without one its first
// piece's first stage (its object's list then comes from the pieces either way).
XModel* CG_DestructibleEntityModel(const DestructibleDef* ddef);
// The piece's bone for a stage: its world matrix into the tag, the bone's name as the result; a piece
// without a bone gives the entity's pose and 0, one whose bone has no name 0 and the tag untouched.
unsigned GetTagTransform(centity_s* self, DestructiblePiece* piece, int dmodelIndex, float* tagOrigin,
                         float (*tagMat)[3]);

// ---- burning, shaking and shared poses (cg_destructible_burn.cpp) -------------------------------------

void CG_DestructibleSetBurn(centity_s* self, Destructible* d, int pieceIndex, bool burning);
void CG_DestructibleUpdateBurn(Destructible& d);
float CG_DestructibleGetBurnFrac(const Destructible* d);
void CG_UpdateDestructibles(int msec);
void CG_DestructibleShake(centity_s* cent, int pieceIndex, const float* dir, const float* hitp, int mod);
void CG_DestructibleUpdatePoses(int msec);
uint8_t CG_GetFreeDestructiblePose();
void CG_FreeDestructiblePose(unsigned char id);
void CG_FreeAllDestructiblePoses();

// ---- state messages and saves (destructible_state.cpp, destructible_save.cpp) -------------------------

void DestructibleEventSetPieceState(gentity_s* ent, LerpEntityStateDestructibleHit& state);
int GetHealthFromState(const LerpEntityStateDestructibleHit& state, DestructibleDef* ddef, unsigned char piece);
bool Destructible_NeedsGameStateUpdate(const Destructible& d);
void Destructible_WriteGameState(msg_t& msg);
void Destructible_ReadGameState(msg_t& msg, int localClientNum);

struct destructible_gamestate
{
    uint8_t localClientNum;
    uint8_t numPieces;
    int16_t entityNum;
    int16_t health[DESTRUCTIBLE_MAX_PIECES];
};
// The gamestate entry of an entity number for local client 0, null when none; and its removal.
destructible_gamestate* Destructible_FindGameState(int localClientNum, int entityNum);
void Destructible_RemoveGameState(int localClientNum, destructible_gamestate* entry);
// The entries local client 0 still holds.
int Destructible_GameStateCount(int localClientNum);

// A save entry's record: the native record's members at their stored offsets, big-endian.
constexpr int DESTRUCTIBLE_SAVED_RECORD_BYTES = 596;

void WriteDestructible(MemoryFile* memFile, int index, Destructible* dest);
void Destructible_SaveDestructibles(MemoryFile* memFile);
void Destructible_LoadDestructibles(MemoryFile* memFile);
void CG_SaveDestructibles(int localClientNum, MemoryFile* memFile);
void CG_LoadDestructibles(int localClientNum, MemoryFile* memFile);

// ---- articulated bodies (xdoll.cpp) -------------------------------------------------------------------

int XDoll_CreateXDoll(int client_index, int entity_index, int model_index, int piece_index, const char* attach_bone,
                      int health);
void XDoll_UpdateHealth(int handle, int health);
void XDoll_ApplyForce(int handle, const float* hitp, const float* force);
void XDoll_DestroyXDoll(int handle);
bool XDoll_Activate(const PhysConstraints& constraints, int health);
void XDoll_Update(int msec);
void XDoll_DoControllers(int handle, int* partBits, int client_index);
