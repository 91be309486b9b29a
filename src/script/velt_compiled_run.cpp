// Running compiled statements (velt_compiled.h).  Each routine does what the
// reader's routine of the same rule does when it runs, in the same order;
// before anything that may report a position or call out, the parser is put
// on the token the reader would stand on (sync).
#include "script/velt_compiled.h"

#include "base/log.h"
#include "base/zyr_exception.h"
#include "script/script_callouts.h"
#include "script/script_run_steps.h"
#include "script/script_runner.h"

#include <cmath>
#include <cstddef>
#include <cstring>

bool scriptCompiledRuns = true;

namespace {

// What ends a statement early: the signals of 重新循环, 结束循环 and 结束.
enum Flow : int { FLOW_NORMAL, FLOW_NEXT_PASS, FLOW_LEAVE_LOOP, FLOW_END };

// The flags unused, bound, type and readOnly lie in four bytes in a row, so
// that the hot tests read them at once.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(CVELTVariable, bound) == offsetof(CVELTVariable, unused) + 1 &&
              offsetof(CVELTVariable, type) == offsetof(CVELTVariable, unused) + 2 &&
              offsetof(CVELTVariable, readOnly) == offsetof(CVELTVariable, unused) + 3);
#pragma GCC diagnostic pop

inline uint32_t flagWord(const CVELTVariable& variable)
{
    uint32_t word;
    memcpy(&word, &variable.unused, sizeof word);
    return word;
}

// unused = 0, bound = 0, type = VELT_NUMBER (readOnly not looked at).
constexpr uint32_t kNumberFlags = uint32_t(VELT_NUMBER) << 16;

// A declared number read straight from its record.
inline bool readsPlain(const CVELTVariable& variable)
{
    return (flagWord(variable) & 0xFFFFFF) == kNumberFlags && !variable.accessor;
}

// A declared number stored straight into its record (not read-only either).
inline bool storesPlain(const CVELTVariable& variable)
{
    return flagWord(variable) == kNumberFlags && !variable.accessor;
}

} // namespace

// The name ?大小(...) is called by in messages.
const std::string kSizeName = "大小";

class VELTCompiledRun {
public:
    VELTCompiledRun(CVELTParser& parser, VELTCompiledCode& code)
        : p_(parser), nodes_(code.nodes.data()), steps_(code.steps.data()), slots_(code.slots.data()), members_(code.members.data()),
          names_(code.names.data()), tokens_(parser.tokens_.data()), base_(scriptNesting)
    {
    }
    ~VELTCompiledRun() { scriptNesting = base_; }
    VELTCompiledRun(const VELTCompiledRun&) = delete;
    VELTCompiledRun& operator=(const VELTCompiledRun&) = delete;

    int exec(int32_t n);
    // The same, with the most common statements (a number assignment, 如果)
    // run without the dispatch.
    __attribute__((always_inline)) int statement(int32_t n)
    {
        if (n < 0)
            return 0; // FLOW_NORMAL: an empty statement
        return listedStatement(nodes_[n], n);
    }
    __attribute__((always_inline)) int listedStatement(const VELTNode& s, int32_t n)
    {
        if (s.op == OP_STEPS) {
            runSteps(s);
            return 0; // FLOW_NORMAL
        }
        if (s.op == OP_ASSIGN_NUMBER) {
            assignNumber(s);
            return 0; // FLOW_NORMAL
        }
        if (s.op == OP_IF)
            return ifStatement(s);
        return exec(n);
    }
    // The statements of a block or list, from its first.
    __attribute__((always_inline)) int statements(int32_t first) { return statementsBefore(first, -1); }
    // The statements of a list from `first` up to `stop` (not run; -1 for its end).
    __attribute__((always_inline)) int statementsBefore(int32_t first, int32_t stop)
    {
        for (int32_t item = first; item != stop;) {
            const VELTNode& s = nodes_[item];
            if (int flow = listedStatement(s, item))
                return flow;
            item = s.next;
        }
        return 0; // FLOW_NORMAL
    }
    // A script's formula "$结果 <-- number" (assignNumber): true with just the
    // value when 结果 is still undeclared after it and the assignment would
    // store it without a word, else stored as the assignment would.
    __attribute__((always_inline)) bool formula(const VELTNode& n, double& value)
    {
        // 结果 is a name of the run table (VELTCompiler::findFormula): its own record.
        CVELTVariable* record = slots_[-2 - n.a].record;
        CVELTVariable* target = record->unused ? nullptr : record;
        value = inlineNumber(n.b);
        if (!target && record->unused && value >= kLowestQuietNumber)
            return true;
        storeNumber(n, target, value);
        return false;
    }
    // The body of a loop: a block's statements without a call of exec for the block.
    __attribute__((always_inline)) int loopBody(int32_t n)
    {
        if (n < 0 || nodes_[n].op != OP_BLOCK)
            return statement(n);
        return statements(nodes_[n].a);
    }
    // Puts the parser on a token (and the nesting where the reader has it).
    void sync(int32_t at, int depth)
    {
        p_.index_ = at;
        p_.token_ = &tokens_[at];
        scriptNesting = base_ + depth + adjust_;
    }
    int32_t signalAt() const { return signalAt_; }
    // The compiled run of a whole script (CVELTParser::runCompiledScript).
    // Given a place for a number, a script ending in a formula (see
    // VELTCompiledCode::formula) may leave its result there instead of in 结果:
    // true when it did.
    __attribute__((always_inline)) static bool runScript(CVELTParser& parser, double* formulaValue = nullptr);

private:
    const VELTNode& node(int32_t n) const { return nodes_[n]; }
    void sync(const VELTNode& n) { sync(n.at, n.depth()); }
    bool checks(int32_t n) const { return n >= 0 && nodes_[n].checks(); }

    // ---- variables ----
    CVELTVariable* variable(VELTSlot& slot)
    {
        if (!slot.scope)
            return slot.record->unused ? nullptr : slot.record;
        return scopedVariable(slot);
    }
    // A name of the S or G table.
    CVELTVariable* scopedVariable(VELTSlot& slot);
    CVELTVariable* reference(int32_t ref)
    {
        if (ref < -1)
            return variable(slots_[-2 - ref]);
        // One member of a structure of the run or local table whose member
        // table was seen at this place before: the member kept here.
        if (ref >= 0) {
            const VELTNode& r = nodes_[ref];
            const VELTSlot& slot = slots_[r.a];
            if (r.b >= 0 && !slot.scope) {
                const CVELTVariable* found = slot.record;
                const VELTNode& step = nodes_[r.b];
                if (!found->unused && found->type == VELT_STRUCT && found->members && step.next < 0 && step.b < 0) {
                    const VELTMemberCache& cache = members_[step.a];
                    if (cache.table.get() == found->members.get())
                        return cache.member;
                }
            }
        }
        return findReference(ref);
    }
    CVELTVariable* findReference(int32_t ref);
    CVELTVariable* member(const VELTNode& step, CVELTVariable* structure);
    CVELTVariable& declare(int32_t ref, int type, const VELTNode& at)
    {
        // A declared name has no member steps: its reference is plain.
        VELTSlot& slot = slots_[-2 - ref];
        if (!slot.scope && slot.record->unused)
            return p_.occupyRecord(*slot.record, type, slot.ofRunTable);
        return declareElsewhere(slot, type, at);
    }
    // The declaration of a name of the S or G table, or of a record in use (4096).
    CVELTVariable& declareElsewhere(VELTSlot& slot, int type, const VELTNode& at);
    const std::string& baseName(int32_t ref) const
    {
        return *slots_[ref < -1 ? -2 - ref : nodes_[ref].a].name;
    }
    // The variable an assignment names (a plain name looked up at once), or none.
    CVELTVariable* targetOf(int32_t ref)
    {
        if (ref < -1) {
            VELTSlot& slot = slots_[-2 - ref];
            if (!slot.scope)
                return slot.record->unused ? nullptr : slot.record;
            return variable(slot);
        }
        return reference(ref);
    }
    double readNumber(CVELTVariable& variable, const VELTNode& at)
    {
        if (readsPlain(variable))
            return variable.number;
        sync(at);
        return p_.getNumber(variable);
    }

