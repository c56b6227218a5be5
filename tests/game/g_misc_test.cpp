// The little spawn functions: which lights stay and what they take from the world's light, use triggers
// with their cursor hints and the 32 hint-string slots, volumes, sound blends and the player's teleport.
#include "tests/game/g_spawn_fixture.h"

#include "game/g_configstring_index.h"
#include "game/g_misc.h"

#include "collision/cm_types.h"
#include "core/com_config.h"

namespace
{
// Feeds small map entity blocks to the spawn functions and checks the fields they leave on the
// resulting entity, then teleports the player entity directly. Each test writes its block as text
// and passes it to SpawnOne, which frees what an earlier map left, or to SpawnMap when several
// entities or an error are wanted. The light tests read a two-light world that the fixture hangs
// into the global comWorld before a test and takes out again after it. Since SpawnOne frees the
// entities spawned before, a pointer from an earlier call must not be used after the next one.
const std::string kPlain = "\x15";

class MiscSpawnTest : public SpawnTest
{
  protected:
    void SetUp() override
    {
        // The base fixture is set up first, so the world saved on the next line is the one it
        // left, and TearDown gives exactly that back to it.
        SpawnTest::SetUp();
        savedWorld_ = comWorld;
        comWorld.primaryLightCount = 2;
        // The global now points into this fixture object. TearDown must put the old world back
        // before the object dies, or comWorld would keep a dangling pointer.
        comWorld.primaryLights = lights_;
        // The array has no initializer, so both lights are cleared by hand. Light 0 stays all zero
        // and serves as the black light; light 1 gets the values the tests look for.
        lights_[0] = {};
        lights_[1] = {};
        ComPrimaryLight& l = lights_[1];
        l.exponent = 7;
        l.color[0] = 1.0f;
        l.color[1] = 0.5f;
        l.color[2] = 0.25f;
        l.dir[1] = -1.0f; // shines along +y
        l.origin[0] = 100.0f;
        l.origin[1] = 200.0f;
        l.origin[2] = 300.0f;
        l.radius = 300.0f;
        l.cosHalfFovOuter = 0.5f;
        l.cosHalfFovInner = 0.75f;
    }

    void TearDown() override
    {
        // Undone in the reverse order of SetUp: the world goes back before the base fixture is
        // torn down.
        comWorld = savedWorld_;
        SpawnTest::TearDown();
    }

    // The map's one spawned entity, null when none was kept.
    gentity_s* SpawnOne(const std::string& block)
    {
        // Without this, entities of the previous call would still be in Spawned() and break the
        // count below, as most tests call this several times.
        for (gentity_s* e : Spawned())
            G_FreeEntity(e);
        SpawnMap(block);
        const std::vector<gentity_s*> spawned = Spawned();
        EXPECT_LE(spawned.size(), 1u);
        return spawned.empty() ? nullptr : spawned[0];
    }

    ComPrimaryLight lights_[2];

