// The representative back-end frame with its bound set-ups, on the started renderer: the bytes it writes
// into the pipe's FIFO, hashed, are the same on every processor and with every variant of the C library's
// maths.
#include "tests/determinism/det_hash.h"

#include "core/com_print.h"
#include "core/dvar_fixture.h"
#include "host/gx/gx.h"
#include "host/gx/gx_control.h"
#include "support/scene_frame.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace
{
class DetRenderBackTest : public DvarTest
{
  protected:
    void SetUp() override
    {
        DvarTest::SetUp();
        SceneFrame_StartRenderer();
    }
    void TearDown() override
    {
        SceneFrame_StopRenderer();
        DvarTest::TearDown();
    }

    static uint8_t* WritePointer(GXFifoObj* fifo)
    {
        GXGetCPUFifo(fifo);
        void *readPtr, *writePtr;
        GXGetFifoPtrs(fifo, &readPtr, &writePtr);
        return static_cast<uint8_t*>(writePtr);
    }
};

TEST_F(DetRenderBackTest, ARepresentativeFramesFifoBytesGiveTheirStoredHash)
{
    SceneFrame frame({.sets = 4, .twoDCommands = 12}, SceneFrameSetUps::BOUND);
    GXFifoObj fifo;
    GXFlush();
    const uint8_t* start = WritePointer(&fifo);
    try
    {
        ComErrorSite site;
        frame.Run();
    }
    catch (const ComErrorUnwind&)
    {
        FAIL() << "the frame raised: " << com_errorMessage;
    }
    GXFlush();
    ASSERT_FALSE(GXHostIsFaulted()) << GXHostGetFaults()[0].text;
    const uint8_t* end = WritePointer(&fifo);

    // The ring's bytes from the frame's start to its end, across the wrap if the frame crossed it.
    std::vector<uint8_t> bytes;
    if (end >= start)
        bytes.assign(start, end);
    else
    {
        bytes.assign(start, static_cast<const uint8_t*>(fifo.end));
        bytes.insert(bytes.end(), static_cast<const uint8_t*>(fifo.base), end);
    }
    ASSERT_GT(bytes.size(), 1024u);
    ASSERT_LT(bytes.size(), size_t(fifo.size));
    bytes.resize((bytes.size() + 3) & ~size_t(3));
    DetHash hash;
    for (size_t i = 0; i < bytes.size(); i += 4)
        hash.Int(int32_t(uint32_t(bytes[i]) << 24 | uint32_t(bytes[i + 1]) << 16 |
                         uint32_t(bytes[i + 2]) << 8 | bytes[i + 3]));
    EXPECT_EQ(hash.Value(), 0xc0346333a4283bccull)
        << "hash " << hash.Hex() << " over " << bytes.size() << " bytes";
}
} // namespace