    // ---- expressions ----
    double number(int32_t n) { return inlineNumber(n); }
    // The same, built in where a statement or a call reads its numbers.
    __attribute__((always_inline)) double inlineNumber(int32_t n)
    {
        const VELTNode& e = nodes_[n];
        switch (e.op) {
        case OP_LOCAL_NUMBER: {
            const CVELTVariable* found = e.record();
            if (readsPlain(*found))
                return found->number;
            return localNumber(e);
        }
        case OP_NUMBER: return e.value();
        case OP_LOCAL_OP_NUMBER: return localOpNumber(e);
        case OP_FLAT: return runSteps(e);
        case OP_CHAIN: return chain(e);
        case OP_CALL_NUMBER: return callNumber(e);
        default: return otherNumber(e);
        }
    }
    double otherNumber(const VELTNode& e);
    // ?call as a number.
    double callNumber(const VELTNode& e);
    // ?大小(...) as a number.
    __attribute__((noinline)) double sizeNumber(const VELTNode& e, const VELTNode& c);
    // A call's result that is not a plain number, read as one.
    __attribute__((noinline)) double resultNumber(const VELTNode& e, const VELTNode& c, CVELTVariable& result);
    __attribute__((noinline)) double localNumber(const VELTNode& n);
    double chainLogic(int32_t n, double value);
    // Raises an operator's error where the reader stands after its right operand.
    [[noreturn]] __attribute__((noinline, cold)) void refuse(const VELTNode& operand, int code, const char* text)
    {
        sync(operand.end(), operand.depth());
        p_.error(code, "%s", text);
    }
    double variableNumber(const VELTNode& n);
    double chain(const VELTNode& n);
    // The steps of an OP_FLAT or OP_STEPS node; the running value at their end.
    double runSteps(const VELTNode& n);
    __attribute__((always_inline)) inline double localOpNumber(const VELTNode& n);
    __attribute__((noinline)) double remainder(const VELTStep& step, double value, double right);
    // % by a whole number literal (STEP_WHOLE_REMAINDER): a whole dividend of
    // the narrow range needs no rounding.
    __attribute__((always_inline)) double remainderByWhole(const VELTStep& step, double value)
    {
        if (value >= -2147483647.0 && value <= 2147483647.0 && double(int32_t(value)) == value)
            return double(int32_t(value) % int32_t(step.value));
        return remainder(step, value, step.value);
    }
    __attribute__((noinline)) double powerOrQuotient(const VELTNode& operand, double value, double right);
    // A step's "/": a divisor away from 0 straight away, else refused as powerOrQuotient does.
    __attribute__((always_inline)) double quotient(const VELTStep& step, double value, double right)
    {
        if (std::fabs(right) >= kTolerance)
            return value / right;
        return powerOrQuotient(nodes_[step.node], value, right);
    }
    double constant(const VELTNode& n);
    void appendString(int32_t n, std::string& out);
    VELTCollection collection(int32_t n);
    const VELTCollection& collectionInPlace(int32_t n, VELTCollection& scratch);
    VELTVarTable structure(const VELTNode& n);
    const std::string& callName(const VELTNode& call) const
    {
        if (call.op == OP_SIZE)
            return kSizeName;
        return call.b >= 0 ? names_[call.b] : tokens_[call.c].text;
    }
    CVELTVariable call(const VELTNode& n);
    // The call of a string or collection expression (e), whose result must be
    // of the given type, named in its error.
    CVELTVariable callOf(const VELTNode& e, int type, const char* typeName)
    {
        const VELTNode& c = nodes_[e.a];
        CVELTVariable result = call(c);
        sync(e);
        if (result.type != type)
            p_.error(4110, "函数 %s 的返回值不是%s。", callName(c).c_str(), typeName);
        return result;
    }
    // A call whose result is read as a number: true with just the number
    // when it is a plain one, else false with the whole result.
    __attribute__((noinline)) bool callForNumber(const VELTNode& n, double& value, VELTResultPlace& result);
    // The same for a call whose arguments are all numbers; inlined into
    // callNumber, so that a script calling a script costs one frame of the
    // machine's stack for the call besides its statement.
    __attribute__((always_inline)) inline bool callWithNumbers(const VELTNode& n, double& value,
                                                               VELTResultPlace& result);
    // The cached parser of a script that is not running and runs its whole
    // text compiled (CVELTParser::runsCompiled), called with number arguments
    // 参数1 .. 参数count: true with just the number when 结果 is a plain number
    // (or missing), else false with the whole result.
    __attribute__((always_inline)) static inline bool runScriptForNumber(CVELTParser& parser, const double* arguments,
                                                                       size_t count, double& number,
                                                                       VELTResultPlace& result);
    void arguments(int32_t head, VELTArgumentList& list);
    void argument(const VELTNode& n, VELTArgumentList& list);

    // ---- statements ----
    void assignNumber(const VELTNode& n);
    // The common number assignment: "<--", "+ <--", "- <--" or "* <--" (op)
    // into a declared number of its own, its result not one the assignment
    // warns of.  True when done; else the assignment must (storeNumber).
    __attribute__((always_inline)) static bool storeInPlace(CVELTVariable& target, uint8_t op, double value)
    {
        if (!storesPlain(target))
            return false;
        double result;
        if (op == W_NONE)
            result = value;
        else if (op == W_PLUS)
            result = target.number + value;
        else if (op == W_MINUS)
            result = target.number - value;
        else if (op == W_STAR)
            result = target.number * value;
        else
            return false; // / and %
        if (!(result >= kLowestQuietNumber))
            return false;
        target.number = result;
        return true;
    }
    // The rest of a number assignment once its target (or none) and value were found.
    __attribute__((always_inline)) inline void storeNumber(const VELTNode& n, CVELTVariable* target, double value);
    // A row's STEP_STORE, out of line: built into runSteps it slowed the loops.
    __attribute__((noinline)) void storeStep(const VELTStep& step, double value)
    {
        storeNumber(nodes_[step.node], step.record->unused ? nullptr : step.record, value);
    }
    // The rest of an assignment whose target (or none) and value were found.
    __attribute__((noinline)) void assignNumberTo(const VELTNode& n, CVELTVariable* target, double value);
    void assignString(const VELTNode& n);
    void assignCollection(const VELTNode& n);
    // "+ <--" of a literal of a few entries (none, or two and more: one is
    // added by assignCollection itself) to a collection in place; false when
    // the value is not such a literal.
    bool addLiteral(CVELTVariable& target, const VELTNode& literal);
    void assignStructure(const VELTNode& n);
    int ifStatement(const VELTNode& n);
    int whileStatement(const VELTNode& n);
    int forEach(const VELTNode& n);
    CVELTVariable* loopVariable(int32_t slotIndex, const VELTNode& names);
    void display(const VELTNode& n);
    void print(const VELTNode& n);

    // What the reader does with text it only checks (nothing for a subtree without a checked step).
    void check(int32_t n)
    {
        if (checks(n))
            checkNode(nodes_[n]);
    }
    void checkNode(const VELTNode& e);
    void checkList(int32_t head)
    {
        for (int32_t n = head; n >= 0; n = nodes_[n].next)
            check(n);
    }

