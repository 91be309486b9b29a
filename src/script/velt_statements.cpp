// Statements: dispatch, blocks, the top level of a script, the display
// statements and the control statements that throw signals.
#include "base/log.h"
#include "base/zyr_exception.h"
#include "script/velt_builtins.h"
#include "script/velt_parser.h"

#include <algorithm>
#include <vector>

// Parses statements and carries them out in the same pass: each parse function starts at the
// current token, consumes its own grammar rule and, unless checkOnly is set, applies the effect on
// the spot. Control flows from parseScript or parseScriptTail through parseScriptBody and
// parseBlockOrStatement to here, then on to the statement's own function. Ending a script and
// leaving or continuing a loop are exceptions, which unwind through the nested calls. A token that
// begins no statement is left unread and counts as an empty statement, so blank lines and a line
// end before "}" are accepted.
void CVELTParser::parseStatement()
{
    // statement := assignment | "?" call | if | for-each | while | display
    //            | display-line | 结束 | 重新循环 | 结束循环 | (nothing)
    if (!checkOnly && scriptCompiledRuns && runCompiledStatement())
        return;
    if (token_->kind == TOKEN_SYMBOL) {
        switch (token_->word) {
        case W_DOLLAR: case W_TILDE: case W_AMP: case W_HASH: parseAssignmentStatement(); return;
        case W_QUESTION:
            // The call's result is dropped here; parseDisplayCall is the counterpart that prints
            // it.
            nextToken();
            parseCall();
            return;
        default: break;
        }
    }
    switch (token_->word) {
    case K_IF: parseIf(); break;
    case K_FOR_EACH: parseForEach(); break;
    case K_WHILE: parseWhile(); break;
    case K_DISPLAY: parseDisplay(); break;
    case K_DISPLAY_LINE: parseDisplayLine(); break;
    case K_END:
        nextToken();
        if (!checkOnly)
            throwScriptEnd();
        break;
    // The word is consumed before the signal, so a check run, which throws nothing, carries on
    // with the token behind it. The error code alone tells this signal from the one that leaves
    // the loop; the message is empty.
    case K_NEXT_PASS:
        nextToken();
        if (!checkOnly)
            throw ZYR_Exception(ERR_LOOP_CONTINUE, "%s", "");
        break;
    case K_LEAVE_LOOP:
        nextToken();
        if (!checkOnly)
            throw ZYR_Exception(ERR_LOOP_BREAK, "%s", "");
        break;
    default: break;
    }
}

void CVELTParser::parseMoreStatements()
{
    // more-statements := { line-end statement }
    while (token_->kind == TOKEN_LINE_END) {
        nextToken();
        parseStatement();
    }
}

void CVELTParser::parseStatementList()
{
    // statement-list := statement more-statements
    parseStatement();
    parseMoreStatements();
}

// A bare "{" is accepted only through here, since parseStatement does not know it. Inside a
// statement list it therefore counts as an empty statement and the list stops in front of it,
// while parseScriptBody, which calls this function, takes it at the top level.
void CVELTParser::parseBlockOrStatement()
{
    // block-or-statement := "{" statement-list "}" | statement
    NestingLevel level(*this);
    // `level` lives until the function returns, and its destructor also runs when an end or loop
    // signal passes through as an exception.
    if (isSymbol(W_LBRACE)) {
        expectWord(W_LBRACE, "{");
        parseStatementList();
        expectWord(W_RBRACE, "}");
    } else {
        parseStatement();
    }
}

// Looks at the current token only and skips no line ends itself; with any other token there it
// consumes nothing.
void CVELTParser::parseElse()
{
    // else := [ 否则 block-or-statement ]
    if (token_->kind == TOKEN_IDENTIFIER && isWord(K_ELSE)) {
        nextToken();
        parseBlockOrStatement();
    }
}

