// Assignment, conditional and loop statements.
#include "base/log.h"
#include "script/script_callouts.h"
#include "base/zyr_exception.h"
#include "script/velt_parser.h"

#include <cmath>


// Carries out assignments, conditions and loops straight from the token stream, so a statement
// takes effect while it is parsed. An assignment reads its target and its right side first and
// only then declares or changes the variable. A condition reads both branches, the untaken one
// through runSkipped, and loops return to a saved position for every pass; a statement that
// completes leaves the parser behind its last token. In for-each loops, break and continue arrive
// as ZYR_Exception signals out of the block.
void CVELTParser::parseAssignmentStatement()
{
    // assignment-statement := assignment { 以及 ( assignment | 结束 ) }
    parseAssignment();
    while (isWord(K_ALSO)) {
        nextToken();
        // 结束 ends the script after the assignments before it have taken effect. While only
        // checking it is just read, and the chain may go on.
        if (isWord(K_END)) {
            nextToken();
            if (!checkOnly)
                throwScriptEnd();
        } else if (token_->kind == TOKEN_SYMBOL &&
                   (isWord(W_DOLLAR) || isWord(W_AMP) || isWord(W_HASH) || isWord(W_TILDE))) {
            parseAssignment();
        } else {
            error(4114, "需要赋值语句");
        }
    }
}

void CVELTParser::parseAssignment()
{
    // assignment := number-assignment | string-assignment
    //             | collection-assignment | structure-assignment
    if (token_->kind == TOKEN_SYMBOL) {
        switch (token_->word) {
        case W_DOLLAR: parseNumberAssignment(); return;
        case W_TILDE: parseStringAssignment(); return;
        case W_AMP: parseCollectionAssignment(); return;
        case W_HASH: parseStructAssignment(); return;
        default: break;
        }
    }
    error(4114, "需要赋值语句。");
}

// The right side is evaluated before a missing variable is declared, so "$a <-- $a + 1" with an
// undefined $a fails with 4127 instead of starting from 0. Combined forms such as "$a + <-- 1"
// also need an existing variable.
void CVELTParser::parseNumberAssignment()
{
    // number-assignment := "$" variable-ref [ "+" | "-" | "*" | "/" | "%" ] "<--" numeric-expr
    nextToken();
    if (token_->kind != TOKEN_IDENTIFIER)
        error(4120, "$之后需要变量名。");
    CVELTVariable* variable = parseVariableRef();
    // Both shared fields are taken over before the right side is parsed, as variables in it
    // overwrite them. The target may be a member of a structure, and keepMembers holds that table
    // until the value is stored.
    const std::string* name = lastName_;
    std::shared_ptr<VELTVarTable> keepMembers = std::move(heldMembers_);
    VELTWord op = W_NONE;
    if (token_->kind == TOKEN_ARITHMETIC && (isWord(W_PLUS) || isWord(W_MINUS) || isWord(W_STAR) ||
                                             isWord(W_SLASH) || isWord(W_PERCENT))) {
        op = VELTWord(token_->word);
        nextToken();
    }
    expectWord(W_ASSIGN, "<--");
    double value = parseNumericExpr();
    if (checkOnly)
        return;
    if (!variable) {
        if (op != W_NONE)
            error(4127, "变量 %s 未定义。", name->c_str());
        variable = &declareVariable(*this, *name, VELT_NUMBER);
    }
    if (op != W_NONE) {
        // Read after the right side has run, so if a call there changed the variable, the changed
        // value is the one combined.
        double current = getNumber(*variable);
        switch (op) {
        case W_PLUS: value = current + value; break;
        case W_MINUS: value = current - value; break;
        case W_STAR: value = current * value; break;
        case W_SLASH:
            if (std::fabs(value) < kTolerance)
                error(4128, "除数为0。");
            value = current / value;
            break;
        default: {
            // The remainder is taken of whole parts: 7.9 and 2.5 are reduced to 7 and 2, which
            // leaves 1. A divisor such as 0.9 is cut to 0 and reported as a division by zero.
            double divisor = std::trunc(value);
            if (divisor == 0)
                error(4128, "除数为0。");
            value = wholeRemainder(std::trunc(current), divisor);
            break;
        }
        }
    }
    // This only writes to the log; the value is stored all the same.
    if (value < kLowestQuietNumber)
        logWarning("%s ca\n", scriptPath.c_str());
    setNumber(*variable, value);
}