    CVELTParser& p_;
    const VELTNode* nodes_;
    const VELTStep* steps_;
    VELTSlot* slots_;
    VELTMemberCache* members_;
    const std::string* names_;
    const VELTToken* tokens_;
    int32_t base_;       // nesting when the statement started
    int adjust_ = 0;     // levels the reader does not count where a struct function is displayed
    int32_t signalAt_ = 0; // the token after the signal that ended the statement
};

// ---------------------------------------------------------------- variables

CVELTVariable* VELTCompiledRun::scopedVariable(VELTSlot& slot)
{
    if (!slot.record || slot.generation != variableGeneration) {
        VELTVarTable& table = slot.scope == 'S' ? systemVariables : globalVariables;
        auto found = table.find(*slot.name);
        slot.record = found == table.end() ? nullptr : &found->second;
        slot.generation = variableGeneration;
    }
    return slot.record && !slot.record->unused ? slot.record : nullptr;
}

CVELTVariable* VELTCompiledRun::findReference(int32_t ref)
{
    // variable-ref := identifier { "." identifier }
    if (ref < -1)
        return variable(slots_[-2 - ref]);
    const VELTNode& r = nodes_[ref];
    CVELTVariable* found = variable(slots_[r.a]);
    if (r.b < 0)
        return found;
    if (found && found->type == VELT_STRUCT && found->members) {
        // One member of a structure whose table was seen here before.
        const VELTNode& step = nodes_[r.b];
        if (step.next < 0 && step.b < 0) {
            const VELTMemberCache& cache = members_[step.a];
            if (cache.table.get() == found->members.get())
                return cache.member;
        }
    }
    if (!found) {
        sync(r);
        p_.error(4127, "变量 %s 未定义，不能使用.操作符。", slots_[r.a].name->c_str());
    }
    for (int32_t step = r.b; step >= 0; step = nodes_[step].next)
        found = member(nodes_[step], found);
    return found;
}

CVELTVariable* VELTCompiledRun::member(const VELTNode& step, CVELTVariable* structure)
{
    const std::string& name = tokens_[step.c].text;
    if (structure->type != VELT_STRUCT) {
        sync(step);
        p_.error(4110, "变量 %s 不是结构体变量，不可以使用.操作符。", structure->name.c_str());
    }
    CVELTVariable* found;
    VELTVarTable* table = structure->members.get();
    if (step.b >= 0) {
        found = variable(slots_[step.b]); // a name of the S, G or L scope
    } else if (!table) {
        found = findVariable(p_, name, nullptr);
    } else {
        VELTMemberCache& cache = members_[step.a];
        if (cache.table.get() == table) {
            found = cache.member;
        } else {
            auto entry = table->find(name);
            found = entry == table->end() || entry->second.unused ? nullptr : &entry->second;
            if (found) {
                cache.table = structure->members;
                cache.member = found;
            }
        }
    }
    if (!found) {
        sync(step);
        p_.error(4129, "结构体 %s 不存在属性 %s。", structure->name.c_str(), name.c_str());
    }
    return found;
}

CVELTVariable& VELTCompiledRun::declareElsewhere(VELTSlot& slot, int type, const VELTNode& at)
{
    if (slot.scope) {
        sync(at);
        return declareVariable(p_, *slot.name, type); // 4135 for S
    }
    CVELTVariable& record = *slot.record;
    if (!record.unused) {
        sync(at);
        p_.error(4096, "变量 %s 已经存在。", slot.name->c_str());
    }
    return p_.occupyRecord(record, type);
}

// ---------------------------------------------------------------- numbers

double VELTCompiledRun::otherNumber(const VELTNode& e)
{
    switch (e.op) {
    case OP_VARIABLE: return variableNumber(e);
    case OP_CONSTANT: return constant(e);
    case OP_NOT: return number(e.a) == 0 ? 1 : 0;
    case OP_SIGN: {
        double sign = e.b ? -1 : 1;
        return sign * number(e.a);
    }
    case OP_CALL_NUMBER: return callNumber(e);
    default: return 0;
    }
}

double VELTCompiledRun::sizeNumber(const VELTNode& e, const VELTNode& c)
{
    CVELTVariable result = call(c);
    return resultNumber(e, c, result);
}

double VELTCompiledRun::resultNumber(const VELTNode& e, const VELTNode& c, CVELTVariable& result)
{
    if (result.type != VELT_NUMBER) {
        sync(e);
        p_.error(4110, "函数 %s 的返回值不是数值类型。", callName(c).c_str());
    }
    return readNumber(result, e);
}

double VELTCompiledRun::localNumber(const VELTNode& n)
{
    CVELTVariable& found = *slots_[n.a].record;
    if (found.unused) {
        sync(n);
        p_.error(4127, "变量$%s在使用前未被定义。", slots_[n.a].name->c_str());
    }
    return readNumber(found, n);
}

double VELTCompiledRun::variableNumber(const VELTNode& n)
{
    // variable-operand := "$" variable-ref [ "[" numeric-expr "]" ]
    CVELTVariable* found = n.a < -1 ? variable(slots_[-2 - n.a]) : reference(n.a);
    double key = 0;
    if (n.b >= 0)
        key = inlineNumber(n.b);
    if (!found) {
        sync(n);
        p_.error(4127, "变量$%s在使用前未被定义。", baseName(n.a).c_str());
    }
    if (n.b < 0)
        return readNumber(*found, n);
    if (found->type == VELT_COLLECTION && !found->accessor && !found->bound) {
        if (const double* value = found->collection.find(key))
            return *value;
    }
    sync(n);
    if (found->type != VELT_COLLECTION)
        p_.error(4110, "变量 %s 不是集合型，不能使用[]操作符。", found->name.c_str());
    if (const VELTCollection* place = p_.collectionPlace(*found)) {
        if (const double* value = place->find(key))
            return *value;
    } else {
        VELTCollection copy = p_.getCollection(*found);
        if (const double* value = copy.find(key))
            return *value;
    }
    p_.error(4133, "集合 %s 不存在键值为 %g 的元素。", found->name.c_str(), key);
}

double VELTCompiledRun::chain(const VELTNode& n)
{
    double value = number(n.a);
    for (int32_t k = nodes_[n.a].next; k >= 0; k = nodes_[k].next) {
        const VELTNode& operand = nodes_[k];
        uint8_t op = operand.sub;
        if (op < CH_EQUAL) {
            value = chainLogic(k, value);
            continue;
        }
        double right = number(k);
        switch (op) {
        // Each comparison with its operator fixed, so that it is built in here.
        case CH_EQUAL: value = compareNumbers(CMP_EQUAL, value, right); break;
        case CH_NOT_EQUAL: value = compareNumbers(CMP_NOT_EQUAL, value, right); break;
        case CH_GREATER: value = compareNumbers(CMP_GREATER, value, right); break;
        case CH_GREATER_EQUAL: value = compareNumbers(CMP_GREATER_EQUAL, value, right); break;
        case CH_LESS: value = compareNumbers(CMP_LESS, value, right); break;
        case CH_LESS_EQUAL: value = compareNumbers(CMP_LESS_EQUAL, value, right); break;
        case CH_ADD: value = value + right; break;
        case CH_SUBTRACT: value = value - right; break;
        case CH_MULTIPLY: value *= right; break;
        case CH_POWER:
        case CH_DIVIDE: value = powerOrQuotient(operand, value, right); break;
        default: {
            double remainder;
            if (!remainderOf(value, right, remainder))
                refuse(operand, 4128, "除数为0。");
            value = remainder;
            break;
        }
        }
    }
    return value;
}

