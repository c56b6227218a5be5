// The tokenizer and the command buffer against plain models of their rules, over random texts and random
// operations from fixed seeds: the models are written straight from the rules, byte by byte, so that any
// faster way the code takes must give the same arguments, lines and buffer contents.
#include "core/dvar_fixture.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

// The model asks this function which control bytes are buttons instead of keeping a list of its
// own.
int Key_IsValidGamePadChar(char key);

namespace
{
using Tokens = std::vector<std::string>;

// ---- the tokenizer's model -------------------------------------------------------------------------

bool ModelIsSeparator(unsigned char c)
{
    // Byte 0 is not a separator, so the loop that skips separators stops at the end of the text.
    // Line ends and tabs separate just as a space does.
    return c >= 1 && c <= 0x20 && c != 0x14 && c != 0x15 && c != 0x16 &&
           !Key_IsValidGamePadChar(static_cast<char>(c));
}

// One stack of argument levels over a text pool and an argument pool of the real sizes. Arguments are
// kept as offsets into the pool and read when asked for, so that a later level's writes over a full
// pool's last byte show in them as they do in the real pool.
struct TokenModel
{
    // The parentheses matter: they ask for that many zero bytes, where braces would make a list of
    // two values.
    std::vector<char> pool = std::vector<char>(CMD_TEXT_POOL_SIZE, 0);
    struct Level
    {
        std::vector<int> argv; // offsets into the pool
        // How far the write position moved, which is less than the number of bytes written once
        // the pool is full.
        int textUsed = 0;
    };
    std::vector<Level> levels;
    int usedText = 0;
    int usedArgs = 0;

    // Splits the text into a new level whose bytes and arguments start where the level below
    // ended. The pools are shared, so levels must be popped in reverse order.
    void Push(const char* text, int maxTokens)
    {
        Level level;
        int pos = usedText;
        // On the last byte the position stays put, so further characters overwrite each other
        // there and the closing 0 comes last. In a pool of 8, a word of ten letters keeps its
        // first seven.
        auto put = [&](char c)
        {
            pool[static_cast<size_t>(pos)] = c;
            if (pos < CMD_TEXT_POOL_SIZE - 1)
                ++pos;
        };
        const int freeArgs = CMD_ARGV_POOL_SIZE - usedArgs;
        // A limit of 0 or -1 yields no arguments. The loop compares as int because an unsigned
        // comparison would turn -1 into a huge limit.
        int limit = maxTokens > freeArgs ? freeArgs : maxTokens;
        const char* p = text;
        while (static_cast<int>(level.argv.size()) < limit)
        {
            while (ModelIsSeparator(static_cast<unsigned char>(*p)))
                ++p;
            if (!*p)
                break;
            // Ends the whole text, not just the current line: no line end is looked for.
            if (p[0] == '/' && p[1] == '/')
                break;
            if (p[0] == '/' && p[1] == '*')
            {
                const char* close = strstr(p + 2, "*/");
                if (!close)
                    break;
                p = close + 2;
                // Back to the top, as separators, another comment or the end may follow before an
                // argument starts.
                continue;
            }
            level.argv.push_back(pos);
            // The last argument allowed takes the rest of the text raw, quotes and comments
            // included. With a limit of 2, a "b c" d gives a and then "b c" d with its quotes.
            if (static_cast<int>(level.argv.size()) == limit)
            {
                while (*p)
                    put(*p++);
                put(0);
                break;
            }
            if (*p == '"')
            {
                ++p;
                while (*p && *p != '"')
                {
                    // Only a backslash directly before a quote is special, and it is dropped. Any
                    // other backslash is copied. A pair of quotes with nothing between them still
                    // makes an empty argument.
                    if (p[0] == '\\' && p[1] == '"')
                    {
                        put('"');
                        p += 2;
                    }
                    else
                    {
                        put(*p++);
                    }
                }
                // An unclosed quote stops at the terminator, which must not be stepped over.
                if (*p == '"')
                    ++p;
                put(0);
                continue;
            }
            // A quote inside a word is an ordinary character, so a"b c" makes a"b and c". A lone
            // slash stays in the word, while a//b ends it at a. Separators and comment starts were
            // handled above, so at least one character is taken.
            while (*p && !ModelIsSeparator(static_cast<unsigned char>(*p)) &&
                   !(p[0] == '/' && (p[1] == '/' || p[1] == '*')))
                put(*p++);
            put(0);
        }
        level.textUsed = pos - usedText;
        usedText = pos;
        usedArgs += static_cast<int>(level.argv.size());
        levels.push_back(level);
    }

