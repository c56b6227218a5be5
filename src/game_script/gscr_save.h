// The level scripts' checkpoint saves and commits, level changes and exits, mission outcome, mission
// dvars and server-info dvars.
#pragma once

// The script error of a refused save request (-1 restart, -2 a second save this frame); other ids pass.
void Scr_CheckForSaveErrors(int saveId);

// A name that becomes a file or map name and a console command: the one rule for plain names
// (Com_IsSafeName).
bool GScr_IsSafeFileName(const char* name);

void GScr_SaveGame();
void GScr_SaveGameNoCommit();
void GScr_CommitSave();
void GScr_IsSaveSuccessful();
void GScr_IsSaveRecentlyLoaded();
void GScr_ExitLevel();
void GScr_MakeDvarServerInfo();
void GScr_ChangeLevel();
void GScr_MissionSuccess();
void GScr_MissionFailed();
void GScr_SetMissionDvar();
