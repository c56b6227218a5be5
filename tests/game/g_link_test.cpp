// Entity links: the child's pose kept in the parent's frame at its origin or at a tag, refused links,
// what clients are told, links lost with a model or a freed parent, a player's link that turns the view
// with the parent, bone and tag queries, and a child riding a tag that the parent's animation moves.
#include "tests/game/g_geom_fixture.h"

#include "game/g_configstring_index.h"
#include "game/g_fixed_link.h"
#include "game/g_main.h"
#include "game/g_spawn_funcs.h"
#include "game_script/scr_data.h"
#include "server/sv_local.h"
#include "vehicle/veh_tags.h"

#include "anim/xanim_goal.h"
#include "bgame/bg_animation.h"
#include "core/q_angles.h"

#include <array>
#include <cmath>

namespace
{
using V3 = std::array<float, 3>;

// The tolerance is absolute and applies to each component on its own. The default of 1e-3 leaves
// room for a few chained float rotations, and callers pass a tighter or looser one where the math
// allows or needs it.
void ExpectVec(const float* got, const V3& want, float tol = 1e-3f)
{
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(got[i], want[i], tol) << "component " << i;
}

// Angles compared by their axes, so that 180 and -180 are one.
void ExpectAngles(const float* got, const V3& want)
{
    // Two angle triples that give one orientation pass, whichever way they are written: yaw 180
    // and yaw -180 both have forward {-1, 0, 0}. A plain compare of the numbers would see them 360
    // apart.
    float a[3][3], b[3][3];
    AnglesToAxis(got, a);
    AnglesToAxis(want.data(), b);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(a[i][j], b[i][j], 1e-4) << "axis " << i << " " << j;
}

class GLinkTest : public GeomTest
{
  protected:
    // Moves the parent alone. A linked child keeps its old pose until G_GeneralLink runs for it,
    // so a test has to call that after Place and before it looks at the child.
    static void Place(gentity_s* e, const V3& origin, const V3& angles)
    {
        G_SetOrigin(e, origin.data());
        G_SetAngle(e, angles.data());
    }
};

TEST_F(GLinkTest, AChildKeepsItsPoseInTheParentsFrameAsTheParentMoves)
{
    struct Case
    {
        const char* what;
        // The first four are world poses at the time of the link, the moved pair is the parent's
        // later pose, and the wanted pair is where the child must then be in the world.
        V3 parentOrigin, parentAngles, childOrigin, childAngles;
        V3 movedOrigin, movedAngles;
        V3 wantOrigin, wantAngles;
    };
    // Traced for "a turned parent turns on": the child is 10 along +y from a parent that faces +y,
    // so its offset in the parent's frame is {10, 0, 0} with no turn of its own. At yaw 180 that
    // offset points to -x, which gives {90, 0, 0}. Positive pitch looks down, so 10 forward at
    // pitch 30 becomes 8.66 along x and -5 in height. The unmoved parent has all three angles set,
    // so a wrong order of rotations when going into the frame and back out would show.
    const Case cases[] = {
        {"the parent moves",
         {0, 0, 0},
         {0, 0, 0},
         {1, 2, 3},
         {0, 30, 0},
         {5, 6, 7},
         {0, 0, 0},
         {6, 8, 10},
         {0, 30, 0}},
        {"the parent turns",
         {100, 0, 0},
         {0, 0, 0},
         {110, 0, 0},
         {0, 0, 0},
         {100, 0, 0},
         {0, 90, 0},
         {100, 10, 0},
         {0, 90, 0}},
        {"a turned parent turns on",
         {100, 0, 0},
         {0, 90, 0},
         {100, 10, 0},
         {0, 90, 0},
         {100, 0, 0},
         {0, 180, 0},
         {90, 0, 0},
         {0, 180, 0}},
        {"the parent pitches down",
         {0, 0, 0},
         {0, 0, 0},
         {10, 0, 0},
         {0, 0, 0},
         {0, 0, 0},
         {30, 0, 0},
         {8.6602540f, 0, -5},
         {30, 0, 0}},
        {"the parent rolls",
         {0, 0, 0},
         {0, 0, 0},
         {0, 10, 0},
         {0, 0, 0},
         {0, 0, 0},
         {0, 0, 90},
         {0, 0, 10},
         {0, 0, 90}},
        {"an unmoved parent",
         {3, -4, 5},
         {10, 20, 30},
         {7, 8, -9},
         {-15, 100, 5},
         {3, -4, 5},
         {10, 20, 30},
         {7, 8, -9},
         {-15, 100, 5}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        gentity_s* parent = Ent(ET_SCRIPTMOVER, nullptr, c.parentOrigin, c.parentAngles);
        gentity_s* child = Ent(ET_GENERAL, nullptr, c.childOrigin, c.childAngles);
        // Tag 0 links to the parent's origin, with no model or bone needed, and the offset is
        // taken from where the two entities stand now. Both must therefore be placed before this
        // call.
        ASSERT_EQ(G_EntLinkTo(child, parent, 0), 1);
        EXPECT_TRUE(G_EntIsLinkedTo(child, parent));
        // The flag 0x80000 is carried in the networked state of a linked entity. Unlinking clears
        // it, and a linked player does not get it; both are checked further down.
        EXPECT_EQ(child->s.lerp.eFlags & 0x80000, 0x80000);
        Place(parent, c.movedOrigin, c.movedAngles);
        G_GeneralLink(child);
        ExpectVec(child->r.currentOrigin, c.wantOrigin);
        ExpectAngles(child->r.currentAngles, c.wantAngles);
        ExpectVec(child->s.lerp.pos.trBase, c.wantOrigin);
        EXPECT_EQ(child->s.lerp.pos.trType, TR_INTERPOLATE);
        EXPECT_EQ(child->s.lerp.apos.trType, TR_INTERPOLATE);
        // The parent goes first, while the child still hangs on it. In the other order the child
        // would leave the list by itself and the unlinking done by the parent's release would not
        // be exercised.
        G_FreeEntity(parent);
        EXPECT_EQ(child->tagInfo, nullptr) << "freeing the parent unlinks its children";
        G_FreeEntity(child);
    }
}

TEST_F(GLinkTest, AnOffsetAtATagAndWhatClientsAreToldOfTheLink)
{
    gentity_s* parent = Ent(ET_SCRIPTMOVER, "rig", {100, 0, 0}, {0, 90, 0});
    gentity_s* child = Ent(ET_SCRIPTMOVER, nullptr);
    const float offset[3] = {1, 0, 0};
    const float angles[3] = {0, 90, 0};
    // Here the offset and angles are given in the tag's frame, so the child's own pose at the time
    // of the call plays no part, unlike in G_EntLinkTo.
    ASSERT_EQ(G_EntLinkToWithOffset(child, parent, Str("tag_hand"), offset, angles), 1);
    EXPECT_EQ(child->s.lerp.u.scriptMover.attachedEntNum, parent->s.number);
    EXPECT_EQ(child->s.lerp.u.scriptMover.attachedTagIndex, G_TagIndex("tag_hand"));
    // For a script mover the offset and the relative angles travel in the two trDelta fields, next
    // to the parent's number and the tag's index, which is enough to place the child on the
    // client.
    ExpectVec(child->s.lerp.pos.trDelta, {1, 0, 0});
    ExpectAngles(child->s.lerp.apos.trDelta, {0, 90, 0});

    // The hand is 15 forward of the parent, which faces +y; the offset is along the hand's forward.
    G_GeneralLink(child);
    // The distances add up along +y: 15 to the hand and 1 for the offset make 16. The yaws add up
    // too: 90 of the parent and 90 of the link make 180. The link's own yaw turns the child but
    // not its offset.
    ExpectVec(child->r.currentOrigin, {100, 16, 0});
    ExpectAngles(child->r.currentAngles, {0, 180, 0});

    // Unlinking must undo both sides, the child's tagInfo and the parent's list, as well as the
    // networked fields. The pose reached through the link stays as the child's own.
    G_EntUnlink(child);
    EXPECT_EQ(child->tagInfo, nullptr);
    EXPECT_EQ(parent->tagChildren, nullptr);
    EXPECT_EQ(child->s.lerp.u.scriptMover.attachedEntNum, ENTITYNUM_NONE);
    EXPECT_EQ(child->s.lerp.u.scriptMover.attachedTagIndex, 0);
    EXPECT_EQ(child->s.lerp.eFlags & 0x80000, 0);
    ExpectVec(child->r.currentOrigin, {100, 16, 0});
    EXPECT_EQ(child->s.lerp.pos.trType, TR_STATIONARY) << "left at rest where it was";
}

TEST_F(GLinkTest, RefusedLinksLeaveTheEntityUnlinked)
{
    struct Case
    {
        const char* what;
        // Links made first: (child, parent) by index into a, b, c, then the refused one.
        std::vector<std::pair<int, int>> before;
        int child, parent;
        const char* tag;
        const char* parentModel;
    };
    // A refused link still costs the child the link it had. In the missing tag case entity 0 hangs
    // on 2, asks for tag_nope on 1, and ends up on neither. In the longer cycle 0 hangs on 1 and 1
    // on 2, so putting 2 on 0 would close a ring, and a walk up the parents would not end.
    const Case cases[] = {
        {"to itself", {{0, 2}}, 0, 0, nullptr, "rig"},
        {"back to its own child", {{0, 1}, {1, 2}}, 1, 0, nullptr, "rig"},
        {"into a longer cycle", {{0, 1}, {1, 2}}, 2, 0, nullptr, "rig"},
        {"to a missing tag", {{0, 2}}, 0, 1, "tag_nope", "rig"},
        {"to a tag of an entity without a model", {{0, 2}}, 0, 1, "tag_arm", nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        gentity_s* e[3] = {Ent(ET_GENERAL, c.parentModel), Ent(ET_GENERAL, c.parentModel),
                           Ent(ET_GENERAL, c.parentModel)};
        for (const auto& [child, parent] : c.before)
            ASSERT_EQ(G_EntLinkTo(e[child], e[parent], 0), 1);
        EXPECT_EQ(G_EntLinkTo(e[c.child], e[c.parent], c.tag ? Str(c.tag) : 0), 0);
        EXPECT_EQ(e[c.child]->tagInfo, nullptr);
        // A null tagInfo alone does not prove that the child is gone, as a parent could still have
        // it in its list. The lists are threaded through tagInfo->next of the children, so all
        // three are walked.
        for (gentity_s* p : e)
            for (gentity_s* k = p->tagChildren; k; k = k->tagInfo->next)
                EXPECT_NE(k, e[c.child]) << "no parent keeps it as a child";
        for (gentity_s* x : e)
            G_FreeEntity(x);
    }
}

TEST_F(GLinkTest, ALinkedPlayerChangesMovementTypeAndUnlinkingLevelsHim)
{
    struct Case
    {
        int pmType, linked;
    };
    // PM_NORMAL and PM_DEAD have a linked counterpart that is swapped in by the link and swapped
    // back by the unlink. The other two types listed here pass through both unchanged.
    const Case cases[] = {{PM_NORMAL, PM_NORMAL_LINKED},
                          {PM_DEAD, PM_DEAD_LINKED},
                          {PM_NOCLIP, PM_NOCLIP},
                          {PM_LASTSTAND, PM_LASTSTAND}};
    gentity_s* player = &g_entities[0];
    player->s.eType = ET_PLAYER;
    gentity_s* parent = Ent(ET_SCRIPTMOVER, nullptr, {0, 0, 0}, {0, 0, 0});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pmType);
        client_.ps.pm_type = c.pmType;
        // The roll of 30 and the body pitch of 10 set below are there to be removed. Unlinking
        // keeps the view's pitch and yaw but zeroes its roll, and leaves the body with yaw only,
        // so {10, 20, 30} becomes {10, 20, 0} for the view and {0, 20, 0} for the body.
        const float view[3] = {10, 20, 30};
        SetClientViewAngle(player, view);
        player->r.currentAngles[0] = 10;
        ASSERT_EQ(G_EntLinkTo(player, parent, 0), 1);
        EXPECT_EQ(client_.ps.pm_type, c.linked);
        EXPECT_EQ(player->s.lerp.eFlags & 0x80000, 0) << "the player's link is not flagged";
        G_EntUnlink(player);
        EXPECT_EQ(client_.ps.pm_type, c.pmType);
        ExpectVec(client_.ps.viewangles, {10, 20, 0});
        ExpectVec(player->r.currentAngles, {0, 20, 0});
    }
}

TEST_F(GLinkTest, LosingTheTagInAModelChangeUnlinksOnlyTheChildrenOnThatTag)
{
    // Three children share one parent: two on different bones and one on the origin. They are told
    // apart by tagInfo->index, which is the bone's index for a tag and -1 for the origin.
    gentity_s* parent = Ent(ET_SCRIPTMOVER, "rig");
    gentity_s* onArm = Ent(ET_GENERAL, nullptr, {10, 0, 0});
    gentity_s* onOrigin = Ent(ET_GENERAL, nullptr, {3, 0, 0});
    gentity_s* onHand = Ent(ET_GENERAL, nullptr, {15, 0, 0});
    ASSERT_EQ(G_EntLinkTo(onArm, parent, Str("tag_arm")), 1);
    ASSERT_EQ(G_EntLinkTo(onOrigin, parent, 0), 1);
    ASSERT_EQ(G_EntLinkTo(onHand, parent, Str("tag_hand")), 1);
    EXPECT_EQ(onArm->tagInfo->index, 1);

    // An attachment rebuilds the object: the tags keep their bones.
    ASSERT_EQ(G_EntAttach(parent, "gun", Str("tag_hand"), 0), 1);
    EXPECT_EQ(onArm->tagInfo->index, 1);
    EXPECT_EQ(onHand->tagInfo->index, 2);

    // The tags are looked up again when the object is rebuilt, and the stub has neither of them,
    // so both tag children drop off. The child at the origin depends on no bone and becomes the
    // only one in the list.
    G_SetModel(parent, "stub");
    G_EntDetachAll(parent);
    EXPECT_EQ(onArm->tagInfo, nullptr);
    EXPECT_EQ(onHand->tagInfo, nullptr);
    ASSERT_NE(onOrigin->tagInfo, nullptr);
    EXPECT_EQ(onOrigin->tagInfo->index, -1);
    EXPECT_EQ(parent->tagChildren, onOrigin);

    // With the old model back the hand can be linked again. That sets up the next case, where the
    // empty model name leaves the parent with no object at all instead of one that lacks the tag.
    G_SetModel(parent, "rig");
    G_DObjUpdate(parent);
    ASSERT_EQ(G_EntLinkTo(onHand, parent, Str("tag_hand")), 1);
    G_SetModel(parent, "");
    G_DObjUpdate(parent);
    EXPECT_EQ(Com_GetServerDObj(parent->s.number), nullptr);
    EXPECT_EQ(onHand->tagInfo, nullptr) << "no model, no tags";
    EXPECT_NE(onOrigin->tagInfo, nullptr);

    G_FreeEntity(onOrigin);
    EXPECT_EQ(parent->tagChildren, nullptr) << "a freed child leaves its parent's list";
}

TEST_F(GLinkTest, BoneMatricesTurnIntoAxesWithTheirScale)
{
    // Sine and cosine of 45 degrees: a quaternion holds half the angle, so h in one axis and in w
    // is a turn of 90 degrees.
    const float h = 0.70710678f;
    struct Case
    {
        const char* what;
        DObjAnimMat mat;
        V3 forward, left, up;
    };
    // Each matrix is a quaternion in x, y, z, w order, a translation and a weight. The weight is 2
    // divided by the squared length of the quaternion, so it makes up for one that is not
    // normalized. A unit quaternion has 2; the last case has length 2 and so 2 / 4 = 0.5. Its
    // forward x is then 1 - 0.5 * (2h * 2h) = 0, the same as for the unit yaw of 90.
    const Case cases[] = {
        {"identity", {{0, 0, 0, 1}, {0, 0, 0}, 2}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {"yaw 90", {{0, 0, h, h}, {0, 0, 0}, 2}, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}},
        {"pitch 90 looks down", {{0, h, 0, h}, {0, 0, 0}, 2}, {0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
        {"roll 90 lifts the left", {{h, 0, 0, h}, {0, 0, 0}, 2}, {1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
        {"a quaternion of length 2 with its weight",
         {{0, 0, 2 * h, 2 * h}, {0, 0, 0}, 0.5f},
         {0, 1, 0},
         {-1, 0, 0},
         {0, 0, 1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        float axis[3][3];
        AnimMatToAxis(&c.mat, axis);
        ExpectVec(axis[0], c.forward, 1e-5f);
        ExpectVec(axis[1], c.left, 1e-5f);
        ExpectVec(axis[2], c.up, 1e-5f);
    }
}

TEST_F(GLinkTest, TagsInTheWorldAndAMissingTag)
{
    gentity_s* e = Ent(ET_SCRIPTMOVER, "rig", {100, 0, 0}, {0, 90, 0});
    float pos[3];
    ASSERT_EQ(G_DObjGetWorldTagPos(e, Str("tag_hand"), pos), 1);
    ExpectVec(pos, {100, 15, 0});
    // Rows 0 to 2 are the forward, left and up axes and row 3 is the position. The parent faces
    // +y, so the arm at 10 forward is at {100, 10, 0} and its left is -x.
    float mat[4][3];
    ASSERT_EQ(G_DObjGetWorldTagMatrix(e, Str("tag_arm"), mat), 1);
    ExpectVec(mat[0], {0, 1, 0});
    ExpectVec(mat[1], {-1, 0, 0});
    ExpectVec(mat[3], {100, 10, 0});
    float parentAxis[4][3];
    gentity_s* child = Ent(ET_GENERAL, nullptr);
    ASSERT_EQ(G_EntLinkTo(child, e, Str("tag_arm")), 1);
    // For a child on a tag the parent axis is the tag's world matrix, not the entity's, so it must
    // match the matrix asked for directly.
    G_CalcTagParentAxis(child, parentAxis);
    for (int i = 0; i < 4; ++i)
        ExpectVec(parentAxis[i], {mat[i][0], mat[i][1], mat[i][2]}, 1e-5f);

    // These three report a missing tag by their result and leave it to the caller to check.
    // G_DObjGetWorldTagPos_CheckTagExists drops with an error instead, and adds the model's name
    // to the message only when the entity has a model.
    EXPECT_EQ(G_DObjGetWorldTagPos(e, Str("tag_nope"), pos), 0);
    EXPECT_EQ(G_DObjGetLocalTagMatrix(e, Str("tag_nope")), nullptr);
    EXPECT_EQ(G_DObjGetWorldTagMatrix(e, Str("tag_nope"), mat), 0);
    EXPECT_COM_ERROR(ERR_DROP,
                     "\x15Missing tag [tag_nope] on entity [" + std::to_string(e->s.number) + "] (rig)\n",
                     G_DObjGetWorldTagPos_CheckTagExists(e, Str("tag_nope"), pos));
    gentity_s* bare = Ent(ET_GENERAL, nullptr);
    EXPECT_COM_ERROR(ERR_DROP,
                     "\x15Missing tag [tag_arm] on entity [" + std::to_string(bare->s.number) + "]\n",
                     G_DObjGetWorldTagPos_CheckTagExists(bare, Str("tag_arm"), pos));
    EXPECT_EQ(G_DObjGetWorldTagPos_CheckTagExists(e, Str("tag_arm"), pos), 1);
}

TEST_F(GLinkTest, ABoneIsComputedOncePerServerStep)
{
    gentity_s* e = Ent(ET_SCRIPTMOVER, "rig");
    // The pointer leads into the cached skeleton itself and is not a copy. That is why the write
    // of 999 below can serve as a mark: it is read back as long as the cache holds and is gone
    // once the bones are computed again.
    DObjAnimMat* hand = G_DObjGetLocalTagMatrix(e, Str("tag_hand"));
    ASSERT_NE(hand, nullptr);
    EXPECT_NEAR(hand->trans[0], 15, 1e-4);
    // A second question in the same step reads the computed skeleton as it stands.
    hand->trans[0] = 999;
    EXPECT_EQ(G_DObjGetLocalTagMatrix(e, Str("tag_hand"))->trans[0], 999);
    SV_ResetSkeletonCache();
    EXPECT_NEAR(G_DObjGetLocalTagMatrix(e, Str("tag_hand"))->trans[0], 15, 1e-4)
        << "a new step computes anew";
}

TEST_F(GLinkTest, TheAnimationTreeOfEachKindOfEntity)
{
    // Made-up addresses that differ from one another. They stand for trees that are only compared
    // here, never read through.
    XAnimTree_s* own = reinterpret_cast<XAnimTree_s*>(0x1000);
    XAnimTree_s* player = reinterpret_cast<XAnimTree_s*>(0x2000);
    XAnimTree_s* corpse = reinterpret_cast<XAnimTree_s*>(0x3000);
    XAnimTree_s* actorTree = reinterpret_cast<XAnimTree_s*>(0x4000);
    level_bgs.clientinfo[0].pXAnimTree = player;
    struct Case
    {
        const char* what;
        int eType, species, index;
        bool useNumberZero;
        XAnimTree_s* want;
    };
    gentity_s* e = Ent(ET_GENERAL, nullptr);
    // A corpse slot holds its tree and the number of the entity that owns it. The owner is checked
    // further down, where a slot with another number is refused.
    g_scr_data.actorCorpseInfo[2] = {corpse, e->s.number, {}};
    g_scr_data.actorXAnimTrees[3] = actorTree;
    // The player's tree comes from the client info and not from the entity's own field. A player
    // corpse is looked up the same way, by its number, and finds nothing here because entity e is
    // not a client. Index 2 leads to the corpse slot filled above.
    const Case cases[] = {
        {"a script mover", ET_SCRIPTMOVER, 0, 0, false, own},
        {"the player", ET_PLAYER, 0, 0, true, player},
        {"a player corpse in another slot has no client", ET_PLAYER_CORPSE, 0, 0, false, nullptr},
        {"a non-human actor", ET_ACTOR, 1, 0, false, own},
        {"an actor corpse", ET_ACTOR_CORPSE, 0, 2, false, corpse},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        gentity_s* x = c.useNumberZero ? &g_entities[0] : e;
        const int savedType = x->s.eType;
        x->s.eType = c.eType;
        x->s.lerp.u.actor.species = c.species;
        x->s.lerp.u.actor.index = c.index;
        x->pAnimTree = own;
        EXPECT_EQ(G_GetEntAnimTree(x), c.want);
        // Entity 0 and e are used by several cases, so the type and the actor fields are put back
        // before the next one.
        x->s.eType = savedType;
        x->s.lerp.u.actor = {};
    }

    // The client game's access checks the numbers it is given against the tables.
    e->s.eType = ET_ACTOR;
    // Slot 3 of actorXAnimTrees was filled above. The type passed in must also match the entity's
    // own type, or the answer is null even with a valid slot number.
    e->s.lerp.u.actor.actorNum = 3;
    EXPECT_EQ(G_GetEntAnimTreeForCGameHack(e->s.number, ET_ACTOR), actorTree);
    EXPECT_EQ(G_GetEntAnimTreeForCGameHack(e->s.number, ET_SCRIPTMOVER), nullptr) << "another type";
    // The first number past the end and -1 sit right outside both bounds of the table, where an
    // off by one in the range check would show.
    e->s.lerp.u.actor.actorNum = MAX_GAME_ACTORS;
    EXPECT_EQ(G_GetEntAnimTreeForCGameHack(e->s.number, ET_ACTOR), nullptr);
    e->s.lerp.u.actor.actorNum = -1;
    EXPECT_EQ(G_GetEntAnimTreeForCGameHack(e->s.number, ET_ACTOR), nullptr);
    e->s.eType = ET_ACTOR_CORPSE;
    e->s.lerp.u.actor.corpseNum = 2;
    EXPECT_EQ(G_GetEntAnimTreeForCGameHack(e->s.number, ET_ACTOR_CORPSE), corpse);
    g_scr_data.actorCorpseInfo[2].entnum = e->s.number + 1;
    EXPECT_EQ(G_GetEntAnimTreeForCGameHack(e->s.number, ET_ACTOR_CORPSE), nullptr) << "the slot moved on";
    e->s.lerp.u.actor.corpseNum = MAX_ACTOR_CORPSES;
    EXPECT_EQ(G_GetEntAnimTreeForCGameHack(e->s.number, ET_ACTOR_CORPSE), nullptr);
    // The entity number is checked before the entity is read: below zero, the first one past those
    // in use, the first one past the array, and one far outside.
    for (int entnum : {-1, level.num_entities, MAX_GENTITIES, 100000})
        EXPECT_EQ(G_GetEntAnimTreeForCGameHack(entnum, ET_ACTOR_CORPSE), nullptr) << entnum;
    e->s.eType = ET_GENERAL;
    e->s.lerp.u.actor = {};
    // These tables are global, so the made-up pointers are cleared before other code can meet
    // them.
    level_bgs.clientinfo[0].pXAnimTree = nullptr;
    g_scr_data = {};
}

TEST_F(GLinkTest, AChildRidesATagThatTheParentsAnimationMoves)
{
    gentity_s* parent = G_Spawn();
    parent->s.eType = ET_SCRIPTMOVER;
    const float origin[3] = {100, 0, 0};
    G_SetOrigin(parent, origin);
    // The tree has to be in place before G_DObjUpdate builds the object, because the animation
    // below is started on that object.
    parent->pAnimTree = ArmSwingTree();
    G_SetModel(parent, "rig");
    G_DObjUpdate(parent);
    DObj_s* obj = Com_GetServerDObj(parent->s.number);
    ASSERT_NE(obj, nullptr);
    ASSERT_EQ(XAnimSetCompleteGoalWeight(obj, 1, 1.0f, 0.0f, 1.0f, 0, 0, 0), 0);

    // The rider sits one unit beyond the hand, along the hand's forward axis.
    gentity_s* rider = Ent(ET_GENERAL, nullptr, {116, 0, 0});
    ASSERT_EQ(G_EntLinkTo(rider, parent, Str("tag_hand")), 1);
    // The offset is kept in the tag's frame. The hand is at 100 + 15 = 115 and the rider at 116,
    // which leaves 1 forward.
    ExpectVec(rider->tagInfo->axis[3], {1, 0, 0});

    // Each game frame advances the animation, then the rider follows in the think phase. The arm turns 45
    // degrees a frame about its joint at 10 forward of the parent; the hand and the rider turn with it.
    for (int frame = 1; frame <= 2; ++frame)
    {
        SCOPED_TRACE(frame);
        G_RunFrame(level.time + 66);
        const float yaw = 45.0f * frame * 3.14159265f / 180.0f;
        // The rider is 6 from the joint, 5 to the hand and 1 beyond it. After one frame it is at
        // {114.24, 4.24, 0}, after two at {110, 6, 0}.
        ExpectVec(rider->r.currentOrigin, {100 + 10 + 6 * cosf(yaw), 6 * sinf(yaw), 0}, 2e-3f);
        ExpectAngles(rider->r.currentAngles, {0, 45.0f * frame, 0});
    }
    // The parent turning carries the whole arm and the rider round its origin; a roll of the parent
    // tilts the arm's turn, about the parent's up, out of the level.
    struct Turn
    {
        V3 angles, wantOrigin, wantAngles;
    };
    // The arm stays at its 90 degrees here, so the rider is at {10, 6, 0} in the parent's frame.
    // Yaw 90 takes that to {-6, 10, 0}. Roll 30 tilts the 6 to the left into 6 * cos 30 = 5.196
    // across and 6 * sin 30 = 3 up, and the rider, facing along it, looks up by 30, hence pitch
    // -30.
    const Turn turns[] = {
        {{0, 90, 0}, {100 - 6, 10, 0}, {0, 180, 0}},
        {{0, 0, 30}, {110, 5.1961524f, 3}, {-30, 90, 0}},
    };
    for (const Turn& t : turns)
    {
        G_SetAngle(parent, t.angles.data());
        G_RunFrame(level.time + 66);
        ExpectVec(rider->r.currentOrigin, t.wantOrigin, 2e-3f);
        ExpectAngles(rider->r.currentAngles, t.wantAngles);
    }
}

// ---- player links --------------------------------------------------------------------------------------

class GFixedLinkTest : public GLinkTest
{
  protected:
    void SetUp() override
    {
        GLinkTest::SetUp();
        player_ = &g_entities[0];
        player_->s.eType = ET_PLAYER;
        // The yaw of 179 lets a turn of 2 degrees cross the wrap at 180. The clamp limits set
        // below are uneven on purpose: -30 to 50 has its middle at 10, so a clamp centred on the
        // parent's yaw alone would be caught.
        parent_ = Ent(ET_SCRIPTMOVER, nullptr, {50, 60, 70}, {0, 179, 0});
        client_.linkAnglesFrac = 1.0f;
        client_.linkAnglesMinClamp[0] = -30;
        client_.linkAnglesMaxClamp[0] = 50;
        client_.linkAnglesMinClamp[1] = -30;
        client_.linkAnglesMaxClamp[1] = 50;
        const float view[3] = {5, 30, 0};
        SetClientViewAngle(player_, view);
        ASSERT_EQ(G_EntLinkTo(player_, parent_, 0), 1);
    }

    // Turns the parent only. The player's view and clamp follow at the next G_SetPlayerFixedLink.
    void Turn(const V3& angles) { G_SetAngle(parent_, angles.data()); }

    gentity_s* player_ = nullptr;
    gentity_s* parent_ = nullptr;
};

TEST_F(GFixedLinkTest, TheViewClampIsRecentredOnTheParent)
{
    struct Case
    {
        float min, max, center, base, range;
    };
    // The base is the parent's angle plus the middle of the two limits, brought into 0 to 360, and
    // the range is half their distance. For -90 and 0 around 10: 10 - 45 = -35, which becomes 325,
    // with a range of 45.
    const Case cases[] = {
        {-30, 50, 90, 100, 40},
        {-10, 10, 0, 0, 10},
        {-30, 50, 350, 0, 40}, // 360 wraps to 0
        {-90, 0, 10, 325, 45},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.center);
        client_.linkAnglesMinClamp[1] = c.min;
        client_.linkAnglesMaxClamp[1] = c.max;
        const float center[3] = {0, c.center, 0};
        G_UpdateViewAngleClamp(&client_, center);
        EXPECT_FLOAT_EQ(client_.ps.viewAngleClampBase[1], c.base);
        EXPECT_FLOAT_EQ(client_.ps.viewAngleClampRange[1], c.range);
    }
}

TEST_F(GFixedLinkTest, TheViewTurnsByTheParentsTurnDampedByTheFraction)
{
    struct Case
    {
        const char* what;
        float frac;
        V3 from, to;
        V3 wantView;
    };
    // The turn is the difference between two orientations, not between two numbers: 179 to -179 is
    // 2 degrees, so the yaw goes from 30 to 32. Half of a turn of 20 adds 10. In the last case the
    // parent looks the same way as the player, so its roll leaves the line of sight alone and no
    // roll enters the view.
    const Case cases[] = {
        {"across 180 the short way", 1, {0, 179, 0}, {0, -179, 0}, {5, 32, 0}},
        {"a fraction of 0 never follows", 0, {0, 179, 0}, {0, -179, 0}, {5, 30, 0}},
        {"half of a turn", 0.5f, {0, 0, 0}, {0, 20, 0}, {5, 40, 0}},
        {"the parent pitches", 1, {0, 30, 0}, {10, 30, 0}, {15, 30, 0}},
        {"the parent rolls about the line of sight", 1, {5, 30, 0}, {5, 30, 25}, {5, 30, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        client_.linkAnglesFrac = c.frac;
        // With this cleared, the first call below only records the parent's orientation and leaves
        // the view as it is. The second call then has something to measure the turn from.
        client_.prevLinkAnglesSet = false;
        const float view[3] = {5, 30, 0};
        SetClientViewAngle(player_, view);
        const V3 delta = {client_.ps.delta_angles[0], client_.ps.delta_angles[1], client_.ps.delta_angles[2]};
        Turn(c.from);
        G_SetPlayerFixedLink(player_);
        ExpectVec(client_.ps.viewangles, {5, 30, 0});
        Turn(c.to);
        G_SetPlayerFixedLink(player_);
        ExpectVec(client_.ps.viewangles, c.wantView, 2e-3f);
        // The delta angles must move by as much as the view. The view is rebuilt from the player's
        // input plus these deltas, so a turn put only into viewangles would be lost at the next
        // command.
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(client_.ps.delta_angles[i] - delta[i], c.wantView[i] - view[i], 2e-3f) << i;
        ExpectVec(player_->r.currentOrigin, {50, 60, 70});
        EXPECT_EQ(player_->s.lerp.pos.trType, TR_INTERPOLATE);
    }
}

TEST_F(GFixedLinkTest, TheClampFollowsTheParentAndTheLinkAnglesTurnOrCopyIt)
{
    G_SetPlayerFixedLink(player_);
    EXPECT_NEAR(client_.ps.viewAngleClampBase[1], AngleNormalize360(179 + 10), 1e-3);
    // Set after the first call has recorded the parent at 179, so only the later turn of 2 degrees
    // is added: 7 + 2 = 9. With linkFlags 2 the old value does not count and the parent's angles
    // are copied.
    client_.ps.linkAngles[1] = 7;
    Turn({0, -179, 0});
    G_SetPlayerFixedLink(player_);
    EXPECT_NEAR(client_.ps.viewAngleClampBase[1], AngleNormalize360(-179 + 10), 1e-3);
    EXPECT_NEAR(client_.ps.linkAngles[1], 9, 1e-3) << "turned with the parent";
    client_.ps.linkFlags = 2;
    G_SetPlayerFixedLink(player_);
    ExpectAngles(client_.ps.linkAngles, {0, -179, 0});
}

TEST_F(GFixedLinkTest, ALockedViewIsHeldToTheParentsOrientation)
{
    // With this flag the view is set to the parent's angles outright, roll included, instead of
    // being turned by a difference. The starting view of {5, 30, 0} leaves no trace.
    client_.ps.pm_flags |= 0x2000000;
    Turn({10, 100, 20});
    G_SetPlayerFixedLink(player_);
    ExpectVec(client_.ps.viewangles, {10, 100, 20});
}

TEST_F(GFixedLinkTest, TheEyeGoesToTheTagWhenAsked)
{
    client_.ps.linkFlags = 1;
    client_.ps.viewHeightCurrent = 60;
    Turn({0, 0, 90}); // up is -y
    G_SetPlayerFixedLink(player_);
    // The eye belongs 60 along the parent's up from the link point: {50, 60 - 60, 70} = {50, 0,
    // 70}. The player's own eye height is measured straight up in the world, so the origin goes 60
    // below that, to a height of 10.
    ExpectVec(player_->r.currentOrigin, {50, 0, 10});
}

TEST_F(GFixedLinkTest, AGunnerSeatIsLeftToTheVehicle)
{
    client_.ps.eFlags |= 0x4000;
    client_.ps.vehiclePos = 1;
    // Copied before the call, because the check is that the origin has not moved at all, wherever
    // the link left it.
    const V3 origin = {player_->r.currentOrigin[0], player_->r.currentOrigin[1], player_->r.currentOrigin[2]};
    Turn({0, 90, 0});
    G_SetPlayerFixedLink(player_);
    ExpectVec(client_.ps.viewangles, {5, 30, 0});
    ExpectVec(player_->r.currentOrigin, origin);
    EXPECT_EQ(client_.ps.viewAngleClampRange[1], 0) << "not even the clamp";
    // The global decides whether a gunner is skipped. With it off the clamp is computed as for
    // other links, 90 + 10 = 100. It is set back right after the call, since other tests share it.
    gVehicleRelativeGunnerAngles = false;
    G_SetPlayerFixedLink(player_);
    gVehicleRelativeGunnerAngles = true;
    EXPECT_FLOAT_EQ(client_.ps.viewAngleClampBase[1], 100);
    ExpectVec(client_.ps.viewangles, {5, 30, 0});
}

TEST_F(GFixedLinkTest, GroundTiltCopiesTheAnglesOfAnEntityInUse)
{
    gentity_s* ground = Ent(ET_SCRIPTMOVER, nullptr, {0, 0, 0}, {3, 4, 5});
    client_.groundTiltEntNum = ground->s.number;
    G_UpdateGroundTilt(&client_);
    ExpectVec(client_.ps.groundTiltAngles, {3, 4, 5});
    G_FreeEntity(ground);
    G_UpdateGroundTilt(&client_);
    // A free slot leaves the old value.
    ExpectVec(client_.ps.groundTiltAngles, {3, 4, 5});
    // Numbers outside the entity array must neither be read through nor change the angles. This
    // comes before the ENTITYNUM_NONE case, as the old value has to be non-zero to show that it
    // was kept.
    for (int bad : {-1, MAX_GENTITIES, 70000})
    {
        client_.groundTiltEntNum = bad;
        G_UpdateGroundTilt(&client_);
        ExpectVec(client_.ps.groundTiltAngles, {3, 4, 5});
    }
    // No ground entity is a valid state and means no tilt, so the angles are zeroed here rather
    // than kept.
    client_.groundTiltEntNum = ENTITYNUM_NONE;
    G_UpdateGroundTilt(&client_);
    ExpectVec(client_.ps.groundTiltAngles, {0, 0, 0});
}
} // namespace
