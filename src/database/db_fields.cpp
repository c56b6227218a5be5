// The field tables of the stored record types, and their check against the stored sizes.
#include "database/db_fields.h"

#include "ai/ai_path.h"
#include "anim/xanim_parts.h"
#include "anim/xmodel.h"
#include "anim/xmodel_trace.h"
#include "bgame/bg_weapons_def.h"
#include "collision/cm_db.h"
#include "collision/cm_physconstraint.h"
#include "collision/cm_types.h"
#include "core/com_config.h"
#include "core/kx_base.h"

#include "database/db_gfx.h"
#include "database/db_local.h"
#include "effects/fx_dynent.h"
#include "effects/fx_flame.h"
#include "platform/sys_services.h"
#include "render/r_db.h"
#include "render/r_font.h"
#include "render/r_water_sim.h"
#include "render/r_xsurface.h"
#include "render_back/rb_db.h"
#include "sound/snd_data.h"
#include "sound/snd_play.h"
#include "sound/snd_sound_file.h"
#include "vrx/vrx_vtx.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>

// Field-table rows. T is the native record; so the stored offset.
#define DB_FIELD(T, member, kind_, so, count_, type_, flags_, push_, rule_, asset_)                          \
    DBField                                                                                                  \
    {                                                                                                        \
#member, kind_, so, (uint16_t)offsetof(T, member), count_, type_, flags_, push_, rule_, asset_       \
    }
// A 32-bit word of any meaning takes this row: floats and enumerations use it as well as integers,
// since the conversion only puts the four big-endian bytes into native order and never interprets
// them. PhysPreset's mass, a float, is one example.
#define F_INT32(T, member, so) DB_FIELD(T, member, DBF_INT32, so, 1, nullptr, 0, -1, DBCountRule(), 0)
// The n words are swapped one by one and written one after another from the member on. The run may
// therefore start at one member and go on over its neighbours, as the four words from
// waterHeader.minx do; such members must be 32 bits wide and adjacent in the native record.
#define F_INT32N(T, member, so, n) DB_FIELD(T, member, DBF_INT32, so, n, nullptr, 0, -1, DBCountRule(), 0)
// A string takes 4 bytes in the file and a whole pointer natively. Conversion leaves only the
// stored code in the pointer slot, so a type with such a row is marked DBT_WALK and its string is
// not usable until the walk has replaced the code.
#define F_STRING(T, member, so) DB_FIELD(T, member, DBF_STRING, so, 1, nullptr, 0, -1, DBCountRule(), 0)
// The embedded type is given by name and the macro takes its address. Its record is converted in
// place by recursion, and its flags feed the flags of the type that embeds it, so it has to be
// checked before that type.
#define F_EMBED(T, member, so, type_) DB_FIELD(T, member, DBF_EMBED, so, 1, &type_, 0, -1, DBCountRule(), 0)
// An owned pointer's records follow in the stream instead of being named by a reference. How many
// follow comes from the rule, which DB_FieldCount evaluates on the native record; type_ is passed
// by name here, while F_SHARED below takes an address.
#define F_OWNED(T, member, so, type_, rule_)                                                                 \
    DB_FIELD(T, member, DBF_PTR, so, 1, &type_, DBF_OWNED, -1, rule_, 0)
// Holds n consecutive references to assets of one type. Each slot is 4 bytes stored and one
// pointer natively, so an array of 16 takes 64 stored bytes and sizeof(void*) times 16 in the
// native record.
#define F_ASSETN(T, member, so, n, assetType_)                                                               \
    DB_FIELD(T, member, DBF_ASSET, so, n, nullptr, 0, -1, {}, assetType_)

// Count rules.
constexpr DBCountRule DB_CountRule(int32_t constant, int fieldA, int fieldB, int add)
{
    // Sizes of 0 make DB_CountValue read the count fields as signed 32-bit words, so a count below
    // zero is seen as such and refused. A field offset of -1 means there is no such field.
    return DBCountRule{constant, (int16_t)fieldA, (int16_t)fieldB, (int16_t)add, 0, 0};
}
// For counts held in narrower fields: a size of 1 or 2 makes the field read as unsigned, so a
// 16-bit count of 40000 stays 40000 instead of turning negative. The factor multiplies the result,
// and a factor of 0 counts as 1.
constexpr DBCountRule DB_CountRuleSized(int32_t factor, int fieldA, int sizeA, int fieldB, int sizeB)
{
    // The add term is 0 here; a rule that needs both a sized field and an addition has to be
    // written out in full, as CM_PROP_SLOTS does.
    return DBCountRule{factor, (int16_t)fieldA, (int16_t)fieldB, 0, (uint8_t)sizeA, (uint8_t)sizeB};
}
// With no field named, DB_FieldCount returns the constant as it is. Only in this form does a
// constant of 0 mean no elements; beside a field it means a factor of 1.
#define COUNT_CONST(n) DB_CountRule(n, -1, -1, 0)
// Reads a 32-bit count, so the member must really be 32 bits wide: a narrower one would bring its
// neighbour's bytes into the count. Narrow fields go through COUNT_UFIELD, which takes the size
// from the member itself.
#define COUNT_FIELD(T, a, add_) DB_CountRule(0, offsetof(T, a), -1, add_)
// Both members are read as signed 32-bit words and each is tested for a negative value before they
// are multiplied, so two negative counts cannot pass as a positive product.
#define COUNT_PRODUCT(T, a, b) DB_CountRule(0, offsetof(T, a), offsetof(T, b), 0)
// factor x an unsigned count field of its own size.
#define COUNT_UFIELD(T, a, factor) DB_CountRuleSized(factor, offsetof(T, a), sizeof(T::a), -1, 0)

// Describes a record without hooks or union. The stored size is written by hand while the native
// size comes from the compiler, so the two may differ where pointers are wider; the flags start at
// 0 and are worked out by DB_CheckStoredType.
#define DB_TYPE(name_, storedSize_, storedAlign_, T, fields_, push_)                                         \
    DBStoredType                                                                                             \
    {                                                                                                        \
        name_, storedSize_, storedAlign_, sizeof(T), alignof(T), fields_, (uint16_t)std::size(fields_),      \
            push_, 0, nullptr, nullptr, nullptr                                                              \
    }
// The same as DB_TYPE for elements that have no native record of their own: the native size and
// alignment are given outright, and the type never names a stream block.
#define DB_LEAF(name_, storedSize_, storedAlign_, nativeSize_, nativeAlign_, fields_)                        \
    DBStoredType                                                                                             \
    {                                                                                                        \
        name_, storedSize_, storedAlign_, nativeSize_, nativeAlign_, fields_, (uint16_t)std::size(fields_),  \
            -1, 0, nullptr, nullptr, nullptr                                                                 \
    }

namespace
{
// A field row needs offsetof, which needs a struct. These one-member structs let a bare integer,
// string or pointer be described by the same tables as a record, always at offset 0.
struct OneInt
{
    int32_t value;
};
struct OneShort
{
    int16_t value;
};
struct OneString
{
    const char* value;
};
// Serves several pointer-sized elements: plain aliases, and the arrays of sound and material
// references, whose rows differ only in their kind and asset type.
struct OnePointer
{
    void* value;
};

// A bool read from a file's byte: any value but 0 is true, stored as 1 before the byte is read as a bool.
void DB_LoadedBool(uint8_t* at)
{
    *at = *at != 0;
}

// A zero-length array is not allowed in C++, and DB_CheckStoredType refuses a null table, so the
// byte types share this one blank row and give a field count of 0. Nothing reads the row.
const DBField s_noFields[1] = {};
// Used for both int and float elements, because only the order of the bytes matters to the
// conversion.
const DBField s_intFields[] = {F_INT32(OneInt, value, 0)};
const DBField s_shortFields[] = {
    DB_FIELD(OneShort, value, DBF_INT16, 0, 1, nullptr, 0, -1, DBCountRule(), 0)};
const DBField s_stringFields[] = {F_STRING(OneString, value, 0)};
// The row names no target type, so nothing here tells how to load records behind the pointer; it
// describes the 4-byte slot alone.
const DBField s_aliasFields[] = {
    DB_FIELD(OnePointer, value, DBF_PTR, 0, 1, nullptr, 0, -1, DBCountRule(), 0)};
// An element in a list of strings is a full 32-bit word here, unlike the 16-bit DBF_SCRIPT_STRING
// rows inside records. Being a plain integer row, it is swapped and does not by itself ask for a
// walk.
const DBField s_scriptStringFields[] = {F_INT32(OneInt, value, 0)};

// The header names no target type because what it points to depends on the asset type stored
// beside it; DB_GetAssetStoredType gives the layout for that type.
const DBField s_xassetFields[] = {
    F_INT32(XAsset, type, 0),
    DB_FIELD(XAsset, header, DBF_PTR, 4, 1, nullptr, 0, -1, DBCountRule(), 0),
};
} // namespace

// DB_CheckStoredType knows this type by its address and gives it DBT_STRING. A second one-byte
// type for text would not get that flag, so character data has to use this one.
DBStoredType db_type_char = {"ConstChar", 1, 1, 1, 1, s_noFields, 0, -1, 0, nullptr, nullptr, nullptr};
DBStoredType db_type_void = {"void", 1, 1, 1, 1, s_noFields, 0, -1, 0, nullptr, nullptr, nullptr};
DBStoredType db_type_raw_byte = {"raw_byte", 1, 1, 1, 1, s_noFields, 0, -1, 0, nullptr, nullptr, nullptr};
// The aligned byte types are the same single bytes as raw_byte and differ only in the alignment of
// the array's start. Their counts are therefore in bytes: 100 means 100 bytes, not 100 groups of 4
// or 32.
DBStoredType db_type_byte4 = {"byte4", 1, 4, 1, 4, s_noFields, 0, -1, 0, nullptr, nullptr, nullptr};
DBStoredType db_type_byte32 = {"byte32", 1, 32, 1, 32, s_noFields, 0, -1, 0, nullptr, nullptr, nullptr};
// Stored and native sizes are equal, yet the type does not get DBT_NO_SWAP: its one row is a
// 32-bit integer, which clears the no-swap mark.
DBStoredType db_type_int = DB_LEAF("int", 4, 4, 4, 4, s_intFields);
DBStoredType db_type_float = DB_LEAF("float", 4, 4, 4, 4, s_intFields);
DBStoredType db_type_short = DB_LEAF("short", 2, 2, 2, 2, s_shortFields);
// The native element is as large as a pointer, so an array of strings can double in size when it
// is loaded on a 64-bit host. That is the most DB_CheckStoredType allows any type to grow.
DBStoredType db_type_XString = DB_LEAF("XString", 4, 4, sizeof(void*), alignof(void*), s_stringFields);
DBStoredType db_type_alias = DB_LEAF("alias", 4, 4, sizeof(void*), alignof(void*), s_aliasFields);
DBStoredType db_type_ScriptString = DB_LEAF("ScriptString", 4, 4, 4, 4, s_scriptStringFields);
// An integer followed by a 64-bit pointer takes 16 native bytes for these 8 stored ones, which is
// exactly the limit of twice the stored size.
DBStoredType db_type_XAsset = DB_TYPE("XAsset", 8, 4, XAsset, s_xassetFields, -1);

namespace
{
// The buffer is one byte longer than len: a length of 10 loads 11 bytes and a length of 0 still
// loads one. A negative length gives a count of -1 before the 1 is added, so -1 cannot pass as an
// empty buffer.
const DBField s_rawFileFields[] = {
    F_STRING(RawFile, name, 0),
    F_INT32(RawFile, len, 4),
    F_OWNED(RawFile, buffer, 8, db_type_char, COUNT_FIELD(RawFile, len, 1)),
};

// The values are one flat array of rows times columns string slots: 4 columns and 100 rows give
// 400. Both counts come from the file, and DB_FieldCount caps a product that is too large instead
// of letting it wrap.
const DBField s_stringTableFields[] = {
    F_STRING(StringTable, name, 0),
    F_INT32(StringTable, columnCount, 4),
    F_INT32(StringTable, rowCount, 8),
    F_OWNED(StringTable, values, 12, db_type_XString, COUNT_PRODUCT(StringTable, columnCount, rowCount)),
};

// The text comes before its name in the record, and the rows keep that order because the walk
// takes the strings in the order of the table.
const DBField s_localizeEntryFields[] = {
    F_STRING(LocalizeEntry, value, 0),
    F_STRING(LocalizeEntry, name, 4),
};

// The count stands after the pointer that uses it. That works because counts are read from the
// native record, which DB_ConvertStoredRecord fills with all its fields, and not from the rows
// passed so far.
const DBField s_mapEntsFields[] = {
    F_STRING(MapEnts, name, 0),
    F_OWNED(MapEnts, entityString, 4, db_type_char, COUNT_FIELD(MapEnts, numEntityChars, 0)),
    F_INT32(MapEnts, numEntityChars, 8),
};

// Five words that PackIndex embeds at stored offset 4, where they take bytes 4 to 23; its entries
// pointer follows at 24. A change in size here moves that pointer.
const DBField s_packIndexHeaderFields[] = {
    F_INT32(PackIndexHeader, magic, 0),       F_INT32(PackIndexHeader, timestamp, 4),
    F_INT32(PackIndexHeader, count, 8),       F_INT32(PackIndexHeader, alignment, 12),
    F_INT32(PackIndexHeader, data_start, 16),
};

const DBField s_packIndexEntryFields[] = {
    F_INT32(PackIndexEntry, hash, 0),
    F_INT32(PackIndexEntry, offset, 4),
    F_INT32(PackIndexEntry, size, 8),
};
} // namespace

DBStoredType db_type_PackIndexHeader =
    DB_TYPE("PackIndexHeader", 20, 4, PackIndexHeader, s_packIndexHeaderFields, -1);
DBStoredType db_type_PackIndexEntry =
    DB_TYPE("PackIndexEntry", 12, 4, PackIndexEntry, s_packIndexEntryFields, -1);

namespace
{
// The count lies inside the embedded header, and offsetof reaches it through the nested member. It
// is valid because the embedded header is converted with the rest of the record.
const DBField s_packIndexFields[] = {
    F_STRING(PackIndex, name, 0),
    F_EMBED(PackIndex, header, 4, db_type_PackIndexHeader),
    F_OWNED(PackIndex, entries, 24, db_type_PackIndexEntry, COUNT_FIELD(PackIndex, header.count, 0)),
};

// Integers, floats and flags all go through the 32-bit row, so nothing here bounds their values.
// The mass is checked afterwards by the record's load hook.
const DBField s_physPresetFields[] = {
    F_STRING(PhysPreset, name, 0),
    F_INT32(PhysPreset, type, 4),
    F_INT32(PhysPreset, mass, 8),
    F_INT32(PhysPreset, bounce, 12),
    F_INT32(PhysPreset, friction, 16),
    F_INT32(PhysPreset, bulletForceScale, 20),
    F_INT32(PhysPreset, explosiveForceScale, 24),
    F_STRING(PhysPreset, sndAliasPrefix, 28),
    F_INT32(PhysPreset, piecesSpreadFraction, 32),
    F_INT32(PhysPreset, piecesUpwardVelocity, 36),
    F_INT32(PhysPreset, canFloat, 40),
    F_INT32(PhysPreset, gravityScale, 44),
};

// Bytes 0 to 123 leave room for 31 references and bytes 124 to 139 for 4 more. If either count
// constant grew past that, the overlap or size test in DB_CheckStoredType would stop the program
// at start-up.
const DBField s_fxImpactEntryFields[] = {
    F_ASSETN(FxImpactEntry, nonflesh, 0, FX_IMPACT_SURFACE_COUNT, ASSET_TYPE_FX),
    F_ASSETN(FxImpactEntry, flesh, 124, FX_IMPACT_FLESH_COUNT, ASSET_TYPE_FX),
};
} // namespace

// The last argument is the stream block that goes with the record, here the virtual one. Types
// with -1 name none, as most records do that are only reached from another one.
DBStoredType db_type_RawFile = DB_TYPE("RawFile", 12, 4, RawFile, s_rawFileFields, XFILE_BLOCK_VIRTUAL);
DBStoredType db_type_StringTable = DB_TYPE("StringTable", 16, 4, StringTable, s_stringTableFields, -1);
DBStoredType db_type_LocalizeEntry =
    DB_TYPE("LocalizeEntry", 8, 4, LocalizeEntry, s_localizeEntryFields, XFILE_BLOCK_VIRTUAL);
DBStoredType db_type_MapEnts = DB_TYPE("MapEnts", 12, 4, MapEnts, s_mapEntsFields, XFILE_BLOCK_VIRTUAL);
DBStoredType db_type_PackIndex =
    DB_TYPE("PackIndex", 28, 4, PackIndex, s_packIndexFields, XFILE_BLOCK_VIRTUAL);
namespace
{
// The physics gives every object of a preset its mass, and refuses one that is not finite and above 0;
// a mass far from any object's makes the body's inertia overflow or vanish, which it refuses as well.
constexpr float DB_PHYS_PRESET_MIN_MASS = 1.0e-3f;
// Together the two bounds leave nine orders of magnitude. Both are inclusive: a mass of exactly
// 0.001 or 1000000 is accepted.
constexpr float DB_PHYS_PRESET_MAX_MASS = 1.0e6f;

// This load hook runs on the native record, so the mass is already in host byte order.
void DB_PhysPresetLoaded(uint8_t* native)
{
    const PhysPreset* preset = (const PhysPreset*)native;
    // The test is written as a negated range so that a NaN fails it too: each comparison with a
    // NaN is false, and the negation then refuses it. The simpler form, mass below the minimum or
    // above the maximum, would let a NaN through.
    if (!(preset->mass >= DB_PHYS_PRESET_MIN_MASS && preset->mass <= DB_PHYS_PRESET_MAX_MASS))
        DB_RefuseAssetField("physics preset", preset->name ? preset->name : "", "mass");
}
} // namespace

// Written out in full because DB_TYPE has no place for a hook. The three last entries are the read
// hook, the load hook and the union chooser; having any of them makes DB_CheckStoredType set
// DBT_WALK.
DBStoredType db_type_PhysPreset = {"PhysPreset",
                                   48,
                                   4,
                                   sizeof(PhysPreset),
                                   alignof(PhysPreset),
                                   s_physPresetFields,
                                   (uint16_t)std::size(s_physPresetFields),
                                   XFILE_BLOCK_VIRTUAL,
                                   0,
                                   nullptr,
                                   DB_PhysPresetLoaded,
                                   nullptr};
DBStoredType db_type_FxImpactEntry =
    DB_TYPE("FxImpactEntry", 140, 4, FxImpactEntry, s_fxImpactEntryFields, -1);

namespace
{
// The table always has FX_IMPACT_KIND_COUNT entries and the file gives no count, so the file and
// this constant have to agree: with a different number the walk would go on from the wrong place
// in the stream.
const DBField s_fxImpactTableFields[] = {
    F_STRING(FxImpactTable, name, 0),
    F_OWNED(FxImpactTable, table, 4, db_type_FxImpactEntry, COUNT_CONST(FX_IMPACT_KIND_COUNT)),
};
} // namespace

DBStoredType db_type_FxImpactTable =
    DB_TYPE("FxImpactTable", 8, 4, FxImpactTable, s_fxImpactTableFields, XFILE_BLOCK_VIRTUAL);

// Has the same row as db_type_short, since swapping two bytes does not depend on the sign. The two
// types differ only in name and in how the loaded elements are used.
DBStoredType db_type_ushort = DB_LEAF("ushort", 2, 2, 2, 2, s_shortFields);

namespace
{
// The macros from here on complete the set at the top: single bytes are copied as they are, and
// 16-bit values are swapped by halves.
#define F_INT8(T, member, so) DB_FIELD(T, member, DBF_INT8, so, 1, nullptr, 0, -1, DBCountRule(), 0)
#define F_INT16(T, member, so) DB_FIELD(T, member, DBF_INT16, so, 1, nullptr, 0, -1, DBCountRule(), 0)
#define F_INT16N(T, member, so, n) DB_FIELD(T, member, DBF_INT16, so, n, nullptr, 0, -1, DBCountRule(), 0)
// Unlike F_OWNED this takes the type's address and the flags. With flags of 0 the pointer may be a
// reference to records elsewhere; DBF_BOUNDED adds that the place it points to must hold the whole
// count.
#define F_SHARED(T, member, so, type_, rule_, flags_)                                                        \
    DB_FIELD(T, member, DBF_PTR, so, 1, type_, flags_, -1, rule_, 0)

// The palette's lookup-table object (stored bytes 0 to 11) is pipe state that vrxInitPalette rebuilds.
const DBField s_vrxPaletteFields[] = {
    F_SHARED(vrxPalette, PaletteData, 20, &db_type_raw_byte, COUNT_UFIELD(vrxPalette, PaletteSize, 0), 0),
    F_INT32(vrxPalette, PaletteFormat, 12),
    F_INT32(vrxPalette, PaletteSize, 16),
    F_INT8(vrxPalette, InPlace, 24),
    F_INT8(vrxPalette, Dirty, 25),
};
} // namespace

// The native size is that of the whole palette object, including the members no row fills.
// Conversion writes only listed fields, so the lookup-table object keeps whatever the record held
// until it is rebuilt.
DBStoredType db_type_vrxPalette = DB_TYPE("vrxPalette", 28, 4, vrxPalette, s_vrxPaletteFields, -1);

namespace
{
// The data pointer is the image's pixels (Load_Texture) and the texture object (stored bytes 16 to 47)
// is rebuilt by Load_InitGfxTexture, so neither is taken from the file.
const DBField s_gfxTextureFields[] = {
    F_OWNED(gpuTexture, Palette, 12, db_type_vrxPalette, COUNT_CONST(1)),
    F_INT16(gpuTexture, Width, 0),
    F_INT16(gpuTexture, Height, 2),
    F_INT8(gpuTexture, TexelFormat, 4),
    F_INT8(gpuTexture, Levels, 5),
    F_INT16(gpuTexture, Dummy, 6),
};
} // namespace

// The 48 stored bytes include the texture object that no row reads. They still count: the stored
// size is how far one record reaches, so it cannot be cut down to the listed fields.
DBStoredType db_type_GfxTexture = DB_TYPE("GfxTexture", 48, 4, gpuTexture, s_gfxTextureFields, -1);

namespace
{
// Walk order: the name, the pixels (in block 6), then the texture record.
const DBField s_gfxImageFields[] = {
    F_STRING(GfxImage, name, 80),
    DB_FIELD(GfxImage, pixels, DBF_PTR, 68, 1, &db_type_byte32, DBF_OWNED, XFILE_BLOCK_PHYSICAL,
             COUNT_FIELD(GfxImage, cardMemory.platform, 0), 0),
    F_EMBED(GfxImage, texture, 4, db_type_GfxTexture),
    F_INT32(GfxImage, mapType, 0),
    F_INT8(GfxImage, semantic, 52),
    F_INT32(GfxImage, cardMemory.platform, 56),
    F_INT16(GfxImage, width, 60),
    F_INT16(GfxImage, height, 62),
    F_INT16(GfxImage, depth, 64),
    F_INT8(GfxImage, category, 66),
    F_INT8(GfxImage, delayLoadPixels, 67),
    F_INT32(GfxImage, baseSize, 72),
    F_INT16(GfxImage, streamSlot, 76),
    F_INT16(GfxImage, streaming, 78),
};

// The set-up slots (stored bytes 8 to 15) are bound by the load hooks, whatever the file holds.
const DBField s_materialTechniqueFields[] = {
    F_STRING(MaterialTechnique, name, 0),
    F_INT16(MaterialTechnique, flags, 4),
    F_INT16(MaterialTechnique, passCount, 6),
};
} // namespace

// Has a load hook, so the image is handled once its strings, pixels and embedded texture have been
// walked. The stored size of 84 is the end of the name's slot at 80, although the name is walked
// first.
DBStoredType db_type_GfxImage = {"GfxImage",
                                 84,
                                 4,
                                 sizeof(GfxImage),
                                 alignof(GfxImage),
                                 s_gfxImageFields,
                                 (uint16_t)std::size(s_gfxImageFields),
                                 XFILE_BLOCK_VIRTUAL,
                                 0,
                                 nullptr,
                                 DB_GfxImageLoaded,
                                 nullptr};
// The only type here that has both a read hook and a load hook beside its table.
// DB_CheckStoredType also treats it specially, because its native record holds a pointer for which
// the file has no slot.
DBStoredType db_type_MaterialTechnique = {"MaterialTechnique",
                                          16,
                                          4,
                                          sizeof(MaterialTechnique),
                                          alignof(MaterialTechnique),
                                          s_materialTechniqueFields,
                                          (uint16_t)std::size(s_materialTechniqueFields),
                                          -1,
                                          0,
                                          DB_MaterialTechniqueRead,
                                          DB_MaterialTechniqueLoaded,
                                          nullptr};

namespace
{
// Stored bytes 4 to 11 hold fields this build does not read; the cinematic mark is set on registration.
const DBField s_materialTechniqueSetFields[] = {
    F_STRING(MaterialTechniqueSet, name, 0),
    DB_FIELD(MaterialTechniqueSet, techniques, DBF_PTR, 12, TECHNIQUE_COUNT, &db_type_MaterialTechnique, 0,
             -1, COUNT_CONST(1), 0),
};

// A vertex pool's data is NVerts vertices of Stride bytes, which the components of its surface's vertex
// definition point into; a pool that a skin pool fills has none. Its components' names are records of
// their own (a name and its hash), or a reference to another pool's.
const DBField s_ozmStringFields[] = {
    F_STRING(ozmString, Text, 0),
    F_INT32(ozmString, Hash, 4),
};
} // namespace

DBStoredType db_type_ozmString = DB_TYPE("ozmString", 8, 4, ozmString, s_ozmStringFields, -1);

namespace
{
// The vertex data's size is a product of two narrow fields, a 16-bit vertex count and an 8-bit
// stride: 100 vertices of 12 bytes make 1200 bytes. The component names are counted by NComps.
// Both pointers may be references, which must then leave the whole count at their target.
const DBField s_gfxVertexPoolFields[] = {
    F_INT16(GfxVertexPool, Type, 0),
    F_INT16(GfxVertexPool, NVerts, 2),
    F_INT16(GfxVertexPool, Ofs, 4),
    F_INT8(GfxVertexPool, Stride, 6),
    F_INT8(GfxVertexPool, NComps, 7),
    F_INT16N(GfxVertexPool, Comps, 8, 8),
    F_SHARED(GfxVertexPool, CompNames, 24, &db_type_ozmString, COUNT_UFIELD(GfxVertexPool, NComps, 0),
             DBF_BOUNDED),
    F_SHARED(GfxVertexPool, Base, 28, &db_type_byte32,
             DB_CountRuleSized(0, offsetof(GfxVertexPool, NVerts), 2, offsetof(GfxVertexPool, Stride), 1),
             DBF_BOUNDED),
};

// The source vertices: TotalVerts of the kernel's vertex size (the pool's type and quantisation).
DBCountRule SkinPoolSourceCount()
{
    // The constant is never used: DB_FieldCount tests the custom function first and returns its
    // result. The macro is only a short way to fill the other members with neutral values.
    DBCountRule rule = COUNT_CONST(0);
    rule.custom = DB_GfxSkinPoolSourceCount;
    return rule;
}

// The pointers are walked in the order source vertices, weights, command list. Weights take 2
// bytes each, so 50 of them make 100 bytes; the command list takes 32 halfwords for each unit of
// DstPool, so a value of 3 makes 96 halfwords. The counts further down the table are already
// converted by then.
const DBField s_gfxSkinPoolFields[] = {
    F_SHARED(GfxSkinPool, PosNorm, 4, &db_type_byte32, SkinPoolSourceCount(), DBF_BOUNDED),
    F_SHARED(GfxSkinPool, Weights, 8, &db_type_raw_byte, COUNT_UFIELD(GfxSkinPool, NWeights, 2), 0),
    F_SHARED(GfxSkinPool, CmdList, 12, &db_type_ushort, COUNT_UFIELD(GfxSkinPool, DstPool, 32), 0),
    F_INT16(GfxSkinPool, Type, 0),
    F_INT16(GfxSkinPool, NVerts, 2),
    F_INT32(GfxSkinPool, PosGQR, 16),
    F_INT32(GfxSkinPool, WgtGQR, 20),
    F_INT16(GfxSkinPool, NWeights, 24),
    F_INT8(GfxSkinPool, DstPool, 26),
    F_INT32(GfxSkinPool, TotalVerts, 28),
};

// The record is kept as its 32 raw bytes because its fields depend on which kind of pool it is.
// Swapping them here would change them before the chosen member type converts them.
const DBField s_gfxPoolFields[] = {
    DB_FIELD(GfxPool, Type, DBF_BYTES, 0, 32, nullptr, 0, -1, DBCountRule(), 0),
};
} // namespace

// The technique slots begin at stored byte 12 and the record ends at 216, which leaves room for 51
// of them. A larger TECHNIQUE_COUNT would fail the size test at start-up.
DBStoredType db_type_MaterialTechniqueSet = DB_TYPE("MaterialTechniqueSet", 216, 4, MaterialTechniqueSet,
                                                    s_materialTechniqueSetFields, XFILE_BLOCK_VIRTUAL);
DBStoredType db_type_GfxVertexPool =
    DB_TYPE("GfxVertexPool", 32, 4, GfxVertexPool, s_gfxVertexPoolFields, -1);
// Differs from the vertex pool in having a load hook. Both are 32 stored bytes long, the same as
// the GfxPool record, which is also 32.
DBStoredType db_type_GfxSkinPool = {"GfxSkinPool",
                                    32,
                                    4,
                                    sizeof(GfxSkinPool),
                                    alignof(GfxSkinPool),
                                    s_gfxSkinPoolFields,
                                    (uint16_t)std::size(s_gfxSkinPoolFields),
                                    -1,
                                    0,
                                    nullptr,
                                    DB_GfxSkinPoolLoaded,
                                    nullptr};
