// The compiler: reads a statement's tokens once, the way the reader would in
// every branch, and builds its tree (velt_compiled.h).  Each routine follows
// the reader's routine of the same rule token for token; where the reader
// would raise a grammar error, the statement does not compile cleanly and is
// left to the reader.
#include "script/velt_compiled.h"

#include <algorithm>
#include <cstring>

namespace {

// Thrown where the reader would raise a grammar error.
struct NotClean {};

} // namespace

class VELTCompiler {
public:
    VELTCompiler(CVELTParser& parser, VELTCompiledCode& code, int32_t index)
        : parser_(parser), code_(code), tokens_(parser.tokens_), pos_(index)
    {
    }

    int32_t statement();
    int32_t scriptBody();
    int32_t position() const { return pos_; }
    size_t tokenCount() const { return tokens_.size(); }
    int maxDepth() const { return maxDepth_; }
    // The last statement of the script's top level (`script`) when it is
    // "$结果 <-- number", else -1.  It is kept out of the rows of steps, so
    // that a run whose result is read as a number can take the value without
    // declaring 结果 (see VELTCompiledCode::formula).
    int32_t findFormula(int32_t script);
    // After a compile that did not finish: the statements being read when it
    // stopped.  None of them compiles either: read from its own start it
    // meets the same tokens, and a path too deep for the nesting limit is as
    // deep inside it, which always runs at least that deep in its script.
    const std::vector<int32_t>& unfinished() const { return open_; }

private:
    // ---- tokens, as the reader sees them ----
    const VELTToken& token() const { return tokens_[size_t(pos_)]; }
    int kind() const { return token().kind; }
    uint8_t word() const { return token().word; }
    bool isWord(VELTWord word) const { return token().word == word; }
    bool isSymbol(VELTWord word) const { return token().word == word && token().kind != TOKEN_STRING; }
    void advance()
    {
        if (pos_ < parser_.lastIndex_)
            ++pos_;
        if (kind() >= 4096)
            throw NotClean(); // a lexer error the reader raises here
    }
    void expectWord(VELTWord word)
    {
        if (!isWord(word))
            throw NotClean();
        advance();
    }

    // One nesting level of the reader while it lives.
    class Level {
    public:
        explicit Level(VELTCompiler& compiler) : compiler_(compiler)
        {
            if (++compiler.depth_ > kMaxScriptNesting)
                throw NotClean(); // the reader refuses it (or would, near the limit)
            if (compiler.depth_ > compiler.maxDepth_)
                compiler.maxDepth_ = compiler.depth_;
        }
        ~Level() { --compiler_.depth_; }
        Level(const Level&) = delete;
        Level& operator=(const Level&) = delete;

    private:
        VELTCompiler& compiler_;
    };

    // ---- nodes ----
    // A node whose fields are not nodes (or hold no checks).
    int32_t node(uint8_t op, int32_t at, int32_t a = -1, int32_t b = -1, int32_t c = -1, uint8_t sub = 0)
    {
        VELTNode n;
        n.op = op;
        n.sub = sub;
        n.at = at;
        n.a = a;
        n.b = b;
        n.c = c;
        n.setDepth(depth_);
        code_.nodes.push_back(n);
        return int32_t(code_.nodes.size()) - 1;
    }
    // A node over child nodes a, b and c: it checks what they check.
    int32_t nodeOf(uint8_t op, int32_t at, int32_t a = -1, int32_t b = -1, int32_t c = -1, uint8_t sub = 0)
    {
        int32_t n = node(op, at, a, b, c, sub);
        code_.nodes[size_t(n)].setChecks(checks(a) || checks(b) || checks(c));
        return n;
    }
    bool checks(int32_t n) const { return n >= 0 && code_.nodes[size_t(n)].checks(); }
    void markChecks(int32_t n) { code_.nodes[size_t(n)].setChecks(true); }
    // Appends `n` to the list from `head` to `last`.
    void link(int32_t& head, int32_t& last, int32_t n)
    {
        if (head < 0)
            head = n;
        else
            code_.nodes[size_t(last)].next = n;
        last = n;
    }
    // Whether any node of a list checks something.
    bool listChecks(int32_t head) const
    {
        for (int32_t n = head; n >= 0; n = code_.nodes[size_t(n)].next)
            if (checks(n))
                return true;
        return false;
    }
    int32_t listNode(uint8_t op, int32_t at, int32_t head, uint8_t sub = 0)
    {
        int32_t n = node(op, at, head, -1, -1, sub);
        code_.nodes[size_t(n)].setChecks(listChecks(head));
        return n;
    }
    // Appends an operand to a chain, with the operator before it.
    void chainOperand(int32_t& last, int32_t operand, uint8_t op)
    {
        VELTNode& n = code_.nodes[size_t(operand)];
        n.sub = op;
        if (n.op != OP_LOCAL_NUMBER && n.op != OP_NUMBER) // their end is their own position; b and c hold their record or value
            n.c = pos_;
        code_.nodes[size_t(last)].next = operand;
        last = operand;
    }
    int32_t slot(int32_t tokenIndex);
    int32_t name(const std::string& text);

    // ---- statements ----
    int32_t statementHere();
    int32_t blockOrStatement();
    int32_t statementList();
    int32_t assignmentStatement();
    int32_t assignment();
    int32_t numberAssignment();
    int32_t stringAssignment();
    int32_t collectionAssignment();
    int32_t structAssignment();
    int32_t ifStatement();
    int32_t whileStatement();
    int32_t forEach();
    int32_t loopVariableName();
    int32_t display(uint8_t line);
    void displayList(int32_t& head, int32_t& last);
    void displayItem(int32_t& head, int32_t& last);
    int32_t signal(uint8_t op);

