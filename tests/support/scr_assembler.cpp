// The bytecode assembler of the virtual machine's tests.
#include "support/scr_assembler.h"

#include "core/dvar.h"
#include "core/hunk.h"
#include "script/scr_array.h"
#include "script/scr_main.h"
#include "script/scr_memorytree.h"

#include <algorithm>
#include <cstring>

// Builds script bytecode in code_ and then installs it as an instance's running program. The
// emitters append opcodes and operands, padding so each operand lands on an offset the interpreter
// can read, while label operands are left as zero bytes with a fixup recorded for them. Labels may
// be bound before or after use, because Place resolves the fixups only once the whole code is laid
// out. Install puts the code in a buffer the assembler owns, and InstallAfterProgram puts it in
// the loaded program's memory. Each emitter returns the assembler, so calls can be chained.
ScrAssembler::Label ScrAssembler::NewLabel()
{
    labels_.push_back(-1);
    return static_cast<Label>(labels_.size() - 1);
}

ScrAssembler& ScrAssembler::Bind(Label label)
{
    labels_[label] = Offset();
    return *this;
}

void ScrAssembler::Pad(int to)
{
    while (Offset() < to)
        code_.push_back(0);
}

void ScrAssembler::Raw(const void* data, int size)
{
    const char* p = static_cast<const char*>(data);
    code_.insert(code_.end(), p, p + size);
}

// Keeps a two-byte operand within one 32-byte block: at offset 31 one zero byte is added and the
// operand starts at 32. Other offsets, odd ones included, are left as they are.
int ScrAssembler::PlaceShort()
{
    if ((Offset() & 31) == 31)
        code_.push_back(0);
    return Offset();
}

// Keeps a four-byte operand within one 32-byte block. At offset 28 it fits in 28 to 31 and stays
// there; at 29, 30 or 31 the code is padded to 32. This works on offsets alone, so the installed
// code must start on a 32-byte boundary.
int ScrAssembler::PlaceInt()
{
    const int off = Offset() & 31;
    if (off >= 29)
        Pad(Offset() + (32 - off));
    return Offset();
}

ScrAssembler& ScrAssembler::Op(int opcode)
{
    code_.push_back(static_cast<char>(opcode));
    return *this;
}

ScrAssembler& ScrAssembler::U8(int value)
{
    code_.push_back(static_cast<char>(value));
    return *this;
}

ScrAssembler& ScrAssembler::U16(int value)
{
    PlaceShort();
    const uint16_t v = static_cast<uint16_t>(value);
    Raw(&v, 2);
    return *this;
}

ScrAssembler& ScrAssembler::I32(int value)
{
    PlaceInt();
    const int32_t v = value;
    Raw(&v, 4);
    return *this;
}

ScrAssembler& ScrAssembler::F32(float value)
{
    Pad((Offset() + 3) & ~3);
    Raw(&value, 4);
    return *this;
}

ScrAssembler& ScrAssembler::Vector(float x, float y, float z)
{
    Op(OP_GetVector);
    // The opcode is already emitted, so the byte before the floats exists. With the opcode at
    // offset 4, the floats start at 8 and byte 7 takes the mark; with the opcode at 3, the floats
    // start at 4 and the mark falls on the opcode itself, which has the same value.
    const int at = (Offset() + 3) & ~3;
    Pad(at);
    // The byte before the floats marks a vector of the program.
    code_[at - 1] = static_cast<char>(OP_GetVector);
    const float v[3] = {x, y, z};
    Raw(v, 12);
    return *this;
}

ScrAssembler& ScrAssembler::CodePos(Label label)
{
    const int at = PlaceInt();
    Pad(at + 4);
    // The operand becomes an absolute handle, so it depends on base_, which is known only at
    // installation.
    fixups_.push_back({Fixup::CODEPOS, at, at + 4, label});
    return *this;
}

ScrAssembler& ScrAssembler::Int(int value)
{
    if (value == 0)
        return Op(OP_GetZero);
    // Magnitudes up to 255 take one byte and up to 65535 two, with the sign carried by the opcode:
    // -300 becomes OP_GetNegUnsignedShort with operand 300, and 65536 needs OP_GetInteger.
    if (value > 0 && value < 256)
        return Op(OP_GetByte).U8(value);
    if (value < 0 && value > -256)
        return Op(OP_GetNegByte).U8(-value);
    if (value > 0 && value < 65536)
        return Op(OP_GetUnsignedShort).U16(value);
    if (value < 0 && value > -65536)
        return Op(OP_GetNegUnsignedShort).U16(-value);
    return Op(OP_GetInteger).I32(value);
}

