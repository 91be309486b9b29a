// Expressions of the four value kinds, calls and argument lists.
#include "base/log.h"
#include "script/script_runner.h"
#include "script/velt_builtins.h"
#include "script/velt_parser.h"

#include <cmath>
#include <cstdio>
#include <vector>

// Parses and evaluates in one descent: each method reads its part of the grammar from token_ and
// returns the value it computed on the way. With checkOnly set the same methods read the same
// tokens but yield 0 or empty values and skip the checks on values and variables, while syntax
// errors, unknown constants and unknown functions are still reported. Calls tie the value kinds
// together: arguments are gathered, the name is resolved through a cache on its token, and a
// system function or a script is run. lastName_, lastCallName_ and heldMembers_ are shared and
// overwritten by nested parsing, so they must be used or taken at once.
double CVELTParser::parseNumericExpr()
{
    // numeric-expr := comparison { ( 且 | 或 ) comparison }
    double value = parseComparison();
    // 且 and 或 share one level and group from the left. For "1 或 0 且 0" the first step gives 1 and
    // the second then gives 0; it is not read as "1 或 (0 且 0)". A lone comparison keeps its value,
    // so "5" stays 5 and is not turned into 1.
    for (;;) {
        bool isAnd = isWord(K_AND);
        if (!isAnd && !isWord(K_OR))
            return checkOnly ? 0 : value;
        nextToken();
        if (isAnd != isTrue(value)) {
            // 且 after a false value, 或 after a true one: the right side is only read.
            bool saved = checkOnly;
            // The right side still has to be parsed, because the parser must end up behind it. The
            // old flag is put back instead of false, since this expression may itself lie in a
            // part that is only read.
            checkOnly = true;
            parseComparison();
            checkOnly = saved;
            value = isAnd ? 0 : 1;
        } else {
            value = isTrue(parseComparison()) ? 1 : 0;
        }
    }
}

// The operator levels below are built into parseNumericExpr, so that a plain
// operand reaches parseUnary through one call instead of four.
#define VELT_OPERATOR_LEVEL __attribute__((always_inline)) inline

// Works from the left on a running value, so in "3 > 2 > 1" the outcome of "3 > 2" is what gets
// compared with 1. A 属于 test also replaces the running value, and the loop then goes on from it.
VELT_OPERATOR_LEVEL double CVELTParser::parseComparison()
{
    // comparison := sum { comparison-operator sum | 属于 collection-expr }
    double value = parseSum();
    for (;;) {
        // "!" is a logical token too but a prefix operator handled by parseUnary, so here it ends
        // the comparison.
        if (token_->kind == TOKEN_LOGICAL && token_->word != W_NOT) {
            VELTWord op = readLogicalOperator();
            double right = parseSum();
            // The comparison is computed as an offset from W_NOT_EQUAL, e.g. W_GREATER becomes
            // CMP_NOT_EQUAL + 1. This needs the words to be consecutive, which the assertion
            // guards at its ends, and VELTComparison to list its values in the same order, which
            // nothing here verifies.
            static_assert(W_NOT_EQUAL + 1 == W_GREATER && W_GREATER + 3 == W_LESS_EQUAL);
            if (op == W_EQUAL)
                value = compareNumbers(CMP_EQUAL, value, right);
            else if (op >= W_NOT_EQUAL && op <= W_LESS_EQUAL)
                value = compareNumbers(VELTComparison(CMP_NOT_EQUAL + (op - W_NOT_EQUAL)), value, right);
            else
                error(4096, "内部错误：未识别的逻辑运算符");
        } else if (isWord(K_MEMBER_OF)) {
            nextToken();
            // The reference below may point to scratch or straight into a variable's own
            // collection. It is used for one lookup before anything else is parsed, so neither can
            // change or vanish in between. While only checking, scratch stays empty and the result
            // is 0.
            VELTCollection scratch;
            const VELTCollection& collection = parseCollectionExprInPlace(scratch);
            value = collection.count(value) ? 1 : 0;
        } else {
            return checkOnly ? 0 : value;
        }
    }
}

