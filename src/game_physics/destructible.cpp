// Destructible records: the server's and the client's tables, definitions and their damage stages, the
// disabled piece labels, pieces from hit models, and the server's model list of a destructible entity.
#include "game_physics/destructible.h"

#include "anim/dobj.h"
#include "anim/xmodel.h"
#include "anim/xmodel_trace.h"
#include "cgame/cg_local.h"
#include "cgame/cscr_methods_services.h"
#include "core/com_dobj.h"
#include "core/com_print.h"
#include "core/pmem.h"
#include "core/telemetry.h"
#include "database/database.h"
#include "database/xasset.h"
#include "game/g_configstring_index.h"
#include "game/g_dobj.h"
#include "game/g_local.h"
#include "game/g_model.h"
#include "physics/physics_system.h"
#include "server/server.h"

#include <new>

DestructibleRunCounts destructible_runCounts;

namespace
{
// Telemetry counters of the two tables' use.
constexpr int HWM_DESTRUCTIBLES = 21;
constexpr int HWM_CG_DESTRUCTIBLES = 22;
static_assert(HWM_CG_DESTRUCTIBLES < BLACKBOX_HIGHWATER_COUNT);
// A record's 1-based index travels in 16 bits.
static_assert(DESTRUCTIBLE_TABLE_SIZE <= 0xFFFF);

// Both table pointers stay null until the first allocation, and that null is what the lazy set-up
// tests. The counts track records in use; they don't bound a scan, since live records can lie
// anywhere among the 256 slots.
Destructible* s_destructibles;
int s_numDestructibles;
Destructible* s_cgDestructibles;
int s_cgNumDestructibles;

// Only the first g_numDisabledLables entries count; anything beyond them is stale. The server and
// the client each keep a list, so a label disabled on one side is still enabled on the other until
// it is disabled there too.
int g_disabledLabels[DESTRUCTIBLE_MAX_DISABLED_LABELS];
int g_numDisabledLables;
int cg_disabledLabels[DESTRUCTIBLE_MAX_DISABLED_LABELS];
int cg_numDisabledLables;

// Value-initialising zeroes the whole record, but a zero entNum would read as entity 0's record.
// The free marker, 1023, therefore has to be written afterwards.
void Destructible_ConstructFree(Destructible& d)
{
    ::new (&d) Destructible{};
    d.entNum = DESTRUCTIBLE_FREE_ENTNUM;
}

Destructible* Destructible_AllocTable(const char* name)
{
    auto* table = static_cast<Destructible*>(PMem_AllocNamed(
        sizeof(Destructible) * DESTRUCTIBLE_TABLE_SIZE, 32, PHYS_MEM1, PHYS_ALLOC_HIGH, name, TRACK_MISC));
    // Each slot must carry the free marker before the first search, because the searches recognise
    // a free record by its entNum alone.
    for (int i = 0; i < DESTRUCTIBLE_TABLE_SIZE; ++i)
        Destructible_ConstructFree(table[i]);
    return table;
}

#ifdef BRANDVELL_TEST_HOOKS
// Suites that never run the module's static initialisers reset physical memory between their fixtures,
// which would hand a table taken from it out again under live records; theirs lie here for the process.
alignas(32) unsigned char s_testTables[2][sizeof(Destructible) * DESTRUCTIBLE_TABLE_SIZE];

Destructible* Destructible_TestTable(int which)
{
    auto* table = reinterpret_cast<Destructible*>(s_testTables[which]);
    // The storage is static and outlives fixtures, so the records are rebuilt here.
    // Destructible_EnsureTables calls this only while the table pointer is null, so live records
    // are not wiped by a later use.
    for (int i = 0; i < DESTRUCTIBLE_TABLE_SIZE; ++i)
        Destructible_ConstructFree(table[i]);
    return table;
}
#endif

void Destructible_EnsureTables()
{
    // The two tables are set up together, so the server's pointer answers for both.
    if (s_destructibles)
        return;
#ifdef BRANDVELL_TEST_HOOKS
    s_destructibles = Destructible_TestTable(0);
    s_cgDestructibles = Destructible_TestTable(1);
#else
    Destructible_StaticInit();
#endif
}

// Returns a record of either table to the free state. Piece health and burn data keep their old
// values: clearing the flags drops DESTRUCTIBLE_INITIALISED, which makes the next
// DestructibleUpdate on the record fill them again. The counts and the entity's own pointer to the
// record are not touched here.
void Destructible_ReleaseRecord(Destructible& d)
{
    for (int i = 0; i < DESTRUCTIBLE_MAX_PIECES; ++i)
    {
        // Handle 0 means the piece has no articulated body, so there is nothing to destroy.
        if (d.xdollHandles[i])
            XDoll_DestroyXDoll(d.xdollHandles[i]);
        d.xdollHandles[i] = 0;
    }
    d.entNum = DESTRUCTIBLE_FREE_ENTNUM;
    d.ddef = nullptr;
    d.oldestBurnTime = 0;
    d.flags = 0;
    // The pose is given back before its number is cleared, as the number is the only link to it.
    if (d.destructiblePoseID)
        CG_FreeDestructiblePose(d.destructiblePoseID);
    d.destructiblePoseID = 0;
}

bool Destructible_LabelListed(const int* list, int count, int label)
{
    for (int i = 0; i < count; ++i)
    {
        if (list[i] == label)
            return true;
    }
    return false;
}

// Appends a label once; false when it was listed already, or is 0 (never disabled, so it takes no
// entry). A full list keeps its ten: the eleventh is refused with a warning, so no piece of it is hidden.
bool Destructible_ListLabel(int* list, int& count, int label)
{
    if (label == 0 || Destructible_LabelListed(list, count, label))
        return false;
    if (count >= DESTRUCTIBLE_MAX_DISABLED_LABELS)
    {
        Com_PrintWarning(CON_CHANNEL_FX, "destructible piece label %i not disabled: %i labels are already\n",
                         label, DESTRUCTIBLE_MAX_DISABLED_LABELS);
        return false;
    }
    list[count++] = label;
    return true;
}

int Destructible_PieceHealthFull(const DestructibleDef* ddef, int piece)
{
    return ddef->pieces[piece].health;
}
} // namespace

