// Alias lists found by name through the cache, and the pick of one variant of a list.
#include "support/fastfile_support.h"

#include "cgame/cg_dvars.h"
#include "core/dvar.h"
#include "database/database.h"
#include "sound/snd_alias.h"
#include "sound/snd_play.h"
#include "sound/snd_sound_file.h"

#include <algorithm>
#include <deque>
#include <set>
#include <string>
#include <vector>

namespace
{
// Lists of streamed variants in a zone with the default sound, built and loaded by each test.
class SndAliasTest : public DatabaseTest
{
  protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        Dvar_RegisterBool("onlinegame", false, 0, "");
        cg_mature = Dvar_RegisterBool("cg_mature", true, 0x800, "");
        // The cache outlives a single test object, so it is emptied here too; the exact counts of
        // hits, misses and slots in use that the tests expect hold only from an empty cache.
        Com_ResetListCache();
        file_.type = SAT_STREAMED;
        file_.exists = 1;
        file_.u.streamSnd.filename.info.raw.dir = "music";
        file_.u.streamSnd.filename.info.raw.name = "yard_hum";
        Add("null", 1); // the sound default
    }
    void TearDown() override
    {
        // The cache holds pointers to lists found in the loaded zone, so it is emptied before the
        // base class takes the database down.
        Com_ResetListCache();
        DatabaseTest::TearDown();
    }

    // A list of count variants; flags and randomize type go to each.
    void Add(const std::string& name, int count, int flags = 0, int randomizeType = SND_RANDOMIZE_INSTANCE)
    {
        // The string is stored first, because the list and its variants keep pointers to its
        // characters rather than copies.
        names_.push_back(name);
        aliases_.emplace_back(count);
        for (snd_alias_t& a : aliases_.back())
        {
            a.aliasName = names_.back().c_str();
            a.aliasNameHash = static_cast<int>(DB_HashName(a.aliasName));
            a.soundFile = &file_;
            a.flags = flags;
            a.randomizeType = randomizeType;
        }
        // The list points into the vector just stored, so a test may still change a variant
        // through aliases_ until Load writes the zone. With a count of 0 the list has a name but
        // no variants.
        lists_.push_back({names_.back().c_str(), aliases_.back().data(), count});
    }
    // Writes the lists added so far into one zone and loads it. Call it once, after the last Add:
    // the lookups return the loaded lists, which later changes to lists_ or aliases_ do not reach.
    void Load()
    {
        FFZone zone;
        for (snd_alias_list_t& list : lists_)
            zone.assets.push_back({ASSET_TYPE_SOUND, {.sound = &list}});
        FF_LoadZoneBytes(FF_WriteZone(zone), "sounds", 1);
    }
    // The index within its list of each of n picks.
    std::vector<int> Picks(const char* name, int n, int objectId = 0)
    {
        // This lookup goes through the cache and so counts in its statistics, once for each call
        // and not for each pick.
        snd_alias_list_t* list = Com_FindSoundAlias(name);
        std::vector<int> picks;
        for (int i = 0; i < n; ++i)
        {
            snd_alias_t* alias = Com_PickSoundAliasFromList(list, objectId);
            // A pick that gives no alias becomes -1, so that it can't be taken for index 0.
            picks.push_back(alias ? static_cast<int>(alias - list->head) : -1);
        }
        return picks;
    }
    // Names of the sound list kind whose lookups all begin at one cache slot.
    static std::vector<std::string> NamesOfSlot(int n, unsigned int slot = 0)
    {
        std::vector<std::string> names;
        // Tries numbered names until n of them hash to the wanted slot. The slot is the low 8 bits
        // of the hash, so it must be 0 to 255; for a larger one no name would match and the loop
        // would not end.
        for (int i = 0; static_cast<int>(names.size()) < n; ++i)
        {
            std::string name = "slot" + std::to_string(slot) + "_" + std::to_string(i);
            if ((DB_HashName(name.c_str()) & 255) == slot)
                names.push_back(name);
        }
        return names;
    }

    SoundFile file_ = {};
    // These are deques because adding at the end leaves the earlier elements where they are. In a
    // vector, growth would move the strings, and the pointers taken from a short name's c_str()
    // would dangle.
    std::deque<std::string> names_;
    std::deque<std::vector<snd_alias_t>> aliases_;
    std::deque<snd_alias_list_t> lists_;
};

