// Render nodes: the entries of a render list, each drawing itself, describing itself for a dump and
// giving its sort key.
#pragma once

#include <cstdint>

enum vrxSortType
{
    VRXSORT_OPAQUE = 0,
    VRXSORT_TRANSLUCENT = 1,
};

struct vrxSortInfo
{
    vrxSortType Type;
    union
    {
        float Dist;    // translucent nodes sort by distance
        uint32_t Hash; // opaque ones by state
    };
};

enum vrxNodeType
{
    VRXNODE_SCENE = 0,
    VRXNODE_CUSTOM = 1,
};

class vrxRenderNode_Vtbl
{
  public:
    constexpr vrxRenderNode_Vtbl() = default;
    virtual ~vrxRenderNode_Vtbl();
    virtual void Dummy();
};

class vrxRenderNode : public vrxRenderNode_Vtbl
{
  public:
    vrxRenderNode* Next = nullptr; // the next node of its list
    union
    {
        uint32_t SortHash = 0;
        float SortDist;
    };
    int32_t DumpFifoRange = 0;

    constexpr vrxRenderNode() = default;
    virtual void Render() = 0;
    // `desc` holds at least 64 characters.
    virtual void GetDesc(char* desc);
    virtual void GetSortInfo(vrxSortInfo& info);
};

class vrxRenderCallbackNode : public vrxRenderNode
{
  public:
    typedef void (*Callback)(void* Data, vrxRenderCallbackNode* node);

    vrxNodeType Type = VRXNODE_CUSTOM;
    Callback Fn = nullptr;
    void* Data = nullptr;
    vrxSortInfo SortInfo{};

    void Render() override;
    void GetDesc(char* desc) override;
    void GetSortInfo(vrxSortInfo& info) override;
};

class vrxDummyRenderNode : public vrxRenderNode
{
  public:
    constexpr vrxDummyRenderNode() = default;
    void Render() override;
    void GetDesc(char* desc) override;
};

// Ends every render list.
extern vrxDummyRenderNode vrxRenderListEndNodeInstance;
