// The parser core: token handling, the one place that formats script errors,
// variable look-up by scope and the typed getters and setters.
#include "script/velt_parser.h"

#include "base/log.h"
#include "base/zyr_exception.h"
#include "script/velt_builtins.h"
#include "script/velt_compiled.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

namespace {

constexpr int kErrorTextSize = 1000;

// The current token before the first nextToken: rewind points token_ here, so code that looks at
// the token finds an end of text and not a null pointer.
const VELTToken kNoToken{TOKEN_END, W_NONE, 0, 0, 0, ""};

// Looks at the text alone and not at the token's kind, so a string literal with the content 如果
// gets K_IF just like the keyword. Code that must tell the two apart has to test the kind as well.
// A text that is not in the table gives W_NONE.
VELTWord wordOf(const char* text)
{
    static const std::unordered_map<std::string, VELTWord> words = {
        {"#", W_HASH}, {"$", W_DOLLAR}, {"&", W_AMP}, {"(", W_LPAREN}, {")", W_RPAREN},
        {",", W_COMMA}, {".", W_DOT}, {":", W_COLON}, {"?", W_QUESTION}, {"@", W_AT},
        {"[", W_LBRACKET}, {"]", W_RBRACKET}, {"{", W_LBRACE}, {"}", W_RBRACE}, {"~", W_TILDE},
        {"+", W_PLUS}, {"-", W_MINUS}, {"*", W_STAR}, {"/", W_SLASH}, {"%", W_PERCENT},
        {"**", W_POWER}, {"+.", W_UNION}, {"-.", W_DIFFERENCE}, {"*.", W_INTERSECTION},
        {"=", W_EQUAL}, {"!", W_NOT}, {"!=", W_NOT_EQUAL}, {">", W_GREATER}, {">=", W_GREATER_EQUAL},
        {"<", W_LESS}, {"<=", W_LESS_EQUAL}, {"<--", W_ASSIGN},
        {"如果", K_IF}, {"那么", K_THEN}, {"否则", K_ELSE}, {"每当", K_WHILE}, {"的时候", K_WHEN},
        {"对每一个", K_FOR_EACH}, {"之中的", K_IN}, {"从", K_FROM}, {"到", K_TO}, {"步长", K_STEP},
        {"显示", K_DISPLAY}, {"显示并换行", K_DISPLAY_LINE}, {"结束", K_END},
        {"重新循环", K_NEXT_PASS}, {"结束循环", K_LEAVE_LOOP}, {"以及", K_ALSO}, {"且", K_AND},
        {"或", K_OR}, {"属于", K_MEMBER_OF}, {"大小", K_SIZE},
    };
    auto found = words.find(text);
    return found == words.end() ? W_NONE : found->second;
}

// Formats into a buffer of kErrorTextSize bytes, cut at a GBK character boundary.
void formatText(char* out, const char* format, va_list args)
{
    int length = vsnprintf(out, kErrorTextSize, format, args);
    if (length < kErrorTextSize)
        return;
    // Walks from the start, because looking back from the cut cannot tell a trail byte from a lead
    // byte. With 999 bytes of two-byte characters, end stops at 998 and the half character is
    // dropped.
    int end = 0;
    while (end < kErrorTextSize - 1) {
        int step = (unsigned char)out[end] >= 0x80 ? 2 : 1;
        if (end + step > kErrorTextSize - 1)
            break;
        end += step;
    }
    out[end] = '\0';
}

int64_t toInteger(double value)
{
    double rounded = roundHalfAway(value);
    // Written as a negated range so that NaN fails it too and gives INT64_MIN. The bound lies just
    // below 2^63, about 9.223e18, which keeps the cast defined; larger values stick to the nearest
    // limit.
    if (!(rounded > -9.2e18 && rounded < 9.2e18))
        return rounded > 0 ? INT64_MAX : INT64_MIN;
    return int64_t(rounded);
}

// Number of bytes of `text` that fit in `limit` bytes without splitting a GBK character.
size_t gbkPrefix(const std::string& text, size_t limit)
{
    size_t end = 0;
    while (end < text.size()) {
        size_t step = (unsigned char)text[end] >= 0x80 ? 2 : 1;
        if (end + step > limit)
            break;
        end += step;
    }
    return std::min(end, text.size());
}

} // namespace

// ---------------------------------------------------------------- errors

const char* scriptErrorText(int code)
{
    // 4107 to 4109 are the lexer's error codes, which raiseLexerError passes on unchanged. A code
    // without a line here needs the overloads that take a format to say more than the default
    // text.
    switch (code) {
    case 4096: return "未知语法错误。";
    case 4107: return "一行超出最大长度。";
    case 4108: return "行连接符'之后要接回车。";
    case 4109: return "不完整的字符串。";
    case 4114: return "需要赋值语句。";
    case 4125: return "需要回车。";
    default: return "未知错误。";
    }
}