    void Pop()
    {
        // The level's counts must be read before it is removed. Its bytes stay in the pool, and
        // the next push writes over them. There must be a level to pop.
        usedText -= levels.back().textUsed;
        usedArgs -= static_cast<int>(levels.back().argv.size());
        levels.pop_back();
    }

    Tokens Current() const
    {
        Tokens tokens;
        if (!levels.empty())
            for (int at : levels.back().argv)
                tokens.emplace_back(&pool[static_cast<size_t>(at)]);
        return tokens;
    }
};

// The arguments of the innermost real level.
Tokens RealTokens()
{
    // Copies the strings, so the result stays usable after the level is ended or another is
    // pushed.
    Tokens tokens;
    for (int i = 0; i < Cmd_Argc(); ++i)
        tokens.emplace_back(Cmd_Argv(i));
    return tokens;
}

// A random text, drawn mostly from the bytes the rules treat specially.
std::string RandomCommandText(std::mt19937& rng, size_t maxLength)
{
    static const char* const pieces[] = {
        " ",    "\t",
        "\"",   "\\",
        "\\\"", "/",
        "//",   "/*",
        "*/",   "*",
        ";",    "\n",
        "\r",   "\x14",
        "\x15", "\x16",
        "\x01", "\x05",
        "\x0e", "\x17",
        "\x1c", "\x1f",
        "\x07", "\x7f",
        "\x80", "\xff",
        "a",    "b",
        "xy",   "q1",
        "0",    "!",
        "~",    " \"quoted text\" ",
    };
    // A target rather than a cap: the last piece is added whole, so the text can end up longer
    // than maxLength.
    const size_t length = rng() % (maxLength + 1);
    std::string text;
    while (text.size() < length)
    {
        if (rng() % 40 == 0)
            text.append(rng() % 300, static_cast<char>('c' + rng() % 3)); // a long word
        else
            text += pieces[rng() % std::size(pieces)];
    }
    return text;
}

class CmdTokenizerModelTest : public DvarTest
{
};

TEST_F(CmdTokenizerModelTest, RandomTextsTokenizeAsTheRulesSay)
{
    for (uint32_t seed : {1u, 2u, 3u})
    {
        std::mt19937 rng(seed);
        for (int round = 0; round < 1500; ++round)
        {
            const std::string text = RandomCommandText(rng, rng() % 8 == 0 ? 1200 : 60);
            TokenModel model;
            // Gives -1 to 4 in a quarter of the rounds. The cast comes before the subtraction so
            // that 0 - 1 is negative instead of wrapping round.
            int maxTokens = rng() % 4 == 0 ? static_cast<int>(rng() % 6) - 1 : CMD_ARGV_POOL_SIZE;
            model.Push(text.c_str(), maxTokens);
            if (maxTokens == CMD_ARGV_POOL_SIZE)
                Cmd_TokenizeString(text.c_str());
            else
                Cmd_TokenizeStringWithLimit(text.c_str(), maxTokens);
            // Compared before the level is ended, since the arguments belong to it.
            EXPECT_EQ(RealTokens(), model.Current()) << "seed " << seed << " round " << round;
            Cmd_EndTokenizedString();
        }
    }
}

// Levels pushed and popped at random, with lines long enough to fill both pools: every level reads as
// the model's, also after the levels above it are gone.
TEST_F(CmdTokenizerModelTest, NestedLevelsOverFullPoolsMatchTheModel)
{
    for (uint32_t seed : {11u, 12u, 13u})
    {
        std::mt19937 rng(seed);
        TokenModel model;
        for (int step = 0; step < 600; ++step)
        {
            // An empty stack forces a push, and the depth never goes past CMD_MAX_NESTING - 1.
            // Otherwise two steps in three push, so the stack tends to grow and fill the pools.
            const bool push =
                model.levels.empty() || (model.levels.size() < CMD_MAX_NESTING - 1 && rng() % 3 != 0);
            if (push)
            {
                std::string text = RandomCommandText(rng, rng() % 4 == 0 ? 5000 : 300);
                // One long word strains the text pool, while the many one-letter words below
                // strain the argument pool.
                if (rng() % 5 == 0)
                    text.append(2000 + rng() % 7000, 'w');
                if (rng() % 5 == 0)
                    for (int i = 0, n = static_cast<int>(rng() % 700); i < n; ++i)
                        text += " w";
                model.Push(text.c_str(), CMD_ARGV_POOL_SIZE);
                Cmd_TokenizeString(text.c_str());
            }
            else
            {
                model.Pop();
                Cmd_EndTokenizedString();
            }
            // Fatal, because later steps build on the state of this one. After a pop it reads the
            // level below again, or no arguments when none is left.
            ASSERT_EQ(RealTokens(), model.Current()) << "seed " << seed << " step " << step;
        }
        // The real stack outlives the seed while the model starts anew, so both must be emptied
        // here.
        while (!model.levels.empty())
        {
            model.Pop();
            Cmd_EndTokenizedString();
        }
    }
}

// ---- the command buffer's model --------------------------------------------------------------------

// What the commands of the buffer's model run did, in order.
std::vector<Tokens> g_recorded;

// Quotes around an argument are gone by now: ins "a;b" passes on a;b, which the buffer then cuts
// into two lines.
void JoinArgsFrom(int first, std::string* out)
{
    for (int i = first; i < Cmd_Argc(); ++i)
    {
        if (i > first)
            *out += ' ';
        *out += Cmd_Argv(i);
    }
}

void Rec_f()
{
    g_recorded.push_back(RealTokens());
}

void Ins_f()
{
    std::string text;
    JoinArgsFrom(1, &text);
    Cbuf_InsertText(0, text.c_str());
}

void Add_f()
{
    std::string text;
    JoinArgsFrom(1, &text);
    Cbuf_AddText(0, text.c_str());
}

// The buffer as the rules describe it: a string of pending text, lines cut off its front.
struct BufferModel
{
    std::string pending;
    int wait = 0;
    std::vector<Tokens> recorded;
    int addOverflows = 0;
    int insertOverflows = 0;