// Groups from the left, so "10 - 3 - 2" is 5. No test of checkOnly is needed here, as parseProduct
// then returns 0 for both operands.
VELT_OPERATOR_LEVEL double CVELTParser::parseSum()
{
    // sum := product { ( "+" | "-" ) product }
    double value = parseProduct();
    while (token_->kind == TOKEN_ARITHMETIC && (isWord(W_PLUS) || isWord(W_MINUS))) {
        bool add = isWord(W_PLUS);
        nextToken();
        double right = parseProduct();
        value = add ? value + right : value - right;
    }
    return value;
}

// All four operators, the power included, have the same rank and group from the left: "2 * 3 ** 2"
// is 36 and "2 ** 3 ** 2" is 64. Signs bind tighter because the operands come from parseUnary, so
// "-2 ** 2" has the base -2 and is rejected.
VELT_OPERATOR_LEVEL double CVELTParser::parseProduct()
{
    // product := unary { ( "*" | "**" | "/" | "%" ) unary }
    double value = parseUnary();
    while (token_->kind == TOKEN_ARITHMETIC &&
           (isWord(W_STAR) || isWord(W_POWER) || isWord(W_SLASH) || isWord(W_PERCENT))) {
        VELTWord op = VELTWord(token_->word);
        nextToken();
        double right = parseUnary();
        // Operands are 0 while only checking, so computing with them would report a division by
        // zero or a bad base in correct scripts.
        if (checkOnly)
            continue;
        switch (op) {
        case W_STAR: value *= right; break;
        case W_POWER:
            if (value <= 0)
                error(4136, "次方运算的底数必须大于0。");
            value = std::pow(value, right);
            break;
        case W_SLASH:
            // A divisor nearer to zero than kTolerance counts as zero, whatever its sign.
            if (std::fabs(right) < kTolerance)
                error(4128, "除数为0。");
            value /= right;
            break;
        // Only W_PERCENT gets here, since the loop condition admits no other word. A false result
        // from remainderOf is reported as a division by zero.
        default: {
            double remainder;
            if (!remainderOf(value, right, remainder))
                error(4128, "除数为0。");
            value = remainder;
            break;
        }
        }
    }
    return checkOnly ? 0 : value;
}

// Decides by the current token alone and never goes back. A prefix operator applies to the next
// unary only, so "!$a > 1" means "(!$a) > 1". Tokens that cannot begin an operand break out of the
// switch and reach the error at the end.
double CVELTParser::parseUnary()
{
    // unary := "(" numeric-expr ")" | "!" unary | ( "+" | "-" ) unary | number
    //        | "@" identifier | "$" variable-ref [ "[" numeric-expr "]" ] | "?" call
    // The branches that nest count a level (see kMaxScriptNesting); a plain
    // operand pays nothing for it.
    switch (token_->kind) {
    case TOKEN_NUMBER: {
        // The value is copied out before nextToken moves token_ on.
        double value = token_->number;
        nextToken();
        return checkOnly ? 0 : value;
    }
    case TOKEN_LOGICAL:
        if (isWord(W_NOT)) {
            NestingLevel level(*this);
            nextToken();
            double operand = parseUnary();
            return checkOnly ? 0 : operand == 0 ? 1 : 0;
        }
        break;
    case TOKEN_ARITHMETIC:
        if (isWord(W_PLUS) || isWord(W_MINUS)) {
            NestingLevel level(*this);
            double sign = isWord(W_MINUS) ? -1 : 1;
            nextToken();
            // The recursion lets signs pile up: "- -3" gives -1 * (-1 * 3) = 3.
            return sign * parseUnary();
        }
        break;
    case TOKEN_SYMBOL:
        switch (token_->word) {
        case W_LPAREN: {
            NestingLevel level(*this);
            nextToken();
            double value = parseNumericExpr();
            expectWord(W_RPAREN, ")");
            return value;
        }
        case W_AT: return parseConstant();
        case W_DOLLAR: return parseVariableOperand();
        case W_QUESTION: {
            nextToken();
            CVELTVariable result = parseCall();
            // This must come before the type test: while only checking, parseCall yields a number
            // whatever the function would really return. The string and collection terms test in
            // the same order for that reason.
            if (checkOnly)
                return 0;
            if (result.type != VELT_NUMBER)
                error(4110, "函数 %s 的返回值不是数值类型。", lastCallName_->c_str());
            return getNumber(result);
        }
        default: break;
        }
        break;
    default: break;
    }
    error(4115, "需要数学表达式。");
}