// The last entry chooses the member type. No selector offset is given, so the selector is taken at
// offset 0, where the type of both pool kinds is stored.
DBStoredType db_type_GfxPool = {"GfxPool",
                                32,
                                4,
                                sizeof(GfxPool),
                                alignof(GfxPool),
                                s_gfxPoolFields,
                                (uint16_t)std::size(s_gfxPoolFields),
                                -1,
                                0,
                                nullptr,
                                nullptr,
                                DB_GfxPoolMember};

namespace
{
// Byte 7 is padding.
const DBField s_glyphFields[] = {
    F_INT16(Glyph, letter, 0), F_INT8(Glyph, x0, 2),         F_INT8(Glyph, y0, 3),
    F_INT8(Glyph, dx, 4),      F_INT8(Glyph, pixelWidth, 5), F_INT8(Glyph, pixelHeight, 6),
    F_INT32(Glyph, s0, 8),     F_INT32(Glyph, t0, 12),       F_INT32(Glyph, s1, 16),
    F_INT32(Glyph, t1, 20),
};
// The glyph count is a signed 32-bit word, so a negative one is refused before any glyph is
// loaded. The two materials are walked before the glyph array, as the rows stand in that order.
const DBField s_fontFields[] = {
    F_STRING(Font_s, fontName, 0),
    F_INT32(Font_s, pixelHeight, 4),
    F_INT32(Font_s, glyphCount, 8),
    F_ASSETN(Font_s, material, 12, 1, ASSET_TYPE_MATERIAL),
    F_ASSETN(Font_s, glowMaterial, 16, 1, ASSET_TYPE_MATERIAL),
    F_OWNED(Font_s, glyphs, 20, db_type_Glyph, COUNT_FIELD(Font_s, glyphCount, 0)),
};
} // namespace

// A glyph holds no pointers, so its array needs no walk, but its 16-bit and 32-bit fields still
// have to be swapped.
DBStoredType db_type_Glyph = DB_TYPE("Glyph", 24, 4, Glyph, s_glyphFields, -1);
// The load hook runs after the glyphs have come, so it can look at the whole font.
DBStoredType db_type_Font = {"Font",
                             24,
                             4,
                             sizeof(Font_s),
                             alignof(Font_s),
                             s_fontFields,
                             (uint16_t)std::size(s_fontFields),
                             XFILE_BLOCK_VIRTUAL,
                             0,
                             nullptr,
                             DB_FontLoaded,
                             nullptr};

namespace
{
// Only gives a three-float vector a struct for offsetof; the clip map's corners and the single key
// of an animation track are loaded as elements of this type.
struct Vec3
{
    float v[3];
};
// Consecutive single bytes, copied in one go. For plain bytes this does the same as a DBF_BYTES
// row.
#define F_INT8N(T, member, so, n) DB_FIELD(T, member, DBF_INT8, so, n, nullptr, 0, -1, DBCountRule(), 0)
// A pointer that may only be null: what it points to is not stored by this build.
#define F_NULL_ONLY(T, member, so, n) DB_FIELD(T, member, DBF_PTR, so, n, nullptr, DBF_UNKNOWN, -1, {}, 0)
// A pointer into an array the record walked earlier: only references to its elements load.
#define F_INTO(T, member, so, type_) DB_FIELD(T, member, DBF_PTR, so, 1, &type_, DBF_UNKNOWN, -1, {}, 0)

// One row with a count of three, so x, y and z are swapped separately; as one 12-byte run they
// would be copied without a swap.
const DBField s_vec3Fields[] = {F_INT32N(Vec3, v, 0, 3)};
} // namespace

DBStoredType db_type_vec3 = DB_LEAF("vec3_t", 12, 4, 12, 4, s_vec3Fields);
// Despite its name this is used for any array of 16-bit indices in the clip map, the triangle
// indices included.
DBStoredType db_type_LeafBrush = DB_LEAF("LeafBrush", 2, 2, 2, 2, s_shortFields);
// The brush table below takes the address of this type before its definition. The type's own table
// needs the plane type, which is also defined further down.
extern DBStoredType db_type_cbrushside;

namespace
{
// A plane is 20 bytes in the file, of which the last two are padding that is read all the same.
// Sides and nodes refer to planes, and each such reference counts exactly one.
const DBField s_cplaneFields[] = {
    F_INT32N(cplane_s, normal, 0, 3), F_INT32(cplane_s, dist, 12),   F_INT8(cplane_s, type, 16),
    F_INT8(cplane_s, signbits, 17),   F_INT8N(cplane_s, pad, 18, 2),
};
// The name is 64 raw characters, so the record needs no string walk. Only the two flag words
// behind it are swapped.
const DBField s_dmaterialFields[] = {
    DB_FIELD(dmaterial_t, material, DBF_BYTES, 0, 64, nullptr, 0, -1, DBCountRule(), 0),
    F_INT32(dmaterial_t, surfaceFlags, 64),
    F_INT32(dmaterial_t, contentFlags, 68),
};
// The rows end at byte 41 and the record at 44. The last two bytes are not listed, and the
// embedding cmodel_t counts them: 28 bytes before the leaf plus 44 make its 72.
const DBField s_cLeafFields[] = {
    F_INT16(cLeaf_s, firstCollAabbIndex, 0), F_INT16(cLeaf_s, collAabbCount, 2),
    F_INT32(cLeaf_s, brushContents, 4),      F_INT32(cLeaf_s, terrainContents, 8),
    F_INT32N(cLeaf_s, mins, 12, 3),          F_INT32N(cLeaf_s, maxs, 24, 3),
    F_INT32(cLeaf_s, leafBrushNode, 36),     F_INT16(cLeaf_s, cluster, 40),
};
// Seven words without a gap, 28 bytes in all. The first five are floats in effect only; the
// conversion treats them like the two index words.
const DBField s_collisionBorderFields[] = {
    F_INT32N(CollisionBorder, distEq, 0, 3), F_INT32(CollisionBorder, zBase, 12),
    F_INT32(CollisionBorder, zSlope, 16),    F_INT32(CollisionBorder, start, 20),
    F_INT32(CollisionBorder, length, 24),
};
// The last word is a union and is converted through one of its members as a single 32-bit value.
// The 16-byte stored alignment belongs to the start of the array; the record itself is 32 bytes,
// so the elements stay aligned.
const DBField s_collisionAabbTreeFields[] = {
    F_INT32N(CollisionAabbTree, origin, 0, 3),         F_INT16(CollisionAabbTree, materialIndex, 12),
    F_INT16(CollisionAabbTree, childCount, 14),        F_INT32N(CollisionAabbTree, halfSize, 16, 3),
    F_INT32(CollisionAabbTree, u.firstChildIndex, 28),
};
} // namespace

// These records contain no pointers or strings, so DB_CheckStoredType does not mark them for a
// walk and an array of them only has to be converted.
DBStoredType db_type_cplane = DB_TYPE("cplane_t", 20, 4, cplane_s, s_cplaneFields, -1);
DBStoredType db_type_dmaterial = DB_TYPE("dmaterial_t", 72, 4, dmaterial_t, s_dmaterialFields, -1);
DBStoredType db_type_cLeaf = DB_TYPE("cLeaf_t", 44, 4, cLeaf_s, s_cLeafFields, -1);
DBStoredType db_type_CollisionBorder =
    DB_TYPE("CollisionBorder", 28, 4, CollisionBorder, s_collisionBorderFields, -1);
// The alignment of 16 must match the padding the file has before this array. With a smaller value
// the reader would start in the padding.
DBStoredType db_type_CollisionAabbTree =
    DB_TYPE("CollisionAabbTree", 32, 16, CollisionAabbTree, s_collisionAabbTreeFields, -1);

namespace
{
// The sub-records a clip map's records point to lie in the map's arrays, named by reference, or follow
// in place as records of their own (the collision model is told of those as the map loads).
const DBField s_cbrushsideFields[] = {
    F_SHARED(cbrushside_t, plane, 0, &db_type_cplane, COUNT_CONST(1), 0),
    F_INT32(cbrushside_t, materialNum, 4),
    F_INT16(cbrushside_t, firstAdjacentSideOffset, 8),
    F_INT8(cbrushside_t, edgeCount, 10),
};
// The children are two signed 16-bit values, swapped one by one. Taken as one 32-bit word on a
// little-endian host, the first and the second child would change places.
const DBField s_cNodeFields[] = {
    F_SHARED(cNode_t, plane, 0, &db_type_cplane, COUNT_CONST(1), 0),
    F_INT16N(cNode_t, children, 4, 2),
};
// Embeds its leaf, which has only plain fields. The whole record is therefore converted by one
// recursive call and needs no walk.
const DBField s_cmodelFields[] = {
    F_INT32N(cmodel_t, mins, 0, 3),
    F_INT32N(cmodel_t, maxs, 12, 3),
    F_INT32(cmodel_t, radius, 24),
    F_EMBED(cmodel_t, leaf, 28, db_type_cLeaf),
};
// The border count is a single byte, so at most 255 borders belong to a partition. A reference has
// to leave that many records in the array it points into, which is why the clip map walks its
// borders before its partitions.
const DBField s_collisionPartitionFields[] = {
    F_INT8(CollisionPartition, triCount, 0),
    F_INT8(CollisionPartition, borderCount, 1),
    F_INT32(CollisionPartition, firstTri, 4),
    F_INT32(CollisionPartition, nuinds, 8),
    F_INT32(CollisionPartition, fuind, 12),
    F_SHARED(CollisionPartition, borders, 16, &db_type_CollisionBorder,
             COUNT_UFIELD(CollisionPartition, borderCount, 0), DBF_BOUNDED),
};
// The two views of a brush-tree node: a leaf lists brushes, any other node splits.
const DBField s_cLeafBrushNodeLeafFields[] = {
    F_INT8(cLeafBrushNode_s, axis, 0),
    F_INT16(cLeafBrushNode_s, leafBrushCount, 2),
    F_INT32(cLeafBrushNode_s, contents, 4),
    F_SHARED(cLeafBrushNode_s, data.leaf.brushes, 8, &db_type_LeafBrush,
             COUNT_UFIELD(cLeafBrushNode_s, leafBrushCount, 0), DBF_BOUNDED),
};
// The same first 8 bytes as the leaf view, then two words and two 16-bit offsets that fill the
// record to byte 19. No pointer is read in this view, so the bytes of the split distance cannot be
// taken for a reference.
const DBField s_cLeafBrushNodeChildrenFields[] = {
    F_INT8(cLeafBrushNode_s, axis, 0),
    F_INT16(cLeafBrushNode_s, leafBrushCount, 2),
    F_INT32(cLeafBrushNode_s, contents, 4),
    F_INT32(cLeafBrushNode_s, data.children.dist, 8),
    F_INT32(cLeafBrushNode_s, data.children.range, 12),
    F_INT16N(cLeafBrushNode_s, data.children.childOffset, 16, 2),
};
// Keeps all 20 stored bytes as they are until the member type is known. The two views overlap from
// byte 8 on, and DB_CheckStoredType refuses overlapping rows, so they could not share one table.
const DBField s_cLeafBrushNodeFields[] = {
    DB_FIELD(cLeafBrushNode_s, axis, DBF_BYTES, 0, 20, nullptr, 0, -1, DBCountRule(), 0),
};
// The corner and side counts are 32-bit and stand before their pointers, but the bytes at 70 and
// 71 are not listed. The six entries of each axial array belong to the box faces, which have no
// side records of their own.
const DBField s_cbrushFields[] = {
    F_INT32N(cbrush_t, mins, 0, 3),
    F_INT32(cbrush_t, contents, 12),
    F_INT32N(cbrush_t, maxs, 16, 3),
    F_INT32(cbrush_t, numsides, 28),
    F_SHARED(cbrush_t, sides, 32, &db_type_cbrushside, COUNT_FIELD(cbrush_t, numsides, 0), DBF_BOUNDED),
    F_INT16N(cbrush_t, axialMaterialNum, 36, 6),
    // A byte pointer without a count: in place, one byte follows.
    F_SHARED(cbrush_t, baseAdjacentSide, 48, &db_type_raw_byte, COUNT_CONST(1), 0),
    F_INT16N(cbrush_t, firstAdjacentSideOffsets, 52, 6),
    F_INT8N(cbrush_t, edgeCount, 64, 6),
    F_INT32(cbrush_t, numverts, 72),
    F_SHARED(cbrush_t, verts, 76, &db_type_vec3, COUNT_FIELD(cbrush_t, numverts, 0), DBF_BOUNDED),
};
// A placed model: its sector link, the model asset (a reference, or the model itself inline) and its
// placement.
const DBField s_cStaticModelFields[] = {
    F_INT16(cStaticModel_s, writable.nextModelInWorldSector, 0),
    F_ASSETN(cStaticModel_s, xmodel, 4, 1, ASSET_TYPE_XMODEL),
    F_INT32N(cStaticModel_s, origin, 8, 3),
    F_INT32N(cStaticModel_s, invScaledAxis, 20, 9),
    F_INT32N(cStaticModel_s, absmin, 56, 3),
    F_INT32N(cStaticModel_s, absmax, 68, 3),
};
} // namespace

// The first field is 16 bits wide and the next starts at 4, so bytes 2 and 3 are skipped. The
// model reference makes the record need a walk, even though most of it is plain floats.
DBStoredType db_type_cStaticModel =
    DB_TYPE("cStaticModel_s", 80, 4, cStaticModel_s, s_cStaticModelFields, -1);
// Defined here, after the extern declaration that let the brush table name it. The stored size is
// 12 although the last listed byte is at 10.
DBStoredType db_type_cbrushside = DB_TYPE("cbrushside_t", 12, 4, cbrushside_t, s_cbrushsideFields, -1);
DBStoredType db_type_cNode = DB_TYPE("cNode_t", 8, 4, cNode_t, s_cNodeFields, -1);
DBStoredType db_type_cmodel = DB_TYPE("cmodel_t", 72, 4, cmodel_t, s_cmodelFields, -1);
DBStoredType db_type_CollisionPartition =
    DB_TYPE("CollisionPartition", 20, 4, CollisionPartition, s_collisionPartitionFields, -1);
// Both views give the same stored size and the same native record as the node itself, since each
// converts the same 20 bytes into the same place.
DBStoredType db_type_cLeafBrushNodeLeaf =
    DB_TYPE("cLeafBrushNodeLeaf_t", 20, 4, cLeafBrushNode_s, s_cLeafBrushNodeLeafFields, -1);
DBStoredType db_type_cLeafBrushNodeChildren =
    DB_TYPE("cLeafBrushNodeChildren_t", 20, 4, cLeafBrushNode_s, s_cLeafBrushNodeChildrenFields, -1);

namespace
{
const DBStoredType* DB_LeafBrushNodeMember(uint16_t leafBrushCount)
{
    // The cast matters: the selector comes in as unsigned, so a negative count of -1 arrives as
    // 65535 and would otherwise pass for a leaf. Zero goes to the children view, so a leaf always
    // has at least one brush.
    return (int16_t)leafBrushCount > 0 ? &db_type_cLeafBrushNodeLeaf : &db_type_cLeafBrushNodeChildren;
}
} // namespace

// The last entry says where the selector lies. It is taken from the native struct but applies to
// the stored bytes, so leafBrushCount has to sit at offset 2 in both.
DBStoredType db_type_cLeafBrushNode = {"cLeafBrushNode_t",
                                       20,
                                       4,
                                       sizeof(cLeafBrushNode_s),
                                       alignof(cLeafBrushNode_s),
                                       s_cLeafBrushNodeFields,
                                       (uint16_t)std::size(s_cLeafBrushNodeFields),
                                       -1,
                                       0,
                                       nullptr,
                                       nullptr,
                                       DB_LeafBrushNodeMember,
                                       (uint16_t)offsetof(cLeafBrushNode_s, leafBrushCount)};
// The 16-byte alignment is used for the brush array and for the single box brush alike. The record
// is 80 bytes, a multiple of 16, so each brush in an array stays aligned.
DBStoredType db_type_cbrush = DB_TYPE("cbrush_t", 80, 16, cbrush_t, s_cbrushFields, -1);

// ---- the level's props and their constraints -----------------------------------------------------------

namespace
{
// A script string inside a record is a 16-bit value. It is swapped like any halfword, and the type
// is then marked for a walk, since the stored number still has to be turned into a string of the
// running program.
#define F_CM_SCRSTR(T, member, so)                                                                           \
    DB_FIELD(T, member, DBF_SCRIPT_STRING, so, 1, nullptr, 0, -1, DBCountRule(), 0)

// Each piece is a model reference and an offset. The reference forces a walk over every element of
// the list, which a list of offsets alone would not need.
const DBField s_xmodelPieceFields[] = {
    F_ASSETN(XModelPiece, model, 0, 1, ASSET_TYPE_XMODEL),
    F_INT32N(XModelPiece, offset, 4, 3),
};
} // namespace

// 16 stored bytes: 4 for the reference and 12 for the three floats. On a 64-bit host the native
// record grows only by the wider pointer and its padding, well inside the limit of twice the size.
DBStoredType db_type_XModelPiece = DB_TYPE("XModelPiece", 16, 4, XModelPiece, s_xmodelPieceFields, -1);

namespace
{
// The count is signed and comes from the file. As the array may be a reference, DBF_BOUNDED makes
// sure that numpieces whole records lie behind it.
const DBField s_xmodelPiecesFields[] = {
    F_STRING(XModelPieces, name, 0),
    F_INT32(XModelPieces, numpieces, 4),
    DB_FIELD(XModelPieces, pieces, DBF_PTR, 8, 1, &db_type_XModelPiece, DBF_BOUNDED, -1,
             COUNT_FIELD(XModelPieces, numpieces, 0), 0),
};
} // namespace

// Not an asset: a definition's list is a shared pointer, so props breaking alike can name one list.
DBStoredType db_type_XModelPieces = DB_TYPE("XModelPieces", 12, 4, XModelPieces, s_xmodelPiecesFields, -1);

namespace
{
// Bytes 82 and 83 are padding.
const DBField s_dynEntityDefFields[] = {
    F_INT32(DynEntityDef, type, 0),
    F_INT32N(DynEntityDef, pose.quat, 4, 4),
    F_INT32N(DynEntityDef, pose.origin, 20, 3),
    F_ASSETN(DynEntityDef, xModel, 32, 1, ASSET_TYPE_XMODEL),
    F_INT16(DynEntityDef, brushModel, 36),
    F_INT16(DynEntityDef, physicsBrushModel, 38),
    F_ASSETN(DynEntityDef, destroyFx, 40, 1, ASSET_TYPE_FX),
    DB_FIELD(DynEntityDef, destroyPieces, DBF_PTR, 44, 1, &db_type_XModelPieces, DBF_BOUNDED, -1,
             COUNT_CONST(1), 0),
    F_ASSETN(DynEntityDef, physPreset, 48, 1, ASSET_TYPE_PHYSPRESET),
    F_INT8N(DynEntityDef, physConstraints, 52, 4),
    F_INT32(DynEntityDef, health, 56),
    F_INT32N(DynEntityDef, mass.centerOfMass, 60, 3),
    F_INT32(DynEntityDef, flags, 72),
    F_INT32(DynEntityDef, contents, 76),
    F_CM_SCRSTR(DynEntityDef, targetname, 80),
};
// The pose and its radius are plain words, 32 bytes in all. The same quaternion and origin layout
// opens the definition record, there shifted by 4 bytes for the type.
const DBField s_dynEntityPoseFields[] = {
    F_INT32N(DynEntityPose, pose.quat, 0, 4),
    F_INT32N(DynEntityPose, pose.origin, 16, 3),
    F_INT32(DynEntityPose, radius, 28),
};
// Two words and four halfwords without a gap. The halfwords must stay separate rows: joined in
// pairs as words they would trade places on a little-endian host.
const DBField s_dynEntityClientFields[] = {
    F_INT32(DynEntityClient, physObjId, 0),      F_INT16(DynEntityClient, flags, 4),
    F_INT16(DynEntityClient, lightingHandle, 6), F_INT32(DynEntityClient, health, 8),
    F_INT16(DynEntityClient, burnTime, 12),      F_INT16(DynEntityClient, fadeTime, 14),
};
// Bytes 2 and 3 are padding.
const DBField s_dynEntityServerFields[] = {
    F_INT16(DynEntityServer, flags, 0),
    F_INT32(DynEntityServer, health, 4),
};
// The two links are 16-bit indices and the rest is 32-bit, filling 32 bytes exactly. One such
// array exists for each of the four kinds of prop, client and server, model and brush.
const DBField s_dynEntityCollFields[] = {
    F_INT16(DynEntityColl, sector, 0),       F_INT16(DynEntityColl, nextEntInSector, 2),
    F_INT32N(DynEntityColl, linkMins, 4, 3), F_INT32N(DynEntityColl, linkMaxs, 16, 3),
    F_INT32(DynEntityColl, contents, 28),
};
// The live constraint (bytes 144 to 147) is never read from a file: the physics makes it, so a loaded
// constraint starts with none whatever was stored. The script strings' last two bytes are padding.
const DBField s_physConstraintFields[] = {
    F_CM_SCRSTR(PhysConstraint, targetname, 0),
    F_INT32(PhysConstraint, type, 4),
    F_INT32(PhysConstraint, attach_point_type1, 8),
    F_INT32(PhysConstraint, target_index1, 12),
    F_CM_SCRSTR(PhysConstraint, target_ent1, 16),
    F_STRING(PhysConstraint, target_bone1, 20),
    F_INT32(PhysConstraint, attach_point_type2, 24),
    F_INT32(PhysConstraint, target_index2, 28),
    F_CM_SCRSTR(PhysConstraint, target_ent2, 32),
    F_STRING(PhysConstraint, target_bone2, 36),
    F_INT32N(PhysConstraint, offset, 40, 3),
    F_INT32N(PhysConstraint, pos, 52, 3),
    F_INT32N(PhysConstraint, pos2, 64, 3),
    F_INT32N(PhysConstraint, dir, 76, 3),
    F_INT32(PhysConstraint, flags, 88),
    F_INT32(PhysConstraint, timeout, 92),
    F_INT32(PhysConstraint, min_health, 96),
    F_INT32(PhysConstraint, max_health, 100),
    F_INT32(PhysConstraint, distance, 104),
    F_INT32(PhysConstraint, damp, 108),
    F_INT32(PhysConstraint, power, 112),
    F_INT32N(PhysConstraint, scale, 116, 3),
    F_INT32(PhysConstraint, spin_scale, 128),
    F_INT32(PhysConstraint, minAngle, 132),
    F_INT32(PhysConstraint, maxAngle, 136),
    F_ASSETN(PhysConstraint, material, 140, 1, ASSET_TYPE_MATERIAL),
    F_INT32(PhysConstraint, rope_index, 148),
};
} // namespace

// The definition carries references to a model, an effect and a preset beside its shared piece
// list, so every definition is walked; the pose and the two live-state types after it hold plain
// data.
DBStoredType db_type_DynEntityDef = DB_TYPE("DynEntityDef", 84, 4, DynEntityDef, s_dynEntityDefFields, -1);
DBStoredType db_type_DynEntityPose =
    DB_TYPE("DynEntityPose", 32, 4, DynEntityPose, s_dynEntityPoseFields, -1);
DBStoredType db_type_DynEntityClient =
    DB_TYPE("DynEntityClient", 16, 4, DynEntityClient, s_dynEntityClientFields, -1);
DBStoredType db_type_DynEntityServer =
    DB_TYPE("DynEntityServer", 8, 4, DynEntityServer, s_dynEntityServerFields, -1);
DBStoredType db_type_DynEntityColl =
    DB_TYPE("DynEntityColl", 32, 4, DynEntityColl, s_dynEntityCollFields, -1);
// Defined here because the clip map holds an array of constraints; the constraint sets embed the
// same type, 16 of them after an 8-byte head: 8 + 16 x 152 = 2440 bytes.
DBStoredType db_type_PhysConstraint =
    DB_TYPE("PhysConstraint", 152, 4, PhysConstraint, s_physConstraintFields, -1);

namespace
{
// The native record is always clipMap_t, so only the member, the stored offset, the type, the
// flags and the rule vary. The member may be an array element such as dynEntDefList[0], since
// offsetof takes it.
#define F_CM_ARRAY(member, so, type_, flags_, rule_)                                                         \
    DB_FIELD(clipMap_t, member, DBF_PTR, so, 1, &type_, flags_, -1, rule_, 0)
// For the 32-bit counts, which are read as signed: a negative count in the file becomes -1 and is
// refused rather than read as some billions.
#define CM_COUNT(member) COUNT_FIELD(clipMap_t, member, 0)
// For the prop counts, which are narrower. The size is taken from the member, so the count is read
// as unsigned and no neighbouring bytes come with it.
#define CM_UCOUNT(member) COUNT_UFIELD(clipMap_t, member, 0)
// The placed models and the spare slots after them.
#define CM_PROP_SLOTS                                                                                        \
    (DBCountRule{0, (int16_t)offsetof(clipMap_t, originalDynEntCount), -1, DYNENT_SPARE_MODELS, 2, 0})

// Walk order: an array that others point into comes before them (the brush lists before the brush
// trees, the planes, sides, edges and corners before the brushes, the borders before the partitions).
// Such an array may itself be a reference (to another map's, say): it must leave its whole count there,
// as the map's loading and checks walk every entry.
const DBField s_clipMapFields[] = {
    F_STRING(clipMap_t, name, 0),
    F_INT32(clipMap_t, isInUse, 4),
    F_INT32(clipMap_t, planeCount, 8),
    F_CM_ARRAY(planes, 12, db_type_cplane, DBF_BOUNDED, CM_COUNT(planeCount)),
    F_INT32(clipMap_t, numStaticModels, 16),
    F_CM_ARRAY(staticModelList, 20, db_type_cStaticModel, DBF_BOUNDED, CM_COUNT(numStaticModels)),
    F_INT32(clipMap_t, numMaterials, 24),
    F_CM_ARRAY(materials, 28, db_type_dmaterial, DBF_OWNED, CM_COUNT(numMaterials)),
    F_INT32(clipMap_t, numBrushSides, 32),
    F_CM_ARRAY(brushsides, 36, db_type_cbrushside, DBF_BOUNDED, CM_COUNT(numBrushSides)),
    F_INT32(clipMap_t, numBrushEdges, 40),
    F_CM_ARRAY(brushEdges, 44, db_type_raw_byte, DBF_BOUNDED, CM_COUNT(numBrushEdges)),
    F_INT32(clipMap_t, numNodes, 48),
    F_CM_ARRAY(nodes, 52, db_type_cNode, DBF_OWNED, CM_COUNT(numNodes)),
    F_INT32(clipMap_t, numLeafs, 56),
    F_CM_ARRAY(leafs, 60, db_type_cLeaf, DBF_OWNED, CM_COUNT(numLeafs)),
    F_INT32(clipMap_t, leafbrushNodesCount, 64),
    F_INT32(clipMap_t, numLeafBrushes, 72),
    F_CM_ARRAY(leafbrushes, 76, db_type_LeafBrush, DBF_BOUNDED, CM_COUNT(numLeafBrushes)),
    F_CM_ARRAY(leafbrushNodes, 68, db_type_cLeafBrushNode, DBF_OWNED, CM_COUNT(leafbrushNodesCount)),
    F_INT32(clipMap_t, numLeafSurfaces, 80),
    F_CM_ARRAY(leafsurfaces, 84, db_type_int, DBF_OWNED, CM_COUNT(numLeafSurfaces)),
    F_INT32(clipMap_t, vertCount, 88),
    F_CM_ARRAY(verts, 92, db_type_vec3, DBF_OWNED, CM_COUNT(vertCount)),
    F_INT32(clipMap_t, numBrushVerts, 96),
    F_CM_ARRAY(brushVerts, 100, db_type_vec3, DBF_BOUNDED, CM_COUNT(numBrushVerts)),
    F_INT32(clipMap_t, nuinds, 104),
    F_CM_ARRAY(uinds, 108, db_type_LeafBrush, DBF_OWNED, CM_COUNT(nuinds)),
    F_INT32(clipMap_t, triCount, 112),
    F_CM_ARRAY(triIndices, 116, db_type_LeafBrush, DBF_OWNED,
               DB_CountRule(3, offsetof(clipMap_t, triCount), -1, 0)),
    F_CM_ARRAY(triEdgeIsWalkable, 120, db_type_byte4, DBF_OWNED,
               (DBCountRule{3, (int16_t)offsetof(clipMap_t, triCount), -1, 0, 0, 0, 1})),
    F_INT32(clipMap_t, borderCount, 124),
    F_CM_ARRAY(borders, 128, db_type_CollisionBorder, DBF_BOUNDED, CM_COUNT(borderCount)),
    F_INT32(clipMap_t, partitionCount, 132),
    F_CM_ARRAY(partitions, 136, db_type_CollisionPartition, DBF_OWNED, CM_COUNT(partitionCount)),
    F_INT32(clipMap_t, aabbTreeCount, 140),
    F_CM_ARRAY(aabbTrees, 144, db_type_CollisionAabbTree, DBF_OWNED, CM_COUNT(aabbTreeCount)),
    F_INT32(clipMap_t, numSubModels, 148),
    F_CM_ARRAY(cmodels, 152, db_type_cmodel, DBF_OWNED, CM_COUNT(numSubModels)),
    F_INT16(clipMap_t, numBrushes, 156),
    F_CM_ARRAY(brushes, 160, db_type_cbrush, DBF_OWNED, COUNT_UFIELD(clipMap_t, numBrushes, 0)),
    F_INT32(clipMap_t, numClusters, 164),
    F_INT32(clipMap_t, clusterBytes, 168),
    F_CM_ARRAY(visibility, 172, db_type_raw_byte, DBF_OWNED,
               COUNT_PRODUCT(clipMap_t, numClusters, clusterBytes)),
    F_INT32(clipMap_t, vised, 176),
    F_ASSETN(clipMap_t, mapEnts, 180, 1, ASSET_TYPE_MAP_ENTS),
    F_CM_ARRAY(box_brush, 184, db_type_cbrush, DBF_OWNED, COUNT_CONST(1)),
    F_EMBED(clipMap_t, box_model, 188, db_type_cmodel),
    F_INT16(clipMap_t, originalDynEntCount, 260),
    F_INT16N(clipMap_t, dynEntCount, 262, DYNENT_COLL_COUNT),
    // The model arrays hold the placed models and after them the spare slots of spawned ones; the server
    // has no spare slots. A level without props stores its arrays null. Every element is read by its
    // count, so an array stored as a reference must leave that many records where it points.
    F_CM_ARRAY(dynEntDefList[0], 272, db_type_DynEntityDef, DBF_BOUNDED, CM_PROP_SLOTS),
    F_CM_ARRAY(dynEntDefList[1], 276, db_type_DynEntityDef, DBF_BOUNDED,
               CM_UCOUNT(dynEntCount[DYNENT_COLL_CLIENT_BRUSH])),
    F_CM_ARRAY(dynEntPoseList[0], 280, db_type_DynEntityPose, DBF_BOUNDED, CM_PROP_SLOTS),
    F_CM_ARRAY(dynEntPoseList[1], 284, db_type_DynEntityPose, DBF_BOUNDED,
               CM_UCOUNT(dynEntCount[DYNENT_COLL_CLIENT_BRUSH])),
    F_CM_ARRAY(dynEntClientList[0], 288, db_type_DynEntityClient, DBF_BOUNDED, CM_PROP_SLOTS),
    F_CM_ARRAY(dynEntClientList[1], 292, db_type_DynEntityClient, DBF_BOUNDED,
               CM_UCOUNT(dynEntCount[DYNENT_COLL_CLIENT_BRUSH])),
    F_CM_ARRAY(dynEntServerList[0], 296, db_type_DynEntityServer, DBF_BOUNDED,
               CM_UCOUNT(dynEntCount[DYNENT_COLL_SERVER_MODEL])),
    F_CM_ARRAY(dynEntServerList[1], 300, db_type_DynEntityServer, DBF_BOUNDED,
               CM_UCOUNT(dynEntCount[DYNENT_COLL_SERVER_BRUSH])),
    F_CM_ARRAY(dynEntCollList[0], 304, db_type_DynEntityColl, DBF_BOUNDED, CM_PROP_SLOTS),
    F_CM_ARRAY(dynEntCollList[1], 308, db_type_DynEntityColl, DBF_BOUNDED,
               CM_UCOUNT(dynEntCount[DYNENT_COLL_CLIENT_BRUSH])),
    F_CM_ARRAY(dynEntCollList[2], 312, db_type_DynEntityColl, DBF_BOUNDED,
               CM_UCOUNT(dynEntCount[DYNENT_COLL_SERVER_MODEL])),
    F_CM_ARRAY(dynEntCollList[3], 316, db_type_DynEntityColl, DBF_BOUNDED,
               CM_UCOUNT(dynEntCount[DYNENT_COLL_SERVER_BRUSH])),
    F_INT32(clipMap_t, num_constraints, 320),
    F_CM_ARRAY(constraints, 324, db_type_PhysConstraint, DBF_BOUNDED, CM_COUNT(num_constraints)),
    F_INT32(clipMap_t, checksum, 328),
};
} // namespace

