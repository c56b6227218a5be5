// How a save stores the server's records: each record member by member through a table of its stored
// members, every multi-byte value big-endian and everything between members zero. The members that refer
// into the running game are listed again with their kind in a save field table; they are stored as
// numbers that stay valid across a reload, and what a number cannot hold (a string's text, a nested
// record) follows the record in the order of the field table's rows.
#pragma once

#include <cstddef>
#include <cstdint>

struct SaveGame;
struct gentity_s;
struct actor_s;
struct sentient_s;
struct scr_vehicle_s;

enum saveFieldtype_t : int
{
    SF_NONE = 0,
    SF_STRING = 1,
    SF_ENTITY = 2,
    SF_ENTHANDLE = 3,
    SF_CLIENT = 4,
    SF_ACTOR = 5,
    SF_SENTIENT = 6,
    SF_SENTIENTHANDLE = 7,
    SF_VEHICLE = 8,
    SF_TURRETINFO = 9,
    SF_DESTRUCTIBLE = 10,
    SF_THREAD = 11,
    SF_ANIMSCRIPT = 12,
    SF_PATHNODE = 13,
    SF_ANIMTREE = 14,
    SF_TYPE_TAG_INFO = 15,
    SF_TYPE_SCRIPTED = 16,
    SF_MODELUSHORT = 17,
    SF_MODELINT = 18,
    SF_COUNT = 19,
};

struct saveField_t
{
    int ofs;
    saveFieldtype_t type;
};

// A stored member's kind: bytes (characters, flags) have no byte order; integers and floats of 2, 4 or 8
// bytes are big-endian; a reference is a field of the record's save field table.
enum saveMemberKind_t : uint8_t
{
    SM_BYTES = 0,
    SM_INT = 1,
    SM_FLOAT = 2,
    SM_FIELD = 3,
    SM_RECORD = 4,
    SM_BOOL = 5, // bytes that hold 0 or 1; any other value is a bad save
    SM_ENUM = 6, // a big-endian integer of an enumeration, from low to high; any other value is a bad save
};

struct saveRecordDesc_t;

// count elements of width bytes each from ofs. A member of kind SM_FIELD is one element; its width is
// its slot in the record and its number takes 2 bytes (strings, threads, 16-bit model indexes) or 4.
// A member of kind SM_RECORD is an array of nested records stored through record, which holds no
// references.
struct saveMember_t
{
    int ofs;
    uint16_t width;
    uint16_t count;
    saveMemberKind_t kind;
    saveFieldtype_t field;
    const saveRecordDesc_t* record;
    // The values an SM_ENUM member may hold, both included.
    int low;
    int high;
};

// A record's stored layout: its size and its stored members in offset order, none overlapping.
// The largest record a save stores, in bytes. Records are converted through fixed images of this size,
// so that a checkpoint's frame makes no heap allocation; the layout macros refuse a larger record.
constexpr int SAVE_RECORD_MAX_BYTES = 16384;

struct saveRecordDesc_t
{
    const char* name;
    int size;
    const saveMember_t* members;
    int memberCount;
    const saveField_t* fields; // the references among the members, ended by SF_NONE
    // References the record holds beyond its save field table (stored as numbers like the table's
    // rows, appending nothing), ended by SF_NONE; null for none.
    const saveField_t* extraFields;
    // Refuses a record whose plain members the references depend on are bad, before any reference is
    // made; null for none.
    void (*checkPlain)(const void* record);
};

extern const saveField_t gentityFields[];
extern const saveField_t gclientFields[];
extern const saveField_t actorFields[];
extern const saveField_t sentientFields[];
extern const saveField_t vehicleFields[];
extern const saveField_t turretFields[];
extern const saveField_t pathnodeFields[];
extern const saveField_t badplaceFields[];
extern const saveField_t badplaceDefaultParmsFields[];
extern const saveField_t badplaceBrushParmsFields[];
extern const saveField_t threatGroupFields[];
extern const saveField_t tagInfoFields[];
extern const saveField_t animscriptedFields[];

extern const saveRecordDesc_t tagInfoDesc;
extern const saveRecordDesc_t animscriptedDesc;
extern const saveRecordDesc_t threatGroupDesc;
extern const saveRecordDesc_t triggerInfoDesc;

// Writes the record: the members of copy (a work copy the caller filled and may have cleared members
// of), each reference replaced by its number, then the extra data of the references, read from live.
void G_WriteStruct(const saveRecordDesc_t* desc, const void* live, const void* copy, SaveGame* save);
// Reads a record over dest: every stored member is decoded, every byte the table does not describe
// becomes zero, and every reference is made from its number, so no pointer comes from the file.
void G_ReadStruct(const saveRecordDesc_t* desc, void* dest, SaveGame* save);

// The stored image (desc->size bytes) of a record's plain members, every byte the table does not describe
// zero; references are not made here, so their slots stay zero.
void G_EncodeStructImage(const saveRecordDesc_t* desc, const void* src, uint8_t* image);
// Rebuilds dest from such an image: every byte the table does not describe becomes zero, so no pointer
// comes from the image; a bool member holding anything but 0 or 1 is refused as a bad save.
void G_DecodeStructImage(const saveRecordDesc_t* desc, const uint8_t* image, void* dest);

// The number that stands for a reference member of the work copy base of the record live; raises the
// write error when it is out of range.
int WriteField1(const saveField_t* field, const void* base, const void* live);
void WriteField2(const saveField_t* field, const void* live, SaveGame* save);
// Makes the reference member of base from its stored number.
void ReadField(const saveField_t* field, int number, void* base, SaveGame* save);

// The thread handles that the records read since the last call took from the load's script section,
// each holding its thread's reference. A load that ends forgets them, its records own them; a load refused
// before its end gives back those its records still hold and clears the members, since the shutdown of a
// failed load leaves its half-read records as they are.
void G_SaveForgetLoadedThreads();
void G_SaveReleaseLoadedThreads();

void Scr_FreeFields(const saveField_t* fields, void* base);
void Scr_FreeEntityFields(gentity_s* ent);
void Scr_FreeActorFields(actor_s* actor);
void Scr_FreeSentientFields(sentient_s* sentient);
void Scr_FreeVehicleFields(scr_vehicle_s* vehicle);

void WriteCStyleString(const char* psz, int maxlen, SaveGame* save);
void ReadCStyleString(char* psz, int maxlen, SaveGame* save);
void WriteWeaponIndex(int index, SaveGame* save);
int ReadWeaponIndex(SaveGame* save);
void WriteItemIndex(int iIndex, SaveGame* save);
int ReadItemIndex(SaveGame* save);

// Big-endian values in a save body.
void G_SaveWriteInt(int value, SaveGame* save);
int G_SaveReadInt(SaveGame* save);
void G_SaveWriteShort(int value, SaveGame* save);
int G_SaveReadShort(SaveGame* save);
void G_SaveWriteByte(int value, SaveGame* save);
int G_SaveReadByte(SaveGame* save);
void G_SaveWriteFloat(float value, SaveGame* save);
float G_SaveReadFloat(SaveGame* save);

// The corrupt-save refusal of a value read from a save that the game cannot use.
[[noreturn]] void G_SaveBad();
