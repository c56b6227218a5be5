// Entity methods for spot lights, interpolation, visibility to one player, move speed, entity links,
// player links and script camera targets, run from script text. Scripts find entities by target name.
#include "gscr_entity_fixture.h"

#include "bgame/bg_public.h"
#include "cgame/cg_local.h"
#include "game/g_configstring_index.h"
#include "game/g_link.h"
#include "game_script/gscr_camera.h"
#include "game_script/gscr_spawn.h"
#include "server/server.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// Links and script cameras outlive the call that makes them, so this fixture adds a teardown that
// undoes both, plus helpers that prepare entities. A test compiles its statements with
// LoadStatements, runs each by its handle with some entity as self, then compares the returned
// errors and the fields the method wrote. The player that Hero() makes findable is g_entities[0],
// and its client state is client_.
class GScrLinkTest : public GScrEntityTest
{
  protected:
    // Undoes links and the camera before the base teardown, while the entities they refer to are
    // still set up.
    void TearDown() override
    {
        // Only a slot in use with a tagInfo holds a link; unlinking sets that pointer back to
        // null.
        for (gentity_s& e : g_entities)
            if (e.r.inuse && e.tagInfo)
                G_EntUnlink(&e);
        if (G_ScrCamActive(0))
            G_ScrCamOff(&g_entities[0]);
        GScrEntityTest::TearDown();
    }

    // A backward search from position 0 can match only at the very start, so this tests the prefix
    // without scanning the rest.
    static bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

    // The player, found by scripts as "hero".
    gentity_s* Hero()
    {
        gentity_s* ent = Player();
        G_SetConstString(&ent->targetname, "hero");
        return ent;
    }

    // A script model that may be linked.
    static gentity_s* Linkable(const char* targetname)
    {
        gentity_s* ent = Spawn("script_model", targetname);
        // Set directly rather than through enablelinkto(), so the link tests do not depend on that
        // method. Without the flag, linkto() refuses the entity.
        ent->flags |= FL_LINKTO_ALLOWED;
        return ent;
    }

    // Runs each function on its entity; the first runtime error of each ("" for none) in order.
    std::vector<std::string> FirstErrors(const std::vector<int>& f, const std::vector<gentity_s*>& selves)
    {
        std::vector<std::string> first;
        // selves is read at the same index as f, so it needs at least as many entries.
        for (size_t i = 0; i < f.size(); ++i)
        {
            const std::vector<std::string> errors = Run(selves[i], f[i]);
            // The empty entry for a run without errors keeps result i lined up with f[i]; errors
            // after the first are dropped.
            first.push_back(errors.empty() ? "" : errors[0]);
        }
        return first;
    }
};

// The cases share one model and one player and run in order, so each row starts from the bits the
// row before left. Setting 0x80 twice leaves it set and clearing it twice leaves it clear, while
// dontinterpolate() flips 0x2: the first call on the model gives 0x2, the second gives 0.
// Reordering the rows changes the expected values.
TEST_F(GScrLinkTest, FlagMethodsSetAndToggleTheirBits)
{
    gentity_s* player = Hero();
    gentity_s* model = Spawn("script_model", "box");
    const std::vector<int> f = LoadStatements(
        {"self startignoringspotlight()", "self stopignoringspotlight()", "self dontinterpolate()"});
    struct Case
    {
        // Index into f: 0 starts ignoring spot lights, 1 stops, 2 is dontinterpolate().
        int function;
        gentity_s* self;
        int lerpFlags, psFlags; // the model's s.lerp.eFlags and the player's ps.eFlags after the call
    };
    const Case cases[] = {
        {0, model, 0x80, 0}, {0, model, 0x80, 0}, {1, model, 0, 0},    {1, model, 0, 0},
        {2, model, 0x2, 0},  {2, model, 0, 0},    {2, player, 0, 0x2},
    };
    for (const Case& c : cases)
    {
        EXPECT_TRUE(Run(c.self, f[c.function]).empty()) << PrintHistory();
        // Both entities are checked after each call, so a bit written to the wrong one shows up.
        EXPECT_EQ(model->s.lerp.eFlags, c.lerpFlags) << c.function;
        EXPECT_EQ(player->client->ps.eFlags, c.psFlags) << c.function;
    }
    EXPECT_EQ(player->s.lerp.eFlags, 0); // a player's interpolation bit is in its player state
    // The last case left the player's 0x2 set, so this further call has to clear it.
    Run(player, f[2]);
    EXPECT_EQ(player->client->ps.eFlags, 0);
}