namespace
{
// Whether the map is in use is the collision model's own state, never the file's: a file that set it
// would make unloading its zone a fatal error.
void DB_ClipMapLoaded(uint8_t* native)
{
    // The hook runs when the arrays have been walked, so the map's pointers are native ones and
    // its sub-records can be followed from here.
    clipMap_t* map = reinterpret_cast<clipMap_t*>(native);
    // Cleared after conversion and not left out of the table, so the result is the same whatever
    // value the file had.
    map->isInUse = 0;
    // Tells the collision model about records that followed in place instead of lying in the map's
    // own arrays. It needs the final pointers, and so cannot be done in a read hook.
    CM_NoteRecordsApart(map);
}
} // namespace

// Used for both clip map asset types in s_assetStoredTypes, so the load hook serves both.
DBStoredType db_type_clipMap = {"clipMap_t",
                                332,
                                4,
                                sizeof(clipMap_t),
                                alignof(clipMap_t),
                                s_clipMapFields,
                                (uint16_t)std::size(s_clipMapFields),
                                XFILE_BLOCK_VIRTUAL,
                                0,
                                nullptr,
                                DB_ClipMapLoaded,
                                nullptr};

namespace
{
// The first four fields are single bytes given with a count of 1, which is the same as F_INT8. The
// 16-bit cull distance ends at byte 5 and the colour starts at 8, so two bytes between them are
// skipped.
const DBField s_comPrimaryLightFields[] = {
    F_INT8N(ComPrimaryLight, type, 0, 1),          F_INT8N(ComPrimaryLight, canUseShadowMap, 1, 1),
    F_INT8N(ComPrimaryLight, exponent, 2, 1),      F_INT8N(ComPrimaryLight, priority, 3, 1),
    F_INT16(ComPrimaryLight, cullDist, 4),         F_INT32N(ComPrimaryLight, color, 8, 3),
    F_INT32N(ComPrimaryLight, dir, 20, 3),         F_INT32N(ComPrimaryLight, origin, 32, 3),
    F_INT32(ComPrimaryLight, radius, 44),          F_INT32(ComPrimaryLight, cosHalfFovOuter, 48),
    F_INT32(ComPrimaryLight, cosHalfFovInner, 52), F_INT32(ComPrimaryLight, cosHalfFovExpanded, 56),
    F_INT32(ComPrimaryLight, rotationLimit, 60),   F_INT32(ComPrimaryLight, translationLimit, 64),
    F_STRING(ComPrimaryLight, defName, 68),
};

// A cell's samples: 16 rows of 2 bytes.
const DBField s_comBurnableCellFields[] = {
    F_INT32(ComBurnableCell, x, 0),
    F_INT32(ComBurnableCell, y, 4),
    F_OWNED(ComBurnableCell, data, 8, db_type_raw_byte, COUNT_CONST(32)),
};
} // namespace

// A light carries the name of its definition as a string and not as an asset reference, so loading
// the light only needs a string walk.
DBStoredType db_type_ComPrimaryLight =
    DB_TYPE("ComPrimaryLight", 72, 4, ComPrimaryLight, s_comPrimaryLightFields, -1);
// The samples are owned by their cell and always 32 bytes, so no count is stored. Water cells and
// burnable cells use this one type.
DBStoredType db_type_ComBurnableCell =
    DB_TYPE("ComBurnableCell", 12, 4, ComBurnableCell, s_comBurnableCellFields, -1);

namespace
{
// Each header is read as four consecutive words from minx on, so the four members have to stay
// adjacent and 32 bits wide. The lights and both cell arrays are owned and follow in the order of
// the rows.
const DBField s_comWorldFields[] = {
    F_STRING(ComWorld, name, 0),
    F_INT32(ComWorld, isInUse, 4),
    F_INT32(ComWorld, primaryLightCount, 8),
    F_OWNED(ComWorld, primaryLights, 12, db_type_ComPrimaryLight,
            COUNT_FIELD(ComWorld, primaryLightCount, 0)),
    F_INT32N(ComWorld, waterHeader.minx, 16, 4),
    F_INT32(ComWorld, numWaterCells, 32),
    F_OWNED(ComWorld, waterCells, 36, db_type_ComBurnableCell, COUNT_FIELD(ComWorld, numWaterCells, 0)),
    F_INT32N(ComWorld, burnableHeader.minx, 40, 4),
    F_INT32(ComWorld, numBurnableCells, 56),
    F_OWNED(ComWorld, burnableCells, 60, db_type_ComBurnableCell, COUNT_FIELD(ComWorld, numBurnableCells, 0)),
};

// As for the clip map: whether the world is in use is the engine's own state, never the file's. A light's
// type indexes the renderer's tables of lit techniques, which know none and the three kinds of light.
void DB_ComWorldLoaded(uint8_t* native)
{
    ComWorld* world = reinterpret_cast<ComWorld*>(native);
    // Done before the checks, so it does not depend on the lights being good; a refused zone ends
    // the load in any case.
    world->isInUse = 0;
    // A count without an array would make the loop below read through a null pointer. The
    // opposite, an array with a count of 0, does no harm: the loop then does not run.
    if (world->primaryLightCount && !world->primaryLights)
        DB_CorruptZone("primary lights missing for their count");
    // The type is an unsigned byte, so one upper bound is enough: 0 to 3 are accepted, 4 and above
    // refuse the whole zone.
    for (unsigned int i = 0; i < world->primaryLightCount; ++i)
        if (world->primaryLights[i].type > 3) // omni, the last
            DB_CorruptZone("primary light of an unknown type");
}
} // namespace

// The load hook needs the walked lights array and is therefore the second of the two hook entries;
// the first, the read hook, would run before the array has been loaded.
DBStoredType db_type_ComWorld = {"ComWorld",
                                 64,
                                 4,
                                 sizeof(ComWorld),
                                 alignof(ComWorld),
                                 s_comWorldFields,
                                 (uint16_t)std::size(s_comWorldFields),
                                 XFILE_BLOCK_VIRTUAL,
                                 0,
                                 nullptr,
                                 DB_ComWorldLoaded,
                                 nullptr};

namespace
{
// Animations: the bone names and notetrack names are script strings of the zone; the streams follow in
// the order the decoder reads them. The root-motion part's layout is not known to this build.
const DBField s_boneNameFields[] = {
    DB_FIELD(OneShort, value, DBF_SCRIPT_STRING, 0, 1, nullptr, 0, -1, DBCountRule(), 0)};

// The name is 16 bits wide and the time a word at offset 4; bytes 2 and 3 between them are not
// listed.
const DBField s_xanimNotifyInfoFields[] = {
    DB_FIELD(XAnimNotifyInfo, name, DBF_SCRIPT_STRING, 0, 1, nullptr, 0, -1, DBCountRule(), 0),
    F_INT32(XAnimNotifyInfo, time, 4),
};
} // namespace

// Two bytes per name, unlike db_type_ScriptString, whose elements take four. Models use the type
// for their bone names as well.
DBStoredType db_type_XAnimBoneName = DB_LEAF("XAnimBoneName", 2, 2, 2, 2, s_boneNameFields);
DBStoredType db_type_XAnimNotifyInfo =
    DB_TYPE("XAnimNotifyInfo", 8, 4, XAnimNotifyInfo, s_xanimNotifyInfoFields, -1);

namespace
{
// Small shapes for the elements of the track arrays. They have no padding, so an array of them can
// be handed over as an array of three-component keys; a member added here would break that.
struct Short3
{
    uint16_t v[3];
};
struct Short2
{
    int16_t v[2];
};
// Three single bytes give a size and an alignment of 1, so ten small keys take exactly 30 bytes.
struct Byte3
{
    uint8_t v[3];
};
// The part's record: its two track pointers are taken as their codes, for its hook to follow.
const DBField s_xanimDeltaPartFields[] = {
    F_INT32(XAnimDeltaPart, trans, 0),
    F_INT32(XAnimDeltaPart, quat, 4),
};
// The header in front of a track has a 16-bit size and, for translations, a byte that tells how
// wide its keys are. Byte 3 is not listed.
const DBField s_deltaTrackHeaderFields[] = {
    F_INT16(DBDeltaTrackHeader, size, 0),
    F_INT8(DBDeltaTrackHeader, smallTrans, 2),
};
// A rotation track has the same 4-byte header but only its size is read, so smallTrans in the
// native header is not filled for it and must not be used.
const DBField s_deltaQuatHeaderFields[] = {F_INT16(DBDeltaTrackHeader, size, 0)};
// The last word is a code and not a pointer: it is kept as an integer and only says whether the
// keys follow after the frame table. The six words before it are the minimum and the extent of the
// keys.
const DBField s_deltaTransFramesFields[] = {
    F_INT32N(DBDeltaTransFrames, mins, 0, 3),
    F_INT32N(DBDeltaTransFrames, size, 12, 3),
    F_INT32(DBDeltaTransFrames, frames, 24),
};
// Only the code for the keys. Rotations need no minimum or extent, since their keys are full
// 16-bit values.
const DBField s_deltaQuatFramesFields[] = {F_INT32(DBDeltaQuatFrames, frames, 0)};
const DBField s_xquat2Fields[] = {F_INT16N(Short2, v, 0, 2)};
// The three bytes are one raw run without a swap, whereas the wide keys in the next table are
// three separate halfwords.
const DBField s_byteVecFields[] = {DB_FIELD(Byte3, v, DBF_BYTES, 0, 3, nullptr, 0, -1, DBCountRule(), 0)};
const DBField s_ushortVecFields[] = {F_INT16N(Short3, v, 0, 3)};

// Declared ahead because the type below needs the hook's address, while the hook's own code needs
// the track types that are defined in between.
void DB_XAnimDeltaPartLoaded(uint8_t* native);
} // namespace

// Native records for these pieces are the DB structs, not the track structs. The pieces are only
// read from the stream with them; the loaders below build the real tracks.
DBStoredType db_type_XAnimPartTrans =
    DB_TYPE("XAnimPartTrans", 4, 4, DBDeltaTrackHeader, s_deltaTrackHeaderFields, -1);
DBStoredType db_type_XAnimDeltaPartQuat =
    DB_TYPE("XAnimDeltaPartQuat", 4, 4, DBDeltaTrackHeader, s_deltaQuatHeaderFields, -1);
// An alignment of 1 means that no padding comes before the piece: it follows straight after the
// header. With an alignment of 4 the reader would skip bytes whenever the piece before it ended
// unevenly.
DBStoredType db_type_XAnimPartTransFrames =
    DB_TYPE("XAnimPartTransFrames", 28, 1, DBDeltaTransFrames, s_deltaTransFramesFields, -1);
DBStoredType db_type_XAnimDeltaPartQuatDataFrames =
    DB_TYPE("XAnimDeltaPartQuatDataFrames", 4, 1, DBDeltaQuatFrames, s_deltaQuatFramesFields, -1);
DBStoredType db_type_XQuat2 = DB_TYPE("XQuat2", 4, 4, Short2, s_xquat2Fields, -1);
DBStoredType db_type_ByteVec = DB_TYPE("ByteVec", 3, 1, Byte3, s_byteVecFields, -1);
// The array starts on a 4-byte boundary although each element needs only 2. The byte keys above
// have no such padding, since their alignment is 1.
DBStoredType db_type_UShortVec = DB_TYPE("UShortVec", 6, 4, Short3, s_ushortVecFields, -1);
// The walk itself has nothing to follow here, as both slots are plain integers in the table.
// Everything behind them is loaded by the hook, which also puts real pointers in place of the
// codes.
DBStoredType db_type_XAnimDeltaPart = {"XAnimDeltaPart",
                                       8,
                                       4,
                                       sizeof(XAnimDeltaPart),
                                       alignof(XAnimDeltaPart),
                                       s_xanimDeltaPartFields,
                                       (uint16_t)std::size(s_xanimDeltaPartFields),
                                       -1,
                                       0,
                                       nullptr,
                                       DB_XAnimDeltaPartLoaded,
                                       nullptr};

namespace
{
// The root-motion part is loaded inside its animation's walk, whose frame count chooses the width of
// the part's frame tables.
const XAnimParts* s_loadingParts;

// Any non-zero code of the part's owned tracks means the track follows.
uint32_t DB_DeltaTrackCode(const void* slot)
{
    // The table wrote only four bytes into each pointer slot, so just those four are read. Reading
    // a whole pointer would take in bytes that no conversion has set on a 64-bit host.
    uint32_t code;
    __builtin_memcpy(&code, slot, sizeof(code));
    return code;
}

// The frame table in place after a track's frames record, copied into the native track.
void DB_LoadDeltaTable(uint16_t size, void* table)
{
    // A frame number fits a byte as long as there are at most 255 frames: 255 gives one byte for
    // each entry, 256 gives two. DB_DeltaTableBytes must choose by the same test, or the track's
    // memory would not fit the table copied into it.
    bool wide = s_loadingParts && s_loadingParts->numframes >= 256;
    // A track of size n has n + 1 entries. The sum is made in unsigned 32-bit arithmetic, so a
    // size of 65535 gives 65536 and does not wrap to 0. The table is the next piece in the stream,
    // so this call also moves the reader past it.
    const void* stored = DB_LoadPiece(wide ? &db_type_ushort : &db_type_raw_byte, size + 1u);
    // The table is copied because it sits inside the native track, behind its other members, and
    // not behind a pointer. For a size of 9 in an animation of 300 frames that is 10 entries of 2
    // bytes, 20 in all.
    __builtin_memcpy(table, stored, (size + 1u) * (wide ? 2u : 1u));
}

// Gives the native bytes of the table so that the track can be allocated before the table is read.
// It only measures and takes nothing from the stream.
uint32_t DB_DeltaTableBytes(uint16_t size)
{
    return (size + 1u) * (s_loadingParts && s_loadingParts->numframes >= 256 ? 2u : 1u);
}

// Reads one translation track piece by piece, in the order of the stream: the header, then either
// a single key, or the frames record, the frame table and, if its code says so, the keys. Each
// call takes the next bytes, so none may be moved or left out.
XAnimPartTrans* DB_LoadDeltaTrans()
{
    // The header is read through the stored type of the track, whose native record is the small
    // header struct. The two fields are taken out at once, as they decide all the later reads.
    const DBDeltaTrackHeader* header = (const DBDeltaTrackHeader*)DB_LoadPiece(&db_type_XAnimPartTrans, 1);
    uint16_t size = header->size;
    uint8_t smallTrans = header->smallTrans;
    // The table of frame numbers runs on past the end of the struct, so the room is the offset of
    // the table plus its length, not the struct's size. With 10 two-byte entries the room ends 20
    // bytes after the start of the table.
    uint32_t bytes = (uint32_t)(offsetof(XAnimPartTrans, u) + offsetof(XAnimPartTransFrames, indices)) +
                     DB_DeltaTableBytes(size);
    // A short table can end before the struct does. The room is then raised to the full size, so
    // that the members after the start of the table, the key pointer among them, lie inside the
    // allocation.
    if (bytes < sizeof(XAnimPartTrans))
        bytes = sizeof(XAnimPartTrans);
    // A size of 0 stands for a track that does not move: one full float vector follows and no
    // frame table. This differs from a size of 1, which has two entries in its table.
    if (!size)
    {
        const float* key = (const float*)DB_LoadPiece(&db_type_vec3, 1);
        XAnimPartTrans* trans =
            (XAnimPartTrans*)DB_AllocNativeRoom(sizeof(XAnimPartTrans), alignof(XAnimPartTrans));
        trans->smallTrans = smallTrans;
        // The key is copied into the track itself, so a still track has nothing behind it. The
        // size of the copy comes from the native member.
        __builtin_memcpy(trans->u.frame0, key, sizeof(trans->u.frame0));
        return trans;
    }
    // Taken as a copy, so its minimum, extent and code can still be used after further pieces have
    // been read from the stream.
    const DBDeltaTransFrames frames =
        *(const DBDeltaTransFrames*)DB_LoadPiece(&db_type_XAnimPartTransFrames, 1);
    // Allocated with the measured size, not with sizeof, because the table is written into it in
    // place by the call below.
    XAnimPartTrans* trans = (XAnimPartTrans*)DB_AllocNativeRoom(bytes, alignof(XAnimPartTrans));
    trans->size = size;
    trans->smallTrans = smallTrans;
    __builtin_memcpy(trans->u.frames.mins, frames.mins, sizeof(frames.mins));
    __builtin_memcpy(trans->u.frames.size, frames.size, sizeof(frames.size));
    // Must come after the frames record and before the keys, which is the order of the stream. It
    // relies on the room measured above with the same size.
    DB_LoadDeltaTable(size, &trans->u.frames.indices);
    // A code of 0 means that no keys follow, and reading them all the same would take the bytes of
    // the next track. Any other value only says that they are there; it is not used as an address.
    if (frames.frames)
    {
        // One key for each entry of the table. For a size of 9 that is 10 keys, 30 bytes when they
        // are small and 60 otherwise. The loaded array is kept by the track and not copied.
        void* keys = DB_LoadPiece(smallTrans ? &db_type_ByteVec : &db_type_UShortVec, size + 1u);
        if (smallTrans)
            trans->u.frames.frames._1 = (uint8_t(*)[3])keys;
        else
            trans->u.frames.frames._2 = (uint16_t(*)[3])keys;
    }
    return trans;
}

// The rotation counterpart of DB_LoadDeltaTrans, with the same order of pieces. There is one key
// width only, two 16-bit values, so the header gives no choice.
XAnimDeltaPartQuat* DB_LoadDeltaQuat()
{
    uint16_t size = ((const DBDeltaTrackHeader*)DB_LoadPiece(&db_type_XAnimDeltaPartQuat, 1))->size;
    // A still rotation is a single key of two halfwords, copied into the track itself.
    if (!size)
    {
        const int16_t* key = (const int16_t*)DB_LoadPiece(&db_type_XQuat2, 1);
        XAnimDeltaPartQuat* quat =
            (XAnimDeltaPartQuat*)DB_AllocNativeRoom(sizeof(XAnimDeltaPartQuat), alignof(XAnimDeltaPartQuat));
        __builtin_memcpy(quat->u.frame0, key, sizeof(quat->u.frame0));
        return quat;
    }
    // Only the code is needed from this piece. The read must happen even so, since it moves the
    // reader on to the frame table.
    uint32_t code =
        ((const DBDeltaQuatFrames*)DB_LoadPiece(&db_type_XAnimDeltaPartQuatDataFrames, 1))->frames;
    // Measured as for translations: the offset of the table within the track plus the bytes of its
    // n + 1 entries, but never less than the whole struct.
    uint32_t bytes =
        (uint32_t)(offsetof(XAnimDeltaPartQuat, u) + offsetof(XAnimDeltaPartQuatDataFrames, indices)) +
        DB_DeltaTableBytes(size);
    if (bytes < sizeof(XAnimDeltaPartQuat))
        bytes = sizeof(XAnimDeltaPartQuat);
    XAnimDeltaPartQuat* quat = (XAnimDeltaPartQuat*)DB_AllocNativeRoom(bytes, alignof(XAnimDeltaPartQuat));
    quat->size = size;
    DB_LoadDeltaTable(size, &quat->u.frames.indices);
    // When no keys follow, nothing more may be taken from the stream. Otherwise size + 1 keys of 4
    // bytes each come right after the frame table.
    if (code)
        quat->u.frames.frames = (int16_t(*)[2])DB_LoadPiece(&db_type_XQuat2, size + 1u);
    return quat;
}

// Runs inside the walk of the animation that owns the part, at the point where the stream has
// reached the part's tracks. It depends on s_loadingParts, which the animation's read hook has set
// before.
void DB_XAnimDeltaPartLoaded(uint8_t* native)
{
    XAnimDeltaPart* part = (XAnimDeltaPart*)native;
    // Both codes are taken out before either slot is written, because the same slots receive the
    // loaded pointers.
    uint32_t transCode = DB_DeltaTrackCode(&part->trans);
    uint32_t quatCode = DB_DeltaTrackCode(&part->quat);
    // The translation comes first in the stream, so it must be loaded before the rotation. A code
    // of 0 becomes a null pointer and takes no bytes.
    part->trans = transCode ? DB_LoadDeltaTrans() : nullptr;
    part->quat = quatCode ? DB_LoadDeltaQuat() : nullptr;
}
} // namespace

namespace
{
// Takes the count's own size, so byte and halfword counts are read as unsigned. Later tables use
// it too, for the models' arrays counted by numBones and numsurfs.
#define F_UCOUNTED(T, member, so, type_, countMember)                                                        \
    F_OWNED(T, member, so, type_, COUNT_UFIELD(T, countMember, 0))
// The order of the pointer rows is the order of the streams in the file, and the random halfwords
// come before the random bytes. The number of names is one byte out of the bone counts, the one at
// XANIM_BONE_TOTAL. The root-motion part is last.
const DBField s_xanimPartsFields[] = {
    F_STRING(XAnimParts, name, 0),
    F_INT16(XAnimParts, dataByteCount, 4),
    F_INT16(XAnimParts, dataShortCount, 6),
    F_INT16(XAnimParts, dataIntCount, 8),
    F_INT16(XAnimParts, numframes, 10),
    F_INT32(XAnimParts, randomDataByteCount, 12),
    F_INT32(XAnimParts, randomDataShortCount, 16),
    F_INT32(XAnimParts, randomDataIntCount, 20),
    F_INT32(XAnimParts, indexCount, 24),
    F_INT8(XAnimParts, bLoop, 28),
    F_INT8(XAnimParts, bDelta, 29),
    F_INT8(XAnimParts, notifyCount, 30),
    F_INT8(XAnimParts, assetType, 31),
    DB_FIELD(XAnimParts, boneCount, DBF_BYTES, 32, XANIM_TRACK_KIND_COUNT, nullptr, 0, -1, DBCountRule(), 0),
    F_INT32(XAnimParts, framerate, 44),
    F_INT32(XAnimParts, frequency, 48),
    F_OWNED(XAnimParts, names, 52, db_type_XAnimBoneName,
            DB_CountRuleSized(0, offsetof(XAnimParts, boneCount) + XANIM_BONE_TOTAL, 1, -1, 0)),
    F_UCOUNTED(XAnimParts, dataByte, 56, db_type_raw_byte, dataByteCount),
    F_UCOUNTED(XAnimParts, dataShort, 60, db_type_short, dataShortCount),
    F_UCOUNTED(XAnimParts, dataInt, 64, db_type_int, dataIntCount),
    F_OWNED(XAnimParts, randomDataShort, 68, db_type_short, COUNT_FIELD(XAnimParts, randomDataShortCount, 0)),
    F_OWNED(XAnimParts, randomDataByte, 72, db_type_raw_byte,
            COUNT_FIELD(XAnimParts, randomDataByteCount, 0)),
    F_OWNED(XAnimParts, randomDataInt, 76, db_type_int, COUNT_FIELD(XAnimParts, randomDataIntCount, 0)),
    F_OWNED(XAnimParts, indices, 80, db_type_ushort, COUNT_FIELD(XAnimParts, indexCount, 0)),
    F_UCOUNTED(XAnimParts, notify, 84, db_type_XAnimNotifyInfo, notifyCount),
    F_OWNED(XAnimParts, deltaPart, 88, db_type_XAnimDeltaPart, COUNT_CONST(1)),
};

// The read hook runs once the record is converted and before its pointers are walked. The frame
// count is thus ready when the root-motion part further down is loaded.
void DB_XAnimPartsRead(uint8_t* native)
{
    s_loadingParts = (const XAnimParts*)native;
}

// Tracks whose counts or frame tables do not fit their streams are refused before anything decodes them.
void DB_XAnimPartsLoaded(uint8_t* native)
{
    // Both flags are made 0 or 1 while they are still handled as bytes. A bool that holds another
    // value must not be read, so this has to come before the record is passed on.
    DB_LoadedBool(native + offsetof(XAnimParts, bLoop));
    DB_LoadedBool(native + offsetof(XAnimParts, bDelta));
    const XAnimParts* parts = (const XAnimParts*)native;
    // Comes last, as it looks at the counts together with the streams, and these are complete only
    // after the walk.
    XAnimCheckParts(parts);
}
} // namespace

// Needs both hooks: the first publishes the animation for its root-motion part, the second checks
// the finished tracks.
DBStoredType db_type_XAnimParts = {"XAnimParts",
                                   92,
                                   4,
                                   sizeof(XAnimParts),
                                   alignof(XAnimParts),
                                   s_xanimPartsFields,
                                   (uint16_t)std::size(s_xanimPartsFields),
                                   XFILE_BLOCK_VIRTUAL,
                                   0,
                                   DB_XAnimPartsRead,
                                   DB_XAnimPartsLoaded,
                                   nullptr};

namespace
{
// Weapons: names, tags and asset references, then the walked arrays (the bounce sounds by surface type
// and the two accuracy graphs of knots). The flame tables are subsystem data whose layout this build
// does not know: only null loads.
struct Knot
{
    // Two floats for one knot of an accuracy graph, swapped separately. Four graphs use the type,
    // each with its own count in the weapon.
    float v[2];
};
const DBField s_knotFields[] = {F_INT32N(Knot, v, 0, 2)};
// Turns one pointer-sized element into a sound reference, so an array of sounds can be walked like
// an array of records.
const DBField s_soundRefFields[] = {F_ASSETN(OnePointer, value, 0, 1, ASSET_TYPE_SOUND)};
} // namespace

// Eight bytes both stored and native, so a graph keeps its size when loaded; only the byte order
// changes.
DBStoredType db_type_WeaponKnot = DB_LEAF("WeaponKnot", 8, 4, 8, 4, s_knotFields);
// The elements grow from 4 to 8 bytes on a 64-bit host, which is why the array of bounce sounds is
// walked as a type of its own.
DBStoredType db_type_SoundRef =
    DB_LEAF("snd_alias_list_ptr", 4, 4, sizeof(void*), alignof(void*), s_soundRefFields);