// Must list just what parseBlockOrStatement really consumes: the openings parseStatement knows,
// plus "{". A word accepted here but left unread there would keep parseScriptBody looping on the
// same token once a line end has been read.
bool beginsTopStatement(int kind, uint8_t word)
{
    if (kind == TOKEN_SYMBOL) {
        switch (word) {
        case W_AMP: case W_DOLLAR: case W_LBRACE: case W_HASH: case W_QUESTION: case W_TILDE: return true;
        default: break;
        }
    }
    switch (word) {
    case K_IF: case K_FOR_EACH: case K_DISPLAY: case K_DISPLAY_LINE:
    case K_NEXT_PASS: case K_LEAVE_LOOP: case K_WHILE: case K_END:
        return true;
    default:
        return false;
    }
}

// The end of the text here is the normal end of the script: the function
// returns true for it (the runner treats it as the end signal) and false when
// it stops at a token that begins no statement.
bool CVELTParser::parseScriptBody()
{
    // script-body := { block-or-statement | line-end } end-of-text
    bool lineEndRead = false;
    // lineEndRead is never cleared. Two statements side by side on the first line stop the loop
    // with false; after any line end has been read here, the next statement may follow directly.
    for (;;) {
        if (beginsTopStatement(token_->kind, token_->word)) {
            parseBlockOrStatement();
            if (token_->kind == TOKEN_LINE_END) {
                nextToken();
                lineEndRead = true;
            } else if (token_->kind == TOKEN_END) {
                return true;
            } else if (!lineEndRead) {
                return false;
            }
        } else if (token_->kind == TOKEN_LINE_END) {
            nextToken();
            lineEndRead = true;
        } else {
            // A token such as "}" or 否则 gives false and stays current for the caller to deal with.
            return token_->kind == TOKEN_END;
        }
    }
}

// Raises the end signal in a check run too, unlike 结束. When the body stops at a token that begins
// no statement, this returns quietly with that token current.
void CVELTParser::parseScriptTail()
{
    // script-tail := line-end script-body | end-of-text
    if (token_->kind == TOKEN_LINE_END) {
        nextToken();
        if (parseScriptBody())
            throwScriptEnd();
    } else if (token_->kind == TOKEN_END) {
        throwScriptEnd();
    }
}

void CVELTParser::parseScript()
{
    // script := script-body end-of-text
    if (!parseScriptBody())
        expect(TOKEN_END);
}

void CVELTParser::parseDisplay()
{
    // display := 显示 display-list
    expect(TOKEN_IDENTIFIER, "显示");
    parseDisplayList();
}

// The newline follows the space that each item writes after itself: 显示并换行 1, 2 logs "1 2 " and
// then the line break.
void CVELTParser::parseDisplayLine()
{
    // display-line := 显示并换行 display-list
    expect(TOKEN_IDENTIFIER, "显示并换行");
    parseDisplayList();
    if (!checkOnly)
        writeLog("\n");
}

void CVELTParser::parseDisplayList()
{
    // display-list := display-item { "," display-item }
    parseDisplayItem();
    while (isSymbol(W_COMMA)) {
        nextToken();
        parseDisplayItem();
    }
}

