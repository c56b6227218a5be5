// Entity models and attachments: the packed slot list with its collision bits and tag references, what
// the animated object and the networked state are built from, and the centroid turned with the entity.
#include "tests/game/g_geom_fixture.h"

#include "game/g_configstring_index.h"

#include <string>
#include <vector>

namespace
{
// Checks two views of the same attachments: Slots reads the list on the entity, and NumModels asks
// the server's animated object. A test that compares both would notice a list changed without the
// object being rebuilt.
class GModelTest : public GeomTest
{
  protected:
    // The attached model names and the collision bits, slot by slot up to the first empty one.
    static std::vector<std::string> Slots(const gentity_s* e)
    {
        // A slot reads as "model@tag", with "!" added when its collision bit is set. Reading stops
        // at the first empty slot, so anything after a gap is left out.
        std::vector<std::string> out;
        for (int i = 0; i < MAX_ENTITY_ATTACHMENTS && e->attachModelNames[i]; ++i)
            out.push_back(std::string(SL_ConvertToString(G_ModelName(e->attachModelNames[i]), SV)) + "@" +
                          SL_ConvertToString(e->attachTagNames[i], SV) +
                          ((e->attachIgnoreCollision >> i) & 1 ? "!" : ""));
        return out;
    }

    // The entity's own model counts too, so five attachments give 6. No object at all gives 0.
    static int NumModels(const gentity_s* e)
    {
        const DObj_s* obj = Com_GetServerDObj(e->s.number);
        return obj ? DObjGetNumModels(obj) : 0;
    }
};

TEST_F(GModelTest, DetachingClosesTheGapKeepingOrderAndCollisionBits)
{
    struct Case
    {
        const char* what;
        const char* model;
        const char* tag;
        int result;
        std::vector<std::string> after;
    };
    // The five attachments have the collision bits 10101, with slot 0 on the right. Removing the
    // pack from slot 2 moves the higher bits down by one, giving 1001, so the scope keeps its bit
    // in slot 3. HELMET in capitals finds the helmet, and the last three cases must leave the list
    // alone.
    const Case cases[] = {
        {"the middle slot",
         "pack",
         "tag_arm",
         1,
         {"helmet@tag_origin!", "gun@tag_hand", "flag@tag_arm", "scope@tag_hand!"}},
        {"the first slot",
         "HELMET",
         "tag_origin",
         1,
         {"gun@tag_hand", "pack@tag_arm!", "flag@tag_arm", "scope@tag_hand!"}},
        {"the last slot",
         "scope",
         "tag_hand",
         1,
         {"helmet@tag_origin!", "gun@tag_hand", "pack@tag_arm!", "flag@tag_arm"}},
        {"a model on another tag",
         "gun",
         "tag_arm",
         0,
         {"helmet@tag_origin!", "gun@tag_hand", "pack@tag_arm!", "flag@tag_arm", "scope@tag_hand!"}},
        {"a name never made a string",
         "no_such_model_anywhere",
         "tag_arm",
         0,
         {"helmet@tag_origin!", "gun@tag_hand", "pack@tag_arm!", "flag@tag_arm", "scope@tag_hand!"}},
        {"the empty name",
         "",
         "tag_arm",
         0,
         {"helmet@tag_origin!", "gun@tag_hand", "pack@tag_arm!", "flag@tag_arm", "scope@tag_hand!"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        gentity_s* e = Ent(ET_SCRIPTMOVER, "rig");
        ASSERT_EQ(G_EntAttach(e, "helmet", Str("tag_origin"), 1), 1);
        ASSERT_EQ(G_EntAttach(e, "gun", Str("tag_hand"), 0), 1);
        ASSERT_EQ(G_EntAttach(e, "pack", Str("tag_arm"), 1), 1);
        ASSERT_EQ(G_EntAttach(e, "flag", Str("tag_arm"), 0), 1);
        ASSERT_EQ(G_EntAttach(e, "scope", Str("tag_hand"), 1), 1);
        EXPECT_EQ(NumModels(e), 6);

        EXPECT_EQ(G_EntDetach(e, c.model, Str(c.tag)), c.result);
        EXPECT_EQ(Slots(e), c.after);
        // A bit left behind above the used slots would pass to whatever is attached there next.
        EXPECT_EQ(e->attachIgnoreCollision >> c.after.size(), 0u) << "no bit past the used slots";
        EXPECT_EQ(NumModels(e), 1 + static_cast<int>(c.after.size()));
        G_FreeEntity(e);
    }
}

TEST_F(GModelTest, TheSameModelOnTheSameTagTakesTwoSlotsAndOneDetachRemovesTheFirst)
{
    gentity_s* e = Ent(ET_GENERAL, "rig");
    EXPECT_EQ(G_EntAttach(e, "gun", Str("tag_hand"), 1), 1);
    EXPECT_EQ(G_EntAttach(e, "gun", Str("tag_hand"), 0), 1);
    // The two entries differ only in the collision bit, and that is how the detach below shows
    // which of them went.
    EXPECT_EQ(Slots(e), (std::vector<std::string>{"gun@tag_hand!", "gun@tag_hand"}));
    EXPECT_EQ(G_EntDetach(e, "gun", Str("tag_hand")), 1);
    EXPECT_EQ(Slots(e), (std::vector<std::string>{"gun@tag_hand"}));
    EXPECT_EQ(G_EntDetach(e, "gun", Str("tag_hand")), 1);
    EXPECT_EQ(Slots(e), (std::vector<std::string>{}));
    EXPECT_EQ(G_EntDetach(e, "gun", Str("tag_hand")), 0);
}

TEST_F(GModelTest, A32ndAttachmentFailsAndChangesNothing)
{
    gentity_s* e = Ent(ET_GENERAL, "rig");
    // Alternating the flag gives neighbouring slots different bits, so a shift by one slot would
    // show in the comparison further down.
    for (int i = 0; i < MAX_ENTITY_ATTACHMENTS; ++i)
        ASSERT_EQ(G_EntAttach(e, "helmet", Str("tag_origin"), i & 1), 1) << i;
    // With the entity's own model the 31 attachments make 32, so the object has no more models
    // after the refused attach than before it.
    EXPECT_EQ(NumModels(e), 32);
    const unsigned int bits = e->attachIgnoreCollision;
    const std::vector<std::string> before = Slots(e);

    // Asks for the collision bit as well, so a refusal that came too late would leave a trace in
    // the bits.
    EXPECT_EQ(G_EntAttach(e, "gun", Str("tag_hand"), 1), 0);
    EXPECT_EQ(Slots(e), before);
    EXPECT_EQ(e->attachIgnoreCollision, bits);
    EXPECT_EQ(NumModels(e), 32);

    G_EntDetachAll(e);
    EXPECT_EQ(Slots(e), (std::vector<std::string>{}));
    EXPECT_EQ(e->attachIgnoreCollision, 0u);
    EXPECT_EQ(NumModels(e), 1);
}

TEST_F(GModelTest, AnAttachmentHoldsOneReferenceToItsTagUntilDetached)
{
    gentity_s* e = Ent(ET_GENERAL, "rig");
    // A tag name that nothing else holds lives exactly as long as the attachments that use it.
    unsigned int tag = Str("tag_for_the_flag");
    EXPECT_EQ(G_EntAttach(e, "flag", tag, 0), 1);
    EXPECT_EQ(G_EntAttach(e, "pack", tag, 0), 1);
    // Drops the reference the test got from Str, leaving just the two attachments to keep the
    // string alive.
    SL_RemoveRefToString(SV, tag);
    EXPECT_EQ(SL_FindString("tag_for_the_flag", SV), tag);
    EXPECT_EQ(G_EntDetach(e, "flag", tag), 1);
    // The pack still uses the tag, so detaching the flag releases one reference and not the
    // string.
    EXPECT_EQ(SL_FindString("tag_for_the_flag", SV), tag);
    G_EntDetachAll(e);
    // A result of 0 means that the string no longer exists, so the last detach gave back the last
    // reference.
    EXPECT_EQ(SL_FindString("tag_for_the_flag", SV), 0u);
}

TEST_F(GModelTest, TheAnimatedObjectTakesAttachmentsUpToTheFirstEmptySlot)
{
    gentity_s* e = Ent(ET_SCRIPTMOVER, "rig");
    // The slots are written by hand to leave slot 1 empty, a gap that a detach would have closed.
    // The gun in slot 2 must then be ignored.
    e->attachModelNames[0] = static_cast<uint16_t>(G_ModelIndex("helmet"));
    Scr_SetString(&e->attachTagNames[0], Str("tag_origin"), SV);
    e->attachModelNames[2] = static_cast<uint16_t>(G_ModelIndex("gun"));
    Scr_SetString(&e->attachTagNames[2], Str("tag_hand"), SV);
    e->attachIgnoreCollision = 1;
    G_DObjUpdate(e);

    const DObj_s* obj = Com_GetServerDObj(e->s.number);
    ASSERT_NE(obj, nullptr);
    ASSERT_EQ(DObjGetNumModels(obj), 2);
    EXPECT_STREQ(DObjGetModel(obj, 0)->name, "rig");
    EXPECT_STREQ(DObjGetModel(obj, 1)->name, "helmet");
    // Model 0 is the entity's own, so the bit of slot i moves to bit i + 1: a 1 on the entity
    // becomes a 2 on the object.
    EXPECT_EQ(obj->ignoreCollision, 2u) << "slot 0's bit is the object's model 1";
    // The networked state of a script mover: model and tag indexes of the attachments clients draw.
    EXPECT_EQ(e->s.index.xmodel, G_ModelIndex("rig"));
    EXPECT_EQ(e->s.lerp.u.scriptMover.attachModelIndex[0], G_ModelIndex("helmet"));
    EXPECT_EQ(e->s.lerp.u.scriptMover.attachTagIndex[0], G_TagIndex("tag_origin"));
    EXPECT_EQ(e->s.lerp.u.scriptMover.attachModelIndex[1], 0);
    EXPECT_EQ(e->s.lerp.u.scriptMover.attachTagIndex[1], 0);
    // The tag in slot 2 lies past the gap and was set by hand, so its reference is given back by
    // hand as well.
    Scr_SetString(&e->attachTagNames[2], 0, SV);

    // Without a model there is no animated object.
    e->model = 0;
    G_DObjUpdate(e);
    EXPECT_EQ(Com_GetServerDObj(e->s.number), nullptr);
}

TEST_F(GModelTest, VehiclesPublishTheirModelInTheirOwnField)
{
    gentity_s* e = Ent(ET_VEHICLE, "rig");
    // A vehicle's model index goes to a field of its own, and the one other entities use stays 0.
    EXPECT_EQ(e->s.un3.vehicleXModel, G_ModelIndex("rig"));
    EXPECT_EQ(e->s.index.xmodel, 0);
}

TEST_F(GModelTest, TheCentroidTurnsTheMiddleOfTheBoundsWithTheEntity)
{
    struct Case
    {
        const char* what;
        std::array<float, 3> angles;
        std::array<float, 3> mins, maxs;
        std::array<float, 3> want;
    };
    // The middle of the first bounds is (1, 2, 3), which is turned and then added to the origin
    // (10, 0, 0). At yaw 90 forward becomes +y and left becomes -x, so the offset is (-2, 1, 3)
    // and the result (8, 1, 3). Bounds centred on the origin have a zero offset, which no turn can
    // move.
    const Case cases[] = {
        {"unturned", {0, 0, 0}, {0, 0, 0}, {2, 4, 6}, {11, 2, 3}},
        {"yaw 90", {0, 90, 0}, {0, 0, 0}, {2, 4, 6}, {8, 1, 3}},
        {"yaw 180", {0, 180, 0}, {0, 0, 0}, {2, 4, 6}, {9, -2, 3}},
        {"pitch 90: forward points down", {90, 0, 0}, {0, 0, 0}, {2, 4, 6}, {13, 2, -1}},
        {"roll 90: left points up", {0, 0, 90}, {0, 0, 0}, {2, 4, 6}, {11, -3, 2}},
        {"centred bounds", {30, 60, 90}, {-2, -3, -4}, {2, 3, 4}, {10, 0, 0}},
    };
    gentity_s* e = Ent(ET_GENERAL, nullptr, {10, 0, 0});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        for (int i = 0; i < 3; ++i)
        {
            e->r.currentAngles[i] = c.angles[i];
            e->r.mins[i] = c.mins[i];
            e->r.maxs[i] = c.maxs[i];
        }
        float centroid[3];
        G_EntityCentroid(e, centroid);
        // The given bounds stand in for the entity's own.
        for (int i = 0; i < 3; ++i)
            e->r.mins[i] = e->r.maxs[i] = 0;
        float withBounds[3];
        // The entity's own bounds are all zero by now, so using them would give the bare origin
        // (10, 0, 0) instead of the wanted point.
        G_EntityCentroidWithBounds(e, c.mins.data(), c.maxs.data(), withBounds);
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_NEAR(centroid[i], c.want[i], 1e-4) << i;
            EXPECT_NEAR(withBounds[i], c.want[i], 1e-4) << i;
        }
    }
}
} // namespace
