// The UI local variables: their slots and probing, case, the conversions between their types, the full
// table and the release of every reference at shutdown.
#include "ui/ui_localvars.h"

#include "core/hunk.h"
#include "script/scr_stringlist.h"
#include "support/test_support.h"

#include <memory>
#include <string>
#include <vector>

namespace
{
// Checks the table of UI local variables against a separate copy of its hash, kept here in
// HomeSlot. The fixture gives each test a fresh table and string list; the tests create variables
// by name, set them, and read them back through the getters or straight from the table. Names and
// texts in the table are counted references in the script string list, so RefCount shows whether
// they were released.
constexpr scriptInstance_t kStrings = SCRIPTINSTANCE_SERVER;

// The home slot of a name, as the table places it.
unsigned int HomeSlot(const std::string& name)
{
    // The sum is unsigned, so the product of a negative byte wraps instead of overflowing. For
    // "ab" it is 97*119 + 98*120 = 23303; adding 23303 >> 8 = 91 gives 23394, and the mask leaves
    // slot 98. "ba" sums to 23302 and lands in slot 97.
    unsigned int h = 0;
    for (size_t i = 0; i < name.size(); ++i)
        h +=
            static_cast<unsigned int>(static_cast<signed char>(name[i])) * static_cast<unsigned int>(i + 119);
    return (h + (h >> 8)) & 0xFF;
}

unsigned int RefCount(const char* text)
{
    // Id 0 means the list does not hold the text, so a count of 0 stands for a text that is fully
    // released.
    const unsigned int id = SL_FindString(text, kStrings);
    return id ? RefString_RefCount(GetRefString(kStrings, id)) : 0;
}

class UiLocalVarsTest : public EngineTest
{
  protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        SL_Init(kStrings);
        vars_ = std::make_unique<UILocalVarContext>();
        UILocalVar_Init(vars_.get());
    }
    void TearDown() override
    {
        // The table gives its references back to the string list, so it must go before the list
        // does. After the shutdown test this is a second call on an emptied table, which must
        // release nothing again.
        UILocalVar_Shutdown(vars_.get());
        SL_Shutdown(kStrings);
        EngineTest::TearDown();
    }
    std::unique_ptr<UILocalVarContext> vars_;
};

TEST_F(UiLocalVarsTest, NamesProbeOnFromTheirHomeSlotAndKeepTheirCase)
{
    // "ab" and "ba" differ: the position weights the byte. Find two names of one home slot.
    std::string first = "v0";
    std::string second;
    for (int i = 1; second.empty(); ++i)
        if (std::string name = "v" + std::to_string(i); HomeSlot(name) == HomeSlot(first))
            second = name;
    // 999 lies outside the slots 0 to 255, so the comparison below proves that a failed lookup
    // still reports where the name would go.
    unsigned int slot = 999;
    EXPECT_EQ(UILocalVar_FindLocation(vars_.get(), first.c_str(), &slot), 0);
    EXPECT_EQ(slot, HomeSlot(first));
    UILocalVar* a = UILocalVar_FindOrCreate(vars_.get(), first.c_str());
    UILocalVar* b = UILocalVar_FindOrCreate(vars_.get(), second.c_str());
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a - vars_->table, HomeSlot(first));
    EXPECT_EQ(b - vars_->table, (HomeSlot(first) + 1) & 0xFF); // the next free slot
    EXPECT_EQ(a->type, UILOCALVAR_INT);
    EXPECT_EQ(a->u.integer, 0);
    UILocalVar_SetInt(a, 5);
    UILocalVar_SetInt(b, 6);
    EXPECT_EQ(UILocalVar_GetInt(UILocalVar_Find(vars_.get(), first.c_str())), 5);
    EXPECT_EQ(UILocalVar_GetInt(UILocalVar_Find(vars_.get(), second.c_str())), 6);
    EXPECT_EQ(UILocalVar_FindLocation(vars_.get(), second.c_str(), &slot), 1);
    EXPECT_EQ(slot, static_cast<unsigned int>(b - vars_->table));

    UILocalVar* upper = UILocalVar_FindOrCreate(vars_.get(), "Skbd_Shift");
    UILocalVar* lower = UILocalVar_FindOrCreate(vars_.get(), "skbd_shift");
    EXPECT_NE(upper, lower);
    EXPECT_EQ(UILocalVar_Find(vars_.get(), "SKBD_SHIFT"), nullptr);
    EXPECT_EQ(UILocalVar_FindOrCreate(vars_.get(), "Skbd_Shift"), upper);

    // A byte above 127 counts with its signed value.
    UILocalVar* high = UILocalVar_FindOrCreate(vars_.get(), "\xE9t\xE9");
    EXPECT_EQ(high - vars_->table, HomeSlot("\xE9t\xE9"));
}

