// Compiled statements: the form a statement takes after its first run, so
// that later runs do not read its tokens again.
//
// A statement is compiled once, when it first runs, into a tree of nodes that
// mirrors what the reader (the token-at-a-time parser) does with it: the same
// evaluation order, the same checks at the same tokens.  Only a statement
// whose tokens the reader would read without a grammar error in every branch
// compiles ("compiles cleanly"); any other runs through the reader, which
// stays the reference and the only path of the grammar check.
//
// Each node keeps the index of the token the reader stands on when the node
// acts; before anything that may report a position (an error, a warning, a
// call out of the interpreter) the run puts the parser there, so messages
// name the same line and column.  Each node also keeps its nesting level
// inside the statement: a statement runs compiled only when its deepest level
// fits under the nesting limit, and calls out see the nesting the reader
// would have at that point.
//
// What the reader does even for text it only checks (a branch not taken, the
// right side of 且 / 或, the body re-read after a loop) happens here too, in
// the same order: constants are looked up (with their warning), called names
// are resolved, struct functions are told apart.  Nodes carry a flag when
// their subtree holds such a step, so a subtree without one is passed over.
#pragma once

#include "script/velt_parser.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

// A variable reference is either an OP_REF node (a name with member steps)
// or, for a plain name, its slot: -2 - slot.
inline int32_t plainReference(int32_t slot) { return -2 - slot; }

enum VELTOp : uint8_t {
    // numeric expressions
    OP_NUMBER,       // literal: its value in b and c; `at` = the token after it
    OP_CONSTANT,     // @name: token `at`
    OP_VARIABLE,     // $ref [ [index] ]: a = reference, b = index or -1
    OP_LOCAL_NUMBER, // $name of the run or local table, no member or index: a = slot, its record in b and c
    OP_CALL_NUMBER,  // ?call as a number: a = call
    OP_NOT,          // !a
    OP_SIGN,         // b = 1 for -, 0 for +: sign * a
    OP_CHAIN,        // a = first operand; the others follow by `next`, each with its operator in `sub`;
                     // b = NUMBER_CHAIN or INNER_NUMBER_CHAIN while compiling, when it joins numbers only
    OP_FLAT,         // a chain of numbers, variables and such chains as a sequence of steps:
                     // a = first step (VELTCompiledCode::steps), b = count
    OP_LOCAL_OP_NUMBER, // OP_FLAT of two steps: a local number, an operator and a number literal
    // string expressions
    OP_STRING,       // literal: the text of token `at`
    OP_STRING_VAR,   // ~ref: a = reference
    OP_CALL_STRING,  // ?call as a string
    OP_CONCAT,       // a = first term; the others follow by `next`
    // collection expressions
    OP_COLLECTION_VAR,  // &ref
    OP_COLLECTION_LIT,  // { entries }: a = first entry (OP_ENTRY)
    OP_ENTRY,           // a = key, b = value or -1
    OP_CALL_COLLECTION, // ?call as a collection
    OP_SET_CHAIN,       // a = first term; the others follow by `next` with their operator in `sub`
    OP_IN_PLACE,        // &ref read where it is (属于)
    // structure expressions
    OP_STRUCT_CALL, // ?struct-function(args): a = first argument, b = name string, c = `at` of 4123
    // calls and arguments
    OP_CALL,      // a = first argument, b = name string or -1, c = name token; sub = 1 + count when all are numbers
    OP_SIZE,      // ?大小(#x): b = token of x
    OP_ARG_NUMBER,     // a = expression
    OP_ARG_STRING,     // a = expression
    OP_ARG_COLLECTION, // a = expression
    OP_ARG_CALL,       // a = call, c = the name token (4131)
    // variable references
    OP_REF,    // a = slot, b = first member step; `at` = the first "." (4127)
    OP_MEMBER, // a = member cache, b = slot for a scoped name or -1, c = name token
    // statements
    OP_STEPS,         // statements of numbers only (see VELTCompiler::groupStatements) as steps: a = first, b = count
    OP_BLOCK,         // a = first statement
    OP_ASSIGN_NUMBER, // a = reference, b = value, sub = operator
    OP_ASSIGN_STRING, // sub = 1 to append
    OP_ASSIGN_COLLECTION,
    OP_ASSIGN_STRUCT,
    OP_ASSIGN_LIST, // a = first assignment (以及)
    OP_CALL_STATEMENT,
    OP_IF,    // a = condition, b = then-part, c = else-part or -1
    OP_WHILE, // a = condition, b = body
    OP_FOR_EACH, // a = range (OP_RANGE or a collection), b = body, c = loop variables (OP_LOOP_NAMES)
    OP_RANGE,    // a = from, b = to, c = step or -1; `at` = the token after the step (4130)
    OP_LOOP_NAMES, // a = key slot, b = value slot or -1, c = `at` of 4132; `at` = first token of the body
    OP_DISPLAY,    // a = first item, sub = 1 for 显示并换行
    OP_PRINT_NUMBER,
    OP_PRINT_STRING,
    OP_PRINT_COLLECTION,
    OP_PRINT_VARIABLE,
    OP_PRINT_CALL, // a = call (OP_CALL); a struct function when the name is one
    OP_END,        // 结束
    OP_NEXT_PASS,  // 重新循环
    OP_LEAVE_LOOP, // 结束循环
};