// The operators of a step whose right operand is RIGHT (read once, after the
// value before it), one case each under the step's code (kind * 16 + operator).
#define VELT_FLAT_OPERATORS(KIND, RIGHT)                                                                   \
    case KIND * 16 + CH_NONE: value = (RIGHT); break;                                                     \
    case KIND * 16 + CH_EQUAL: value = compareNumbers(CMP_EQUAL, value, (RIGHT)); break;                  \
    case KIND * 16 + CH_NOT_EQUAL: value = compareNumbers(CMP_NOT_EQUAL, value, (RIGHT)); break;          \
    case KIND * 16 + CH_GREATER: value = compareNumbers(CMP_GREATER, value, (RIGHT)); break;              \
    case KIND * 16 + CH_GREATER_EQUAL: value = compareNumbers(CMP_GREATER_EQUAL, value, (RIGHT)); break;  \
    case KIND * 16 + CH_LESS: value = compareNumbers(CMP_LESS, value, (RIGHT)); break;                    \
    case KIND * 16 + CH_LESS_EQUAL: value = compareNumbers(CMP_LESS_EQUAL, value, (RIGHT)); break;        \
    case KIND * 16 + CH_ADD: value += (RIGHT); break;                                                     \
    case KIND * 16 + CH_SUBTRACT: value -= (RIGHT); break;                                                \
    case KIND * 16 + CH_MULTIPLY: value *= (RIGHT); break;                                                \
    case KIND * 16 + CH_POWER: value = powerOrQuotient(nodes_[step->node], value, (RIGHT)); break;        \
    case KIND * 16 + CH_DIVIDE: value = quotient(*step, value, (RIGHT)); break;                           \
    case KIND * 16 + CH_REMAINDER: value = remainder(*step, value, (RIGHT)); break;

// One step's operator: applies it with RIGHT and goes on to the next step.
#define VELT_FLAT_HANDLERS(K, RIGHT)                                                                          \
    K##_NONE: value = (RIGHT); VELT_NEXT_STEP;                                                                \
    K##_EQ: value = compareNumbers(CMP_EQUAL, value, (RIGHT)); VELT_NEXT_STEP;                               \
    K##_NE: value = compareNumbers(CMP_NOT_EQUAL, value, (RIGHT)); VELT_NEXT_STEP;                           \
    K##_GT: value = compareNumbers(CMP_GREATER, value, (RIGHT)); VELT_NEXT_STEP;                             \
    K##_GE: value = compareNumbers(CMP_GREATER_EQUAL, value, (RIGHT)); VELT_NEXT_STEP;                       \
    K##_LT: value = compareNumbers(CMP_LESS, value, (RIGHT)); VELT_NEXT_STEP;                                \
    K##_LE: value = compareNumbers(CMP_LESS_EQUAL, value, (RIGHT)); VELT_NEXT_STEP;                          \
    K##_ADD: value += (RIGHT); VELT_NEXT_STEP;                                                                \
    K##_SUB: value -= (RIGHT); VELT_NEXT_STEP;                                                                \
    K##_MUL: value *= (RIGHT); VELT_NEXT_STEP;                                                                \
    K##_POW: value = powerOrQuotient(nodes_[step->node], value, (RIGHT)); VELT_NEXT_STEP;                      \
    K##_DIV: value = quotient(*step, value, (RIGHT)); VELT_NEXT_STEP;                                         \
    K##_REM: value = remainder(*step, value, (RIGHT)); VELT_NEXT_STEP;
#define VELT_FLAT_LABELS(K)                                                                                   \
    &&K##_NONE, &&unknown, &&unknown, &&unknown, &&K##_EQ, &&K##_NE, &&K##_GT, &&K##_GE, &&K##_LT, &&K##_LE, \
        &&K##_ADD, &&K##_SUB, &&K##_MUL, &&K##_POW, &&K##_DIV, &&K##_REM

double VELTCompiledRun::runSteps(const VELTNode& n)
{
    // A chain's operands and operators in the order chain() meets them, or
    // the statements of a row (OP_STEPS) in the order they run.  Each step's
    // code jumps straight to the next step's (GCC's labels as values): one
    // jump of its own per operator is far easier for the processor to
    // foresee than one shared switch.
#define VELT_ONE_CODE(LABEL)                                                                                 \
    &&LABEL, &&unknown, &&unknown, &&unknown, &&unknown, &&unknown, &&unknown, &&unknown, &&unknown, &&unknown, \
        &&unknown, &&unknown, &&unknown, &&unknown, &&unknown, &&unknown
    static const void* const kCodes[144] = {
        VELT_FLAT_LABELS(number), VELT_FLAT_LABELS(local),
        VELT_ONE_CODE(save),
        VELT_FLAT_LABELS(join),
        &&unknown, &&unknown, &&unknown, &&unknown, &&unknown, &&unknown, &&unknown, &&unknown,
        &&unknown, &&unknown, &&unknown, &&unknown, &&unknown, &&unknown, &&unknown, &&wholeRemainder,
        VELT_ONE_CODE(store), VELT_ONE_CODE(branch), VELT_ONE_CODE(jump),
        VELT_FLAT_LABELS(variable),
    };
#undef VELT_ONE_CODE
    double value = 0;
    double right = 0;
    double saved[kMaxFlatDepth];
    int depth = 0;
    const VELTStep* step = steps_ + n.a;
    const VELTStep* const end = step + n.b;
#define VELT_NEXT_STEP                        \
    if (++step == end)                        \
        return value;                         \
    goto* kCodes[step->code]
    if (step == end)
        return value;
    goto* kCodes[step->code];
    VELT_FLAT_HANDLERS(number, step->value)
    VELT_FLAT_HANDLERS(local, readsPlain(*step->record) ? step->record->number : localNumber(nodes_[step->node]))
    VELT_FLAT_HANDLERS(variable, variableNumber(nodes_[step->node]))
save:
    saved[depth++] = value;
    VELT_NEXT_STEP;
unknown:
    VELT_NEXT_STEP;
    VELT_FLAT_HANDLERS(joinRight, right)
wholeRemainder:
    value = remainderByWhole(*step, value);
    VELT_NEXT_STEP;
store:
    if (storeInPlace(*step->record, nodes_[step->node].sub, value)) {
        VELT_NEXT_STEP;
    }
    storeStep(*step, value);
    VELT_NEXT_STEP;
branch:
    if (isTrue(value)) {
        VELT_NEXT_STEP;
    }
jump:
    step = steps_ + step->node;
    if (step == end)
        return value;
    goto* kCodes[step->code];
#define VELT_JOIN(OP) join_##OP: right = value; value = saved[--depth]; goto joinRight_##OP;
    VELT_JOIN(NONE) VELT_JOIN(EQ) VELT_JOIN(NE) VELT_JOIN(GT) VELT_JOIN(GE) VELT_JOIN(LT) VELT_JOIN(LE)
    VELT_JOIN(ADD) VELT_JOIN(SUB) VELT_JOIN(MUL) VELT_JOIN(POW) VELT_JOIN(DIV) VELT_JOIN(REM)
#undef VELT_JOIN
#undef VELT_NEXT_STEP
}
#undef VELT_FLAT_HANDLERS
#undef VELT_FLAT_LABELS

double VELTCompiledRun::localOpNumber(const VELTNode& n)
{
    const VELTStep* step = steps_ + n.a;
    const CVELTVariable* found = step->record;
    double value = readsPlain(*found) ? found->number : localNumber(nodes_[step->node]);
    ++step;
    switch (step->code) {
        VELT_FLAT_OPERATORS(STEP_NUMBER, step->value)
    case STEP_WHOLE_REMAINDER * 16 + CH_REMAINDER: return remainderByWhole(*step, value);
    default: break;
    }
    return value;
}
#undef VELT_FLAT_OPERATORS

