// The two rasterised colour channels: their count, ambient and material colours and lighting controls in
// the register shadow. The colour setters own each control's two source bits, the control setters the rest.
#pragma once

#include "vrx/vrx_gx.h"

#include <cstdint>

extern uint32_t vrxNumLights;

void vrxClearLighting();
void vrxSetNumChans(uint32_t n);
void vrxSetChanMaterialVertex(uint32_t chan);
void vrxSetChanAmbientColor(uint32_t chan, GXColor color);
void vrxSetChanMaterialColor(uint32_t chan, GXColor color);
// lightMask: bit n for light n; the light bits, enable, diffuse and attenuation, leaving the sources.
void vrxSetChanControlColor(uint32_t chan, uint8_t enable, uint32_t lightMask, GXDiffuseFn diffuseFn,
                            GXAttnFn attnFn);
void vrxSetChanControlAlpha(uint32_t chan, uint8_t enable, uint32_t lightMask, GXDiffuseFn diffuseFn,
                            GXAttnFn attnFn);
// The colour control as given, alpha unlit without attenuation.
void vrxSetChanControl(uint32_t chan, uint8_t enable, uint32_t lightMask, GXDiffuseFn diffuseFn,
                       GXAttnFn attnFn);
