// The stored layout of destructible definitions (their pieces and damage stages) and of constraint sets,
// and the loader's checks on what the damage, the stages and the articulated bodies take on trust: piece
// and constraint counts against their arrays, a piece's health against its 16-bit record, parents inside
// the definition and never passing damage round in a ring, shares that never grow it, bounded scales and
// thresholds, and constraint kinds, ends, time-outs and numbers the physics can take.
#include "database/db_fields.h"

#include "collision/cm_physconstraint.h"
#include "database/db_local.h"
#include "game_physics/destructible.h"

#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <iterator>

#define DD_FIELD(T, member, kind_, so, count_, type_, flags_, rule_, asset_)                                 \
    DBField                                                                                                  \
    {                                                                                                        \
#member, kind_, so, (uint16_t)offsetof(T, member), count_, type_, flags_, -1, rule_, asset_          \
    }
#define D_INT8(T, member, so) DD_FIELD(T, member, DBF_INT8, so, 1, nullptr, 0, {}, 0)
#define D_INT32(T, member, so) DD_FIELD(T, member, DBF_INT32, so, 1, nullptr, 0, {}, 0)
#define D_STRING(T, member, so) DD_FIELD(T, member, DBF_STRING, so, 1, nullptr, 0, {}, 0)
#define D_SCRSTR(T, member, so) DD_FIELD(T, member, DBF_SCRIPT_STRING, so, 1, nullptr, 0, {}, 0)
#define D_ASSET(T, member, so, n, assetType_)                                                                \
    DD_FIELD(T, member, DBF_ASSET, so, n, nullptr, 0, {}, assetType_)
#define D_EMBED(T, member, so, n, type_) DD_FIELD(T, member, DBF_EMBED, so, n, &type_, 0, {}, 0)

namespace
{
// Scales multiply damage that is then cut to an integer, and thresholds multiply a piece's full health:
// past this the products leave what an integer holds.
constexpr float DB_DESTRUCTIBLE_FACTOR_LIMIT = 1000.0f;
// A share passes part of a piece's damage to each child, and on down its children's children: above 1
// the damage would grow at every step of a chain of 32 pieces.
constexpr float DB_DESTRUCTIBLE_SHARE_LIMIT = 1.0f;
// A piece's health lives in a 16-bit signed slot of the record.
constexpr int DB_DESTRUCTIBLE_MAX_HEALTH = INT16_MAX;
// A constraint's time-out is counted in milliseconds in a 32-bit timer.
constexpr int DB_CONSTRAINT_MAX_TIMEOUT = INT_MAX / 1000;

[[noreturn]] __attribute__((format(printf, 3, 4))) void
DB_RefuseDestructibleField(const char* kind, const char* name, const char* format, ...)
{
    char field[96];
    va_list args;
    va_start(args, format);
    vsnprintf(field, sizeof(field), format, args);
    va_end(args);
    DB_RefuseAssetField(kind, name ? name : "", field);
}

bool DB_FactorInRange(float v, float limit = DB_DESTRUCTIBLE_FACTOR_LIMIT)
{
    return std::fabs(v) <= limit; // false for NaN as well
}

const DBField s_destructibleModelFields[] = {
    D_ASSET(DestructibleModel, model, 0, 1, ASSET_TYPE_XMODEL),
    D_INT32(DestructibleModel, breakHealth, 4),
    D_INT32(DestructibleModel, flags, 8),
    D_ASSET(DestructibleModel, breakEffect, 12, 1, ASSET_TYPE_FX),
    D_ASSET(DestructibleModel, breakSound, 16, 1, ASSET_TYPE_SOUND),
    D_STRING(DestructibleModel, breakNotify, 20),
    D_STRING(DestructibleModel, loopSound, 24),
    D_ASSET(DestructibleModel, spawnModel, 28, DESTRUCTIBLE_SPAWN_MODELS, ASSET_TYPE_XMODEL),
};
} // namespace

DBStoredType db_type_DestructibleModel = {"DestructibleModel",
                                          40,
                                          4,
                                          sizeof(DestructibleModel),
                                          alignof(DestructibleModel),
                                          s_destructibleModelFields,
                                          (uint16_t)std::size(s_destructibleModelFields),
                                          -1,
                                          0,
                                          nullptr,
                                          nullptr,
                                          nullptr};