TEST_F(GScrLinkTest, VisibilityToOnePlayerAndMoveSpeedScale)
{
    gentity_s* player = Hero();
    gentity_s* model = Spawn("script_model", "box");
    // The origin is part of the error text checked at the end, which prints it as "at 1 2 3".
    G_SetOrigin(model, (const float[3]){1, 2, 3});
    client_.sess.moveSpeedScaleMultiplier = 1.0f;
    const std::vector<int> f = LoadStatements({"self setvisibletoplayer(getent(\"hero\", \"targetname\"))",
                                               "self setvisibletoplayer(getent(\"box\", \"targetname\"))",
                                               "self setmovespeedscale(0.25)"});
    EXPECT_TRUE(Run(model, f[0]).empty()) << PrintHistory();
    // A set bit hides the model from that client. ~1 sets all bits but bit 0, so of the 32 clients
    // in this word only client 0 sees the model; -1 in the second word hides it from the others.
    EXPECT_EQ(model->r.clientMask[0], ~1);
    EXPECT_EQ(model->r.clientMask[1], -1);

    // Zeroed so that a refused call that still wrote the mask would be noticed.
    model->r.clientMask[0] = model->r.clientMask[1] = 0;
    EXPECT_EQ(Run(model, f[1]), std::vector<std::string>{"not a player entity"}) << PrintHistory();
    EXPECT_EQ(model->r.clientMask[0], 0);

    EXPECT_TRUE(Run(player, f[2]).empty()) << PrintHistory();
    EXPECT_EQ(client_.sess.moveSpeedScaleMultiplier, 0.25f);
    const std::vector<std::string> errors = Run(model, f[2]);
    // An ASSERT, because errors[0] is read next.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(StartsWith(errors[0],
                           "only valid on players; called on entity 1 at 1 2 3 classname script_model "
                           "targetname box\n"))
        << errors[0];
}

// The flag check comes before the type check: a script mover that already has the flag gets the
// "already" error, and only one without it is told its type is unsupported. A general entity is
// refused as well once it is a physics object.
TEST_F(GScrLinkTest, EnableLinkToOnlyOnceAndOnlyOnPlainEntities)
{
    struct Case
    {
        int eType;
        int physicsObject;
        int flags;
        const char* error; // "" for none
    };
    const Case cases[] = {
        {ET_GENERAL, 0, 0, ""},
        {ET_GENERAL, 0, FL_LINKTO_ALLOWED, "entity already has linkTo enabled"},
        {ET_SCRIPTMOVER, 0, FL_LINKTO_ALLOWED, "entity already has linkTo enabled"},
        {ET_SCRIPTMOVER, 0, 0,
         "entity (classname: 'script_model', type: 'ET_SCRIPTMOVER') does not currently support "
         "enableLinkTo"},
        {ET_GENERAL, 1, 0,
         "entity (classname: 'script_model', type: 'ET_GENERAL') does not currently support enableLinkTo"},
    };
    const int f = LoadStatements({"self enablelinkto()"})[0];
    for (const Case& c : cases)
    {
        // A new entity for each case, since a successful call leaves the flag set and would turn
        // the next call into the "already" error.
        gentity_s* ent = Spawn("script_model");
        ent->s.eType = c.eType;
        ent->physicsObject = static_cast<uint8_t>(c.physicsObject);
        ent->flags = c.flags;
        const std::vector<std::string> errors = Run(ent, f);
        EXPECT_EQ(errors.empty() ? "" : errors[0], std::string(c.error));
        // The flag is expected if it was there before or if the call succeeded. The row with flags
        // 0 and an empty error expects it set; the rows with flags 0 and an error text expect it
        // still clear.
        EXPECT_EQ(ent->flags & FL_LINKTO_ALLOWED, c.flags || !*c.error ? FL_LINKTO_ALLOWED : 0);
    }
}

