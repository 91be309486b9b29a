/*
 * Reads the arguments of one script call and carries its result back to the parser. index() puts a
 * range check on top of arg(), and the readers fetch through parameter(). A number result stays in
 * number_, while text and collections go into variable_ and set whole_, by which takeResult()
 * chooses.
 */
#include "world/bindings/system_call.h"

namespace {

int32_t toInt(double value)
{
    double rounded = roundHalfAway(value);
    // Written negated so that NaN, which fails the comparison, also ends at INT32_MIN and never
    // reaches the cast.
    if (!(rounded >= -2147483648.0))
        return INT32_MIN;
    return rounded <= 2147483647.0 ? int32_t(rounded) : INT32_MAX;
}

} // namespace

void SystemCall::refuseParameter()
{
    parser.error(4096, "参数解析错误，可能是因为类型为非数值型。");
}

void SystemCall::setResult(std::string text)
{
    variable_ = CVELTVariable::makeNumber("结果", 0);
    variable_->type = VELT_STRING;
    variable_->string = std::move(text);
    whole_ = true;
}

void SystemCall::setResult(VELTCollection collection)
{
    variable_ = CVELTVariable::makeNumber("结果", 0);
    variable_->type = VELT_COLLECTION;
    variable_->collection = std::move(collection);
    whole_ = true;
}

VELTSystemResult SystemCall::takeResult()
{
    if (!whole_)
        return number_;
    // Moves the value out, so take the result once, after the function's code has run.
    return std::move(*variable_);
}

int32_t SystemCall::arg(int k)
{
    if (k <= kQuietArguments && (k < 1 || k > count))
        return 0; // a missing argument among the first eight reads as 0
    // A ninth or later argument that the call lacks gets here and raises 4096.
    const CVELTVariable& argument = parameter(k);
    return argument.type == VELT_NUMBER ? toInt(argument.number) : 0;
}

double SystemCall::number(int k)
{
    const CVELTVariable& argument = parameter(k);
    return argument.type == VELT_NUMBER ? argument.number : 0;
}

std::string SystemCall::text(int k)
{
    const CVELTVariable& argument = parameter(k);
    return argument.type == VELT_STRING ? argument.string : std::string();
}

int32_t SystemCall::index(int k, int32_t low, int32_t high)
{
    int32_t value = arg(k);
    if (value < low || value > high)
        parser.error(4104, "函数 %s 的参数%d 为 %d，超出范围 %d 到 %d。", name, k, value, low, high);
    return value;
}