double VELTCompiledRun::remainder(const VELTStep& step, double value, double right)
{
    double result;
    if (!remainderOf(value, right, result))
        refuse(nodes_[step.node], 4128, "除数为0。");
    return result;
}

// ** and / (kept out of chain, whose common operators need fewer registers).
double VELTCompiledRun::powerOrQuotient(const VELTNode& operand, double value, double right)
{
    if (operand.sub == CH_POWER) {
        if (value <= 0)
            refuse(operand, 4136, "次方运算的底数必须大于0。");
        return std::pow(value, right);
    }
    if (std::fabs(right) < kTolerance)
        refuse(operand, 4128, "除数为0。");
    return value / right;
}

// 且, 或 and 属于 joining `operand` to the value before it.
double VELTCompiledRun::chainLogic(int32_t n, double value)
{
    const VELTNode& operand = nodes_[n];
    if (operand.sub == CH_MEMBER_OF) {
        VELTCollection scratch;
        const VELTCollection& collection = collectionInPlace(n, scratch);
        return collection.count(value) ? 1 : 0;
    }
    bool isAnd = operand.sub == CH_AND;
    if (isAnd != isTrue(value)) {
        // 且 after a false value, 或 after a true one: the right side is only checked.
        check(n);
        return isAnd ? 0 : 1;
    }
    return isTrue(number(n)) ? 1 : 0;
}

double VELTCompiledRun::constant(const VELTNode& n)
{
    // constant := "@" identifier
    const std::string& name = tokens_[n.at].text;
    auto found = constantValues.find(name);
    if (found == constantValues.end()) {
        sync(n);
        p_.error(4126, "常量 @%s 不存在。\n", name.c_str());
    }
    int32_t& count = constantCounts[name];
    if (count > 1) {
        logWarning("警告：%s 脚本中常量 @%s 在游戏中有%d种定义，为避免歧义不推荐使用。当前脚本中值为 %g，请自行检查是否正确。\n",
                 p_.scriptPath.c_str(), name.c_str(), count, found->second);
        count = -count;
    }
    return found->second;
}

// ---------------------------------------------------------------- strings, collections, structures

void VELTCompiledRun::appendString(int32_t n, std::string& out)
{
    const VELTNode& e = nodes_[n];
    switch (e.op) {
    case OP_STRING: out += tokens_[e.at].text; return;
    case OP_STRING_VAR: {
        CVELTVariable* found = reference(e.a);
        if (!found) {
            sync(e);
            p_.error(4127, "变量 ~%s 在使用前未被初始化。", baseName(e.a).c_str());
        }
        if (found->type == VELT_STRING && !found->accessor && !found->bound) {
            out += found->string;
            return;
        }
        sync(e);
        out += p_.getString(*found);
        return;
    }
    case OP_CALL_STRING: {
        CVELTVariable result = callOf(e, VELT_STRING, "字符串");
        out += p_.getString(result);
        return;
    }
    case OP_CONCAT:
        for (int32_t term = e.a; term >= 0; term = nodes_[term].next)
            appendString(term, out);
        return;
    default: return;
    }
}

VELTCollection VELTCompiledRun::collection(int32_t n)
{
    const VELTNode& e = nodes_[n];
    switch (e.op) {
    case OP_COLLECTION_VAR: {
        CVELTVariable* found = reference(e.a);
        sync(e);
        if (!found)
            p_.error(4127, "变量 &%s 在使用前未被初始化。", baseName(e.a).c_str());
        return p_.getCollection(*found);
    }
    case OP_COLLECTION_LIT: {
        VELTCollection value;
        for (int32_t entry = e.a; entry >= 0; entry = nodes_[entry].next) {
            const VELTNode& pair = nodes_[entry];
            double key = number(pair.a);
            double item = pair.b >= 0 ? number(pair.b) : 0;
            value[key] = item;
        }
        return value;
    }
    case OP_CALL_COLLECTION: {
        CVELTVariable result = callOf(e, VELT_COLLECTION, "集合类型");
        return p_.getCollection(result);
    }
    case OP_SET_CHAIN: {
        VELTCollection value = collection(e.a);
        for (int32_t term = nodes_[e.a].next; term >= 0; term = nodes_[term].next) {
            VELTCollection right = collection(term);
            switch (nodes_[term].sub) {
            case CH_UNION:
                for (const auto& [key, item] : right)
                    value[key] = item;
                break;
            case CH_DIFFERENCE: value = subtractCollections(value, right); break;
            default: value = intersectCollections(value, right); break;
            }
        }
        return value;
    }
    default: return VELTCollection();
    }
}

const VELTCollection& VELTCompiledRun::collectionInPlace(int32_t n, VELTCollection& scratch)
{
    const VELTNode& e = nodes_[n];
    if (e.op != OP_IN_PLACE) {
        scratch = collection(n);
        return scratch;
    }
    CVELTVariable* found = reference(e.a);
    sync(e);
    if (!found)
        p_.error(4127, "变量 &%s 在使用前未被初始化。", baseName(e.a).c_str());
    if (const VELTCollection* place = p_.collectionPlace(*found))
        return *place;
    scratch = p_.getCollection(*found);
    return scratch;
}

VELTVarTable VELTCompiledRun::structure(const VELTNode& n)
{
    // structure-expr := "?" script-name "(" argument-list ")"
    const std::string& name = names_[n.b];
    auto function = structFunctionMap.find(name);
    if (function == structFunctionMap.end()) {
        sync(n.c, n.depth());
        p_.error(4123, "函数 %s 返回值类型不是结构体。只有部分系统函数能返回结构体。", name.c_str());
    }
    VELTStructFunction code = function->second;
    CVELTParser::CallFrame frame(p_);
    arguments(n.a, frame.arguments);
    sync(n);
    return p_.callStructFunction(code, frame.arguments);
}

// ---------------------------------------------------------------- calls


CVELTVariable VELTCompiledRun::call(const VELTNode& n)
{
    if (n.op == OP_SIZE) {
        // ?大小(#x): the number of members of a structure
        const std::string& name = tokens_[n.b].text;
        sync(n);
        CVELTVariable* found = findVariable(p_, name);
        if (!found)
            p_.error(4127, "变量 #%s 不存在。", name.c_str());
        if (found->type != VELT_STRUCT)
            p_.error(4110, "变量 %s 不是结构型变量。", found->name.c_str());
        return CVELTVariable::makeNumber("结果", found->members ? double(found->members->size()) : 0);
    }
    CVELTParser::CallFrame frame(p_);
    arguments(n.a, frame.arguments);
    const VELTToken& nameToken = tokens_[n.c];
    const std::string& name = callName(n);
    sync(n);
    VELTCallCache& target = p_.callTarget(nameToken, name);
    return p_.invokeCall(target, nameToken, name, frame.arguments);
}

bool VELTCompiledRun::callForNumber(const VELTNode& n, double& value, VELTResultPlace& result)
{
    CVELTParser::CallFrame frame(p_);
    arguments(n.a, frame.arguments);
    const VELTToken& nameToken = tokens_[n.c];
    const std::string& name = callName(n);
    sync(n);
    VELTCallCache& target = p_.callTarget(nameToken, name);
    return p_.invokeCallForNumber(target, nameToken, name, frame.arguments, value, result);
}