// Looks the constant up even while only checking, so a misspelt name is found in a branch that is
// not run. The warning about several definitions can come from such a pass as well.
double CVELTParser::parseConstant()
{
    // constant := "@" identifier
    nextToken();
    if (token_->kind != TOKEN_IDENTIFIER)
        error(4120, "@后需要常量名。");
    auto found = constantValues.find(token_->text);
    if (found == constantValues.end())
        error(4126, "常量 @%s 不存在。\n", token_->text.c_str());
    int32_t& count = constantCounts[token_->text];
    if (count > 1) {
        logWarning("警告：%s 脚本中常量 @%s 在游戏中有%d种定义，为避免歧义不推荐使用。当前脚本中值为 %g，请自行检查是否正确。\n",
                 scriptPath.c_str(), token_->text.c_str(), count, found->second);
        // The sign records that the warning was given: a count of 3 becomes -3, which fails the ">
        // 1" test at the next use. Other code reading constantCounts has to expect negative
        // values.
        count = -count;
    }
    nextToken();
    return checkOnly ? 0 : found->second;
}

// The variable is resolved before the index is parsed, but whether it exists and has the right
// type is judged only afterwards. This lets the whole operand be read in checkOnly mode even if
// the variable is not defined yet.
double CVELTParser::parseVariableOperand()
{
    // variable-operand := "$" variable-ref [ "[" numeric-expr "]" ]
    nextToken();
    CVELTVariable* variable = parseVariableRef();
    // The name and the held member table are taken over now, because the index expression may
    // refer to other variables and would overwrite both fields. The local pointer also keeps the
    // table alive while the index runs calls.
    const std::string* name = lastName_;
    std::shared_ptr<VELTVarTable> keepMembers = std::move(heldMembers_);
    bool indexed = false;
    double key = 0;
    if (isSymbol(W_LBRACKET)) {
        NestingLevel level(*this);
        nextToken();
        key = parseNumericExpr();
        expectWord(W_RBRACKET, "]");
        indexed = true;
    }
    if (checkOnly)
        return 0;
    if (!variable)
        error(4127, "变量$%s在使用前未被定义。", name->c_str());
    if (!indexed)
        return getNumber(*variable);
    if (variable->type != VELT_COLLECTION)
        error(4110, "变量 %s 不是集合型，不能使用[]操作符。", variable->name.c_str());
    // Looks the key up in place where the collection can be reached directly, which avoids copying
    // all of it for one entry. Otherwise a copy from getCollection is searched. A missing key is
    // an error in both cases, not 0.
    if (const VELTCollection* place = collectionPlace(*variable)) {
        if (const double* found = place->find(key))
            return *found;
    } else {
        VELTCollection collection = getCollection(*variable);
        if (const double* found = collection.find(key))
            return *found;
    }
    error(4133, "集合 %s 不存在键值为 %g 的元素。", variable->name.c_str(), key);
}

// Appends the terms from left to right. While only checking, the terms are still parsed for their
// syntax, but the result stays empty.
std::string CVELTParser::parseStringExpr()
{
    // string-expr := string-term { "+" string-term }
    std::string value = parseStringTerm();
    while (token_->kind == TOKEN_ARITHMETIC && isWord(W_PLUS)) {
        nextToken();
        std::string right = parseStringTerm();
        if (!checkOnly)
            value += right;
    }
    return value;
}