    // ---- expressions ----
    int32_t variableRef();
    int32_t numericExpr();
    int32_t comparison();
    int32_t sum();
    int32_t product();
    int32_t unary();
    int32_t chain(uint8_t op, int32_t first);
    bool numbersOnly(int32_t n) const;
    void flatOperand(int32_t operand, uint8_t op);

public:
    // Turns each chain of numbers added from node `from` on that is not part
    // of another into steps (OP_FLAT).
    void flattenChains(size_t from);
    // Turns each row of statements of numbers only (see simpleStatement)
    // added from node `from` on into one sequence of steps (OP_STEPS); the
    // steps from `fromStep` on that no node runs any more are dropped.
    void groupStatements(size_t from, size_t fromStep);

private:
    // A number read without a call or a check: a literal, a variable, or a
    // flattened chain of them.
    bool simpleValue(int32_t n) const;
    // An assignment of such a number to a name of the run or local table, a
    // 如果 on such a number whose parts are such statements, or a block of them.
    bool simpleStatement(int32_t n) const;
    void valueSteps(int32_t n);
    void statementSteps(int32_t n);
    void dropUnusedSteps(size_t from, size_t fromStep);
    // The OP_STEPS node of the simple statements of a list from `first` to
    // `stop` (not included).
    int32_t stepsNode(int32_t first, int32_t stop);
    // The list from `head` with each row of simple statements as its
    // OP_STEPS node; its new head.
    int32_t groupList(int32_t head);
    // A part of 如果 or a loop body that is one simple statement (not a
    // block) as its OP_STEPS node.
    void groupPart(int32_t& part);
    std::vector<bool> grouped_; // statements whose steps were taken into a sequence

    int32_t stringExpr();
    int32_t stringTerm();
    int32_t collectionExprInPlace();
    int32_t collectionExpr();
    int32_t collectionTerm();
    int32_t collectionLiteral();
    int32_t structExpr();
    int32_t call();
    int32_t callName(std::string& joined);
    int32_t argumentList();
    // For OP_CALL's `sub`: 1 + the number of arguments when all are numbers
    // and at most kMaxNumberArguments, else 0.
    uint8_t numberArguments(int32_t head) const;
    int32_t argument();
    bool canBeginArgument() const { return beginsArgument(kind(), word()); }

    CVELTParser& parser_;
    VELTCompiledCode& code_;
    const std::vector<VELTToken>& tokens_;
    int32_t pos_;
    int depth_ = 0;
    int maxDepth_ = 0;
    std::vector<int32_t> open_; // starts of the statements being read (left as they were when a compile stops)
};

// ---------------------------------------------------------------- names

int32_t VELTCompiler::slot(int32_t tokenIndex)
{
    // One slot per name in the text.
    const std::string& text = tokens_[size_t(tokenIndex)].text;
    for (size_t i = 0; i < code_.slots.size(); ++i)
        if (*code_.slots[i].name == text)
            return int32_t(i);
    VELTSlot s;
    s.name = &text;
    char first = text.empty() ? '\0' : text[0];
    if (first == 'S' || first == 'G') {
        s.scope = first;
    } else {
        // A record of its own in the run or local table, unused until declared.
        VELTVarTable& table = first == 'L' ? parser_.localTable : parser_.runTable;
        auto [entry, inserted] = table.try_emplace(text);
        if (inserted) {
            entry->second.name = text;
            entry->second.unused = true;
        }
        s.record = &entry->second;
        s.ofRunTable = first != 'L';
    }
    code_.slots.push_back(s);
    return int32_t(code_.slots.size()) - 1;
}

int32_t VELTCompiler::name(const std::string& text)
{
    code_.names.push_back(text);
    return int32_t(code_.names.size()) - 1;
}

// ---------------------------------------------------------------- statements

int32_t VELTCompiler::statement()
{
    open_.push_back(pos_);
    int32_t n = statementHere();
    open_.pop_back(); // not when a compile stops: see unfinished()
    return n;
}

int32_t VELTCompiler::statementHere()
{
    // statement := assignment | "?" call | if | for-each | while | display
    //            | display-line | 结束 | 重新循环 | 结束循环 | (nothing: -1)
    if (kind() == TOKEN_SYMBOL) {
        switch (word()) {
        case W_DOLLAR: case W_TILDE: case W_AMP: case W_HASH: return assignmentStatement();
        case W_QUESTION: {
            int32_t at = pos_;
            advance();
            return nodeOf(OP_CALL_STATEMENT, at, call());
        }
        default: break;
        }
    }
    switch (word()) {
    case K_IF: return ifStatement();
    case K_FOR_EACH: return forEach();
    case K_WHILE: return whileStatement();
    case K_DISPLAY: return display(0);
    case K_DISPLAY_LINE: return display(1);
    case K_END: return signal(OP_END);
    case K_NEXT_PASS: return signal(OP_NEXT_PASS);
    case K_LEAVE_LOOP: return signal(OP_LEAVE_LOOP);
    default: return -1;
    }
}

int32_t VELTCompiler::signal(uint8_t op)
{
    advance();
    return node(op, pos_);
}

int32_t VELTCompiler::statementList()
{
    // statement-list := statement { line-end statement }
    int32_t head = -1, last = -1;
    int32_t at = pos_;
    int32_t first = statement();
    if (first >= 0)
        link(head, last, first);
    while (kind() == TOKEN_LINE_END) {
        advance();
        int32_t next = statement();
        if (next >= 0)
            link(head, last, next);
    }
    return listNode(OP_BLOCK, at, head);
}

int32_t VELTCompiler::blockOrStatement()
{
    // block-or-statement := "{" statement-list "}" | statement
    Level level(*this);
    if (isSymbol(W_LBRACE)) {
        advance();
        int32_t list = statementList();
        expectWord(W_RBRACE);
        // A block of one statement runs as that statement.
        const VELTNode& block = code_.nodes[size_t(list)];
        if (block.a >= 0 && code_.nodes[size_t(block.a)].next < 0 && list == int32_t(code_.nodes.size()) - 1) {
            int32_t single = block.a;
            code_.nodes.pop_back();
            return single;
        }
        return list;
    }
    return statement(); // -1 for an empty one
}

int32_t VELTCompiler::scriptBody()
{
    // script := { block-or-statement | line-end } end-of-text, run to its end
    int32_t head = -1, last = -1;
    bool lineEndRead = false;
    if (kind() >= 4096)
        throw NotClean();
    for (;;) {
        if (beginsTopStatement(kind(), word())) {
            int32_t item = blockOrStatement();
            if (item >= 0)
                link(head, last, item);
            if (kind() == TOKEN_LINE_END) {
                advance();
                lineEndRead = true;
            } else if (kind() == TOKEN_END) {
                break;
            } else if (!lineEndRead) {
                throw NotClean();
            }
        } else if (kind() == TOKEN_LINE_END) {
            advance();
            lineEndRead = true;
        } else if (kind() == TOKEN_END) {
            break;
        } else {
            throw NotClean();
        }
    }
    return listNode(OP_BLOCK, pos_, head);
}

