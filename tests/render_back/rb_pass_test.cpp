// The pass set-up: state words sent only when they differ from the requested ones, colour textures bound
// to consecutive stages, and the constant-state cache that lets unchanged arguments pass.
#include "tests/render_back/rb_pass_fixture.h"

#include "render/r_image.h"
#include "render_back/rb_codematrix.h"

namespace
{
using namespace rbtest;

// Drives the pass set-up functions on the fixture's pass, material and argument arrays, then reads
// the outcome back from the globals gfxCmdBufState and gfxCmdBufSourceState. The constant tests
// compare a shader constant slot with a packed entry of source and version, or with the markers
// for unknown and invalid slots. The texture tests compare the image bound to a stage with the
// order of the material's textures. Tests that go through a pass call R_SetupPass first, since the
// later calls find their arguments and shader through the pass it stores.
uint64_t Entry(uint16_t index, uint8_t firstRow, uint8_t rowCount, unsigned short version)
{
    // The high word names the source and the low word holds its version, so a change of either
    // makes the entry differ. Entry(10, 0, 1, 4) is 0x000A0001 above 0x00000004.
    return uint64_t(uint32_t(index) << 16 | uint32_t(firstRow) << 8 | rowCount) << 32 | version;
}

class PassArgsTest : public PassTest
{
  protected:
    GfxCmdBufContext Context() { return {&gfxCmdBufSourceState, &gfxCmdBufState}; }
    static const gpuTexture* Bound(int stage) { return gfxCmdBufState.samplerTexture[stage]; }
    // Walks args directly, without a pass, so these tests need no R_SetupPass and no argument
    // counts.
    void Prim() { R_SetPassShaderPrimArguments(Context(), unsigned(args.size()), args.data()); }
};

TEST_F(PassArgsTest, AFirstArgumentOfAnotherTypeEndsTheWalk)
{
    // The fifth value gives the first argument a type other than the default. The second has the
    // usual type, but its slot stays unknown too: the walk stops rather than skips.
    args = {CodeArg(0, 10, 0, 1, 5), CodeArg(1, 11, 0, 1)};
    Prim();
    for (int slot = 0; slot < GFX_VERTEX_CONST_STATE_COUNT; ++slot)
        EXPECT_EQ(ConstState()[slot], VERTEX_CONST_STATE_UNKNOWN) << slot;

    // Now the odd type is in the middle: slot 0 is recorded before the walk ends, and slot 2 shows
    // that nothing after it is reached.
    args = {CodeArg(0, 10, 0, 1), CodeArg(1, 11, 0, 1, 5), CodeArg(2, 12, 0, 1)};
    Prim();
    EXPECT_EQ(ConstState()[0], Entry(10, 0, 1, 0));
    EXPECT_EQ(ConstState()[1], VERTEX_CONST_STATE_UNKNOWN);
    EXPECT_EQ(ConstState()[2], VERTEX_CONST_STATE_UNKNOWN);
}

TEST_F(PassArgsTest, ConstantsRecordTheirVersionAndAreFoundCurrentUntilItChanges)
{
    GfxCmdBufSourceState& global = gfxCmdBufSourceState;
    global.constVersions[10] = 4;
    const MaterialShaderArgument arg = CodeArg(3, 10, 0, 1);
    uint64_t* slot = &gfxCmdBufState.vertexShaderConstState[3];
    // The check also records: it answers false for a stale slot but writes the new entry into it,
    // which is why the same question two lines on is answered true.
    EXPECT_FALSE(R_IsShaderConstantUpToDate(&global, slot, &arg));
    EXPECT_EQ(*slot, Entry(10, 0, 1, 4));
    EXPECT_TRUE(R_IsShaderConstantUpToDate(&global, slot, &arg));
    ++global.constVersions[10];
    EXPECT_FALSE(R_IsShaderConstantUpToDate(&global, slot, &arg));
    EXPECT_EQ(*slot, Entry(10, 0, 1, 5));
    // Another argument in the same slot, at the same version, is not the one the slot holds.
    const MaterialShaderArgument other = CodeArg(3, 10, 1, 1);
    // Only the first row differs, 1 instead of 0, so the versions agree at 5 and the high word
    // alone makes the slot stale.
    EXPECT_FALSE(R_IsShaderConstantUpToDate(&global, slot, &other));
}

TEST_F(PassArgsTest, AFourRowMatrixInvalidatesTheThreeSlotsAfterIt)
{
    GfxCmdBufSourceState& global = gfxCmdBufSourceState;
    R_BeginView(&global, &scene, &view);
    const uint16_t wvp = uint16_t(R_CodeMatrixSource(MATRIX_FAMILY_WORLD_VIEW_PROJECTION, 0));
    const MaterialShaderArgument constant = CodeArg(6, 12, 0, 1);
    // Slot 6 holds constant 12 at its version: current.
    args = {constant};
    Prim();
    // Without this the last check of the test would prove nothing, as a slot that was never
    // current is out of date anyway.
    ASSERT_TRUE(R_IsShaderConstantUpToDate(&global, &gfxCmdBufState.vertexShaderConstState[6], &constant));

    args = {CodeArg(4, wvp, 0, 4)};
    Prim();
    // A matrix entry carries the version of its family from matrixVersions, where a plain constant
    // carries its own from constVersions.
    EXPECT_EQ(ConstState()[4], Entry(wvp, 0, 4, global.matrixVersions[MATRIX_FAMILY_WORLD_VIEW_PROJECTION]));
    // Four rows from slot 4 fill slots 4 to 7, but only the first holds the entry. The others are
    // marked invalid so that no constant recorded there earlier can match; slot 8 lies just past
    // the matrix and is untouched.
    EXPECT_EQ(ConstState()[5], VERTEX_CONST_STATE_INVALID);
    EXPECT_EQ(ConstState()[6], VERTEX_CONST_STATE_INVALID);
    EXPECT_EQ(ConstState()[7], VERTEX_CONST_STATE_INVALID);
    EXPECT_EQ(ConstState()[8], VERTEX_CONST_STATE_UNKNOWN);
    // The constant's version did not change, yet its slot is found out of date.
    EXPECT_FALSE(R_IsShaderConstantUpToDate(&global, &gfxCmdBufState.vertexShaderConstState[6], &constant));
}

TEST_F(PassArgsTest, AnUnchangedMatrixIsDerivedOnlyTheFirstTime)
{
    GfxCmdBufSourceState& global = gfxCmdBufSourceState;
    R_BeginView(&global, &scene, &view);
    const uint16_t viewInverse = uint16_t(R_CodeMatrixSource(MATRIX_FAMILY_VIEW, MATRIX_INVERSE_BIT));
    const unsigned short version = global.matrixVersions[MATRIX_FAMILY_VIEW];
    args = {CodeArg(0, viewInverse, 1, 3), CodeArg(3, 9, 0, 1)};
    // The stamp must differ beforehand, or its equality after the call would not show that the
    // inverse was derived.
    ASSERT_NE(global.constVersions[viewInverse], version);
    Prim();
    EXPECT_EQ(global.constVersions[viewInverse], version) << "derived by the first call";

    // A derivation would stamp the matrix again: the second call must not reach it.
    global.constVersions[viewInverse] = uint16_t(version + 100);
    Prim();
    EXPECT_EQ(global.constVersions[viewInverse], uint16_t(version + 100));

    // A new view makes the argument stale again.
    R_CmdBufSet3D(&global);
    Prim();
    // The expected version is read afresh, because the new view has moved it on from the one saved
    // above.
    EXPECT_EQ(global.constVersions[viewInverse], global.matrixVersions[MATRIX_FAMILY_VIEW]);
}

TEST_F(PassArgsTest, StableArgumentsBindTheColourMapsToConsecutiveStages)
{
    // UseTextures takes one semantic per image, so image 2 has semantic 13 and moves down to stage
    // 1 when semantic 5 is passed over.
    UseTextures({2, 5, 13});
    R_SetPassShaderStableArguments(Context(), 0, nullptr);
    EXPECT_EQ(Bound(0), &images[0].texture);
    EXPECT_EQ(Bound(1), &images[2].texture) << "semantic 5 takes no stage";
    EXPECT_EQ(Bound(2), nullptr);

    // Semantics 3, 28 and 14 take stages 0 to 2, while 29, 12 and 1 take none; hence image 5 at
    // stage 2.
    UseTextures({3, 28, 29, 12, 1, 14});
    // The state starts afresh so that bindings left by the first half cannot meet the checks
    // below; the material is then set again.
    R_InitCmdBufState(&gfxCmdBufState);
    gfxCmdBufState.material = &material;
    R_SetPassShaderStableArguments(Context(), 0, nullptr);
    EXPECT_EQ(Bound(0), &images[0].texture);
    EXPECT_EQ(Bound(1), &images[1].texture);
    EXPECT_EQ(Bound(2), &images[5].texture);
    EXPECT_EQ(Bound(3), nullptr);
}

TEST_F(PassArgsTest, ColourMapsTakeTheirSamplerByteAndTheOverrideImage)
{
    UseTextures({2, 13});
    GfxImage white = {};
    GfxImage* const oldWhite = rgi.whiteImage;
    rgi.whiteImage = &white;
    Dvar_SetInt(r_colorMap, 2);
    R_SetPassShaderStableArguments(Context(), 0, nullptr);
    // Put back before the checks, since the white image is a local of this test and the global
    // must not outlive it.
    rgi.whiteImage = oldWhite;
    EXPECT_EQ(Bound(0), &white.texture);
    EXPECT_EQ(Bound(1), &white.texture);
    EXPECT_EQ(gfxCmdBufState.samplerState[0], MATERIAL_COLOR_SAMPLER_STATE);
    EXPECT_EQ(gfxCmdBufState.samplerState[1], MATERIAL_COLOR_SAMPLER_STATE);
}

TEST_F(PassArgsTest, AMaterialWithoutTexturesDisablesStageZero)
{
    UseTextures({2, 2});
    R_SetPassShaderStableArguments(Context(), 0, nullptr);
    // The stage has to be in use first, so that the null found later is the work of the second
    // call.
    ASSERT_NE(vrxTexMaps[0], nullptr);
    material.textureTable = nullptr;
    material.textureCount = 0;
    R_SetPassShaderStableArguments(Context(), 0, nullptr);
    EXPECT_EQ(Bound(0), nullptr);
    EXPECT_EQ(vrxTexMaps[0], nullptr);
    // Stage 1 keeps its image from the first call, so a caller cannot take the other stages to be
    // empty after a material without textures.
    EXPECT_EQ(Bound(1), &images[1].texture) << "only stage 0";
}

TEST_F(PassArgsTest, MoreColourMapsThanStagesBindTheFirstEight)
{
    // Ten textures of one colour semantic for eight stages: images 8 and 9 are dropped.
    UseTextures({2, 2, 2, 2, 2, 2, 2, 2, 2, 2});
    R_SetPassShaderStableArguments(Context(), 0, nullptr);
    for (int stage = 0; stage < GFX_TEXTURE_STAGE_COUNT; ++stage)
        EXPECT_EQ(Bound(stage), &images[stage].texture) << stage;
}

TEST_F(PassArgsTest, SetupPassSendsOnlyWordsThatDifferFromTheRequestedOnes)
{
    technique.passCount = 2;
    R_SetupPass(Context(), 0);
    EXPECT_EQ(gfxCmdBufState.pass, &passes[0]);
    EXPECT_EQ(gfxCmdBufState.passIndex, 0u);
    EXPECT_EQ(gfxCmdBufState.refStateBits[0], 0x0A006565u);
    EXPECT_EQ(gfxCmdBufState.refStateBits[1], 0xDu);
    R_SetupPass(Context(), 1);
    EXPECT_EQ(gfxCmdBufState.pass, &passes[1]);
    EXPECT_EQ(gfxCmdBufState.refStateBits[0], 0x18000065u);
    EXPECT_EQ(gfxCmdBufState.refStateBits[1], 0x1u);

    // A word equal to the requested one is not applied, whatever the pipe holds.
    gfxCmdBufState.activeStateBits[0] = 0x1234;
    R_SetupPass(Context(), 1);
    EXPECT_EQ(gfxCmdBufState.activeStateBits[0], 0x1234u);
}

TEST_F(PassArgsTest, SetupPassBindsStableArgumentsOnlyWhenThePassHasThem)
{
    UseTextures({2});
    R_SetupPass(Context(), 0);
    EXPECT_EQ(Bound(0), nullptr);
    // The material's texture was there for the first call as well; the count alone decides whether
    // the colour maps are bound.
    passes[0].stableArgCount = 1;
    R_SetupPass(Context(), 0);
    EXPECT_EQ(Bound(0), &images[0].texture);
}

TEST_F(PassArgsTest, PassCountsWithoutArgumentsAsLoadedReadNothing)
{
    // The counts announce four arguments, but this test gives the pass no array. The constants are
    // skipped, while the colour map is still bound because it comes from the material.
    passes[0].perPrimArgCount = 2;
    passes[0].perObjArgCount = 1;
    passes[0].stableArgCount = 1;
    UseTextures({2});
    R_SetupPass(Context(), 0);
    R_SetupPassPerObjectArgs(Context());
    R_SetupPassPerPrimArgs(Context());
    EXPECT_EQ(ConstState()[0], VERTEX_CONST_STATE_UNKNOWN);
    EXPECT_EQ(Bound(0), &images[0].texture);
}

TEST_F(PassArgsTest, PerPrimitiveArgumentsFollowThePass)
{
    // One array holds all three groups, per-primitive first, then per-object, then stable. With a
    // count of 1 each, only the argument for slot 0 belongs to the per-primitive call.
    args = {CodeArg(0, 40, 0, 1), CodeArg(1, 41, 0, 1), CodeArg(2, 42, 0, 1)};
    passes[0].args = args.data();
    passes[0].perPrimArgCount = 1;
    passes[0].perObjArgCount = 1;
    passes[0].stableArgCount = 1;
    R_SetupPass(Context(), 0);
    R_SetupPassPerPrimArgs(Context());
    EXPECT_EQ(ConstState()[0], Entry(40, 0, 1, gfxCmdBufSourceState.constVersions[40]));
    EXPECT_EQ(ConstState()[1], VERTEX_CONST_STATE_UNKNOWN) << "per-object arguments are not set";
    EXPECT_EQ(ConstState()[2], VERTEX_CONST_STATE_UNKNOWN);
}

TEST_F(PassArgsTest, VertexDeclTakesThePassesShader)
{
    technique.passCount = 2;
    // Pass 1 rather than 0, so that taking the technique's first shader would fail.
    R_SetupPass(Context(), 1);
    R_UpdateVertexDecl(&gfxCmdBufState);
    EXPECT_EQ(gfxCmdBufState.vertexShader, &shaders[1]);
}
} // namespace
