// ff_build's reader of the sound data's comma-separated tables: alias lists, and the driver globals'
// buses, reverb patches, master effects, curves and speaker-map sets, filled by the column schema the
// sound system keeps. A table whose value lies outside its range, or names something outside its list,
// is refused with the row (its line, the header being row 1) and the column.
#pragma once

#include "sound/snd_play.h"

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct LoadedSound;
struct SndDriverGlobals;
struct SoundFile;

// A table's text and the path its messages name.
struct FFSoundTable
{
    std::string path;
    std::string text;
};

// Alias lists and everything they point to. Rows of one "aliasName" are the variants of one list, in the
// order of the rows; lists come in the order their names first appear.
struct FFSoundAliases
{
    FFSoundAliases();
    ~FFSoundAliases();
    FFSoundAliases(const FFSoundAliases&) = delete;
    FFSoundAliases& operator=(const FFSoundAliases&) = delete;

    std::deque<std::string> text;
    std::deque<std::unique_ptr<SoundFile>> files;
    std::deque<std::vector<snd_alias_t>> variants;
    std::deque<snd_alias_list_t> lists;
};

// The loaded sound of a name that the zone holds, null when it holds none.
using FFFindLoadedSound = std::function<LoadedSound*(const std::string& name)>;
// The sound file of a streamed sound of that name (its type SAT_STREAMED or SAT_PRIMED, its stream's
// directory and name, and its prime data), null when there is none. The record stays the caller's; each
// alias gets a copy.
using FFFindStreamedSound = std::function<const SoundFile*(const std::string& name)>;

// The alias table's columns are the schema's and these of our own, which fill the fields it leaves out:
//   "file"        the loaded sound the alias plays, else the streamed sound of that name (required)
//   "subtitle", "secondary", "chain"   the subtitle, secondary alias and chained alias names
//   "bus"         the name of a bus of the buses table (its first by default)
//   "looping", "master", "random_start", "spatialized", "real_delay", "distance_lowpass",
//   "mature_only", "clean_only", "doppler", "big"   "no" or "yes": the alias's flag bits
//   "priority"    0 .. 127;  "move_type" 0 .. 7
//   "cyl_inner_radius", "cyl_outer_radius" 0 .. 8191;  "cyl_outer_level", "team_vol_mod" 0 .. 1;
//   "team_pitch_mod" -1 .. 1
// A column a row leaves empty takes its default: 1 for the volumes, pitches and probability, else 0.
// False, with the message in error, when a table is refused.
bool FF_ReadSoundAliases(const FFSoundTable& aliases, const FFSoundTable& buses,
                         const FFFindLoadedSound& findSound, FFSoundAliases* out, std::string* error,
                         const FFFindStreamedSound& findStream = nullptr);

// The driver globals' tables. The curves table has the columns "name" and "points" (1 to 8 pairs
// "x:y", separated by spaces, x from 0 to 1 and never falling); the curves it leaves fall linearly from
// 1 to 0 and have no name. The speaker-map table has "name", "inputs", "outputs" (1 to 16 each, at most
// 16 volumes together) and "volumes" (inputs x outputs levels from 0 to 1, separated by spaces, input
// by input); each row adds a map to the set of its name, at most 4 a set.
struct FFSoundDriverTables
{
    FFSoundTable buses;
    FFSoundTable reverbPatches;
    FFSoundTable masterEffects;
    FFSoundTable curves;
    FFSoundTable speakerMaps;
};
// Fills out (name left as it is) from the tables; false, with the message in error, when one is refused.
bool FF_ReadSoundDriverGlobals(const FFSoundDriverTables& tables, SndDriverGlobals* out, std::string* error);