std::string CVELTParser::parseStringTerm()
{
    // string-term := "(" string-expr ")" | "~" variable-ref | string | "?" call
    if (token_->kind == TOKEN_STRING) {
        std::string value = checkOnly ? std::string() : token_->text;
        nextToken();
        return value;
    }
    if (token_->kind == TOKEN_SYMBOL) {
        switch (token_->word) {
        case W_LPAREN: {
            NestingLevel level(*this);
            nextToken();
            std::string value = parseStringExpr();
            expectWord(W_RPAREN, ")");
            return value;
        }
        case W_TILDE: {
            nextToken();
            CVELTVariable* variable = parseVariableRef();
            if (checkOnly)
                return std::string();
            if (!variable)
                error(4127, "变量 ~%s 在使用前未被初始化。", lastName_->c_str());
            // Takes the member table out of the shared field, so that it lives until the string
            // has been read and is released on return.
            std::shared_ptr<VELTVarTable> keepMembers = std::move(heldMembers_);
            return getString(*variable);
        }
        case W_QUESTION: {
            nextToken();
            CVELTVariable result = parseCall();
            if (checkOnly)
                return std::string();
            if (result.type != VELT_STRING)
                error(4110, "函数 %s 的返回值不是字符串。", lastCallName_->c_str());
            return getString(result);
        }
        default: break;
        }
    }
    error(4116, "需要字符串表达式。");
}

// Spares a copy when the expression is just one variable. The returned reference points either to
// scratch or to the variable's own collection, so the caller must keep scratch alive and finish
// reading before anything can change the variable.
const VELTCollection& CVELTParser::parseCollectionExprInPlace(VELTCollection& scratch)
{
    // collection-expr, when it is the one operand "&" variable-ref
    if (isSymbol(W_AMP)) {
        // Saved in front of the "&", as the whole expression is parsed again from there if an
        // operator turns out to follow.
        ParserPosition start = savePosition();
        nextToken();
        CVELTVariable* variable = parseVariableRef();
        const std::string* name = lastName_;
        std::shared_ptr<VELTVarTable> keepMembers = std::move(heldMembers_);
        // One token of lookahead decides: "&a" followed by ")" can be read in place, while "&a +.
        // &b" has to be combined and takes the general way below.
        bool alone = !(token_->kind == TOKEN_ARITHMETIC &&
                       (isWord(W_UNION) || isWord(W_DIFFERENCE) || isWord(W_INTERSECTION)));
        if (alone) {
            if (checkOnly)
                return scratch;
            if (!variable)
                error(4127, "变量 &%s 在使用前未被初始化。", name->c_str());
            // The member table stays with its structure variable while the
            // caller reads the collection: nothing runs in between.
            if (const VELTCollection* place = collectionPlace(*variable))
                return *place;
            scratch = getCollection(*variable);
            return scratch;
        }
        restorePosition(start);
    }
    scratch = parseCollectionExpr();
    return scratch;
}

// The three operators have equal rank and group from the left, so "{1,2} +. {3} *. {3}" first
// joins to 1, 2, 3 and then keeps only 3.
VELTCollection CVELTParser::parseCollectionExpr()
{
    // collection-expr := collection-term { ( "+." | "-." | "*." ) collection-term }
    VELTCollection value = parseCollectionTerm();
    while (token_->kind == TOKEN_ARITHMETIC &&
           (isWord(W_UNION) || isWord(W_DIFFERENCE) || isWord(W_INTERSECTION))) {
        VELTWord op = VELTWord(token_->word);
        nextToken();
        VELTCollection right = parseCollectionTerm();
        if (checkOnly)
            continue;
        if (op == W_UNION)
            value = unionCollections(value, right);
        else if (op == W_DIFFERENCE)
            value = subtractCollections(value, right);
        else
            value = intersectCollections(value, right);
    }
    return value;
}