void CVELTParser::parseDisplayItem()
{
    // display-item := "(" display-list ")" | "#" variable-ref | "?" call
    //               | numeric-expr | collection-expr | string-expr
    int kind = token_->kind;
    // A string is forced to W_NONE so that none of the symbol branches can claim it; it is
    // recognised by its kind further down.
    VELTWord word = kind == TOKEN_STRING ? W_NONE : VELTWord(token_->word);
    if (word == W_LPAREN) {
        // A parenthesis in this place opens a nested display list, not a numeric group, so (1, 2),
        // 3 writes "1 2 3 ".
        NestingLevel level(*this);
        nextToken();
        parseDisplayList();
        expectWord(W_RPAREN, ")");
    } else if (word == W_HASH) {
        nextToken();
        CVELTVariable* variable = parseVariableRef();
        if (variable && !checkOnly)
            printValue(*variable);
    } else if (word == W_QUESTION) {
        parseDisplayCall();
    } else if (kind == TOKEN_NUMBER || word == W_DOLLAR || word == W_AT || word == W_PLUS || word == W_MINUS ||
               word == W_NOT) {
        // The expression is parsed in a check run as well, since that is what moves past its
        // tokens. %g keeps six significant digits: 1234567 appears as 1.23457e+06.
        double value = parseNumericExpr();
        if (!checkOnly)
            writeLog("%g ", value);
    } else if (word == W_AMP || word == W_LBRACE) {
        VELTCollection collection = parseCollectionExpr();
        if (!checkOnly)
            printCollection(collection);
    } else if (word == W_TILDE || kind == TOKEN_STRING) {
        std::string text = parseStringExpr();
        if (!checkOnly)
            writeLog("%s ", text.c_str());
    } else {
        error(4104, "函数参数错误");
    }
}

void CVELTParser::parseDisplayCall()
{
    // display-call := "?" struct-function "(" argument-list ")" | "?" call
    nextToken();
    if (token_->kind != TOKEN_IDENTIFIER)
        error(4120, "操作符?之后需要函数名。");
    auto structFunction = structFunctionMap.find(token_->text);
    // The function name is still the current token at this point, which is where parseCall starts
    // from in parseStatement too.
    if (structFunction == structFunctionMap.end()) {
        CVELTVariable result = parseCall();
        if (!checkOnly)
            printValue(result);
        return;
    }
    nextToken();
    expectWord(W_LPAREN, "(");
    VELTArgumentList arguments;
    parseArgumentList(arguments);
    expectWord(W_RPAREN, ")");
    if (!checkOnly) {
        VELTVarTable members = callStructFunction(structFunction->second, arguments);
        printStruct(members);
    }
}

void CVELTParser::printValue(CVELTVariable& variable)
{
    if (checkOnly)
        return;
    switch (variable.type) {
    case VELT_NUMBER: writeLog("%g ", getNumber(variable)); break;
    case VELT_STRING: writeLog("%s ", getString(variable).c_str()); break;
    case VELT_COLLECTION: printCollection(getCollection(variable)); break;
    case VELT_STRUCT: {
        // Held in a local table because printStruct collects pointers to its entries.
        VELTVarTable members = getStructMembers(*this, variable);
        printStruct(members);
        break;
    }
    default: error(4096, "内部错误：未知变量类型。");
    }
}

void CVELTParser::printCollection(const VELTCollection& collection)
{
    if (checkOnly)
        return;
    writeLog("{ ");
    for (const auto& [key, value] : collection)
        writeLog("%g:%g ", key, value);
    writeLog("} ");
}

void CVELTParser::printStruct(VELTVarTable& members)
{
    if (checkOnly)
        return;
    // The table is unordered, so members are sorted by name to give a stable output. Pointers
    // spare copying whole variables and stay valid because the table is not changed meanwhile.
    std::vector<CVELTVariable*> sorted;
    for (auto& entry : members)
        sorted.push_back(&entry.second);
    std::sort(sorted.begin(), sorted.end(),
              [](const CVELTVariable* a, const CVELTVariable* b) { return a->name < b->name; });
    writeLog("{ ");
    for (CVELTVariable* member : sorted) {
        // Indexed by VELTType, so the order must follow that enum; the range check has to come
        // before the lookup. A number a of 5 and a string b of "x" give "{ $a=5 ~b=x } ".
        static const char* const sigils[] = {"", "$", "~", "&", "#"};
        if (member->type < VELT_NUMBER || member->type > VELT_STRUCT)
            error(4096, "内部错误：未知变量类型。");
        writeLog("%s%s=", sigils[member->type], member->name.c_str());
        printValue(*member);
    }
    writeLog("} ");
}