namespace
{
// A flamethrower's tuning table, owned by its weapon: the floats as they stand, then the name, the
// materials and the alias lists, the last two asset references like the weapon's own.
#define FLAME_FLOAT(member) F_INT32(flameTable, member, (uint16_t)offsetof(flameTable, member))
// The stored offsets of these rows are written out, since the pointers before them have a
// different native width.
#define FLAME_ASSET(member, so, assetType_) F_ASSETN(flameTable, member, so, 1, assetType_)
// The 106 floats fill bytes 0 to 423, the name is at 424, and 12 asset references run from 428 to
// 475. DB_CheckFlameTable goes through this table too, so a float added here is checked without
// further code.
const DBField s_flameTableFields[] = {
    FLAME_FLOAT(flameVar_streamChunkGravityStart),
    FLAME_FLOAT(flameVar_streamChunkGravityEnd),
    FLAME_FLOAT(flameVar_streamChunkMaxSize),
    FLAME_FLOAT(flameVar_streamChunkStartSize),
    FLAME_FLOAT(flameVar_streamChunkEndSize),
    FLAME_FLOAT(flameVar_streamChunkStartSizeRand),
    FLAME_FLOAT(flameVar_streamChunkEndSizeRand),
    FLAME_FLOAT(flameVar_streamChunkDistScalar),
    FLAME_FLOAT(flameVar_streamChunkDistSwayScale),
    FLAME_FLOAT(flameVar_streamChunkDistSwayVelMax),
    FLAME_FLOAT(flameVar_streamChunkSpeed),
    FLAME_FLOAT(flameVar_streamChunkDecel),
    FLAME_FLOAT(flameVar_streamChunkVelocityAddScale),
    FLAME_FLOAT(flameVar_streamChunkDuration),
    FLAME_FLOAT(flameVar_streamChunkDurationScaleMaxVel),
    FLAME_FLOAT(flameVar_streamChunkDurationVelScalar),
    FLAME_FLOAT(flameVar_streamChunkSizeSpeedScale),
    FLAME_FLOAT(flameVar_streamChunkSizeAgeScale),
    FLAME_FLOAT(flameVar_streamChunkSpawnFireIntervalStart),
    FLAME_FLOAT(flameVar_streamChunkSpawnFireIntervalEnd),
    FLAME_FLOAT(flameVar_streamChunkSpawnFireMinLifeFrac),
    FLAME_FLOAT(flameVar_streamChunkSpawnFireMaxLifeFrac),
    FLAME_FLOAT(flameVar_streamChunkFireMinLifeFrac),
    FLAME_FLOAT(flameVar_streamChunkFireMinLifeFracStart),
    FLAME_FLOAT(flameVar_streamChunkFireMinLifeFracEnd),
    FLAME_FLOAT(flameVar_streamChunkDripsMinLifeFrac),
    FLAME_FLOAT(flameVar_streamChunkDripsMinLifeFracStart),
    FLAME_FLOAT(flameVar_streamChunkDripsMinLifeFracEnd),
    FLAME_FLOAT(flameVar_streamChunkRotationRange),
    FLAME_FLOAT(flameVar_streamSizeRandSinWave),
    FLAME_FLOAT(flameVar_streamSizeRandCosWave),
    FLAME_FLOAT(flameVar_streamDripsChunkInterval),
    FLAME_FLOAT(flameVar_streamDripsChunkMinFrac),
    FLAME_FLOAT(flameVar_streamDripsChunkRandFrac),
    FLAME_FLOAT(flameVar_streamSmokeChunkInterval),
    FLAME_FLOAT(flameVar_streamSmokeChunkMinFrac),
    FLAME_FLOAT(flameVar_streamSmokeChunkRandFrac),
    FLAME_FLOAT(flameVar_streamChunkCullDistSizeFrac),
    FLAME_FLOAT(flameVar_streamChunkCullMinLife),
    FLAME_FLOAT(flameVar_streamChunkCullMaxLife),
    FLAME_FLOAT(flameVar_streamFuelSizeStart),
    FLAME_FLOAT(flameVar_streamFuelSizeEnd),
    FLAME_FLOAT(flameVar_streamFuelLength),
    FLAME_FLOAT(flameVar_streamFuelNumSegments),
    FLAME_FLOAT(flameVar_streamFuelAnimLoopTime),
    FLAME_FLOAT(flameVar_streamFlameSizeStart),
    FLAME_FLOAT(flameVar_streamFlameSizeEnd),
    FLAME_FLOAT(flameVar_streamFlameLength),
    FLAME_FLOAT(flameVar_streamFlameNumSegments),
    FLAME_FLOAT(flameVar_streamFlameAnimLoopTime),
    FLAME_FLOAT(flameVar_streamPrimaryLightRadius),
    FLAME_FLOAT(flameVar_streamPrimaryLightRadiusFlutter),
    FLAME_FLOAT(flameVar_streamPrimaryLightR),
    FLAME_FLOAT(flameVar_streamPrimaryLightG),
    FLAME_FLOAT(flameVar_streamPrimaryLightB),
    FLAME_FLOAT(flameVar_streamPrimaryLightFlutterR),
    FLAME_FLOAT(flameVar_streamPrimaryLightFlutterG),
    FLAME_FLOAT(flameVar_streamPrimaryLightFlutterB),
    FLAME_FLOAT(flameVar_fireLife),
    FLAME_FLOAT(flameVar_fireLifeRand),
    FLAME_FLOAT(flameVar_fireSpeedScale),
    FLAME_FLOAT(flameVar_fireSpeedScaleRand),
    FLAME_FLOAT(flameVar_fireVelocityAddZ),
    FLAME_FLOAT(flameVar_fireVelocityAddZRand),
    FLAME_FLOAT(flameVar_fireVelocityAddSideways),
    FLAME_FLOAT(flameVar_fireGravity),
    FLAME_FLOAT(flameVar_fireGravityEnd),
    FLAME_FLOAT(flameVar_fireMaxRotVel),
    FLAME_FLOAT(flameVar_fireFriction),
    FLAME_FLOAT(flameVar_fireEndSizeAdd),
    FLAME_FLOAT(flameVar_fireStartSizeScale),
    FLAME_FLOAT(flameVar_fireEndSizeScale),
    FLAME_FLOAT(flameVar_dripsLife),
    FLAME_FLOAT(flameVar_dripsLifeRand),
    FLAME_FLOAT(flameVar_dripsSpeedScale),
    FLAME_FLOAT(flameVar_dripsSpeedScaleRand),
    FLAME_FLOAT(flameVar_dripsVelocityAddZ),
    FLAME_FLOAT(flameVar_dripsVelocityAddZRand),
    FLAME_FLOAT(flameVar_dripsVelocityAddSideways),
    FLAME_FLOAT(flameVar_dripsGravity),
    FLAME_FLOAT(flameVar_dripsGravityEnd),
    FLAME_FLOAT(flameVar_dripsMaxRotVel),
    FLAME_FLOAT(flameVar_dripsFriction),
    FLAME_FLOAT(flameVar_dripsEndSizeAdd),
    FLAME_FLOAT(flameVar_dripsStartSizeScale),
    FLAME_FLOAT(flameVar_dripsEndSizeScale),
    FLAME_FLOAT(flameVar_smokeLife),
    FLAME_FLOAT(flameVar_smokeLifeRand),
    FLAME_FLOAT(flameVar_smokeSpeedScale),
    FLAME_FLOAT(flameVar_smokeVelocityAddZ),
    FLAME_FLOAT(flameVar_smokeGravity),
    FLAME_FLOAT(flameVar_smokeGravityEnd),
    FLAME_FLOAT(flameVar_smokeMaxRotation),
    FLAME_FLOAT(flameVar_smokeMaxRotVel),
    FLAME_FLOAT(flameVar_smokeFriction),
    FLAME_FLOAT(flameVar_smokeEndSizeAdd),
    FLAME_FLOAT(flameVar_smokeStartSizeAdd),
    FLAME_FLOAT(flameVar_smokeOriginSizeOfsZScale),
    FLAME_FLOAT(flameVar_smokeOriginOfsZ),
    FLAME_FLOAT(flameVar_smokeFadein),
    FLAME_FLOAT(flameVar_smokeFadeout),
    FLAME_FLOAT(flameVar_smokeMaxAlpha),
    FLAME_FLOAT(flameVar_smokeBrightness),
    FLAME_FLOAT(flameVar_smokeOriginOffset),
    FLAME_FLOAT(flameVar_collisionSpeedScale),
    FLAME_FLOAT(flameVar_collisionVolumeScale),
    F_STRING(flameTable, name, 424),
    FLAME_ASSET(fire, 428, ASSET_TYPE_MATERIAL),
    FLAME_ASSET(smoke, 432, ASSET_TYPE_MATERIAL),
    FLAME_ASSET(heat, 436, ASSET_TYPE_MATERIAL),
    FLAME_ASSET(drips, 440, ASSET_TYPE_MATERIAL),
    FLAME_ASSET(streamFuel, 444, ASSET_TYPE_MATERIAL),
    FLAME_ASSET(streamFuel2, 448, ASSET_TYPE_MATERIAL),
    FLAME_ASSET(streamFlame, 452, ASSET_TYPE_MATERIAL),
    FLAME_ASSET(streamFlame2, 456, ASSET_TYPE_MATERIAL),
    FLAME_ASSET(flameOffLoopSound, 460, ASSET_TYPE_SOUND),
    FLAME_ASSET(flameIgniteSound, 464, ASSET_TYPE_SOUND),
    FLAME_ASSET(flameOnLoopSound, 468, ASSET_TYPE_SOUND),
    FLAME_ASSET(flameCooldownSound, 472, ASSET_TYPE_SOUND),
};
// Thirteen rows are not floats: the name and the 12 references. If a float were left out of the
// table or listed twice, the number would no longer match and the build would stop.
static_assert(std::size(s_flameTableFields) == FLAME_TABLE_FLOAT_COUNT + 13);
// The float rows use the native offset as the stored one. That holds only while nothing but 4-byte
// floats stands before the name, which this confirms: 4 x 106 = 424.
static_assert(offsetof(flameTable, name) == 4 * FLAME_TABLE_FLOAT_COUNT);
} // namespace

DBStoredType db_type_flameTable =
    DB_TYPE("flameTable", FLAME_TABLE_STORED_SIZE, 4, flameTable, s_flameTableFields, -1);

namespace
{
// These macros fix the native record to WeaponDef and always take an element count, because names,
// tags and numbers alike come as arrays in this record.
#define W_STRING(member, so, n)                                                                              \
    DB_FIELD(WeaponDef, member, DBF_STRING, so, n, nullptr, 0, -1, DBCountRule(), 0)
#define W_ASSET(member, so, n, assetType_) F_ASSETN(WeaponDef, member, so, n, assetType_)
// Two bytes for each element: 8 tags take bytes 224 to 239 and 20 keys take 240 to 279.
#define W_SCRIPT_STRING(member, so, n)                                                                       \
    DB_FIELD(WeaponDef, member, DBF_SCRIPT_STRING, so, n, nullptr, 0, -1, DBCountRule(), 0)
// Used for integers, floats, flags and enumerations. None of them is bounded by the table; the
// enumerations are checked in the weapon's load hook.
#define W_INT32(member, so, n) F_INT32N(WeaponDef, member, so, n)
#define W_OWNED(member, so, type_, rule_) F_OWNED(WeaponDef, member, so, type_, rule_)
#define W_NULL_ONLY(member, so) F_NULL_ONLY(WeaponDef, member, so, 1)
// The count member may itself be an array element, so each of the two graphs of a kind finds its
// own count. The counts are 32-bit and signed, and a negative one is refused.
#define W_KNOTS(member, so, countMember)                                                                     \
    W_OWNED(member, so, db_type_WeaponKnot, COUNT_FIELD(WeaponDef, countMember, 0))

// The rows cover the 2784 stored bytes in order, and the pointers are walked in that order. The
// offsets can be checked against each other: 35 animation names from 80 end at 220, and 31 bounce
// factors from 1732 end at 1856. DB_CheckStoredType refuses rows that overlap but not a gap, so a
// wrong count that is too small goes unnoticed there.
const DBField s_weaponDefFields[] = {
    W_STRING(szInternalName, 0, 1),
    W_STRING(szDisplayName, 4, 1),
    W_STRING(szOverlayName, 8, 1),
    W_ASSET(gunXModel, 12, 16, ASSET_TYPE_XMODEL),
    W_ASSET(handXModel, 76, 1, ASSET_TYPE_XMODEL),
    W_STRING(szXAnims, 80, 35),
    W_STRING(szModeName, 220, 1),
    W_SCRIPT_STRING(hideTags, 224, 8),
    W_SCRIPT_STRING(notetrackSoundMapKeys, 240, 20),
    W_SCRIPT_STRING(notetrackSoundMapValues, 280, 20),
    W_INT32(playerAnimType, 320, 1),
    W_INT32(weapType, 324, 1),
    W_INT32(weapClass, 328, 1),
    W_INT32(penetrateType, 332, 1),
    W_INT32(impactType, 336, 1),
    W_INT32(inventoryType, 340, 1),
    W_INT32(fireType, 344, 1),
    W_INT32(clipType, 348, 1),
    W_INT32(overheatWeapon, 352, 1),
    W_INT32(overheatRate, 356, 1),
    W_INT32(cooldownRate, 360, 1),
    W_INT32(overheatEndVal, 364, 1),
    W_INT32(coolWhileFiring, 368, 1),
    W_INT32(offhandClass, 372, 1),
    W_INT32(stance, 376, 1),
    W_ASSET(viewFlashEffect, 380, 1, ASSET_TYPE_FX),
    W_ASSET(worldFlashEffect, 384, 1, ASSET_TYPE_FX),
    W_ASSET(pickupSound, 388, 1, ASSET_TYPE_SOUND),
    W_ASSET(pickupSoundPlayer, 392, 1, ASSET_TYPE_SOUND),
    W_ASSET(ammoPickupSound, 396, 1, ASSET_TYPE_SOUND),
    W_ASSET(ammoPickupSoundPlayer, 400, 1, ASSET_TYPE_SOUND),
    W_ASSET(projectileSound, 404, 1, ASSET_TYPE_SOUND),
    W_ASSET(pullbackSound, 408, 1, ASSET_TYPE_SOUND),
    W_ASSET(pullbackSoundPlayer, 412, 1, ASSET_TYPE_SOUND),
    W_ASSET(fireSound, 416, 1, ASSET_TYPE_SOUND),
    W_ASSET(fireSoundPlayer, 420, 1, ASSET_TYPE_SOUND),
    W_ASSET(fireLoopSound, 424, 1, ASSET_TYPE_SOUND),
    W_ASSET(fireLoopSoundPlayer, 428, 1, ASSET_TYPE_SOUND),
    W_ASSET(fireStopSound, 432, 1, ASSET_TYPE_SOUND),
    W_ASSET(fireStopSoundPlayer, 436, 1, ASSET_TYPE_SOUND),
    W_ASSET(fireLastSound, 440, 1, ASSET_TYPE_SOUND),
    W_ASSET(fireLastSoundPlayer, 444, 1, ASSET_TYPE_SOUND),
    W_ASSET(emptyFireSound, 448, 1, ASSET_TYPE_SOUND),
    W_ASSET(emptyFireSoundPlayer, 452, 1, ASSET_TYPE_SOUND),
    W_ASSET(crackSound, 456, 1, ASSET_TYPE_SOUND),
    W_ASSET(whizbySound, 460, 1, ASSET_TYPE_SOUND),
    W_ASSET(meleeSwipeSound, 464, 1, ASSET_TYPE_SOUND),
    W_ASSET(meleeSwipeSoundPlayer, 468, 1, ASSET_TYPE_SOUND),
    W_ASSET(meleeHitSound, 472, 1, ASSET_TYPE_SOUND),
    W_ASSET(meleeMissSound, 476, 1, ASSET_TYPE_SOUND),
    W_ASSET(rechamberSound, 480, 1, ASSET_TYPE_SOUND),
    W_ASSET(rechamberSoundPlayer, 484, 1, ASSET_TYPE_SOUND),
    W_ASSET(reloadSound, 488, 1, ASSET_TYPE_SOUND),
    W_ASSET(reloadSoundPlayer, 492, 1, ASSET_TYPE_SOUND),
    W_ASSET(reloadEmptySound, 496, 1, ASSET_TYPE_SOUND),
    W_ASSET(reloadEmptySoundPlayer, 500, 1, ASSET_TYPE_SOUND),
    W_ASSET(reloadStartSound, 504, 1, ASSET_TYPE_SOUND),
    W_ASSET(reloadStartSoundPlayer, 508, 1, ASSET_TYPE_SOUND),
    W_ASSET(reloadEndSound, 512, 1, ASSET_TYPE_SOUND),
    W_ASSET(reloadEndSoundPlayer, 516, 1, ASSET_TYPE_SOUND),
    W_ASSET(rotateLoopSound, 520, 1, ASSET_TYPE_SOUND),
    W_ASSET(rotateLoopSoundPlayer, 524, 1, ASSET_TYPE_SOUND),
    W_ASSET(deploySound, 528, 1, ASSET_TYPE_SOUND),
    W_ASSET(deploySoundPlayer, 532, 1, ASSET_TYPE_SOUND),
    W_ASSET(finishDeploySound, 536, 1, ASSET_TYPE_SOUND),
    W_ASSET(finishDeploySoundPlayer, 540, 1, ASSET_TYPE_SOUND),
    W_ASSET(breakdownSound, 544, 1, ASSET_TYPE_SOUND),
    W_ASSET(breakdownSoundPlayer, 548, 1, ASSET_TYPE_SOUND),
    W_ASSET(finishBreakdownSound, 552, 1, ASSET_TYPE_SOUND),
    W_ASSET(finishBreakdownSoundPlayer, 556, 1, ASSET_TYPE_SOUND),
    W_ASSET(detonateSound, 560, 1, ASSET_TYPE_SOUND),
    W_ASSET(detonateSoundPlayer, 564, 1, ASSET_TYPE_SOUND),
    W_ASSET(nightVisionWearSound, 568, 1, ASSET_TYPE_SOUND),
    W_ASSET(nightVisionWearSoundPlayer, 572, 1, ASSET_TYPE_SOUND),
    W_ASSET(nightVisionRemoveSound, 576, 1, ASSET_TYPE_SOUND),
    W_ASSET(nightVisionRemoveSoundPlayer, 580, 1, ASSET_TYPE_SOUND),
    W_ASSET(altSwitchSound, 584, 1, ASSET_TYPE_SOUND),
    W_ASSET(altSwitchSoundPlayer, 588, 1, ASSET_TYPE_SOUND),
    W_ASSET(raiseSound, 592, 1, ASSET_TYPE_SOUND),
    W_ASSET(raiseSoundPlayer, 596, 1, ASSET_TYPE_SOUND),
    W_ASSET(firstRaiseSound, 600, 1, ASSET_TYPE_SOUND),
    W_ASSET(firstRaiseSoundPlayer, 604, 1, ASSET_TYPE_SOUND),
    W_ASSET(putawaySound, 608, 1, ASSET_TYPE_SOUND),
    W_ASSET(putawaySoundPlayer, 612, 1, ASSET_TYPE_SOUND),
    W_ASSET(overheatSound, 616, 1, ASSET_TYPE_SOUND),
    W_ASSET(overheatSoundPlayer, 620, 1, ASSET_TYPE_SOUND),
    W_OWNED(bounceSound, 624, db_type_SoundRef, COUNT_CONST(NUM_SURFACE_TYPES)),
    W_STRING(standMountedWeapdef, 628, 1),
    W_STRING(crouchMountedWeapdef, 632, 1),
    W_STRING(proneMountedWeapdef, 636, 1),
    W_INT32(standMountedIndex, 640, 1),
    W_INT32(crouchMountedIndex, 644, 1),
    W_INT32(proneMountedIndex, 648, 1),
    W_ASSET(viewShellEjectEffect, 652, 1, ASSET_TYPE_FX),
    W_ASSET(worldShellEjectEffect, 656, 1, ASSET_TYPE_FX),
    W_ASSET(viewLastShotEjectEffect, 660, 1, ASSET_TYPE_FX),
    W_ASSET(worldLastShotEjectEffect, 664, 1, ASSET_TYPE_FX),
    W_ASSET(reticleCenter, 668, 1, ASSET_TYPE_MATERIAL),
    W_ASSET(reticleSide, 672, 1, ASSET_TYPE_MATERIAL),
    W_INT32(iReticleCenterSize, 676, 1),
    W_INT32(iReticleSideSize, 680, 1),
    W_INT32(iReticleMinOfs, 684, 1),
    W_INT32(activeReticleType, 688, 1),
    W_INT32(vStandMove, 692, 3),
    W_INT32(vStandRot, 704, 3),
    W_INT32(vDuckedOfs, 716, 3),
    W_INT32(vDuckedMove, 728, 3),
    W_INT32(vDuckedSprintOfs, 740, 3),
    W_INT32(vDuckedSprintRot, 752, 3),
    W_INT32(vDuckedSprintBob, 764, 2),
    W_INT32(fDuckedSprintCycleScale, 772, 1),
    W_INT32(vSprintOfs, 776, 3),
    W_INT32(vSprintRot, 788, 3),
    W_INT32(vSprintBob, 800, 2),
    W_INT32(fSprintCycleScale, 808, 1),
    W_INT32(vDuckedRot, 812, 3),
    W_INT32(vProneOfs, 824, 3),
    W_INT32(vProneMove, 836, 3),
    W_INT32(vProneRot, 848, 3),
    W_INT32(fPosMoveRate, 860, 1),
    W_INT32(fPosProneMoveRate, 864, 1),
    W_INT32(fStandMoveMinSpeed, 868, 1),
    W_INT32(fDuckedMoveMinSpeed, 872, 1),
    W_INT32(fProneMoveMinSpeed, 876, 1),
    W_INT32(fPosRotRate, 880, 1),
    W_INT32(fPosProneRotRate, 884, 1),
    W_INT32(fStandRotMinSpeed, 888, 1),
    W_INT32(fDuckedRotMinSpeed, 892, 1),
    W_INT32(fProneRotMinSpeed, 896, 1),
    W_ASSET(worldModel, 900, 16, ASSET_TYPE_XMODEL),
    W_ASSET(worldClipModel, 964, 1, ASSET_TYPE_XMODEL),
    W_ASSET(rocketModel, 968, 1, ASSET_TYPE_XMODEL),
    W_ASSET(knifeModel, 972, 1, ASSET_TYPE_XMODEL),
    W_ASSET(worldKnifeModel, 976, 1, ASSET_TYPE_XMODEL),
    W_ASSET(mountedModel, 980, 1, ASSET_TYPE_XMODEL),
    W_ASSET(hudIcon, 984, 1, ASSET_TYPE_MATERIAL),
    W_INT32(hudIconRatio, 988, 1),
    W_ASSET(ammoCounterIcon, 992, 1, ASSET_TYPE_MATERIAL),
    W_INT32(ammoCounterIconRatio, 996, 1),
    W_INT32(ammoCounterClip, 1000, 1),
    W_INT32(iStartAmmo, 1004, 1),
    W_STRING(szAmmoName, 1008, 1),
    W_INT32(iAmmoIndex, 1012, 1),
    W_STRING(szClipName, 1016, 1),
    W_INT32(iClipIndex, 1020, 1),
    W_INT32(iHeatIndex, 1024, 1),
    W_INT32(iMaxAmmo, 1028, 1),
    W_INT32(iClipSize, 1032, 1),
    W_INT32(shotCount, 1036, 1),
    W_STRING(szSharedAmmoCapName, 1040, 1),
    W_INT32(iSharedAmmoCapIndex, 1044, 1),
    W_INT32(iSharedAmmoCap, 1048, 1),
    W_INT32(unlimitedAmmo, 1052, 1),
    W_INT32(damage, 1056, 1),
    W_INT32(damageDuration, 1060, 1),
    W_INT32(damageInterval, 1064, 1),
    W_INT32(playerDamage, 1068, 1),
    W_INT32(iMeleeDamage, 1072, 1),
    W_INT32(iDamageType, 1076, 1),
    W_INT32(iFireDelay, 1080, 1),
    W_INT32(iMeleeDelay, 1084, 1),
    W_INT32(meleeChargeDelay, 1088, 1),
    W_INT32(iDetonateDelay, 1092, 1),
    W_INT32(iFireTime, 1096, 1),
    W_INT32(iRechamberTime, 1100, 1),
    W_INT32(iRechamberBoltTime, 1104, 1),
    W_INT32(iHoldFireTime, 1108, 1),
    W_INT32(iDetonateTime, 1112, 1),
    W_INT32(iMeleeTime, 1116, 1),
    W_INT32(meleeChargeTime, 1120, 1),
    W_INT32(iReloadTime, 1124, 1),
    W_INT32(reloadShowRocketTime, 1128, 1),
    W_INT32(iReloadEmptyTime, 1132, 1),
    W_INT32(iReloadAddTime, 1136, 1),
    W_INT32(iReloadEmptyAddTime, 1140, 1),
    W_INT32(iReloadStartTime, 1144, 1),
    W_INT32(iReloadStartAddTime, 1148, 1),
    W_INT32(iReloadEndTime, 1152, 1),
    W_INT32(iDropTime, 1156, 1),
    W_INT32(iRaiseTime, 1160, 1),
    W_INT32(iAltDropTime, 1164, 1),
    W_INT32(iAltRaiseTime, 1168, 1),
    W_INT32(quickDropTime, 1172, 1),
    W_INT32(quickRaiseTime, 1176, 1),
    W_INT32(iFirstRaiseTime, 1180, 1),
    W_INT32(iEmptyRaiseTime, 1184, 1),
    W_INT32(iEmptyDropTime, 1188, 1),
    W_INT32(sprintInTime, 1192, 1),
    W_INT32(sprintLoopTime, 1196, 1),
    W_INT32(sprintOutTime, 1200, 1),
    W_INT32(deployTime, 1204, 1),
    W_INT32(breakdownTime, 1208, 1),
    W_INT32(nightVisionWearTime, 1212, 1),
    W_INT32(nightVisionWearTimeFadeOutEnd, 1216, 1),
    W_INT32(nightVisionWearTimePowerUp, 1220, 1),
    W_INT32(nightVisionRemoveTime, 1224, 1),
    W_INT32(nightVisionRemoveTimePowerDown, 1228, 1),
    W_INT32(nightVisionRemoveTimeFadeInStart, 1232, 1),
    W_INT32(fuseTime, 1236, 1),
    W_INT32(aiFuseTime, 1240, 1),
    W_INT32(requireLockonToFire, 1244, 1),
    W_INT32(noAdsWhenMagEmpty, 1248, 1),
    W_INT32(avoidDropCleanup, 1252, 1),
    W_INT32(autoAimRange, 1256, 1),
    W_INT32(aimAssistRange, 1260, 1),
    W_INT32(aimAssistRangeAds, 1264, 1),
    W_INT32(mountableWeapon, 1268, 1),
    W_INT32(aimPadding, 1272, 1),
    W_INT32(enemyCrosshairRange, 1276, 1),
    W_INT32(crosshairColorChange, 1280, 1),
    W_INT32(moveSpeedScale, 1284, 1),
    W_INT32(adsMoveSpeedScale, 1288, 1),
    W_INT32(sprintDurationScale, 1292, 1),
    W_INT32(fAdsZoomFov, 1296, 1),
    W_INT32(fAdsZoomInFrac, 1300, 1),
    W_INT32(fAdsZoomOutFrac, 1304, 1),
    W_ASSET(overlayMaterial, 1308, 1, ASSET_TYPE_MATERIAL),
    W_ASSET(overlayMaterialLowRes, 1312, 1, ASSET_TYPE_MATERIAL),
    W_INT32(overlayReticle, 1316, 1),
    W_INT32(overlayInterface, 1320, 1),
    W_INT32(overlayWidth, 1324, 1),
    W_INT32(overlayHeight, 1328, 1),
    W_INT32(fAdsBobFactor, 1332, 1),
    W_INT32(fAdsViewBobMult, 1336, 1),
    W_INT32(fHipSpreadStandMin, 1340, 1),
    W_INT32(fHipSpreadDuckedMin, 1344, 1),
    W_INT32(fHipSpreadProneMin, 1348, 1),
    W_INT32(hipSpreadStandMax, 1352, 1),
    W_INT32(hipSpreadDuckedMax, 1356, 1),
    W_INT32(hipSpreadProneMax, 1360, 1),
    W_INT32(fHipSpreadDecayRate, 1364, 1),
    W_INT32(fHipSpreadFireAdd, 1368, 1),
    W_INT32(fHipSpreadTurnAdd, 1372, 1),
    W_INT32(fHipSpreadMoveAdd, 1376, 1),
    W_INT32(fHipSpreadDuckedDecay, 1380, 1),
    W_INT32(fHipSpreadProneDecay, 1384, 1),
    W_INT32(fHipReticleSidePos, 1388, 1),
    W_INT32(iAdsTransInTime, 1392, 1),
    W_INT32(iAdsTransOutTime, 1396, 1),
    W_INT32(fAdsIdleAmount, 1400, 1),
    W_INT32(fHipIdleAmount, 1404, 1),
    W_INT32(adsIdleSpeed, 1408, 1),
    W_INT32(hipIdleSpeed, 1412, 1),
    W_INT32(fIdleCrouchFactor, 1416, 1),
    W_INT32(fIdleProneFactor, 1420, 1),
    W_INT32(fGunMaxPitch, 1424, 1),
    W_INT32(fGunMaxYaw, 1428, 1),
    W_INT32(swayMaxAngle, 1432, 1),
    W_INT32(swayLerpSpeed, 1436, 1),
    W_INT32(swayPitchScale, 1440, 1),
    W_INT32(swayYawScale, 1444, 1),
    W_INT32(swayHorizScale, 1448, 1),
    W_INT32(swayVertScale, 1452, 1),
    W_INT32(swayShellShockScale, 1456, 1),
    W_INT32(adsSwayMaxAngle, 1460, 1),
    W_INT32(adsSwayLerpSpeed, 1464, 1),
    W_INT32(adsSwayPitchScale, 1468, 1),
    W_INT32(adsSwayYawScale, 1472, 1),
    W_INT32(adsSwayHorizScale, 1476, 1),
    W_INT32(adsSwayVertScale, 1480, 1),
    W_INT32(bRifleBullet, 1484, 1),
    W_INT32(armorPiercing, 1488, 1),
    W_INT32(bBoltAction, 1492, 1),
    W_INT32(aimDownSight, 1496, 1),
    W_INT32(bRechamberWhileAds, 1500, 1),
    W_INT32(adsViewErrorMin, 1504, 1),
    W_INT32(adsViewErrorMax, 1508, 1),
    W_INT32(bCookOffHold, 1512, 1),
    W_INT32(bClipOnly, 1516, 1),
    W_INT32(bCanUseInVehicle, 1520, 1),
    W_INT32(bNoDropsOrRaises, 1524, 1),
    W_INT32(adsFireOnly, 1528, 1),
    W_INT32(cancelAutoHolsterWhenEmpty, 1532, 1),
    W_INT32(suppressAmmoReserveDisplay, 1536, 1),
    W_INT32(enhanced, 1540, 1),
    W_INT32(laserSightDuringNightvision, 1544, 1),
    W_INT32(bHasBayonet, 1548, 1),
    W_ASSET(killIcon, 1552, 1, ASSET_TYPE_MATERIAL),
    W_INT32(killIconRatio, 1556, 1),
    W_INT32(flipKillIcon, 1560, 1),
    W_ASSET(dpadIcon, 1564, 1, ASSET_TYPE_MATERIAL),
    W_INT32(dpadIconRatio, 1568, 1),
    W_INT32(bNoPartialReload, 1572, 1),
    W_INT32(bSegmentedReload, 1576, 1),
    W_INT32(bNoADSAutoReload, 1580, 1),
    W_INT32(iReloadAmmoAdd, 1584, 1),
    W_INT32(iReloadStartAdd, 1588, 1),
    W_STRING(szAltWeaponName, 1592, 1),
    W_INT32(altWeaponIndex, 1596, 1),
    W_INT32(iDropAmmoMin, 1600, 1),
    W_INT32(iDropAmmoMax, 1604, 1),
    W_INT32(blocksProne, 1608, 1),
    W_INT32(silenced, 1612, 1),
    W_INT32(iExplosionRadius, 1616, 1),
    W_INT32(iExplosionRadiusMin, 1620, 1),
    W_INT32(iExplosionInnerDamage, 1624, 1),
    W_INT32(iExplosionOuterDamage, 1628, 1),
    W_INT32(damageConeAngle, 1632, 1),
    W_INT32(iProjectileSpeed, 1636, 1),
    W_INT32(iProjectileSpeedUp, 1640, 1),
    W_INT32(iProjectileSpeedForward, 1644, 1),
    W_INT32(iProjectileActivateDist, 1648, 1),
    W_INT32(projLifetime, 1652, 1),
    W_INT32(timeToAccelerate, 1656, 1),
    W_INT32(projectileCurvature, 1660, 1),
    W_ASSET(projectileModel, 1664, 1, ASSET_TYPE_XMODEL),
    W_INT32(projExplosion, 1668, 1),
    W_ASSET(projExplosionEffect, 1672, 1, ASSET_TYPE_FX),
    W_INT32(projExplosionEffectForceNormalUp, 1676, 1),
    W_ASSET(projDudEffect, 1680, 1, ASSET_TYPE_FX),
    W_ASSET(projExplosionSound, 1684, 1, ASSET_TYPE_SOUND),
    W_ASSET(projDudSound, 1688, 1, ASSET_TYPE_SOUND),
    W_ASSET(mortarShellSound, 1692, 1, ASSET_TYPE_SOUND),
    W_ASSET(tankShellSound, 1696, 1, ASSET_TYPE_SOUND),
    W_INT32(bProjImpactExplode, 1700, 1),
    W_INT32(stickiness, 1704, 1),
    W_INT32(hasDetonator, 1708, 1),
    W_INT32(timedDetonation, 1712, 1),
    W_INT32(rotate, 1716, 1),
    W_INT32(holdButtonToThrow, 1720, 1),
    W_INT32(freezeMovementWhenFiring, 1724, 1),
    W_INT32(lowAmmoWarningThreshold, 1728, 1),
    W_INT32(parallelBounce, 1732, 31),
    W_INT32(perpendicularBounce, 1856, 31),
    W_ASSET(projTrailEffect, 1980, 1, ASSET_TYPE_FX),
    W_INT32(vProjectileColor, 1984, 3),
    W_INT32(guidedMissileType, 1996, 1),
    W_INT32(maxSteeringAccel, 2000, 1),
    W_INT32(projIgnitionDelay, 2004, 1),
    W_ASSET(projIgnitionEffect, 2008, 1, ASSET_TYPE_FX),
    W_ASSET(projIgnitionSound, 2012, 1, ASSET_TYPE_SOUND),
    W_INT32(fAdsAimPitch, 2016, 1),
    W_INT32(fAdsCrosshairInFrac, 2020, 1),
    W_INT32(fAdsCrosshairOutFrac, 2024, 1),
    W_INT32(adsGunKickReducedKickBullets, 2028, 1),
    W_INT32(adsGunKickReducedKickPercent, 2032, 1),
    W_INT32(fAdsGunKickPitchMin, 2036, 1),
    W_INT32(fAdsGunKickPitchMax, 2040, 1),
    W_INT32(fAdsGunKickYawMin, 2044, 1),
    W_INT32(fAdsGunKickYawMax, 2048, 1),
    W_INT32(fAdsGunKickAccel, 2052, 1),
    W_INT32(fAdsGunKickSpeedMax, 2056, 1),
    W_INT32(fAdsGunKickSpeedDecay, 2060, 1),
    W_INT32(fAdsGunKickStaticDecay, 2064, 1),
    W_INT32(fAdsViewKickPitchMin, 2068, 1),
    W_INT32(fAdsViewKickPitchMax, 2072, 1),
    W_INT32(fAdsViewKickYawMin, 2076, 1),
    W_INT32(fAdsViewKickYawMax, 2080, 1),
    W_INT32(fAdsViewKickCenterSpeed, 2084, 1),
    W_INT32(fAdsViewScatterMin, 2088, 1),
    W_INT32(fAdsViewScatterMax, 2092, 1),
    W_INT32(fAdsSpread, 2096, 1),
    W_INT32(hipGunKickReducedKickBullets, 2100, 1),
    W_INT32(hipGunKickReducedKickPercent, 2104, 1),
    W_INT32(fHipGunKickPitchMin, 2108, 1),
    W_INT32(fHipGunKickPitchMax, 2112, 1),
    W_INT32(fHipGunKickYawMin, 2116, 1),
    W_INT32(fHipGunKickYawMax, 2120, 1),
    W_INT32(fHipGunKickAccel, 2124, 1),
    W_INT32(fHipGunKickSpeedMax, 2128, 1),
    W_INT32(fHipGunKickSpeedDecay, 2132, 1),
    W_INT32(fHipGunKickStaticDecay, 2136, 1),
    W_INT32(fHipViewKickPitchMin, 2140, 1),
    W_INT32(fHipViewKickPitchMax, 2144, 1),
    W_INT32(fHipViewKickYawMin, 2148, 1),
    W_INT32(fHipViewKickYawMax, 2152, 1),
    W_INT32(fHipViewKickCenterSpeed, 2156, 1),
    W_INT32(fHipViewScatterMin, 2160, 1),
    W_INT32(fHipViewScatterMax, 2164, 1),
    W_INT32(fightDist, 2168, 1),
    W_INT32(maxDist, 2172, 1),
    W_STRING(accuracyGraphName, 2176, 2),
    W_KNOTS(accuracyGraphKnots[0], 2184, accuracyGraphKnotCount[0]),
    W_KNOTS(accuracyGraphKnots[1], 2188, accuracyGraphKnotCount[1]),
    W_KNOTS(originalAccuracyGraphKnots[0], 2192, originalAccuracyGraphKnotCount[0]),
    W_KNOTS(originalAccuracyGraphKnots[1], 2196, originalAccuracyGraphKnotCount[1]),
    W_INT32(accuracyGraphKnotCount, 2200, 2),
    W_INT32(originalAccuracyGraphKnotCount, 2208, 2),
    W_INT32(iPositionReloadTransTime, 2216, 1),
    W_INT32(leftArc, 2220, 1),
    W_INT32(rightArc, 2224, 1),
    W_INT32(topArc, 2228, 1),
    W_INT32(bottomArc, 2232, 1),
    W_INT32(accuracy, 2236, 1),
    W_INT32(aiSpread, 2240, 1),
    W_INT32(playerSpread, 2244, 1),
    W_INT32(minTurnSpeed, 2248, 2),
    W_INT32(maxTurnSpeed, 2256, 2),
    W_INT32(pitchConvergenceTime, 2264, 1),
    W_INT32(yawConvergenceTime, 2268, 1),
    W_INT32(suppressTime, 2272, 1),
    W_INT32(maxRange, 2276, 1),
    W_INT32(fAnimHorRotateInc, 2280, 1),
    W_INT32(fPlayerPositionDist, 2284, 1),
    W_STRING(szUseHintString, 2288, 1),
    W_STRING(dropHintString, 2292, 1),
    W_INT32(iUseHintStringIndex, 2296, 1),
    W_INT32(dropHintStringIndex, 2300, 1),
    W_INT32(horizViewJitter, 2304, 1),
    W_INT32(vertViewJitter, 2308, 1),
    W_STRING(szScript, 2312, 1),
    W_INT32(fOOPosAnimLength, 2316, 2),
    W_INT32(minDamage, 2324, 1),
    W_INT32(minPlayerDamage, 2328, 1),
    W_INT32(fMaxDamageRange, 2332, 1),
    W_INT32(fMinDamageRange, 2336, 1),
    W_INT32(destabilizationRateTime, 2340, 1),
    W_INT32(destabilizationCurvatureMax, 2344, 1),
    W_INT32(destabilizeDistance, 2348, 1),
    W_INT32(locationDamageMultipliers, 2352, 19),
    W_STRING(fireRumble, 2428, 1),
    W_STRING(meleeImpactRumble, 2432, 1),
    W_INT32(adsDofStart, 2436, 1),
    W_INT32(adsDofEnd, 2440, 1),
    W_INT32(hipDofStart, 2444, 1),
    W_INT32(hipDofEnd, 2448, 1),
    W_STRING(flameTableFirstPerson, 2452, 1),
    W_STRING(flameTableThirdPerson, 2456, 1),
    W_OWNED(flameTableFirstPersonPtr, 2460, db_type_flameTable, COUNT_CONST(1)),
    W_OWNED(flameTableThirdPersonPtr, 2464, db_type_flameTable, COUNT_CONST(1)),
    W_ASSET(tagFx_preparationEffect, 2468, 1, ASSET_TYPE_FX),
    W_ASSET(tagFlash_preparationEffect, 2472, 1, ASSET_TYPE_FX),
    W_INT32(wiiIkEnabled, 2476, 1),
    W_INT32(wiiIkEnabledAds, 2480, 1),
    W_INT32(wiiIkCorrectLeftShoulder, 2484, 1),
    W_INT32(wiiIkCorrectLeftShoulderAmt, 2488, 1),
    W_INT32(wiiIkMoveScaleX, 2492, 1),
    W_INT32(wiiIkMoveScaleY, 2496, 1),
    W_INT32(wiiIkRotateScalePitch, 2500, 1),
    W_INT32(wiiIkRotateScaleYaw, 2504, 1),
    W_INT32(wiiIkOffsetX, 2508, 1),
    W_INT32(wiiIkOffsetY, 2512, 1),
    W_INT32(wiiIkOffsetZ, 2516, 1),
    W_INT32(wiiIkOffsetPitch, 2520, 1),
    W_INT32(wiiIkOffsetYaw, 2524, 1),
    W_INT32(wiiIkMoveScaleXAds, 2528, 1),
    W_INT32(wiiIkMoveScaleYAds, 2532, 1),
    W_INT32(wiiIkRotateScalePitchAds, 2536, 1),
    W_INT32(wiiIkRotateScaleYawAds, 2540, 1),
    W_INT32(wiiIkOffsetXAds, 2544, 1),
    W_INT32(wiiIkOffsetYAds, 2548, 1),
    W_INT32(wiiIkOffsetZAds, 2552, 1),
    W_INT32(wiiIkOffsetPitchAds, 2556, 1),
    W_INT32(wiiIkOffsetYawAds, 2560, 1),
    W_INT32(wiiIkMoveScaleX_crouch, 2564, 1),
    W_INT32(wiiIkMoveScaleY_crouch, 2568, 1),
    W_INT32(wiiIkRotateScalePitch_crouch, 2572, 1),
    W_INT32(wiiIkRotateScaleYaw_crouch, 2576, 1),
    W_INT32(wiiIkOffsetX_crouch, 2580, 1),
    W_INT32(wiiIkOffsetY_crouch, 2584, 1),
    W_INT32(wiiIkOffsetZ_crouch, 2588, 1),
    W_INT32(wiiIkOffsetPitch_crouch, 2592, 1),
    W_INT32(wiiIkOffsetYaw_crouch, 2596, 1),
    W_INT32(wiiIkMoveScaleX_prone, 2600, 1),
    W_INT32(wiiIkMoveScaleY_prone, 2604, 1),
    W_INT32(wiiIkRotateScalePitch_prone, 2608, 1),
    W_INT32(wiiIkRotateScaleYaw_prone, 2612, 1),
    W_INT32(wiiIkOffsetX_prone, 2616, 1),
    W_INT32(wiiIkOffsetY_prone, 2620, 1),
    W_INT32(wiiIkOffsetZ_prone, 2624, 1),
    W_INT32(wiiIkOffsetPitch_prone, 2628, 1),
    W_INT32(wiiIkOffsetYaw_prone, 2632, 1),
    W_INT32(wiiIkMoveScaleX_w, 2636, 1),
    W_INT32(wiiIkMoveScaleY_w, 2640, 1),
    W_INT32(wiiIkRotateScalePitch_w, 2644, 1),
    W_INT32(wiiIkRotateScaleYaw_w, 2648, 1),
    W_INT32(wiiIkOffsetX_w, 2652, 1),
    W_INT32(wiiIkOffsetY_w, 2656, 1),
    W_INT32(wiiIkOffsetZ_w, 2660, 1),
    W_INT32(wiiIkOffsetPitch_w, 2664, 1),
    W_INT32(wiiIkOffsetYaw_w, 2668, 1),
    W_INT32(wiiIkMoveScaleXAds_w, 2672, 1),
    W_INT32(wiiIkMoveScaleYAds_w, 2676, 1),
    W_INT32(wiiIkRotateScalePitchAds_w, 2680, 1),
    W_INT32(wiiIkRotateScaleYawAds_w, 2684, 1),
    W_INT32(wiiIkOffsetXAds_w, 2688, 1),
    W_INT32(wiiIkOffsetYAds_w, 2692, 1),
    W_INT32(wiiIkOffsetZAds_w, 2696, 1),
    W_INT32(wiiIkOffsetPitchAds_w, 2700, 1),
    W_INT32(wiiIkOffsetYawAds_w, 2704, 1),
    W_INT32(wiiIkMoveScaleX_crouch_w, 2708, 1),
    W_INT32(wiiIkMoveScaleY_crouch_w, 2712, 1),
    W_INT32(wiiIkRotateScalePitch_crouch_w, 2716, 1),
    W_INT32(wiiIkRotateScaleYaw_crouch_w, 2720, 1),
    W_INT32(wiiIkOffsetX_crouch_w, 2724, 1),
    W_INT32(wiiIkOffsetY_crouch_w, 2728, 1),
    W_INT32(wiiIkOffsetZ_crouch_w, 2732, 1),
    W_INT32(wiiIkOffsetPitch_crouch_w, 2736, 1),
    W_INT32(wiiIkOffsetYaw_crouch_w, 2740, 1),
    W_INT32(wiiIkMoveScaleX_prone_w, 2744, 1),
    W_INT32(wiiIkMoveScaleY_prone_w, 2748, 1),
    W_INT32(wiiIkRotateScalePitch_prone_w, 2752, 1),
    W_INT32(wiiIkRotateScaleYaw_prone_w, 2756, 1),
    W_INT32(wiiIkOffsetX_prone_w, 2760, 1),
    W_INT32(wiiIkOffsetY_prone_w, 2764, 1),
    W_INT32(wiiIkOffsetZ_prone_w, 2768, 1),
    W_INT32(wiiIkOffsetPitch_prone_w, 2772, 1),
    W_INT32(wiiIkOffsetYaw_prone_w, 2776, 1),
    W_INT32(buddyAllowed, 2780, 1),
};
} // namespace