int32_t VELTCompiler::assignmentStatement()
{
    // assignment-statement := assignment { 以及 ( assignment | 结束 ) }
    int32_t at = pos_;
    int32_t first = assignment();
    if (!isWord(K_ALSO))
        return first;
    int32_t head = -1, last = -1;
    link(head, last, first);
    while (isWord(K_ALSO)) {
        advance();
        if (isWord(K_END)) {
            link(head, last, signal(OP_END));
        } else if (kind() == TOKEN_SYMBOL &&
                   (isWord(W_DOLLAR) || isWord(W_AMP) || isWord(W_HASH) || isWord(W_TILDE))) {
            link(head, last, assignment());
        } else {
            throw NotClean();
        }
    }
    return listNode(OP_ASSIGN_LIST, at, head);
}

int32_t VELTCompiler::assignment()
{
    if (kind() == TOKEN_SYMBOL) {
        switch (word()) {
        case W_DOLLAR: return numberAssignment();
        case W_TILDE: return stringAssignment();
        case W_AMP: return collectionAssignment();
        case W_HASH: return structAssignment();
        default: break;
        }
    }
    throw NotClean();
}

int32_t VELTCompiler::numberAssignment()
{
    // number-assignment := "$" variable-ref [ "+" | "-" | "*" | "/" | "%" ] "<--" numeric-expr
    advance();
    if (kind() != TOKEN_IDENTIFIER)
        throw NotClean();
    int32_t target = variableRef();
    uint8_t op = W_NONE;
    if (kind() == TOKEN_ARITHMETIC &&
        (isWord(W_PLUS) || isWord(W_MINUS) || isWord(W_STAR) || isWord(W_SLASH) || isWord(W_PERCENT))) {
        op = word();
        advance();
    }
    expectWord(W_ASSIGN);
    int32_t value = numericExpr();
    return nodeOf(OP_ASSIGN_NUMBER, pos_, target, value, -1, op);
}

int32_t VELTCompiler::stringAssignment()
{
    // string-assignment := "~" variable-ref [ "+" ] "<--" string-expr
    advance();
    if (kind() != TOKEN_IDENTIFIER)
        throw NotClean();
    int32_t target = variableRef();
    uint8_t append = 0;
    if (kind() == TOKEN_ARITHMETIC && isWord(W_PLUS)) {
        append = 1;
        advance();
    }
    expectWord(W_ASSIGN);
    int32_t value = stringExpr();
    return nodeOf(OP_ASSIGN_STRING, pos_, target, value, -1, append);
}

int32_t VELTCompiler::collectionAssignment()
{
    // collection-assignment := "&" variable-ref [ "+" | "-" | "*" ] "<--" collection-expr
    advance();
    if (kind() != TOKEN_IDENTIFIER)
        throw NotClean();
    int32_t target = variableRef();
    uint8_t op = W_NONE;
    if (kind() == TOKEN_ARITHMETIC && (isWord(W_PLUS) || isWord(W_MINUS) || isWord(W_STAR))) {
        op = word();
        advance();
    }
    expectWord(W_ASSIGN);
    int32_t value = collectionExpr();
    return nodeOf(OP_ASSIGN_COLLECTION, pos_, target, value, -1, op);
}

int32_t VELTCompiler::structAssignment()
{
    // structure-assignment := "#" variable-ref "<--" structure-expr
    advance();
    if (kind() != TOKEN_IDENTIFIER)
        throw NotClean();
    int32_t target = variableRef();
    expectWord(W_ASSIGN);
    int32_t value = structExpr();
    return nodeOf(OP_ASSIGN_STRUCT, pos_, target, value);
}

int32_t VELTCompiler::ifStatement()
{
    // if := 如果 numeric-expr 那么 block-or-statement [ 否则 block-or-statement ]
    advance();
    int32_t condition = numericExpr();
    expectWord(K_THEN);
    int32_t thenPart = blockOrStatement();
    int32_t elsePart = -1;
    if (kind() == TOKEN_IDENTIFIER && isWord(K_ELSE)) {
        advance();
        elsePart = blockOrStatement();
    }
    return nodeOf(OP_IF, pos_, condition, thenPart, elsePart);
}

int32_t VELTCompiler::whileStatement()
{
    // while := 每当 numeric-expr 的时候 block-or-statement
    advance();
    int32_t condition = numericExpr();
    expectWord(K_WHEN);
    int32_t body = blockOrStatement();
    return nodeOf(OP_WHILE, pos_, condition, body);
}

int32_t VELTCompiler::loopVariableName()
{
    // loop-variable := "(" loop-variable ")" | "$" identifier
    if (isSymbol(W_LPAREN)) {
        Level level(*this);
        advance();
        int32_t inner = loopVariableName();
        expectWord(W_RPAREN);
        return inner;
    }
    expectWord(W_DOLLAR);
    if (kind() != TOKEN_IDENTIFIER)
        throw NotClean();
    int32_t s = slot(pos_);
    advance();
    return s;
}

int32_t VELTCompiler::forEach()
{
    // for-each := 对每一个 ( 从 numeric-expr 到 numeric-expr [ 步长 numeric-expr ] | collection-expr )
    //             之中的 loop-variable [ ":" loop-variable ] block-or-statement
    advance();
    int32_t range;
    bool numeric = isWord(K_FROM);
    bool stepGiven = false;
    if (numeric) {
        advance();
        int32_t from = numericExpr();
        expectWord(K_TO);
        int32_t to = numericExpr();
        int32_t step = -1;
        if (isWord(K_STEP)) {
            advance();
            step = numericExpr();
            stepGiven = true;
        }
        range = nodeOf(OP_RANGE, pos_, from, to, step);
    } else {
        range = collectionExpr();
    }
    expectWord(K_IN);
    int32_t key = loopVariableName();
    int32_t value = -1;
    int32_t pairAt = -1;
    if (isSymbol(W_COLON)) {
        advance();
        value = loopVariableName();
        pairAt = pos_;
        if (numeric && !stepGiven)
            throw NotClean(); // a step of 1 or -1 refuses the pair in every run
    }
    int32_t names = node(OP_LOOP_NAMES, pos_, key, value, pairAt);
    int32_t body = blockOrStatement();
    return nodeOf(OP_FOR_EACH, pos_, range, body, names, numeric ? 1 : 0);
}

int32_t VELTCompiler::display(uint8_t line)
{
    // display := ( 显示 | 显示并换行 ) display-list
    if (kind() != TOKEN_IDENTIFIER)
        throw NotClean(); // the keyword is expected as an identifier
    advance();
    int32_t head = -1, last = -1;
    displayList(head, last);
    return listNode(OP_DISPLAY, pos_, head, line);
}