void Destructible_StaticInit()
{
    // A second call must not allocate again: indices and entity pointers refer to the tables
    // already in use.
    if (s_destructibles)
        return;
    s_destructibles = Destructible_AllocTable("s_destructibles");
    s_cgDestructibles = Destructible_AllocTable("s_cgDestructibles");
    s_numDestructibles = 0;
    s_cgNumDestructibles = 0;
}

// ---- stages -------------------------------------------------------------------------------------------

int Destructible_GetStage(const DestructibleDef* ddef, int piece, int health)
{
    // Stages are tried from the highest threshold down, and the first one the health reaches wins.
    // With full health 100 and thresholds 0.75, 0.3 and 0, health 80 gives stage 0, 50 gives stage
    // 1 and 10 gives stage 2.
    const DestructiblePiece& p = ddef->pieces[piece];
    const float full = static_cast<float>(p.health);
    for (int j = 0; j < DESTRUCTIBLE_MAX_STAGES; ++j)
    {
        const DestructibleModel& stage = p.dmodels[j];
        // Reaching the threshold of a slot without a model means the piece has nothing to show,
        // hence -1.
        if (static_cast<float>(health) >= full * stage.breakHealth)
            return stage.model ? j : -1;
        // The health is below every modelled stage. Piece 0 is the base the others hang on, so it
        // keeps its last model (j - 1), while any other piece disappears. With three modelled
        // stages and health -1, piece 0 gives 2 and piece 4 gives -1.
        if (!stage.model)
            return piece == 0 ? j - 1 : -1;
    }
    return -1;
}

