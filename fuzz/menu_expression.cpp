// Random token lists as compiled menu expressions: every entry kind, every operator code and operand
// type the menu loader lets through, with strings and numbers from the input, evaluated through the
// evaluator and its three result readers at each trace level.
//
// Input: a first byte whose low two bits are the trace level, then entries: a kind byte (modulo 3: 0 an
// operator whose code is the next byte modulo 96, 1 an operand, 2 an entry of the byte's own unknown kind);
// an operand is a type byte (modulo 3) and then 4 little-endian bytes of an int or a float's bits, or a
// length byte and that many bytes of text.
#include "fuzz/fuzz_engine.h"

#include "core/com_print.h"
#include "core/dvar.h"
#include "ui/ui_expression.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
struct Reader
{
    const uint8_t* data;
    size_t size;
    size_t at = 0;

    bool More() const { return at < size; }
    uint8_t Byte() { return at < size ? data[at++] : 0; }
    uint32_t Word()
    {
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i)
            value |= uint32_t{Byte()} << (8 * i);
        return value;
    }
};

// More entries than the stacks hold, so their limits are reached.
constexpr size_t MAX_ENTRIES = 512;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const dvar_s* debug;
    if (!debug)
    {
        Fuzz_StartEngineOnce();
        com_printsDroppedForTest = true;
        debug = Dvar_RegisterInt("uiscript_debug", 0, 0, 2, 0, "menu expression traces");
    }
    Reader in{data, size};
    Dvar_SetInt(debug, in.Byte() & 3);
    uiscript_debug = debug;

    std::deque<std::string> texts;
    std::vector<expressionEntry> entries;
    while (in.More() && entries.size() < MAX_ENTRIES)
    {
        expressionEntry entry = {};
        const uint8_t kind = in.Byte();
        switch (kind % 3)
        {
        case 0:
            entry.type = EET_OPERATOR;
            entry.data.op = static_cast<operationEnum>(in.Byte() % NUM_OPERATORS);
            break;
        case 1:
        {
            entry.type = EET_OPERAND;
            Operand& operand = entry.data.operand;
            operand.dataType = static_cast<expDataType>(in.Byte() % 3);
            if (operand.dataType == VAL_STRING)
            {
                std::string& text = texts.emplace_back();
                for (uint8_t length = in.Byte(); length > 0 && in.More(); --length)
                    text += static_cast<char>(in.Byte());
                operand.internals.string = text.c_str();
            }
            else
            {
                const uint32_t bits = in.Word();
                std::memcpy(&operand.internals, &bits, sizeof(bits));
            }
            break;
        }
        default:
            entry.type = kind;
            break;
        }
        entries.push_back(entry);
    }
    std::vector<expressionEntry*> pointers;
    for (expressionEntry& entry : entries)
        pointers.push_back(&entry);
    const statement_s statement = {static_cast<int>(pointers.size()), pointers.data()};

    try
    {
        ComErrorSite site;
        Operand result;
        EvaluateExpression(0, &statement, &result);
        IsExpressionTrue(0, &statement);
        GetExpressionFloat(0, &statement);
        GetExpressionResultString(0, &statement);
    }
    catch (const ComErrorUnwind&)
    {
        com_errorEntered = 0;
    }
    uiscript_debug = nullptr;
    return 0;
}
