// Link connectivity (disconnections counted per link, recorded per entity in rings of records) and the
// bad-place counts on links.
#include "path_graph_fixture.h"

#include "core/memfile.h"
#include "game/g_fire.h"
#include "tests/support/save_stream.h"

namespace
{
// Node 0 in the middle, linked with four nodes around it 100 away.
std::vector<PB_Node> Star()
{
    std::vector<PB_Node> nodes(5);
    const float at[5][2] = {{0, 0}, {100, 0}, {0, 100}, {-100, 0}, {0, -100}};
    for (int i = 0; i < 5; ++i)
    {
        nodes[i].origin[0] = at[i][0];
        nodes[i].origin[1] = at[i][1];
    }
    return nodes;
}

pathlink_s* MutableLinkTo(pathnode_t* from, int to)
{
    for (int k = 0; k < from->constant.totalLinkCount; ++k)
        if (from->constant.Links[k].nodeNum == to)
            return &from->constant.Links[k];
    return nullptr;
}

TEST_F(PathGraphTest, DisconnectionsKeepTheConnectedLinksFirstAndCountEachBlocker)
{
    UseGraph(Star(), false);
    pathnode_t* centre = N(0);
    ASSERT_EQ(centre->constant.totalLinkCount, 4);
    // Out of order, twice on one link: only the first count takes the link out.
    for (int to : {2, 4, 2})
        Path_DisconnectPath(centre, MutableLinkTo(centre, to));
    EXPECT_EQ(centre->dynamic.wLinkCount, 2);
    EXPECT_EQ(LinkTo(centre, 2)->disconnectCount, 2);
    EXPECT_TRUE(LinkCountsHold());
    Path_ConnectPath(centre, 2u);
    EXPECT_EQ(centre->dynamic.wLinkCount, 2);
    Path_ConnectPath(centre, 4u);
    EXPECT_EQ(centre->dynamic.wLinkCount, 3);
    // A target without a disconnected link is left alone.
    Path_ConnectPath(centre, 1u);
    EXPECT_EQ(centre->dynamic.wLinkCount, 3);
    Path_ConnectPath(centre, 2u);
    EXPECT_EQ(centre->dynamic.wLinkCount, 4);
    EXPECT_TRUE(LinkCountsHold());
}

TEST_F(PathGraphTest, ConnectingALinkWithNoDisconnectionLeftKeepsItConnectedAtZero)
{
    UseGraph(Star(), false);
    pathnode_t* centre = N(0);
    pathlink_s* link = MutableLinkTo(centre, 1);
    Path_ConnectPath(centre, link);
    EXPECT_EQ(LinkTo(centre, 1)->disconnectCount, 0);
    EXPECT_EQ(centre->dynamic.wLinkCount, 4);
    // One blocker now disconnects it, and one reconnection brings it back.
    Path_DisconnectPath(centre, MutableLinkTo(centre, 1));
    EXPECT_EQ(LinkTo(centre, 1)->disconnectCount, 1);
    EXPECT_EQ(centre->dynamic.wLinkCount, 3);
    EXPECT_TRUE(LinkCountsHold());
    // A disconnected link whose count was left at 0 (by an overflowed count) rejoins the connected ones.
    MutableLinkTo(centre, 1)->disconnectCount = 0;
    Path_ConnectPath(centre, 1u);
    EXPECT_EQ(LinkTo(centre, 1)->disconnectCount, 0);
    EXPECT_EQ(centre->dynamic.wLinkCount, 4);
    EXPECT_TRUE(LinkCountsHold());
}

TEST_F(PathGraphTest, EntityRingsReconnectALinkOnlyWhenEveryBlockerHasReconnected)
{
    UseGraph(Star(), false);
    gentity_s* doorA = &g_entities[10];
    gentity_s* doorB = &g_entities[11];
    pathnode_t* centre = N(0);
    Path_DisconnectPath(doorA, centre, MutableLinkTo(centre, 1));
    Path_DisconnectPath(doorA, centre, MutableLinkTo(centre, 3));
    Path_DisconnectPath(doorA, N(1), MutableLinkTo(N(1), 0));
    Path_DisconnectPath(doorB, centre, MutableLinkTo(centre, 1));
    EXPECT_NE(doorA->disconnectedLinks, 0);
    EXPECT_NE(doorB->disconnectedLinks, 0);
    EXPECT_EQ(centre->dynamic.wLinkCount, 2);
    EXPECT_TRUE(LinkCountsHold());

    Path_ConnectPathsForEntity(doorA);
    EXPECT_EQ(doorA->disconnectedLinks, 0);
    EXPECT_TRUE(doorA->flags & 0x400);
    EXPECT_EQ(LinkTo(centre, 1)->disconnectCount, 1);
    EXPECT_EQ(LinkTo(centre, 3)->disconnectCount, 0);
    EXPECT_EQ(N(1)->dynamic.wLinkCount, N(1)->constant.totalLinkCount);
    EXPECT_TRUE(LinkCountsHold());
    Path_ConnectPathsForEntity(doorB);
    EXPECT_EQ(centre->dynamic.wLinkCount, 4);
    EXPECT_TRUE(LinkCountsHold());
    // Every record is back in the free ring: 2047 links can be disconnected again, not one more.
    std::vector<std::pair<pathnode_t*, pathlink_s*>> links;
    for (int i = 0; i < 5; ++i)
        for (int k = 0; k < N(i)->constant.totalLinkCount; ++k)
            links.emplace_back(N(i), &N(i)->constant.Links[k]);
    ASSERT_GE(links.size(), 9u); // fewer than 256 counts a link
    for (int i = 0; i < PATH_LINK_INFO_COUNT - 1; ++i)
    {
        // The link at a place moves as links swap; the record keeps the node and the target.
        auto [node, link] = links[(size_t)i % links.size()];
        Path_DisconnectPath(doorA, node, link);
    }
    EXPECT_TRUE(LinkCountsHold());
    EXPECT_COM_ERROR(ERR_DROP, "\x15Max number of disconnected paths exceeded",
                     Path_DisconnectPath(doorB, centre, &centre->constant.Links[0]));
}

TEST_F(PathGraphTest, ASavedRingComesBackWithItsRecordsAndCounts)
{
    UseGraph(Star(), false);
    gentity_s* door = &g_entities[10];
    Path_DisconnectPath(door, N(0), MutableLinkTo(N(0), 1));
    Path_DisconnectPath(door, N(1), MutableLinkTo(N(1), 0));
    Path_DisconnectPath(door, N(0), MutableLinkTo(N(0), 3));
    // The save form: each record of the ring from its first, four 16-bit big-endian numbers.
    const uint16_t first = door->disconnectedLinks;
    std::vector<uint8_t> bytes;
    std::vector<PathLinkInfo> ring;
    for (uint16_t r = first;;)
    {
        const PathLinkInfo& info = g_path.pathLinkInfoArray[r];
        ring.push_back(info);
        for (uint16_t v : {info.from, info.to, info.prev, info.next})
        {
            bytes.push_back((uint8_t)(v >> 8));
            bytes.push_back((uint8_t)v);
        }
        r = info.next;
        if (r == first)
            break;
    }
    ASSERT_EQ(ring.size(), 3u);

    MemFile_AllocSaveBuffer(true);
    UseGraph(Star(), false);
    door->disconnectedLinks = first;
    ReadEntityDisconnectedLinks(door, SaveStream_FeedCommittedSave(bytes.data(), bytes.size()));
    EXPECT_EQ(LinkTo(N(0), 1)->disconnectCount, 1);
    EXPECT_EQ(LinkTo(N(1), 0)->disconnectCount, 1);
    EXPECT_EQ(LinkTo(N(0), 3)->disconnectCount, 1);
    EXPECT_EQ(LinkTo(N(0), 2)->disconnectCount, 0);
    uint16_t r = first;
    for (const PathLinkInfo& info : ring)
    {
        EXPECT_EQ(g_path.pathLinkInfoArray[r].from, info.from);
        EXPECT_EQ(g_path.pathLinkInfoArray[r].to, info.to);
        r = g_path.pathLinkInfoArray[r].next;
    }
    EXPECT_EQ(r, first);
    // The records left the free ring: none of them is handed out again.
    for (uint16_t f = g_path.pathLinkInfoArray[0].next, n = 0; f && n < PATH_LINK_INFO_COUNT;
         f = g_path.pathLinkInfoArray[f].next, ++n)
        for (uint16_t used = first, k = 0; k < 3; used = g_path.pathLinkInfoArray[used].next, ++k)
            ASSERT_NE(f, used);

    // A record naming a node past the spawned ones is a bad save.
    UseGraph(Star(), false);
    door->disconnectedLinks = first;
    bytes[0] = 0;
    bytes[1] = 9;
    EXPECT_COM_ERROR(
        ERR_DROP, "GAME_ERR_SAVEGAME_BAD",
        ReadEntityDisconnectedLinks(door, SaveStream_FeedCommittedSave(bytes.data(), bytes.size())));
}

TEST_F(PathGraphTest, AnEntityDisconnectsTheLinksThroughItOnceHoweverOftenAsked)
{
    // A door between node 0 and node 1 (an inline model of the world would do the same).
    UseGraph(Star(), false);
    gentity_s* door = &g_entities[12];
    door->s.number = 12;
    door->r.inuse = 1;
    door->r.contents = CONTENTS_SOLID;
    door->flags = 0x100 | 0x200;
    const float mins[3] = {45, -20, 0}, maxs[3] = {55, 20, 100};
    for (int k = 0; k < 3; ++k)
    {
        door->r.mins[k] = mins[k];
        door->r.maxs[k] = maxs[k];
    }
    SV_LinkEntity(door);
    level.time = 500;
    Path_AutoDisconnectPaths();
    Path_DisconnectPathsForEntity(door);
    EXPECT_EQ(door->iDisconnectTime, 500);
    EXPECT_FALSE(door->flags & 0x400);
    EXPECT_EQ(LinkTo(N(0), 1)->disconnectCount, 1);
    EXPECT_EQ(LinkTo(N(1), 0)->disconnectCount, 1);
    EXPECT_EQ(LinkTo(N(0), 2)->disconnectCount, 0);
    EXPECT_TRUE(LinkCountsHold());
    Path_ConnectPathsForEntity(door);
    EXPECT_EQ(LinkTo(N(0), 1)->disconnectCount, 0);
    EXPECT_TRUE(LinkCountsHold());
}

TEST_F(PathGraphTest, BadPlaceCountsSaturateAndSelectTeamsByMask)
{
    pathlink_s link{};
    for (int i = 0; i < 300; ++i)
        Path_UpdateBadPlaceCountForLink(&link, 0x2 | 0x8, 1);
    Path_UpdateBadPlaceCountForLink(&link, 0x1, -1);
    EXPECT_EQ(link.ubBadPlaceCount[0], 0);
    EXPECT_EQ(link.ubBadPlaceCount[1], 255);
    EXPECT_EQ(link.ubBadPlaceCount[2], 0);
    EXPECT_EQ(link.ubBadPlaceCount[3], 255);
    for (int i = 0; i < 255; ++i)
        Path_UpdateBadPlaceCountForLink(&link, 0x2, -1);
    EXPECT_EQ(link.ubBadPlaceCount[1], 0);
}

TEST_F(PathGraphTest, ArcBadPlacesCountTheLinksThatCrossThemTowardTheirCentre)
{
    // Two nodes far to each side of the arc's centre: the link between them crosses the circle.
    UseGraph({Node(-250, 0), Node(250, 0), Node(250, 280), Node(-100, 290)}, false);
    badplace_arc_t arc = {{0, 0, 0}, 100, 50, 0, 360};
    Path_UpdateArcBadPlaceCount(&arc, 0x2, 1);
    EXPECT_EQ(LinkTo(N(0), 1), nullptr); // 500 apart: no link
    // Links from 2 toward 1 cross nothing: 1 (250, 0) is outside the circle and so is the segment.
    EXPECT_EQ(LinkTo(N(2), 1)->ubBadPlaceCount[1], 0);
    EXPECT_FALSE(Path_IsBadPlaceLink(2, 1, 1));

    UseGraph({Node(-140, 0), Node(140, 0), Node(0, 200)}, false);
    Path_UpdateArcBadPlaceCount(&arc, 0x2, 1);
    // The segment through the centre crosses; each direction counts from its own node.
    EXPECT_EQ(LinkTo(N(0), 1)->ubBadPlaceCount[1], 1);
    EXPECT_EQ(LinkTo(N(1), 0)->ubBadPlaceCount[1], 1);
    EXPECT_TRUE(Path_IsBadPlaceLink(0, 1, 1));
    EXPECT_FALSE(Path_IsBadPlaceLink(0, 1, 2));
    // Links with node 2 pass beside the circle (and those from node 0 lead away from the centre).
    EXPECT_EQ(LinkTo(N(0), 2)->ubBadPlaceCount[1], 0);
    EXPECT_EQ(LinkTo(N(2), 0)->ubBadPlaceCount[1], 0);
    Path_UpdateArcBadPlaceCount(&arc, 0x2, -1);
    EXPECT_EQ(LinkTo(N(0), 1)->ubBadPlaceCount[1], 0);

    // An arc from 350 to 10 wraps around 0 and points along +x: narrow, with the link's far end on the
    // inner side of both its planes.
    badplace_arc_t wrapped = {{0, 0, 0}, 100, 50, 350, 10};
    Path_UpdateArcBadPlaceCount(&wrapped, 0x1, 1);
    EXPECT_EQ(LinkTo(N(0), 1)->ubBadPlaceCount[0], 1);
    EXPECT_TRUE(Path_IsNodeInArc(N(1), wrapped.origin, 150, 350, 10, 50));
    EXPECT_FALSE(Path_IsNodeInArc(N(2), wrapped.origin, 150, 350, 10, 50));
}

TEST_F(PathGraphTest, AZeroWidthArcHasItsCentroidTwoThirdsOutAndCountsOnlyLinksTowardIt)
{
    // Its centroid is the limit of the sector's, two thirds of the radius along the arc's yaw (the
    // formula's own 0 / 0 would count links in both directions).
    UseGraph({Node(-140, 0), Node(140, 0)}, false);
    badplace_arc_t arc = {{0, 0, 0}, 100, 50, 0, 0};
    Path_UpdateArcBadPlaceCount(&arc, 0x1, 1);
    EXPECT_EQ(LinkTo(N(0), 1)->ubBadPlaceCount[0], 1);
    EXPECT_EQ(LinkTo(N(1), 0)->ubBadPlaceCount[0], 0);
    // The node tests read equal angles the same way, as no direction: nodes on either side of the centre
    // are outside, and only a node whose circle holds the centre is inside.
    UseGraph({Node(-140, 0), Node(140, 0), Node(0, 0), Node(0, 60)}, false);
    EXPECT_FALSE(Path_IsNodeInArc(N(0), arc.origin, 200, 0, 0, 50));
    EXPECT_FALSE(Path_IsNodeInArc(N(1), arc.origin, 200, 0, 0, 50));
    EXPECT_TRUE(Path_IsNodeInArc(N(2), arc.origin, 200, 0, 0, 50));
    EXPECT_FALSE(Path_IsNodeInArc(N(3), arc.origin, 200, 0, 0, 50));
    EXPECT_TRUE(Path_IsNodeInArc(N(2), arc.origin, 200, 30, 90, 50)) << "its centre, whatever the range";
}

TEST_F(PathGraphTest, AFullCircleIsAFullCylinderForTheLimitedDepthArcToo)
{
    // Two nodes east of the centre: with the centre as the centroid only the link toward it is counted
    // (a zero width would put the centroid 200 east, between them, and count the link leading away).
    UseGraph({Node(100, 0), Node(290, 0)}, false);
    ASSERT_NE(LinkTo(N(0), 1), nullptr);
    struct Case
    {
        const char* what;
        float angle0, angle1;
    } cases[] = {{"0 to 360", 0, 360}, {"a turn and more", -10, 400}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        badplace_arc_t arc = {{0, 0, 0}, 300, 50, c.angle0, c.angle1};
        Path_UpdateLimitedDepthArcBadPlaceCount(&arc, 0x1, 1, 1);
        EXPECT_EQ(LinkTo(N(1), 0)->ubBadPlaceCount[0], 1);
        EXPECT_EQ(LinkTo(N(0), 1)->ubBadPlaceCount[0], 0);
        Path_UpdateArcBadPlaceCount(&arc, 0x1, -1);
        EXPECT_EQ(LinkTo(N(1), 0)->ubBadPlaceCount[0], 0) << "the plain update covers the same links";
    }
}

TEST_F(PathGraphTest, ANodeAtTheCentreOfAnArcNarrowerThanItsRadiusIsInside)
{
    UseGraph({Node(0, 0), Node(20, 0), Node(30, 0)}, false);
    const float origin[3] = {0, 0, 0};
    EXPECT_TRUE(Path_IsNodeInArc(N(0), origin, 10, 0, 360, 50));
    EXPECT_TRUE(Path_IsNodeInArc(N(1), origin, 10, 0, 360, 50));
    EXPECT_FALSE(Path_IsNodeInArc(N(2), origin, 10, 0, 360, 50));
}

TEST_F(PathGraphTest, LimitedDepthArcCountsOnlyLinksWithinTheDepthOfTheNearestNode)
{
    // A chain of nodes 200 apart along x, each linked to its neighbours only; the arc covers them all.
    std::vector<PB_Node> chain;
    for (int i = 0; i < 6; ++i)
        chain.push_back(Node(200.0f * i, 0));
    UseGraph(chain, false);
    ASSERT_EQ(N(2)->constant.totalLinkCount, 2);
    badplace_arc_t arc = {{0, 0, 0}, 2000, 50, 0, 360};
    level.iSearchFrame = 7;
    Path_UpdateLimitedDepthArcBadPlaceCount(&arc, 0x4, 1, 1);
    // From node 0 (the nearest): its own links and its neighbour's, each only toward the centroid.
    int counted = 0;
    for (int i = 0; i < 2; ++i)
        for (int k = 0; k < N(i)->constant.totalLinkCount; ++k)
            counted += N(i)->constant.Links[k].ubBadPlaceCount[2];
    EXPECT_GT(counted, 0);
    for (int i = 2; i < 6; ++i)
        for (int k = 0; k < N(i)->constant.totalLinkCount; ++k)
            EXPECT_EQ(N(i)->constant.Links[k].ubBadPlaceCount[2], 0) << i;
    // The visit marks are back.
    for (int i = 0; i < 6; ++i)
        EXPECT_LE(N(i)->transient.iSearchFrame, 7);
}
} // namespace
