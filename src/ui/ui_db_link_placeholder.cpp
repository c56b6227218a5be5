// Stand-in of the menu expression evaluator, until it is built: no expression has a value.
#include "ui/ui_expression.h"

Operand* EvaluateExpression(int localClientNum, const statement_s* statement, Operand* result)
{
    return nullptr;
}