  private:
    ComWorld savedWorld_{};
};

// A light stays when its block has both the pl# key and spawnflags bit 16. 15 sets each lower bit
// but not 16 and is dropped; 17 is 16 + 1 and is kept. Number 0 is a valid light, so the key's
// presence counts and not a non-zero value.
TEST_F(MiscSpawnTest, OnlyPrimaryLightsWithTheirNumberStayWhileClientSideLightsAreOn)
{
    struct Case
    {
        const char* keys;
        bool kept;
    } cases[] = {
        {"\"spawnflags\" \"16\"", false},
        {"\"pl#\" \"1\"", false},
        {"\"pl#\" \"1\" \"spawnflags\" \"15\"", false},
        {"\"pl#\" \"1\" \"spawnflags\" \"17\"", true},
        {"\"pl#\" \"0\" \"spawnflags\" \"16\"", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.keys);
        EXPECT_EQ(SpawnOne(std::string("{ \"classname\" \"light\" ") + c.keys + " }") != nullptr, c.kept);
    }
    // The same block is spawned with the switch off and then on, so the switch alone accounts for
    // the different result.
    const dvar_s* on = Dvar_RegisterBool("g_client_side_lights", false, 0, "");
    EXPECT_EQ(SpawnOne("{ \"classname\" \"light\" \"pl#\" \"1\" \"spawnflags\" \"16\" }"), nullptr);
    Dvar_SetBool(on, true);
    EXPECT_NE(SpawnOne("{ \"classname\" \"light\" \"pl#\" \"1\" \"spawnflags\" \"16\" }"), nullptr);

    // A number the world has no light for ends the level instead of reading past the list.
    for (const char* number : {"2", "-1"})
        EXPECT_COM_ERROR(ERR_DROP,
                         kPlain + "SP_light: bad primary light index " + number + " (the world has 2)",
                         SpawnOne(std::string("{ \"classname\" \"light\" \"spawnflags\" \"16\" \"pl#\" \"") +
                                  number + "\" }"));
}

TEST_F(MiscSpawnTest, ALightTakesItsWorldLightsColourShapeAndPlace)
{
    // The block's own origin 1 1 1 differs from the light's 100 200 300, so the checks below show
    // that the world's light wins over the map's key.
    gentity_s* e =
        SpawnOne("{ \"classname\" \"light\" \"pl#\" \"1\" \"spawnflags\" \"16\" \"origin\" \"1 1 1\" }");
    ASSERT_NE(e, nullptr);
    const LerpEntityStatePrimaryLight& pl = e->s.lerp.u.primaryLight;
    EXPECT_EQ(e->s.index.primaryLight, 1);
    EXPECT_EQ(pl.intensity, 1.0f);
    // The strongest channel is 1, so the colour needs no scaling: 0.5 x 255 = 127.5 becomes 128
    // and 0.25 x 255 = 63.75 becomes 64. The fourth byte is the exponent, copied as it is.
    EXPECT_EQ(pl.colorAndExp[0], 255);
    EXPECT_EQ(pl.colorAndExp[1], 128);
    EXPECT_EQ(pl.colorAndExp[2], 64);
    EXPECT_EQ(pl.colorAndExp[3], 7);
    EXPECT_EQ(pl.radius, 300.0f);
    EXPECT_EQ(pl.cosHalfFovOuter, 0.5f);
    EXPECT_EQ(pl.cosHalfFovInner, 0.75f);
    const float origin[3] = {100, 200, 300};
    // The light's dir is (0, -1, 0), the opposite of the way it shines. Turned round it is +y, a
    // yaw of 90; using dir unturned would give a yaw on the other side.
    const float angles[3] = {0, 90, 0}; // facing the way it shines
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(e->r.currentOrigin[i], origin[i]);
        EXPECT_EQ(e->s.lerp.pos.trBase[i], origin[i]);
        EXPECT_NEAR(e->s.lerp.apos.trBase[i], angles[i], 1e-4f);
        EXPECT_EQ(e->r.mins[i], -300.0f);
        EXPECT_EQ(e->r.maxs[i], 300.0f);
    }
    EXPECT_EQ(e->s.eType, ET_PRIMARY_LIGHT);
    EXPECT_EQ(e->handler, EH_PRIMARY_LIGHT);
    EXPECT_EQ(e->flags & 0x800, 0x800);
    EXPECT_EQ(e->r.linked, 1);

    // Brighter than 1: the intensity carries the scale, the bytes the normalized colour; black is white at 0.
    lights_[1].color[0] = 2.0f;
    // The largest channel, 2, becomes the intensity, and 2, 1, 0.5 divided by it is 1, 0.5, 0.25.
    // The green byte is therefore 128 again.
    lights_[1].color[1] = 1.0f;
    lights_[1].color[2] = 0.5f;
    e = SpawnOne("{ \"classname\" \"light\" \"pl#\" \"1\" \"spawnflags\" \"16\" }");
    EXPECT_EQ(e->s.lerp.u.primaryLight.intensity, 2.0f);
    EXPECT_EQ(e->s.lerp.u.primaryLight.colorAndExp[1], 128);
    e = SpawnOne("{ \"classname\" \"light\" \"pl#\" \"0\" \"spawnflags\" \"16\" }");
    EXPECT_EQ(e->s.lerp.u.primaryLight.intensity, 0.0f);
    EXPECT_EQ(e->s.lerp.u.primaryLight.colorAndExp[2], 255);
}