    void AddText(const char* text)
    {
        // The prefix is dropped with the spaces after it, and only at the very start: "P0 rec" is
        // stored as "rec". InsertText has no such step.
        if ((text[0] == 'p' || text[0] == 'P') && text[1] == '0')
        {
            text += 2;
            while (*text == ' ')
                ++text;
        }
        // A text that does not fit is dropped whole. A sum equal to the buffer's size is already
        // refused here, whereas InsertText may fill the buffer exactly, counting its added line
        // end.
        if (pending.size() + strlen(text) >= CMD_TEXT_BUFFER_SIZE)
            ++addOverflows;
        else
            pending += text;
    }

    void InsertText(const char* text)
    {
        if (strlen(text) + 1 + pending.size() > CMD_TEXT_BUFFER_SIZE)
            ++insertOverflows;
        else
            pending = text + std::string("\n") + pending;
    }

    // The line at the front of `text` (at most CMD_MAX_LINE - 1 characters) and how many characters it
    // and the one that ended it take.
    static std::string CutLine(const std::string& text, size_t* consumed)
    {
        // An odd count means inside quotes, where ';' does not end the line but a line end still
        // does. The count starts afresh with each line, so an unclosed quote does not reach into
        // the next.
        int quotes = 0;
        size_t i = 0;
        // When the length limit ends the line, the character at that place is consumed too and
        // lost: with a limit of 5, abcdefg gives abcd and leaves fg. Non-empty text loses at least
        // one character per call, so the callers' loops come to an end.
        for (; i < text.size() && i < CMD_MAX_LINE - 1; ++i)
        {
            if (text[i] == '"')
                ++quotes;
            if (!(quotes & 1) && text[i] == ';')
                break;
            if (text[i] == '\n' || text[i] == '\r')
                break;
        }
        *consumed = i < text.size() ? i + 1 : text.size();
        return text.substr(0, i);
    }