// The exception carries ERR_SCRIPT whatever `code` is; the code itself shows only in the text. The
// overload with a format throws with `code` as the exception's own code, so a catcher sees the two
// differently.
void throwScriptError(int code)
{
    if (code == 0)
        code = ERR_SCRIPT;
    throw ZYR_Exception(ERR_SCRIPT, "错误(#%d)：%s", code, scriptErrorText(code));
}

void throwScriptError(int code, const char* format, ...)
{
    if (code == 0)
        code = ERR_SCRIPT;
    char text[kErrorTextSize];
    va_list args;
    va_start(args, format);
    formatText(text, format, args);
    va_end(args);
    throw ZYR_Exception(code, "错误(#%d)：%s\n", code, text);
}

void throwScriptEnd()
{
    throw ZYR_Exception(ERR_SCRIPT_END, "%s", "");
}

void CVELTParser::logError(int code, const char* text) const
{
    ::logError("语法错误(#%d)：脚本 %s.velt 行%d 列%d：%s\n", code, scriptPath.c_str(), line(), column(), text);
}

// Never returns, and callers rely on that: the getters and setters would otherwise run on with a
// variable of the wrong type. The reason goes to the log, while the exception carries the code and
// the place but not the reason.
void CVELTParser::error(int code)
{
    if (code == 0)
        code = ERR_SCRIPT;
    logError(code, scriptErrorText(code));
    throw ZYR_Exception(ERR_SCRIPT, "语法错误(#%d)：脚本 %s.velt 行%d 列%d。", code, scriptPath.c_str(), line(),
                        column());
}

void CVELTParser::error(int code, const char* format, ...)
{
    if (code == 0)
        code = ERR_SCRIPT;
    char text[kErrorTextSize];
    va_list args;
    va_start(args, format);
    formatText(text, format, args);
    va_end(args);
    logError(code, text);
    throw ZYR_Exception(ERR_SCRIPT, "语法错误(#%d)：脚本 %s.velt 行%d 列%d。", code, scriptPath.c_str(), line(),
                        column());
}

// One count for the whole program and not one per parser, so the depth of a script called from
// another adds to that of its caller.
int32_t scriptNesting = 0;

void CVELTParser::refuseNesting()
{
    --scriptNesting; // the level that went past the limit is not entered
    error(4096, "嵌套超过%d层（括号、运算符、下标、集合、语句块或脚本调用），脚本可能有误。", kMaxScriptNesting);
}

void CVELTParser::reportExpected(int code, int expectedKind, const char* expectedText)
{
    raiseExpected(code, expectedText ? expectedText : tokenKindName(expectedKind));
}

void CVELTParser::raiseExpected(int code, const char* expected)
{
    ::logError("语法错误(#%d)：脚本 %s.velt 行%d 列%d：需要 %s ，但找到了 %s。\n", code, scriptPath.c_str(), line(),
             column(), expected, tokenText().c_str());
    throw ZYR_Exception(ERR_SCRIPT, "语法错误(#%d)：脚本 %s.velt 行%d 列%d。", code, scriptPath.c_str(), line(),
                        column());
}

// ---------------------------------------------------------------- life cycle

CVELTParser::CVELTParser() { reset(); }

CVELTParser::~CVELTParser() = default;

void CVELTParser::reset()
{
    runScriptSetUpOnce();
    // scanText reads through lexer_, so the lexer has to exist first. Its text is empty, yet
    // scanText still leaves end tokens in tokens_, so the parser has something to stand on without
    // a loaded script.
    lexer_ = std::make_unique<CVELTLexer>();
    scanText();
    checkOnly = false;
    // A new text: the records of the old one go, and with them every place
    // found for a name.
    runTable.clear();
    // runRecords_, parameterRecords_ and the vacant and result records point into runTable and
    // would dangle after the clear above. Raising runGeneration_ makes the places cached in tokens
    // stale for the same reason.
    runRecords_.clear();
    runTableClear_ = true;
    frame_.clear();
    frameOnly_ = true;
    parameterRecords_.clear();
    ++runGeneration_;
    vacantRecord = nullptr;
    vacantName = nullptr;
    resultRecord_ = nullptr;
}

CVELTVariable* CVELTParser::findResultRecord()
{
    static const std::string resultName = "结果";
    resultRecord_ = findRecord(resultName);
    return resultRecord_ && !resultRecord_->unused ? resultRecord_ : nullptr;
}