TEST_F(SndAliasTest, ASecondLookupIsAFirstProbeHitAndAnUnknownNameIsAskedEachTime)
{
    Add("door_open", 1);
    Load();
    snd_alias_list_t* list = Com_FindSoundAlias("door_open");
    ASSERT_NE(list, nullptr);
    EXPECT_STREQ(list->aliasName, "door_open");
    // The second lookup differs in case and still finds the same entry, so it is the one hit, made
    // at the first probe.
    EXPECT_EQ(Com_FindSoundAlias("DOOR_OPEN"), list);
    SndListCacheStats stats = Com_GetListCacheStats();
    EXPECT_EQ(stats.misses, 1u);
    EXPECT_EQ(stats.hits, 1u);
    EXPECT_EQ(stats.firstHits, 1u);
    EXPECT_EQ(stats.inUse, 1u);

    EXPECT_EQ(Com_FindSoundAlias("no_such_sound"), nullptr);
    EXPECT_EQ(Com_FindSoundAlias("no_such_sound"), nullptr);
    stats = Com_GetListCacheStats();
    // Each failed lookup is a miss and leaves nothing in the cache: one miss for door_open and two
    // for the unknown name make 3, with still one slot in use.
    EXPECT_EQ(stats.misses, 3u);
    EXPECT_EQ(stats.inUse, 1u);
    EXPECT_EQ(Com_FindListCacheSlot("no_such_sound"), -1);
    EXPECT_EQ(Com_TryFindSoundAlias("no_such_sound"), nullptr);
    EXPECT_EQ(Com_TryFindSoundAlias("door_open"), list);

    Com_ResetListCache();
    stats = Com_GetListCacheStats();
    EXPECT_EQ(stats.hits + stats.misses + stats.inUse + stats.time, 0u);
    EXPECT_EQ(Com_FindListCacheSlot("door_open"), -1);
}

TEST_F(SndAliasTest, AFullProbePathGivesItsLeastRecentlyUsedSlotToTheNextName)
{
    // 64 names to fill the path and two more, each of which must push out an older one.
    const std::vector<std::string> names = NamesOfSlot(66);
    for (const std::string& name : names)
        Add(name, 1);
    Load();
    // The first 64 fill slot 0 and its probe path, one slot 17 on from the last.
    for (int i = 0; i < 64; ++i)
    {
        ASSERT_NE(Com_FindSoundAlias(names[i].c_str()), nullptr);
        // The path wraps at 256 slots: name 15 is in slot 255, and name 16 in 272 % 256 = 16.
        EXPECT_EQ(Com_FindListCacheSlot(names[i].c_str()), (i * 17) % 256) << names[i];
    }
    // The first is used again, so the second is now the least recently used.
    Com_FindSoundAlias(names[0].c_str());
    // Name 1 was in slot 17, so name 64 takes that slot and name 1 is gone from the cache, while
    // name 0 keeps slot 0.
    ASSERT_NE(Com_FindSoundAlias(names[64].c_str()), nullptr);
    EXPECT_EQ(Com_FindListCacheSlot(names[64].c_str()), 17);
    EXPECT_EQ(Com_FindListCacheSlot(names[1].c_str()), -1);
    EXPECT_EQ(Com_FindListCacheSlot(names[0].c_str()), 0);
    // The least recently used is now name 2, in slot 2 * 17 = 34.
    ASSERT_NE(Com_FindSoundAlias(names[65].c_str()), nullptr);
    EXPECT_EQ(Com_FindListCacheSlot(names[65].c_str()), 34);
    // Both replacements reused a slot, so the count stays at 64 although the cache has 256 slots.
    EXPECT_EQ(Com_GetListCacheStats().inUse, 64u);
    // A hit deep in the path counts the probes before it.
    const unsigned int collisions = Com_GetListCacheStats().collisions;
    Com_FindSoundAlias(names[63].c_str());
    EXPECT_EQ(Com_GetListCacheStats().collisions, collisions + 63);
}