bool VELTCompiledRun::callWithNumbers(const VELTNode& n, double& value, VELTResultPlace& result)
{
    // The arguments are plain numbers: a script takes them straight into its
    // records; a system function gets them as its argument list.
    double values[kMaxNumberArguments];
    size_t count = 0;
    for (int32_t a = n.a; a >= 0; a = nodes_[a].next)
        values[count++] = inlineNumber(nodes_[a].a);
    const VELTToken& nameToken = tokens_[n.c];
    sync(n);
    // What the name was found to be, kept on its token (callTarget finds it
    // again only when names may resolve anew).
    VELTCallCache* known = nameToken.call.get();
    VELTCallCache& target =
        known && known->generation == scriptGeneration ? *known : p_.callTarget(nameToken, callName(n));
    if (!target.system) {
        // A script run compiled before: straight onto its records.
        CVELTParser* callee = target.parser;
        if (callee && !callee->running && callee->runsCompiled())
            return runScriptForNumber(*callee, values, count, value, result);
        return p_.invokeScriptForNumber(target, nameToken, VELTParameters(values, count), value, result);
    }
    return p_.invokeSystemForNumber(target, callName(n), values, count, value, result);
}

void VELTCompiledRun::arguments(int32_t head, VELTArgumentList& list)
{
    for (int32_t a = head; a >= 0; a = nodes_[a].next)
        argument(nodes_[a], list);
}

void VELTCompiledRun::argument(const VELTNode& n, VELTArgumentList& list)
{
    switch (n.op) {
    case OP_ARG_NUMBER: {
        double value = number(n.a);
        CVELTVariable& slot = list.add(VELT_NUMBER);
        slot.number = value;
        return;
    }
    case OP_ARG_STRING: {
        std::string value;
        appendString(n.a, value);
        list.add(VELT_STRING).string = std::move(value);
        return;
    }
    case OP_ARG_COLLECTION: {
        VELTCollection value = collection(n.a);
        list.add(VELT_COLLECTION).collection = std::move(value);
        return;
    }
    default: { // OP_ARG_CALL
        const std::string& name = tokens_[n.c].text;
        if (structFunctionMap.count(name)) {
            sync(n.c, n.depth());
            p_.error(4131, "函数 %s 的返回值为结构体，但不能用结构体变量作为函数参数。", name.c_str());
        }
        const VELTNode& c = nodes_[n.a];
        CVELTVariable result = call(c);
        if (result.type == VELT_STRUCT) {
            sync(n);
            p_.error(4131, "函数 %s 的返回值为结构体，但不能用结构体变量作为函数参数。", callName(c).c_str());
        }
        CVELTVariable& slot = list.add(result.type);
        result.name.swap(slot.name); // the argument keeps its name
        slot = std::move(result);
        return;
    }
    }
}

// ---------------------------------------------------------------- statements

int VELTCompiledRun::exec(int32_t n)
{
    if (n < 0)
        return FLOW_NORMAL; // an empty statement
    const VELTNode& s = nodes_[n];
    switch (s.op) {
    case OP_BLOCK:
    case OP_ASSIGN_LIST: return statements(s.a);
    case OP_STEPS: runSteps(s); return FLOW_NORMAL;
    case OP_ASSIGN_NUMBER: assignNumber(s); return FLOW_NORMAL;
    case OP_ASSIGN_STRING: assignString(s); return FLOW_NORMAL;
    case OP_ASSIGN_COLLECTION: assignCollection(s); return FLOW_NORMAL;
    case OP_ASSIGN_STRUCT: assignStructure(s); return FLOW_NORMAL;
    case OP_CALL_STATEMENT: call(nodes_[s.a]); return FLOW_NORMAL;
    case OP_IF: return ifStatement(s);
    case OP_WHILE: return whileStatement(s);
    case OP_FOR_EACH: return forEach(s);
    case OP_DISPLAY: display(s); return FLOW_NORMAL;
    case OP_END: signalAt_ = s.at; return FLOW_END;
    case OP_NEXT_PASS: signalAt_ = s.at; return FLOW_NEXT_PASS;
    case OP_LEAVE_LOOP: signalAt_ = s.at; return FLOW_LEAVE_LOOP;
    default: return FLOW_NORMAL;
    }
}

void VELTCompiledRun::assignNumber(const VELTNode& n)
{
    // number-assignment := "$" variable-ref [ op ] "<--" numeric-expr
    CVELTVariable* target = targetOf(n.a);
    storeNumber(n, target, inlineNumber(n.b));
}

void VELTCompiledRun::storeNumber(const VELTNode& n, CVELTVariable* target, double value)
{
    if (__builtin_expect(!target, 0) && n.sub == W_NONE)
        target = &declare(n.a, VELT_NUMBER, n);
    if (target && storeInPlace(*target, n.sub, value))
        return;
    assignNumberTo(n, target, value);
}

void VELTCompiledRun::assignNumberTo(const VELTNode& n, CVELTVariable* target, double value)
{
    if (!target) {
        if (n.sub != W_NONE) {
            sync(n);
            p_.error(4127, "变量 %s 未定义。", baseName(n.a).c_str());
        }
        target = &declare(n.a, VELT_NUMBER, n);
    }
    if (n.sub != W_NONE) {
        double current = readNumber(*target, n);
        switch (n.sub) {
        case W_PLUS: value = current + value; break;
        case W_MINUS: value = current - value; break;
        case W_STAR: value = current * value; break;
        case W_SLASH:
            if (std::fabs(value) < kTolerance) {
                sync(n);
                p_.error(4128, "除数为0。");
            }
            value = current / value;
            break;
        default: {
            double divisor = std::trunc(value);
            if (divisor == 0) {
                sync(n);
                p_.error(4128, "除数为0。");
            }
            value = wholeRemainder(std::trunc(current), divisor);
            break;
        }
        }
    }
    if (value < kLowestQuietNumber)
        logWarning("%s ca\n", p_.scriptPath.c_str());
    if (storesPlain(*target)) {
        target->number = value;
        return;
    }
    sync(n);
    p_.setNumber(*target, value);
}

void VELTCompiledRun::assignString(const VELTNode& n)
{
    // string-assignment := "~" variable-ref [ "+" ] "<--" string-expr
    CVELTVariable* target = targetOf(n.a);
    bool append = n.sub != 0;
    const VELTNode& source = nodes_[n.b];
    auto plain = [](const CVELTVariable& v) {
        return v.type == VELT_STRING && !v.bound && !v.accessor && !v.readOnly;
    };
    if (source.op == OP_STRING && target && plain(*target)) {
        // A literal has nothing to evaluate: straight into the variable.
        const std::string& text = tokens_[source.at].text;
        if (append)
            target->string += text;
        else
            target->string = text;
        return;
    }
    std::string value;
    appendString(n.b, value);
    if (!target) {
        if (append) {
            sync(n);
            p_.error(4127, "变量 %s 未定义。", baseName(n.a).c_str());
        }
        target = &declare(n.a, VELT_STRING, n);
    }
    if (plain(*target)) {
        if (append)
            target->string += value;
        else
            target->string = std::move(value);
        return;
    }
    sync(n);
    if (append)
        value = p_.getString(*target) + value;
    p_.setString(*target, value);
}

void VELTCompiledRun::assignCollection(const VELTNode& n)
{
    // collection-assignment := "&" variable-ref [ "+" | "-" | "*" ] "<--" collection-expr
    CVELTVariable* target = targetOf(n.a);
    if (n.sub == W_PLUS && target && target->type == VELT_COLLECTION && !target->readOnly && !target->accessor) {
        const VELTNode& literal = nodes_[n.b];
        if (literal.op == OP_COLLECTION_LIT && literal.a >= 0 && nodes_[literal.a].next < 0) {
            // One entry, the common case, as addLiteral adds it.
            const VELTNode& pair = nodes_[literal.a];
            double key = inlineNumber(pair.a);
            double item = pair.b >= 0 ? inlineNumber(pair.b) : 0;
            VELTCollection& current = target->bound ? *p_.collectionPlace(*target) : target->collection;
            current[key] = item;
            return;
        }
        if (addLiteral(*target, literal))
            return;
    }
    VELTCollection value = collection(n.b);
    if (!target)
        target = &declare(n.a, VELT_COLLECTION, n);
    sync(n);
    p_.storeCollection(*target, n.sub, std::move(value));
}