VELTCollection CVELTParser::parseCollectionTerm()
{
    // collection-term := "(" collection-expr ")" | "&" variable-ref | collection-literal | "?" call
    if (token_->kind == TOKEN_SYMBOL) {
        switch (token_->word) {
        case W_LPAREN: {
            NestingLevel level(*this);
            nextToken();
            VELTCollection value = parseCollectionExpr();
            expectWord(W_RPAREN, ")");
            return value;
        }
        case W_AMP: {
            nextToken();
            CVELTVariable* variable = parseVariableRef();
            if (checkOnly)
                return VELTCollection();
            if (!variable)
                error(4127, "变量 &%s 在使用前未被初始化。", lastName_->c_str());
            std::shared_ptr<VELTVarTable> keepMembers = std::move(heldMembers_);
            return getCollection(*variable);
        }
        case W_LBRACE: return parseCollectionLiteral();
        case W_QUESTION: {
            nextToken();
            CVELTVariable result = parseCall();
            if (checkOnly)
                return VELTCollection();
            if (result.type != VELT_COLLECTION)
                error(4110, "函数 %s 的返回值不是集合类型。", lastCallName_->c_str());
            return getCollection(result);
        }
        default: break;
        }
    }
    error(4117, "需要集合表达式。");
}

// Builds the collection entry by entry. An entry without ":" gets the value 0, and a repeated key
// keeps its last value: "{1:5, 1:7}" holds 7 under 1.
VELTCollection CVELTParser::parseCollectionLiteral()
{
    // collection-literal := "{" [ entry { "," entry } ] "}"
    // entry := numeric-expr [ ":" numeric-expr ]
    NestingLevel level(*this); // its entries may hold collections (属于)
    if (!isSymbol(W_LBRACE))
        error(4117, "需要集合定义式。");
    nextToken();
    VELTCollection value;
    // Tests only the first token, to tell "{}" from a filled literal. After a comma an entry is
    // required, so "{1,}" fails in parseNumericExpr. The flag does not change in the loop, which
    // ends through the break.
    bool entryStart = token_->kind == TOKEN_NUMBER ||
                      (token_->kind == TOKEN_SYMBOL && (isWord(W_DOLLAR) || isWord(W_LPAREN) ||
                                                        isWord(W_QUESTION) || isWord(W_AT))) ||
                      (token_->kind == TOKEN_ARITHMETIC && (isWord(W_PLUS) || isWord(W_MINUS)));
    while (entryStart) {
        double key = parseNumericExpr();
        double entry = 0;
        if (isSymbol(W_COLON)) {
            nextToken();
            entry = parseNumericExpr();
        }
        if (!checkOnly)
            value[key] = entry;
        if (!isSymbol(W_COMMA))
            break;
        nextToken();
    }
    expectWord(W_RBRACE, "}");
    return value;
}

// Structures come only from functions in structFunctionMap; there is no literal and no variable
// form. The name is checked before the arguments are read, also while only checking, but the
// function itself is then not called.
VELTVarTable CVELTParser::parseStructExpr()
{
    // structure-expr := "?" script-name "(" argument-list ")" | "(" structure-expr ")"
    if (isSymbol(W_QUESTION)) {
        nextToken();
        if (token_->kind != TOKEN_IDENTIFIER)
            error(4120, "?后需要函数名。");
        std::string name = parseScriptName();
        auto function = structFunctionMap.find(name);
        if (function == structFunctionMap.end())
            error(4123, "函数 %s 返回值类型不是结构体。只有部分系统函数能返回结构体。", name.c_str());
        expectWord(W_LPAREN, "(");
        VELTArgumentList arguments;
        parseArgumentList(arguments);
        expectWord(W_RPAREN, ")");
        if (checkOnly)
            return VELTVarTable();
        return callStructFunction(function->second, arguments);
    }
    if (isSymbol(W_LPAREN)) {
        NestingLevel level(*this);
        nextToken();
        VELTVarTable value = parseStructExpr();
        expectWord(W_RPAREN, ")");
        return value;
    }
    error(4124, "需要调用函数。");
}

