// The render-node classes: what each one draws, how it describes itself, and the sort key it gives.
#include "vrx/vrx_node.h"

#include <cstring>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

namespace
{
// A node of the base class's own behaviour: only Render is its own.
class PlainNode : public vrxRenderNode
{
  public:
    int renders = 0;
    void Render() override { ++renders; }
};

// The factory is a function, so each node is built inside its own test and not while the table is
// being initialised.
struct DescCase
{
    const char* name;
    std::function<std::unique_ptr<vrxRenderNode>()> make;
    const char* desc;
};

const DescCase kDescCases[] = {
    {"BaseWritesAnEmptyString", [] { return std::make_unique<PlainNode>(); }, ""},
    {"CallbackNode", [] { return std::make_unique<vrxRenderCallbackNode>(); }, "CustomNode\t"},
    {"DummyNode", [] { return std::make_unique<vrxDummyRenderNode>(); }, "dummy"},
};

class VrxNodeDescTest : public ::testing::TestWithParam<DescCase>
{
};

TEST_P(VrxNodeDescTest, GetDescWritesItsText)
{
    std::unique_ptr<vrxRenderNode> node = GetParam().make();
    char desc[64];
    // Filling the buffer with x leaves no terminator in it, so the comparison holds only if
    // GetDesc writes its own. The base node's empty description therefore has to store a zero in
    // desc[0]; a GetDesc that wrote nothing would fail.
    memset(desc, 'x', sizeof(desc));
    node->GetDesc(desc);
    EXPECT_STREQ(desc, GetParam().desc);
}

INSTANTIATE_TEST_SUITE_P(Cases, VrxNodeDescTest, ::testing::ValuesIn(kDescCases),
                         [](const auto& c) { return std::string(c.param.name); });

TEST(VrxNodeTest, BaseAndDummyLeaveTheSortInfoAlone)
{
    // Both nodes are given the same info in turn, so a write by either of them to the type or the
    // hash shows in the checks at the end.
    vrxSortInfo info{VRXSORT_TRANSLUCENT, {}};
    info.Hash = 0xDEADBEEF;
    PlainNode plain;
    plain.GetSortInfo(info);
    vrxRenderListEndNodeInstance.GetSortInfo(info);
    EXPECT_EQ(info.Type, VRXSORT_TRANSLUCENT);
    EXPECT_EQ(info.Hash, 0xDEADBEEFu);
}

TEST(VrxNodeTest, CallbackNodeCopiesItsSortInfo)
{
    vrxRenderCallbackNode node;
    node.SortInfo.Type = VRXSORT_TRANSLUCENT;
    node.SortInfo.Dist = 12.5f;
    vrxSortInfo info{VRXSORT_OPAQUE, {}};
    node.GetSortInfo(info);
    EXPECT_EQ(info.Type, VRXSORT_TRANSLUCENT);
    EXPECT_EQ(info.Dist, 12.5f);
    // info still holds the translucent type from the first call, so this half passes only if
    // GetSortInfo copies the node's current values again.
    node.SortInfo = {VRXSORT_OPAQUE, {}};
    node.SortInfo.Hash = 0x1234;
    node.GetSortInfo(info);
    EXPECT_EQ(info.Type, VRXSORT_OPAQUE);
    EXPECT_EQ(info.Hash, 0x1234u);
}

struct CallbackRecord
{
    void* data = nullptr;
    vrxRenderCallbackNode* node = nullptr;
    int calls = 0;
};

// The test passes the record's own address as the node's Data, so storing the pointer here lets it
// check that the pointer arrived unchanged.
void RecordCallback(void* data, vrxRenderCallbackNode* node)
{
    CallbackRecord* r = static_cast<CallbackRecord*>(data);
    r->data = data;
    r->node = node;
    ++r->calls;
}

TEST(VrxNodeTest, CallbackNodeRendersThroughItsFunction)
{
    CallbackRecord record;
    vrxRenderCallbackNode node;
    node.Fn = RecordCallback;
    node.Data = &record;
    // The call goes through a base pointer, as a list of mixed nodes would make it, so it depends
    // on Render being overridden.
    vrxRenderNode* asNode = &node;
    asNode->Render();
    EXPECT_EQ(record.calls, 1);
    EXPECT_EQ(record.data, &record);
    EXPECT_EQ(record.node, &node);
}

TEST(VrxNodeTest, EndOfListNodeIsADummyThatDrawsNothing)
{
    vrxRenderNode& end = vrxRenderListEndNodeInstance;
    char desc[64];
    end.GetDesc(desc);
    EXPECT_STREQ(desc, "dummy");
    end.Render();
    end.Dummy();
    EXPECT_EQ(end.Next, nullptr);
}
} // namespace