int Destructible_GetNumModelsForPiece(const DestructibleDef* ddef, int piece)
{
    const DestructiblePiece& p = ddef->pieces[piece];
    for (int j = 0; j < DESTRUCTIBLE_MAX_STAGES; ++j)
    {
        // Stages are packed from slot 0, so the index of the first empty slot is also the count.
        if (!p.dmodels[j].model)
            return j;
    }
    return DESTRUCTIBLE_MAX_STAGES;
}

bool Destructible_IsExplosiveDamage(int mod)
{
    return mod == MOD_GRENADE_SPLASH || mod == MOD_PROJECTILE_SPLASH || mod == MOD_EXPLOSIVE;
}

bool Destructible_HealthAfterDamage(const DestructibleDef* ddef, int piece, int health, int damage, int mod,
                                    int* newHealth)
{
    const DestructiblePiece& p = ddef->pieces[piece];
    // Clamped before it is narrowed: a large blow wrapped through 16 bits would heal the piece.
    int next = health - damage;
    // One value, -1, stands for every overkill, and it fits the record's 16-bit health.
    if (next < -1)
        next = -1;
    // Negative damage raises health, so the upper end needs a bound as well.
    if (next > INT16_MAX)
        next = INT16_MAX;
    if (!Destructible_IsExplosiveDamage(mod))
    {
        const int prevStage = Destructible_GetStage(ddef, piece, health);
        // A piece already resting on a flagged stage ignores the blow. newHealth is not written,
        // so callers must look at the result before using it.
        if (prevStage >= 0 && (p.dmodels[prevStage].flags & DESTRUCTIBLE_STAGE_EXPLOSIVE_ONLY))
            return false;
        // Only a fall that ends on a stage is held: a piece knocked off altogether, or already off, has no
        // stage to come back to.
        const int nextStage = Destructible_GetStage(ddef, piece, next);
        // Each stage entered by the fall is checked, not just the last, so a heavy blow can't jump
        // over a flagged one. Take full health 100 and thresholds 0.75, 0.5 (flagged) and 0: 80
        // damage from 100 would leave 20 on stage 2, but stage 1 stops it at 51.
        for (int j = prevStage + 1; j <= nextStage; ++j)
        {
            const DestructibleModel& held = p.dmodels[j];
            if (!(held.flags & DESTRUCTIBLE_STAGE_EXPLOSIVE_ONLY))
                continue;
            // The cast drops the fraction, so the added one keeps the result at or above the
            // threshold: 33.3 becomes 34, which still selects the held stage, where 33 would fall
            // through it.
            next = static_cast<int>(static_cast<float>(p.health) * held.breakHealth) + 1;
            if (next > INT16_MAX)
                next = INT16_MAX;
            break;
        }
    }
    *newHealth = next;
    return true;
}

int Destructible_GetPieceIndexForLabel(const DestructibleDef* ddef, unsigned short label)
{
    // With duplicate labels the lowest piece index wins. Label 0 matches the first piece that has
    // no label, so callers wanting a real label must rule out 0 beforehand.
    for (int i = 0; i < ddef->numPieces; ++i)
    {
        if (ddef->pieces[i].enableLabel == label)
            return i;
    }
    return -1;
}

bool hasLabel(const DestructibleDef* ddef, int label)
{
    // Piece labels are 16 bits wide, so only the low 16 bits of the argument are compared.
    return Destructible_GetPieceIndexForLabel(ddef, static_cast<unsigned short>(label)) != -1;
}

// ---- the server table ---------------------------------------------------------------------------------

