// The sound assets every level brings and the code asks for by name, as a zone of their own: the sound
// default "null" (a list of one silent loaded sound), which a lookup of any name no zone holds falls back
// on, and the sound data "singleton" with its buses, "voice" among them, curves, "default" speaker map,
// reverb patch and master effect. And channels taken the way a sound's start leaves them, for suites whose
// play requests a stand-in answers.
#pragma once

#include <cstdint>
#include <vector>

struct snd_alias_t;

// The zone's fast-file bytes, for a disc that carries it as a file of its own.
const std::vector<uint8_t>& SoundDefaults_ZoneBytes();
// Empties the database, then loads the zone; for suites that do not draw (those that draw have it with
// the graphics defaults). Called after any roll-back of physical memory: the zone is a phase above the
// fixture's.
void SoundDefaults_Load();
// The same zone added to the database as it is, unless it is loaded.
void SoundDefaults_Add();
// Back to an empty database and the zone's phase given back; at the start of the tear-down.
void SoundDefaults_Unload();
// Back to an empty database, the zone's phase left to the fixture's roll-back of physical memory that
// follows (what the test took above it need not be given back first).
void SoundDefaults_Drop();
// The zone's phase given back and the alias cache emptied (it points into the zone); the database's own
// reset is the caller's.
void SoundDefaults_Forget();

// An alias of that name, kept for the rest of the run, whose sound is the default's silent one.
const snd_alias_t* SoundDefaults_Alias(const char* name);
// The first channel of the range [first, first + count) without a sound, holding the alias as a channel
// start leaves it (its playback id, alias hash, and script volume and pitch at 1); its playback id, or -1
// when the range is full. No voice is bound: nothing is heard.
int SoundDefaults_StartChannel(const snd_alias_t* alias, int first, int count);
// Every channel without a sound again and playback ids counted afresh; for channels no voice was bound to.
void SoundDefaults_ClearChannels();