// Without offsets the link keeps the child where it stands: a child at the world origin is at -100
// from a parent at x 100. Given offsets are taken as they are, wherever the child stands, so (1,
// 2, 3) comes back unchanged.
TEST_F(GScrLinkTest, LinkToLinksWithoutATagAndWithOffsets)
{
    gentity_s* parent = Spawn("script_model", "base");
    G_SetOrigin(parent, (const float[3]){100, 0, 0});
    struct Case
    {
        const char* call;
        float origin[3]; // the link's offset from the parent
        // First row of the link's axis. A yaw of 90 turns (1, 0, 0) into (0, 1, 0).
        float forward[3];
    };
    const Case cases[] = {
        {"self linkto(p)", {-100, 0, 0}, {1, 0, 0}},
        {"self linkto(p, \"\")", {-100, 0, 0}, {1, 0, 0}},
        {"self linkto(p, \"\", (1, 2, 3))", {1, 2, 3}, {1, 0, 0}},
        {"self linkto(p, \"\", (1, 2, 3), (0, 90, 0))", {1, 2, 3}, {0, 1, 0}},
    };
    std::vector<std::string> statements;
    // Each statement looks up its own p, because every one becomes a separate function with its
    // own locals.
    for (const Case& c : cases)
        statements.push_back(std::string("p = getent(\"base\", \"targetname\"); ") + c.call);
    const std::vector<int> f = LoadStatements(statements);
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const Case& c = cases[i];
        gentity_s* child = Linkable(nullptr);
        EXPECT_TRUE(Run(child, f[i]).empty()) << c.call << PrintHistory();
        // The checks below read through tagInfo, so a failed link must end the test here.
        ASSERT_NE(child->tagInfo, nullptr) << c.call;
        EXPECT_EQ(child->tagInfo->parent, parent);
        // An omitted tag and an empty one both store name 0, which stands for a link to the entity
        // itself.
        EXPECT_EQ(child->tagInfo->name, 0) << c.call;
        for (int k = 0; k < 3; ++k)
        {
            EXPECT_NEAR(child->tagInfo->axis[3][k], c.origin[k], 1e-4f) << c.call;
            // Compared with a tolerance because the axis is computed from angles, and a cosine of
            // 90 degrees need not come out as exactly 0.
            EXPECT_NEAR(child->tagInfo->axis[0][k], c.forward[k], 1e-4f) << c.call;
        }
    }
}

TEST_F(GScrLinkTest, LinkToNamesWhyTheLinkFailed)
{
    Spawn("script_model", "bare");
    gentity_s* modelled = Spawn("script_model", "crate");
    SV_SetConfigstring(CS_MODELS + 7, "props/crate"); // a model without an animated object
    // The entity holds only an index; the name quoted in the error comes from the config string at
    // CS_MODELS plus that index.
    modelled->model = 7;
    // Naming a tag is what makes the parent's model matter. A parent without a model is accepted
    // when no tag is given, as the test above shows.
    const std::vector<int> f = LoadStatements({
        "self linkto(getent(\"bare\", \"targetname\"))",
        "self linkto(getent(\"bare\", \"targetname\"), \"TAG_Hand\")",
        "self linkto(getent(\"crate\", \"targetname\"), \"tag_hand\", (0, 0, 0))",
        "self linkto(self, \"\")",
    });
    const std::vector<std::string> errors =
        FirstErrors(f, {Spawn("script_model"), Linkable(nullptr), Linkable(nullptr), Linkable(nullptr)});
    EXPECT_EQ(errors,
              (std::vector<std::string>{
                  "entity (classname: 'script_model', type: 'ET_GENERAL') does not currently support linkTo",
                  "failed to link entity since parent has no model",
                  "failed to link entity since parent model 'props/crate' is invalid",
                  "failed to link entity since parent has no model",
              }))
        << PrintHistory();
}