namespace
{
// Both flame copies compute with every number of a table, and a beam holds at most FLAME_MAX_SEGMENTS
// points: a table that breaks either is refused before a flame reads it.
void DB_CheckFlameTable(const WeaponDef* def, const flameTable* table, const char* member)
{
    // A weapon without a flame has a null table here, which is valid.
    if (!table)
        return;
    const char* weapon = def->szInternalName ? def->szInternalName : "";
    char field[128];
    // Goes through the field table instead of naming each float, so the check and the stored
    // layout cannot drift apart.
    for (const DBField& f : s_flameTableFields)
    {
        // In this table only the floats have the 32-bit kind; the name and the references have
        // kinds of their own and are passed over.
        if (f.kind != DBF_INT32)
            continue;
        float value;
        // The bits are copied from the native record at the row's native offset. The row itself
        // does not say whether its word is an integer or a float, but the table only has floats of
        // this kind.
        memcpy(&value, reinterpret_cast<const uint8_t*>(table) + f.nativeOffset, sizeof(value));
        // The two segment counts are floats as well, but they decide how many points a beam gets,
        // so they have an upper limit on top of being finite.
        const bool segments = f.nativeOffset == offsetof(flameTable, flameVar_streamFuelNumSegments) ||
                              f.nativeOffset == offsetof(flameTable, flameVar_streamFlameNumSegments);
        // The finite test comes first because a NaN is not greater than the limit and would pass
        // the second one. A value equal to FLAME_MAX_SEGMENTS is still accepted.
        if (!std::isfinite(value) || (segments && value > (float)FLAME_MAX_SEGMENTS))
        {
            // Joins the weapon's member and the table's field, for example
            // flameTableFirstPersonPtr.flameVar_fireLife, so the message tells which of the two
            // tables is at fault.
            snprintf(field, sizeof(field), "%s.%s", member, f.name);
            DB_RefuseAssetField("weapon", weapon, field);
        }
    }
}

// The enumerations that the weapon code indexes tables by are checked before anything reads the weapon.
void DB_WeaponDefLoaded(uint8_t* native)
{
    const WeaponDef* def = (const WeaponDef*)native;
    // Filled only when a member is out of range; it is read nowhere else.
    int value;
    // The call returns the name of the first bad member, or null when all are good, and gives the
    // bad value through the pointer.
    if (const char* member = BG_WeaponDefEnumOutOfRange(def, &value))
    {
        // The reason is put together in a fixed buffer and cut short if the names are very long;
        // snprintf always ends it with a terminator.
        char reason[256];
        snprintf(reason, sizeof(reason), "weapon '%s' has %s %i, out of its range",
                 def->szInternalName ? def->szInternalName : "", member, value);
        DB_CorruptZone(reason);
    }
    // Both tables were walked before this hook, so their numbers are native. Each is checked on
    // its own, and either may be missing.
    DB_CheckFlameTable(def, def->flameTableFirstPersonPtr, "flameTableFirstPersonPtr");
    DB_CheckFlameTable(def, def->flameTableThirdPersonPtr, "flameTableThirdPersonPtr");
}
} // namespace

// The load hook is the place for the checks, since the flame tables are owned records that exist
// only after the walk.
DBStoredType db_type_WeaponDef = {"WeaponDef",
                                  2784,
                                  4,
                                  sizeof(WeaponDef),
                                  alignof(WeaponDef),
                                  s_weaponDefFields,
                                  (uint16_t)std::size(s_weaponDefFields),
                                  XFILE_BLOCK_VIRTUAL,
                                  0,
                                  nullptr,
                                  DB_WeaponDefLoaded,
                                  nullptr};

namespace
{
// Models: bone names are script strings of the zone, materials and physics presets asset references.
// Surfaces carry their triangles, rigid vertex lists (each with its collision tree, when it has one) and
// collision vertices. Stored bytes 52 to 75 of a surface and 224 to 227 of a model are not read.
struct Vec4
{
    // The collision vertices of a surface, four floats each. The type that uses this has an
    // alignment of 16, which matches its size.
    float v[4];
};
struct Floats6
{
    // Six floats that are read as one element, for the bounds stored with each surface of a
    // model's first level of detail.
    float v[6];
};
const DBField s_colVertFields[] = {F_INT32N(Vec4, v, 0, 4)};
// The bounds are six 16-bit values and the two indices follow, 16 bytes without a gap. They are
// not compared with the tree's counts here.
const DBField s_collisionNodeFields[] = {
    F_INT16N(XSurfaceCollisionNode, aabb.mins, 0, 3),
    F_INT16N(XSurfaceCollisionNode, aabb.maxs, 6, 3),
    F_INT16(XSurfaceCollisionNode, childBeginIndex, 12),
    F_INT16(XSurfaceCollisionNode, childCount, 14),
};
const DBField s_collisionLeafFields[] = {F_INT16(XSurfaceCollisionLeaf, triangleBeginIndex, 0)};
} // namespace

// Nodes are aligned to 16 and leaves to 2, so the file may have padding before the nodes and
// hardly any before the leaves. Both alignments have to be as the file was written.
DBStoredType db_type_XSurfaceCollisionNode =
    DB_TYPE("XSurfaceCollisionNode", 16, 16, XSurfaceCollisionNode, s_collisionNodeFields, -1);
DBStoredType db_type_XSurfaceCollisionLeaf =
    DB_TYPE("XSurfaceCollisionLeaf", 2, 2, XSurfaceCollisionLeaf, s_collisionLeafFields, -1);

namespace
{
// The tree's nodes and leaves are its own; nothing reads them, so their indices are taken as stored.
const DBField s_collisionTreeFields[] = {
    F_INT32N(XSurfaceCollisionTree, trans, 0, 3),
    F_INT32N(XSurfaceCollisionTree, scale, 12, 3),
    F_INT32(XSurfaceCollisionTree, nodeCount, 24),
    F_OWNED(XSurfaceCollisionTree, nodes, 28, db_type_XSurfaceCollisionNode,
            COUNT_FIELD(XSurfaceCollisionTree, nodeCount, 0)),
    F_INT32(XSurfaceCollisionTree, leafCount, 32),
    F_OWNED(XSurfaceCollisionTree, leafs, 36, db_type_XSurfaceCollisionLeaf,
            COUNT_FIELD(XSurfaceCollisionTree, leafCount, 0)),
};
} // namespace

// Has two owned arrays and so always needs a walk. The nodes come before the leaves in the stream.
DBStoredType db_type_XSurfaceCollisionTree =
    DB_TYPE("XSurfaceCollisionTree", 40, 4, XSurfaceCollisionTree, s_collisionTreeFields, -1);

namespace
{
// The tree pointer is null for a list without a tree; when present, exactly one tree follows. The
// four halfwords before it fill bytes 0 to 7.
const DBField s_rigidVertListFields[] = {
    F_INT16(XRigidVertList, boneOffset, 0),
    F_INT16(XRigidVertList, vertCount, 2),
    F_INT16(XRigidVertList, triOffset, 4),
    F_INT16(XRigidVertList, triCount, 6),
    F_OWNED(XRigidVertList, collisionTree, 8, db_type_XSurfaceCollisionTree, COUNT_CONST(1)),
};
// A vertex definition's arrays point into its surface's vertex pools (placed before it), or are null
// where skinning fills them; its list of components, update batches and display list are its own.
const DBField s_vrxComponentFields[] = {
    F_INT8(vrxComponent, Attr, 0),
    F_INT8(vrxComponent, Ofs, 1),
    F_INT16(vrxComponent, Stride, 2),
    F_INTO(vrxComponent, Base, 4, db_type_byte32),
};
// The padding byte is read so that the four bytes are fully described; the type has no other
// unlisted byte.
const DBField s_vrxUpdateFields[] = {
    F_INT8(vrxUpdate, Index, 0),
    F_INT8(vrxUpdate, pad, 1),
    F_INT16(vrxUpdate, Offset, 2),
};
// A batch owns its updates, and a vertex definition owns its batches. The updates of the first
// batch therefore come before those of the second in the stream.
const DBField s_vrxUpdateBatchFields[] = {
    F_INT32(vrxUpdateBatch, NUpdates, 0),
    F_OWNED(vrxUpdateBatch, Updates, 4, db_type_vrxUpdate, COUNT_FIELD(vrxUpdateBatch, NUpdates, 0)),
};
// The display list is counted in bytes by a field that comes after it in the record. The
// components are walked first, and their base pointers refer to pool data that has to be loaded
// already.
const DBField s_vrxVtxDefFields[] = {
    F_INT32(vrxVtxDef, fmtidx, 0),
    F_INT32(vrxVtxDef, VatA, 4),
    F_INT32(vrxVtxDef, VatB, 8),
    F_INT32(vrxVtxDef, VatC, 12),
    F_INT32(vrxVtxDef, MaskA, 16),
    F_INT32(vrxVtxDef, MaskB, 20),
    F_INT32(vrxVtxDef, MaskC, 24),
    F_INT16(vrxVtxDef, NBatches, 28),
    F_INT16(vrxVtxDef, NComponents, 30),
    F_INT32(vrxVtxDef, invtxspec, 32),
    F_OWNED(vrxVtxDef, Components, 36, db_type_vrxComponent, COUNT_UFIELD(vrxVtxDef, NComponents, 0)),
    F_OWNED(vrxVtxDef, Updates, 40, db_type_vrxUpdateBatch, COUNT_UFIELD(vrxVtxDef, NBatches, 0)),
    F_OWNED(vrxVtxDef, DisplayList, 44, db_type_byte32, COUNT_FIELD(vrxVtxDef, DLSize, 0)),
    F_INT32(vrxVtxDef, DLSize, 48),
    F_INT32(vrxVtxDef, VCD.vcd_lo, 52),
    F_INT32(vrxVtxDef, VCD.vcd_hi, 56),
    F_INT32(vrxVtxDef, nTriangles, 60),
};
// The pools must stay before the vertex definition: its components may only refer to pool data
// that was walked earlier. In the other order these references would have nothing to point to.
const DBField s_gfxWiiSurfaceFields[] = {
    F_INT32(GfxWiiSurface, numPools, 0),
    F_OWNED(GfxWiiSurface, pools, 4, db_type_GfxPool, COUNT_FIELD(GfxWiiSurface, numPools, 0)),
    F_OWNED(GfxWiiSurface, vtxDef, 8, db_type_vrxVtxDef, COUNT_CONST(1)),
};
} // namespace

// A component's base can only be null or a reference, never data in place. The other types of this
// group own what follows them.
DBStoredType db_type_vrxComponent = DB_TYPE("vrxComponent", 8, 4, vrxComponent, s_vrxComponentFields, -1);
DBStoredType db_type_vrxUpdate = DB_TYPE("vrxUpdate", 4, 4, vrxUpdate, s_vrxUpdateFields, -1);
DBStoredType db_type_vrxUpdateBatch =
    DB_TYPE("vrxUpdateBatch", 8, 4, vrxUpdateBatch, s_vrxUpdateBatchFields, -1);
// The 64 stored bytes hold three pointers. On a 64-bit host the record grows by those and their
// padding, which stays below twice the stored size.
DBStoredType db_type_vrxVtxDef = DB_TYPE("vrxVtxDef", 64, 4, vrxVtxDef, s_vrxVtxDefFields, -1);

// Stored and native alignment are both 16, so the array starts on a 16-byte boundary in the file
// as well as in memory.
DBStoredType db_type_ColVert = DB_LEAF("ColVert", 16, 16, 16, 16, s_colVertFields);
// Two-byte indices whose array starts on a 16-byte boundary. The alignment concerns only the first
// element; the others follow every two bytes.
DBStoredType db_type_r_index16 = DB_LEAF("r_index16_t", 2, 16, 2, 16, s_shortFields);
DBStoredType db_type_XRigidVertList =
    DB_TYPE("XRigidVertList", 12, 4, XRigidVertList, s_rigidVertListFields, -1);
DBStoredType db_type_GfxWiiSurface =
    DB_TYPE("GfxWiiSurface", 12, 4, GfxWiiSurface, s_gfxWiiSurfaceFields, -1);