namespace
{
// Byte 207 and bytes 246 and 247 are padding.
const DBField s_destructiblePieceFields[] = {
    D_EMBED(DestructiblePiece, dmodels, 0, DESTRUCTIBLE_MAX_STAGES, db_type_DestructibleModel),
    D_STRING(DestructiblePiece, attachBone, 200),
    D_SCRSTR(DestructiblePiece, attachBoneHash, 204),
    D_INT8(DestructiblePiece, parentPiece, 206),
    D_INT32(DestructiblePiece, parentDamagePercent, 208),
    D_INT32(DestructiblePiece, bulletDamageScale, 212),
    D_INT32(DestructiblePiece, explosiveDamageScale, 216),
    D_INT32(DestructiblePiece, entityDamageTransfer, 220),
    D_ASSET(DestructiblePiece, physConstraints, 224, 1, ASSET_TYPE_PHYSCONSTRAINTS),
    D_INT32(DestructiblePiece, health, 228),
    D_ASSET(DestructiblePiece, damageSound, 232, 1, ASSET_TYPE_SOUND),
    D_ASSET(DestructiblePiece, burnEffect, 236, 1, ASSET_TYPE_FX),
    D_ASSET(DestructiblePiece, burnSound, 240, 1, ASSET_TYPE_SOUND),
    D_SCRSTR(DestructiblePiece, enableLabel, 244),
};
} // namespace

DBStoredType db_type_DestructiblePiece = {"DestructiblePiece",
                                          248,
                                          4,
                                          sizeof(DestructiblePiece),
                                          alignof(DestructiblePiece),
                                          s_destructiblePieceFields,
                                          (uint16_t)std::size(s_destructiblePieceFields),
                                          -1,
                                          0,
                                          nullptr,
                                          nullptr,
                                          nullptr};

namespace
{
const DBField s_destructibleDefFields[] = {
    D_STRING(DestructibleDef, name, 0),
    D_ASSET(DestructibleDef, baseModel, 4, 1, ASSET_TYPE_XMODEL),
    D_INT32(DestructibleDef, numPieces, 8),
    DD_FIELD(DestructibleDef, pieces, DBF_PTR, 12, 1, &db_type_DestructiblePiece, DBF_OWNED,
             (DBCountRule{0, (int16_t)offsetof(DestructibleDef, numPieces), -1, 0, 0, 0}), 0),
    D_INT32(DestructibleDef, clientOnly, 16),
};

// The piece count as the file stored it. A count outside the per-piece arrays is refused once the
// definition's name is known; until then the walk reads no pieces for it. Definitions hold no
// definitions, so one slot serves the load.
int s_storedNumPieces;

void DB_DestructibleDefRead(uint8_t* native)
{
    DestructibleDef* def = reinterpret_cast<DestructibleDef*>(native);
    s_storedNumPieces = def->numPieces;
    if (def->numPieces < 0 || def->numPieces > DESTRUCTIBLE_MAX_PIECES)
        def->numPieces = 0;
}

// Whether damage given to the piece can come back to it through its children: a ring of parents in
// which every share passes something on (a zero share ends what is passed).
bool DB_PieceInDamageRing(const DestructibleDef* def, int piece)
{
    int at = piece;
    for (int step = 0; step < def->numPieces; ++step)
    {
        const DestructiblePiece& p = def->pieces[at];
        if (p.parentDamagePercent == 0.0f)
            return false;
        at = p.parentPiece;
        if (at == piece)
            return true;
    }
    return false;
}

void DB_DestructibleDefLoaded(uint8_t* native)
{
    const DestructibleDef* def = reinterpret_cast<const DestructibleDef*>(native);
    const char* kind = "destructible definition";
    if (s_storedNumPieces < 0 || s_storedNumPieces > DESTRUCTIBLE_MAX_PIECES)
        DB_RefuseDestructibleField(kind, def->name, "numPieces");
    if (def->numPieces && !def->pieces)
        DB_RefuseDestructibleField(kind, def->name, "pieces");
    for (int i = 0; i < def->numPieces; ++i)
    {
        const DestructiblePiece& p = def->pieces[i];
        if (p.health < 0 || p.health > DB_DESTRUCTIBLE_MAX_HEALTH)
            DB_RefuseDestructibleField(kind, def->name, "pieces[%d].health", i);
        if (p.parentPiece >= def->numPieces)
            DB_RefuseDestructibleField(kind, def->name, "pieces[%d].parentPiece", i);
        const struct
        {
            float value;
            float limit;
            const char* field;
        } factors[] = {
            {p.parentDamagePercent, DB_DESTRUCTIBLE_SHARE_LIMIT, "parentDamagePercent"},
            {p.bulletDamageScale, DB_DESTRUCTIBLE_FACTOR_LIMIT, "bulletDamageScale"},
            {p.explosiveDamageScale, DB_DESTRUCTIBLE_FACTOR_LIMIT, "explosiveDamageScale"},
            {p.entityDamageTransfer, DB_DESTRUCTIBLE_FACTOR_LIMIT, "entityDamageTransfer"},
        };
        for (const auto& f : factors)
            if (!DB_FactorInRange(f.value, f.limit))
                DB_RefuseDestructibleField(kind, def->name, "pieces[%d].%s", i, f.field);
        for (int j = 0; j < DESTRUCTIBLE_MAX_STAGES; ++j)
            if (!DB_FactorInRange(p.dmodels[j].breakHealth))
                DB_RefuseDestructibleField(kind, def->name, "pieces[%d].dmodels[%d].breakHealth", i, j);
    }
    for (int i = 0; i < def->numPieces; ++i)
        if (DB_PieceInDamageRing(def, i))
            DB_RefuseDestructibleField(kind, def->name, "pieces[%d].parentPiece", i);
}

const DBField s_physConstraintsFields[] = {
    D_STRING(PhysConstraints, name, 0),
    D_INT32(PhysConstraints, count, 4),
    D_EMBED(PhysConstraints, data, 8, PHYS_CONSTRAINTS_MAX, db_type_PhysConstraint),
};

// An enumeration's field as the file stored it: until checked it may hold a value the type has not.
template <typename E> int DB_StoredEnum(const E& field)
{
    static_assert(sizeof(E) == sizeof(int));
    int value;
    memcpy(&value, &field, sizeof(value));
    return value;
}

bool DB_ConstraintTypeKnown(int type)
{
    switch (type)
    {
    case CONSTRAINT_NONE:
    case CONSTRAINT_POINT:
    case CONSTRAINT_DISTANCE:
    case CONSTRAINT_HINGE:
    case CONSTRAINT_ACTUATOR:
    case CONSTRAINT_FAKE_SHAKE:
    case CONSTRAINT_LAUNCH:
    case CONSTRAINT_ROPE:
        return true;
    default:
        return false;
    }
}

bool DB_AttachTypeKnown(int type)
{
    return type >= ATTACH_POINT_WORLD && type <= ATTACH_POINT_BONE;
}

void DB_PhysConstraintsLoaded(uint8_t* native)
{
    const PhysConstraints* set = reinterpret_cast<const PhysConstraints*>(native);
    const char* kind = "physics constraints";
    if (set->count > PHYS_CONSTRAINTS_MAX)
        DB_RefuseDestructibleField(kind, set->name, "count");
    for (unsigned i = 0; i < set->count; ++i)
    {
        const PhysConstraint& c = set->data[i];
        if (!DB_ConstraintTypeKnown(DB_StoredEnum(c.type)))
            DB_RefuseDestructibleField(kind, set->name, "data[%u].type", i);
        if (!DB_AttachTypeKnown(DB_StoredEnum(c.attach_point_type1)) ||
            !DB_AttachTypeKnown(DB_StoredEnum(c.attach_point_type2)))
            DB_RefuseDestructibleField(kind, set->name, "data[%u].attach_point_type", i);
        if (c.timeout < 0 || c.timeout > DB_CONSTRAINT_MAX_TIMEOUT)
            DB_RefuseDestructibleField(kind, set->name, "data[%u].timeout", i);
        const struct
        {
            const float* values;
            int count;
            const char* field;
        } numbers[] = {
            {c.offset, 3, "offset"},
            {c.pos, 3, "pos"},
            {c.pos2, 3, "pos2"},
            {c.dir, 3, "dir"},
            {&c.distance, 1, "distance"},
            {&c.damp, 1, "damp"},
            {&c.power, 1, "power"},
            {c.scale, 3, "scale"},
            {&c.spin_scale, 1, "spin_scale"},
            {&c.minAngle, 1, "minAngle"},
            {&c.maxAngle, 1, "maxAngle"},
        };
        for (const auto& n : numbers)
            for (int k = 0; k < n.count; ++k)
                if (!std::isfinite(n.values[k]))
                    DB_RefuseDestructibleField(kind, set->name, "data[%u].%s", i, n.field);
    }
}
} // namespace