void VELTCompiler::displayList(int32_t& head, int32_t& last)
{
    // display-list := display-item { "," display-item }
    displayItem(head, last);
    while (isSymbol(W_COMMA)) {
        advance();
        displayItem(head, last);
    }
}

void VELTCompiler::displayItem(int32_t& head, int32_t& last)
{
    // display-item := "(" display-list ")" | "#" variable-ref | "?" call
    //               | numeric-expr | collection-expr | string-expr
    int k = kind();
    uint8_t w = k == TOKEN_STRING ? uint8_t(W_NONE) : word();
    if (w == W_LPAREN) {
        Level level(*this);
        advance();
        displayList(head, last);
        expectWord(W_RPAREN);
    } else if (w == W_HASH) {
        advance();
        int32_t ref = variableRef();
        link(head, last, node(OP_PRINT_VARIABLE, pos_, ref));
    } else if (w == W_QUESTION) {
        // A struct function's item and a call's read the same tokens as long
        // as the name is one identifier and not the size of a structure; the
        // run tells them apart.
        advance();
        if (kind() != TOKEN_IDENTIFIER)
            throw NotClean();
        const VELTToken& nameToken = token();
        const VELTToken& after = tokens_[size_t(std::min(pos_ + 1, parser_.lastIndex_))];
        if ((after.word == W_SLASH && after.kind != TOKEN_STRING) || nameToken.text == "大小")
            throw NotClean();
        int32_t c = call();
        int32_t item = node(OP_PRINT_CALL, pos_, c);
        markChecks(item);
        link(head, last, item);
    } else if (k == TOKEN_NUMBER || w == W_DOLLAR || w == W_AT || w == W_PLUS || w == W_MINUS || w == W_NOT) {
        int32_t value = numericExpr();
        link(head, last, nodeOf(OP_PRINT_NUMBER, pos_, value));
    } else if (w == W_AMP || w == W_LBRACE) {
        int32_t value = collectionExpr();
        link(head, last, nodeOf(OP_PRINT_COLLECTION, pos_, value));
    } else if (w == W_TILDE || k == TOKEN_STRING) {
        int32_t value = stringExpr();
        link(head, last, nodeOf(OP_PRINT_STRING, pos_, value));
    } else {
        throw NotClean();
    }
}

// ---------------------------------------------------------------- variables

int32_t VELTCompiler::variableRef()
{
    // variable-ref := identifier { "." identifier }
    if (kind() != TOKEN_IDENTIFIER)
        throw NotClean();
    int32_t base = slot(pos_);
    advance();
    if (!isSymbol(W_DOT))
        return plainReference(base);
    int32_t dotAt = pos_;
    int32_t head = -1, last = -1;
    while (isSymbol(W_DOT)) {
        advance();
        if (kind() != TOKEN_IDENTIFIER)
            throw NotClean();
        const std::string& text = token().text;
        char first = text.empty() ? '\0' : text[0];
        int32_t scoped = first == 'S' || first == 'G' || first == 'L' ? slot(pos_) : -1;
        code_.members.emplace_back();
        link(head, last, node(OP_MEMBER, pos_, int32_t(code_.members.size()) - 1, scoped, pos_));
        advance();
    }
    return node(OP_REF, dotAt, base, head);
}

// ---------------------------------------------------------------- numeric expressions

int32_t VELTCompiler::chain(uint8_t op, int32_t first)
{
    if (code_.nodes[size_t(first)].next < 0)
        return first;
    int32_t n = listNode(op, pos_, first);
    if (op == OP_CHAIN && numbersOnly(n))
        code_.nodes[size_t(n)].b = NUMBER_CHAIN;
    return n;
}

// Whether a chain joins numbers, variables without a check and such chains
// by arithmetic and comparisons only (it can run as steps, see flattenChains).
bool VELTCompiler::numbersOnly(int32_t n) const
{
    int32_t first = code_.nodes[size_t(n)].a;
    for (int32_t k = first; k >= 0; k = code_.nodes[size_t(k)].next) {
        const VELTNode& operand = code_.nodes[size_t(k)];
        bool simple = operand.op == OP_NUMBER || operand.op == OP_LOCAL_NUMBER ||
                      (operand.op == OP_VARIABLE && !operand.checks()) ||
                      (operand.op == OP_CHAIN && operand.b == NUMBER_CHAIN);
        if (!simple || (k != first && (operand.sub < CH_EQUAL || operand.sub > CH_REMAINDER)))
            return false;
    }
    return true;
}

// The steps of one operand of a chain being flattened, joined by `op`; a
// chain inside is left as it is (it never runs on its own).
void VELTCompiler::flatOperand(int32_t operand, uint8_t op)
{
    VELTNode& e = code_.nodes[size_t(operand)];
    VELTStep step;
    step.op = op;
    step.node = operand;
    if (e.op == OP_NUMBER) {
        double value = e.value();
        bool whole = value >= -2147483647.0 && value <= 2147483647.0 && double(int32_t(value)) == value && value != 0;
        step.kind = op == CH_REMAINDER && whole ? STEP_WHOLE_REMAINDER : STEP_NUMBER;
        step.value = value;
    } else if (e.op == OP_LOCAL_NUMBER) {
        step.kind = STEP_LOCAL;
        step.record = e.record();
    } else if (e.op == OP_VARIABLE) {
        step.kind = STEP_VARIABLE;
    } else {
        e.b = INNER_NUMBER_CHAIN;
        if (op != CH_NONE) {
            VELTStep save;
            save.kind = STEP_SAVE;
            save.node = operand;
            save.setCode();
            code_.steps.push_back(save);
        }
        for (int32_t k = e.a; k >= 0; k = code_.nodes[size_t(k)].next)
            flatOperand(k, k == e.a ? uint8_t(CH_NONE) : code_.nodes[size_t(k)].sub);
        if (op == CH_NONE)
            return;
        step.kind = STEP_JOIN;
    }
    step.setCode();
    code_.steps.push_back(step);
}

int32_t VELTCompiler::numericExpr()
{
    // numeric-expr := comparison { ( 且 | 或 ) comparison }
    int32_t first = comparison();
    int32_t last = first;
    for (;;) {
        bool isAnd = isWord(K_AND);
        if (!isAnd && !isWord(K_OR))
            return chain(OP_CHAIN, first);
        advance();
        chainOperand(last, comparison(), isAnd ? CH_AND : CH_OR);
    }
}

