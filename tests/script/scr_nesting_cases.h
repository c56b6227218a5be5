// Files nested in each way the grammar allows, to the nesting limit and past it.
#pragma once

#include "script/scr_parsetree.h"

#include <functional>
#include <string>
#include <vector>

struct ScrNestingCase
{
    const char* kind;
    std::function<std::string(int)> file; // the file nested n times
    int atLimit;                          // the largest n the limit admits
};

inline std::string ScrRepeat(const std::string& text, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += text;
    return out;
}

// What each n costs in levels follows the tree: a statement is a level, an expression's operand two (the
// expression and its primitive), each link of a postfix or operator chain one; so the largest n is the
// limit less the levels of what surrounds the nesting, divided by the levels of one n.
inline const std::vector<ScrNestingCase>& ScrNestingCases()
{
    constexpr int L = SCR_MAX_NESTING;
    static const std::vector<ScrNestingCase> cases = {
        {"blocks", [](int n) { return "main(a) { " + ScrRepeat("{", n) + ScrRepeat("}", n) + " }"; }, L},
        {"if", [](int n) { return "main(a) { " + ScrRepeat("if (a) ", n) + "wait 1; }"; }, L - 3},
        {"if/else chain",
         [](int n) { return "main(a) { " + ScrRepeat("if (a) wait 1; else ", n) + "wait 1; }"; }, L - 3},
        {"while", [](int n) { return "main(a) { " + ScrRepeat("while (a) ", n) + "wait 1; }"; }, L - 3},
        {"for", [](int n) { return "main(a) { " + ScrRepeat("for (;a;) ", n) + "wait 1; }"; }, L - 3},
        {"switch",
         [](int n)
         { return "main(a) { " + ScrRepeat("switch (a) { case 1: ", n) + ScrRepeat("}", n) + " }"; },
         L - 2},
        {"parentheses",
         [](int n) { return "main(a) { x = " + ScrRepeat("(", n) + "a" + ScrRepeat(")", n) + "; }"; },
         (L - 3) / 2},
        {"unary operators", [](int n) { return "main(a) { x = " + ScrRepeat("!", n) + "~a; }"; }, L - 4},
        {"binary operator chain", [](int n) { return "main(a) { x = a" + ScrRepeat(" + a", n) + "; }"; },
         L - 3},
        {"index chain", [](int n) { return "main(a) { x = a" + ScrRepeat("[0]", n) + "; }"; }, L - 4},
        {"index in index",
         [](int n) { return "main(a) { x = " + ScrRepeat("a[", n) + "0" + ScrRepeat("]", n) + "; }"; },
         (L - 3) / 2},
        {"empty array index in index",
         [](int n) { return "main(a) { x = a" + ScrRepeat("[[]", n) + "[0]" + ScrRepeat("]", n) + "; }"; },
         (L - 5) / 2},
        {"field chain", [](int n) { return "main(a) { x = a" + ScrRepeat(".b", n) + "; }"; }, L - 3},
        {"size chain", [](int n) { return "main(a) { x = a" + ScrRepeat(".size", n) + "; }"; }, L - 3},
        {"field chain assigned", [](int n) { return "main(a) { a" + ScrRepeat(".b", n) + " = 1; }"; }, L - 2},
        {"method call chain", [](int n) { return "f() {}\nmain(a) { x = a" + ScrRepeat(" f()", n) + "; }"; },
         L - 3},
        {"call argument",
         [](int n)
         { return "f(x) {}\nmain(a) { x = " + ScrRepeat("f(", n) + "a" + ScrRepeat(")", n) + "; }"; },
         (L - 3) / 2},
        {"function pointer",
         [](int n) { return "main(a) { " + ScrRepeat("[[", n) + "a" + ScrRepeat("]]()", n) + "; }"; },
         (L - 1) / 2},
    };
    return cases;
}
