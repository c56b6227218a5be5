// The columns of the sound data's source tables (aliases, buses, reverb patches, master effects): for each
// kind of record, the field each column fills, whether a row must give it, its type and its allowed range
// or names. Nothing in the running game reads these; the tools that turn the tables into assets follow
// them.
#pragma once

enum snd_csv_entry_type
{
    SND_CSV_STRING = 0,
    SND_CSV_FLOAT = 1,
    SND_CSV_INT = 2,
    SND_CSV_ENUM = 3,
};

struct snd_csv_entry_t
{
    const char* name;    // the column's name in the source table
    unsigned int offset; // byte offset of the field it fills in the native record
    bool required;
    snd_csv_entry_type type;
    float minimum; // the allowed range of a numeric column, both ends included; 0 and 0 otherwise
    float maximum;
    unsigned int length;         // a string in a fixed array: the array's size; 0 for a string pointer
    const char* const* enum_ids; // an enumeration's names, ending in null; null otherwise
};

// The names of the enumerated columns, each ending in null. A name stands for its index in the list,
// but for LIMIT_IDS (see SND_CsvEnumValue).
extern const char* const RESTRICT_IDS[];
extern const char* const PAUSE_IDS[];
extern const char* const LIMIT_IDS[];
extern const char* const YES_NO[];
extern const char* const CATEGORY_IDS[];

constexpr int SND_REVERB_FIELD_COUNT = 13;
constexpr int SND_BUS_FIELD_COUNT = 9;
constexpr int SND_MASTER_EFFECTS_FIELD_COUNT = 7;
constexpr int SND_ALIAS_FIELD_COUNT = 34;

extern const snd_csv_entry_t SND_REVERB_FIELDS[SND_REVERB_FIELD_COUNT];
extern const snd_csv_entry_t SND_BUS_FIELDS[SND_BUS_FIELD_COUNT];
extern const snd_csv_entry_t SND_MASTER_EFFECTS_FIELDS[SND_MASTER_EFFECTS_FIELD_COUNT];
extern const snd_csv_entry_t SND_ALIAS_FIELDS[SND_ALIAS_FIELD_COUNT];

// The value the index-th name of an enumeration's list stands for in the field it fills: the index,
// but the bus voice limit's names give the snd_limit_type_t values 0, 1, 2 and 4 that the voice limit
// reads. -1 when the list has no such name.
int SND_CsvEnumValue(const char* const* enumIds, int index);