int32_t VELTCompiler::comparison()
{
    // comparison := sum { comparison-operator sum | 属于 collection-expr }
    int32_t first = sum();
    int32_t last = first;
    for (;;) {
        if (kind() == TOKEN_LOGICAL && word() != W_NOT) {
            uint8_t op;
            switch (word()) {
            case W_EQUAL: op = CH_EQUAL; break;
            case W_NOT_EQUAL: op = CH_NOT_EQUAL; break;
            case W_GREATER: op = CH_GREATER; break;
            case W_GREATER_EQUAL: op = CH_GREATER_EQUAL; break;
            case W_LESS: op = CH_LESS; break;
            case W_LESS_EQUAL: op = CH_LESS_EQUAL; break;
            default: throw NotClean();
            }
            advance();
            chainOperand(last, sum(), op);
        } else if (isWord(K_MEMBER_OF)) {
            advance();
            chainOperand(last, collectionExprInPlace(), CH_MEMBER_OF);
        } else {
            return chain(OP_CHAIN, first);
        }
    }
}

int32_t VELTCompiler::sum()
{
    // sum := product { ( "+" | "-" ) product }
    int32_t first = product();
    int32_t last = first;
    while (kind() == TOKEN_ARITHMETIC && (isWord(W_PLUS) || isWord(W_MINUS))) {
        uint8_t op = isWord(W_PLUS) ? CH_ADD : CH_SUBTRACT;
        advance();
        chainOperand(last, product(), op);
    }
    return chain(OP_CHAIN, first);
}

int32_t VELTCompiler::product()
{
    // product := unary { ( "*" | "**" | "/" | "%" ) unary }
    int32_t first = unary();
    int32_t last = first;
    while (kind() == TOKEN_ARITHMETIC &&
           (isWord(W_STAR) || isWord(W_POWER) || isWord(W_SLASH) || isWord(W_PERCENT))) {
        uint8_t op = isWord(W_STAR) ? CH_MULTIPLY : isWord(W_POWER) ? CH_POWER : isWord(W_SLASH) ? CH_DIVIDE : CH_REMAINDER;
        advance();
        chainOperand(last, unary(), op);
    }
    return chain(OP_CHAIN, first);
}

int32_t VELTCompiler::unary()
{
    // unary := "(" numeric-expr ")" | "!" unary | ( "+" | "-" ) unary | number
    //        | "@" identifier | "$" variable-ref [ "[" numeric-expr "]" ] | "?" call
    switch (kind()) {
    case TOKEN_NUMBER: {
        double value = tokens_[size_t(pos_)].number;
        advance();
        int32_t n = node(OP_NUMBER, pos_);
        code_.nodes[size_t(n)].setValue(value);
        return n;
    }
    case TOKEN_LOGICAL:
        if (isWord(W_NOT)) {
            Level level(*this);
            advance();
            int32_t operand = unary();
            return nodeOf(OP_NOT, pos_, operand);
        }
        break;
    case TOKEN_ARITHMETIC:
        if (isWord(W_PLUS) || isWord(W_MINUS)) {
            Level level(*this);
            uint8_t negative = isWord(W_MINUS) ? 1 : 0;
            advance();
            int32_t operand = unary();
            int32_t n = node(OP_SIGN, pos_, operand, negative);
            code_.nodes[size_t(n)].setChecks(checks(operand));
            return n;
        }
        break;
    case TOKEN_SYMBOL:
        switch (word()) {
        case W_LPAREN: {
            Level level(*this);
            advance();
            int32_t inner = numericExpr();
            expectWord(W_RPAREN);
            return inner;
        }
        case W_AT: {
            advance();
            if (kind() != TOKEN_IDENTIFIER)
                throw NotClean();
            int32_t n = node(OP_CONSTANT, pos_);
            markChecks(n);
            advance();
            return n;
        }
        case W_DOLLAR: {
            advance();
            int32_t ref = variableRef();
            int32_t index = -1;
            if (isSymbol(W_LBRACKET)) {
                Level level(*this);
                advance();
                index = numericExpr();
                expectWord(W_RBRACKET);
            }
            if (index < 0 && ref < -1 && code_.slots[size_t(-2 - ref)].scope == 0) {
                int32_t n = node(OP_LOCAL_NUMBER, pos_, -2 - ref);
                code_.nodes[size_t(n)].setRecord(code_.slots[size_t(-2 - ref)].record);
                return n;
            }
            return nodeOf(OP_VARIABLE, pos_, ref, index);
        }
        case W_QUESTION: {
            advance();
            int32_t c = call();
            return nodeOf(OP_CALL_NUMBER, pos_, c);
        }
        default: break;
        }
        break;
    default: break;
    }
    throw NotClean();
}

// ---------------------------------------------------------------- strings, collections, structures

int32_t VELTCompiler::stringExpr()
{
    // string-expr := string-term { "+" string-term }
    int32_t first = stringTerm();
    int32_t last = first;
    while (kind() == TOKEN_ARITHMETIC && isWord(W_PLUS)) {
        advance();
        chainOperand(last, stringTerm(), CH_ADD);
    }
    return chain(OP_CONCAT, first);
}

int32_t VELTCompiler::stringTerm()
{
    // string-term := "(" string-expr ")" | "~" variable-ref | string | "?" call
    if (kind() == TOKEN_STRING) {
        int32_t at = pos_;
        advance();
        return node(OP_STRING, at);
    }
    if (kind() == TOKEN_SYMBOL) {
        switch (word()) {
        case W_LPAREN: {
            Level level(*this);
            advance();
            int32_t inner = stringExpr();
            expectWord(W_RPAREN);
            return inner;
        }
        case W_TILDE: {
            advance();
            int32_t ref = variableRef();
            return node(OP_STRING_VAR, pos_, ref);
        }
        case W_QUESTION: {
            advance();
            int32_t c = call();
            return nodeOf(OP_CALL_STRING, pos_, c);
        }
        default: break;
        }
    }
    throw NotClean();
}

int32_t VELTCompiler::collectionExprInPlace()
{
    // collection-expr, when it is the one operand "&" variable-ref
    if (isSymbol(W_AMP)) {
        int32_t start = pos_;
        size_t nodes = code_.nodes.size(), slots = code_.slots.size(), members = code_.members.size();
        advance();
        int32_t ref = variableRef();
        bool alone = !(kind() == TOKEN_ARITHMETIC &&
                       (isWord(W_UNION) || isWord(W_DIFFERENCE) || isWord(W_INTERSECTION)));
        if (alone)
            return node(OP_IN_PLACE, pos_, ref);
        // Read again as the first term of the expression.
        pos_ = start;
        code_.nodes.resize(nodes);
        code_.slots.resize(slots);
        code_.members.resize(members);
    }
    return collectionExpr();
}

