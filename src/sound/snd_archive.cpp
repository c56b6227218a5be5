// The sound channels across a zone change: each channel's aliases are kept as the names of their lists
// and their places in them, and found again once the zones are loaded.
#include "sound/snd_alias.h"
#include "sound/snd_db.h"
#include "sound/snd_driver.h"
#include "sound/snd_local.h"
#include "sound/snd_pause.h"

#include "core/q_shared.h"
#include "database/database.h"

#include <cstring>

namespace
{
// The name of the alias's list, copied into the channel: the zone that holds the list may be gone before
// the name is read back. A name too long for the copy keeps none, so the channel's alias is lost and it
// stops, as for a list that went.
void ArchiveAlias(snd_alias_t** alias, int* saveIndex, char* saveName)
{
    saveName[0] = 0;
    if (!*alias)
        return;
    *saveIndex = SND_GetAliasOffset(*alias);
    const snd_alias_list_t* list = DB_FindXAssetHeader(ASSET_TYPE_SOUND, (*alias)->aliasName, true, -1).sound;
    if (list && list->aliasName && strlen(list->aliasName) < SND_MAX_ALIAS_NAME)
        strcpy(saveName, list->aliasName);
    *alias = nullptr;
}

void UnarchiveAlias(snd_alias_t** alias, int saveIndex, char* saveName)
{
    if (saveName[0])
        *alias = SND_GetAliasWithOffset(saveName, saveIndex);
    saveName[0] = 0;
}
} // namespace

void SND_Archive(snd_channel_info_t* info)
{
    ArchiveAlias(&info->alias0, &info->saveIndex0, info->saveName0);
    ArchiveAlias(&info->alias1, &info->saveIndex1, info->saveName1);
}

void SND_Unarchive(snd_channel_info_t* info)
{
    UnarchiveAlias(&info->alias0, info->saveIndex0, info->saveName0);
    UnarchiveAlias(&info->alias1, info->saveIndex1, info->saveName1);
}

void DB_SaveSounds()
{
    Com_ResetListCache();
    for (snd_channel_info_t& info : g_snd.chaninfo)
        SND_Archive(&info);
}

void DB_LoadSounds()
{
    Com_ResetListCache();
    for (int i = 0; i < SND_MAX_CHANNELS; ++i)
    {
        SND_Unarchive(&g_snd.chaninfo[i]);
        if (!g_snd.chaninfo[i].alias0 && SND_IsChannelBusy(i))
            SND_StopChannel(i);
    }
}
