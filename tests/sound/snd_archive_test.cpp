// The sound channels across a zone change: the aliases found again by list name and place, the first
// variant of a list that became shorter, a channel of a list that went stopped, and no name read from the
// unloaded zone.
#include "tests/sound/snd_lists_fixture.h"

#include "sound/snd_db.h"
#include "sound/snd_pause.h"

#include <cstring>
#include <utility>

#include <sanitizer/asan_interface.h>

namespace
{
using namespace sndtest;

class SndArchive : public SndListsTest
{
  protected:
    // The name bytes of the lists and their variants, taken while their zone is loaded.
    std::vector<const char*> NamesOf(std::initializer_list<const char*> lists)
    {
        std::vector<const char*> names;
        for (const char* name : lists)
        {
            const snd_alias_list_t* list = List(name);
            names.push_back(list->aliasName);
            for (int v = 0; v < list->count; ++v)
                names.push_back(list->head[v].aliasName);
        }
        return names;
    }
    // Marks them unreadable until the test ends, as the memory of an unloaded zone would be.
    void Poison(const std::vector<const char*>& names)
    {
        for (const char* name : names)
        {
            poisoned_.emplace_back(name, strlen(name) + 1);
            ASAN_POISON_MEMORY_REGION(name, strlen(name) + 1);
        }
    }
    void TearDown() override
    {
        for (const auto& [p, n] : poisoned_)
            ASAN_UNPOISON_MEMORY_REGION(p, n);
        SndListsTest::TearDown();
    }

  private:
    std::vector<std::pair<const char*, size_t>> poisoned_;
};

TEST_F(SndArchive, AZoneSwapFindsTheAliasesAgainWithoutReadingTheOldZone)
{
    const int oldZone = LoadLists("yard", {{"drone", 3}, {"gone", 1}});
    snd_alias_list_t* drone = List("drone");
    const int second = PlayVariant(&drone->head[1], 1);
    const int third = PlayVariant(&drone->head[2], 2);
    const int lost = PlayVariant(&List("gone")->head[0], 3);
    const int kept = Play("hum", 4); // of the zone that stays
    ASSERT_GE(second, 0);
    ASSERT_GE(third, 0);
    ASSERT_GE(lost, 0);
    ASSERT_NE(kept, -1);

    const std::vector<const char*> oldNames = NamesOf({"drone", "gone"});
    DB_SaveSounds();
    EXPECT_EQ(g_snd.chaninfo[second].saveIndex0, 1);
    EXPECT_EQ(g_snd.chaninfo[third].saveIndex0, 2);
    EXPECT_EQ(g_snd.chaninfo[second].alias0, nullptr) << "no alias is kept while the zones change";
    UnloadZone(oldZone);
    Poison(oldNames);
    LoadLists("yard2", {{"drone", 2}});
    DB_LoadSounds();

    snd_alias_list_t* now = List("drone");
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(g_snd.chaninfo[second].alias0, &now->head[1]) << "the same place";
    EXPECT_EQ(g_snd.chaninfo[second].alias1, &now->head[1]);
    EXPECT_EQ(g_snd.chaninfo[third].alias0, &now->head[0]) << "the first variant of the shorter list";
    EXPECT_TRUE(SND_IsChannelBusy(second));
    EXPECT_TRUE(SND_IsChannelBusy(third));
    EXPECT_FALSE(SND_IsChannelBusy(lost)) << "its list went";
    EXPECT_EQ(g_snd.chaninfo[lost].alias0, nullptr);
    EXPECT_TRUE(Playing(kept));
    EXPECT_EQ(g_snd.chaninfo[ChannelOf(kept)].alias0, A("hum"));
    EXPECT_EQ(g_snd.chaninfo[second].saveName0[0], 0) << "nothing kept once found again";
}

TEST_F(SndArchive, TheLongestNameAZoneMayHoldIsKeptWholeAndALongerOneIsRefused)
{
    const std::string longest(SND_MAX_ALIAS_NAME - 1, 'w');
    const int zone = LoadLists("long", {{longest.c_str(), 2}});
    const int channel = PlayVariant(&List(longest.c_str())->head[1], 1);
    ASSERT_GE(channel, 0);
    DB_SaveSounds();
    EXPECT_EQ(g_snd.chaninfo[channel].saveName0, longest);
    UnloadZone(zone);
    LoadLists("long2", {{longest.c_str(), 2}});
    DB_LoadSounds();
    EXPECT_EQ(g_snd.chaninfo[channel].alias0, &List(longest.c_str())->head[1]);

    const std::string longer(SND_MAX_ALIAS_NAME, 'w');
    EXPECT_CORRUPT_ZONE("longer", "sound alias name too long", LoadLists("longer", {{longer.c_str(), 1}}));
}
} // namespace