int32_t VELTCompiler::collectionExpr()
{
    // collection-expr := collection-term { ( "+." | "-." | "*." ) collection-term }
    int32_t first = collectionTerm();
    int32_t last = first;
    while (kind() == TOKEN_ARITHMETIC && (isWord(W_UNION) || isWord(W_DIFFERENCE) || isWord(W_INTERSECTION))) {
        uint8_t op = isWord(W_UNION) ? CH_UNION : isWord(W_DIFFERENCE) ? CH_DIFFERENCE : CH_INTERSECTION;
        advance();
        chainOperand(last, collectionTerm(), op);
    }
    return chain(OP_SET_CHAIN, first);
}

int32_t VELTCompiler::collectionTerm()
{
    // collection-term := "(" collection-expr ")" | "&" variable-ref | collection-literal | "?" call
    if (kind() == TOKEN_SYMBOL) {
        switch (word()) {
        case W_LPAREN: {
            Level level(*this);
            advance();
            int32_t inner = collectionExpr();
            expectWord(W_RPAREN);
            return inner;
        }
        case W_AMP: {
            advance();
            int32_t ref = variableRef();
            return node(OP_COLLECTION_VAR, pos_, ref);
        }
        case W_LBRACE: return collectionLiteral();
        case W_QUESTION: {
            advance();
            int32_t c = call();
            return nodeOf(OP_CALL_COLLECTION, pos_, c);
        }
        default: break;
        }
    }
    throw NotClean();
}

int32_t VELTCompiler::collectionLiteral()
{
    // collection-literal := "{" [ entry { "," entry } ] "}"
    // entry := numeric-expr [ ":" numeric-expr ]
    Level level(*this);
    advance();
    int32_t head = -1, last = -1;
    bool entryStart = kind() == TOKEN_NUMBER ||
                      (kind() == TOKEN_SYMBOL &&
                       (isWord(W_DOLLAR) || isWord(W_LPAREN) || isWord(W_QUESTION) || isWord(W_AT))) ||
                      (kind() == TOKEN_ARITHMETIC && (isWord(W_PLUS) || isWord(W_MINUS)));
    while (entryStart) {
        int32_t key = numericExpr();
        int32_t value = -1;
        if (isSymbol(W_COLON)) {
            advance();
            value = numericExpr();
        }
        link(head, last, nodeOf(OP_ENTRY, pos_, key, value));
        if (!isSymbol(W_COMMA))
            break;
        advance();
    }
    expectWord(W_RBRACE);
    return listNode(OP_COLLECTION_LIT, pos_, head);
}

int32_t VELTCompiler::structExpr()
{
    // structure-expr := "?" script-name "(" argument-list ")" | "(" structure-expr ")"
    if (isSymbol(W_QUESTION)) {
        advance();
        if (kind() != TOKEN_IDENTIFIER)
            throw NotClean();
        std::string joined;
        int32_t nameToken = callName(joined);
        int32_t nameIndex = name(joined.empty() ? tokens_[size_t(nameToken)].text : joined);
        int32_t refuseAt = pos_;
        expectWord(W_LPAREN);
        int32_t arguments = argumentList();
        expectWord(W_RPAREN);
        int32_t n = node(OP_STRUCT_CALL, pos_, arguments, nameIndex, refuseAt);
        markChecks(n);
        return n;
    }
    if (isSymbol(W_LPAREN)) {
        Level level(*this);
        advance();
        int32_t inner = structExpr();
        expectWord(W_RPAREN);
        return inner;
    }
    throw NotClean();
}

// ---------------------------------------------------------------- calls

int32_t VELTCompiler::callName(std::string& joined)
{
    // script-name := identifier { "/" identifier }
    if (kind() != TOKEN_IDENTIFIER)
        throw NotClean();
    int32_t first = pos_;
    advance();
    if (!isSymbol(W_SLASH))
        return first;
    joined = tokens_[size_t(first)].text;
    while (isSymbol(W_SLASH)) {
        advance();
        if (kind() != TOKEN_IDENTIFIER)
            throw NotClean();
        joined += '/';
        joined += token().text;
        advance();
    }
    return first;
}

int32_t VELTCompiler::call()
{
    // call := script-name "(" ( "#" identifier | argument-list ) ")"
    Level level(*this);
    if (kind() != TOKEN_IDENTIFIER)
        throw NotClean();
    std::string joined;
    int32_t nameToken = callName(joined);
    const std::string& text = joined.empty() ? tokens_[size_t(nameToken)].text : joined;
    expectWord(W_LPAREN);
    if (isSymbol(W_HASH) && text == "大小") {
        advance();
        int32_t variable = pos_;
        if (kind() != TOKEN_IDENTIFIER)
            throw NotClean();
        advance();
        expectWord(W_RPAREN);
        return node(OP_SIZE, pos_, -1, variable);
    }
    int32_t nameIndex = joined.empty() ? -1 : name(joined);
    int32_t arguments = argumentList();
    expectWord(W_RPAREN);
    int32_t n = node(OP_CALL, pos_, arguments, nameIndex, nameToken, numberArguments(arguments));
    markChecks(n);
    return n;
}

uint8_t VELTCompiler::numberArguments(int32_t head) const
{
    int count = 0;
    for (int32_t n = head; n >= 0; n = code_.nodes[size_t(n)].next) {
        if (code_.nodes[size_t(n)].op != OP_ARG_NUMBER || ++count > kMaxNumberArguments)
            return 0;
    }
    return uint8_t(count + 1);
}

int32_t VELTCompiler::argumentList()
{
    // argument-list := [ argument { "," argument } ]
    int32_t head = -1, last = -1;
    if (!canBeginArgument())
        return head;
    link(head, last, argument());
    while (isSymbol(W_COMMA)) {
        advance();
        link(head, last, argument());
    }
    return head;
}