// A path that reaches slot 0 only at its 100th probe: with its first 64 slots taken, the next name goes
// to slot 0, the replacement's first candidate, and is found there again.
TEST_F(SndAliasTest, ANameReplacedIntoSlotZeroFarAlongItsPathIsFoundThere)
{
    // Starting at slot 92, the path is at (92 + 100 * 17) % 256 = 1792 % 256 = 0 after 100 steps.
    // The first 64 names take the steps 0 to 63, none of which is slot 0.
    const std::vector<std::string> names = NamesOfSlot(65, 92);
    for (const std::string& name : names)
        Add(name, 1);
    Load();
    for (int i = 0; i < 64; ++i)
        ASSERT_NE(Com_FindSoundAlias(names[i].c_str()), nullptr);
    snd_alias_list_t* list = Com_FindSoundAlias(names[64].c_str());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(Com_FindListCacheSlot(names[64].c_str()), 0);
    const SndListCacheStats before = Com_GetListCacheStats();
    EXPECT_EQ(Com_FindSoundAlias(names[64].c_str()), list);
    const SndListCacheStats after = Com_GetListCacheStats();
    EXPECT_EQ(after.misses, before.misses);
    EXPECT_EQ(after.hits, before.hits + 1);
    // The lookup passes the 64 taken slots and then 36 empty ones before it reaches slot 0, so an
    // empty slot must not end the search.
    EXPECT_EQ(after.collisions, before.collisions + 100);
}

// Two names of one hash each get their own list, though they start at the same slot.
TEST_F(SndAliasTest, TwoNamesOfOneHashGetTheirOwnLists)
{
    const std::string first = "c4000000", second = "c20759467";
    // The test means something only while these two names collide; if the hash function changes,
    // another pair has to be found.
    ASSERT_EQ(DB_HashName(first.c_str()), DB_HashName(second.c_str()));
    Add(first, 1);
    Add(second, 1);
    Load();
    snd_alias_list_t* a = Com_FindSoundAlias(first.c_str());
    snd_alias_list_t* b = Com_FindSoundAlias(second.c_str());
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_STREQ(a->aliasName, first.c_str());
    EXPECT_STREQ(b->aliasName, second.c_str());
    // Now both are cached, and the answers stay apart only if a probe compares the names and not
    // just the hashes.
    EXPECT_EQ(Com_FindSoundAlias(first.c_str()), a);
    EXPECT_EQ(Com_FindSoundAlias(second.c_str()), b);
}

TEST_F(SndAliasTest, ThreeVariantsNeverRepeatAndTwoMay)
{
    Add("three", 3);
    Add("two", 2);
    Load();
    const std::vector<int> three = Picks("three", 300);
    const std::vector<int> two = Picks("two", 300);
    bool threeRepeated = false, twoRepeated = false;
    for (size_t i = 1; i < three.size(); ++i)
    {
        threeRepeated |= three[i] == three[i - 1];
        twoRepeated |= two[i] == two[i - 1];
    }
    EXPECT_FALSE(threeRepeated);
    // Without a repeat, 300 picks from two variants would have to alternate strictly, which chance
    // all but rules out.
    EXPECT_TRUE(twoRepeated);
    EXPECT_EQ(std::set<int>(three.begin(), three.end()), (std::set<int>{0, 1, 2}));
    // The list remembers its last pick as an index in the sequence of its first variant.
    EXPECT_EQ(Com_FindSoundAlias("three")->head[0].sequence, three.back());
}

TEST_F(SndAliasTest, APerEntityListGivesEachEntityItsOwnVariant)
{
    Add("footstep", 8, 0, SND_RANDOMIZE_ENTITY_VARIANT);
    Load();
    const std::vector<int> seven = Picks("footstep", 20, 7);
    EXPECT_EQ(std::set<int>(seven.begin(), seven.end()).size(), 1u);
    std::set<int> firstOfEach;
    // With 32 entities and 8 variants some entities must share one, so the test asks only that
    // they don't all get the same.
    for (int entity = 0; entity < 32; ++entity)
        firstOfEach.insert(Picks("footstep", 1, entity)[0]);
    EXPECT_GT(firstOfEach.size(), 1u);
}