// A call whose arguments are all numbers, up to this many, passes them as
// plain values (OP_CALL's `sub`).
constexpr int kMaxNumberArguments = 8;

// Operators joining the operands of a chain (in `sub` of each operand after the first).
enum VELTChainOp : uint8_t {
    CH_NONE,
    CH_AND, CH_OR, CH_MEMBER_OF,
    CH_EQUAL, CH_NOT_EQUAL, CH_GREATER, CH_GREATER_EQUAL, CH_LESS, CH_LESS_EQUAL,
    CH_ADD, CH_SUBTRACT, CH_MULTIPLY, CH_POWER, CH_DIVIDE, CH_REMAINDER,
    CH_UNION, CH_DIFFERENCE, CH_INTERSECTION,
};

// One step of an OP_FLAT chain, run in order on one running value: a load
// (operator CH_NONE) or an operator applied with the operand as right side.
// A chain as the right operand saves the running value first (STEP_SAVE)
// and is joined to it afterwards (STEP_JOIN).
// STEP_WHOLE_REMAINDER is % by a whole number literal of the narrow range other than 0.
// STEP_VARIABLE reads the OP_VARIABLE `node` (a member, a name of the S or G
// table, an element of a collection) as the tree would.
// The steps of statements (OP_STEPS) add: STEP_STORE, the running value
// assigned as the number assignment `node` does (its own record in `record`);
// STEP_BRANCH, on to the step `node` when the running value is not true;
// STEP_JUMP, on to the step `node`.  A step index equal to the end ends them.
enum VELTStepKind : uint8_t {
    STEP_NUMBER, STEP_LOCAL, STEP_SAVE, STEP_JOIN, STEP_WHOLE_REMAINDER, STEP_STORE, STEP_BRANCH, STEP_JUMP,
    STEP_VARIABLE,
};

// Marks of an OP_CHAIN of numbers (its b): not yet flattened, or part of an outer one.
enum : int32_t { NUMBER_CHAIN = 1, INNER_NUMBER_CHAIN = 2 };

// Saved values an OP_FLAT chain may need at once.
constexpr int kMaxFlatDepth = 8;

struct VELTStep {
    uint8_t kind = STEP_NUMBER;
    uint8_t op = 0;     // VELTChainOp; CH_NONE for a load
    uint8_t code = 0;   // kind * 16 + op, what the run switches on
    int32_t node = -1;  // the operand's node: where its errors are raised
    union {
        double value;           // STEP_NUMBER
        CVELTVariable* record;  // STEP_LOCAL
    };
    VELTStep() : value(0) {}
    void setCode() { code = uint8_t(kind * 16 + op); }
};
static_assert(sizeof(VELTStep) == 16);

