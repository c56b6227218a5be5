// The everyday builtins of the level scripts: assertions, value-type tests, console variables, level time
// and difficulty, entity and AI arrays, the time scale and the physics gravity direction; and the team and
// species names other builtins read.
#pragma once

// Team flags: bit 1 << team_t.
constexpr int TEAM_FLAG_AXIS = 1 << 1;
constexpr int TEAM_FLAG_ALLIES = 1 << 2;
constexpr int TEAM_FLAG_NEUTRAL = 1 << 3;
constexpr int TEAM_FLAG_ALL = TEAM_FLAG_AXIS | TEAM_FLAG_ALLIES | TEAM_FLAG_NEUTRAL;
// The species argument that stands for every species.
constexpr int SPECIES_ALL = 2;

// The flag of one team name ("axis", "allies", "neutral", "all", any case); any other name is a script
// error naming pszCaller.
int Scr_GetTeamFlag(const char* pszTeamName, const char* pszCaller);
// The OR of the flags of the team names in parameters i to the last.
int Scr_GetTeamFlags(unsigned int i, const char* pszCaller);
// "all" gives SPECIES_ALL, "human" 0, "dog" 1; any other is a script error.
int Scr_GetSpecies(unsigned short name);

void GScr_Assert();
void GScr_AssertEx();
void GScr_AssertMsg();
void GScr_IsDefined();
void GScr_IsString();
void GScr_IsArray();
void GScr_IsAlive();
void GScr_IsPlayer();
void GScr_IsAI();
void GScr_IsSentient();
void GScr_IsGodMode();
void GScr_GetDvar();
void GScr_GetDvarInt();
void GScr_GetDvarFloat();
void GScr_GetDebugDvar();
void GScr_GetDebugDvarInt();
void GScr_GetDebugDvarFloat();
void GScr_SetDvar();
void GScr_SetSavedDvar();
void GScr_GetTime();
void GScr_GetDifficulty();
void GScr_GetNumRestarts();
void GScr_GetEntByNum();
void GScr_GetPlayers();
void GScr_GetAIArray();
void GScr_GetAISpeciesArray();
void GScr_GetSpawnerArray();
void GScr_GetSpawnerTeamArray();
void GScr_GetTimeScale();
void GScr_SetTimeScale();
void GScr_SetPhysicsGravityDir();
// A new empty script struct; the struct code script's createstruct makes the map's structs with it.
void GScr_SpawnStruct();
