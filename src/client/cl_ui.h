// The client's small console commands, its text drawing through a screen placement, and the glue between
// the client and the menus, the profile and the rank tables.
#pragma once

struct ScreenPlacement;
struct Font_s;
struct Material;
struct StringTable;

// The console commands.
void CL_Configstrings_f();
void CL_Clientinfo_f();
void CL_LocalServers_f();
void CL_Setenv_f();
void CL_Pause_f();
void CL_ToggleMenu_f();
void CL_StopControllerRumbles();
// The port maps start over, local client 0 is deactivated (which disconnects it while it is connecting or
// connected) and activated again, and then takes the last active port, or both ports.
void CL_AcceptInputFromActiveControl();
void CL_AcceptInputFromAllControls();
void CL_EnableSpecialInput();
void CL_DisableSpecialInput();
void CL_WII_DisableSplitscreenControls();
void CL_WII_EnableSplitscreenControls();
void CL_UpdateGamerProfile();
void CL_UpdateDvarsFromProfile();

// Millisecond time of the last accepted pause toggle.
extern int pauseTime;

// Text drawing: the placed forms take virtual coordinates, the physical ones real pixels.
void CL_DrawText(const ScreenPlacement* scrPlace, const char* text, int maxChars, Font_s* font, float x,
                 float y, int horzAlign, int vertAlign, float xScale, float yScale, const float* color,
                 int style);
void CL_DrawTextRotate(const ScreenPlacement* scrPlace, const char* text, int maxChars, Font_s* font, float x,
                       float y, float rotation, int horzAlign, int vertAlign, float xScale, float yScale,
                       const float* color, int style);
void CL_DrawTextWithCursor(const ScreenPlacement* scrPlace, const char* text, int maxChars, Font_s* font,
                           float x, float y, int horzAlign, int vertAlign, float xScale, float yScale,
                           const float* color, int style, int cursorPos, char cursor);
void CL_DrawTextPhysical(const char* text, int maxChars, Font_s* font, float x, float y, float xScale,
                         float yScale, const float* color, int style);
void CL_DrawTextPhysicalWithCursor(const char* text, int maxChars, Font_s* font, float x, float y,
                                   float xScale, float yScale, const float* color, int style, int cursorPos,
                                   char cursor);
void CL_DrawTextPhysicalWithEffects(const char* text, int maxChars, Font_s* font, float x, float y,
                                    float xScale, float yScale, const float* color, int style,
                                    const float* glowColor, Material* fxMaterial, Material* fxMaterialGlow,
                                    int fxBirthTime, int fxLetterTime, int fxDecayStartTime,
                                    int fxDecayDuration);
Font_s* CL_RegisterFont(const char* fontName, int imageTrack);

// Menus and names.
void CL_InitUI();
// False when the menus were not started.
bool CL_ShutdownUI();
void Key_KeynumToStringBuf(int keynum, char* buf, int buflen);
bool CL_GetClientName(int localClientNum, int clientIndex, char* buf, int size, bool clan);
bool CL_GetClientClanName(int localClientNum, int clientIndex, char* buf, int size);

// The rank tables.
enum rankTableColumns_t
{
    MP_RANKTABLE_RANKID = 0,
    MP_RANKTABLE_DISPLAYLEVEL = 14,
    MP_RANKTABLE_COUNT = 15,
};
// The column of the rank's row in "mp/rankTable.csv"; empty when the table has no such row or column.
const char* CL_GetRankData(int rank, rankTableColumns_t column);
// The registered icon material of a rank and prestige from "mp/rankIconTable.csv"; null when there is none.
void CL_GetRankIcon(int rank, int prestige, Material** material);
// The same lookups in given tables.
const char* CL_RankTableLookup(const StringTable* table, int rank, int column);
Material* CL_RankIconLookup(const StringTable* table, int rank, int prestige);

// Services of the other network modes that do nothing here.
void CL_ControllerRemoved(int controllerIndex);
void CL_ServerStatusResponse();
void CL_ServerInfoPacket();
void LAN_SaveServersToCache();
void CL_Connect_f();
void CL_ShowIP_f();
void CL_startSingleplayer_f();
void CL_ResetStats_f();
void CL_CheckIfAllMapsRejected();
void CL_SendInvite();
void CL_AcceptInvitation();
void CL_DeclineInvitation();