// Expects the "?" to be consumed already. The order matters: arguments are evaluated first, and
// the target is resolved after them, because a call inside an argument may have changed what names
// stand for. Resolution also happens while only checking, so an unknown function is reported even
// in code that is not run.
CVELTVariable CVELTParser::parseCall()
{
    // call := script-name "(" ( "#" identifier | argument-list ) ")"
    NestingLevel level(*this);
    if (token_->kind != TOKEN_IDENTIFIER)
        error(4120, "操作符?之后需要函数名。");
    const VELTToken& nameToken = *token_;
    // name may refer to this buffer, so it has to live until the call is done.
    std::string joined;
    const std::string& name = readScriptName(joined);
    expectWord(W_LPAREN, "(");
    if (isSymbol(W_HASH) && name == "大小")
        return parseStructureSize();
    CallFrame frame(*this);
    parseArgumentList(frame.arguments);
    expectWord(W_RPAREN, ")");
    VELTCallCache& target = callTarget(nameToken, name);
    CVELTVariable result = invokeCall(target, nameToken, name, frame.arguments);
    // Noted only after the call, since calls in the arguments set lastCallName_ too. The callers'
    // type errors need the name of this outer call.
    noteCallName(name, joined);
    return result;
}

// Gives each nesting depth its own reusable argument list. In "?f(1, ?g(2))" f fills list 0 while
// g takes list 1, so g cannot disturb the 1 already stored. The lists sit behind unique_ptr, so
// growing the vector does not move those that outer frames still refer to. Frames must end in the
// reverse order of their creation.
CVELTParser::CallFrame::CallFrame(CVELTParser& parser)
    : arguments([&parser]() -> VELTArgumentList& {
          if (parser.callDepth_ == parser.argumentLists_.size())
              parser.argumentLists_.push_back(std::make_unique<VELTArgumentList>());
          return *parser.argumentLists_[parser.callDepth_++];
      }()),
      parser_(parser)
{
}

CVELTParser::CallFrame::~CallFrame()
{
    // Empties this depth's list when the call ends, also by an exception.
    if (arguments.count != 0)
        arguments.clear();
    --parser_.callDepth_;
}

// A cache is valid only while its generation equals scriptGeneration. System functions are tried
// first, so a script with the same name is not reached by the call.
VELTCallCache& CVELTParser::callTarget(const VELTToken& nameToken, const std::string& name)
{
    // What the name stands for is kept on its token until names may resolve anew.
    VELTCallCache* target = nameToken.call.get();
    if (!target || target->generation != scriptGeneration) {
        if (!target)
            nameToken.call = std::make_unique<VELTCallCache>();
        target = nameToken.call.get();
        target->system = systemFunctionMap.count(name) != 0;
        target->path = target->system ? std::string() : resolveScriptPath(name, this);
        // What was remembered for the old meaning of the name is dropped, or a later call could
        // use a parser or entry that no longer belongs to it.
        target->parser = nullptr;
        target->systemGeneration = 0;
        target->entry = nullptr;
        if (!target->system && target->path.empty()) {
            // Marks the cache as unresolved before the error leaves, so that the empty path is not
            // kept as an answer.
            target->generation = 0;
            error(4101, "函数 %s 不存在。", name.c_str());
        }
        target->generation = scriptGeneration;
    }
    return *target;
}

namespace {
// A system function's result read as a number: true with just the number
// when it is a plain number, else false with the whole result.
bool takeNumber(VELTSystemResult&& value, double& number, VELTResultPlace& result)
{
    if (value.isNumber()) {
        number = value.number();
        return true;
    }
    CVELTVariable whole = std::move(value).toVariable();
    // A variable with an accessor or a binding is handed over whole, because its number field
    // alone need not be its value. Exactly one output is written: number with true, result with
    // false.
    if (whole.type == VELT_NUMBER && !whole.accessor && !whole.bound) {
        number = whole.number;
        return true;
    }
    result = std::move(whole);
    return false;
}

// The entry a system function's call site names, looked up again only after
// the function table changed.
const VELTSystemFunctionEntry* systemEntry(VELTCallCache& target, const std::string& name)
{
    uint64_t now = systemFunctionMap.generation();
    if (target.systemGeneration != now) {
        auto found = systemFunctionMap.find(name);
        target.entry = found == systemFunctionMap.end() ? nullptr : &found->second;
        target.systemGeneration = now;
    }
    return target.entry;
}
} // namespace