Destructible* Destructible_GetFreeDestructible()
{
    Destructible_EnsureTables();
    for (int i = 0; i < DESTRUCTIBLE_TABLE_SIZE; ++i)
    {
        // The record returned still carries the free entNum. The caller must set entNum before
        // asking for another, or the same slot is handed out twice while the count rises by two;
        // DestructibleUpdate does so.
        Destructible& d = s_destructibles[i];
        if (d.entNum != DESTRUCTIBLE_FREE_ENTNUM)
            continue;
        ++s_numDestructibles;
        Blackbox_HighWaterMark(HWM_DESTRUCTIBLES, s_numDestructibles);
        d.oldestBurnTime = 0;
        d.destructiblePoseID = 0;
        return &d;
    }
    Com_Error(ERR_DROP, "\x15Ran out of destructibles Max is %d", DESTRUCTIBLE_TABLE_SIZE);
    return nullptr;
}

void Destructible_FreeDestructible(Destructible* destructible)
{
    // The count drops unconditionally, so a record must be freed exactly once and must not be
    // null.
    --s_numDestructibles;
    Destructible_ReleaseRecord(*destructible);
}

int Destructible_GetDestructibleIndex(const Destructible* destructible)
{
    if (!destructible)
        return 0;
    // The first record gives 1 and the last 256, which leaves 0 to mean no record.
    return static_cast<uint16_t>(destructible - s_destructibles + 1);
}

Destructible* Destructible_GetDestructibleByIndex(int index)
{
    Destructible_EnsureTables();
    // Undoes the numbering above: 1 gives the first slot. Number 0 would point before the table,
    // so callers must rule it out.
    return &s_destructibles[index - 1];
}

Destructible* Destructible_ServerTable()
{
    Destructible_EnsureTables();
    return s_destructibles;
}

int& Destructible_ServerCount()
{
    // Handed out by reference, so code that fills the table directly can bring the count into
    // line.
    return s_numDestructibles;
}

// ---- the client table ---------------------------------------------------------------------------------

Destructible* CG_GetFreeDestructible(int localClientNum, int entNum)
{
    Destructible_EnsureTables();
    Destructible* taken = nullptr;
    // The entity's existing record is looked for first, by client and entity number together,
    // since two local clients can each hold a record for the same entity. Finding one leaves the
    // count alone.
    for (int i = 0; i < DESTRUCTIBLE_TABLE_SIZE && !taken; ++i)
    {
        Destructible& d = s_cgDestructibles[i];
        if (d.clientNum == localClientNum && d.entNum == entNum)
            taken = &d;
    }
    // Reached with nothing taken only when the entity has no record yet; the first free slot is
    // then claimed and counted.
    for (int i = 0; i < DESTRUCTIBLE_TABLE_SIZE && !taken; ++i)
    {
        Destructible& d = s_cgDestructibles[i];
        if (d.entNum != DESTRUCTIBLE_FREE_ENTNUM)
            continue;
        ++s_cgNumDestructibles;
        Blackbox_HighWaterMark(HWM_CG_DESTRUCTIBLES, s_cgNumDestructibles);
        taken = &d;
    }
    if (!taken)
    {
        Com_Error(ERR_DROP, "\x15Ran out of cg destructibles");
        return nullptr;
    }
    // The record is the entity's from here on, so the next ask finds it again.
    taken->entNum = entNum;
    taken->clientNum = static_cast<uint8_t>(localClientNum);
    // These two are reset for a record found again as well as for a new one; its definition, flags
    // and piece health are kept.
    taken->oldestBurnTime = 0;
    taken->destructiblePoseID = 0;
    return taken;
}

void CG_FreeDestructible(Destructible* destructible)
{
    --s_cgNumDestructibles;
    Destructible_ReleaseRecord(*destructible);
    // The shared release leaves clientNum as it was, so the client side clears it here.
    destructible->clientNum = 0;
}

int CG_GetDestructibleIndex(const Destructible* destructible)
{
    if (!destructible)
        return 0;
    return static_cast<uint16_t>(destructible - s_cgDestructibles + 1);
}

Destructible* CG_GetDestructibleByIndex(int index)
{
    Destructible_EnsureTables();
    return &s_cgDestructibles[index - 1];
}