// Follows the same order as the number form: target, right side, then declaration. Appending to an
// undefined variable is an error.
void CVELTParser::parseStringAssignment()
{
    // string-assignment := "~" variable-ref [ "+" ] "<--" string-expr
    nextToken();
    if (token_->kind != TOKEN_IDENTIFIER)
        error(4120, "~之后需要变量名。");
    CVELTVariable* variable = parseVariableRef();
    const std::string* name = lastName_;
    std::shared_ptr<VELTVarTable> keepMembers = std::move(heldMembers_);
    bool append = false;
    if (token_->kind == TOKEN_ARITHMETIC && isWord(W_PLUS)) {
        append = true;
        nextToken();
    }
    expectWord(W_ASSIGN, "<--");
    std::string value = parseStringExpr();
    if (checkOnly)
        return;
    if (!variable) {
        if (append)
            error(4127, "变量 %s 未定义。", name->c_str());
        variable = &declareVariable(*this, *name, VELT_STRING);
    }
    // Only a plain string variable is changed directly. One of another type, or one that is bound,
    // read-only or has an accessor, goes through getString and setString, which must not be
    // bypassed for it.
    bool plain = variable->type == VELT_STRING && !variable->bound && !variable->accessor && !variable->readOnly;
    if (plain) {
        if (append)
            variable->string += value;
        else
            variable->string = std::move(value);
        return;
    }
    if (append)
        value = getString(*variable) + value;
    setString(*variable, value);
}

// Unlike numbers and strings, a combined form works on an undefined variable too: it is declared
// first, and the right side is then combined with the new collection. The operators before "<--"
// are plain "+", "-" and "*", not the dotted ones used inside expressions.
void CVELTParser::parseCollectionAssignment()
{
    // collection-assignment := "&" variable-ref [ "+" | "-" | "*" ] "<--" collection-expr
    nextToken();
    if (token_->kind != TOKEN_IDENTIFIER)
        error(4120, "&之后需要变量名。");
    CVELTVariable* variable = parseVariableRef();
    const std::string* name = lastName_;
    std::shared_ptr<VELTVarTable> keepMembers = std::move(heldMembers_);
    VELTWord op = W_NONE;
    if (token_->kind == TOKEN_ARITHMETIC && (isWord(W_PLUS) || isWord(W_MINUS) || isWord(W_STAR))) {
        op = VELTWord(token_->word);
        nextToken();
    }
    expectWord(W_ASSIGN, "<--");
    VELTCollection value = parseCollectionExpr();
    if (checkOnly)
        return;
    if (!variable)
        variable = &declareVariable(*this, *name, VELT_COLLECTION);
    storeCollection(*variable, op, std::move(value));
}

// Combines with op, where W_NONE means plain replacement. The collection is changed in place if it
// can be reached and written directly; otherwise a combined copy goes to setCollection. value must
// be separate from the variable's own collection, because it is walked while entries are added or
// erased.
void CVELTParser::storeCollection(CVELTVariable& variable, uint8_t op, VELTCollection&& value)
{
    VELTCollection* place = nullptr;
    if (variable.type == VELT_COLLECTION && !variable.readOnly)
        place = collectionPlace(variable);
    if (place) {
        // Same result as reading a copy, combining and storing it back; a
        // bound collection is the game's own, changed where it is.
        VELTCollection& current = *place;
        switch (op) {
        case W_PLUS:
            // The right side wins for keys present in both: 1:5 joined with 1:7 and 2:0 leaves 1:7
            // and 2:0.
            for (const auto& [key, entry] : value)
                current[key] = entry;
            break;
        case W_MINUS:
            // Only the keys matter here; the values of the right side are ignored.
            for (const auto& entry : value)
                current.erase(entry.first);
            break;
        case W_STAR: current = intersectCollections(current, value); break;
        default: current = std::move(value); break;
        }
        return;
    }
    switch (op) {
    case W_PLUS: value = unionCollections(getCollection(variable), value); break;
    case W_MINUS: value = subtractCollections(getCollection(variable), value); break;
    case W_STAR: value = intersectCollections(getCollection(variable), value); break;
    default: break;
    }
    setCollection(variable, value);
}