namespace
{
// A triangle has three indices, so 100 triangles load 300 of them; the 16-bit triangle count is
// read as unsigned. The rows give the stream order: indices, vertex lists, the embedded geometry
// with its pools, then the collision vertices, one for each vertex.
const DBField s_xsurfaceFields[] = {
    F_INT8(XSurface, deformed, 0),
    F_INT16(XSurface, vertCount, 2),
    F_INT16(XSurface, triCount, 4),
    F_OWNED(XSurface, triIndices, 8, db_type_r_index16, COUNT_UFIELD(XSurface, triCount, 3)),
    F_INT32(XSurface, vertListCount, 12),
    F_OWNED(XSurface, vertList, 16, db_type_XRigidVertList, COUNT_FIELD(XSurface, vertListCount, 0)),
    F_INT32N(XSurface, partBits, 20, 4),
    F_EMBED(XSurface, wiiSurf, 36, db_type_GfxWiiSurface),
    F_OWNED(XSurface, colVerts, 48, db_type_ColVert, COUNT_UFIELD(XSurface, vertCount, 0)),
};
// One material reference for each surface. A model's array of these has the same length as its
// array of surfaces.
const DBField s_materialHandleFields[] = {F_ASSETN(OnePointer, value, 0, 1, ASSET_TYPE_MATERIAL)};
const DBField s_dobjAnimMatFields[] = {
    F_INT32N(DObjAnimMat, quat, 0, 4),
    F_INT32N(DObjAnimMat, trans, 16, 3),
    F_INT32(DObjAnimMat, transWeight, 28),
};
// Takes 24 bytes. A model embeds its levels from byte 40 to 135, which leaves room for four of
// them.
const DBField s_xmodelLodInfoFields[] = {
    F_INT32(XModelLodInfo, dist, 0),
    F_INT16(XModelLodInfo, numsurfs, 4),
    F_INT16(XModelLodInfo, surfIndex, 6),
    F_INT32N(XModelLodInfo, partBits, 8, 4),
};
// Bounds, a bone index and two flag words, 36 bytes without a gap. The bone index is only
// converted here.
const DBField s_xmodelCollSurfFields[] = {
    F_INT32N(XModelCollSurf_s, mins, 0, 3),   F_INT32N(XModelCollSurf_s, maxs, 12, 3),
    F_INT32(XModelCollSurf_s, boneIdx, 24),   F_INT32(XModelCollSurf_s, contents, 28),
    F_INT32(XModelCollSurf_s, surfFlags, 32),
};
// The six words from bounds on cover both corners of the box, so the member has to be six adjacent
// floats.
const DBField s_xboneInfoFields[] = {F_INT32N(XBoneInfo, bounds, 0, 6), F_INT32N(XBoneInfo, offset, 24, 3),
                                     F_INT32(XBoneInfo, radiusSquared, 36)};
const DBField s_highMipBoundsFields[] = {F_INT32N(Floats6, v, 0, 6)};
} // namespace

// The native record may not exceed 152 bytes, twice the stored 76. The 24 stored bytes that no row
// reads count towards that limit, as it is based on the stored size.
DBStoredType db_type_XSurface = DB_TYPE("XSurface", 76, 4, XSurface, s_xsurfaceFields, -1);
DBStoredType db_type_MaterialHandle =
    DB_LEAF("MaterialHandle", 4, 4, sizeof(void*), alignof(void*), s_materialHandleFields);
DBStoredType db_type_DObjAnimMat = DB_TYPE("DObjAnimMat", 32, 4, DObjAnimMat, s_dobjAnimMatFields, -1);
DBStoredType db_type_XModelLodInfo =
    DB_TYPE("XModelLodInfo", 24, 4, XModelLodInfo, s_xmodelLodInfoFields, -1);
DBStoredType db_type_XModelCollSurf =
    DB_TYPE("XModelCollSurf", 36, 4, XModelCollSurf_s, s_xmodelCollSurfFields, -1);
DBStoredType db_type_XBoneInfo = DB_TYPE("XBoneInfo", 40, 4, XBoneInfo, s_xboneInfoFields, -1);
// The native size comes from the helper struct, which is six floats and so equals the stored 24
// bytes.
DBStoredType db_type_XModelHighMipBounds =
    DB_LEAF("XModelHighMipBounds", 24, 4, sizeof(Floats6), alignof(Floats6), s_highMipBoundsFields);

namespace
{
// A model's physics geometry: a list of entries, each a box, cylinder or capsule by its numbers or a
// brush of its own. A brush's planes come first in the walk, so that its sides can name them.
const DBField s_brushWrapperFields[] = {
    DB_FIELD(BrushWrapper, planes, DBF_PTR, 84, 1, &db_type_cplane, DBF_BOUNDED, -1,
             COUNT_FIELD(BrushWrapper, brush.numsides, 0), 0),
    F_INT32N(BrushWrapper, brush.mins, 0, 3),
    F_INT32(BrushWrapper, brush.contents, 12),
    F_INT32N(BrushWrapper, brush.maxs, 16, 3),
    F_INT32(BrushWrapper, brush.numsides, 28),
    F_OWNED(BrushWrapper, brush.sides, 32, db_type_cbrushside, COUNT_FIELD(BrushWrapper, brush.numsides, 0)),
    F_INT16N(BrushWrapper, brush.axialMaterialNum, 36, 6),
    F_OWNED(BrushWrapper, brush.baseAdjacentSide, 48, db_type_raw_byte,
            COUNT_FIELD(BrushWrapper, totalEdgeCount, 0)),
    F_INT16N(BrushWrapper, brush.firstAdjacentSideOffsets, 52, 6),
    F_INT8N(BrushWrapper, brush.edgeCount, 64, 6),
    F_INT32(BrushWrapper, brush.numverts, 72),
    F_OWNED(BrushWrapper, brush.verts, 76, db_type_vec3, COUNT_FIELD(BrushWrapper, brush.numverts, 0)),
    F_INT32(BrushWrapper, totalEdgeCount, 80),
};
} // namespace

// The table ends at byte 87 while the record has 96 bytes. The rest is not listed but has to be
// stepped over between records.
DBStoredType db_type_BrushWrapper = DB_TYPE("BrushWrapper", 96, 4, BrushWrapper, s_brushWrapperFields, -1);

namespace
{
// The brush comes first and is null for a simple shape. The half lengths then carry the shape, and
// DB_CheckPhysGeomList looks at them only in that case for a volume.
const DBField s_physGeomInfoFields[] = {
    F_OWNED(PhysGeomInfo, brush, 0, db_type_BrushWrapper, COUNT_CONST(1)),
    F_INT32(PhysGeomInfo, type, 4),
    F_INT32N(PhysGeomInfo, orientation, 8, 9),
    F_INT32N(PhysGeomInfo, offset, 44, 3),
    F_INT32N(PhysGeomInfo, halfLengths, 56, 3),
};
} // namespace

DBStoredType db_type_PhysGeomInfo = DB_TYPE("PhysGeomInfo", 68, 4, PhysGeomInfo, s_physGeomInfoFields, -1);

namespace
{
// The mass follows the pointer in the record but the entries follow in the stream, so their count
// must be known from the converted record.
const DBField s_physGeomListFields[] = {
    F_INT32(PhysGeomList, count, 0),
    F_OWNED(PhysGeomList, geoms, 4, db_type_PhysGeomInfo, COUNT_FIELD(PhysGeomList, count, 0)),
    F_INT32N(PhysGeomList, mass.centerOfMass, 8, 3),
};
} // namespace

DBStoredType db_type_PhysGeomList = DB_TYPE("PhysGeomList", 20, 4, PhysGeomList, s_physGeomListFields, -1);

namespace
{
// Per non-root bone: numBones - numRootBones, times the elements of one bone.
constexpr DBCountRule XModelNonRootCount(int32_t perBone)
{
    // The last two entries switch the bit-word rounding off and the subtraction on. Both bone
    // counts are single bytes. With 20 bones and 1 root bone there are 19 parents, 76 rotation
    // halfwords and 57 translation words; more roots than bones gives -1, which is refused.
    return DBCountRule{
        perBone, (int16_t)offsetof(XModel, numBones), (int16_t)offsetof(XModel, numRootBones), 0, 1, 1, 0, 1};
}

// Arrays counted by numBones include the root bones, while the parents, rotations and translations
// leave them out. The bounds for streaming are counted by the surfaces of the first level of
// detail, which is embedded in this same record and converted with it. Physics geometry and
// collision geometry are single records that may be null.
const DBField s_xmodelFields[] = {
    F_STRING(XModel, name, 0),
    F_INT8(XModel, numBones, 4),
    F_INT8(XModel, numRootBones, 5),
    F_INT8(XModel, numsurfs, 6),
    F_INT8(XModel, lodRampType, 7),
    F_UCOUNTED(XModel, surfs, 8, db_type_XSurface, numsurfs),
    F_UCOUNTED(XModel, materialHandles, 12, db_type_MaterialHandle, numsurfs),
    F_UCOUNTED(XModel, boneNames, 16, db_type_XAnimBoneName, numBones),
    F_OWNED(XModel, parentList, 20, db_type_raw_byte, XModelNonRootCount(1)),
    F_OWNED(XModel, quats, 24, db_type_short, XModelNonRootCount(4)),
    F_OWNED(XModel, trans, 28, db_type_int, XModelNonRootCount(3)),
    F_UCOUNTED(XModel, partClassification, 32, db_type_raw_byte, numBones),
    F_UCOUNTED(XModel, baseMat, 36, db_type_DObjAnimMat, numBones),
    DB_FIELD(XModel, lodInfo, DBF_EMBED, 40, XMODEL_MAX_LODS, &db_type_XModelLodInfo, 0, -1, DBCountRule(),
             0),
    F_INT16(XModel, numLods, 136),
    F_INT16(XModel, collModelSource, 138),
    F_OWNED(XModel, streamInfo.highMipBounds, 140, db_type_XModelHighMipBounds,
            COUNT_UFIELD(XModel, lodInfo[0].numsurfs, 0)),
    F_INT32(XModel, streamInfo.geomFileSize, 144),
    F_INT32(XModel, streamInfo.lastInRangeFrame, 148),
    F_INT8(XModel, streamInfo.numStreamedLods, 152),
    F_INT8(XModel, flags, 156),
    F_INT16(XModel, numCustomCollSurfs, 158),
    F_INT16(XModel, customCollSurfIndex, 160),
    F_OWNED(XModel, collSurfs, 164, db_type_XModelCollSurf, COUNT_FIELD(XModel, numCollSurfs, 0)),
    F_INT32(XModel, numCollSurfs, 168),
    F_INT32(XModel, contents, 172),
    F_UCOUNTED(XModel, boneInfo, 176, db_type_XBoneInfo, numBones),
    F_INT32(XModel, radius, 180),
    F_INT32N(XModel, mins, 184, 3),
    F_INT32N(XModel, maxs, 196, 3),
    F_ASSETN(XModel, physPreset, 208, 1, ASSET_TYPE_PHYSPRESET),
    F_OWNED(XModel, physGeoms, 212, db_type_PhysGeomList, COUNT_CONST(1)),
    F_OWNED(XModel, collmap, 216, db_type_PhysGeomList, COUNT_CONST(1)),
    F_ASSETN(XModel, physConstraints, 220, 1, ASSET_TYPE_PHYSCONSTRAINTS),
};

constexpr int DB_PHYS_GEOM_BOX = 1; // the entry kind whose third half length counts
// A model's physics numbers stay within this: a shape farther out would overflow its body's volume and
// inertia.
constexpr float DB_PHYS_GEOM_LIMIT = 1.0e6f;

// Returns true for a count of 0. Used where a number only has to exist, such as a centre of mass
// or a plane; shapes use the stricter test below.
bool DB_AllFinite(const float* values, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        if (!std::isfinite(values[i]))
            return false;
    return true;
}

bool DB_AllWithinPhysLimit(const float* values, size_t count)
{
    // The negated comparison also refuses a NaN, for which no comparison is true. Infinity is
    // above the limit, so this test includes the finite one.
    for (size_t i = 0; i < count; ++i)
        if (!(std::fabs(values[i]) <= DB_PHYS_GEOM_LIMIT))
            return false;
    return true;
}

// The physics builds bodies from these numbers, whose mass and inertia it refuses when they are not
// finite, and the traces walk a brush's sides through their planes: such an entry is refused here, where
// it enters.
void DB_CheckPhysGeomList(const XModel* model, const PhysGeomList* list, const char* member)
{
    // Both lists of a model are optional, and a missing one needs no check.
    if (!list)
        return;
    // The message needs some text even when the model has no name, so a null becomes an empty
    // string.
    const char* name = model->name ? model->name : "";
    char field[96];
    // Builds names such as collmap[2].offset. The refusal ends the load, and the code below counts
    // on that: it goes on to use pointers that a failed test has just found to be missing.
    auto refuse = [&](unsigned i, const char* what)
    {
        snprintf(field, sizeof(field), "%s[%u].%s", member, i, what);
        DB_RefuseAssetField("model", name, field);
    };
    // Checked before the entries and named without an index, because the centre of mass belongs to
    // the whole list.
    if (!DB_AllFinite(list->mass.centerOfMass, 3))
    {
        snprintf(field, sizeof(field), "%s.mass", member);
        DB_RefuseAssetField("model", name, field);
    }
    // A count without entries would send the loop through a null pointer. A count of 0 needs no
    // array.
    if (list->count && !list->geoms)
    {
        snprintf(field, sizeof(field), "%s.count", member);
        DB_RefuseAssetField("model", name, field);
    }
    for (unsigned i = 0; i < list->count; ++i)
    {
        const PhysGeomInfo& geom = list->geoms[i];
        // The nine numbers are read as one run from the first element, which works because the
        // rows of the matrix lie one after another.
        if (!DB_AllWithinPhysLimit(&geom.orientation[0][0], 9))
            refuse(i, "orientation");
        if (!DB_AllWithinPhysLimit(geom.offset, 3))
            refuse(i, "offset");
        // This only bounds the numbers. Whether they give a volume is tested separately below, as
        // an entry with a brush does not need them.
        if (!DB_AllWithinPhysLimit(geom.halfLengths, 3))
            refuse(i, "halfLengths");
        // Null for a box, cylinder or capsule. From here on the two cases part: the simple shapes
        // are judged by their half lengths, the others by their corners, sides and planes.
        const BrushWrapper* wrapper = geom.brush;
        // A shape of no volume gives its body no inertia: a box by its three half lengths, any other kind
        // by its half height and radius.
        if (!wrapper && !(geom.halfLengths[0] > 0.0f && geom.halfLengths[1] > 0.0f &&
                          (geom.type != DB_PHYS_GEOM_BOX || geom.halfLengths[2] > 0.0f)))
            refuse(i, "halfLengths");
        // A simple shape has been fully checked by now.
        if (!wrapper)
            continue;
        const cbrush_t& brush = wrapper->brush;
        // Without a corner there is no shape, and the extent loop below starts from the first one.
        // Both the count and the pointer are needed, since either can be missing in the file.
        if (brush.numverts == 0 || !brush.verts)
            refuse(i, "brush.numverts");
        // The bounds only have to be finite here; the size of the shape is limited through its
        // corners.
        if (!DB_AllFinite(brush.mins, 3) || !DB_AllFinite(brush.maxs, 3))
            refuse(i, "brush bounds");
        // All corners are tested as one run of 3 x numverts floats. The product is made in size_t,
        // since a 32-bit product could wrap for a very large count and test too few. This has to
        // come before the extents are compared.
        if (!DB_AllWithinPhysLimit(&brush.verts[0][0], 3 * (size_t)brush.numverts))
            refuse(i, "brush.verts");
        // Looks at each axis alone. A brush that is flat along any of them has no volume, and so
        // no inertia for its body.
        for (int k = 0; k < 3; ++k)
        {
            // Starts from the first corner and the loop from the second. With a single corner the
            // two values stay equal and the brush is refused.
            float lo = brush.verts[0][k], hi = lo;
            for (unsigned v = 1; v < brush.numverts; ++v)
            {
                lo = brush.verts[v][k] < lo ? brush.verts[v][k] : lo;
                hi = brush.verts[v][k] > hi ? brush.verts[v][k] : hi;
            }
            // Corners at 0 and 8 along an axis pass; when all of them are at 4, nothing is left
            // between the two and the brush is refused.
            if (!(hi > lo))
                refuse(i, "brush.verts");
        }
        // A brush without sides needs neither array. With sides it needs both, since each side
        // names its plane in the brush's own list.
        if (brush.numsides && (!brush.sides || !wrapper->planes))
            refuse(i, "brush.sides");
        for (unsigned s = 0; s < brush.numsides; ++s)
        {
            // By now the stored reference is a native pointer, so it can be compared with the
            // bounds of the plane array.
            const cplane_s* plane = brush.sides[s].plane;
            // The plane must lie in this brush's own array, which has one plane for each side.
            // That also refuses a null plane and one that belongs to another brush or to the map.
            if (plane < wrapper->planes || plane >= wrapper->planes + brush.numsides)
                refuse(i, "brush.sides plane");
        }
        // Testing the array itself covers every side, because the loop above has made sure that no
        // side points outside it.
        for (unsigned s = 0; s < brush.numsides; ++s)
            if (!DB_AllFinite(wrapper->planes[s].normal, 3) || !std::isfinite(wrapper->planes[s].dist))
                refuse(i, "brush.planes");
    }
}

// Counts and indices that the queries and traces trust are checked before anything reads the model.
void DB_XModelLoaded(uint8_t* native)
{
    const XModel* model = (const XModel*)native;
    // Both lists have the same form and the same rules; the name passed along tells them apart in
    // the message.
    DB_CheckPhysGeomList(model, model->physGeoms, "physGeoms");
    DB_CheckPhysGeomList(model, model->collmap, "collmap");
    // The surfaces are an array of the model, so their flags are put right here and not in a hook
    // of the surface type. The test for the array is part of the loop condition, since a model may
    // have a count and no surfaces at this point.
    for (int i = 0; i < model->numsurfs && model->surfs; ++i)
        DB_LoadedBool((uint8_t*)&model->surfs[i] + offsetof(XSurface, deformed));
    // Comes after the flags are made proper bools, because the checks from here on may read the
    // surfaces as they are.
    XModelCheck(model);
    DB_CheckXModelGeometry(model);
}
} // namespace

// The 228 stored bytes include the four at the end that no row reads. The load hook runs when
// surfaces, bones and geometry have been walked.
DBStoredType db_type_XModel = {"XModel",
                               228,
                               4,
                               sizeof(XModel),
                               alignof(XModel),
                               s_xmodelFields,
                               (uint16_t)std::size(s_xmodelFields),
                               XFILE_BLOCK_VIRTUAL,
                               0,
                               nullptr,
                               DB_XModelLoaded,
                               nullptr};

// ---- the single-player world: the level's path-node graph ---------------------------------------------

namespace
{
// The same row as F_CM_SCRSTR: two bytes, swapped and then walked to become a string of the
// running program.
#define F_SCRSTR(T, member, so)                                                                              \
    DB_FIELD(T, member, DBF_SCRIPT_STRING, so, 1, nullptr, 0, -1, DBCountRule(), 0)

// The last four bytes are separate counters and are copied without a swap. Together with the
// distance and the node number they make 12 bytes.
const DBField s_pathlinkFields[] = {
    F_INT32(pathlink_s, fDist, 0),
    F_INT16(pathlink_s, nodeNum, 4),
    F_INT8(pathlink_s, disconnectCount, 6),
    F_INT8(pathlink_s, negotiationLink, 7),
    F_INT8N(pathlink_s, ubBadPlaceCount, 8, 4),
};
} // namespace

DBStoredType db_type_pathlink = DB_TYPE("pathlink_t", 12, 4, pathlink_s, s_pathlinkFields, -1);

namespace
{
// The link count is the halfword just before the pointer and is read as unsigned, so up to 65535
// links can follow. The first five strings are all halfwords, which is why their offsets go up by
// two.
const DBField s_pathnodeConstantFields[] = {
    F_INT32(pathnode_constant_t, type, 0),
    F_INT16(pathnode_constant_t, spawnflags, 4),
    F_SCRSTR(pathnode_constant_t, targetname, 6),
    F_SCRSTR(pathnode_constant_t, script_linkName, 8),
    F_SCRSTR(pathnode_constant_t, script_noteworthy, 10),
    F_SCRSTR(pathnode_constant_t, target, 12),
    F_SCRSTR(pathnode_constant_t, animscript, 14),
    F_INT32(pathnode_constant_t, animscriptfunc, 16),
    F_INT32N(pathnode_constant_t, vOrigin, 20, 3),
    F_INT32(pathnode_constant_t, fAngle, 32),
    F_INT32N(pathnode_constant_t, forward, 36, 2),
    F_INT32(pathnode_constant_t, fRadius, 44),
    F_INT32(pathnode_constant_t, minUseDistSq, 48),
    F_INT16N(pathnode_constant_t, wOverlapNode, 52, 2),
    F_INT16(pathnode_constant_t, wChainId, 56),
    F_INT16(pathnode_constant_t, wChainDepth, 58),
    F_INT16(pathnode_constant_t, wChainParent, 60),
    F_INT16(pathnode_constant_t, totalLinkCount, 62),
    F_OWNED(pathnode_constant_t, Links, 64, db_type_pathlink,
            COUNT_UFIELD(pathnode_constant_t, totalLinkCount, 0)),
};
} // namespace

// Its 68 bytes are the only part of a path node that is taken from the file.
DBStoredType db_type_pathnode_constant =
    DB_TYPE("pathnode_constant_t", 68, 4, pathnode_constant_t, s_pathnodeConstantFields, -1);

namespace
{
// The run-time parts are not taken from the file: the level start sets them.
const DBField s_pathnodeFields[] = {
    F_EMBED(pathnode_t, constant, 0, db_type_pathnode_constant),
};
// Repeats the position and the type of a node in 16 bytes, so four words can be read at a time;
// the array is aligned to 16 to match.
const DBField s_pathbasenodeFields[] = {
    F_INT32N(pathbasenode_t, vOrigin, 0, 3),
    F_INT32(pathbasenode_t, type, 12),
};
} // namespace

// 128 bytes are stored for each node and the first 68 are read. The others must still be counted,
// or the second node would be read from the middle of the first.
DBStoredType db_type_pathnode = DB_TYPE("pathnode_t", 128, 4, pathnode_t, s_pathnodeFields, -1);
DBStoredType db_type_pathbasenode =
    DB_TYPE("pathbasenode_t", 16, 16, pathbasenode_t, s_pathbasenodeFields, -1);
// A tree node points to nodes of its own type, so the split view needs the address before the type
// can be defined.
extern DBStoredType db_type_pathnode_tree;

namespace
{
// The two views of a tree node: a leaf lists node indices, any other node splits. A child is a
// reference into the tree's array, or a node of its own that follows in place.
const DBField s_pathnodeTreeLeafFields[] = {
    F_INT32(pathnode_tree_t, axis, 0),
    F_INT32(pathnode_tree_t, dist, 4),
    F_INT32(pathnode_tree_t, u.s.nodeCount, 8),
    F_OWNED(pathnode_tree_t, u.s.nodes, 12, db_type_ushort, COUNT_FIELD(pathnode_tree_t, u.s.nodeCount, 0)),
};
// The two children are one row with a count of two. The count rule of 1 applies to each pointer:
// one node behind every child, not two behind the first.
const DBField s_pathnodeTreeSplitFields[] = {
    F_INT32(pathnode_tree_t, axis, 0),
    F_INT32(pathnode_tree_t, dist, 4),
    DB_FIELD(pathnode_tree_t, u.child, DBF_PTR, 8, 2, &db_type_pathnode_tree, 0, -1, COUNT_CONST(1), 0),
};
// Held as raw bytes because the word at byte 8 is a count in one view and a reference in the
// other. Only the chosen view may convert it.
const DBField s_pathnodeTreeFields[] = {
    DB_FIELD(pathnode_tree_t, axis, DBF_BYTES, 0, 16, nullptr, 0, -1, DBCountRule(), 0),
};
} // namespace

// The views have the same stored size and native record as the node, so either can be converted
// into the place of the node itself.
DBStoredType db_type_pathnode_tree_leaf =
    DB_TYPE("pathnode_tree_nodes_t", 16, 4, pathnode_tree_t, s_pathnodeTreeLeafFields, -1);
DBStoredType db_type_pathnode_tree_split =
    DB_TYPE("pathnode_tree_ptr", 16, 4, pathnode_tree_t, s_pathnodeTreeSplitFields, -1);

namespace
{
// The selector is the top half of the big-endian axis: negative for a leaf.
const DBStoredType* DB_PathnodeTreeMember(uint16_t axisHigh)
{
    // An axis of -1 is stored as four bytes of FF, so its top half is FFFF and reads as -1: a
    // leaf. An axis of 1 has a top half of 0 and splits. Only the sign is needed, and the top half
    // holds it.
    return (int16_t)axisHigh < 0 ? &db_type_pathnode_tree_leaf : &db_type_pathnode_tree_split;
}
} // namespace

// The axis lies at offset 0, and the two bytes there are the more significant half because the
// file is big-endian. The node must therefore still be in its stored bytes when the selector is
// read.
DBStoredType db_type_pathnode_tree = {"pathnode_tree_t",
                                      16,
                                      4,
                                      sizeof(pathnode_tree_t),
                                      alignof(pathnode_tree_t),
                                      s_pathnodeTreeFields,
                                      (uint16_t)std::size(s_pathnodeTreeFields),
                                      -1,
                                      0,
                                      nullptr,
                                      nullptr,
                                      DB_PathnodeTreeMember,
                                      (uint16_t)offsetof(pathnode_tree_t, axis)};

namespace
{
// The arrays of the graph are owned and follow in the stream. This one takes the type by name,
// like F_OWNED.
#define F_PATH_ARRAY(member, so, type_, rule_)                                                               \
    DB_FIELD(PathData, member, DBF_PTR, so, 1, &type_, DBF_OWNED, -1, rule_, 0)
// The tree is shared: its nodes' children point into it.
#define F_PATH_SHARED(member, so, type_, rule_)                                                              \
    DB_FIELD(PathData, member, DBF_PTR, so, 1, &type_, 0, -1, rule_, 0)
// Counts in the graph are 32-bit and signed, so a negative one is refused.
#define PATH_COUNT(member) COUNT_FIELD(PathData, member, 0)

// The nodes come with the world's own block: their run-time parts are written during play, and the
// runtime block would drop the stored graph.
const DBField s_pathDataFields[] = {
    F_INT32(PathData, nodeCount, 0),
    F_PATH_ARRAY(nodes, 4, db_type_pathnode, PATH_COUNT(nodeCount)),
    F_PATH_ARRAY(basenodes, 8, db_type_pathbasenode, PATH_COUNT(nodeCount)),
    F_INT32(PathData, chainNodeCount, 12),
    F_PATH_ARRAY(chainNodeForNode, 16, db_type_ushort, PATH_COUNT(nodeCount)),
    F_PATH_ARRAY(nodeForChainNode, 20, db_type_ushort, PATH_COUNT(nodeCount)),
    F_INT32(PathData, visBytes, 24),
    F_PATH_ARRAY(pathVis, 28, db_type_raw_byte, PATH_COUNT(visBytes)),
    F_INT32(PathData, nodeTreeCount, 32),
    F_PATH_SHARED(nodeTree, 36, db_type_pathnode_tree, PATH_COUNT(nodeTreeCount)),
};
} // namespace

// Embedded in the worlds of both game modes. Its 40 bytes after the 4 of the name make their 44.
DBStoredType db_type_PathData = DB_TYPE("PathData", 40, 4, PathData, s_pathDataFields, -1);

namespace
{
// The graph is part of the world's record and is converted with it; the name is walked first, then
// the arrays of the graph.
const DBField s_gameWorldSpFields[] = {
    F_STRING(GameWorldSp, name, 0),
    F_EMBED(GameWorldSp, path, 4, db_type_PathData),
};

// A graph whose counts, indices or tree leave its arrays is refused with the zone.
void DB_GameWorldSpLoaded(uint8_t* native)
{
    // The check returns a reason or null. It needs the walked arrays, so it runs in the load hook,
    // and the reason becomes part of the message.
    if (const char* why = Path_CheckPathData(&reinterpret_cast<GameWorldSp*>(native)->path))
        DB_CorruptZone(why);
}
} // namespace

DBStoredType db_type_GameWorldSp = {"GameWorldSp",
                                    44,
                                    4,
                                    sizeof(GameWorldSp),
                                    alignof(GameWorldSp),
                                    s_gameWorldSpFields,
                                    (uint16_t)std::size(s_gameWorldSpFields),
                                    XFILE_BLOCK_VIRTUAL,
                                    0,
                                    nullptr,
                                    DB_GameWorldSpLoaded,
                                    nullptr};

namespace
{
// The same layout as the single-player world, kept as a table of its own because the native record
// is another type.
const DBField s_gameWorldMpFields[] = {
    F_STRING(GameWorldMp, name, 0),
    F_EMBED(GameWorldMp, path, 4, db_type_PathData),
};
} // namespace

DBStoredType db_type_GameWorldMp =
    DB_TYPE("GameWorldMp", 44, 4, GameWorldMp, s_gameWorldMpFields, XFILE_BLOCK_VIRTUAL);

namespace
{
// Materials, the passes of their techniques and light definitions.
// The program's pointer has no count: in place, one byte follows.
const DBField s_materialVertexShaderProgramFields[] = {
    F_SHARED(MaterialVertexShaderProgram, program, 0, &db_type_void, COUNT_CONST(1), 0),
};
} // namespace

// A single pointer, embedded in the shader after its name. It has to be checked before the shader,
// which takes over its walk mark.
DBStoredType db_type_MaterialVertexShaderProgram =
    DB_TYPE("MaterialVertexShaderProgram", 4, 4, MaterialVertexShaderProgram,
            s_materialVertexShaderProgramFields, -1);