Destructible* CG_DestructibleClientTable()
{
    Destructible_EnsureTables();
    return s_cgDestructibles;
}

int& CG_DestructibleClientCount()
{
    return s_cgNumDestructibles;
}

centity_s* CG_DestructibleEntity(const Destructible& destructible)
{
    const int lc = destructible.clientNum;
    const int entNum = destructible.entNum;
    // Both numbers are used as array indices below, so they are checked first. The free marker
    // 1023 passes this test and would give an ordinary entity slot, so callers skip free records
    // themselves.
    if (lc >= CG_MAX_LOCAL_CLIENTS || entNum < 0)
        return nullptr;
    if (entNum < DESTRUCTIBLE_CLIENT_ONLY_FIRST)
        return cg_entitiesArray[lc] ? &cg_entitiesArray[lc][entNum] : nullptr;
    // Client-only entities are numbered from 1024, so record number 1030 is fake entity 6.
    const int fake = entNum - DESTRUCTIBLE_CLIENT_ONLY_FIRST;
    if (fake >= CG_MAX_FAKE_ENTITIES || !cg_fakeEntitiesArray)
        return nullptr;
    return &cg_fakeEntitiesArray[lc][fake].cent;
}

// ---- definitions and accessors ------------------------------------------------------------------------

DestructibleDef* DestructibleDefPrecache(const char* name)
{
    // An empty name gives null without asking the database; DestructibleUpdate then leaves the
    // model list as it came.
    if (!name || !*name)
        return nullptr;
    return DB_FindXAssetHeader(ASSET_TYPE_DESTRUCTIBLEDEF, name, true, -1).destructibleDef;
}

const DestructibleDef* Destructible_GetDDef(const Destructible* destructible)
{
    return destructible->ddef;
}

int Destructible_GetPieceCount(const Destructible* destructible)
{
    return destructible->ddef->numPieces;
}

bool Destructible_XDollActive(const Destructible* destructible)
{
    return (destructible->flags & DESTRUCTIBLE_XDOLL_ACTIVE) != 0;
}

int Destructible_GetXDollHandle(const Destructible* destructible, int piece)
{
    return destructible->xdollHandles[piece];
}

bool CG_DestructibleIsClientOnly(const Destructible* destructible)
{
    return destructible->ddef->clientOnly != 0;
}

rigid_body* Destructible_GetRigidBody(int, int, int)
{
    // The arguments are ignored: whichever piece is asked for, the answer is the environment's
    // body.
    return phys_sys::get_environment_rigid_body();
}

int Destructible_GetModelIndex(int localClientNum, int entNum, unsigned boneHash)
{
    if (!boneHash)
        return 0;
    const DObj_s* obj = Com_GetClientDObj(entNum, localClientNum);
    if (!obj)
        return 0;
    const int numModels = DObjGetNumModels(obj);
    // The search starts at model 1 because 0 is the base model and also the answer when no bone,
    // object or match is found.
    for (int m = 1; m < numModels; ++m)
    {
        uint8_t bone = 0;
        if (XModelGetBoneIndex(DObjGetModel(obj, m), static_cast<uint16_t>(boneHash), 0, &bone))
            return m;
    }
    return 0;
}

// ---- piece from a hit model ---------------------------------------------------------------------------

namespace
{
bool Destructible_PieceFromDrawnIndex(const DestructibleDef* ddef, const Destructible* d, int p,
                                      unsigned char* piece)
{
    // Pieces without a stage are left out of the model list, so the drawn index falls behind the
    // piece index by one for each of them. With piece 1 gone, drawn index 1 becomes 2 at i = 1 and
    // matches at i = 2, so the hit was on piece 2. The bump must come before the comparison, or
    // the walk could stop on an undrawn piece.
    for (int i = 1; i < ddef->numPieces; ++i)
    {
        // Without a record no damage is known, so the definition's full health decides what is
        // drawn.
        if (Destructible_GetStage(ddef, i, d ? d->pieceHealth[i] : ddef->pieces[i].health) < 0)
            ++p;
        if (i == p)
            break;
    }
    // An index that runs past the last piece gives false and piece 0.
    if (p >= 0 && p < ddef->numPieces)
    {
        *piece = static_cast<unsigned char>(p);
        return true;
    }
    *piece = 0;
    return false;
}
} // namespace