bool VELTCompiledRun::addLiteral(CVELTVariable& target, const VELTNode& literal)
{
    // A few entries added to a collection in place: evaluated first, so that
    // an error leaves the collection as it was, then set in their order.
    constexpr int kFew = 8;
    if (literal.op != OP_COLLECTION_LIT)
        return false;
    VELTCollection::Entry entries[kFew];
    int count = 0;
    for (int32_t entry = literal.a; entry >= 0; entry = nodes_[entry].next)
        if (++count > kFew)
            return false;
    count = 0;
    for (int32_t entry = literal.a; entry >= 0; entry = nodes_[entry].next) {
        const VELTNode& pair = nodes_[entry];
        entries[count].first = number(pair.a);
        entries[count].second = pair.b >= 0 ? number(pair.b) : 0;
        ++count;
    }
    VELTCollection& current = *p_.collectionPlace(target);
    for (int i = 0; i < count; ++i)
        current[entries[i].first] = entries[i].second;
    return true;
}

void VELTCompiledRun::assignStructure(const VELTNode& n)
{
    // structure-assignment := "#" variable-ref "<--" structure-expr
    CVELTVariable* target = targetOf(n.a);
    VELTVarTable members = structure(nodes_[n.b]);
    if (!target)
        target = &declare(n.a, VELT_STRUCT, n);
    sync(n);
    if (target->type != VELT_STRUCT)
        p_.error(4110, "变量 %s 不是结构型变量。", target->name.c_str());
    if (target->readOnly)
        p_.error(4111, "变量 %s 只读，不可修改。", target->name.c_str());
    target->members = std::make_shared<VELTVarTable>(std::move(members));
}

int VELTCompiledRun::ifStatement(const VELTNode& n)
{
    // if := 如果 numeric-expr 那么 block-or-statement [ 否则 block-or-statement ]
    if (isTrue(inlineNumber(n.a))) {
        if (int flow = statement(n.b))
            return flow;
        if (n.c >= 0)
            check(n.c);
        return FLOW_NORMAL;
    }
    check(n.b);
    return n.c >= 0 ? statement(n.c) : FLOW_NORMAL;
}

int VELTCompiledRun::whileStatement(const VELTNode& n)
{
    // while := 每当 numeric-expr 的时候 block-or-statement
    // The block runs in every pass, also in the one whose condition is 0.
    for (;;) {
        if (scriptCallouts.loopPass)
            scriptCallouts.loopPass();
        bool last = endsLoop(number(n.a));
        if (int flow = loopBody(n.b))
            return flow;
        if (last)
            return FLOW_NORMAL;
    }
}

CVELTVariable* VELTCompiledRun::loopVariable(int32_t slotIndex, const VELTNode& names)
{
    CVELTVariable* found = variable(slots_[slotIndex]);
    if (!found)
        return &declare(plainReference(slotIndex), VELT_NUMBER, names);
    if (found->type != VELT_NUMBER) {
        sync(names);
        p_.error(4110, "变量 %s 已经定义且不是数值型变量。", slots_[slotIndex].name->c_str());
    }
    return found;
}

int VELTCompiledRun::forEach(const VELTNode& n)
{
    // for-each := 对每一个 range 之中的 loop-variable [ ":" loop-variable ] block-or-statement
    const VELTNode& names = nodes_[n.c];
    bool numeric = n.sub != 0;
    double from = 0, to = 0, step = 0;
    VELTCollection entries;
    if (numeric) {
        const VELTNode& range = nodes_[n.a];
        from = number(range.a);
        to = number(range.b);
        step = range.c >= 0 ? number(range.c) : to >= from ? 1 : -1;
        if (std::fabs(step) < kTolerance) {
            sync(range);
            p_.error(4130, "循环的步长不可为0。");
        }
    } else {
        entries = collection(n.a);
    }
    if (names.b >= 0 && std::fabs(step) >= kTolerance) {
        sync(names.c, names.depth());
        p_.error(4132, "数值循环不可以使用 $变量:$变量 作为循环量。");
    }
    CVELTVariable* key = loopVariable(names.a, names);
    CVELTVariable* value = names.b >= 0 ? loopVariable(names.b, names) : nullptr;
    bool afterBlock = false; // the last pass ran the block to its end
    int32_t passAt = names.at; // where the reader stands when a pass begins

    // The body's statements, found once: the statements of its block, or itself.
    const bool block = n.b >= 0 && nodes_[n.b].op == OP_BLOCK;
    const int32_t first = block ? nodes_[n.b].a : n.b;

    // One pass: FLOW_NORMAL to go on, FLOW_LEAVE_LOOP to stop, FLOW_END to end the script.
    auto pass = [&](double keyValue, double entryValue) __attribute__((always_inline)) {
        if (scriptCallouts.loopPass)
            scriptCallouts.loopPass();
        auto store = [&](CVELTVariable& target, double v) {
            if (storesPlain(target)) {
                target.number = v;
            } else {
                sync(passAt, names.depth());
                p_.setNumber(target, v);
            }
        };
        store(*key, keyValue);
        if (value)
            store(*value, entryValue);
        afterBlock = false;
        int flow;
        try {
            flow = block ? statements(first) : statement(first);
        } catch (ZYR_Exception& signal) {
            if (signal.errorNumber() == ERR_LOOP_CONTINUE) {
                passAt = p_.index_;
                return int(FLOW_NORMAL);
            }
            if (signal.errorNumber() == ERR_LOOP_BREAK)
                return int(FLOW_LEAVE_LOOP);
            throw;
        }
        switch (flow) {
        case FLOW_NORMAL:
            afterBlock = true;
            passAt = n.at;
            return int(FLOW_NORMAL);
        case FLOW_NEXT_PASS:
            passAt = signalAt_;
            return int(FLOW_NORMAL);
        default: return flow;
        }
    };

    int flow = FLOW_NORMAL;
    if (!numeric) {
        for (const auto& [k, v] : entries)
            if ((flow = pass(k, v)) != FLOW_NORMAL)
                break;
    } else if (step > 0) {
        for (double counter = from; counter <= to; counter += step)
            if ((flow = pass(counter, 0)) != FLOW_NORMAL)
                break;
    } else {
        for (double counter = from; counter >= to; counter += step)
            if ((flow = pass(counter, 0)) != FLOW_NORMAL)
                break;
    }
    if (flow == FLOW_END)
        return flow;
    if (!afterBlock)
        check(n.b); // the reader reads the block once more to stand after it
    return FLOW_NORMAL;
}

void VELTCompiledRun::display(const VELTNode& n)
{
    // display := ( 显示 | 显示并换行 ) display-list
    for (int32_t item = n.a; item >= 0; item = nodes_[item].next)
        print(nodes_[item]);
    if (n.sub)
        writeLog("\n");
}

