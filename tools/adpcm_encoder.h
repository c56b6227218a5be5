// The ADPCM encoder: each 14-sample frame takes the predictor and scale that, tried through the engine's
// own decoder, give the smallest squared error, so what the encoder hears is what the voices play.
#pragma once

#include <cstdint>
#include <vector>

struct AdpcmEncoded
{
    std::vector<uint8_t> data; // whole 8-byte frames
    int16_t coefs[16];         // the 8 predictors' pairs, 1/2048 units
    uint32_t samples;
    uint16_t firstPredScale;
};

// The project's predictor pairs (1/2048 units): none, first order, and second-order sets.
extern const int16_t ADPCM_DEFAULT_COEFS[16];

AdpcmEncoded AdpcmEncode(const int16_t* pcm, uint32_t count);
// Decodes every sample from silent history.
std::vector<int16_t> AdpcmDecodeAll(const AdpcmEncoded& encoded);
// The decoder's history before sample n (the loop context of a loop starting there).
void AdpcmHistoryAt(const AdpcmEncoded& encoded, uint32_t n, int16_t* yn1, int16_t* yn2, uint16_t* predScale);