    // A line run as the registered commands of the test run it.
    void RunLine(const std::string& line)
    {
        // Each line gets fresh pools, as no other level is open while it is split.
        TokenModel tokens;
        tokens.Push(line.c_str(), CMD_ARGV_POOL_SIZE);
        const Tokens args = tokens.Current();
        if (args.empty())
            return;
        auto joined = [&args]
        {
            std::string text;
            for (size_t i = 1; i < args.size(); ++i)
                text += (i > 1 ? " " : "") + args[i];
            return text;
        };
        // Names match in any case, and other words do nothing. "wait 2" sets 2 and a negative
        // number sets 0, but "wait" alone or with two arguments sets 1.
        if (!I_stricmp(args[0].c_str(), "rec"))
            recorded.push_back(args);
        else if (!I_stricmp(args[0].c_str(), "ins"))
            InsertText(joined().c_str());
        else if (!I_stricmp(args[0].c_str(), "add"))
            AddText(joined().c_str());
        else if (!I_stricmp(args[0].c_str(), "wait"))
            wait = args.size() == 2 ? std::max(atoi(args[1].c_str()), 0) : 1;
    }

    void Execute()
    {
        while (!pending.empty())
        {
            // Tested before each line, so a wait stops the very call that ran it. For "wait 2;rec"
            // the first call leaves 1, the second leaves 0 and the third runs rec. With nothing
            // pending the count does not go down.
            if (wait > 0)
            {
                --wait;
                break;
            }
            size_t consumed;
            std::string line = CutLine(pending, &consumed);
            // The line must be gone before it runs, because ins puts text at the front: in "ins
            // x;rec y" the x runs before rec y.
            pending.erase(0, consumed);
            RunLine(line);
        }
    }

    // Runs its own text to the end whatever the wait count is. Text from ins and add still goes to
    // the pending buffer and stays there until Execute.
    void ExecuteBuffer(const std::string& text)
    {
        std::string rest = text;
        while (!rest.empty())
        {
            size_t consumed;
            std::string line = CutLine(rest, &consumed);
            rest.erase(0, consumed);
            RunLine(line);
        }
    }
};

// Text for the buffer: lines of the test's commands, with quotes, ';', comments, line ends and now and
// then a line far longer than a line may be.
std::string RandomBufferText(std::mt19937& rng)
{
    static const char* const words[] = {"rec", "REC", "ins",  "add", "wait", "wait 2",  "wait 0", "x",
                                        "yz",  "\"",  ";",    "\n",  "\r",   " ",       "\t",     "//",
                                        "/*",  "*/",  "\\\"", "p0",  "P0 ",  "\"a;b\"", "1"};
    std::string text;
    const int count = 1 + static_cast<int>(rng() % 24);
    for (int i = 0; i < count; ++i)
    {
        if (rng() % 30 == 0)
            text.append(1000 + rng() % 5000, static_cast<char>('x' + rng() % 3));
        else
            text += words[rng() % std::size(words)];
        // Without the space words run together, giving unknown commands, "p0rec" or comment marks
        // inside a word.
        if (rng() % 3 == 0)
            text += ' ';
    }
    return text;
}

// Counts matches that do not overlap. `what` must not be empty, or the search would never move on.
int CountOf(const std::string& text, const std::string& what)
{
    int count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++count;
    return count;
}

class CmdBufferModelTest : public DvarTest
{
  protected:
    void SetUp() override
    {
        DvarTest::SetUp();
        g_recorded.clear();
        Cmd_AddCommandInternal("rec", Rec_f, &recCmd_);
        Cmd_AddCommandInternal("ins", Ins_f, &insCmd_);
        Cmd_AddCommandInternal("add", Add_f, &addCmd_);
    }