namespace {

// Gives back what a variable holds; its name stays.
void releaseValue(CVELTVariable& variable)
{
    if (!variable.collection.empty())
        variable.collection = VELTCollection();
    else if (variable.type == VELT_COLLECTION)
        variable.collection.clear(); // may still hold removed entries
    variable.bound = false;
    variable.type = VELT_NONE;
    variable.readOnly = false;
    variable.width = 0;
    variable.number = 0;
    // The swap hands the heap block to a temporary that frees it at once; clear() would keep the
    // capacity.
    if (!variable.string.empty())
        std::string().swap(variable.string);
    variable.address = nullptr;
    if (variable.members)
        variable.members.reset();
    variable.accessor = nullptr;
    variable.accessorArgument = 0;
    variable.locate = nullptr;
}

// Whether a variable holds no more than its type and number (what
// releaseValue leaves, but for those two).
inline bool holdsNothingElse(const CVELTVariable& variable)
{
    // One test of everything a plain value leaves at zero (run tables are
    // emptied at the end of every call, so this is on the call path).
    uintptr_t held = uintptr_t(variable.bound | variable.readOnly | variable.width |
                               (variable.type == VELT_COLLECTION)) |
                     uintptr_t(variable.string.size()) | uintptr_t(variable.address) |
                     uintptr_t(variable.members.get()) | uintptr_t(variable.accessor) |
                     uintptr_t(uint32_t(variable.accessorArgument)) | uintptr_t(variable.locate) |
                     uintptr_t(variable.collection.size());
    // A plain number or an empty unbound text passes. A structure does not, because add and
    // declareVariable give it a members table, and a collection fails by its type even when it is
    // empty.
    return held == 0;
}

// Gives `from`'s value to the unused record `to` (left released by
// releaseValue), moving only the parts that hold something; the record
// keeps its name.
void takeValue(CVELTVariable& to, CVELTVariable& from)
{
    to.unused = false;
    to.bound = from.bound;
    to.type = from.type;
    to.readOnly = from.readOnly;
    to.width = from.width;
    to.number = from.number;
    // An empty part is skipped because `to` was released and is empty there already; without that,
    // an old text or collection of the record would survive beside the new value.
    if (!from.collection.empty())
        to.collection = std::move(from.collection);
    if (!from.string.empty())
        to.string.swap(from.string);
    // The pointers are copied, so `from` still has them, its type and its number afterwards. Its
    // owner has to release it before reuse, as add does for a slot.
    to.address = from.address;
    if (from.members)
        to.members = std::move(from.members);
    to.accessor = from.accessor;
    to.accessorArgument = from.accessorArgument;
    to.locate = from.locate;
}

} // namespace

// Hands out the next slot, reusing one from an earlier call when there is one. The reference is
// good only until a later add has to grow `slots`, which moves them.
CVELTVariable& VELTArgumentList::add(int type)
{
    if (count == slots.size()) {
        // A slot keeps the name of its position.
        char name[32];
        snprintf(name, sizeof name, "参数%d", int(count + 1));
        slots.emplace_back().name = name;
    }
    // A slot past the ones in use holds nothing but what a called script
    // left when it took the values (its number, type and places).
    CVELTVariable& slot = slots[count++];
    if (holdsNothingElse(slot))
        slot.number = 0;
    else
        releaseValue(slot);
    slot.unused = false;
    slot.type = int8_t(type);
    if (type == VELT_STRUCT)
        slot.members = std::make_shared<VELTVarTable>();
    return slot;
}

void VELTArgumentList::addNumbersToAnySlots(const double* values, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        if (count < slots.size() && holdsNothingElse(slots[count])) {
            CVELTVariable& slot = slots[count++];
            slot.unused = false;
            slot.type = VELT_NUMBER;
            slot.number = values[i];
        } else {
            add(VELT_NUMBER).number = values[i];
        }
    }
}

void VELTArgumentList::clear()
{
    for (size_t i = 0; i < count; ++i) {
        CVELTVariable& slot = slots[i];
        if (holdsNothingElse(slot)) {
            slot.type = VELT_NONE; // a plain number, the common argument
            slot.number = 0;
        } else {
            releaseValue(slot);
        }
    }
    // `clean` is the number of leading slots known to be empty. It may rise to count here but does
    // not fall: with clean 5 and count 2, slots 2 to 4 were not touched and it stays 5.
    // startRunTable sets it to 0 once it has taken the values.
    if (clean < count)
        clean = count;
    count = 0;
}

