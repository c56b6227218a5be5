// The server's reliable text commands and config-string changes as the client game executes them, the
// script menus the server opens and the sound settings it sends.
#pragma once

// ---- server commands ---------------------------------------------------------------------------------

// Executes every server command after the last one executed up to latestSequence, in order, once each.
void CG_ExecuteNewServerCommands(int localClientNum, int latestSequence);
// Runs the current tokenized server command, then ends its tokenization.
void CG_ServerCommand(int localClientNum);
// The interpreter: the first character of argument 0 selects what happens.
void CG_DeployServerCommand(int localClientNum);
void CG_ConfigStringModified(int localClientNum);     // "d": records of index, length, string
void CG_ConfigStringRangeCleared(int localClientNum); // "3": first index and count
void CG_ConfigStringModifiedInternal(int localClientNum, int index);
void CG_ObjectiveCmd(int localClientNum);
void CG_ParseClientSystemStateChange(int localClientNum, int system, const char* state);
void CG_ParseExploderCommand(int localClientNum, int n);
// Disturbs the simulated water at the position; only local client 0's view shows it.
void CG_ParseWaterPlopCommand(int localClientNum, const float* position, int n, float f);
void CG_ParseEntityEventCommand(int localClientNum);

// ---- config-string consumers and level start-up values -----------------------------------------------

void CG_ParseServerInfo(int localClientNum);
void CG_ParseBrvInfo(int localClientNum);
void CG_ParseFog(int localClientNum);
void CG_ParseSunLight(int localClientNum);
void CG_ParseSunDirection(int localClientNum);
void CG_ParseCullDist(int localClientNum);
void CG_SetConfigValues(int localClientNum);
void CG_PrecacheScriptMenu(int localClientNum, int index);
void CG_RegisterServerMaterial(int localClientNum, int index);
void CG_LoadingString(int localClientNum, const char* text);
void CG_InitTreadmarkEffects();
struct FxEffectDef;
constexpr int CG_TREADMARK_SURFACE_TYPES = 31;
constexpr int CG_TREADMARK_KINDS = 6;
extern const FxEffectDef* cg_treadmarkEffects[CG_TREADMARK_SURFACE_TYPES][CG_TREADMARK_KINDS];
// The vision sets named by config strings; the client game keeps none of them.
void CG_VisionSetConfigString_Naked(int localClientNum);
void CG_VisionSetConfigString_Night(int localClientNum);
void CG_VisionSetConfigString_Vampire(int localClientNum);
void CG_VisionSetConfigString_Berserker(int localClientNum);
void CG_VisionSetConfigString_LastStand(int localClientNum);

// True when a name from a config string may become part of a file name (the one rule of
// Com_IsSafeName for plain names).
bool CG_IsPlainFileName(const char* name);

// ---- script menus and timed HUD menus ----------------------------------------------------------------

struct cgWaitingScriptMenu_t
{
    char name[64]; // empty: nothing waits
    int index;
    bool useMouse;
};
extern cgWaitingScriptMenu_t cg_waitingScriptMenu;

void CG_OpenScriptMenu(int localClientNum);
void CG_CheckOpenWaitingScriptMenu(int localClientNum);
void CG_CloseScriptMenu(int localClientNum, bool allowResponse);
void CG_MenuShowNotify(int localClientNum, int menuToShow);
void CG_HudMenuShowAllTimed(int localClientNum);

// ---- sound commands ----------------------------------------------------------------------------------

void CG_ReverbCmd();
void CG_DeactivateReverbCmd();
void CG_SetBusVolCmd(int localClientNum);
void CG_DeactivateBusVolCmd();
int LocalSound(int localClientNum); // 1 when played, 0 on a bad command
void LocalSoundStop(int localClientNum);
// The level scripts' music ("o"): the alias of that name as a local sound that loops by itself.
void CG_MusicPlayCmd(int localClientNum);
// Its stop ("p"), fading out over the milliseconds the command gives.
void CG_MusicStopCmd();
void CG_ParseAmp();
