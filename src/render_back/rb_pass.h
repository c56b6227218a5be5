// The pass set-up: a pass's render-state words, its colour textures and the cache that says which vertex
// constants a pass has already been given.
#pragma once

#include "database/xasset.h"
#include "render_back/rb_state.h"

#include <cstdint>

// Constant-state cache entries: 0 knows nothing of the slot, all ones makes any argument refresh it.
constexpr uint64_t VERTEX_CONST_STATE_UNKNOWN = 0;
constexpr uint64_t VERTEX_CONST_STATE_INVALID = ~uint64_t(0);

// The sampler-state byte of a material's colour textures: bilinear with linear mips.
constexpr unsigned char MATERIAL_COLOR_SAMPLER_STATE = 0x12;

// True when the slot already holds this argument at its current version; otherwise records it and
// returns false (a matrix also invalidates the further slots its rows fill).
bool R_IsShaderConstantUpToDate(const GfxCmdBufSourceState* source, uint64_t* constState,
                                const MaterialShaderArgument* arg);
bool R_IsShaderMatrixUpToDate(const GfxCmdBufSourceState* source, uint64_t* constState,
                              const MaterialShaderArgument* arg);

void R_SetPassShaderPrimArguments(GfxCmdBufContext context, unsigned int argCount,
                                  const MaterialShaderArgument* args);
// Binds the material's colour textures; the argument list is not read.
void R_SetPassShaderStableArguments(GfxCmdBufContext context, unsigned int argCount,
                                    const MaterialShaderArgument* args);
void R_SetPassShaderObjectArguments(GfxCmdBufContext context, unsigned int argCount,
                                    const MaterialShaderArgument* args);

// Pass passIndex of the state's technique: its state words and its stable arguments.
void R_SetupPass(GfxCmdBufContext context, unsigned int passIndex);
void R_SetupPassPerPrimArgs(GfxCmdBufContext context);
void R_SetupPassPerObjectArgs(GfxCmdBufContext context);
void R_SetupPassCriticalPixelShaderArgs(GfxCmdBufContext context);
void R_SetupPassVertexShaderArgs(GfxCmdBufContext context);

void R_SetVertexShader(GfxCmdBufState* state, const MaterialVertexShader* vertexShader);
void R_UpdateVertexDecl(GfxCmdBufState* state);