// While only checking, nothing is run and a number 0 stands in for the result, so callers must not
// judge the result's type then.
CVELTVariable CVELTParser::invokeCall(VELTCallCache& target, const VELTToken& nameToken, const std::string& name,
                                      VELTArgumentList& arguments)
{
    if (checkOnly)
        return CVELTVariable::makeNumber("结果", 0);
    if (target.system)
        return callSystemFunction(*this, systemEntry(target, name), name, arguments.view()).toVariable();
    CVELTParser* used = nullptr;
    // The script may load others and make names resolve anew, which can replace the cache on the
    // token. The parser is remembered only if the generation is the same and the token still owns
    // this very cache; otherwise target may be stale or gone. The generation is compared first,
    // before the address.
    uint32_t generation = scriptGeneration;
    CVELTVariable result = runResolvedScript(this, target.path, &arguments, false, target.parser, &used);
    if (scriptGeneration == generation && nameToken.call.get() == &target)
        target.parser = used;
    return result;
}

// Spares building a whole variable when the result is a plain number. It does not look at
// checkOnly, so it must be called only when the script is really being run.
bool CVELTParser::invokeCallForNumber(VELTCallCache& target, const VELTToken& nameToken, const std::string& name,
                                      VELTArgumentList& arguments, double& number, VELTResultPlace& result)
{
    if (target.system)
        return takeNumber(callSystemFunction(*this, systemEntry(target, name), name, arguments.view()), number, result);
    return invokeScriptForNumber(target, nameToken, &arguments, number, result);
}

// For arguments that are already computed numbers. The target must have been resolved as a system
// function, as this is not tested here. The frame lends a list and empties it again once the
// result has been taken.
bool CVELTParser::invokeSystemForNumber(VELTCallCache& target, const std::string& name, const double* values,
                                        size_t count, double& number, VELTResultPlace& result)
{
    CallFrame frame(*this);
    frame.arguments.addNumbers(values, count);
    return takeNumber(callSystemFunction(*this, systemEntry(target, name), name, frame.arguments.view()), number,
                      result);
}

// Follows the same rule as invokeCall: the parser that was used is stored only if the cache
// survived the run.
bool CVELTParser::invokeScriptForNumber(VELTCallCache& target, const VELTToken& nameToken, VELTParameters arguments,
                                        double& number, VELTResultPlace& result)
{
    CVELTParser* used = nullptr;
    uint32_t generation = scriptGeneration;
    bool plain = runResolvedScriptForNumber(this, target.path, arguments, target.parser, &used, number, result);
    if (scriptGeneration == generation && nameToken.call.get() == &target)
        target.parser = used;
    return plain;
}

VELTVarTable CVELTParser::callStructFunction(VELTStructFunction function, VELTArgumentList& arguments)
{
    return function(*this, arguments.view());
}

// Takes a plain variable name, not a path to a member, and counts the direct members. A structure
// without a member table has size 0.
CVELTVariable CVELTParser::parseStructureSize()
{
    // structure-size := "#" identifier ")"   (after "?大小(")
    nextToken();
    // Copied before expect moves on, because the name is still needed for the lookup and the
    // messages.
    std::string name = token_->text;
    expect(TOKEN_IDENTIFIER);
    expectWord(W_RPAREN, ")");
    // Static because lastCallName_ is only a pointer and is read after this method has returned.
    static const std::string sizeName = "大小";
    lastCallName_ = &sizeName;
    if (checkOnly)
        return CVELTVariable::makeNumber("结果", 0);
    CVELTVariable* variable = findVariable(*this, name);
    if (!variable)
        error(4127, "变量 #%s 不存在。", name.c_str());
    if (variable->type != VELT_STRUCT)
        error(4110, "变量 %s 不是结构型变量。", variable->name.c_str());
    return CVELTVariable::makeNumber("结果", variable->members ? double(variable->members->size()) : 0);
}

