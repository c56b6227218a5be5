// The render-node classes.
#include "vrx/vrx_node.h"

#include <cstring>

// Plain nodes get an empty description and leave the sort key untouched, while a callback node
// hands drawing to its function.
constinit vrxDummyRenderNode vrxRenderListEndNodeInstance;

vrxRenderNode_Vtbl::~vrxRenderNode_Vtbl() = default;

void vrxRenderNode_Vtbl::Dummy() {}

void vrxRenderNode::GetDesc(char* desc)
{
    desc[0] = '\0';
}

void vrxRenderNode::GetSortInfo(vrxSortInfo&) {}

void vrxRenderCallbackNode::Render()
{
    // Fn defaults to null, so it must be set before the node is drawn.
    Fn(Data, this);
}

void vrxRenderCallbackNode::GetDesc(char* desc)
{
    strcpy(desc, "CustomNode\t");
}

void vrxRenderCallbackNode::GetSortInfo(vrxSortInfo& info)
{
    info = SortInfo;
}

void vrxDummyRenderNode::Render() {}

void vrxDummyRenderNode::GetDesc(char* desc)
{
    strcpy(desc, "dummy");
}