namespace
{
// The name and the embedded program pointer, 4 bytes each. Both need the walk, the second through
// the embedded type.
const DBField s_materialVertexShaderFields[] = {
    F_STRING(MaterialVertexShader, name, 0),
    F_EMBED(MaterialVertexShader, prog, 4, db_type_MaterialVertexShaderProgram),
};

// The union is stored in its code-constant form: a 16-bit index then two bytes, each swapped as its own
// size (as one 32-bit word the index and the rows would trade places).
const DBField s_materialShaderArgumentFields[] = {
    F_INT16(MaterialShaderArgument, type, 0),
    F_INT16(MaterialShaderArgument, dest, 2),
    F_INT16(MaterialShaderArgument, u.codeConst.index, 4),
    F_INT8(MaterialShaderArgument, u.codeConst.firstRow, 6),
    F_INT8(MaterialShaderArgument, u.codeConst.rowCount, 7),
};
} // namespace

// Eight plain bytes and no pointers, so an array of arguments is only converted. The last four are
// a halfword and two bytes, not one word.
DBStoredType db_type_MaterialShaderArgument =
    DB_TYPE("MaterialShaderArgument", 8, 4, MaterialShaderArgument, s_materialShaderArgumentFields, -1);

namespace
{
// The per-primitive, per-object and stable arguments of a pass, one array.
DBCountRule PassArgumentCount()
{
    // As for the skin pools, the constant is only a filler: the custom function gives the count,
    // since a plain rule can multiply or subtract two fields but not add up three.
    DBCountRule rule = COUNT_CONST(0);
    rule.custom = DB_MaterialPassArgCount;
    return rule;
}

// The shader may be a reference, so several passes can name the same one. The arguments belong to
// the pass. Only the first 12 of the 20 stored bytes are read.
const DBField s_materialPassFields[] = {
    F_SHARED(MaterialPass, vertexShader, 0, &db_type_MaterialVertexShader, COUNT_CONST(1), 0),
    F_INT8(MaterialPass, perPrimArgCount, 4),
    F_INT8(MaterialPass, perObjArgCount, 5),
    F_INT8(MaterialPass, stableArgCount, 6),
    F_INT8(MaterialPass, customSamplerFlags, 7),
    F_OWNED(MaterialPass, args, 8, db_type_MaterialShaderArgument, PassArgumentCount()),
};

// The key is one native 64-bit integer; its stored high word goes to the native half that holds bits 63..32.
constexpr uint16_t DRAW_SURF_HIGH_AT = std::endian::native == std::endian::little ? 4 : 0;
// Written without the macros because the key has no members to name. The stored high word comes
// first; on a little-endian host it goes to native byte 4 and the low word to 0. A key of
// 0x1122334455667788 is stored with 0x11223344 in front and comes out as the same number on either
// kind of host.
const DBField s_gfxDrawSurfFields[] = {
    DBField{"high", DBF_INT32, 0, DRAW_SURF_HIGH_AT, 1, nullptr, 0, -1, DBCountRule(), 0},
    DBField{"low", DBF_INT32, 4, (uint16_t)(4 - DRAW_SURF_HIGH_AT), 1, nullptr, 0, -1, DBCountRule(), 0},
};
} // namespace

// Defined after its table and after the program type it embeds. The pass type below refers to it
// by address.
DBStoredType db_type_MaterialVertexShader =
    DB_TYPE("MaterialVertexShader", 8, 4, MaterialVertexShader, s_materialVertexShaderFields, -1);
// Only a load hook is needed: the count of arguments comes from fields that are converted before
// the walk.
DBStoredType db_type_MaterialPass = {"MaterialPass",
                                     20,
                                     4,
                                     sizeof(MaterialPass),
                                     alignof(MaterialPass),
                                     s_materialPassFields,
                                     (uint16_t)std::size(s_materialPassFields),
                                     -1,
                                     0,
                                     nullptr,
                                     DB_MaterialPassLoaded,
                                     nullptr};
// The stored size and the native size are both 8, but the halves may change places, so on a
// little-endian host the layouts count as different and the stored bytes cannot simply be kept.
DBStoredType db_type_GfxDrawSurf = DB_TYPE("GfxDrawSurf", 8, 4, GfxDrawSurf, s_gfxDrawSurfFields, -1);

namespace
{
// The atlas and sort fields are single bytes and the draw key is embedded at 8, where a 64-bit
// integer is aligned. The material embeds this record as its first 24 bytes.
const DBField s_materialInfoFields[] = {
    F_STRING(MaterialInfo, name, 0),
    F_INT8(MaterialInfo, gameFlags, 4),
    F_INT8(MaterialInfo, sortKey, 5),
    F_INT8(MaterialInfo, textureAtlasRowCount, 6),
    F_INT8(MaterialInfo, textureAtlasColumnCount, 7),
    F_EMBED(MaterialInfo, drawSurf, 8, db_type_GfxDrawSurf),
    F_INT32(MaterialInfo, surfaceTypeBits, 16),
    F_INT32(MaterialInfo, layeredSurfaceTypes, 20),
};

// The union of the image and the water record is chosen by the semantic (DB_MaterialTextureDefMember).
#define F_TEXTURE_DEF_HEAD                                                                                   \
    F_INT32(MaterialTextureDef, nameHash, 0), F_INT8(MaterialTextureDef, nameStart, 4),                      \
        F_INT8(MaterialTextureDef, nameEnd, 5), F_INT8(MaterialTextureDef, samplerState, 6),                 \
        F_INT8(MaterialTextureDef, semantic, 7)
// The view for every semantic that names an image. It ends at byte 11, so the last four stored
// bytes are not read.
const DBField s_materialTextureDefImageFields[] = {
    F_TEXTURE_DEF_HEAD,
    F_ASSETN(MaterialTextureDef, u.image, 8, 1, ASSET_TYPE_IMAGE),
};
// The same head, but the word at 8 is an owned water record that follows in the stream. Read
// through the image view, its code would be taken for an asset.
const DBField s_materialTextureDefWaterFields[] = {
    F_TEXTURE_DEF_HEAD,
    F_OWNED(MaterialTextureDef, u.water, 8, db_type_water, COUNT_CONST(1)),
};
#undef F_TEXTURE_DEF_HEAD
// Sixteen raw bytes until the semantic has chosen a view. Both views write the same native record.
const DBField s_materialTextureDefFields[] = {
    DB_FIELD(MaterialTextureDef, nameHash, DBF_BYTES, 0, 16, nullptr, 0, -1, DBCountRule(), 0),
};

// The spectrum's halves and the dispersion term hold a value for each of the M x N grid points.
const DBField s_waterFields[] = {
    F_INT32(water_t, writable.floatTime, 0),
    F_OWNED(water_t, H0X, 4, db_type_float, COUNT_PRODUCT(water_t, M, N)),
    F_OWNED(water_t, H0Y, 8, db_type_float, COUNT_PRODUCT(water_t, M, N)),
    F_OWNED(water_t, wTerm, 12, db_type_float, COUNT_PRODUCT(water_t, M, N)),
    F_INT32(water_t, M, 16),
    F_INT32(water_t, N, 20),
    F_INT32(water_t, Lx, 24),
    F_INT32(water_t, Lz, 28),
    F_INT32(water_t, gravity, 32),
    F_INT32(water_t, windvel, 36),
    F_INT32N(water_t, winddir, 40, 2),
    F_INT32(water_t, amplitude, 48),
    F_INT32N(water_t, codeConstant, 52, 4),
    F_ASSETN(water_t, image, 68, 1, ASSET_TYPE_IMAGE),
};

// The name is 12 raw characters without a promise of a terminator, so it is not walked as a
// string. The four literal values are swapped one by one.
const DBField s_materialConstantDefFields[] = {
    F_INT32(MaterialConstantDef, nameHash, 0),
    DB_FIELD(MaterialConstantDef, name, DBF_BYTES, 4, 12, nullptr, 0, -1, DBCountRule(), 0),
    F_INT32N(MaterialConstantDef, literal, 16, 4),
};

// The two words are swapped separately; as a pair they form the state of one pass.
const DBField s_gfxStateBitsFields[] = {F_INT32N(GfxStateBits, loadBits, 0, 2)};
} // namespace

// Embeds the draw key and a string, so the material that embeds it is walked for the string's sake
// even if all its tables are empty.
DBStoredType db_type_MaterialInfo = DB_TYPE("MaterialInfo", 24, 4, MaterialInfo, s_materialInfoFields, -1);
// The three arrays hold M x N floats each: a grid of 64 by 64 gives 4096 values, 16384 bytes. M
// and N stand after the pointers in the record but are converted before the walk.
DBStoredType db_type_water = DB_TYPE("water_t", 72, 4, water_t, s_waterFields, -1);
// Shares its name with the water view, so a start-up message about either reads the same; they are
// told apart by their tables.
DBStoredType db_type_MaterialTextureDefImage =
    DB_TYPE("MaterialTextureDefInfo", 16, 4, MaterialTextureDef, s_materialTextureDefImageFields, -1);
// Has a load hook where the image view has none, because the water record behind the pointer needs
// work after it has come.
DBStoredType db_type_MaterialTextureDefWater = {"MaterialTextureDefInfo",
                                                16,
                                                4,
                                                sizeof(MaterialTextureDef),
                                                alignof(MaterialTextureDef),
                                                s_materialTextureDefWaterFields,
                                                (uint16_t)std::size(s_materialTextureDefWaterFields),
                                                -1,
                                                0,
                                                nullptr,
                                                DB_MaterialTextureDefWaterLoaded,
                                                nullptr};
// The chooser is the last entry and not the usual one, so the two selector entries before it stay
// 0: this form does not take its choice from a halfword at a given offset.
DBStoredType db_type_MaterialTextureDef = {"MaterialTextureDef",
                                           16,
                                           4,
                                           sizeof(MaterialTextureDef),
                                           alignof(MaterialTextureDef),
                                           s_materialTextureDefFields,
                                           (uint16_t)std::size(s_materialTextureDefFields),
                                           -1,
                                           0,
                                           nullptr,
                                           nullptr,
                                           nullptr,
                                           0,
                                           0,
                                           DB_MaterialTextureDefMember};
// The array starts on a 16-byte boundary and each element has 32 bytes, so the four literal floats
// at byte 16 are aligned as well.
DBStoredType db_type_MaterialConstantDef =
    DB_TYPE("MaterialConstantDef", 32, 16, MaterialConstantDef, s_materialConstantDefFields, -1);
DBStoredType db_type_GfxStateBits = DB_TYPE("GfxStateBits", 8, 4, GfxStateBits, s_gfxStateBitsFields, -1);

namespace
{
// A shared table whose count the record gives: a reference must leave that many entries in what it
// points into (DBF_BOUNDED), since the renderer scans the whole count.
#define F_TABLE(member, so, type_, countMember)                                                              \
    DB_FIELD(Material, member, DBF_PTR, so, 1, &type_, DBF_BOUNDED, -1,                                      \
             COUNT_UFIELD(Material, countMember, 0), 0)
// The entries for the techniques take bytes 24 to 74, which is room for 51, the same as in the
// technique set. All three tables have byte counts, so none holds more than 255 entries. The
// technique set is walked before the tables.
const DBField s_materialFields[] = {
    F_EMBED(Material, info, 0, db_type_MaterialInfo),
    F_INT8N(Material, stateBitsEntry, 24, TECHNIQUE_COUNT),
    F_INT8(Material, textureCount, 75),
    F_INT8(Material, constantCount, 76),
    F_INT8(Material, stateBitsCount, 77),
    F_INT8(Material, stateFlags, 78),
    F_INT8(Material, cameraRegion, 79),
    F_ASSETN(Material, techniqueSet, 80, 1, ASSET_TYPE_TECHNIQUE_SET),
    F_TABLE(textureTable, 84, db_type_MaterialTextureDef, textureCount),
    F_TABLE(constantTable, 88, db_type_MaterialConstantDef, constantCount),
    F_TABLE(stateBitsTable, 92, db_type_GfxStateBits, stateBitsCount),
};
#undef F_TABLE

// The sampler state is one byte at 4; the three after it are not listed.
const DBField s_gfxLightImageFields[] = {
    F_ASSETN(GfxLightImage, image, 0, 1, ASSET_TYPE_IMAGE),
    F_INT8(GfxLightImage, samplerState, 4),
};
} // namespace

// The load hook runs when the technique set and the three tables have been walked, so it can
// compare them with each other.
DBStoredType db_type_Material = {"Material",
                                 96,
                                 4,
                                 sizeof(Material),
                                 alignof(Material),
                                 s_materialFields,
                                 (uint16_t)std::size(s_materialFields),
                                 XFILE_BLOCK_VIRTUAL,
                                 0,
                                 nullptr,
                                 DB_MaterialLoaded,
                                 nullptr};
// Embedded in the light definition at byte 4; its image reference is what makes the definition
// need more than a string walk.
DBStoredType db_type_GfxLightImage = DB_TYPE("GfxLightImage", 8, 4, GfxLightImage, s_gfxLightImageFields, -1);

namespace
{
// The embedded record ends at byte 11, just before the last word. Its 8 stored bytes grow with the
// pointer natively, so the native offset of the word after it differs from 12 on a 64-bit host.
const DBField s_gfxLightDefFields[] = {
    F_STRING(GfxLightDef, name, 0),
    F_EMBED(GfxLightDef, attenuation, 4, db_type_GfxLightImage),
    F_INT32(GfxLightDef, lmapLookupStart, 12),
};
} // namespace

DBStoredType db_type_GfxLightDef =
    DB_TYPE("GfxLightDef", 16, 4, GfxLightDef, s_gfxLightDefFields, XFILE_BLOCK_VIRTUAL);

namespace
{
// Sounds. An alias list holds its aliases in place; each alias owns its file record, which is a union
// chosen by its type byte: a loaded sound is an asset of its own, a stream carries its file name and
// prime data. The stored alias is 116 bytes; its last 10 are padding that nothing reads.
const DBField s_sndAliasFields[] = {
    F_STRING(snd_alias_t, aliasName, 0),
    F_STRING(snd_alias_t, subtitle, 4),
    F_INT32(snd_alias_t, aliasNameHash, 8),
    F_STRING(snd_alias_t, secondaryAliasName, 12),
    F_STRING(snd_alias_t, chainAliasName, 16),
    F_OWNED(snd_alias_t, soundFile, 20, db_type_SoundFile, COUNT_CONST(1)),
    F_INT8(snd_alias_t, sequence, 24),
    F_INT16(snd_alias_t, volMin, 26),
    F_INT16(snd_alias_t, volMax, 28),
    F_INT16(snd_alias_t, pitchMin, 30),
    F_INT16(snd_alias_t, pitchMax, 32),
    F_INT32(snd_alias_t, distMin, 36),
    F_INT32(snd_alias_t, distMax, 40),
    F_INT32(snd_alias_t, distReverbMax, 44),
    F_INT32(snd_alias_t, flags, 48),
    F_INT8(snd_alias_t, probability, 52),
    F_INT8(snd_alias_t, slavePercentage, 53),
    F_INT8(snd_alias_t, lfePercentage, 54),
    F_INT8(snd_alias_t, centerPercentage, 55),
    F_INT8(snd_alias_t, envelopPercentage, 56),
    F_INT8(snd_alias_t, reverbSend, 57),
    F_INT8(snd_alias_t, teamVolMod, 58),
    F_INT8(snd_alias_t, occlusionLevel, 59),
    F_INT16(snd_alias_t, startDelay, 60),
    F_INT16(snd_alias_t, moveTime, 62),
    F_INT8(snd_alias_t, volumeFalloffCurve, 64),
    F_INT8(snd_alias_t, reverbFalloffCurve, 65),
    F_INT8(snd_alias_t, volumeMinFalloffCurve, 66),
    F_INT8(snd_alias_t, reverbMinFalloffCurve, 67),
    F_INT8(snd_alias_t, speakerMap, 68),
    F_INT8(snd_alias_t, limitCount, 69),
    F_INT8(snd_alias_t, entityLimitCount, 70),
    F_INT16(snd_alias_t, minPriority, 72),
    F_INT16(snd_alias_t, maxPriority, 74),
    F_INT16(snd_alias_t, minPriorityThreshold, 76),
    F_INT16(snd_alias_t, maxPriorityThreshold, 78),
    F_INT32(snd_alias_t, limitType, 80),
    F_INT32(snd_alias_t, entityLimitType, 84),
    F_INT32(snd_alias_t, randomizeType, 88),
    F_INT16(snd_alias_t, envelopMin, 92),
    F_INT16(snd_alias_t, envelopMax, 94),
    F_INT16(snd_alias_t, cylInnerRadius, 96),
    F_INT16(snd_alias_t, cylOuterRadius, 98),
    F_INT16(snd_alias_t, cylOuterLevel, 100),
    F_INT16(snd_alias_t, teamPitchMod, 102),
    F_INT16(snd_alias_t, occlusionWetDry, 104),
};

// The sound channels keep copies of these names across a zone change, each in a fixed buffer.
void DB_CheckSndAliasName(const char* name)
{
    // The search stops after SND_MAX_ALIAS_NAME characters, so it never runs far past a long name.
    // When it reaches the limit, no terminator was among them. The longest accepted name is one
    // character shorter and leaves room for its terminator. A null name is accepted.
    if (name && strnlen(name, SND_MAX_ALIAS_NAME) == SND_MAX_ALIAS_NAME)
        DB_CorruptZone("sound alias name too long");
}

// The channels index the sound data's curves and speaker-map sets with these.
void DB_SndAliasLoaded(uint8_t* native)
{
    const snd_alias_t* alias = reinterpret_cast<const snd_alias_t*>(native);
    // The list checks its own name by the same rule in its own hook; here it is the name inside
    // each alias.
    DB_CheckSndAliasName(alias->aliasName);
    // Gathered into one array so that all four indices go through the same test. They are unsigned
    // bytes, so only the upper end needs a check.
    const uint8_t curves[] = {alias->volumeFalloffCurve, alias->reverbFalloffCurve,
                              alias->volumeMinFalloffCurve, alias->reverbMinFalloffCurve};
    for (uint8_t curve : curves)
        if (curve >= SND_MAX_CURVES)
            DB_CorruptZone("sound alias curve index out of range");
    // The limit is the size of the speaker-map table in the sound data. An index equal to it would
    // already lie behind the last set.
    if (alias->speakerMap >= SND_MAX_SPEAKER_MAP_SETS)
        DB_CorruptZone("sound alias speaker map index out of range");
}

// The count stands behind the pointer and the name comes first in the stream, then the aliases
// with all that they own. A list may have several aliases of the same name.
const DBField s_sndAliasListFields[] = {
    F_STRING(snd_alias_list_t, aliasName, 0),
    F_OWNED(snd_alias_list_t, head, 4, db_type_snd_alias, COUNT_FIELD(snd_alias_list_t, count, 0)),
    F_INT32(snd_alias_list_t, count, 8),
};

void DB_SndAliasListLoaded(uint8_t* native)
{
    // Only the name is left to check here: the aliases have been through their own hook during the
    // walk.
    DB_CheckSndAliasName(reinterpret_cast<const snd_alias_list_t*>(native)->aliasName);
}

// The file record holds its stored bytes until its type byte chooses the member that converts them. A
// type this build does not know is refused.
const DBField s_soundFileFields[] = {
    DB_FIELD(SoundFile, type, DBF_BYTES, 0, 20, nullptr, 0, -1, DBCountRule(), 0),
};
// For a file record of unknown type: the two bytes are enough, and whatever stands in the union is
// not read or walked.
const DBField s_soundFileBareFields[] = {
    F_INT8(SoundFile, type, 0),
    F_INT8(SoundFile, exists, 1),
};
// The union holds one asset reference in this view. The sound itself is loaded as an asset and not
// by the alias.
const DBField s_soundFileLoadedFields[] = {
    F_INT8(SoundFile, type, 0),
    F_INT8(SoundFile, exists, 1),
    F_ASSETN(SoundFile, u.loadSnd, 4, 1, ASSET_TYPE_LOADED_SOUND),
};
// A stream's file name is stored as its directory and name, whatever its file index says.
const DBField s_soundFileStreamedFields[] = {
    F_INT8(SoundFile, type, 0),
    F_INT8(SoundFile, exists, 1),
    F_INT32(SoundFile, u.streamSnd.filename.fileIndex, 4),
    F_STRING(SoundFile, u.streamSnd.filename.info.raw.dir, 8),
    F_STRING(SoundFile, u.streamSnd.filename.info.raw.name, 12),
    F_OWNED(SoundFile, u.streamSnd.primeSnd, 16, db_type_PrimedSound, COUNT_CONST(1)),
};
// The data has no alignment of its own and its length is the word after the pointer. It is owned
// by the stream's record, which can also do without it.
const DBField s_primedSoundFields[] = {
    F_OWNED(PrimedSound, buffer, 0, db_type_raw_byte, COUNT_FIELD(PrimedSound, size, 0)),
    F_INT32(PrimedSound, size, 4),
};
} // namespace

DBStoredType db_type_PrimedSound = DB_TYPE("PrimedSound", 8, 4, PrimedSound, s_primedSoundFields, -1);

namespace
{
// Kept inside this file, as nothing but the chooser below refers to these views. They still stand
// in s_allTypes, where their flags are worked out.
DBStoredType db_type_SoundFileBare = DB_TYPE("SoundFileBare", 20, 4, SoundFile, s_soundFileBareFields, -1);
DBStoredType db_type_SoundFileLoaded =
    DB_TYPE("SoundFileLoaded", 20, 4, SoundFile, s_soundFileLoadedFields, -1);
DBStoredType db_type_SoundFileStreamed =
    DB_TYPE("SoundFileStreamed", 20, 4, SoundFile, s_soundFileStreamedFields, -1);

// The selector arrives widened to 16 bits, although the type is a single byte in the record.
const DBStoredType* DB_SoundFileMember(uint16_t type)
{
    switch (type)
    {
    case SAT_UNKNOWN:
        return &db_type_SoundFileBare;
    case SAT_LOADED:
        return &db_type_SoundFileLoaded;
    case SAT_STREAMED:
    // A primed sound has the same layout as a streamed one; its prime data is behind the pointer
    // that both have.
    case SAT_PRIMED:
        return &db_type_SoundFileStreamed;
    default:
        // Ends the load, so the function needs no result for this case. Falling back to one of the
        // views would walk bytes whose meaning is not known.
        DB_CorruptZone("sound file of an unknown type");
    }
}
} // namespace

// The last entry gives the selector a size of one byte. With the usual two bytes the exists flag
// next to the type would become part of it, and no known type would match.
DBStoredType db_type_SoundFile = {"SoundFile",
                                  20,
                                  4,
                                  sizeof(SoundFile),
                                  alignof(SoundFile),
                                  s_soundFileFields,
                                  (uint16_t)std::size(s_soundFileFields),
                                  -1,
                                  0,
                                  nullptr,
                                  nullptr,
                                  DB_SoundFileMember,
                                  (uint16_t)offsetof(SoundFile, type),
                                  1};
// Its 116 bytes are the distance between aliases in a list, so the unread bytes at the end have to
// be counted.
DBStoredType db_type_snd_alias = {"snd_alias_t",
                                  116,
                                  4,
                                  sizeof(snd_alias_t),
                                  alignof(snd_alias_t),
                                  s_sndAliasFields,
                                  (uint16_t)std::size(s_sndAliasFields),
                                  -1,
                                  0,
                                  nullptr,
                                  DB_SndAliasLoaded,
                                  nullptr};
// The list is the asset; the aliases are only its elements. Its hook runs after those of its
// aliases.
DBStoredType db_type_snd_alias_list = {"snd_alias_list_t",
                                       12,
                                       4,
                                       sizeof(snd_alias_list_t),
                                       alignof(snd_alias_list_t),
                                       s_sndAliasListFields,
                                       (uint16_t)std::size(s_sndAliasListFields),
                                       XFILE_BLOCK_VIRTUAL,
                                       0,
                                       nullptr,
                                       DB_SndAliasListLoaded,
                                       nullptr};

namespace
{
// The console's sound header, converted at load; its ADPCM data is kept as it is.
const DBField s_wiiSoundChannelFields[] = {
    F_INT32(WiiSoundChannel, sa, 0),
    F_INT32(WiiSoundChannel, ea, 4),
    F_INT32(WiiSoundChannel, eaFinal, 8),
    F_INT16N(WiiSoundChannel, adpcm.a, 12, 16),
    F_INT16(WiiSoundChannel, adpcm.gain, 44),
    F_INT16(WiiSoundChannel, adpcm.pred_scale, 46),
    F_INT16(WiiSoundChannel, adpcm.yn1, 48),
    F_INT16(WiiSoundChannel, adpcm.yn2, 50),
    F_INT16(WiiSoundChannel, adpcmLoop.loop_pred_scale, 52),
    F_INT16(WiiSoundChannel, adpcmLoop.loop_yn1, 54),
    F_INT16(WiiSoundChannel, adpcmLoop.loop_yn2, 56),
    F_INT16(WiiSoundChannel, pad, 58),
};
} // namespace

// Sixteen coefficients fill bytes 12 to 43, and eight halfwords follow up to byte 59. All of them
// are swapped one by one.
DBStoredType db_type_WiiSoundChannel =
    DB_TYPE("WiiSoundChannel", 60, 4, WiiSoundChannel, s_wiiSoundChannelFields, -1);

namespace
{
// Two channels are always stored, whether the sound is mono or stereo: 16 + 2 x 60 = 136, and six
// more words bring the header to 160 bytes. The second channel is checked only for stereo sounds.
const DBField s_wiiSoundHeaderFields[] = {
    F_INT32(WiiSoundHeader, size, 0),
    F_INT32(WiiSoundHeader, flags, 4),
    F_INT32(WiiSoundHeader, numSamples, 8),
    F_INT32(WiiSoundHeader, sampleRate, 12),
    DB_FIELD(WiiSoundHeader, channel, DBF_EMBED, 16, 2, &db_type_WiiSoundChannel, 0, -1, DBCountRule(), 0),
    F_INT32N(WiiSoundHeader, pad, 136, 6),
};
} // namespace

DBStoredType db_type_WiiSoundHeader =
    DB_TYPE("WiiSoundHeader", 160, 4, WiiSoundHeader, s_wiiSoundHeaderFields, -1);

namespace
{
// The data is counted in bytes by the size inside the embedded header and starts on a 32-byte
// boundary. The header takes bytes 4 to 163, so the pointer is at 164.
const DBField s_loadedSoundFields[] = {
    F_STRING(LoadedSound, name, 0),
    F_EMBED(LoadedSound, sound.header, 4, db_type_WiiSoundHeader),
    F_OWNED(LoadedSound, sound.data, 164, db_type_byte32, COUNT_FIELD(LoadedSound, sound.header.size, 0)),
};

// ADPCM packs 14 samples into each 8-byte frame.
constexpr uint32_t SND_ADPCM_SAMPLES_PER_FRAME = 14;
// With 14 samples in 8 bytes, half a byte remains for each sample and one byte is left for the
// frame itself.
constexpr uint32_t SND_ADPCM_FRAME_BYTES = 8;

// What the driver trusts of a sample: a rate to convert from, data for every sample of each channel,
// and voice addresses inside the channel's own data (a stereo sample's data is the left channel, then
// the right, each half of the size).
void DB_LoadedSoundLoaded(uint8_t* native)
{
    const WiiSoundHeader& header = reinterpret_cast<const LoadedSound*>(native)->sound.header;
    const uint8_t* data = reinterpret_cast<const LoadedSound*>(native)->sound.data;
    // A rate of 0 would leave the driver nothing to divide by or to convert from.
    if (header.sampleRate == 0)
        DB_CorruptZone("loaded sound with sample rate 0");
    // Only the combination of a size and no data is refused here. A sound of size 0 gets past this
    // test but fails the address test below, since no address lies inside empty data.
    if (header.size && !data)
        DB_CorruptZone("loaded sound without its data");
    const uint32_t channels = (header.flags & WII_SOUND_FLAG_STEREO) ? 2 : 1;
    // An odd size in stereo is rounded down, so neither channel can count on the byte that is left
    // over.
    const uint64_t channelBytes = header.size / channels;
    // Rounds up to whole frames: 15 samples need (15 + 13) / 14 = 2 frames. The sum is made in 64
    // bits, as a sample count close to the 32-bit limit would otherwise wrap to a small number and
    // pass.
    const uint64_t frames =
        ((uint64_t)header.numSamples + SND_ADPCM_SAMPLES_PER_FRAME - 1) / SND_ADPCM_SAMPLES_PER_FRAME;
    // Two frames need 16 bytes in each channel, so a stereo sound of 15 samples needs a size of at
    // least 32.
    if (frames * SND_ADPCM_FRAME_BYTES > channelBytes)
        DB_CorruptZone("loaded sound data shorter than its samples");
    // Voice addresses count half bytes, so a channel of 16 bytes has the addresses 0 to 31.
    const uint64_t channelNibbles = 2 * channelBytes;
    for (uint32_t c = 0; c < channels; ++c)
    {
        const WiiSoundChannel& channel = header.channel[c];
        // Both ends must lie inside the channel and the start may not come after the end. Start
        // and end may be equal. The addresses are counted from the start of each channel's own
        // half.
        if (channel.sa >= channelNibbles || channel.ea >= channelNibbles || channel.sa > channel.ea)
            DB_CorruptZone("loaded sound channel address beyond its data");
    }
}
} // namespace

// The 168 bytes are the name, the header and the data pointer: 4 + 160 + 4.
DBStoredType db_type_LoadedSound = {"LoadedSound",
                                    168,
                                    4,
                                    sizeof(LoadedSound),
                                    alignof(LoadedSound),
                                    s_loadedSoundFields,
                                    (uint16_t)std::size(s_loadedSoundFields),
                                    XFILE_BLOCK_VIRTUAL,
                                    0,
                                    nullptr,
                                    DB_LoadedSoundLoaded,
                                    nullptr};