// Counts the tables, the lists and the names, but not what the values hold: the texts, collections
// and members of records are left out of the sum.
size_t CVELTParser::frameBytes() const
{
    // A table entry: its node (next pointer, hash, key and record) and its bucket.
    constexpr size_t kEntry = sizeof(VELTVarTable::value_type) + 2 * sizeof(void*);
    // A string with a capacity of up to 15 is taken to keep its text inside the object and adds
    // nothing. Above that, the heap block is the capacity and a 0 byte, so 31 adds 32.
    auto heldText = [](const std::string& text) { return text.capacity() > 15 ? text.capacity() + 1 : 0; };
    size_t total = runTable.size() * kEntry + runTable.bucket_count() * sizeof(void*) +
                   runRecords_.capacity() * sizeof(void*) + parameterRecords_.capacity() * sizeof(void*) +
                   argumentLists_.capacity() * sizeof(void*) + frame_.capacity() * sizeof(void*);
    for (const auto& [name, record] : runTable)
        total += heldText(name) + heldText(record.name);
    for (const auto& list : argumentLists_) {
        total += sizeof(VELTArgumentList) + list->slots.capacity() * sizeof(CVELTVariable);
        for (const CVELTVariable& slot : list->slots)
            total += heldText(slot.name);
    }
    return total;
}

void CVELTParser::releaseRecord(CVELTVariable& record)
{
    releaseValue(record);
}

// Ends a run without erasing anything: the records stay at their addresses and are marked unused,
// so the places kept in tokens and in parameterRecords_ serve the next run of the same text.
void CVELTParser::clearWholeRunTable()
{
    frame_.clear();
    frameOnly_ = true;
    // The table only grows (entries are replaced in place, never erased one
    // by one), so a list of its records is complete while the sizes agree.
    if (runRecords_.size() != runTable.size()) {
        // With 4 records listed and 6 in the table, all 6 are listed anew. The pointers may be
        // kept because an unordered_map does not move its elements when it grows.
        runRecords_.clear();
        for (auto& entry : runTable)
            runRecords_.push_back(&entry.second);
    }
    // Only what a value holds is given back; the record keeps its name.
    for (CVELTVariable* variable : runRecords_) {
        if (!variable->unused) {
            variable->unused = true;
            if (holdsNothingElse(*variable)) {
                variable->type = VELT_NONE;
                variable->number = 0;
            } else {
                releaseValue(*variable);
            }
        }
    }
    runTableClear_ = true;
}

CVELTVariable& CVELTParser::parameterRecord(size_t i)
{
    char name[32];
    snprintf(name, sizeof name, "参数%d", int(i + 1));
    CVELTVariable& record = runTable.try_emplace(name).first->second;
    record.name = name;
    return record;
}

// Fills the run table for one run from one of three forms: plain numbers go before a list, and a
// list before a table. The values of a list or table are moved and not copied, so the caller finds
// it empty afterwards.
void CVELTParser::startRunTable(VELTParameters parameters)
{
    if (parameters.numbers) {
        startRunTable(parameters.numbers, parameters.numberCount);
        return;
    }
    // What the last run left must go first, since takeValue needs records that have been released.
    if (!runTableClear_)
        clearRunTable();
    runTableClear_ = false; // the run fills it
    if (VELTArgumentList* arguments = parameters.list) {
        if (arguments->count)
            frameOnly_ = false;
        // Argument i goes into the record of its name, found once per text.
        for (size_t i = 0; i < arguments->count; ++i) {
            CVELTVariable& argument = arguments->slots[i];
            // i rises by one from 0, so it can equal the size but not pass it. Later runs with as
            // many arguments or fewer find each record here without a look-up by name.
            if (i == parameterRecords_.size())
                parameterRecords_.push_back(&parameterRecord(i));
            takeValue(*parameterRecords_[i], argument);
        }
        arguments->count = 0;
        arguments->clean = 0; // the slots may keep what the records now hold
        return;
    }
    VELTVarTable* table = parameters.table;
    if (!table || table->empty())
        return;
    frameOnly_ = false;
    // Each parameter takes the record of its name, or brings its own entry.
    for (auto entry = table->begin(); entry != table->end();) {
        // Has to be taken first: extract removes the node from `table`, after which `entry` can no
        // longer be stepped.
        auto next = std::next(entry);
        auto record = runTable.find(entry->first);
        if (record == runTable.end())
            runTable.insert(table->extract(entry));
        else {
            takeValue(record->second, entry->second);
            record->second.name = entry->second.name;
        }
        entry = next;
    }
    table->clear();
}

// Scans even when loading failed: the lexer has dropped its text by then, so the tokens of the old
// script give way to an end of text. The run table is left as it is.
int CVELTParser::loadFile(const char* path)
{
    int result = lexer_->loadFile(path);
    scanText();
    return result;
}

void CVELTParser::loadString(const char* text)
{
    lexer_->loadString(text);
    scanText();
}