void VELTCompiledRun::print(const VELTNode& n)
{
    switch (n.op) {
    case OP_PRINT_NUMBER: {
        double value = number(n.a);
        writeLog("%g ", value);
        return;
    }
    case OP_PRINT_STRING: {
        std::string text;
        appendString(n.a, text);
        writeLog("%s ", text.c_str());
        return;
    }
    case OP_PRINT_COLLECTION: {
        VELTCollection value = collection(n.a);
        p_.printCollection(value);
        return;
    }
    case OP_PRINT_VARIABLE: {
        if (CVELTVariable* found = reference(n.a)) {
            sync(n);
            p_.printValue(*found);
        }
        return;
    }
    default: { // OP_PRINT_CALL
        const VELTNode& c = nodes_[n.a];
        auto function = structFunctionMap.find(callName(c));
        if (function == structFunctionMap.end()) {
            CVELTVariable result = call(c);
            sync(n);
            p_.printValue(result);
            return;
        }
        // A struct function's item: its arguments are one level less deep
        // than a call's.
        VELTStructFunction code = function->second;
        VELTArgumentList list;
        --adjust_;
        arguments(c.a, list);
        ++adjust_;
        sync(c.at, c.depth() - 1);
        VELTVarTable members = p_.callStructFunction(code, list);
        p_.printStruct(members);
        return;
    }
    }
}

// ---------------------------------------------------------------- checked text

void VELTCompiledRun::checkNode(const VELTNode& e)
{
    switch (e.op) {
    case OP_CONSTANT: constant(e); return;
    case OP_CALL: {
        checkList(e.a);
        sync(e);
        p_.callTarget(tokens_[e.c], callName(e)); // 4101 for a name that is nothing
        return;
    }
    case OP_STRUCT_CALL:
        if (!structFunctionMap.count(names_[e.b])) {
            sync(e.c, e.depth());
            p_.error(4123, "函数 %s 返回值类型不是结构体。只有部分系统函数能返回结构体。", names_[e.b].c_str());
        }
        checkList(e.a);
        return;
    case OP_ARG_CALL: {
        const std::string& name = tokens_[e.c].text;
        if (structFunctionMap.count(name)) {
            sync(e.c, e.depth());
            p_.error(4131, "函数 %s 的返回值为结构体，但不能用结构体变量作为函数参数。", name.c_str());
        }
        check(e.a);
        return;
    }
    case OP_PRINT_CALL: {
        const VELTNode& c = nodes_[e.a];
        if (structFunctionMap.count(callName(c)))
            checkList(c.a);
        else
            check(e.a);
        return;
    }
    case OP_FLAT:
    case OP_LOCAL_OP_NUMBER:
    case OP_STEPS: return; // numbers only: nothing to check
    case OP_CHAIN:
    case OP_CONCAT:
    case OP_SET_CHAIN:
    case OP_BLOCK:
    case OP_ASSIGN_LIST:
    case OP_DISPLAY:
    case OP_COLLECTION_LIT: checkList(e.a); return;
    case OP_FOR_EACH: // the loop variables hold nothing to check
        check(e.a);
        check(e.b);
        return;
    case OP_NOT:
    case OP_SIGN: check(e.a); return;
    case OP_IF:
    case OP_RANGE:
        check(e.a);
        check(e.b);
        check(e.c);
        return;
    default:
        // Children in the order of their tokens: a and b where they are
        // nodes (a reference holds nothing to check).
        check(e.a);
        check(e.b);
        return;
    }
}

// ---------------------------------------------------------------- entry points

namespace {

// Turns a signal that leaves a compiled statement into the reader's exception.
[[noreturn]] void raiseSignal(int flow)
{
    if (flow == FLOW_NEXT_PASS)
        throw ZYR_Exception(ERR_LOOP_CONTINUE, "%s", "");
    if (flow == FLOW_LEAVE_LOOP)
        throw ZYR_Exception(ERR_LOOP_BREAK, "%s", "");
    throwScriptEnd();
}

} // namespace

VELTCompiledCode& CVELTParser::compiledCode()
{
    if (!compiled_)
        compiled_ = std::make_unique<VELTCompiledCode>();
    return *compiled_;
}

bool CVELTParser::runCompiledStatement()
{
    VELTCompiledCode& code = compiledCode();
    if (code.statementAt.empty())
        code.statementAt.assign(tokens_.size(), STATEMENT_UNTRIED);
    int32_t& state = code.statementAt[size_t(index_)];
    if (state == STATEMENT_UNTRIED)
        state = compileStatement(*this, code, index_);
    if (state < 0)
        return false;
    VELTCompiledStatement statement = code.statements[size_t(state)];
    if (scriptNesting + statement.maxDepth > kMaxScriptNesting)
        return false; // the reader reports the level that is too deep
    VELTCompiledRun run(*this, code);
    int flow = run.exec(statement.root);
    if (flow != FLOW_NORMAL) {
        run.sync(run.signalAt(), 0);
        raiseSignal(flow);
    }
    index_ = statement.end;
    token_ = &tokens_[size_t(index_)];
    return true;
}

bool CVELTParser::runsCompiled() const
{
    return scriptCompiledRuns && compiled_ && compiled_->script >= 0 &&
           scriptNesting + compiled_->scriptDepth <= kMaxScriptNesting;
}

void CVELTParser::runScriptBody()
{
    nextToken();
    if (!checkOnly && scriptCompiledRuns) {
        VELTCompiledCode& code = compiledCode();
        if (code.script == STATEMENT_UNTRIED)
            compileScript(*this, code);
        if (code.script >= 0 && scriptNesting + code.scriptDepth <= kMaxScriptNesting) {
            runCompiledScript();
            return;
        }
    }
    parseScript();
}

inline bool VELTCompiledRun::runScript(CVELTParser& parser, double* formulaValue)
{
    VELTCompiledCode& code = *parser.compiled_;
    VELTCompiledRun run(parser, code);
    int flow;
    bool formulaTaken = false;
    if (formulaValue && code.formula >= 0) {
        flow = run.statementsBefore(run.nodes_[code.script].a, code.formula);
        if (flow == FLOW_NORMAL)
            formulaTaken = run.formula(run.nodes_[code.formula], *formulaValue);
    } else {
        flow = run.loopBody(code.script); // the script's statements, without a call for its block
    }
    if (flow == FLOW_NEXT_PASS || flow == FLOW_LEAVE_LOOP) {
        run.sync(run.signalAt(), 0);
        raiseSignal(flow);
    }
    // The end of the text, or 结束: the run ends normally either way.
    if (flow == FLOW_NORMAL) {
        parser.index_ = code.scriptEnd;
        parser.token_ = &parser.tokens_[size_t(parser.index_)];
    } else {
        run.sync(run.signalAt(), 0);
    }
    return formulaTaken;
}

void CVELTParser::runCompiledScript()
{
    VELTCompiledRun::runScript(*this);
}

inline bool VELTCompiledRun::runScriptForNumber(CVELTParser& parser, const double* arguments, size_t count,
                                                double& number, VELTResultPlace& result)
{
    // The steps of runToEnd (script_runner.cpp), the script's body run
    // compiled straight away.
    ++parser.runCount;
    parser.startRunTable(arguments, count);
    bool errorMark = false;
    bool formulaTaken = false; // the number is the result; 结果 was not declared
    {
        ScriptRunGuard guard(parser);
        parser.checkOnly = false;
        try {
            // Not put on its first token: the compiled run puts the parser
            // where the reader would stand before anything can report a place,
            // and on the text's end when it ends.
            formulaTaken = runScript(parser, &number);
        } catch (ZYR_Exception& signal) {
            errorMark = endedBySignal(parser, signal);
        }
    }
    if (formulaTaken) {
        parser.clearRunTable();
        return true;
    }
    return numberResult(parser, errorMark, number, result);
}

double VELTCompiledRun::callNumber(const VELTNode& e)
{
    const VELTNode& c = nodes_[e.a];
    if (c.op != OP_CALL)
        return sizeNumber(e, c);
    // Made only when the result is not a plain number.
    VELTResultPlace result;
    double value;
    if (c.sub ? callWithNumbers(c, value, result) : callForNumber(c, value, result))
        return value;
    return resultNumber(e, c, *result);
}
