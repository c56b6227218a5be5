// The co-operative game's settings, the level exit and the game log.
#pragma once

struct dvar_s;

// The co-operative game's console variables; sv_maxclients is the server's global (the server registers
// the name first, and this registration gives the same record).
extern const dvar_s* g_gametype;
extern const dvar_s* sv_maxclients;
extern const dvar_s* g_synchronousClients;
extern const dvar_s* g_log;
extern const dvar_s* g_logSync;
extern const dvar_s* g_password;
extern const dvar_s* g_banIPs;
extern const dvar_s* g_dedicated; // "dedicated"
extern const dvar_s* g_maxDroppedWeapons;
extern const dvar_s* g_inactivity;
extern const dvar_s* g_motd;
extern const dvar_s* g_playerCollisionEjectSpeed;
extern const dvar_s* g_dropForwardSpeed;
extern const dvar_s* g_dropUpSpeedBase;
extern const dvar_s* g_dropUpSpeedRand;
extern const dvar_s* g_dropHorzSpeedRand;
extern const dvar_s* g_clonePlayerMaxVelocity;
extern const dvar_s* g_allowVote;
extern const dvar_s* g_deadChat;
extern const dvar_s* g_voiceChatTalkingDuration;
extern const dvar_s* g_TeamColor_MyTeam;
extern const dvar_s* g_smoothClients;
extern const dvar_s* g_antilag;
extern const dvar_s* g_oldVoting;
extern const dvar_s* g_voteAbstainWeight;
extern const dvar_s* g_compassShowEnemies;
extern const dvar_s* g_useholdspawndelay;
extern const dvar_s* g_redCrosshairs;
extern const dvar_s* g_mantleBlockTimeBuffer;
extern const dvar_s* wii_showServerAngles;

// Queues the level rotation and sends every connected client back to connecting, its score cleared.
void ExitLevel();
// No log file is written in this build.
void G_LogPrintf(const char* fmt, ...);