// Replaces the members as a whole by the table that parseStructExpr returns. There are no combined
// forms.
void CVELTParser::parseStructAssignment()
{
    // structure-assignment := "#" variable-ref "<--" structure-expr
    nextToken();
    if (token_->kind != TOKEN_IDENTIFIER)
        error(4120, "#之后需要变量名。");
    CVELTVariable* variable = parseVariableRef();
    const std::string* name = lastName_;
    std::shared_ptr<VELTVarTable> keepMembers = std::move(heldMembers_);
    expectWord(W_ASSIGN, "<--");
    VELTVarTable members = parseStructExpr();
    if (checkOnly)
        return;
    if (!variable)
        variable = &declareVariable(*this, *name, VELT_STRUCT);
    setStructMembers(*this, *variable, std::move(members));
}

// Moves the parser over a part without carrying it out. The previous flag is restored instead of
// being cleared, so that skipping within a skipped part does not switch execution back on.
void CVELTParser::runSkipped(void (CVELTParser::*part)())
{
    bool saved = checkOnly;
    checkOnly = true;
    (this->*part)();
    checkOnly = saved;
}

void CVELTParser::parseIf()
{
    // if := 如果 numeric-expr 那么 block-or-statement [ 否则 block-or-statement ]
    if (!isWord(K_IF))
        error(4118, "需要条件语句");
    nextToken();
    double condition = parseNumericExpr();
    expectWord(K_THEN, "那么");
    // While only checking, both branches are read whatever the condition gave, so errors in either
    // are found.
    if (checkOnly) {
        parseBlockOrStatement();
        parseElse();
    } else if (isTrue(condition)) {
        parseBlockOrStatement();
        // The other branch has to be read past, or the parser would stop in front of it and take
        // it for the next statement.
        runSkipped(&CVELTParser::parseElse);
    } else {
        runSkipped(&CVELTParser::parseBlockOrStatement);
        parseElse();
    }
}

// With a counter $n of 2 that the block lowers by 1, the conditions are 2, 1 and 0, and the block
// runs three times.
void CVELTParser::parseWhile()
{
    // while := 每当 numeric-expr 的时候 block-or-statement
    // The block runs in every pass, also in the one whose condition is 0.
    expectWord(K_WHILE, "每当");
    // Points at the condition, which is parsed anew in every pass and so sees what the block
    // changed.
    ParserPosition start = savePosition();
    for (;;) {
        if (scriptCallouts.loopPass && !checkOnly)
            scriptCallouts.loopPass();
        restorePosition(start);
        bool last = endsLoop(parseNumericExpr());
        expectWord(K_WHEN, "的时候");
        parseBlockOrStatement();
        if (last)
            break;
    }
}

// An existing number variable is reused and will be overwritten by the loop. A variable of any
// other type is refused, not converted.
CVELTVariable* CVELTParser::loopVariable(const std::string& name)
{
    CVELTVariable* variable = findVariable(*this, name);
    if (!variable)
        return &declareVariable(*this, name, VELT_NUMBER);
    if (variable->type != VELT_NUMBER)
        error(4110, "变量 %s 已经定义且不是数值型变量。", name.c_str());
    return variable;
}