bool Destructible_GetPieceIndexFromPartAndModelIndex(gentity_s* ent, DestructibleDef* ddef, int modelIndex,
                                                     unsigned, unsigned char* piece)
{
    if (modelIndex == 0)
    {
        *piece = 0;
        return true;
    }
    // Attached models sit between the base model and the pieces in the server's list. With two
    // attachments, model index 3 is drawn piece index 1. The count stops at the first empty name.
    int attached = 0;
    while (attached < MAX_ENTITY_ATTACHMENTS && ent->attachModelNames[attached])
        ++attached;
    return Destructible_PieceFromDrawnIndex(ddef, ent->destructible, modelIndex - attached, piece);
}

bool CG_Destructible_GetPieceIndexFromPartAndModelIndex(centity_s* ent, DestructibleDef* ddef, int modelIndex,
                                                        unsigned, unsigned char* piece)
{
    if (modelIndex == 0)
    {
        *piece = 0;
        return true;
    }
    // No attachments are subtracted here, unlike on the server: the client's index goes into the
    // walk as it is.
    return Destructible_PieceFromDrawnIndex(ddef, ent->destructible, modelIndex, piece);
}

// ---- disabled labels ----------------------------------------------------------------------------------

void DisableDestructiblePiece(int label)
{
    // A label that is already listed, is 0, or finds the list full stops here, so no entity is
    // rebuilt for it.
    if (!Destructible_ListLabel(g_disabledLabels, g_numDisabledLables, label))
        return;
    Destructible_EnsureTables();
    for (int i = 0; i < DESTRUCTIBLE_TABLE_SIZE; ++i)
    {
        Destructible& d = s_destructibles[i];
        // The order matters: the free marker is tested before entNum is used as an index, and the
        // definition before hasLabel reads through it.
        if (d.entNum == DESTRUCTIBLE_FREE_ENTNUM || !d.ddef || !hasLabel(d.ddef, label))
            continue;
        G_DObjUpdate(&g_entities[d.entNum]);
    }
}

void EnableAllDestructiblePieces()
{
    // Emptying the list rebuilds no entity and restores no health. A piece that DestructibleUpdate
    // has set to -1 stays gone, because health is refilled only on a record's first pass.
    g_numDisabledLables = 0;
}

bool IsDestructiblePieceDisabled(int label)
{
    return label != 0 && Destructible_LabelListed(g_disabledLabels, g_numDisabledLables, label);
}

void CG_DisableDestructiblePiece(int label)
{
    if (!Destructible_ListLabel(cg_disabledLabels, cg_numDisabledLables, label))
        return;
    Destructible_EnsureTables();
    for (int i = 0; i < DESTRUCTIBLE_TABLE_SIZE; ++i)
    {
        Destructible& d = s_cgDestructibles[i];
        if (d.entNum == DESTRUCTIBLE_FREE_ENTNUM || !d.ddef || !hasLabel(d.ddef, label))
            continue;
        // A record whose number leads to no client entity is passed over.
        if (centity_s* cent = CG_DestructibleEntity(d))
            CG_DestructibleUpdateDObj(cent);
    }
}

void CG_EnableAllDestructiblePieces()
{
    cg_numDisabledLables = 0;
}

bool CG_IsDestructiblePieceDisabled(int label)
{
    return label != 0 && Destructible_LabelListed(cg_disabledLabels, cg_numDisabledLables, label);
}

// ---- the server's model list --------------------------------------------------------------------------