TEST_F(SndAliasTest, MatureFlagsChooseTheVariants)
{
    // A variant with 0x200 alone is picked only while cg_mature is on, one with 0x400 alone only
    // while it is off, and one with both in either case.
    Add("gore", 1, 0x200);
    Add("clean", 1, 0x400);
    Add("both", 1, 0x600);
    Add("mixed", 2);
    // The last list added is "mixed". Its first variant becomes mature only and the second keeps
    // no flags, so with cg_mature off each pick must be index 1. This has to come before Load.
    aliases_.back()[0].flags = 0x200;
    Load();
    Dvar_SetBool(const_cast<dvar_s*>(cg_mature), false);
    EXPECT_EQ(Picks("gore", 1)[0], -1);
    EXPECT_EQ(Picks("clean", 1)[0], 0);
    EXPECT_EQ(Picks("both", 1)[0], 0);
    EXPECT_EQ(Picks("mixed", 20), std::vector<int>(20, 1));
    Dvar_SetBool(const_cast<dvar_s*>(cg_mature), true);
    EXPECT_EQ(Picks("gore", 1)[0], 0);
    EXPECT_EQ(Picks("clean", 1)[0], -1);
    EXPECT_EQ(Picks("both", 1)[0], 0);
}

TEST_F(SndAliasTest, OnlyTheFirst64VariantsArePicked)
{
    Add("many", 70);
    Load();
    const std::vector<int> picks = Picks("many", 2000);
    EXPECT_LT(*std::max_element(picks.begin(), picks.end()), 64);
    // The last allowed variant must be reachable too. 2000 picks over 64 variants give each about
    // 31, so missing index 63 is very unlikely.
    EXPECT_EQ(*std::max_element(picks.begin(), picks.end()), 63);
}

TEST_F(SndAliasTest, PickingAMissingOrEmptyListGivesNothing)
{
    Add("empty", 0);
    Load();
    EXPECT_EQ(Com_PickSoundAlias("never_made", 0), nullptr);
    EXPECT_TRUE(ConsoleHistoryHolds("Missing sound alias 'never_made'"));
    EXPECT_EQ(Com_PickSoundAliasFromList(nullptr, 0), nullptr);
    // An empty list is found, unlike a missing one, so the console gets a different message though
    // both give null.
    EXPECT_EQ(Com_PickSoundAlias("empty", 0), nullptr);
    EXPECT_TRUE(ConsoleHistoryHolds("Sound not loaded: \"empty\""));
}

TEST_F(SndAliasTest, OffsetsNameAnAliasByItsListAndPlace)
{
    Add("carbine", 3);
    Add("single", 1);
    Add("empty", 0);
    Load();
    snd_alias_list_t* list = Com_FindSoundAlias("carbine");
    EXPECT_EQ(SND_GetAliasOffset(&list->head[2]), 2);
    EXPECT_EQ(SND_GetAliasWithOffset("carbine", 2), &list->head[2]);
    // An offset outside the list, past the end or negative, falls back to the first variant; only
    // an empty or unknown list gives null.
    EXPECT_EQ(SND_GetAliasWithOffset("carbine", 3), &list->head[0]);
    EXPECT_EQ(SND_GetAliasWithOffset("carbine", -1), &list->head[0]);
    EXPECT_EQ(SND_GetAliasWithOffset("empty", 0), nullptr);
    EXPECT_EQ(SND_GetAliasWithOffset("never_made", 0), nullptr);
    EXPECT_TRUE(Com_AliasNameRefersToSingleAlias("single"));
    EXPECT_FALSE(Com_AliasNameRefersToSingleAlias("carbine"));
    EXPECT_FALSE(Com_AliasNameRefersToSingleAlias("never_made"));
}

TEST(SndAliasFileName, TheFileNameIsCutToItsBuffer)
{
    SoundFile stream = {};
    stream.type = SAT_STREAMED;
    stream.u.streamSnd.filename.info.raw.dir = "music";
    stream.u.streamSnd.filename.info.raw.name = "yard_hum";
    LoadedSound loaded = {};
    loaded.name = "weapons/carbine_shot";
    SoundFile load = {};
    load.type = SAT_LOADED;
    load.u.loadSnd = &loaded;
    snd_alias_t alias = {};
    char buffer[32];
    alias.soundFile = &stream;
    Com_GetSoundFileName(&alias, buffer, sizeof(buffer));
    EXPECT_STREQ(buffer, "music\\yard_hum");
    Com_GetSoundFileName(&alias, buffer, 8);
    // A size of 8 leaves room for seven characters and the terminating zero, and the separator
    // counts as one of them.
    EXPECT_STREQ(buffer, "music\\y");
    alias.soundFile = &load;
    Com_GetSoundFileName(&alias, buffer, 8);
    // A loaded sound gives its own name with no directory joined on, and the cut falls just before
    // the slash.
    EXPECT_STREQ(buffer, "weapons");
}
} // namespace
