// The builder's sound alias lists and sound data, written from zone lines of key-value pairs until the
// sound tables' reader writes them from the sound data's tables.
//
//   soundaliaslist <name> [<loaded>[,<loaded>...] [<key> <value>]...]
//     one variant for each loaded sound of the zone named (in that order), all with the same fields
//     (none without a loaded sound):
//     vol_min, vol_max, pitch_min, pitch_max, dist_min, dist_max, dist_reverb_max, probability,
//     reverb_send, slave_percentage, min_priority, max_priority, limit_count, limit_type (0 none,
//     1 oldest, 2 reject), entity_limit_count, entity_limit_type, randomize_type, startdelay (ms),
//     speakermap, volume_falloff_curve, reverb_falloff_curve, volume_min_falloff_curve,
//     reverb_min_falloff_curve (indices into the sound data's sets and curves, in their lines' order), as
//     the sound tables name them, and secondary <alias>, chain <alias>, subtitle <text>, loop <0|1>,
//     3d <0|1> (spatialised), bus <index>, priority <0..127>.
//     Unless given: volume and pitch 1, probability 1, heard from 0 to 1,000 units, all else 0.
//   snddriverglobals <name>
//     sound data whose 32 curves all fall evenly from 1 at 0 to 0 at 1 until a curve line names them;
//     the lines below each add the next record of the last sound data before them:
//   sndbus <name> [<key> <value>]...
//     keys volumeMod, maxVoices, restricted, pausable, stopOnDeath, isMusic (0 or 1),
//     voiceLimitType (none, oldest, reject, softest), category (sfx, music, voice)
//   sndreverb <name> [<key> <value>]...
//     keys room, roomHF, roomRolloffFactor, decayTime, decayHFRatio, reflections, reflectionsDelay,
//     reverb, reverbDelay, diffusion, density, HFReference
//   sndmastereffect <name> [<key> <value>]...
//     keys masterRingmod, reverbRingmod, masterLPRatio, masterLPDB, masterHPRatio, masterHPDB
//   sndcurve <name> <x>:<y>[,<x>:<y>]...      1 to 8 points in rising x
//   sndspeakermap <name> [<inputs>x<outputs> <volume>[,<volume>...]]...
//     up to 4 maps, each of inputs times outputs volumes (at most 16), input by input
#pragma once

#include "sound/snd_data.h"
#include "sound/snd_play.h"
#include "sound/sound.h"
#include "tools/ff_sound_synth.h"

#include <deque>
#include <memory>
#include <string>
#include <vector>

// The records the lines build, which stay where they are until the zone is written.
struct SoundRecordStore
{
    std::deque<snd_alias_list_t> lists;
    std::deque<std::vector<snd_alias_t>> aliases;
    std::deque<SoundFile> files;
    std::deque<std::string> text;
    std::deque<std::unique_ptr<SndDriverGlobals>> globals;
    // What the last sound data's lines have filled.
    int busCount = 0, reverbCount = 0, effectCount = 0, curveCount = 0, mapCount = 0;
};

// Each returns false with the reason when the line is not one. words are those after the name.
bool SndRec_AliasList(SoundRecordStore* store, const std::string& name, const std::vector<std::string>& words,
                      const std::deque<SynthLoadedSound>& sounds, snd_alias_list_t** out, std::string* error);
SndDriverGlobals* SndRec_DriverGlobals(SoundRecordStore* store, const std::string& name);
// A sndbus, sndreverb, sndmastereffect, sndcurve or sndspeakermap line.
bool SndRec_DriverGlobalsLine(SoundRecordStore* store, const std::string& type, const std::string& name,
                              const std::vector<std::string>& words, std::string* error);
