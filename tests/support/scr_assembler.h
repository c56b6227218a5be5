// A small assembler of script bytecode from the opcode table, for tests of the virtual machine before
// the compiler exists: instructions with their operands placed as the interpreter reads them, labels for
// calls, jumps and switch tables, and builtins bound by index.
#pragma once

#include "script/scr_opcodes.h"
#include "script/scr_vm.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class ScrAssembler
{
  public:
    using Label = int;

    explicit ScrAssembler(scriptInstance_t inst) : inst_(inst) {}

    Label NewLabel();
    // Binds the label at the current position.
    ScrAssembler& Bind(Label label);
    int Offset() const { return static_cast<int>(code_.size()); }
    int LabelOffset(Label label) const { return labels_[label]; }

    ScrAssembler& Op(int opcode);
    ScrAssembler& U8(int value);
    ScrAssembler& U16(int value);
    ScrAssembler& I32(int value);
    ScrAssembler& F32(float value);
    // OP_GetVector and its operand.
    ScrAssembler& Vector(float x, float y, float z);
    // A code-position operand naming label.
    ScrAssembler& CodePos(Label label);

    // Pushes an int constant with the smallest opcode that holds it.
    ScrAssembler& Int(int value);
    ScrAssembler& String(const char* text);
    // An opcode followed by a code position (calls, threads, OP_GetFunction); threads add the count.
    ScrAssembler& Call(int opcode, Label label);
    ScrAssembler& Thread(int opcode, Label label, int argCount);
    // Forward jumps (OP_JumpOnFalse and kin, u16) and OP_Jump (i32) to label; OP_JumpBack to an earlier one.
    ScrAssembler& JumpTo(int opcode, Label label);
    ScrAssembler& JumpBack(Label label);
    // A builtin call; the function is bound into the instance's table on the first use.
    ScrAssembler& Builtin(BuiltinFunction function, int argCount);
    ScrAssembler& Method(BuiltinMethod method, int argCount);
    // A function's parameter list: one local per name, first parameter first, then OP_CheckClearParams.
    ScrAssembler& Params(std::initializer_list<int> names);

    // Switch: OP_Switch names the table that OP_EndSwitch carries; a case key is an int, a string or the
    // default (label only).
    struct Case
    {
        enum Kind
        {
            INT,
            STRING,
            DEFAULT
        } kind;
        int value;
        const char* text;
        Label label;
    };
    ScrAssembler& Switch(Label table);
    ScrAssembler& EndSwitch(Label table, const std::vector<Case>& cases);

    // Copies the code into a program buffer on a 32-byte boundary, patches every label and makes it the
    // instance's program. Returns the handle (offset) of a label.
    void Install();
    // Appends the code to the instance's loaded program, in the program's own memory and on a 32-byte
    // boundary, and patches every label: the program's handles and the positions of its waiting threads stay
    // good, so a level's scripts go on running around it. Handles then count from the program's start.
    void InstallAfterProgram();
    int Handle(Label label) const { return base_ + labels_[label]; }
    const char* Program() const { return program_; }

  private:
    struct Fixup
    {
        enum Kind
        {
            CODEPOS,
            FORWARD16,
            BACK16,
            REL32,
            CASE
        } kind;
        int at;  // where the operand sits
        int end; // the first byte after it
        Label label;
    };
    void Pad(int to);
    void Place();
    void Raw(const void* data, int size);
    int PlaceShort();
    int PlaceInt();

    scriptInstance_t inst_;
    std::vector<char> code_;
    std::vector<int> labels_;
    std::vector<Fixup> fixups_;
    std::unique_ptr<char[]> storage_;
    char* program_ = nullptr;
    int base_ = 0; // where the code starts within the instance's program
};

// Sets an instance up for running hand-assembled programs: memory tree, strings, variables, the
// interpreter and a level's script system with the four classes of entity objects.
void Scr_TestStartInstance(scriptInstance_t inst);
