// Effect definitions as assets: a written set of definitions (a runner naming another effect, a trail, a
// choice of materials, a sound, impact marks, a light, emission and a name no zone holds) loads back field
// by field and writes again to the same bytes; registering by name finds it or the fallback; the records the
// effects system would trust are refused with the effect and the field named.
#include "support/fastfile_support.h"

#include "database/database.h"
#include "database/db_fields.h"
#include "effects/fx_system.h"
#include "effects/fx_zone_set.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Builds a small zone in memory, loads it through the database and checks what the effect lookups
// then return. A test turns the native records of set_ into bytes with Zone(), or lists their
// definitions in an FFZone to choose the order, passes the bytes to Load() and reads the result
// with Find() or FX_Register(). The refusal test spoils its input at one of two points: in the
// native records before the write, or in the written bytes after it, where Locate() finds a record
// by its mark and PutU32() overwrites a field. Lookups give the database's records, not those of
// set_, so loading comes first.
void PutU32(std::vector<uint8_t>& content, size_t at, uint32_t v)
{
    // The highest byte goes first, the byte order of the written content, whatever the host's own
    // order is: 251 is stored as 00 00 00 FB. The four bytes from at must already exist, since the
    // vector is not grown.
    for (int b = 0; b < 4; ++b)
        content[at + b] = (uint8_t)(v >> (24 - 8 * b));
}

// The content's stored bytes of a record located by a unique 4-byte value at its offset.
size_t Locate(const std::vector<uint8_t>& content, uint32_t value, size_t offset)
{
    // Spelled out byte by byte in the same order as PutU32, so the search does not depend on how
    // the host lays out an integer.
    const uint8_t be[4] = {(uint8_t)(value >> 24), (uint8_t)(value >> 16), (uint8_t)(value >> 8),
                           (uint8_t)value};
    // The search goes byte by byte, so a match need not lie on a 4-byte boundary.
    auto at = std::search(content.begin(), content.end(), be, be + 4);
    EXPECT_NE(at, content.end());
    // Starts one byte after the match, so even a second match overlapping the first would be
    // noticed. A mark found twice would leave it open which record a patch changes.
    EXPECT_EQ(std::search(at + 1, content.end(), be, be + 4), content.end()) << "not unique";
    // Steps back from the mark to the start of its record. An effect's mark is its totalSize, 8
    // bytes in, so callers pass 8 and then add field offsets such as 16 for the looping count; a
    // trail's mark is passed with 0.
    return (size_t)(at - content.begin()) - offset;
}

// Gives a test a set of native records of its own to write from. The set stays apart from the
// database, so a test can alter it freely up to the moment it is written.
class FxLoadTest : public DatabaseTest
{
  protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        // Replaces the set of an earlier SetUp and frees it, so pointers into the old set must not
        // be kept across a second call, which the refusal test makes for its rows.
        set_ = std::make_unique<FxZoneSet>();
    }

    // Takes inflated content and wraps it as a fastfile before loading. The zone name "z" is the
    // one the refusal messages quote, so changing it here means changing the expected text there.
    void Load(const std::vector<uint8_t>& content) { FF_LoadZoneBytes(FF_WrapFile(content), "z"); }

    // Reads the fx member of the returned header, which is right only because the type asked for
    // is ASSET_TYPE_FX.
    static const FxEffectDef* Find(const char* name)
    {
        return DB_FindXAssetHeader(ASSET_TYPE_FX, name, false, 0).fx;
    }

    std::unique_ptr<FxZoneSet> set_;
};