struct VELTNode {
    uint8_t op = 0;
    // The node's own operator or flag; for an operand after the first of a
    // chain, the operator (VELTChainOp) that joins it to the value before it.
    uint8_t sub = 0;
    // The nesting level inside the statement (times 2), and 1 when the
    // subtree does something even when it is only checked.
    uint16_t depthAndChecks = 0;
    int32_t at = 0;     // token index the reader stands on when the node acts
    int32_t a = -1;
    int32_t b = -1;
    int32_t c = -1;     // an operand in a chain: the token after it (where 4128 / 4136 are raised)
    int32_t next = -1;  // next node of a list or chain

    // The record of an OP_LOCAL_NUMBER, kept in b and c.
    CVELTVariable* record() const
    {
        CVELTVariable* record;
        memcpy(&record, &b, sizeof record);
        return record;
    }
    void setRecord(CVELTVariable* record) { memcpy(&b, &record, sizeof record); }
    // The value of an OP_NUMBER, kept in b and c.
    double value() const
    {
        double value;
        memcpy(&value, &b, sizeof value);
        return value;
    }
    void setValue(double value) { memcpy(&b, &value, sizeof value); }
    // Where the reader stands after an operand of a chain.
    int32_t end() const { return op == OP_LOCAL_NUMBER || op == OP_NUMBER ? at : c; }
    int depth() const { return depthAndChecks >> 1; }
    bool checks() const { return depthAndChecks & 1; }
    void setDepth(int depth) { depthAndChecks = uint16_t(depth << 1 | (depthAndChecks & 1)); }
    void setChecks(bool checks) { depthAndChecks = uint16_t((depthAndChecks & ~1) | (checks ? 1 : 0)); }
};
static_assert(sizeof(VELTNode) == 24);

// A variable name as a statement uses it.  Names of the run and local tables
// own a record for the text's lifetime (an unused record stands for no
// variable); names of the S and G tables keep the entry found last, valid
// while variableGeneration is unchanged.
struct VELTSlot {
    CVELTVariable* record = nullptr;
    const std::string* name = nullptr; // the identifier token's text
    uint32_t generation = 0;
    char scope = 0;                    // 'S', 'G', or 0 for a record of its own
    bool ofRunTable = false;           // the own record is of the run table (not the local one)
};

// The member a member step found last, with its table held so that the
// address cannot be taken by another table.
struct VELTMemberCache {
    std::shared_ptr<VELTVarTable> table;
    CVELTVariable* member = nullptr;
};

// Per token index: whether a statement starting there was compiled.
enum : int32_t {
    STATEMENT_UNTRIED = -2,
    STATEMENT_READ = -1, // does not compile cleanly: the reader runs it
};

struct VELTCompiledStatement {
    int32_t root = -1;
    int32_t end = 0;        // token index after the statement
    uint16_t maxDepth = 0;  // deepest nesting level inside it
};

// Everything compiled for one text; freed with the parser or its next text.
struct VELTCompiledCode {
    std::vector<VELTNode> nodes;
    std::vector<VELTStep> steps; // of OP_FLAT nodes
    std::vector<VELTSlot> slots;
    std::vector<VELTMemberCache> members;
    std::vector<std::string> names; // names of several parts (a/b)
    std::vector<int32_t> statementAt;  // per token: a statement index or STATEMENT_*
    std::vector<VELTCompiledStatement> statements;
    // The whole script, when its top level compiles: statements run one
    // after the other, each one level deep.
    int32_t script = STATEMENT_UNTRIED; // first statement (OP_BLOCK list) or STATEMENT_*
    uint16_t scriptDepth = 0;
    int32_t scriptEnd = 0;
    // The script's last top-level statement when it is "$结果 <-- number"
    // (a formula), else -1.  A run whose result is read as a number runs the
    // statements before it, then takes its value as the result without
    // declaring 结果 when nothing declared 结果 before and the assignment
    // would store the value without a warning (what the run would leave is
    // the same number, and the run gives 结果 back at once).
    int32_t formula = -1;

    size_t bytes() const;
};

// Compiles what starts at a token; STATEMENT_READ when it does not compile cleanly.
int32_t compileStatement(CVELTParser& parser, VELTCompiledCode& code, int32_t index);
// Compiles the top level of the script; false when it does not compile cleanly.
bool compileScript(CVELTParser& parser, VELTCompiledCode& code);
