// The client's text commands: chat, menu answers, sound-length reports and the debugging cheats; and the
// level's fog setting that a command and a script builtin share.
#pragma once

#include "game/g_local.h"

// 1 when cheats are allowed for the entity; else 0 after telling its client why.
int CheatsOk(gentity_s* ent);
// The arguments from start to the last joined by single blanks, in one line that every call reuses.
const char* ConcatArgs(int start);
// The arguments from start joined by single blanks into line, cut before a word that would not fit.
const char* G_JoinArgs(char* line, int size, int start, int argc, const char* (*argv)(int));
// Stores one fog setting (near far density red green blue time) in the fog config string.
void G_setfog(int index, const char* fogstring);
int G_IsPlaying(gentity_s* ent);
// Whether a text from outside may stand between the double quotes of a server command: no double
// quote and no control byte.
bool G_IsQuotable(const char* text);

void Cmd_Say_f(gentity_s* ent, int mode, int arg0);
void G_Say(gentity_s* ent, gentity_s* target, int mode, const char* chatText);
void G_SayTo(gentity_s* ent, gentity_s* other, int mode, int color, const char* teamString,
             const char* cleanname, const char* message);