TEST_F(MiscSpawnTest, UseTriggersTakeTheirCursorHintByName)
{
    // The names match in either letter case. A missing key, an unknown name and an empty text all
    // end at the same hint, 3, and Inherit is stored as -1.
    struct Case
    {
        const char* keys;
        int hint;
    } cases[] = {
        {"", 3},
        {"\"cursorhint\" \"HINT_SEAT\"", 2},
        {"\"cursorhint\" \"hint_noicon\"", 1},
        {"\"cursorhint\" \"HINT_SPECTATOR\"", 6},
        {"\"cursorhint\" \"Hint_Inherit\"", -1},
        {"\"cursorhint\" \"HINT_BOGUS\"", 3},
        {"\"cursorhint\" \"\"", 3},
    };
    for (const char* classname : {"trigger_use", "trigger_use_touch"})
    {
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(classname) + " " + c.keys);
            gentity_s* e = SpawnOne(std::string("{ \"classname\" \"") + classname + "\" \"model\" \"*1\" " +
                                    c.keys + " }");
            ASSERT_NE(e, nullptr);
            EXPECT_EQ(e->s.un3.hintString, c.hint);
        }
    }
}

TEST_F(MiscSpawnTest, AUseTriggerIsAnInvisibleBrushTheUseButtonFinds)
{
    gentity_s* e = SpawnOne("{ \"classname\" \"trigger_use\" \"model\" \"*1\" \"origin\" \"8 16 24\" }");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->s.index.brushmodel, 1);
    EXPECT_EQ(e->r.bmodel, 1);
    EXPECT_NE(e->r.maxs[2], 0.0f) << "the bounds of brush model 1";
    EXPECT_EQ(e->r.contents, CONTENTS_TRIGGER_USE);
    EXPECT_EQ(e->r.svFlags, 1);
    // An exact comparison of the two bits 0x20 and 0x01, so an additional flag would fail here
    // too.
    EXPECT_EQ(e->s.lerp.eFlags, 0x21) << "not drawn, and without a model";
    EXPECT_EQ(e->r.linked, 1);
    EXPECT_EQ(e->handler, EH_TRIGGER_USE);
    EXPECT_EQ(e->trigger.singleUserEntIndex, ENTITYNUM_NONE);
    EXPECT_EQ(e->s.lerp.pos.trType, TR_STATIONARY);
    EXPECT_EQ(e->s.lerp.pos.trBase[2], 24.0f);
    // Hint slots run from 0 to 31, so 255 can't be mistaken for one.
    EXPECT_EQ(e->s.un1.scale, 255) << "no hint string";
}

TEST_F(MiscSpawnTest, UseTriggersShareThirtyTwoHintStrings)
{
    // Triggers 32 to 39 repeat the texts of 0 to 7 and must get the same slots, which keeps the 40
    // triggers within 32 strings. The last block's "HINT 3" differs from "Hint 3" by case alone,
    // needs a 33rd slot and raises the error.
    std::string blocks;
    for (int i = 0; i < 40; ++i)
        blocks += "{ \"classname\" \"trigger_use\" \"model\" \"*1\" \"hintstring\" \"Hint " +
                  std::to_string(i % 32) + "\" }\n";
    // The comparison counts letter case: another text.
    blocks += "{ \"classname\" \"trigger_use_touch\" \"model\" \"*1\" \"hintstring\" \"HINT 3\" }\n";
    EXPECT_COM_ERROR(
        ERR_DROP,
        kPlain + "Too many different hintstring key values on trigger_use entities. Max allowed is 32 "
                 "different strings",
        SpawnMap(blocks));
    const std::vector<gentity_s*> spawned = Spawned();
    // 40 triggers plus the one whose hint string failed: the error comes after that entity was
    // made, and the earlier ones stay.
    ASSERT_EQ(spawned.size(), 41u);
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(spawned[i]->s.un1.scale, i % 32) << i;
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(Configstring(CS_HINTSTRINGS + i), "Hint " + std::to_string(i));
    EXPECT_EQ(Configstring(CS_HINTSTRINGS + 32), "") << "the range ends at 362";
}

