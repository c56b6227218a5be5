// A voice engine over sample memory sized exactly (a read past it is a sanitizer report) and registered
// with the graphics library's address registry, with frames stepped by hand.
#pragma once

#include "host/ax/adpcm.h"
#include "host/ax/ax.h"
#include "host/ax/ax_control.h"
#include "host/axart/axart.h"
#include "host/gx/gx.h"
#include "host/gx/gx_control.h"
#include "host/mix/mix.h"
#include "host/mix/mix_control.h"

#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

namespace axtest
{
class AxFixture : public ::testing::Test
{
protected:
    std::vector<uint8_t> memory; // exactly sized: a read past it is a sanitizer report
    uint32_t memoryBytes = 0;
    uint32_t gpuBase = 0;

    void SetUp() override
    {
        GXHostResetForTest();
        AXHostResetForTest();
        AXInitEx(1);
        MIXInit();
        AXARTInit();
    }
    void TearDown() override { AXHostResetForTest(); }

    // Registers bytes as the sample memory; the GPU (physical) byte address of its start.
    uint32_t Load(const std::vector<uint8_t>& bytes)
    {
        memoryBytes = uint32_t(bytes.size());
        memory = bytes; // frames need 8-byte alignment, which the allocator gives
        gpuBase = GXHostRegisterGpuRange(memory.data(), memoryBytes, "test samples");
        return gpuBase;
    }

    // A voice playing count samples from sample memory's start at the ratio, running.
    static void Program(AXVPB* v, uint32_t baseByte, uint32_t samples, bool loop, uint32_t loopSample,
                        const int16_t* coefs, float ratio = 1.0f)
    {
        AXPBADDR addr{};
        addr.loopFlag = loop ? 1 : 0;
        addr.format = AX_PB_FORMAT_ADPCM;
        const uint32_t start = AdpcmSampleAddress(baseByte, 0);
        const uint32_t end = AdpcmSampleAddress(baseByte, samples - 1);
        const uint32_t loopAt = AdpcmSampleAddress(baseByte, loopSample);
        addr.currentAddressHi = uint16_t(start >> 16);
        addr.currentAddressLo = uint16_t(start);
        addr.endAddressHi = uint16_t(end >> 16);
        addr.endAddressLo = uint16_t(end);
        addr.loopAddressHi = uint16_t(loopAt >> 16);
        addr.loopAddressLo = uint16_t(loopAt);
        AXSetVoiceAddr(v, &addr);
        AXPBADPCM adpcm{};
        if (coefs)
            memcpy(adpcm.a, coefs, sizeof(adpcm.a));
        AXSetVoiceAdpcm(v, &adpcm);
        AXPBSRC src{};
        AXSetVoiceSrc(v, &src);
        AXSetVoiceSrcRatio(v, ratio);
        AXSetVoiceState(v, AX_PB_STATE_RUN);
    }

    static uint32_t Current(const AXVPB* v)
    {
        return AXJoinAddress(v->pb.addr.currentAddressHi, v->pb.addr.currentAddressLo);
    }
};

// Frames of silence-coded data: every frame's header 0 (predictor 0, scale 0) and nibbles given.
inline std::vector<uint8_t> Frames(int count, uint8_t header = 0, uint8_t fill = 0)
{
    std::vector<uint8_t> b(size_t(count) * ADPCM_FRAME_BYTES, fill);
    for (int f = 0; f < count; ++f)
        b[size_t(f) * ADPCM_FRAME_BYTES] = header;
    return b;
}
} // namespace axtest