// Scans the whole text once.  Comments and continuations are dropped; each
// token keeps the lexer's position before it was scanned (from 1), which is
// where the parser reports it.  Scanning stops at the end of the text or at a
// lexer error, which is raised when the parser reaches it.
void CVELTParser::scanText()
{
    compiled_.reset();
    tokens_.clear();
    lexer_->rewind();
    std::vector<char> buffer(kTokenBufferSize, '\0');
    for (;;) {
        VELTToken token;
        do {
            // Taken anew on each pass, so that a token after a comment does not get the comment's
            // place. Blanks are skipped inside nextToken: with two blanks between a and b, b is
            // given column 2, just behind a, and not 4.
            token.line = lexer_->line() + 1;
            token.column = lexer_->column() + 1;
            token.kind = lexer_->nextToken(buffer.data());
        } while (token.kind == TOKEN_COMMENT || token.kind == TOKEN_CONTINUATION);
        token.text = buffer.data();
        token.word = wordOf(buffer.data());
        if (token.kind == TOKEN_NUMBER)
            token.number = strtod(buffer.data(), nullptr);
        // A kind from ERR_SCRIPT up is a lexer error. It is kept as the last token, and the text
        // behind it is not scanned.
        bool last = token.kind == TOKEN_END || token.kind >= ERR_SCRIPT;
        tokens_.push_back(std::move(token));
        if (last)
            break;
    }
    if (tokens_.back().kind == TOKEN_END) {
        // A read past the end finds the end again, just behind the blanks.
        VELTToken end;
        end.line = lexer_->line() + 1;
        end.column = lexer_->column() + 1;
        tokens_.push_back(std::move(end));
    }
    lastIndex_ = int32_t(tokens_.size()) - 1;
    rewind();
}

void CVELTParser::rewind()
{
    index_ = -1;
    token_ = &kNoToken;
}

void CVELTParser::restorePosition(const ParserPosition& position)
{
    // The index counts in the present tokens_, so a position saved before another text was loaded
    // must not be restored.
    index_ = position.index;
    token_ = index_ < 0 ? &kNoToken : &tokens_[size_t(index_)];
    checkOnly = position.checkOnly;
}

// ---------------------------------------------------------------- tokens

bool tokenIs(int kind, const char* text, int expectedKind, const char* expectedText)
{
    // With a text given, kind -1 means that any kind will do; without one, the kinds must be
    // equal.
    if (expectedText) {
        if (expectedKind != -1 && kind != expectedKind)
            return false;
        return strcmp(text, expectedText) == 0;
    }
    return kind == expectedKind;
}

void CVELTParser::raiseLexerError()
{
    error(token_->kind);
}

// Tests the current token and only then moves on, so a mismatch is reported with the place and
// text of the wrong token.
int CVELTParser::expect(int kind, const char* text)
{
    if (!tokenIs(token_->kind, token_->text.c_str(), kind, text))
        reportExpected(4112, kind, text);
    return nextToken();
}

void CVELTParser::skipLineEnds()
{
    while (token_->kind == TOKEN_LINE_END)
        nextToken();
}

VELTWord CVELTParser::readLogicalOperator()
{
    // The token ! has the logical kind too but is refused here, while != passes because its word
    // is W_NOT_EQUAL. The word is copied before nextToken changes token_.
    if (token_->kind != TOKEN_LOGICAL || token_->word == W_NOT)
        error(4096, "错误的逻辑运算符。");
    VELTWord word = VELTWord(token_->word);
    nextToken();
    return word;
}

std::string CVELTParser::parseLoopVariableName()
{
    // loop-variable := "(" loop-variable ")" | "$" identifier
    if (isSymbol(W_LPAREN)) {
        // Counts one level for each bracket while the recursion lasts, so that a long run of (
        // ends in the nesting error and not in an exhausted stack. For (($x)) the name x comes
        // back through two levels.
        NestingLevel level(*this);
        nextToken();
        std::string name = parseLoopVariableName();
        expectWord(W_RPAREN, ")");
        return name;
    }
    expectWord(W_DOLLAR, "$");
    if (token_->kind != TOKEN_IDENTIFIER)
        error(4120, "需要变量名。");
    std::string name = token_->text;
    nextToken();
    return name;
}

std::string CVELTParser::parseScriptName()
{
    std::string joined;
    return readScriptName(joined);
}