ScrAssembler& ScrAssembler::String(const char* text)
{
    // The program keeps its constant strings for as long as the instance runs.
    return Op(OP_GetString).U16(static_cast<int>(SL_GetString(text, 1, inst_)));
}

ScrAssembler& ScrAssembler::Call(int opcode, Label label)
{
    return Op(opcode).CodePos(label);
}

ScrAssembler& ScrAssembler::Thread(int opcode, Label label, int argCount)
{
    Op(opcode);
    // Only these two opcodes carry a code position; for other opcodes the label is ignored and
    // just the argument count follows.
    if (opcode == OP_ScriptThreadCall || opcode == OP_ScriptMethodThreadCall)
        CodePos(label);
    return I32(argCount);
}

ScrAssembler& ScrAssembler::JumpTo(int opcode, Label label)
{
    Op(opcode);
    if (opcode == OP_Jump)
    {
        const int at = PlaceInt();
        Pad(at + 4);
        fixups_.push_back({Fixup::REL32, at, at + 4, label});
        return *this;
    }
    // The distance is stored unsigned and counted from the operand's end, so the label has to be
    // bound at or after that point.
    const int at = PlaceShort();
    Pad(at + 2);
    fixups_.push_back({Fixup::FORWARD16, at, at + 2, label});
    return *this;
}

ScrAssembler& ScrAssembler::JumpBack(Label label)
{
    Op(OP_JumpBack);
    const int at = PlaceShort();
    Pad(at + 2);
    // The distance is positive and counted back from the operand's end: with the opcode at 40 the
    // operand takes 41 and 42, and a label at 10 gives 43 - 10 = 33.
    fixups_.push_back({Fixup::BACK16, at, at + 2, label});
    return *this;
}

// Finds the builtin's index in the instance's table, or puts it in the first empty slot, so
// repeated calls share one index. Returns -1 when no slot matches or is empty.
static int Scr_TestBind(scriptInstance_t inst, ScrBuiltin builtin)
{
    scrCompilePub_t& pub = gScrCompilePub[inst];
    for (int i = 0; i < SCR_FUNC_TABLE_SIZE; ++i)
    {
        if (pub.func_table[i].function == builtin.function)
            return i;
        if (!pub.func_table[i].function)
        {
            pub.func_table[i] = builtin;
            return i;
        }
    }
    return -1;
}

ScrAssembler& ScrAssembler::Builtin(BuiltinFunction function, int argCount)
{
    ScrBuiltin b;
    b.function = function;
    const int index = Scr_TestBind(inst_, b);
    // Up to five arguments the count is part of the opcode, which relies on OP_CallBuiltin0 and
    // its successors being consecutive; beyond that a count byte comes before the index.
    if (argCount <= 5)
        return Op(OP_CallBuiltin0 + argCount).U16(index);
    return Op(OP_CallBuiltin).U8(argCount).U16(index);
}

ScrAssembler& ScrAssembler::Method(BuiltinMethod method, int argCount)
{
    ScrBuiltin b;
    b.method = method;
    const int index = Scr_TestBind(inst_, b);
    if (argCount <= 5)
        return Op(OP_CallBuiltinMethod0 + argCount).U16(index);
    return Op(OP_CallBuiltinMethod).U8(argCount).U16(index);
}

ScrAssembler& ScrAssembler::Params(std::initializer_list<int> names)
{
    for (int name : names)
        Op(OP_SafeCreateVariableFieldCached).U16(name);
    return Op(OP_CheckClearParams);
}

ScrAssembler& ScrAssembler::Switch(Label table)
{
    Op(OP_Switch);
    const int at = PlaceInt();
    Pad(at + 4);
    fixups_.push_back({Fixup::REL32, at, at + 4, table});
    return *this;
}