// Bounds, step and collection are evaluated once, before the first pass. The collection is held in
// a local copy, so the block may change the variable it came from without affecting the passes.
void CVELTParser::parseForEach()
{
    // for-each := 对每一个 ( 从 numeric-expr 到 numeric-expr [ 步长 numeric-expr ] | collection-expr )
    //             之中的 loop-variable [ ":" loop-variable ] block-or-statement
    expectWord(K_FOR_EACH, "对每一个");
    bool numeric = isWord(K_FROM);
    double from = 0, to = 0, step = 0;
    VELTCollection entries;
    if (numeric) {
        nextToken();
        from = parseNumericExpr();
        expectWord(K_TO, "到");
        to = parseNumericExpr();
        if (isWord(K_STEP)) {
            nextToken();
            step = parseNumericExpr();
        } else {
            // Without 步长 the direction follows from the bounds: from 5 to 1 gives the step -1 and
            // the values 5, 4, 3, 2, 1.
            step = to >= from ? 1 : -1;
        }
        // Not tested while only checking, as a written step then reads as 0.
        if (!checkOnly && std::fabs(step) < kTolerance)
            error(4130, "循环的步长不可为0。");
    } else {
        entries = parseCollectionExpr();
    }
    expectWord(K_IN, "之中的");
    std::string keyName = parseLoopVariableName();
    std::string valueName;
    bool pair = false;
    if (isSymbol(W_COLON)) {
        nextToken();
        valueName = parseLoopVariableName();
        pair = true;
        // step is still 0 for a collection loop, so a step other than 0 marks a numeric one, which
        // has no second value to hand out.
        if (std::fabs(step) >= kTolerance)
            error(4132, "数值循环不可以使用 $变量:$变量 作为循环量。");
    }
    if (checkOnly) {
        parseBlockOrStatement();
        return;
    }
    CVELTVariable* keyVariable = loopVariable(keyName);
    CVELTVariable* valueVariable = pair ? loopVariable(valueName) : nullptr;
    ParserPosition body = savePosition();
    bool afterBlock = false; // the parser stands after the block

    // One pass; false when the loop is left.
    auto pass = [&](double key, double value) {
        if (scriptCallouts.loopPass)
            scriptCallouts.loopPass();
        // The variables are set anew in every pass from the loop's own counter or entry, so
        // assigning to them in the block does not change which values follow.
        setNumber(*keyVariable, key);
        if (valueVariable)
            setNumber(*valueVariable, value);
        // The parser goes back to the start of the block. The flag is cleared with it, because
        // from here until the block completes the position is not its end.
        restorePosition(body);
        afterBlock = false;
        try {
            parseBlockOrStatement();
            afterBlock = true;
            return true;
        } catch (ZYR_Exception& signal) {
            // Continue abandons the rest of the block but keeps the loop going, and break ends the
            // loop. Both leave afterBlock false. Other errors are passed on to the caller.
            if (signal.errorNumber() == ERR_LOOP_CONTINUE)
                return true;
            if (signal.errorNumber() == ERR_LOOP_BREAK)
                return false;
            throw;
        }
    };

    if (!numeric) {
        for (const auto& [key, value] : entries)
            if (!pass(key, value))
                break;
    } else if (step > 0) {
        // Both bounds are included: from 1 to 10 by 4 gives 1, 5 and 9. If the step leads away
        // from the end, as from 1 to 5 by -1 in the loop below, there is no pass at all.
        for (double counter = from; counter <= to; counter += step)
            if (!pass(counter, 0))
                break;
    } else {
        for (double counter = from; counter >= to; counter += step)
            if (!pass(counter, 0))
                break;
    }
    // With no pass, after a break, or with a continue in the last pass, the parser is not behind
    // the block. It is then read once more without effect, so that the script goes on after the
    // loop.
    if (!afterBlock) {
        restorePosition(body);
        runSkipped(&CVELTParser::parseBlockOrStatement);
    }
}