TEST_F(FxLoadTest, AWrittenSetLoadsBackFieldByFieldAndWritesAgainToTheSameBytes)
{
    // Kept unchanged to the end of the test, where the second write is compared with it.
    const std::vector<uint8_t> content = set_->Zone();
    Load(content);
    const FxEffectDef* inner = Find("fx/~inner");
    const FxEffectDef* runner = Find("fx/~runner");
    // These checks are fatal because the lines below read through both pointers.
    ASSERT_NE(inner, nullptr);
    ASSERT_NE(runner, nullptr);
    // The definition found must be another object than the one written. Otherwise the comparisons
    // below would hold a record against itself and pass whatever the loader did.
    ASSERT_NE(inner, set_->inner.Def());

    EXPECT_EQ(inner->flags, FX_DEF_SAMPLE_LIGHTING);
    // The mark stands in totalSize and comes back as written, so loading does not work the size
    // out anew. Locate relies on the same value in the content.
    EXPECT_EQ(inner->totalSize, (int)INNER_MARK);
    EXPECT_EQ(inner->efPriority, 7);
    ASSERT_EQ(inner->elemDefCountOneShot, 1);
    // s is the loaded element and w the native one it was written from. Some fields are compared
    // with w, others with plain numbers, which also pins down what the set holds.
    const FxElemDef& s = inner->elemDefs[0];
    const FxElemDef& w = *set_->sprite;
    EXPECT_EQ(s.flags, w.flags);
    EXPECT_EQ(s.spawn.oneShot.count.base, 2);
    EXPECT_EQ(s.spawn.oneShot.count.amplitude, 3);
    EXPECT_EQ(s.spawnRange.amplitude, 500.0f);
    EXPECT_EQ(s.gravity.base, -0.5f);
    EXPECT_EQ(s.spawnOrigin[2].amplitude, 8.0f);
    EXPECT_EQ(s.lifeSpanMsec.base, 1000);
    // Compares the whole atlas at once, which covers the members that have no line of their own
    // here.
    EXPECT_EQ(memcmp(&s.atlas, &w.atlas, sizeof(s.atlas)), 0);
    EXPECT_EQ(s.atlas.entryCount, 8);
    EXPECT_EQ(s.windInfluence, 0.75f);
    // The size comes from the set's array. s.velSamples is a pointer, and its sizeof would compare
    // only the first few bytes.
    EXPECT_EQ(memcmp(s.velSamples, set_->vel, sizeof(set_->vel)), 0);
    EXPECT_EQ(memcmp(s.visSamples, set_->vis, sizeof(set_->vis)), 0);
    EXPECT_STREQ(s.visuals.instance.material->info.name, "~fx_a");
    EXPECT_EQ(s.collMaxs[1], 3.0f);
    EXPECT_EQ(s.sortOrder, 5);
    EXPECT_EQ(s.lightingFrac, 200);
    EXPECT_EQ(s.useItemClip, 1);

    EXPECT_EQ(runner->msecLoopingLife, 2000);
    // The groups lie one after another in elemDefs: 2 looping, 5 one-shot and 1 emission make 8
    // elements. So e[0] and e[1] are looping, e[2] to e[6] one-shot and e[7] is the emission
    // element.
    EXPECT_EQ(runner->elemDefCountLooping, 2);
    EXPECT_EQ(runner->elemDefCountOneShot, 5);
    EXPECT_EQ(runner->elemDefCountEmission, 1);
    const FxElemDef* e = runner->elemDefs;
    // Effects named by name are the loaded definitions; a name no zone holds is the fallback's copy.
    EXPECT_EQ(e[0].visuals.instance.effectDef.handle, inner);
    // A looping element's spawn is read as an interval and a count, where the one-shot sprite
    // above was read as a base and an amplitude.
    EXPECT_EQ(e[0].spawn.looping.intervalMsec, 250);
    EXPECT_EQ(e[0].spawn.looping.count, 4);
    ASSERT_NE(e[1].trailDef, nullptr);
    EXPECT_EQ(e[1].trailDef->splitDist, 16);
    // With three vertices the valid indices are 0 to 2, which is why the refusal test's index of 3
    // is the first one past the end.
    EXPECT_EQ(e[1].trailDef->vertCount, 3);
    EXPECT_EQ(memcmp(e[1].trailDef->verts, set_->verts, sizeof(set_->verts)), 0);
    EXPECT_EQ(memcmp(e[1].trailDef->inds, set_->inds, sizeof(set_->inds)), 0);
    // Two visuals are reached through an array, while the sprite's single one sits in the element
    // itself.
    EXPECT_STREQ(e[2].visuals.array[0].material->info.name, "~fx_a");
    EXPECT_STREQ(e[2].visuals.array[1].material->info.name, "~fx_b");
    // Two elements naming the same material end up with the same pointer, not with a copy for
    // each.
    EXPECT_EQ(e[2].visuals.array[0].material, s.visuals.instance.material);
    EXPECT_EQ(e[2].effectOnDeath.handle, inner);
    ASSERT_NE(e[2].effectOnImpact.handle, nullptr);
    EXPECT_STREQ(e[2].effectOnImpact.handle->name, "fx/~absent");
    EXPECT_TRUE(DB_IsXAssetDefault(ASSET_TYPE_FX, "fx/~absent"));
    // The copy has its own name but shares the fallback's element array, so equal pointers here
    // prove where its elements came from.
    EXPECT_EQ(e[2].effectOnImpact.handle->elemDefs, Find("misc/missing_fx")->elemDefs);
    // A sound visual stays a name, unlike the material and effect visuals, which are read as
    // pointers to loaded records.
    EXPECT_STREQ(e[3].visuals.instance.soundName, "~fx_sound");
    // A decal's visual is a pair of materials. The second of this pair is again the material the
    // sprite uses.
    EXPECT_STREQ(e[4].visuals.markArray[0].materials[0]->info.name, "~fx_mark");
    EXPECT_EQ(e[4].visuals.markArray[0].materials[1], s.visuals.instance.material);
    // The element at index 5 is the light, which has no visual, so its visual must load as null.
    EXPECT_EQ(e[5].visuals.instance.anonymous, nullptr);
    EXPECT_EQ(e[6].effectEmitted.handle, inner);
    EXPECT_EQ(e[6].emitDist.base, 20.0f);
    EXPECT_EQ(e[6].emitDistVariance.amplitude, 2.0f);
    EXPECT_EQ(e[7].elemType, FX_ELEM_TYPE_LINE);
    EXPECT_STREQ(e[7].visuals.instance.material->info.name, "~fx_b");

    FFZone again;
    // The order has to be the one Zone() writes, or the bytes would differ although the
    // definitions are right. The const_cast is there because the zone's asset list takes non-const
    // pointers.
    for (const char* name : {"misc/missing_fx", "fx/~inner", "fx/~runner"})
        again.assets.push_back({ASSET_TYPE_FX, {.fx = const_cast<FxEffectDef*>(Find(name))}});
    // Equal bytes also cover fields that no line above names: a value changed by loading would be
    // written differently here.
    EXPECT_EQ(FF_WriteInflated(again), content);
}

