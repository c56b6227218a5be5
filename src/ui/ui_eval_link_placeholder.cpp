// The menu expressions' function operators, until they are built: a call takes no arguments from the
// stack and answers the int 0.
#include "ui/ui_expression.h"

void RunFunctionOp(int localClientNum, operationEnum op, OperandStack* operandStack)
{
    Operand zero;
    zero.dataType = VAL_INT;
    zero.internals.intVal = 0;
    AddOperandToStack(operandStack, &zero);
}