int32_t VELTCompiler::argument()
{
    // argument := "(" argument ")" | "?" call | numeric-expr | collection-expr | string-expr
    int k = kind();
    uint8_t w = k == TOKEN_STRING ? uint8_t(W_NONE) : word();
    if (w == W_LPAREN) {
        Level level(*this);
        advance();
        if (!canBeginArgument())
            throw NotClean();
        int32_t inner = argument();
        expectWord(W_RPAREN);
        return inner;
    }
    if (w == W_QUESTION) {
        advance();
        if (kind() != TOKEN_IDENTIFIER)
            throw NotClean();
        int32_t nameToken = pos_;
        int32_t c = call();
        int32_t n = node(OP_ARG_CALL, pos_, c, -1, nameToken);
        markChecks(n);
        return n;
    }
    if (k == TOKEN_NUMBER || w == W_AT || w == W_DOLLAR || w == W_PLUS || w == W_MINUS || w == W_NOT)
        return nodeOf(OP_ARG_NUMBER, pos_, numericExpr());
    if (w == W_LBRACE || w == W_AMP)
        return nodeOf(OP_ARG_COLLECTION, pos_, collectionExpr());
    if (w == W_TILDE || k == TOKEN_STRING)
        return nodeOf(OP_ARG_STRING, pos_, stringExpr());
    throw NotClean();
}

// ---------------------------------------------------------------- entry points

void VELTCompiler::flattenChains(size_t from)
{
    // An outer chain comes after the chains inside it.
    for (size_t n = code_.nodes.size(); n-- > from;) {
        if (code_.nodes[n].op != OP_CHAIN || code_.nodes[n].b != NUMBER_CHAIN)
            continue;
        size_t start = code_.steps.size();
        flatOperand(int32_t(n), CH_NONE);
        int depth = 0, deepest = 0;
        for (size_t i = start; i < code_.steps.size(); ++i) {
            if (code_.steps[i].kind == STEP_SAVE)
                deepest = std::max(deepest, ++depth);
            else if (code_.steps[i].kind == STEP_JOIN)
                --depth;
        }
        if (deepest > kMaxFlatDepth) {
            code_.steps.resize(start); // runs as the tree it is
            continue;
        }
        VELTNode& chainNode = code_.nodes[n];
        bool pair = code_.steps.size() - start == 2 && code_.steps[start].kind == STEP_LOCAL &&
                    (code_.steps[start + 1].kind == STEP_NUMBER || code_.steps[start + 1].kind == STEP_WHOLE_REMAINDER);
        chainNode.op = pair ? OP_LOCAL_OP_NUMBER : OP_FLAT;
        chainNode.a = int32_t(start);
        chainNode.b = int32_t(code_.steps.size() - start);
    }
    code_.steps.shrink_to_fit();
}

bool VELTCompiler::simpleValue(int32_t n) const
{
    if (n < 0)
        return false;
    const VELTNode& e = code_.nodes[size_t(n)];
    return e.op == OP_NUMBER || e.op == OP_LOCAL_NUMBER || e.op == OP_LOCAL_OP_NUMBER || e.op == OP_FLAT ||
           (e.op == OP_VARIABLE && !e.checks());
}

bool VELTCompiler::simpleStatement(int32_t n) const
{
    const VELTNode& s = code_.nodes[size_t(n)];
    if (s.checks() || n == code_.formula)
        return false;
    switch (s.op) {
    case OP_ASSIGN_NUMBER:
        return s.a < -1 && code_.slots[size_t(-2 - s.a)].scope == 0 && simpleValue(s.b);
    case OP_IF:
        return simpleValue(s.a) && (s.b < 0 || simpleStatement(s.b)) && (s.c < 0 || simpleStatement(s.c));
    case OP_BLOCK:
        for (int32_t item = s.a; item >= 0; item = code_.nodes[size_t(item)].next)
            if (!simpleStatement(item))
                return false;
        return true;
    default: return false;
    }
}

void VELTCompiler::valueSteps(int32_t n)
{
    grouped_[size_t(n)] = true;
    const VELTNode& e = code_.nodes[size_t(n)];
    if (e.op != OP_FLAT && e.op != OP_LOCAL_OP_NUMBER) {
        flatOperand(n, CH_NONE); // a literal or a variable: its load
        return;
    }
    // A flattened chain: its steps again.
    for (int32_t k = e.a; k < e.a + e.b; ++k) {
        VELTStep copy = code_.steps[size_t(k)];
        code_.steps.push_back(copy);
    }
}

void VELTCompiler::statementSteps(int32_t n)
{
    grouped_[size_t(n)] = true;
    const VELTNode s = code_.nodes[size_t(n)];
    if (s.op == OP_BLOCK) {
        for (int32_t item = s.a; item >= 0; item = code_.nodes[size_t(item)].next)
            statementSteps(item);
        return;
    }
    valueSteps(s.op == OP_ASSIGN_NUMBER ? s.b : s.a);
    VELTStep step;
    step.node = n;
    if (s.op == OP_ASSIGN_NUMBER) {
        step.kind = STEP_STORE;
        step.record = code_.slots[size_t(-2 - s.a)].record;
        step.setCode();
        code_.steps.push_back(step);
        return;
    }
    // 如果: on past the then-part when the condition is not true.
    size_t branch = code_.steps.size();
    step.kind = STEP_BRANCH;
    step.setCode();
    code_.steps.push_back(step);
    if (s.b >= 0)
        statementSteps(s.b);
    if (s.c >= 0) {
        size_t jump = code_.steps.size();
        step.kind = STEP_JUMP;
        step.setCode();
        code_.steps.push_back(step);
        code_.steps[branch].node = int32_t(code_.steps.size());
        statementSteps(s.c);
        code_.steps[jump].node = int32_t(code_.steps.size());
    } else {
        code_.steps[branch].node = int32_t(code_.steps.size());
    }
}

int32_t VELTCompiler::stepsNode(int32_t first, int32_t stop)
{
    const VELTNode& start = code_.nodes[size_t(first)];
    int32_t at = start.at;
    int depth = start.depth();
    size_t begin = code_.steps.size();
    for (int32_t item = first; item != stop; item = code_.nodes[size_t(item)].next)
        statementSteps(item);
    VELTNode n;
    n.op = OP_STEPS;
    n.at = at;
    n.a = int32_t(begin);
    n.b = int32_t(code_.steps.size() - begin);
    n.setDepth(depth);
    code_.nodes.push_back(n);
    return int32_t(code_.nodes.size()) - 1;
}

int32_t VELTCompiler::groupList(int32_t head)
{
    int32_t newHead = -1, last = -1;
    for (int32_t item = head; item >= 0;) {
        int32_t next = code_.nodes[size_t(item)].next;
        if (!simpleStatement(item)) {
            link(newHead, last, item);
            item = next;
            continue;
        }
        int32_t stop = next;
        while (stop >= 0 && simpleStatement(stop))
            stop = code_.nodes[size_t(stop)].next;
        int32_t row = stepsNode(item, stop);
        link(newHead, last, row);
        code_.nodes[size_t(row)].next = stop;
        item = stop;
    }
    if (last >= 0)
        code_.nodes[size_t(last)].next = -1;
    return newHead;
}