const std::string& CVELTParser::readScriptName(std::string& joined)
{
    // script-name := identifier { "/" identifier }
    if (token_->kind != TOKEN_IDENTIFIER)
        error(4124, "需要函数名");
    // Refers to the text held in tokens_, so a name without / is returned with no copy. The result
    // lives as long as the tokens or, for a name such as a/b, as long as the caller's `joined`;
    // parseScriptName therefore returns a copy.
    const std::string& first = token_->text;
    nextToken();
    if (!isSymbol(W_SLASH))
        return first;
    joined = first;
    while (isSymbol(W_SLASH)) {
        nextToken();
        if (token_->kind != TOKEN_IDENTIFIER)
            error(4124, "/ 之后需要脚本名");
        joined += '/';
        joined += token_->text;
        nextToken();
    }
    return joined;
}

// ---------------------------------------------------------------- variables

uint32_t variableGeneration = 1;

namespace {

// The table of a name's scope: S system, G global, L the parser's local
// table, others the given member table or the run table.
VELTVarTable& scopeTable(CVELTParser& parser, const std::string& name, VELTVarTable* members = nullptr)
{
    // Decided by the first byte alone: Gold is global, while gold belongs to the run table. An
    // empty name goes to the default.
    switch (name.empty() ? '\0' : name[0]) {
    case 'S': return systemVariables;
    case 'G': return globalVariables;
    case 'L': return parser.localTable;
    default: return members ? *members : parser.runTable;
    }
}

} // namespace

// Reports an unused record as no variable. findRecord returns such a record all the same, which
// lets lookUpVariableRef remember it for a declaration.
CVELTVariable* findVariable(CVELTParser& parser, const std::string& name, VELTVarTable* members)
{
    VELTVarTable& table = scopeTable(parser, name, members);
    auto found = table.find(name);
    return found == table.end() || found->second.unused ? nullptr : &found->second;
}

CVELTVariable* CVELTParser::findRecord(const std::string& name)
{
    VELTVarTable& table = scopeTable(*this, name);
    auto found = table.find(name);
    return found == table.end() ? nullptr : &found->second;
}

CVELTVariable& declareVariable(CVELTParser& parser, const std::string& name, int type)
{
    char scope = name.empty() ? '\0' : name[0];
    if (scope == 'S')
        parser.error(4135, "用户自定义变量不能以大写S开头。");
    // Compares addresses and not texts: it holds just when the caller passes the very token text
    // that lookUpVariableRef found vacant, and it saves a second search. &name is never null, so
    // vacantRecord is not touched while vacantName is null.
    if (&name == parser.vacantName && parser.vacantRecord->unused) {
        parser.vacantRecord->name = name;
        return parser.occupyRecord(*parser.vacantRecord, type);
    }
    VELTVarTable& table = scopeTable(parser, name);
    if (&table == &parser.runTable) {
        parser.runTableClear_ = false;
        parser.frameOnly_ = false;
    }
    auto [entry, inserted] = table.try_emplace(name);
    // An unused record may be taken over, since its value was released when it was marked; one in
    // use means a second declaration of the name.
    if (!inserted && !entry->second.unused)
        parser.error(4096, "变量 %s 已经存在。", name.c_str());
    CVELTVariable& variable = entry->second;
    variable.unused = false;
    variable.name = name;
    variable.type = int8_t(type);
    if (type == VELT_STRUCT)
        variable.members = std::make_shared<VELTVarTable>();
    return variable;
}

// Reads a name with any members behind it and returns the variable, or null when it is undefined
// or the parser is only checking. An undefined name is an error here only if a . follows, which
// leaves the caller free to declare it.
CVELTVariable* CVELTParser::lookUpVariableRef()
{
    if (token_->kind != TOKEN_IDENTIFIER)
        error(4120, "需要变量名。");
    lastName_ = &token_->text;
    // Ends the hold on the last structure, so a member pointer from an earlier look-up must not be
    // used after this unless something else still owns its table.
    heldMembers_.reset();
    CVELTVariable* variable = nullptr;
    if (!checkOnly) {
        const VELTToken& name = *token_;
        // A place found earlier is reused only while both counts are unchanged; reset raises
        // runGeneration_ because it destroys the records. Unused records are cached too, as they
        // stay where they are, but a name that was not found is searched again.
        if (name.cachedVariable && name.cachedRun == runGeneration_ && name.cachedTables == variableGeneration) {
            variable = name.cachedVariable;
        } else if ((variable = findRecord(name.text))) {
            name.cachedVariable = variable;
            name.cachedRun = runGeneration_;
            name.cachedTables = variableGeneration;
        }
        // A record left from an earlier run is no variable (yet); a
        // declaration of the name takes it.
        if (variable && variable->unused) {
            vacantRecord = variable;
            vacantName = &name.text;
            variable = nullptr;
        }
    }
    nextToken();
    if (isSymbol(W_DOT)) {
        if (!checkOnly && !variable)
            error(4127, "变量 %s 未定义，不能使用.操作符。", lastName_->c_str());
        variable = parseMemberAccess(variable);
    }
    return checkOnly ? nullptr : variable;
}

