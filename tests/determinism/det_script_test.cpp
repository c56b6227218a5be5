// A script's float and vector arithmetic over frames of script time, each value hashed as the script
// records it: the same bits on every processor.
#include "tests/determinism/det_hash.h"
#include "tests/script/scr_compiler_fixture.h"

namespace
{
DetHash g_scriptHash;
int g_scriptRecords;

// record(...): hashes each argument, floats and vectors by their bits.
void DetScript_Record()
{
    ++g_scriptRecords;
    for (unsigned int i = 0; i < Scr_GetNumParam(SCRIPTINSTANCE_SERVER); ++i)
        switch (Scr_GetType(i, SCRIPTINSTANCE_SERVER))
        {
        case VAR_FLOAT:
            g_scriptHash.Float(Scr_GetFloat(i, SCRIPTINSTANCE_SERVER));
            break;
        case VAR_VECTOR:
        {
            float v[3];
            Scr_GetVector(i, v, SCRIPTINSTANCE_SERVER);
            g_scriptHash.Floats(v, 3);
            break;
        }
        default:
            g_scriptHash.Int(Scr_GetInt(i, SCRIPTINSTANCE_SERVER));
            break;
        }
}

BuiltinFunction DetScript_GetFunction(scriptInstance_t inst, const char** pName, int* type)
{
    if (!strcmp(*pName, "record"))
    {
        *type = 0;
        return DetScript_Record;
    }
    return ScrTest_GetFunction(inst, pName, type);
}

class DetScriptTest : public ScriptCompilerTest
{
  protected:
    void SetUp() override
    {
        ScriptCompilerTest::SetUp();
        g_scrTestGetFunction = DetScript_GetFunction;
        g_scriptHash = DetHash();
        g_scriptRecords = 0;
    }
};

TEST_F(DetScriptTest, AScriptsArithmeticOverFramesGivesItsStoredHash)
{
    // A bouncing body stepped by the frame's length, a thread that eases toward a target, and the mixed
    // int and float operations in between.
    RunText("ease(target) {\n"
            "  x = 0.0;\n"
            "  for (i = 0; i < 40; i++) {\n"
            "    x += (target - x) * 0.15;\n"
            "    record(x, x * x - 1.0 / (x + 2));\n"
            "    wait 0.05;\n"
            "  }\n"
            "  level notify(\"eased\");\n"
            "}\n"
            "main() {\n"
            "  level thread ease(7.25);\n"
            "  p = (0, 0, 100); v = (120.5, -33.25, 250); g = -800; dt = 0.05;\n"
            "  for (i = 0; i < 120; i++) {\n"
            "    v = v + (0, 0, g * dt);\n"
            "    p = p + v * dt;\n"
            "    if (p[2] < 0) { p = (p[0], p[1], 0 - p[2]); v = (v[0] * 0.9, v[1] * 0.9, v[2] * -0.7); }\n"
            "    s = v[0] / (1 + i * 0.37);\n"
            "    record(p, v, s, i * 0.1 + s, i * i - 7, (p - v) / 3);\n"
            "    if (i % 4 == 0) wait 0.05;\n"
            "  }\n"
            "  level waittill(\"eased\");\n"
            "  record(p[0] * p[1] - p[2], 1 / 3, 2.0 / 7 * 7);\n"
            "}\n",
            100);
    EXPECT_EQ(g_scriptRecords, 40 + 120 + 1); // the whole run, the waiting thread's end included
    EXPECT_EQ(g_scriptHash.Value(), 0x0154d7ae7d319589ull) << "hash " << g_scriptHash.Hex();
}
} // namespace
