// The weapon code's calls into bullets, lag compensation and script model setting, with the least
// behaviour until each is built: nothing is fired or rewound (each call is recorded in
// g_firePlaceholder), and a model is set by name.
#include "game/fire_placeholder.h"

#include "game/g_antilag.h"
#include "game/g_bullet.h"
#include "game/g_model.h"
#include "game/g_scr_entity.h"

#include "core/call_trace.h"

FirePlaceholderRecord g_firePlaceholder;

const uint8_t bulletPriorityMap[19] = {1, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 0};

void Bullet_Fire(gentity_s* attacker, float spread, const weaponParms* wp, const gentity_s* weaponEnt,
                 int gameTime)
{
    COM_TRACE_CALL();
    ++g_firePlaceholder.bulletCount;
    g_firePlaceholder.bulletSpread = spread;
    g_firePlaceholder.bulletWp = *wp;
    g_firePlaceholder.bulletTime = gameTime;
}

void G_AntiLagRewindClientPos(int gameTime, AntilagClientStore* antilagStore)
{
    *antilagStore = {};
    ++g_firePlaceholder.rewindCount;
}

void G_AntiLag_RestoreClientPos(AntilagClientStore* antilagStore)
{
    ++g_firePlaceholder.restoreCount;
}

void SetModelInternal(gentity_s* ent, const char* modelName)
{
    G_SetModel(ent, modelName);
}