// After the tag come the view fraction and the right, left, top and bottom arcs. Right and top are
// negated into the minimum clamp, left and bottom go into the maximum: 10, 20, 30, 40 gives a
// minimum of pitch -30, yaw -10 and a maximum of pitch 40, yaw 20. Arcs are held to 0 through 180,
// so a right arc of 270 becomes -180 and a left arc of -5 becomes 0. Omitted arcs leave the full
// 180 on each side.
TEST_F(GScrLinkTest, PlayerLinksSetTheViewFractionAndTheClamp)
{
    Hero();
    gentity_s* parent = Spawn("script_model", "seat");
    // A yaw of its own, so that angles taken from the parent can be told from the default of 0.
    G_SetAngle(parent, (const float[3]){0, 30, 0});
    struct Case
    {
        const char* call;
        float frac;
        float minClamp[2], maxClamp[2]; // pitch, yaw
        // Bit 1 marks the delta link and bit 2 the use of the tag's angles, so a delta link with
        // the last argument set gives 3.
        int linkFlags;
    };
    const Case cases[] = {
        {"self playerlinkto(p)", 0, {-180, -180}, {180, 180}, 0},
        {"self playerlinkto(p, undefined, 0.5, 270, -5, 30, 40)", 0.5f, {-30, -180}, {40, 0}, 0},
        {"self playerlinkto(p, \"\", 1, 10, 20, 30, 40, 1)", 1, {-30, -10}, {40, 20}, 2},
        {"self playerlinktodelta(p, undefined, 0.25, 10, 20, 30, 40)", 0.25f, {-30, -10}, {40, 20}, 1},
        {"self playerlinktodelta(p, undefined, 0.25, 10, 20, 30, 40, 1)", 0.25f, {-30, -10}, {40, 20}, 3},
    };
    std::vector<std::string> statements;
    for (const Case& c : cases)
        statements.push_back(std::string("p = getent(\"seat\", \"targetname\"); ") + c.call);
    const std::vector<int> f = LoadStatements(statements);
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const Case& c = cases[i];
        // Each field starts at a value the call has to replace, so a field left untouched fails
        // its check. The yaw of 5 matches neither expected result, 0 or 30. Nothing unlinks the
        // player between cases, so from the second on the call also replaces a standing link.
        client_.ps.linkFlags = 0;
        client_.ps.pm_flags = PMF_LINKED_ABSOLUTE;
        client_.linkAnglesLocked = true;
        client_.prevLinkAnglesSet = true;
        client_.ps.linkAngles[1] = 5;
        parent->r.svFlags = 1;
        EXPECT_TRUE(Run(&g_entities[0], f[i]).empty()) << c.call << PrintHistory();
        ASSERT_NE(g_entities[0].tagInfo, nullptr) << c.call;
        EXPECT_EQ(g_entities[0].tagInfo->parent, parent);
        EXPECT_EQ(client_.linkAnglesFrac, c.frac) << c.call;
        EXPECT_EQ(client_.linkAnglesMinClamp[0], c.minClamp[0]) << c.call;
        EXPECT_EQ(client_.linkAnglesMinClamp[1], c.minClamp[1]) << c.call;
        EXPECT_EQ(client_.linkAnglesMaxClamp[0], c.maxClamp[0]) << c.call;
        EXPECT_EQ(client_.linkAnglesMaxClamp[1], c.maxClamp[1]) << c.call;
        EXPECT_EQ(client_.ps.linkFlags, c.linkFlags) << c.call;
        EXPECT_FALSE(client_.linkAnglesLocked);
        EXPECT_FALSE(client_.prevLinkAnglesSet);
        EXPECT_EQ(client_.ps.pm_flags & PMF_LINKED_ABSOLUTE, 0);
        // The tag's angles (here the parent's own) only when asked for.
        EXPECT_NEAR(client_.ps.linkAngles[1], (c.linkFlags & 2) ? 30.0f : 0.0f, 1e-3f) << c.call;
        // Only the delta link lets clients receive the parent again.
        EXPECT_EQ(parent->r.svFlags & 1, (c.linkFlags & 1) ? 0 : 1) << c.call;
    }
}

// The functions run in the order 0, 2, 1: link, take the camera, then a single unlink() that has
// to end both the link and the camera view.
TEST_F(GScrLinkTest, AnAbsoluteLinkLocksTheViewUntilUnlinked)
{
    Hero();
    Spawn("script_model", "seat");
    const std::vector<int> f =
        LoadStatements({"self playerlinktoabsolute(getent(\"seat\", \"targetname\"))", "self unlink()",
                        "self playerlinktocamera(getent(\"cam\", \"targetname\"))"});
    // A leftover pitch that the link must reset to 0.
    client_.ps.linkAngles[0] = 7;
    EXPECT_TRUE(Run(&g_entities[0], f[0]).empty()) << PrintHistory();
    EXPECT_EQ(client_.linkAnglesFrac, 1.0f);
    EXPECT_TRUE(client_.linkAnglesLocked);
    EXPECT_EQ(client_.ps.pm_flags & PMF_LINKED_ABSOLUTE, PMF_LINKED_ABSOLUTE);
    EXPECT_EQ(client_.ps.linkFlags & 1, 1);
    EXPECT_EQ(client_.ps.linkAngles[0], 0.0f);
    ASSERT_NE(g_entities[0].tagInfo, nullptr);

    // A camera as the map spawns it, and the local client's game whose view it takes.
    SP_script_camera(Spawn("script_camera", "cam"));
    // From the swap until cgArray is restored, use only EXPECT checks. A failing ASSERT would
    // return early, free cg and leave cgArray pointing at it.
    cg_s* const savedCg = cgArray;
    const auto cg = std::make_unique<cg_s>();
    cgArray = cg.get();
    EXPECT_TRUE(Run(&g_entities[0], f[2]).empty()) << PrintHistory();
    EXPECT_TRUE(G_ScrCamActive(0));
    EXPECT_TRUE(Run(&g_entities[0], f[1]).empty()) << PrintHistory();
    EXPECT_EQ(g_entities[0].tagInfo, nullptr);
    EXPECT_EQ(client_.linkAnglesFrac, 0.0f);
    EXPECT_FALSE(client_.linkAnglesLocked);
    EXPECT_EQ(client_.ps.pm_flags & PMF_LINKED_ABSOLUTE, 0);
    EXPECT_FALSE(G_ScrCamActive(0));
    cgArray = savedCg;
}