CVELTVariable* CVELTParser::parseMemberAccess(CVELTVariable* variable)
{
    // Follows a.b.c one step at a time. While checking, `variable` is null and only the syntax is
    // walked, so nothing outside the checkOnly test may read through it.
    while (isSymbol(W_DOT)) {
        nextToken();
        if (token_->kind != TOKEN_IDENTIFIER)
            error(4119, "符号.之后需要属性名。");
        if (!checkOnly) {
            if (variable->type != VELT_STRUCT)
                error(4110, "变量 %s 不是结构体变量，不可以使用.操作符。", variable->name.c_str());
            CVELTVariable* member = findVariable(*this, token_->text, variable->members.get());
            if (!member)
                error(4129, "结构体 %s 不存在属性 %s。", variable->name.c_str(), token_->text.c_str());
            // Keeps the table alive while the member is used, even if the
            // structure is assigned anew in between.
            heldMembers_ = variable->members;
            variable = member;
        }
        nextToken();
    }
    return checkOnly ? nullptr : variable;
}

// The memory of a bound number, text or collection.
static void* boundPlace(const CVELTVariable& variable)
{
    return variable.locate ? variable.locate(variable) : variable.address;
}

double CVELTParser::getNumberSlow(CVELTVariable& variable)
{
    // While checking, the getters give an empty value without looking at the type. The setters go
    // through mayStore, which tests type and readOnly first.
    if (checkOnly)
        return 0;
    if (variable.type != VELT_NUMBER)
        error(4110, "变量 %s 不是数值型变量。", variable.name.c_str());
    if (variable.accessor) {
        // An accessor gets an input to write or an output to read, and null for the other. Here it
        // fills in `value`.
        CVELTVariable value = CVELTVariable::makeNumber(variable.name, 0);
        variable.accessor(variable, nullptr, &value);
        return value.number;
    }
    if (!variable.bound)
        return variable.number;
    const void* place = boundPlace(variable);
    switch (variable.width) {
    // Fields are read as signed: 200 written to one byte comes back as -56. The wider ones use
    // memcpy because the place need not be aligned.
    case 1: return *static_cast<const int8_t*>(place);
    case 2: { int16_t v; memcpy(&v, place, 2); return v; }
    case 4: { int32_t v; memcpy(&v, place, 4); return v; }
    default: error(4096, "内部错误，错误的变量长度%d。", variable.width);
    }
}

bool CVELTParser::mayStore(const CVELTVariable& variable, int type, const char* typeText)
{
    if (variable.type != type)
        error(4110, "变量 %s 不是%s。", variable.name.c_str(), typeText);
    if (variable.readOnly)
        error(4111, "变量 %s 只读，不可修改。", variable.name.c_str());
    return !checkOnly;
}

void CVELTParser::storeThroughAccessor(CVELTVariable& variable, CVELTVariable&& value)
{
    value.name = variable.name;
    value.type = variable.type;
    variable.accessor(variable, &value, nullptr);
}

void CVELTParser::setNumberSlow(CVELTVariable& variable, double value)
{
    if (!mayStore(variable, VELT_NUMBER, "数值型变量"))
        return;
    if (variable.accessor) {
        storeThroughAccessor(variable, CVELTVariable::makeNumber(variable.name, value));
        return;
    }
    if (!variable.bound) {
        variable.number = value;
        return;
    }
    void* place = boundPlace(variable);
    int64_t integer = toInteger(value);
    auto warnOverflow = [&] {
        logWarning("%s行%d列%d: 试图将变量 %s 赋值为 %d，可能导致溢出。\n", scriptPath.c_str(), line(), column(),
                 variable.name.c_str(), int32_t(uint32_t(uint64_t(integer))));
    };
    switch (variable.width) {
    case 1: {
        // The range takes in signed and unsigned bytes alike, so -1 and 255 both pass and store
        // 0xFF. 300 draws the warning, and its low byte, 44, is stored nevertheless.
        if (integer < -128 || integer > 255)
            warnOverflow();
        uint8_t low = uint8_t(uint64_t(integer));
        memcpy(place, &low, 1);
        break;
    }
    case 2: {
        if (integer < -32768 || integer > 65535)
            warnOverflow();
        uint16_t low = uint16_t(uint64_t(integer));
        memcpy(place, &low, 2);
        break;
    }
    case 4: {
        uint32_t low = uint32_t(uint64_t(integer));
        memcpy(place, &low, 4);
        break;
    }
    default: error(4096, "内部错误，错误的变量长度%d。", variable.width);
    }
}