// What the effects' callers register by name: the loaded definition, or for a name no zone holds a copy
// of the disc's fallback under that name.
TEST_F(FxLoadTest, RegisteringFindsTheLoadedDefinitionOrTheFallback)
{
    Load(set_->Zone());
    // Compares addresses, so registering must hand out the loaded record itself and not a copy.
    EXPECT_EQ(FX_Register("fx/~inner"), Find("fx/~inner"));
    const FxEffectDef* nowhere = FX_Register("fx/~nowhere");
    ASSERT_NE(nowhere, nullptr);
    EXPECT_STREQ(nowhere->name, "fx/~nowhere");
    EXPECT_EQ(nowhere->elemDefs, Find("misc/missing_fx")->elemDefs);
    // Asking again for the absent name gives the copy made the first time, so callers that
    // register one name hold one pointer.
    EXPECT_EQ(FX_Register("fx/~nowhere"), nowhere);
}

// An effect named before its zone has loaded it is a copy of the fallback under its name; the definition
// loaded later takes that copy's place once the main thread links what the zone queued, so the names
// taken earlier reach it.
TEST_F(FxLoadTest, AnEffectNamedBeforeItLoadsIsTheLoadedOneOnceTheZoneIsLinked)
{
    // Built by hand because the order matters: the fallback comes first so that there is something
    // to copy, then the runner, and the inner effect it names only after it.
    FFZone zone;
    for (FxEffectDef* def : {set_->missing.Def(), set_->runner.Def(), set_->inner.Def()})
        zone.assets.push_back({ASSET_TYPE_FX, {.fx = def}});
    Load(FF_WriteInflated(zone));
    const FxEffectDef* runner = Find("fx/~runner");
    ASSERT_NE(runner, nullptr);
    // This pointer is kept through the linking below; the rest of the test is about what it leads
    // to before and after.
    const FxEffectDef* named = runner->elemDefs[0].visuals.instance.effectDef.handle;
    // Two references to the same name, in different elements, share one copy, so a single
    // replacement reaches both.
    EXPECT_EQ(runner->elemDefs[2].effectOnDeath.handle, named);
    // Load() alone is not enough: the zone already holds the inner effect, yet the name still
    // shows the fallback's elements.
    EXPECT_EQ(named->elemDefs, Find("misc/missing_fx")->elemDefs);

    // Linking happens with the write lock held, and the lock is released before the lookups below.
    DB_TakeWriteLock();
    DB_LinkQueuedEntries();
    DB_ReleaseWriteLock();
    EXPECT_FALSE(DB_IsXAssetDefault(ASSET_TYPE_FX, "fx/~inner"));
    // The address is unchanged, so the loaded definition was put into the existing record.
    // Pointers taken earlier need no update.
    EXPECT_EQ(Find("fx/~inner"), named);
    EXPECT_EQ(named->elemDefCountOneShot, 1);
    EXPECT_EQ(named->efPriority, 7);
    EXPECT_STREQ(named->elemDefs[0].visuals.instance.material->info.name, "~fx_a");
}