    static std::string RealPending()
    {
        const CmdText& text = cmd_textArray[0];
        // The length comes from cmdsize rather than from a terminator, so the comparison covers
        // just the pending bytes.
        return std::string(reinterpret_cast<const char*>(text.data), static_cast<size_t>(text.cmdsize));
    }

    cmd_function_s recCmd_{};
    cmd_function_s insCmd_{};
    cmd_function_s addCmd_{};
};

TEST_F(CmdBufferModelTest, RandomOperationsLeaveTheBufferAsTheModelDoes)
{
    for (uint32_t seed : {21u, 22u, 23u, 24u})
    {
        std::mt19937 rng(seed);
        // Buffer, wait count and record are global and would carry over from the previous seed,
        // while the model starts empty.
        Cbuf_Init();
        cmd_wait = 0;
        g_recorded.clear();
        BufferModel model;
        // Discards what was printed so far, so that the first step counts its own overflow
        // messages.
        ConsoleText();
        for (int step = 0; step < 500; ++step)
        {
            // Four steps in ten add, two insert and three execute; the last is shared between a
            // rare init and text run at once. More text arrives than is run, so the overflow paths
            // get used.
            const unsigned op = rng() % 10;
            std::string what;
            if (op < 4)
            {
                std::string text = RandomBufferText(rng);
                // Half of the texts have no line end added, so the next one may continue the same
                // line.
                if (rng() % 2)
                    text += '\n';
                what = "add";
                model.AddText(text.c_str());
                Cbuf_AddText(0, text.c_str());
            }
            else if (op < 6)
            {
                std::string text = RandomBufferText(rng);
                what = "insert";
                model.InsertText(text.c_str());
                Cbuf_InsertText(0, text.c_str());
            }
            else if (op < 9)
            {
                what = "execute";
                model.Execute();
                Cbuf_Execute(-1, 0);
            }
            else if (rng() % 8 == 0)
            {
                what = "init";
                // Init empties the text but leaves the wait count alone, which the comparison of
                // cmd_wait below relies on.
                model.pending.clear();
                Cbuf_Init();
            }
            else
            {
                std::string text = RandomBufferText(rng);
                what = "execute at once";
                model.ExecuteBuffer(text);
                Cbuf_ExecuteBuffer(-1, 0, text.c_str());
            }
            const std::string printed = ConsoleText();
            const std::string context =
                "seed " + std::to_string(seed) + " step " + std::to_string(step) + " " + what;
            // The contents, the wait count and the whole history of recorded commands are compared
            // after each step, so a failure names the operation that caused it. The overflow
            // counts are per step and are set back to 0 below.
            ASSERT_EQ(RealPending(), model.pending) << context;
            ASSERT_EQ(g_recorded, model.recorded) << context;
            ASSERT_EQ(cmd_wait, model.wait) << context;
            ASSERT_EQ(CountOf(printed, "Cbuf_AddText: overflow\n"), model.addOverflows) << context;
            ASSERT_EQ(CountOf(printed, "Cbuf_InsertText overflowed\n"), model.insertOverflows) << context;
            model.addOverflows = 0;
            model.insertOverflows = 0;
        }
    }
}

} // namespace