std::string CVELTParser::getString(CVELTVariable& variable)
{
    if (checkOnly)
        return std::string();
    if (variable.type != VELT_STRING)
        error(4110, "变量 %s 不是字符串变量。", variable.name.c_str());
    if (variable.accessor) {
        CVELTVariable value;
        value.type = VELT_STRING;
        variable.accessor(variable, nullptr, &value);
        return value.string;
    }
    if (!variable.bound)
        return variable.string;
    const char* text = static_cast<const char*>(boundPlace(variable));
    // A text that fills the field to its last byte has no 0 byte, so the width bounds the search.
    return std::string(text, strnlen(text, variable.width));
}

void CVELTParser::setString(CVELTVariable& variable, const std::string& value)
{
    if (!mayStore(variable, VELT_STRING, "字符串变量"))
        return;
    if (variable.accessor) {
        CVELTVariable in;
        in.string = value;
        storeThroughAccessor(variable, std::move(in));
        return;
    }
    if (!variable.bound) {
        variable.string = value;
        return;
    }
    // A text field holds at most width - 1 bytes and its 0 byte; a longer
    // text is cut at a character boundary, and the rest of the field is
    // zeroed so that no byte of the old text stays behind.
    if (variable.width == 0)
        return;
    // The value also ends at its first 0 byte. With width 8 and five two-byte characters the limit
    // is 7, so three characters, 6 bytes, are copied and 2 bytes are zeroed. Width 0 has returned
    // above, as width - 1 would wrap around.
    size_t length = gbkPrefix(value.substr(0, strnlen(value.c_str(), value.size())), size_t(variable.width) - 1);
    char* field = static_cast<char*>(boundPlace(variable));
    memcpy(field, value.data(), length);
    memset(field + length, 0, size_t(variable.width) - length);
}

VELTCollection CVELTParser::getCollection(CVELTVariable& variable)
{
    if (checkOnly)
        return VELTCollection();
    if (variable.type != VELT_COLLECTION)
        error(4110, "变量 %s 不是集合型变量。", variable.name.c_str());
    if (variable.accessor) {
        CVELTVariable value;
        value.type = VELT_COLLECTION;
        variable.accessor(variable, nullptr, &value);
        return std::move(value.collection);
    }
    if (variable.bound)
        return *static_cast<const VELTCollection*>(boundPlace(variable));
    return variable.collection;
}

// Gives the collection itself for use in place, or null when it has an accessor and must go
// through getCollection and setCollection. Neither checkOnly nor readOnly is tested here, so that
// is up to the caller.
VELTCollection* CVELTParser::collectionPlace(CVELTVariable& variable)
{
    if (variable.type != VELT_COLLECTION)
        error(4110, "变量 %s 不是集合型变量。", variable.name.c_str());
    if (variable.accessor)
        return nullptr;
    return variable.bound ? static_cast<VELTCollection*>(boundPlace(variable)) : &variable.collection;
}

void CVELTParser::setCollection(CVELTVariable& variable, const VELTCollection& value)
{
    if (!mayStore(variable, VELT_COLLECTION, "集合型变量"))
        return;
    if (variable.accessor) {
        CVELTVariable in;
        in.collection = value;
        storeThroughAccessor(variable, std::move(in));
        return;
    }
    if (variable.bound)
        *static_cast<VELTCollection*>(boundPlace(variable)) = value;
    else
        variable.collection = value;
}

VELTVarTable getStructMembers(CVELTParser& parser, CVELTVariable& variable)
{
    if (parser.checkOnly)
        return VELTVarTable();
    if (variable.type != VELT_STRUCT)
        parser.error(4110, "变量 %s 不是结构型变量。", variable.name.c_str());
    return variable.members ? *variable.members : VELTVarTable();
}

void setStructMembers(CVELTParser& parser, CVELTVariable& variable, VELTVarTable&& members)
{
    if (variable.type != VELT_STRUCT)
        parser.error(4110, "变量 %s 不是结构型变量。", variable.name.c_str());
    if (variable.readOnly)
        parser.error(4111, "变量 %s 只读，不可修改。", variable.name.c_str());
    if (parser.checkOnly)
        return;
    // A new table is made and the old one is not refilled, so a member pointer that heldMembers_
    // keeps alive stays valid across the assignment.
    variable.members = std::make_shared<VELTVarTable>(std::move(members));
}

int32_t singleIntParameter(CVELTParser& parser, VELTArguments arguments)
{
    if (arguments.empty())
        parser.error(4121, "需要一个参数。");
    if (arguments.size() >= 2)
        parser.error(4122, "参数太多，只需要一个参数。");
    // The value is rounded by toInteger and then cut to 32 bits.
    return int32_t(toInteger(parser.getNumber(arguments[0])));
}
