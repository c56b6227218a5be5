// Back-end frames for tests: a frame's data with its views, and command lists written record by record as
// the front end writes them (each led by its id and byte count, ended by the end record).
#pragma once

#include "render/r_backend_data.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

// One command list. Records are appended in place, so a list's start stays where it is while it grows up
// to its capacity.
class CommandListWriter
{
  public:
    explicit CommandListWriter(size_t capacityBytes = 16384);

    // A record of `byteCount` bytes (header included, a multiple of 4), zeroed, its header written.
    GfxCmdHeader* AddRecord(uint16_t id, uint16_t byteCount);
    // A record of the command's own type, zeroed, its header written.
    template <class T> T* Add(uint16_t id)
    {
        return reinterpret_cast<T*>(AddRecord(id, static_cast<uint16_t>((sizeof(T) + 3) & ~size_t(3))));
    }
    // A 2-D text record with its text after it, as the text adders write it.
    GfxCmdDrawText2D* AddText2D(const char* text);
    // The end record.
    void End();
    const uint8_t* Start() const { return bytes_.data(); }
    void Clear() { used_ = 0; }

  private:
    std::vector<uint8_t> bytes_;
    size_t used_ = 0;
};

// A frame's back-end data, zeroed, with room for views and a shared list.
class BackEndDataWriter
{
  public:
    static constexpr int MAX_VIEWS = 2;

    BackEndDataWriter();

    GfxBackEndData* Data() { return data_.get(); }
    CommandListWriter& SharedList() { return shared_; }
    // Adds a view, the one drawn when it is the first; its own list stays null until ViewList is asked.
    GfxViewInfo* AddView();
    CommandListWriter& ViewList(int view);
    // The frame's flags and lists as the front end leaves them when it issues the frame.
    GfxBackEndData* Issue(unsigned int drawType);

  private:
    std::unique_ptr<GfxBackEndData> data_;
    std::unique_ptr<GfxViewInfo[]> views_;
    CommandListWriter shared_;
    CommandListWriter viewLists_[MAX_VIEWS];
    bool viewListUsed_[MAX_VIEWS] = {};
};