// Tells from one token whether an argument can start, which is how an empty list is told from a
// filled one. The word counts only for symbols and operators; numbers and strings qualify by their
// kind.
bool beginsArgument(int kind, uint8_t word)
{
    switch (kind) {
    case TOKEN_NUMBER:
    case TOKEN_STRING: return true;
    case TOKEN_SYMBOL:
        switch (word) {
        case W_DOLLAR: case W_AMP: case W_LPAREN: case W_QUESTION: case W_AT: case W_LBRACE: case W_TILDE:
            return true;
        default: return false;
        }
    case TOKEN_ARITHMETIC: return word == W_PLUS || word == W_MINUS;
    case TOKEN_LOGICAL: return word == W_NOT;
    default: return false;
    }
}

// An empty list is accepted and leaves arguments as it was. After a comma an argument must follow,
// so "1," is an error.
void CVELTParser::parseArgumentList(VELTArgumentList& arguments)
{
    // argument-list := [ argument { "," argument } ]
    if (!canBeginArgument())
        return;
    parseArgument(arguments);
    while (isSymbol(W_COMMA)) {
        nextToken();
        parseArgument(arguments);
    }
}

// The first token fixes the kind of the argument, without any going back. A leading "(" or "?"
// covers the whole argument: after "(1+2)" only a comma or the closing parenthesis fits, so
// "(1+2)*3" is not accepted, while "3*(1+2)" begins with a number and is parsed as a numeric
// expression.
void CVELTParser::parseArgument(VELTArgumentList& arguments)
{
    // argument := "(" argument ")" | "?" call | numeric-expr | collection-expr | string-expr
    int kind = token_->kind;
    // For a string token the word is not consulted, so its kind alone selects the string branch.
    VELTWord word = kind == TOKEN_STRING ? W_NONE : VELTWord(token_->word);
    if (word == W_LPAREN) {
        NestingLevel level(*this);
        nextToken();
        if (!canBeginArgument())
            error(4104, "需要参数。");
        parseArgument(arguments);
        expectWord(W_RPAREN, ")");
    } else if (word == W_QUESTION) {
        nextToken();
        if (token_->kind != TOKEN_IDENTIFIER)
            error(4120, "操作符?之后需要函数名。");
        if (structFunctionMap.count(token_->text))
            error(4131, "函数 %s 的返回值为结构体，但不能用结构体变量作为函数参数。", token_->text.c_str());
        CVELTVariable result = parseCall();
        if (result.type == VELT_STRUCT)
            error(4131, "函数 %s 的返回值为结构体，但不能用结构体变量作为函数参数。", lastCallName_->c_str());
        if (!checkOnly) {
            CVELTVariable& argument = arguments.add(result.type);
            // The swap parks the slot's name in result, and the move assignment then carries it
            // back. Without it the argument would take the name of the returned variable.
            result.name.swap(argument.name); // the argument keeps its name
            argument = std::move(result);
        }
    } else if (kind == TOKEN_NUMBER || word == W_AT || word == W_DOLLAR || word == W_PLUS || word == W_MINUS ||
               word == W_NOT) {
        double value = parseNumericExpr();
        if (!checkOnly)
            setNumber(arguments.add(VELT_NUMBER), value);
    } else if (word == W_LBRACE || word == W_AMP) {
        VELTCollection value = parseCollectionExpr();
        if (!checkOnly)
            arguments.add(VELT_COLLECTION).collection = std::move(value);
    } else if (word == W_TILDE || kind == TOKEN_STRING) {
        std::string value = parseStringExpr();
        if (!checkOnly)
            arguments.add(VELT_STRING).string = std::move(value);
    } else {
        error(4104, "函数参数错误");
    }
}