unsigned DestructibleUpdate(gentity_s* ent, DObjModel_s* models, unsigned numModels)
{
    // Other entities go through with their list and count unchanged.
    if (!(ent->s.lerp.eFlags & EF_DESTRUCTIBLE_ENTITY))
        return numModels;
    Destructible* d = ent->destructible;
    DestructibleDef* ddef = d ? d->ddef : nullptr;
    if (!ddef)
    {
        char name[1024];
        // The entity carries only a number; the definition's name is in the configstring at that
        // offset. Once the record holds the definition, later calls skip this lookup.
        SV_GetConfigstring(CS_DESTRUCTIBLES + ent->s.un1.destructibleid, name, sizeof(name));
        ddef = DestructibleDefPrecache(name);
        if (d)
            d->ddef = ddef;
    }
    if (!ddef)
        return numModels;
    if (!d)
    {
        d = Destructible_GetFreeDestructible();
        d->ddef = ddef;
        ent->destructible = d;
        // The entity's own health starts as the full health of piece 0, its base.
        ent->health = ddef->numPieces > 0 ? Destructible_PieceHealthFull(ddef, 0) : 0;
    }
    // This takes a new record out of the free state, so it has to happen before any other record
    // is asked for.
    d->entNum = ent->s.number;

    const bool first = !(d->flags & DESTRUCTIBLE_INITIALISED);
    // The record's arrays hold 32 pieces, so a larger count is cut to that.
    const int numPieces =
        ddef->numPieces < DESTRUCTIBLE_MAX_PIECES ? ddef->numPieces : DESTRUCTIBLE_MAX_PIECES;
    for (int i = 0; i < numPieces; ++i)
    {
        const DestructiblePiece& piece = ddef->pieces[i];
        // Later passes keep the health and burning that damage has left behind.
        if (first)
        {
            d->pieceHealth[i] = static_cast<int16_t>(piece.health);
            d->burnData[i] = {};
        }
        if (IsDestructiblePieceDisabled(piece.enableLabel))
        {
            // Stored rather than merely skipped, so the piece stays off even after the label list
            // is emptied.
            d->pieceHealth[i] = -1;
            continue;
        }
        const int stage = Destructible_GetStage(ddef, i, d->pieceHealth[i]);
        if (stage < 0)
            continue;
        const DestructibleModel& dmodel = piece.dmodels[stage];
        // Piece 0 replaces the base model in slot 0 instead of adding an entry. If it has no stage
        // or is disabled, the caller's model stays there.
        if (i == 0)
        {
            models[0].model = dmodel.model;
            if (level.initializing)
                G_SetModel(ent, dmodel.model->name);
            // Only the first pass sets the loop sound, so later rebuilds leave the entity's sound
            // as it is.
            if (first && dmodel.loopSound)
            {
                ent->s.loopSound.soundAlias = G_SoundAliasIndexPermanent(dmodel.loopSound);
                ent->s.loopSound.fadeTime = 1000;
            }
            continue;
        }
        // The entity's animated model holds at most 32 models; pieces past that are not drawn rather
        // than written beyond the caller's list.
        if (numModels >= DOBJ_MAX_MODELS)
        {
            Com_PrintWarning(CON_CHANNEL_FX, "destructible '%s': piece %i has no room in the model list\n",
                             ddef->name, i);
            continue;
        }
        DObjModel_s& added = models[numModels++];
        added.model = dmodel.model;
        // A piece without an attach bone hangs on the base model's first bone, or on 0 if that has
        // none. Piece 0 is handled first, so slot 0 already holds the current base model.
        added.boneName = piece.attachBone
                             ? piece.attachBoneHash
                             : (models[0].model && models[0].model->numBones ? models[0].model->boneNames[0]
                                                                             : static_cast<uint16_t>(0));
        added.ignoreCollision = false;
    }
    ent->takedamage = 1;
    // From here on a rebuild takes health from the record, not from the definition.
    d->flags |= DESTRUCTIBLE_INITIALISED;
    return numModels;
}