// The texts are compared letter for letter, including the capital in the absolute link's "Not a
// player entity". Most calls are refused for the entity they run on; playerlinktocamera() runs on
// the player and is refused for its argument.
TEST_F(GScrLinkTest, PlayerMethodsRefuseOtherEntitiesWithTheirOwnWords)
{
    Hero();
    gentity_s* model = Spawn("script_model", "box");
    gentity_s* camera = Spawn("script_camera", "cam");
    SP_script_camera(camera); // as the map spawns it, with its camera record
    const std::vector<int> f = LoadStatements({
        "self playerlinkto(getent(\"hero\", \"targetname\"))",
        "self playerlinktodelta(getent(\"hero\", \"targetname\"))",
        "self playerlinktoabsolute(getent(\"hero\", \"targetname\"))",
        "self playersetgroundreferenceent(undefined)",
        "self playerlinktocamera(getent(\"box\", \"targetname\"))",
        "self cameralinktocurve(1)",
        "self setlookatorigin((1, 2, 3))",
        "self setlookatdirection((1, 0, 0))",
        "self setlookatcurve(2)",
        "self setlookatentity(getent(\"box\", \"targetname\"))",
        "self setlookatentity(getent(\"box\", \"targetname\"), \"TAG_Eye\")",
        "self setlookatentity(getent(\"box\", \"targetname\"), \"tag_eye\")",
    });
    gentity_s* player = &g_entities[0];
    // Entity i runs function i. The one camera in the list runs setlookatentity() with a tag and
    // raises nothing.
    EXPECT_EQ(FirstErrors(
                  f, {model, model, model, model, player, model, model, model, model, model, camera, model}),
              (std::vector<std::string>{
                  "not a player entity",
                  "not a player entity",
                  "Not a player entity",
                  "not a player entity",
                  "PlayerLinkToCamera(): entity is not a script_camera",
                  "cameralinktocurve(): entity is not a script_camera",
                  "setlookatorigin(): entity is not a script_camera",
                  "setlookatdirection(): entity is not a script_camera",
                  "setlookatcurve(): entity is not a script_camera",
                  "setlookatentity(): entity is not a script_camera",
                  "",
                  "setlookatentity(): entity is not a script_camera",
              }))
        << PrintHistory();
    // The same calls on a real camera raise nothing, so the refusals above came from the entity
    // and not from the arguments.
    EXPECT_EQ(FirstErrors({f[5], f[6], f[7], f[8], f[9]}, {camera, camera, camera, camera, camera}),
              (std::vector<std::string>(5, "")))
        << PrintHistory();
}

TEST_F(GScrLinkTest, TheGroundReferenceIsAnEntityOrNone)
{
    Hero();
    gentity_s* boat = Spawn("script_model", "boat");
    const std::vector<int> f =
        LoadStatements({"self playersetgroundreferenceent(getent(\"boat\", \"targetname\"))",
                        "self playersetgroundreferenceent(undefined)"});
    // 0 is the player's own number, so it differs from both expected results.
    client_.groundTiltEntNum = 0;
    EXPECT_TRUE(Run(&g_entities[0], f[0]).empty()) << PrintHistory();
    EXPECT_EQ(client_.groundTiltEntNum, boat->s.number);
    EXPECT_TRUE(Run(&g_entities[0], f[1]).empty()) << PrintHistory();
    EXPECT_EQ(client_.groundTiltEntNum, ENTITYNUM_NONE);
}
} // namespace
