// Zones of looping alias lists of several variants, each variant with its own copy of the list's name,
// loaded over the play fixture's zone and unloaded again as a zone change does.
#pragma once

#include "tests/sound/snd_play_fixture.h"

#include "database/db_local.h"

#include <deque>
#include <initializer_list>
#include <string>
#include <vector>

namespace sndtest
{
struct ListOfVariants
{
    const char* name;
    int variants;
};

class SndListsTest : public SndPlayTest
{
  protected:
    // Writes and loads a zone of the lists, every variant a copy of the 2-D loop "hum" under the list's
    // name; returns the zone's slot.
    int LoadLists(const char* zone, std::initializer_list<ListOfVariants> lists)
    {
        const snd_alias_t& loop = *A("hum");
        FFZone z;
        for (const ListOfVariants& l : lists)
        {
            std::vector<snd_alias_t>& variants = variants_.emplace_back(l.variants, loop);
            for (snd_alias_t& v : variants)
            {
                v.aliasName = names_.emplace_back(l.name).c_str();
                v.aliasNameHash = int(DB_HashName(l.name));
            }
            snd_alias_list_t& list = lists_.emplace_back();
            list.aliasName = names_.emplace_back(l.name).c_str();
            list.head = variants.data();
            list.count = l.variants;
            z.assets.push_back({ASSET_TYPE_SOUND, {.sound = &list}});
        }
        const int slot = FF_LoadZoneBytes(FF_WriteZone(z), zone, 1);
        // The post-load step: a list replacing one of its name is copied into that one's place.
        DB_TakeWriteLock();
        DB_LinkQueuedEntries();
        DB_ReleaseWriteLock();
        return slot;
    }
    static void UnloadZone(int slot)
    {
        DB_TakeWriteLock();
        DB_UnloadXZoneInternal(slot, true);
        DB_ReleaseWriteLock();
    }
    static snd_alias_list_t* List(const char* name)
    {
        snd_alias_list_t* list = Com_FindSoundAlias(name);
        EXPECT_NE(list, nullptr) << name;
        return list;
    }
    // Plays the variant of the list on the entity; its channel, -1 when it did not start.
    static int PlayVariant(snd_alias_t* variant, int entity, int* id = nullptr)
    {
        snd_occlusion_start_cache ocache{};
        int channel = -1;
        const int played =
            SND_PlaySoundAlias_Internal(variant, variant, 0.0f, 1.0f, SND_MakeEntHandle(0, entity, false),
                                        kOrigin, &channel, 0, 0, false, true, SASYS_CGAME, nullptr, &ocache);
        if (id)
            *id = played;
        return played == -1 ? -1 : channel;
    }

  private:
    std::deque<std::string> names_;
    std::deque<std::vector<snd_alias_t>> variants_;
    std::deque<snd_alias_list_t> lists_;
};
} // namespace sndtest