TEST_F(MiscSpawnTest, VolumesAndPlaceholdersStayWhereTheMapPutsThem)
{
    gentity_s* e = SpawnOne("{ \"classname\" \"info_volume\" \"model\" \"*2\" }");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->r.bmodel, 1);
    EXPECT_EQ(e->r.contents, 0) << "nothing collides with a volume";
    EXPECT_EQ(e->r.svFlags, 1);
    EXPECT_EQ(e->s.lerp.eFlags & 1, 1);
    EXPECT_EQ(e->r.linked, 1);

    e = SpawnOne("{ \"classname\" \"info_notnull_big\" \"origin\" \"3 4 5\" }");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->s.lerp.pos.trBase[1], 4.0f);
    EXPECT_EQ(e->r.linked, 0);
}

TEST_F(MiscSpawnTest, ASoundBlendIsLinkedOnceItHasItsAliases)
{
    gentity_s* e = SpawnOne("{ \"classname\" \"sound_blend\" \"origin\" \"0 0 64\" }");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->s.eType, ET_SOUND_BLEND);
    EXPECT_EQ(e->r.contents, 0);
    EXPECT_EQ(e->s.lerp.u.soundBlend.lerp, 0.0f);
    EXPECT_EQ(e->s.lerp.u.soundBlend.volumeScale, 1.0f);
    EXPECT_EQ(e->s.eventParms[0], 0);
    // Spawning leaves the blend unlinked. G_SetSoundBlend links it as it stores the two aliases
    // and the lerp; 65535 shows that a full 16-bit alias comes back whole.
    EXPECT_EQ(e->r.linked, 0);
    G_SetSoundBlend(e, 12, 65535, 0.25f);
    EXPECT_EQ(e->s.eventParms[0], 12);
    EXPECT_EQ(e->s.eventParms[1], 65535);
    EXPECT_EQ(e->s.lerp.u.soundBlend.lerp, 0.25f);
    EXPECT_EQ(e->r.linked, 1);
}

TEST_F(MiscSpawnTest, ATeleportLevelsThePlayersBodyUnlessATagHoldsIt)
{
    SpawnMap("");
    gentity_s* player = &g_entities[0];
    const float origin[3] = {10, 20, 30};
    const float angles[3] = {30, 90, 0};
    // The pitch of 30 goes to the view, while the body gets 0 and keeps just the yaw.
    TeleportPlayer(player, origin, angles);
    EXPECT_EQ(player->r.currentAngles[0], 0.0f);
    EXPECT_EQ(player->r.currentAngles[1], 90.0f);
    EXPECT_EQ(client_.ps.viewangles[0], 30.0f) << "the view keeps its pitch";
    EXPECT_EQ(player->r.currentOrigin[2], 31.0f) << "placed a unit up";
    EXPECT_EQ(player->r.linked, 1);

    // The tag is a local, so the pointer to it is cleared before the test returns; the player
    // entity would otherwise point at a dead object during TearDown.
    tagInfo_s tag{};
    player->tagInfo = &tag;
    TeleportPlayer(player, origin, angles);
    EXPECT_EQ(player->r.currentAngles[0], 30.0f);
    player->tagInfo = nullptr;
}
} // namespace