ScrAssembler& ScrAssembler::EndSwitch(Label table, const std::vector<Case>& cases)
{
    Op(OP_EndSwitch);
    // Bound before U16 can pad, so the label names the byte right after the opcode: with the
    // opcode at 30 the label is 31 and the count sits at 32.
    Bind(table);
    U16(static_cast<int>(cases.size()));
    if (cases.empty())
        return *this;
    Pad((Offset() + 3) & ~3);
    std::vector<std::pair<uint32_t, Label>> entries;
    for (const Case& c : cases)
    {
        // A default case keeps key 0, the lowest unsigned value, so the descending sort puts it
        // behind every larger key.
        uint32_t key = 0;
        if (c.kind == Case::INT)
            key = GetInternalVariableIndex(inst_, c.value);
        else if (c.kind == Case::STRING)
            key = SL_GetString(c.text, 1, inst_);
        entries.emplace_back(key, c.label);
    }
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& e : entries)
    {
        Raw(&e.first, 4);
        // Each entry is eight bytes, the key and then the code position; the table starts on a
        // multiple of four, so neither half crosses a 32-byte boundary.
        const int at = Offset();
        Pad(at + 4);
        fixups_.push_back({Fixup::CASE, at, at + 4, e.second});
    }
    return *this;
}

// Puts the code at program_ (base_ bytes into the instance's program) and patches its labels.
void ScrAssembler::Place()
{
    std::memcpy(program_, code_.data(), code_.size());
    for (const Fixup& f : fixups_)
    {
        // A label still unbound here reads as -1, so every label that a fixup names must be bound
        // before installation.
        const int target = labels_[f.label];
        int32_t v = 0;
        switch (f.kind)
        {
        case Fixup::CODEPOS:
        case Fixup::CASE:
            // Handles count from the start of the instance's program, so base_ is added; the
            // relative kinds below need no base, since both ends move together.
            v = base_ + target;
            std::memcpy(program_ + f.at, &v, 4);
            break;
        case Fixup::REL32:
            v = target - f.end;
            std::memcpy(program_ + f.at, &v, 4);
            break;
        case Fixup::FORWARD16:
        case Fixup::BACK16:
        {
            const uint16_t s =
                static_cast<uint16_t>(f.kind == Fixup::FORWARD16 ? target - f.end : f.end - target);
            std::memcpy(program_ + f.at, &s, 2);
            break;
        }
        }
    }
}

void ScrAssembler::Install()
{
    Op(OP_End);
    // The 64 spare bytes leave room for the start to move up by as much as 31 to reach the
    // boundary. The instance's programBuffer points into this storage, so the assembler must
    // outlive the instance's use of the program.
    storage_.reset(new char[code_.size() + 64]);
    program_ = reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(storage_.get()) + 31) & ~uintptr_t{31});
    base_ = 0;
    Place();
    gScrVarPub[inst_].programBuffer = program_;
    gScrCompilePub[inst_].programLen = static_cast<int>(code_.size());
}

void ScrAssembler::InstallAfterProgram()
{
    Op(OP_End);
    scrVarPub_t& pub = gScrVarPub[inst_];
    program_ = static_cast<char*>(Hunk_UserAlloc(pub.programHunkUser, static_cast<int>(code_.size()), 32));
    // Measured from the loaded program's start, so that Handle and the absolute fixups agree with
    // the handles already in use. A program must therefore be loaded first.
    base_ = static_cast<int>(program_ - pub.programBuffer);
    Place();
    gScrCompilePub[inst_].programLen = base_ + static_cast<int>(code_.size());
}

// Brings the instance up in dependency order: memory tree and strings, then variables, the
// interpreter and the script system, and last the class maps. For the server the first two run as
// a callback of the dvar restart.
void Scr_TestStartInstance(scriptInstance_t inst)
{
    // The server's strings hold the registry's texts, which outlive a test here.
    if (inst == SCRIPTINSTANCE_SERVER)
        Dvar_RestartStringsForTest(
            []
            {
                MT_Init(SCRIPTINSTANCE_SERVER);
                SL_Init(SCRIPTINSTANCE_SERVER);
            });
    else
    {
        MT_Init(inst);
        SL_Init(inst);
    }
    Scr_InitVariables(inst);
    Scr_Init(inst);
    Scr_InitSystem(inst, 0);
    for (unsigned int c = 0; c < CLASS_NUM_COUNT; ++c)
        Scr_SetClassMap(inst, c);
}