TEST_F(UiLocalVarsTest, ValuesConvertBetweenTheirTypes)
{
    UILocalVar* v = UILocalVar_FindOrCreate(vars_.get(), "value");
    char buffer[32] = "untouched";
    // The rows share one variable, so each setter also replaces the type left by the row before.
    // Text is read up to the first character that does not fit ("12abc" gives 12), and floats
    // truncate toward zero (-2.75 gives -2) or saturate (1e10 gives 2147483647). The text "0.5" is
    // false and 0, though its float is 0.5.
    const struct
    {
        void (*set)(UILocalVar*);
        bool asBool;
        int asInt;
        float asFloat;
        const char* asString;
    } cases[] = {
        {[](UILocalVar* x) { UILocalVar_SetString(x, "12abc"); }, true, 12, 12.0f, "12abc"},
        {[](UILocalVar* x) { UILocalVar_SetString(x, "0"); }, false, 0, 0.0f, "0"},
        {[](UILocalVar* x) { UILocalVar_SetString(x, "0.5"); }, false, 0, 0.5f, "0.5"},
        {[](UILocalVar* x) { UILocalVar_SetFloat(x, 2.5f); }, true, 2, 2.5f, "2.5"},
        {[](UILocalVar* x) { UILocalVar_SetFloat(x, -2.75f); }, true, -2, -2.75f, "-2.75"},
        {[](UILocalVar* x) { UILocalVar_SetFloat(x, 0.0f); }, false, 0, 0.0f, "0"},
        {[](UILocalVar* x) { UILocalVar_SetFloat(x, 1e10f); }, true, 2147483647, 1e10f, "1e+10"},
        {[](UILocalVar* x) { UILocalVar_SetInt(x, -7); }, true, -7, -7.0f, "-7"},
        {[](UILocalVar* x) { UILocalVar_SetBool(x, true); }, true, 1, 1.0f, "1"},
    };
    for (const auto& c : cases)
    {
        c.set(v);
        EXPECT_EQ(UILocalVar_GetBool(v), c.asBool) << c.asString;
        EXPECT_EQ(UILocalVar_GetInt(v), c.asInt) << c.asString;
        EXPECT_EQ(UILocalVar_GetFloat(v), c.asFloat) << c.asString;
        const char* s = UILocalVar_GetString(v, buffer, sizeof(buffer));
        EXPECT_STREQ(s, c.asString);
        // A text is handed out as stored; numbers are written to the caller's buffer.
        EXPECT_EQ(s == buffer, v->type != UILOCALVAR_STRING) << c.asString;
    }
    // NaN cannot be a row above: it equals nothing, not even itself, so the float comparison would
    // fail. As an int it gives the lowest value.
    UILocalVar_SetFloat(v, __builtin_nanf(""));
    EXPECT_EQ(UILocalVar_GetInt(v), -2147483647 - 1);
}

TEST_F(UiLocalVarsTest, AFullTableRefusesANewNameAndOverwritesNothing)
{
    std::vector<std::string> names;
    for (int i = 0; i < UI_MAX_LOCAL_VARS; ++i)
    {
        names.push_back("var" + std::to_string(i));
        UILocalVar* v = UILocalVar_FindOrCreate(vars_.get(), names.back().c_str());
        ASSERT_NE(v, nullptr) << i;
        // Every variable holds its own index, so the last loop would see any slot that the refused
        // name had overwritten.
        UILocalVar_SetInt(v, i);
    }
    unsigned int slot = 999;
    EXPECT_EQ(UILocalVar_FindLocation(vars_.get(), "one_too_many", &slot), 0);
    // With no free slot the probe ends back at the home slot. That slot is occupied, so a return
    // of 0 alone does not mean the reported slot can be written.
    EXPECT_EQ(slot, HomeSlot("one_too_many"));
    EXPECT_EQ(UILocalVar_FindOrCreate(vars_.get(), "one_too_many"), nullptr);
    EXPECT_EQ(UILocalVar_Find(vars_.get(), "one_too_many"), nullptr);
    for (int i = 0; i < UI_MAX_LOCAL_VARS; ++i)
        EXPECT_EQ(UILocalVar_GetInt(UILocalVar_Find(vars_.get(), names[i].c_str())), i) << names[i];
}

TEST_F(UiLocalVarsTest, ShutdownReleasesEachNameAndTextOnce)
{
    // References the table does not own keep the texts alive, so their counts can be read afterwards.
    const char* keep[] = {CopyStringInternal("ui_choicegroup", kStrings),
                          CopyStringInternal("stance", kStrings), CopyStringInternal("crouch", kStrings),
                          CopyStringInternal("old text", kStrings)};
    UILocalVar* group = UILocalVar_FindOrCreate(vars_.get(), "ui_choicegroup");
    UILocalVar_SetString(group, "stance");
    UILocalVar* stance = UILocalVar_FindOrCreate(vars_.get(), "stance");
    UILocalVar_SetString(stance, "old text");
    UILocalVar_SetString(stance, "crouch"); // the old text is released at once
    UILocalVar_SetString(stance, "crouch"); // setting the text it holds keeps it
    UILocalVar* number = UILocalVar_FindOrCreate(vars_.get(), "number");
    UILocalVar_SetString(number, "crouch");
    UILocalVar_SetFloat(number, 1.0f);
    // Each of these texts except "number" has one reference from keep. "crouch" has just one more,
    // from the stance variable, because setting the float released the one held by number.
    EXPECT_EQ(RefCount("ui_choicegroup"), 2u);
    EXPECT_EQ(RefCount("stance"), 3u); // a name and a text
    EXPECT_EQ(RefCount("crouch"), 2u);
    EXPECT_EQ(RefCount("old text"), 1u);
    EXPECT_EQ(RefCount("number"), 1u);

    UILocalVar_Shutdown(vars_.get());
    EXPECT_EQ(RefCount("ui_choicegroup"), 1u);
    EXPECT_EQ(RefCount("stance"), 1u);
    EXPECT_EQ(RefCount("crouch"), 1u);
    EXPECT_EQ(RefCount("number"), 0u);
    for (const UILocalVar& v : vars_->table)
        EXPECT_EQ(v.name, nullptr);
    EXPECT_EQ(UILocalVar_Find(vars_.get(), "stance"), nullptr);
    for (const char* text : keep)
        FreeStringInternal(text, kStrings);
}
} // namespace