// One way to spoil the set, with the refusal it must lead to. A row fills in either spoil or patch
// and leaves the other null.
struct Refusal
{
    // Shown through SCOPED_TRACE when the row fails, since the rows share the same checks.
    const char* what;
    std::function<void(FxZoneSet*)> spoil; // of the native records before they are written
    // Of the written content, for records the writer cannot make.
    std::function<void(std::vector<uint8_t>&)> patch;
    const char* message; // after "Fastfile for zone 'z' holds effect "
};

TEST_F(FxLoadTest, DefinitionsTheEffectsWouldTrustAreRefusedNamingEffectAndField)
{
    // A NaN compares false with any number, so a test for values outside a range would let it
    // through. The rows using it need a check that asks for finite values.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Where a limit spans two values, the rows go past it with their sum: row bits raised to 8
    // beside 8 column bits make a 65,536-frame atlas, and a looping count of 251 beside the
    // runner's 5 one-shot and 1 emission elements makes 257.
    const Refusal refusals[] = {
        {"element type 12", [](FxZoneSet* s) { s->sprite->elemType = 12; }, nullptr,
         "'fx/~inner' with bad elemDefs[0].elemType."},
        {"a choice of two materials without its array",
         [](FxZoneSet* s) { s->chooses->visuals.array = nullptr; }, nullptr,
         "'fx/~runner' with bad elemDefs[2].visualCount."},
        {"a choice of two materials with none second", [](FxZoneSet* s) { s->choice[1].material = nullptr; },
         nullptr, "'fx/~runner' with bad elemDefs[2].visuals[1]."},
        {"a runner of no effect", [](FxZoneSet* s) { s->runs->visuals.instance.effectDef.handle = nullptr; },
         nullptr, "'fx/~runner' with bad elemDefs[0].visualCount."},
        {"impact marks without their array", [](FxZoneSet* s) { s->decal->visuals.markArray = nullptr; },
         nullptr, "'fx/~runner' with bad elemDefs[4].visualCount."},
        {"a velocity graph of no interval", [](FxZoneSet* s) { s->sprite->velIntervalCount = 0; }, nullptr,
         "'fx/~inner' with bad elemDefs[0].velIntervalCount."},
        {"a velocity graph without samples", [](FxZoneSet* s) { s->sprite->velSamples = nullptr; }, nullptr,
         "'fx/~inner' with bad elemDefs[0].velSamples."},
        {"a light without its visual states", [](FxZoneSet* s) { s->light->visSamples = nullptr; }, nullptr,
         "'fx/~runner' with bad elemDefs[5].visSamples."},
        {"an atlas of 65,536 columns", [](FxZoneSet* s) { s->sprite->atlas.colIndexBits = 16; }, nullptr,
         "'fx/~inner' with bad elemDefs[0].atlas.colIndexBits."},
        {"an atlas of 256 by 256",
         [](FxZoneSet* s) { s->sprite->atlas.colIndexBits = s->sprite->atlas.rowIndexBits = 8; }, nullptr,
         "'fx/~inner' with bad elemDefs[0].atlas.rowIndexBits."},
        {"a trail without its definition", [](FxZoneSet* s) { s->trails->trailDef = nullptr; }, nullptr,
         "'fx/~runner' with bad elemDefs[1].trailDef."},
        {"a trail split every 0 units", [](FxZoneSet* s) { s->trail.splitDist = 0; }, nullptr,
         "'fx/~runner' with bad elemDefs[1].trailDef.splitDist."},
        {"a trail index past its vertices", [](FxZoneSet* s) { s->inds[2] = 3; }, nullptr,
         "'fx/~runner' with bad elemDefs[1].trailDef.inds[2]."},
        {"trail indices counted without their array", [](FxZoneSet* s) { s->trail.inds = nullptr; }, nullptr,
         "'fx/~runner' with bad elemDefs[1].trailDef.inds."},
        // The count is refused before it sizes the vertices (the code says they follow).
        {"a trail of -1 vertices", nullptr,
         [](std::vector<uint8_t>& c) { PutU32(c, Locate(c, TRAIL_MARK, 0) + 12, 0xFFFFFFFF); },
         "'fx/~runner' with bad elemDefs[1].trailDef.vertCount."},
        {"a trail of -2 indices", nullptr,
         [](std::vector<uint8_t>& c) { PutU32(c, Locate(c, TRAIL_MARK, 0) + 20, 0xFFFFFFFE); },
         "'fx/~runner' with bad elemDefs[1].trailDef.indCount."},
        {"a spawn delay past three days", [](FxZoneSet* s) { s->sprite->spawnDelayMsec = {0x7F000000, 0}; },
         nullptr, "'fx/~inner' with bad elemDefs[0].spawnDelayMsec."},
        {"a life of a negative amplitude past three days",
         [](FxZoneSet* s) { s->sprite->lifeSpanMsec = {100, -0x20000000}; }, nullptr,
         "'fx/~inner' with bad elemDefs[0].lifeSpanMsec."},
        {"a gravity of NaN", [nan](FxZoneSet* s) { s->sprite->gravity.amplitude = nan; }, nullptr,
         "'fx/~inner' with bad elemDefs[0].gravity."},
        {"an infinite emission box", [inf](FxZoneSet* s) { s->emission->collMins[0] = -inf; }, nullptr,
         "'fx/~runner' with bad elemDefs[7].collMins."},
        {"an infinite velocity sample",
         [inf](FxZoneSet* s) { s->vel[1].world.totalDelta.amplitude[2] = inf; }, nullptr,
         "'fx/~inner' with bad elemDefs[0].velSamples[1]."},
        {"a visual state of NaN size", [nan](FxZoneSet* s) { s->vis[0].amplitude.size[1] = nan; }, nullptr,
         "'fx/~inner' with bad elemDefs[0].visSamples[0]."},
        {"a trail vertex of NaN", [nan](FxZoneSet* s) { s->verts[2].texCoord = nan; }, nullptr,
         "'fx/~runner' with bad elemDefs[1].trailDef.verts[2]."},
        {"effects emitted 0 units apart",
         [](FxZoneSet* s) {
             // The emitter's emitDistVariance keeps its amplitude of 2, so a variance does not
             // make up for a spacing of 0.
             s->emitter->emitDist = {0.0f, 0.0f};
         },
         nullptr, "'fx/~runner' with bad elemDefs[6].emitDist."},
        {"effects emitted at a negative spacing",
         [](FxZoneSet* s) {
             // Even with the whole amplitude added the spacing is -5 + 2 = -3, so no draw from
             // this range is above 0.
             s->emitter->emitDist = {-5.0f, 2.0f};
         },
         nullptr, "'fx/~runner' with bad elemDefs[6].emitDist."},
        {"a loop every 0 ms", [](FxZoneSet* s) { s->runs->spawn.looping.intervalMsec = 0; }, nullptr,
         "'fx/~runner' with bad elemDefs[0].spawn.looping.intervalMsec."},
        {"a loop every -10 ms", [](FxZoneSet* s) { s->trails->spawn.looping.intervalMsec = -10; }, nullptr,
         "'fx/~runner' with bad elemDefs[1].spawn.looping.intervalMsec."},
        {"a one-shot of more elements than the pool holds",
         [](FxZoneSet* s) {
             // Base and amplitude add up to 1025, one more than the 1024 that the compiler's
             // messages in fx_disc_test.cpp give as the most a count may spawn.
             s->chooses->spawn.oneShot.count = {1000, 25};
         },
         nullptr, "'fx/~runner' with bad elemDefs[2].spawn.oneShot.count."},
        {"a one-shot of a negative count", [](FxZoneSet* s) { s->sound->spawn.oneShot.count = {-2, 0}; }, nullptr,
         "'fx/~runner' with bad elemDefs[3].spawn.oneShot.count."},
        {"elements counted without their array", nullptr,
         [](std::vector<uint8_t>& c) { PutU32(c, Locate(c, INNER_MARK, 8) + 32, 0); },
         "'fx/~inner' with bad elemDefs."},
        {"-1 one-shot elements", nullptr,
         [](std::vector<uint8_t>& c) { PutU32(c, Locate(c, RUNNER_MARK, 8) + 20, 0xFFFFFFFF); },
         "'fx/~runner' with bad elemDefCountOneShot."},
        {"-3 emission elements", nullptr,
         [](std::vector<uint8_t>& c) { PutU32(c, Locate(c, RUNNER_MARK, 8) + 24, 0xFFFFFFFD); },
         "'fx/~runner' with bad elemDefCountEmission."},
        {"-1 looping elements and no array", nullptr,
         [](std::vector<uint8_t>& c)
         {
             size_t def = Locate(c, INNER_MARK, 8);
             // The inner effect has one one-shot element, so -1 looping elements bring the sum of
             // the two to 0. That agrees with the null array written next, and only a check of the
             // count itself can refuse the record.
             PutU32(c, def + 16, 0xFFFFFFFF);
             PutU32(c, def + 32, 0);
         },
         "'fx/~inner' with bad elemDefCountLooping."},
        {"257 elements", nullptr,
         [](std::vector<uint8_t>& c) { PutU32(c, Locate(c, RUNNER_MARK, 8) + 16, 251); },
         "'fx/~runner' with bad elemDefs."},
        {"a trail past the 128 a trail's index can name",
         [](FxZoneSet* s)
         {
             // The runner starts with 2 looping elements, so 126 more fill indices 0 to 127 and
             // the trail added next gets index 128, the one the message names.
             for (int i = 0; i < 126; ++i)
                 s->runner.AddLooping(FX_ELEM_TYPE_SOUND);
             FxElemDef& last = s->runner.AddLooping(FX_ELEM_TYPE_TRAIL);
             // The added trail is given samples and a definition, so that its place in the array
             // is what gets refused and not a missing part.
             last.visSamples = s->vis;
             last.trailDef = &s->trail;
         },
         nullptr, "'fx/~runner' with bad elemDefs[128].elemType."},
    };
    for (const Refusal& r : refusals)
    {
        SCOPED_TRACE(r.what);
        // The framework has already run SetUp once, so the loop tears that down first. Every row
        // then starts with an empty database and an unspoiled set, and the last SetUp is matched
        // by the framework's own TearDown.
        TearDown();
        SetUp();
        // Must come before Zone(), which reads the native records. The patch below works on the
        // bytes and so must come after it. An empty function tests false and is skipped.
        if (r.spoil)
            r.spoil(set_.get());
        std::vector<uint8_t> content = set_->Zone();
        if (r.patch)
            r.patch(content);
        // Only the load is run under the catch, so an error raised while writing the zone cannot
        // pass for the expected refusal.
        CaughtComError caught = CatchComError([&] { Load(content); });
        EXPECT_TRUE(caught.raised);
        EXPECT_EQ(caught.code, ERR_DROP);
        // The whole text is compared, so a record refused for another effect or field fails the
        // row too.
        EXPECT_EQ(caught.message, std::string("Fastfile for zone 'z' holds effect ") + r.message);
    }
}
} // namespace