namespace
{
// The sound data: names are fixed character arrays, everything else 32-bit words.
const DBField s_sndReverbPatchFields[] = {
    DB_FIELD(snd_reverb_patch_t, name, DBF_BYTES, 0, SND_NAME_CHARS, nullptr, 0, -1, DBCountRule(), 0),
    F_INT32N(snd_reverb_patch_t, room, 32, 12),
};
// The name takes the first 32 bytes and eight words follow. Flags such as restricted are whole
// words here, not bytes, so they need no repair before they are read.
const DBField s_sndBusInfoFields[] = {
    DB_FIELD(snd_bus_info_t, name, DBF_BYTES, 0, SND_NAME_CHARS, nullptr, 0, -1, DBCountRule(), 0),
    F_INT32(snd_bus_info_t, volumeMod, 32),
    F_INT32(snd_bus_info_t, maxVoices, 36),
    F_INT32(snd_bus_info_t, restricted, 40),
    F_INT32(snd_bus_info_t, pausable, 44),
    F_INT32(snd_bus_info_t, stopOnDeath, 48),
    F_INT32(snd_bus_info_t, voiceLimitType, 52),
    F_INT32(snd_bus_info_t, category, 56),
    F_INT32(snd_bus_info_t, isMusic, 60),
};
// Each point has two floats. Between byte 36 and the end at 100 there is room for 16 of them, thus
// for 8 points; unused ones are stored as well.
const DBField s_sndCurveFields[] = {
    DB_FIELD(snd_curve_t, name, DBF_BYTES, 0, SND_NAME_CHARS, nullptr, 0, -1, DBCountRule(), 0),
    F_INT32(snd_curve_t, pointCount, 32),
    F_INT32N(snd_curve_t, points, 36, 2 * SND_MAX_CURVE_POINTS),
};
// The volumes are always 16 floats, however many input and output channels the two counts before
// them name.
const DBField s_sndSpeakerMapFields[] = {
    F_INT32(snd_speaker_map, input_channel_count, 0),
    F_INT32(snd_speaker_map, output_channel_count, 4),
    F_INT32N(snd_speaker_map, volumes, 8, 16),
};
// Six floats are read from masterRingmod on, so the members behind it belong to the same run and
// must stay adjacent.
const DBField s_sndMasterEffectFields[] = {
    DB_FIELD(snd_master_effect_t, name, DBF_BYTES, 0, SND_NAME_CHARS, nullptr, 0, -1, DBCountRule(), 0),
    F_INT32N(snd_master_effect_t, masterRingmod, 32, 6),
};
} // namespace

// A name of 32 bytes and 12 words make 80. None of these sound records has a pointer, so they are
// converted without a walk.
DBStoredType db_type_snd_reverb_patch =
    DB_TYPE("snd_reverb_patch_t", 80, 4, snd_reverb_patch_t, s_sndReverbPatchFields, -1);
DBStoredType db_type_snd_bus_info = DB_TYPE("snd_bus_info_t", 64, 4, snd_bus_info_t, s_sndBusInfoFields, -1);
DBStoredType db_type_snd_curve = DB_TYPE("snd_curve_t", 100, 4, snd_curve_t, s_sndCurveFields, -1);
DBStoredType db_type_snd_speaker_map =
    DB_TYPE("snd_speaker_map", 72, 4, snd_speaker_map, s_sndSpeakerMapFields, -1);

namespace
{
// Four speaker maps of 72 bytes follow the 32 bytes of the name, 320 in all.
const DBField s_sndSpeakerMapSetFields[] = {
    DB_FIELD(snd_speaker_map_set, name, DBF_BYTES, 0, SND_NAME_CHARS, nullptr, 0, -1, DBCountRule(), 0),
    DB_FIELD(snd_speaker_map_set, channelMaps, DBF_EMBED, 32, 4, &db_type_snd_speaker_map, 0, -1,
             DBCountRule(), 0),
};
} // namespace

DBStoredType db_type_snd_speaker_map_set =
    DB_TYPE("snd_speaker_map_set", 320, 4, snd_speaker_map_set, s_sndSpeakerMapSetFields, -1);
// A name of 32 bytes and six words, 56 bytes. With 16 of them the last table of the sound data
// ends at its full size of 23556.
DBStoredType db_type_snd_master_effect =
    DB_TYPE("snd_master_effect_t", 56, 4, snd_master_effect_t, s_sndMasterEffectFields, -1);

namespace
{
// The tables are embedded and not pointed to, so each has a fixed number of entries and the file
// stores no counts for them.
#define F_SND_TABLE(member, so, type_, n)                                                                    \
    DB_FIELD(SndDriverGlobals, member, DBF_EMBED, so, n, &type_, 0, -1, DBCountRule(), 0)
// The offsets show the sizes of the tables: 64 patches of 80 bytes reach from 4 to 5124, 64 buses
// of 64 bytes to 9220, 32 curves of 100 to 12420, 32 speaker sets of 320 to 22660. A changed
// constant that is larger than this makes the rows overlap and stops the program at start-up.
const DBField s_sndDriverGlobalsFields[] = {
    F_STRING(SndDriverGlobals, name, 0),
    F_SND_TABLE(reverbPatches, 4, db_type_snd_reverb_patch, SND_MAX_REVERB_PATCHES),
    F_SND_TABLE(buses, 5124, db_type_snd_bus_info, SND_MAX_DATA_BUSES),
    F_SND_TABLE(curves, 9220, db_type_snd_curve, SND_MAX_CURVES),
    F_SND_TABLE(speakerMaps, 12420, db_type_snd_speaker_map_set, SND_MAX_SPEAKER_MAP_SETS),
    F_SND_TABLE(masterEffects, 22660, db_type_snd_master_effect, SND_MAX_MASTER_EFFECTS),
};

// Every curve of the table is evaluated by index, so each holds at least one point and no more than it
// has room for.
void DB_SndDriverGlobalsLoaded(uint8_t* native)
{
    const SndDriverGlobals* globals = reinterpret_cast<const SndDriverGlobals*>(native);
    // All curves of the table are checked, unused ones too, because an alias can name any index
    // below the limit. A count of 0 would leave a curve without a point to start from, and one
    // above the limit would read into the next curve.
    for (const snd_curve_t& curve : globals->curves)
        if (curve.pointCount < 1 || curve.pointCount > SND_MAX_CURVE_POINTS)
            DB_CorruptZone("sound curve with a point count out of range");
}
} // namespace

// The only string is the name of the asset; it is the one reason why this record has to be walked
// at all.
DBStoredType db_type_SndDriverGlobals = {"SndDriverGlobals",
                                         23556,
                                         4,
                                         sizeof(SndDriverGlobals),
                                         alignof(SndDriverGlobals),
                                         s_sndDriverGlobalsFields,
                                         (uint16_t)std::size(s_sndDriverGlobalsFields),
                                         XFILE_BLOCK_VIRTUAL,
                                         0,
                                         nullptr,
                                         DB_SndDriverGlobalsLoaded,
                                         nullptr};

namespace
{
// Order matters here. When a type is checked it takes over the flags of the types it embeds, and
// these are still 0 if the embedded type has not been checked. It would then not be marked for a
// walk, and pointers inside the embedded record would keep their stored codes.
DBStoredType* const s_allTypes[] = {
    &db_type_char,
    &db_type_void,
    &db_type_raw_byte,
    &db_type_byte4,
    &db_type_byte32,
    &db_type_int,
    &db_type_short,
    &db_type_XString,
    &db_type_alias,
    &db_type_ScriptString,
    &db_type_XAsset,
    &db_type_RawFile,
    &db_type_StringTable,
    &db_type_LocalizeEntry,
    &db_type_MapEnts,
    &db_type_PackIndexHeader,
    &db_type_PackIndexEntry,
    &db_type_PackIndex,
    &db_type_PhysPreset,
    &db_type_FxImpactEntry,
    &db_type_FxImpactTable,
    &db_type_ushort,
    &db_type_vrxPalette,
    &db_type_GfxTexture,
    &db_type_GfxImage,
    &db_type_MaterialVertexShaderProgram,
    &db_type_MaterialVertexShader,
    &db_type_MaterialShaderArgument,
    &db_type_MaterialPass,
    &db_type_MaterialTechnique,
    &db_type_MaterialTechniqueSet,
    &db_type_ozmString,
    &db_type_GfxVertexPool,
    &db_type_GfxSkinPool,
    &db_type_GfxPool,
    &db_type_vrxComponent,
    &db_type_vrxUpdate,
    &db_type_vrxUpdateBatch,
    &db_type_vrxVtxDef,
    &db_type_Glyph,
    &db_type_Font,
    &db_type_vec3,
    &db_type_LeafBrush,
    &db_type_cplane,
    &db_type_dmaterial,
    &db_type_cLeaf,
    &db_type_CollisionBorder,
    &db_type_CollisionAabbTree,
    &db_type_cbrushside,
    &db_type_cNode,
    &db_type_cmodel,
    &db_type_cStaticModel,
    &db_type_CollisionPartition,
    &db_type_cLeafBrushNodeLeaf,
    &db_type_cLeafBrushNodeChildren,
    &db_type_cLeafBrushNode,
    &db_type_cbrush,
    &db_type_XModelPiece,
    &db_type_XModelPieces,
    &db_type_DynEntityDef,
    &db_type_DynEntityPose,
    &db_type_DynEntityClient,
    &db_type_DynEntityServer,
    &db_type_DynEntityColl,
    &db_type_PhysConstraint,
    &db_type_clipMap,
    &db_type_ComPrimaryLight,
    &db_type_ComBurnableCell,
    &db_type_ComWorld,
    &db_type_XAnimBoneName,
    &db_type_XAnimNotifyInfo,
    &db_type_XAnimPartTrans,
    &db_type_XAnimDeltaPartQuat,
    &db_type_XAnimPartTransFrames,
    &db_type_XAnimDeltaPartQuatDataFrames,
    &db_type_XQuat2,
    &db_type_ByteVec,
    &db_type_UShortVec,
    &db_type_XAnimDeltaPart,
    &db_type_XAnimParts,
    &db_type_WeaponKnot,
    &db_type_SoundRef,
    &db_type_flameTable,
    &db_type_WeaponDef,
    &db_type_ColVert,
    &db_type_r_index16,
    &db_type_XSurfaceCollisionNode,
    &db_type_XSurfaceCollisionLeaf,
    &db_type_XSurfaceCollisionTree,
    &db_type_XRigidVertList,
    &db_type_GfxWiiSurface,
    &db_type_XSurface,
    &db_type_MaterialHandle,
    &db_type_DObjAnimMat,
    &db_type_XModelLodInfo,
    &db_type_XModelCollSurf,
    &db_type_XBoneInfo,
    &db_type_XModelHighMipBounds,
    &db_type_BrushWrapper,
    &db_type_PhysGeomInfo,
    &db_type_PhysGeomList,
    &db_type_XModel,
    &db_type_pathlink,
    &db_type_pathnode_constant,
    &db_type_pathnode,
    &db_type_pathbasenode,
    &db_type_pathnode_tree_leaf,
    &db_type_pathnode_tree_split,
    &db_type_pathnode_tree,
    &db_type_PathData,
    &db_type_GameWorldSp,
    &db_type_GameWorldMp,
    &db_type_GfxDrawSurf,
    &db_type_MaterialInfo,
    &db_type_float,
    &db_type_water,
    &db_type_MaterialTextureDefImage,
    &db_type_MaterialTextureDefWater,
    &db_type_MaterialTextureDef,
    &db_type_MaterialConstantDef,
    &db_type_GfxStateBits,
    &db_type_Material,
    &db_type_GfxLightImage,
    &db_type_GfxLightDef,
    &db_type_PrimedSound,
    &db_type_SoundFileBare,
    &db_type_SoundFileLoaded,
    &db_type_SoundFileStreamed,
    &db_type_SoundFile,
    &db_type_snd_alias,
    &db_type_snd_alias_list,
    &db_type_WiiSoundChannel,
    &db_type_WiiSoundHeader,
    &db_type_LoadedSound,
    &db_type_snd_reverb_patch,
    &db_type_snd_bus_info,
    &db_type_snd_curve,
    &db_type_snd_speaker_map,
    &db_type_snd_speaker_map_set,
    &db_type_snd_master_effect,
    &db_type_SndDriverGlobals,
};

// Links an asset type to its layout. Types without an entry have none here, and
// DB_GetAssetStoredType answers null for them.
struct DBAssetStoredType
{
    XAssetType type;
    const DBStoredType* stored;
};

// The two clip map types share one layout. The order does not matter, as the table is searched
// from the start and each asset type has one row.
const DBAssetStoredType s_assetStoredTypes[] = {
    {ASSET_TYPE_PHYSPRESET, &db_type_PhysPreset},
    {ASSET_TYPE_PHYSCONSTRAINTS, &db_type_PhysConstraints},
    {ASSET_TYPE_DESTRUCTIBLEDEF, &db_type_DestructibleDef},
    {ASSET_TYPE_MATERIAL, &db_type_Material},
    {ASSET_TYPE_TECHNIQUE_SET, &db_type_MaterialTechniqueSet},
    {ASSET_TYPE_LIGHT_DEF, &db_type_GfxLightDef},
    {ASSET_TYPE_IMAGE, &db_type_GfxImage},
    {ASSET_TYPE_FONT, &db_type_Font},
    {ASSET_TYPE_MAP_ENTS, &db_type_MapEnts},
    {ASSET_TYPE_LOCALIZE_ENTRY, &db_type_LocalizeEntry},
    {ASSET_TYPE_FX, &db_type_FxEffectDef},
    {ASSET_TYPE_IMPACT_FX, &db_type_FxImpactTable},
    {ASSET_TYPE_RAWFILE, &db_type_RawFile},
    {ASSET_TYPE_STRINGTABLE, &db_type_StringTable},
    {ASSET_TYPE_PACK_INDEX, &db_type_PackIndex},
    {ASSET_TYPE_CLIPMAP, &db_type_clipMap},
    {ASSET_TYPE_CLIPMAP_PVS, &db_type_clipMap},
    {ASSET_TYPE_COMWORLD, &db_type_ComWorld},
    {ASSET_TYPE_XANIMPARTS, &db_type_XAnimParts},
    {ASSET_TYPE_WEAPON, &db_type_WeaponDef},
    {ASSET_TYPE_XMODEL, &db_type_XModel},
    {ASSET_TYPE_GAMEWORLD_SP, &db_type_GameWorldSp},
    {ASSET_TYPE_GAMEWORLD_MP, &db_type_GameWorldMp},
    {ASSET_TYPE_GFXWORLD, &db_type_GfxWorld},
    {ASSET_TYPE_SOUND, &db_type_snd_alias_list},
    {ASSET_TYPE_LOADED_SOUND, &db_type_LoadedSound},
    {ASSET_TYPE_MENULIST, &db_type_MenuList},
    {ASSET_TYPE_MENU, &db_type_menuDef},
    {ASSET_TYPE_SNDDRIVER_GLOBALS, &db_type_SndDriverGlobals},
};

// Set only after all lists have been checked, and never cleared, so the flags are worked out once
// for the life of the program.
bool s_typesInited;

// Stored and native bytes of one field.
void DB_FieldExtent(const DBField* f, uint32_t* stored, uint32_t* native, uint32_t* storedAlign)
{
    // The count multiplies each size, so an array is treated as one extent. Only pointers and
    // embedded records can have a native size different from the stored one.
    switch (f->kind)
    {
    case DBF_INT8:
    case DBF_BYTES:
        *stored = *native = f->count;
        *storedAlign = 1;
        return;
    // A script string takes the same two bytes as a plain halfword, stored and native.
    case DBF_INT16:
    case DBF_SCRIPT_STRING:
        *stored = *native = 2u * f->count;
        *storedAlign = 2;
        return;
    case DBF_INT32:
        *stored = *native = 4u * f->count;
        *storedAlign = 4;
        return;
    // Four bytes in the file for each slot, whatever the width of a pointer on the host: two child
    // pointers take 8 stored and, on a 64-bit host, 16 native bytes.
    case DBF_STRING:
    case DBF_PTR:
    case DBF_ASSET:
        *stored = 4u * f->count;
        *native = (uint32_t)sizeof(void*) * f->count;
        *storedAlign = 4;
        return;
    // Uses the hand-written stored size of the embedded type, so a wrong size there shows up as an
    // overlap or overrun in the record that embeds it.
    case DBF_EMBED:
        *stored = f->type->storedSize * f->count;
        *native = f->type->nativeSize * f->count;
        *storedAlign = f->type->storedAlign;
        return;
    }
    *stored = *native = *storedAlign = 0;
}

// Checks one type's table against its stated sizes and works out its flags. Nothing is written to
// the type unless all tests pass, so a refused type keeps flags of 0. The types it embeds must
// have been through here before.
bool DB_CheckStoredType(DBStoredType* t)
{
    if (!t->fields)
        return false;
    uint8_t flags = 0;
    // A hook or a union member needs the walk to run.
    if (t->readHook || t->loadHook || t->unionMember || t->unionMemberOf)
        flags |= DBT_WALK;
    // Two bytes are asked for even when the selector is a single byte, so a one-byte selector
    // cannot be the last byte of its record.
    if (t->unionMember && t->unionSelectorOffset + 2u > t->storedSize)
        return false;
    // Equal sizes are only the first condition. The loop below withdraws the mark as soon as a
    // field has another offset or holds a pointer or an embedded record that differs.
    bool sameLayout = t->storedSize == t->nativeSize;
    bool noSwap = true;
    for (int i = 0; i < t->fieldCount; ++i)
    {
        const DBField* f = &t->fields[i];
        uint32_t stored, native, align;
        DB_FieldExtent(f, &stored, &native, &align);
        // Both extents are tested, so a wrong array count is caught on whichever side it leaves
        // the record. A field that ends exactly at the size is accepted.
        if (f->storedOffset + stored > t->storedSize || f->nativeOffset + native > t->nativeSize)
            return false;
        // Alignments of 16 or 32 concern where an array of records starts in the file. Inside a
        // record a 4-byte boundary is enough for an embedded one.
        if (align > 4)
            align = 4;
        // A halfword at an odd offset or a word at one that is no multiple of 4 points to a
        // mistake in the table, since the stored records are naturally aligned.
        if (f->storedOffset % align)
            return false;
        // Each field is compared with all those before it, since the rows need not be in the order
        // of their offsets. The work grows with the square of the row count, but it is done only
        // once.
        for (int j = 0; j < i; ++j)
        {
            uint32_t s2, n2, a2;
            DB_FieldExtent(&t->fields[j], &s2, &n2, &a2);
            uint32_t lo = t->fields[j].storedOffset;
            // The extents include their start and not their end, so a field at 4 with 4 bytes and
            // one at 8 do not overlap. This is the reason why the views of a union are separate
            // types.
            if (f->storedOffset < lo + s2 && lo < f->storedOffset + stored)
                return false;
        }
        switch (f->kind)
        {
        // Bytes have no order to change, so they leave both marks as they are.
        case DBF_INT8:
        case DBF_BYTES:
            break;
        case DBF_INT16:
        case DBF_INT32:
            noSwap = false;
            break;
        case DBF_EMBED:
            // The embedded record may differ inside even though its sizes and offsets in the outer
            // one agree, so its own marks are asked.
            if (!(f->type->flags & DBT_SAME_LAYOUT))
                sameLayout = false;
            if (!(f->type->flags & DBT_NO_SWAP))
                noSwap = false;
            // Without this a pointer in an embedded record would not be reached, as the outer type
            // has no pointer row of its own.
            if (f->type->flags & DBT_WALK)
                flags |= DBT_WALK;
            break;
        // Has to be swapped and then walked, because the stored number belongs to the zone's own
        // list of strings.
        case DBF_SCRIPT_STRING:
            noSwap = false;
            flags |= DBT_WALK;
            break;
        // The layout counts as different even where a pointer has 4 bytes, since the slot holds a
        // stored code and not an address.
        case DBF_STRING:
        case DBF_PTR:
        case DBF_ASSET:
            sameLayout = false;
            flags |= DBT_WALK;
            break;
        }
        // A field can have the same size and still have moved, for instance behind a wider
        // pointer.
        if (f->storedOffset != f->nativeOffset)
            sameLayout = false;
    }
    if (sameLayout)
        flags |= DBT_SAME_LAYOUT;
    // The no-swap mark is given only together with the same layout, so it means that the stored
    // bytes already are the native record.
    if (sameLayout && noSwap)
        flags |= DBT_NO_SWAP;
    // Compared by address, not by name, so only this one type can get the mark.
    if (t == &db_type_char)
        flags |= DBT_STRING;
    // A native record must not need more than twice its stored bytes, or the native blocks overflow. A
    // technique's native pointer to its passes has no stored slot: it is paid for by the passes' bytes,
    // which follow it whenever it has any.
    uint32_t storedBudget = t->storedSize;
    // The technique's 16 bytes and the 20 of one pass give a budget of 36, which allows a native
    // record of up to 72 bytes.
    if (t == &db_type_MaterialTechnique)
        storedBudget += db_type_MaterialPass.storedSize;
    // Pointers grow from 4 to 8 bytes, so a record made of pointers alone just reaches the limit.
    // An alignment of 0 is refused as well, since no address can be rounded up to it.
    if (t->nativeSize > 2 * storedBudget || t->storedAlign == 0 || t->nativeAlign == 0)
        return false;
    t->flags = flags;
    return true;
}
} // namespace

const DBStoredType* DB_GetAssetStoredType(int type)
{
    // A plain search is enough, as the table has only some dozens of rows. Null tells the caller
    // that the type has no stored layout here.
    for (const DBAssetStoredType& a : s_assetStoredTypes)
        if (a.type == type)
            return a.stored;
    return nullptr;
}

void DB_InitStoredTypes()
{
    // Makes repeated calls cheap and harmless. The check is not guarded against two threads that
    // make the first call at the same time.
    if (s_typesInited)
        return;
    // The list is in dependency order: an embedded type comes before the types that embed it.
    for (DBStoredType* t : s_allTypes)
    {
        // A layout that does not fit is a mistake in the program and not in a file, so it ends the
        // program at start-up, before any zone is read with it.
        if (!DB_CheckStoredType(t))
            Sys_Error("Stored layout of '%s' does not fit its size of %u bytes", t->name, t->storedSize);
    }
    // The render world's records embed the model surface's geometry and the plane listed above.
    int worldTypeCount;
    // Kept in its own file and checked after the main list, so that the types it embeds already
    // have their flags.
    DBStoredType* const* worldTypes = DB_GfxWorldStoredTypes(&worldTypeCount);
    for (int i = 0; i < worldTypeCount; ++i)
    {
        if (!DB_CheckStoredType(worldTypes[i]))
            Sys_Error("Stored layout of '%s' does not fit its size of %u bytes", worldTypes[i]->name,
                      worldTypes[i]->storedSize);
    }
    int menuTypeCount;
    // The same check for the menu types; each of these lists keeps its own order from embedded to
    // embedding types.
    DBStoredType* const* menuTypes = DB_MenuStoredTypes(&menuTypeCount);
    for (int i = 0; i < menuTypeCount; ++i)
    {
        if (!DB_CheckStoredType(menuTypes[i]))
            Sys_Error("Stored layout of '%s' does not fit its size of %u bytes", menuTypes[i]->name,
                      menuTypes[i]->storedSize);
    }
    int fxTypeCount;
    // The effect types follow the same way. The order of these four lists among themselves matters
    // only where one embeds a type of another.
    DBStoredType* const* fxTypes = DB_FxStoredTypes(&fxTypeCount);
    for (int i = 0; i < fxTypeCount; ++i)
    {
        if (!DB_CheckStoredType(fxTypes[i]))
            Sys_Error("Stored layout of '%s' does not fit its size of %u bytes", fxTypes[i]->name,
                      fxTypes[i]->storedSize);
    }
    int destructibleTypeCount;
    // The constraint sets in this list embed the constraint type, which was checked with the main
    // list above. The piece type comes after the stage type it embeds.
    DBStoredType* const* destructibleTypes = DB_DestructibleStoredTypes(&destructibleTypeCount);
    for (int i = 0; i < destructibleTypeCount; ++i)
    {
        if (!DB_CheckStoredType(destructibleTypes[i]))
            Sys_Error("Stored layout of '%s' does not fit its size of %u bytes", destructibleTypes[i]->name,
                      destructibleTypes[i]->storedSize);
    }
    s_typesInited = true;
}

namespace
{
int64_t DB_CountValue(const uint8_t* at, uint8_t size)
{
    // Bytes and halfwords are unsigned: 0xFF reads as 255 and not as -1. Any other size, 0
    // included, falls through to the signed word at the end.
    if (size == 1)
        return *at;
    if (size == 2)
    {
        uint16_t v;
        // Copied instead of read through a cast pointer, so neither alignment nor type rules of
        // the language are broken. The value is in host byte order already, as it comes from the
        // native record.
        __builtin_memcpy(&v, at, 2);
        return v;
    }
    // Signed on purpose: a stored 0xFFFFFFFF becomes -1, which DB_FieldCount reports as a bad
    // count.
    int32_t v;
    __builtin_memcpy(&v, at, 4);
    return v;
}
} // namespace

// Works out how many elements a pointer field has, from the native record that holds it. The rule
// is read in this order: a custom function, a plain constant, then one or two count fields with a
// factor and an addition. The result is -1 for a count that makes no sense and at most 2 to the
// 32nd for one that is too large, so the caller has to test both ends.
int64_t DB_FieldCount(const DBField* field, const void* base)
{
    const DBCountRule& rule = field->countRule;
    // Takes the place of all other parts of the rule. Its result is passed on as it is, without
    // the limits applied at the end.
    if (rule.custom)
        return rule.custom(base);
    // No count field, so the constant is the count itself and 0 means none.
    if (rule.fieldA < 0)
        return rule.constant;
    const uint8_t* bytes = (const uint8_t*)base;
    // The second factor starts at 1, so a rule with one field needs no case of its own.
    int64_t a = DB_CountValue(bytes + rule.fieldA, rule.sizeA), b = 1;
    if (rule.fieldB >= 0)
        b = DB_CountValue(bytes + rule.fieldB, rule.sizeB);
    // Tested before the product, since two negative counts would otherwise give a positive one.
    if (a < 0 || b < 0)
        return -1;
    // The difference takes the place of the first count and the second becomes 1, so the factor
    // below applies to the difference: (20 - 1) x 4 = 76.
    if (rule.subtractB)
    {
        a -= b;
        b = 1;
        if (a < 0)
            return -1;
    }
    // A file's counts can multiply past 64 bits: anything beyond what a block can hold reads as just
    // too large, which the callers refuse.
    __int128 count = (__int128)a * b * (rule.constant ? rule.constant : 1) + rule.add;
    // Only the addition can still bring the value below zero here, as both counts are known not to
    // be negative.
    if (count < 0)
        return -1;
    // The value was a number of bits and becomes the bytes of the 32-bit words that hold them: 11
    // triangles have 33 edges, (33 + 31) / 32 = 2 words, 8 bytes. No bits at all give 0 bytes.
    if (rule.bitWords)
        count = (count + 31) / 32 * 4;
    // Capped before it is narrowed to 64 bits, so a huge product cannot lose its upper part and
    // come out small.
    return count > (__int128)0x100000000ll ? 0x100000000ll : (int64_t)count;
}

// Turns one big-endian stored record into its native form, field by field. It follows no pointers:
// strings, references and hooks are left to the walk. The source must have storedSize bytes and
// the target nativeSize, and the two must not overlap. Native bytes that no field names are left
// as they were.
void DB_ConvertStoredRecord(const uint8_t* s, uint8_t* n, const DBStoredType* t)
{
    for (int i = 0; i < t->fieldCount; ++i)
    {
        const DBField* f = &t->fields[i];
        const uint8_t* sp = s + f->storedOffset;
        uint8_t* np = n + f->nativeOffset;
        for (int k = 0; k < f->count; ++k)
        {
            switch (f->kind)
            {
            case DBF_INT8:
            case DBF_BYTES:
                // The whole run is copied in the first round, and the other rounds of the loop
                // have nothing to do. This is right because bytes have the same size and order on
                // both sides.
                if (k == 0)
                    __builtin_memcpy(np, sp, f->count);
                break;
            case DBF_INT16:
            case DBF_SCRIPT_STRING:
            {
                // Built with shifts, so the result does not depend on the host's own byte order:
                // the bytes 01 2C give 300 everywhere.
                uint16_t v = (uint16_t)(sp[2 * k] << 8 | sp[2 * k + 1]);
                __builtin_memcpy(np + 2 * k, &v, 2);
                break;
            }
            case DBF_INT32:
            {
                const uint8_t* p = sp + 4 * k;
                // Each byte is widened to unsigned before the shift. Left as an int, a first byte
                // of 0x80 or more would be moved into the sign bit.
                uint32_t v = (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
                __builtin_memcpy(np + 4 * k, &v, 4);
                break;
            }
            case DBF_STRING:
            case DBF_PTR:
            case DBF_ASSET:
            {
                const uint8_t* p = sp + 4 * k;
                // The stored 32-bit code is put into a pointer-sized integer without sign
                // extension, so the upper half is 0 on a 64-bit host. The slot is therefore fully
                // written, and a stored 0 reads as a null pointer.
                uintptr_t code = (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
                // The steps differ on the two sides: 4 bytes for each stored slot and the width of
                // a pointer for each native one. This is the place where the records grow.
                __builtin_memcpy(np + sizeof(void*) * k, &code, sizeof(code));
                break;
            }
            case DBF_EMBED:
                // Steps by the embedded type's stored size on one side and its native size on the
                // other. The recursion ends because a record can only embed types of a smaller or
                // equal size, and none embeds itself.
                DB_ConvertStoredRecord(sp + k * f->type->storedSize, np + k * f->type->nativeSize, f->type);
                break;
            }
        }
    }
}
