// Back-end frames for tests: zeroed data with views, and command lists written in place.
#include "support/backend_data.h"

#include <algorithm>
#include <cassert>
#include <cstddef>

// Packs command records one after another into fixed byte buffers and hangs the finished lists on
// a zeroed frame. The buffers do not grow, so record pointers stay valid while a list is written.
// Issue only publishes the list starts, so End must close each list before it is read.
CommandListWriter::CommandListWriter(size_t capacityBytes) : bytes_(capacityBytes, 0) {}

GfxCmdHeader* CommandListWriter::AddRecord(uint16_t id, uint16_t byteCount)
{
    assert(byteCount >= sizeof(GfxCmdHeader) && byteCount % 4 == 0);
    assert(used_ + byteCount <= bytes_.size());
    uint8_t* at = bytes_.data() + used_;
    // Clear only rewinds the position, so bytes of an earlier list may still lie here.
    memset(at, 0, byteCount);
    auto* header = reinterpret_cast<GfxCmdHeader*>(at);
    header->id = id;
    header->byteCount = byteCount;
    used_ += byteCount;
    return header;
}

GfxCmdDrawText2D* CommandListWriter::AddText2D(const char* text)
{
    const size_t length = strlen(text) + 1;
    const size_t bytes = (offsetof(GfxCmdDrawText2D, text) + length + 3) & ~size_t(3);
    // A short text may need less than the whole struct; the larger size keeps every field inside
    // the record.
    auto* cmd = reinterpret_cast<GfxCmdDrawText2D*>(
        AddRecord(RC_DRAW_TEXT_2D, static_cast<uint16_t>(std::max(bytes, sizeof(GfxCmdDrawText2D)))));
    memcpy(cmd->text, text, length);
    cmd->maxChars = 0x7FFFFFFF;
    return cmd;
}

void CommandListWriter::End()
{
    AddRecord(RC_END_OF_LIST, sizeof(GfxCmdHeader));
}

BackEndDataWriter::BackEndDataWriter()
    : data_(std::make_unique<GfxBackEndData>()), views_(std::make_unique<GfxViewInfo[]>(MAX_VIEWS))
{
    data_->viewInfo = views_.get();
}

GfxViewInfo* BackEndDataWriter::AddView()
{
    assert(data_->viewInfoCount < unsigned(MAX_VIEWS));
    GfxViewInfo* view = &views_[data_->viewInfoCount++];
    // As the front end leaves it when it adds the view to the frame.
    view->input.data = data_.get();
    return view;
}

CommandListWriter& BackEndDataWriter::ViewList(int view)
{
    viewListUsed_[view] = true;
    return viewLists_[view];
}

GfxBackEndData* BackEndDataWriter::Issue(unsigned int drawType)
{
    data_->drawType = drawType;
    data_->cmds = shared_.Start();
    // A list nobody asked for has no end record, so its view gets null instead.
    for (int i = 0; i < MAX_VIEWS; ++i)
        views_[i].cmds = viewListUsed_[i] ? viewLists_[i].Start() : nullptr;
    return data_.get();
}