void VELTCompiler::groupPart(int32_t& part)
{
    if (part >= 0 && code_.nodes[size_t(part)].op != OP_BLOCK && simpleStatement(part))
        part = stepsNode(part, code_.nodes[size_t(part)].next);
}

void VELTCompiler::groupStatements(size_t from, size_t fromStep)
{
    // Outer statements come after the statements inside them: from the last
    // back, an outer row takes what is inside it, which is then passed over.
    size_t count = code_.nodes.size();
    grouped_.assign(count, false);
    for (size_t n = count; n-- > from;) {
        if (grouped_[n])
            continue;
        uint8_t op = code_.nodes[n].op;
        if (op == OP_BLOCK) {
            int32_t head = groupList(code_.nodes[n].a);
            code_.nodes[n].a = head;
        } else if (op == OP_IF || op == OP_WHILE || op == OP_FOR_EACH) {
            // Through a copy: a new node may move the node list.
            int32_t part = code_.nodes[n].b;
            groupPart(part);
            code_.nodes[n].b = part;
            if (op == OP_IF) {
                part = code_.nodes[n].c;
                groupPart(part);
                code_.nodes[n].c = part;
            }
        }
    }
    dropUnusedSteps(from, fromStep);
    grouped_.clear();
    code_.steps.shrink_to_fit();
}

void VELTCompiler::dropUnusedSteps(size_t from, size_t fromStep)
{
    // The steps of a chain taken into a row are run from the row's copy: only
    // the nodes that still run keep theirs, moved together.
    std::vector<VELTStep> kept;
    for (size_t n = from; n < code_.nodes.size(); ++n) {
        VELTNode& e = code_.nodes[n];
        if (e.op != OP_FLAT && e.op != OP_LOCAL_OP_NUMBER && e.op != OP_STEPS)
            continue;
        if (n < grouped_.size() && grouped_[n]) {
            e.b = 0; // runs no more
            continue;
        }
        int32_t start = int32_t(fromStep + kept.size());
        int32_t shift = start - e.a;
        for (int32_t k = e.a; k < e.a + e.b; ++k) {
            VELTStep step = code_.steps[size_t(k)];
            if (step.kind == STEP_BRANCH || step.kind == STEP_JUMP)
                step.node += shift;
            kept.push_back(step);
        }
        e.a = start;
    }
    code_.steps.resize(fromStep);
    code_.steps.insert(code_.steps.end(), kept.begin(), kept.end());
}

namespace {

// Drops what a compile that did not finish added.
struct CodeMark {
    explicit CodeMark(VELTCompiledCode& code)
        : code(code), nodes(code.nodes.size()), steps(code.steps.size()), slots(code.slots.size()),
          members(code.members.size()), names(code.names.size())
    {
    }
    void rollBack()
    {
        code.nodes.resize(nodes);
        code.steps.resize(steps);
        code.slots.resize(slots);
        code.members.resize(members);
        code.names.resize(names);
    }
    VELTCompiledCode& code;
    size_t nodes, steps, slots, members, names;
};

} // namespace

// Marks the statements that can never run compiled.
static void refuseUnfinished(VELTCompiledCode& code, const std::vector<int32_t>& statements)
{
    for (int32_t index : statements)
        if (size_t(index) < code.statementAt.size())
            code.statementAt[size_t(index)] = STATEMENT_READ;
}

int32_t compileStatement(CVELTParser& parser, VELTCompiledCode& code, int32_t index)
{
    CodeMark mark(code);
    VELTCompiler compiler(parser, code, index);
    try {
        int32_t root = compiler.statement();
        if (root < 0)
            return STATEMENT_READ; // nothing to run
        compiler.flattenChains(mark.nodes);
        compiler.groupStatements(mark.nodes, mark.steps);
        VELTCompiledStatement statement;
        statement.root = root;
        statement.end = compiler.position();
        statement.maxDepth = uint16_t(compiler.maxDepth());
        code.statements.push_back(statement);
        return int32_t(code.statements.size()) - 1;
    } catch (const NotClean&) {
        mark.rollBack();
        refuseUnfinished(code, compiler.unfinished());
        return STATEMENT_READ;
    }
}

bool compileScript(CVELTParser& parser, VELTCompiledCode& code)
{
    CodeMark mark(code);
    VELTCompiler compiler(parser, code, 0);
    try {
        code.script = compiler.scriptBody();
        code.scriptDepth = uint16_t(compiler.maxDepth());
        code.scriptEnd = compiler.position();
        code.formula = compiler.findFormula(code.script);
        compiler.flattenChains(mark.nodes);
        compiler.groupStatements(mark.nodes, mark.steps);
        code.nodes.shrink_to_fit();
        code.slots.shrink_to_fit();
        code.members.shrink_to_fit();
        code.names.shrink_to_fit();
        return true;
    } catch (const NotClean&) {
        mark.rollBack();
        code.script = STATEMENT_READ;
        code.formula = -1;
        if (!compiler.unfinished().empty()) {
            if (code.statementAt.empty())
                code.statementAt.assign(compiler.tokenCount(), STATEMENT_UNTRIED);
            refuseUnfinished(code, compiler.unfinished());
        }
        return false;
    }
}

int32_t VELTCompiler::findFormula(int32_t script)
{
    static const std::string resultName = "结果";
    int32_t last = -1;
    for (int32_t item = code_.nodes[size_t(script)].a; item >= 0; item = code_.nodes[size_t(item)].next)
        last = item;
    if (last < 0)
        return -1;
    const VELTNode& s = code_.nodes[size_t(last)];
    if (s.op != OP_ASSIGN_NUMBER || s.sub != W_NONE || s.a >= -1)
        return -1;
    const VELTSlot& target = code_.slots[size_t(-2 - s.a)];
    if (target.scope || !target.ofRunTable || *target.name != resultName)
        return -1;
    return last;
}

size_t VELTCompiledCode::bytes() const
{
    size_t total = nodes.capacity() * sizeof(VELTNode) + steps.capacity() * sizeof(VELTStep) + slots.capacity() * sizeof(VELTSlot) +
                   members.capacity() * sizeof(VELTMemberCache) + statementAt.capacity() * sizeof(int32_t) +
                   statements.capacity() * sizeof(VELTCompiledStatement) + names.capacity() * sizeof(std::string);
    for (const std::string& text : names)
        if (text.capacity() > 15)
            total += text.capacity();
    return total;
}