DBStoredType db_type_DestructibleDef = {"DestructibleDef",
                                        20,
                                        4,
                                        sizeof(DestructibleDef),
                                        alignof(DestructibleDef),
                                        s_destructibleDefFields,
                                        (uint16_t)std::size(s_destructibleDefFields),
                                        XFILE_BLOCK_VIRTUAL,
                                        0,
                                        DB_DestructibleDefRead,
                                        DB_DestructibleDefLoaded,
                                        nullptr};

DBStoredType db_type_PhysConstraints = {"PhysConstraints",
                                        2440,
                                        4,
                                        sizeof(PhysConstraints),
                                        alignof(PhysConstraints),
                                        s_physConstraintsFields,
                                        (uint16_t)std::size(s_physConstraintsFields),
                                        XFILE_BLOCK_VIRTUAL,
                                        0,
                                        nullptr,
                                        DB_PhysConstraintsLoaded,
                                        nullptr};

namespace
{
DBStoredType* const s_destructibleTypes[] = {
    &db_type_PhysConstraints,
    &db_type_DestructibleModel,
    &db_type_DestructiblePiece,
    &db_type_DestructibleDef,
};
} // namespace

DBStoredType* const* DB_DestructibleStoredTypes(int* count)
{
    *count = (int)std::size(s_destructibleTypes);
    return s_destructibleTypes;
}
