// CVELTParser: the VELT interpreter for one script file.
//
// The parser (the reader) carries statements out while it reads them.  What
// the lexer delivers is scanned once per loaded text into a token list (kind,
// text, position, the value of a number literal and the keyword or symbol the
// text spells).  In check-only mode every routine reads the same tokens and
// raises the same grammar errors but changes and computes nothing.
//
// A statement that runs is compiled on its first run into a tree that runs
// without reading tokens again (velt_compiled.h); the reader stays the
// reference, runs every statement that does not compile cleanly and is the
// only path of check-only mode.
#pragma once

#include "script/velt_builtins.h"
#include "script/velt_lexer.h"
#include "script/velt_variable.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Keywords and symbols, recognised once when a text is scanned.
enum VELTWord : uint8_t {
    W_NONE,
    // symbols
    W_HASH, W_DOLLAR, W_AMP, W_LPAREN, W_RPAREN, W_COMMA, W_DOT, W_COLON, W_QUESTION,
    W_AT, W_LBRACKET, W_RBRACKET, W_LBRACE, W_RBRACE, W_TILDE,
    // arithmetic, logical and assignment operators
    W_PLUS, W_MINUS, W_STAR, W_SLASH, W_PERCENT, W_POWER, W_UNION, W_DIFFERENCE, W_INTERSECTION,
    W_EQUAL, W_NOT, W_NOT_EQUAL, W_GREATER, W_GREATER_EQUAL, W_LESS, W_LESS_EQUAL, W_ASSIGN,
    // keywords
    K_IF, K_THEN, K_ELSE, K_WHILE, K_WHEN, K_FOR_EACH, K_IN, K_FROM, K_TO, K_STEP,
    K_DISPLAY, K_DISPLAY_LINE, K_END, K_NEXT_PASS, K_LEAVE_LOOP, K_ALSO, K_AND, K_OR,
    K_MEMBER_OF, K_SIZE,
};

class CVELTParser;
struct VELTCompiledCode;

// The speed layer: what makes loops and repeated runs cheap, and what it rests on.
// - Tokens: a text is scanned once per load; every cache below lives on a
//   token and so dies with the text (the next load or reset).
// - A variable look-up is kept on its identifier token with two counts: the
//   parser's run count (runGeneration_, raised when its run table loses
//   entries, that is by reset) and the program's table count
//   (variableGeneration, raised when S, G or L entries may go, that is when a
//   table is emptied).  This holds because no table erases entries one by one:
//   a declaration replaces an entry in place, and the end of a run marks its
//   run-table records unused (clearRunTable) instead of erasing them; and
//   because references into an unordered_map survive inserts.  Whoever erases
//   an entry must raise the matching count.
// - An unused record stands for no variable; the next declaration of its name
//   takes it (vacantRecord), as do the arguments of a call (the records of
//   参数1, 参数2, ... found once per text) and 结果 (resultRecord_).
// - A script runs at most once at a time (a running script is refused), so
//   its run-table records are the frame of its one run: a run notes the
//   records it takes (frame_) and gives back just those when it ends, by
//   whatever way; a run that took records another way empties the whole table.
// - A call's target is kept on its name token while scriptGeneration is
//   unchanged; it is raised whenever names may resolve anew (aliases read,
//   parser cache cleared), and only those steps delete cached parsers, so the
//   parser kept with the target is alive while the count matches.
// - Argument lists are kept per call depth and reused with their slots.
// - Collections take large arrays from a pool that keeps released blocks of
//   64 KB to 64 MB for the next run; the pool is never destroyed.
// The grammar check (checkOnly) looks up no variable; it resolves calls as a
// run does.
// - Compiled statements (velt_compiled.h) keep their own records: a name of
//   the run or local table owns a record there for the text's lifetime (an
//   unused one until declared), S and G names follow variableGeneration,
//   members hold the table they were found in, calls share the reader's
//   cache on their name token.
// - A system function's entry is kept with the call's target while the
//   function table's generation is unchanged; every change to the table
//   raises it, so the kept entry is never one that was erased.

// What a call's name was found to be, kept on the name's token.
struct VELTCallCache {
    uint32_t generation = 0; // scriptGeneration when found
    bool system = false;     // a system function
    std::string path;        // else the resolved script path
    CVELTParser* parser = nullptr; // its cached parser once it has run
    // A system function's entry (null: none by that name) while
    // systemFunctionMap.generation() is still systemGeneration.
    uint64_t systemGeneration = 0;
    const VELTSystemFunctionEntry* entry = nullptr;
};

struct VELTToken {
    int32_t kind = TOKEN_END; // TokenKind, or a lexer error code
    uint8_t word = W_NONE;
    int32_t line = 1;         // position just behind the previous token, from 1
    int32_t column = 1;
    double number = 0;        // value of a number literal
    std::string text;
    // The entry an identifier named when last looked up, valid while both
    // counts below still match (see the speed layer above); it may be an
    // unused record of the run table, which stands for no variable.
    mutable CVELTVariable* cachedVariable = nullptr;
    mutable uint32_t cachedRun = 0;
    mutable uint32_t cachedTables = 0;
    mutable std::unique_ptr<VELTCallCache> call;
};

// How deeply the runs in progress may nest, all scripts together: each
// parenthesis (of any expression, display list, argument or loop variable),
// unary operator, index, collection literal, block or statement body and
// script call is one level; a plain operand or statement is none.  Scripts
// are data: nesting past the limit is a script error (4096), never a stack
// overflow.  No script written by hand comes near it, and at it the stack
// holds about 2.5 MB in a build with the sanitizers (less in the others).
constexpr int32_t kMaxScriptNesting = 1000;
// The nesting of the runs in progress.
extern int32_t scriptNesting;


// Counts changes that may remove entries from the program-wide variable
// tables (emptying them); cached look-ups of older counts are not used.
// Entries are replaced in place and never erased one by one.
extern uint32_t variableGeneration;

// Statements run compiled once they compile cleanly (see velt_compiled.h);
// false makes every statement run through the reader (the tests compare both).
extern bool scriptCompiledRuns;

// A place in the script to come back to: the current token and the check-only flag.
struct ParserPosition {
    int32_t index = -1;
    bool checkOnly = false;
};

// The arguments of a script call by position: slot i holds 参数(i+1).  The
// slots keep their storage for the next call at the same depth; a called
// script takes their values straight into its records of those names.
struct VELTArgumentList {
    std::vector<CVELTVariable> slots;
    size_t count = 0; // slots in use
    // The first `clean` slots hold nothing but a type and a number when not
    // in use (what clear leaves); a called script taking the values may
    // leave places behind in the others.
    size_t clean = 0;

    // The next argument, a fresh variable of `type` named after its position.
    CVELTVariable& add(int type);
    // Number arguments, one after the other.
    void addNumbers(const double* values, size_t n)
    {
        if (count + n > clean) {
            addNumbersToAnySlots(values, n);
            return;
        }
        for (size_t i = 0; i < n; ++i) {
            CVELTVariable& slot = slots[count++];
            slot.unused = false;
            slot.type = VELT_NUMBER;
            slot.number = values[i];
        }
    }
    void addNumbersToAnySlots(const double* values, size_t n);
    // The arguments in use, as system and struct functions see them.
    VELTArguments view() const { return VELTArguments(slots.data(), count); }
    // Gives back what the arguments in use hold; the list is left empty.
    void clear();
};

// What a run starts with: a table of named parameters, the argument list of
// a script call (either is handed to the run and left empty), or the values
// of a call whose arguments are all numbers (参数1 .. 参数count).
struct VELTParameters {
    VELTParameters(std::nullptr_t = nullptr) {}
    VELTParameters(VELTVarTable* parameters) : table(parameters) {}
    VELTParameters(VELTArgumentList* arguments) : list(arguments) {}
    VELTParameters(const double* values, size_t count) : numbers(values), numberCount(count) {}
    VELTVarTable* table = nullptr;
    VELTArgumentList* list = nullptr;
    const double* numbers = nullptr;
    size_t numberCount = 0;
};

// Does a token begin a statement at the top level of a script?
bool beginsTopStatement(int kind, uint8_t word);

// Can a token begin an argument of a call?
bool beginsArgument(int kind, uint8_t word);

// Does a token match (kind or -1, text or none)?
bool tokenIs(int kind, const char* text, int expectedKind, const char* expectedText);

// Text of a script error code when raised without a text of its own.
const char* scriptErrorText(int code);
// Raises a script error from outside a parser: number `code`, message
// "错误(#%d)：%s\n"; without a format, number 4096 and the code's text.
[[noreturn]] void throwScriptError(int code);
[[noreturn]] void throwScriptError(int code, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Throws the end-of-script signal 4097.
[[noreturn]] void throwScriptEnd();

class CVELTParser {
public:
    static constexpr int kTokenBufferSize = 4096;

    CVELTParser();
    virtual ~CVELTParser();
    CVELTParser(const CVELTParser&) = delete;
    CVELTParser& operator=(const CVELTParser&) = delete;

    void reset();
    // Loads the script text and scans it into the token list.
    int loadFile(const char* path);
    void loadString(const char* text);
    // Back to the first token of the text (none read yet).
    void rewind();
    // The same, with the first token read.
    void readFirstToken()
    {
        index_ = -1;
        nextToken();
    }

    // Empties the run table, or makes it the given parameters (left empty).
    // Its entries stay as unused records (see CVELTVariable::unused), so a
    // name found in an earlier run is found at the same place again.  A run
    // whose records were all taken through the frame (see frame_) gives back
    // just those.
    __attribute__((always_inline)) void clearRunTable()
    {
        if (!frameOnly_) {
            clearWholeRunTable();
            return;
        }
        for (CVELTVariable* variable : frame_) {
            variable->unused = true;
            if (variable->type == VELT_NUMBER) {
                variable->type = VELT_NONE;
                variable->number = 0;
            } else {
                releaseRecord(*variable);
            }
        }
        frame_.clear();
        runTableClear_ = true;
    }
    void startRunTable(VELTParameters parameters);
    // The same for number arguments, the most common call.
    __attribute__((always_inline)) void startRunTable(const double* numbers, size_t count)
    {
        if (!runTableClear_)
            clearRunTable();
        runTableClear_ = false; // the run fills it
        // The records are released (unused): a number needs only its type and value.
        for (size_t i = 0; i < count; ++i) {
            if (i == parameterRecords_.size())
                parameterRecords_.push_back(&parameterRecord(i));
            CVELTVariable& record = *parameterRecords_[i];
            record.unused = false;
            record.type = VELT_NUMBER;
            record.number = numbers[i];
            frame_.push_back(&record);
        }
    }
    // A declaration taking an unused record of the run table (it keeps its name).
    CVELTVariable& occupyRecord(CVELTVariable& record, int type)
    {
        bool ofRunTable = record.name.empty() || (record.name[0] != 'L' && record.name[0] != 'G' && record.name[0] != 'S');
        return occupyRecord(record, type, ofRunTable);
    }
    // The same for a record known to be of the run table or not.
    CVELTVariable& occupyRecord(CVELTVariable& record, int type, bool ofRunTable)
    {
        runTableClear_ = false;
        if (ofRunTable)
            frame_.push_back(&record);
        record.unused = false;
        record.type = int8_t(type);
        if (type == VELT_STRUCT)
            record.members = std::make_shared<VELTVarTable>();
        return record;
    }

    // ---- tokens ----
    int nextToken()
    {
        if (index_ < lastIndex_)
            ++index_;
        token_ = &tokens_[size_t(index_)];
        if (token_->kind >= 4096)
            raiseLexerError();
        return token_->kind;
    }
    int expect(int kind, const char* text = nullptr);
    int expectText(const char* text) { return expect(-1, text); }
    void skipLineEnds();
    VELTWord readLogicalOperator();
    std::string parseLoopVariableName();

    int tokenKind() const { return token_->kind; }
    const std::string& tokenText() const { return token_->text; }
    int line() const { return token_->line; }
    int column() const { return token_->column; }
    ParserPosition savePosition() const { return {index_, checkOnly}; }
    void restorePosition(const ParserPosition& position);

    // ---- errors ----
    [[noreturn]] void error(int code);
    [[noreturn]] void error(int code, const char* format, ...) __attribute__((format(printf, 3, 4)));
    [[noreturn]] void reportExpected(int code, int expectedKind, const char* expectedText);
    // Writes the detailed log line of a script error (no exception).
    void logError(int code, const char* text) const;

    // ---- variables ----
    double getNumber(CVELTVariable& variable)
    {
        if (!checkOnly && variable.type == VELT_NUMBER && !variable.accessor && !variable.bound)
            return variable.number;
        return getNumberSlow(variable);
    }
    std::string getString(CVELTVariable& variable);
    VELTCollection getCollection(CVELTVariable& variable);
    // The same for an argument of a system or struct function, which is
    // read-only to the function: reading, even through an accessor, leaves
    // the argument's record as it was.
    double getNumber(const CVELTVariable& argument) { return getNumber(const_cast<CVELTVariable&>(argument)); }
    std::string getString(const CVELTVariable& argument) { return getString(const_cast<CVELTVariable&>(argument)); }
    void setNumber(CVELTVariable& variable, double value)
    {
        if (!checkOnly && variable.type == VELT_NUMBER && !variable.readOnly && !variable.accessor && !variable.bound)
            variable.number = value;
        else
            setNumberSlow(variable, value);
    }
    void setString(CVELTVariable& variable, const std::string& value);
    void setCollection(CVELTVariable& variable, const VELTCollection& value);
    // A collection assignment (op: W_PLUS, W_MINUS, W_STAR or none) into a
    // variable of any kind: in place where the collection can be changed
    // there, else read, combined and stored back.
    void storeCollection(CVELTVariable& variable, uint8_t op, VELTCollection&& value);
    // The collection a collection variable holds or is bound to, to be used
    // in place; null when an accessor serves it (4110 for another type).
    VELTCollection* collectionPlace(CVELTVariable& variable);
    // variable-ref := identifier { "." identifier }; none in check-only mode
    // or when no variable has the name.
    CVELTVariable* parseVariableRef()
    {
        const VELTToken& name = *token_;
        if (name.kind != TOKEN_IDENTIFIER || checkOnly || !name.cachedVariable || name.cachedRun != runGeneration_ ||
            name.cachedTables != variableGeneration || name.cachedVariable->unused)
            return lookUpVariableRef();
        // The name was found before and the tables still hold it.
        lastName_ = &name.text;
        heldMembers_.reset();
        nextToken();
        if (isSymbol(W_DOT))
            return parseMemberAccess(name.cachedVariable);
        return name.cachedVariable;
    }
    CVELTVariable* parseMemberAccess(CVELTVariable* variable);
    std::string parseScriptName();
    // The same, without a copy when the name is one identifier: the token's
    // text, or else `joined` filled with the name.
    const std::string& readScriptName(std::string& joined);

    // ---- statements ----
    void parseStatement();
    void parseMoreStatements();
    void parseStatementList();
    void parseBlockOrStatement();
    void parseElse();
    bool parseScriptBody();
    void parseScriptTail();
    void parseScript();
    void parseDisplay();
    void parseDisplayLine();
    void parseDisplayList();
    void printValue(CVELTVariable& variable);
    void printStruct(VELTVarTable& members);
    void printCollection(const VELTCollection& collection);

    // ---- assignment, conditional and loops ----
    void parseAssignmentStatement();
    void parseIf();
    void parseWhile();
    void parseForEach();

    // ---- expressions and calls ----
    double parseNumericExpr();
    std::string parseStringExpr();
    VELTCollection parseCollectionExpr();
    // The same, but a lone variable operand is read in place instead of
    // copied; other expressions are built in `scratch`.
    const VELTCollection& parseCollectionExprInPlace(VELTCollection& scratch);
    VELTVarTable parseStructExpr();
    CVELTVariable parseCall();
    void parseArgumentList(VELTArgumentList& arguments);

    // ---- state ----
    VELTVarTable runTable;
    VELTVarTable localTable;
    std::string scriptPath;
    bool checkOnly = false;
    int32_t runCount = 0;
    bool running = false; // a run of this parser is in progress
    // The unused run-table record that the latest look-up of a name (the
    // token text vacantName) found; its declaration takes the record.
    CVELTVariable* vacantRecord = nullptr;
    const std::string* vacantName = nullptr;

    // The variable 结果 of the run, or none.
    CVELTVariable* findResult()
    {
        if (resultRecord_)
            return resultRecord_->unused ? nullptr : resultRecord_;
        return findResultRecord();
    }

    // Runs the whole script compiled when it compiles cleanly and fits under
    // the nesting limit, else reads it (parseScript).  The first token is read.
    void runScriptBody();
    // Whether runScriptBody would now run the whole script compiled without
    // compiling anything (it compiled cleanly on an earlier run).
    bool runsCompiled() const;
    // The compiled run of the whole script (runsCompiled); the first token is read.
    void runCompiledScript();
    // What was compiled from the current text so far (none before the first run).
    const VELTCompiledCode* compiledForm() const { return compiled_.get(); }
    // Bytes the parser keeps for the frames of its runs: the run table's
    // records and the argument lists of the calls it makes.
    size_t frameBytes() const;

private:
    friend class VELTCompiler;
    friend class VELTCompiledRun;
    friend CVELTVariable& declareVariable(CVELTParser& parser, const std::string& name, int type);

    // One level of nesting while it lives (see kMaxScriptNesting).
    class NestingLevel {
    public:
        explicit NestingLevel(CVELTParser& parser)
        {
            if (++scriptNesting > kMaxScriptNesting)
                parser.refuseNesting();
        }
        ~NestingLevel() { --scriptNesting; }
        NestingLevel(const NestingLevel&) = delete;
        NestingLevel& operator=(const NestingLevel&) = delete;
    };
    [[noreturn]] void refuseNesting();

    bool isSymbol(VELTWord word) const { return token_->word == word && token_->kind != TOKEN_STRING; }
    bool isWord(VELTWord word) const { return token_->word == word; }
    void scanText();
    [[noreturn]] void raiseExpected(int code, const char* expected);
    [[noreturn]] void raiseLexerError();
    void expectWord(VELTWord word, const char* text)
    {
        if (token_->word != word)
            raiseExpected(4112, text);
        nextToken();
    }
    CVELTVariable* lookUpVariableRef();
    // clearRunTable when records were taken outside the frame: every record of the table.
    void clearWholeRunTable();
    // Gives back what a record holds; it keeps its name.
    static void releaseRecord(CVELTVariable& record);
    CVELTVariable* findResultRecord();
    // The run-table record of 参数(i+1), made when missing.
    CVELTVariable& parameterRecord(size_t i);
    // The entry under a name in the table of its scope, unused records included.
    CVELTVariable* findRecord(const std::string& name);
    double getNumberSlow(CVELTVariable& variable);
    void setNumberSlow(CVELTVariable& variable, double value);
    // The checks of every store: the variable's type (4110, `typeText` names
    // it) and its read-only flag (4111).  False when nothing is stored: the
    // grammar check stores nothing.
    bool mayStore(const CVELTVariable& variable, int type, const char* typeText);
    // Hands a new value to the accessor of a variable that has one.
    static void storeThroughAccessor(CVELTVariable& variable, CVELTVariable&& value);

    void parseDisplayItem();
    void parseDisplayCall();
    void parseAssignment();
    void parseNumberAssignment();
    void parseStringAssignment();
    void parseCollectionAssignment();
    void parseStructAssignment();
    void runSkipped(void (CVELTParser::*part)());
    CVELTVariable* loopVariable(const std::string& name);

    double parseComparison();
    double parseSum();
    double parseProduct();
    double parseUnary();
    double parseVariableOperand();
    double parseConstant();
    std::string parseStringTerm();
    VELTCollection parseCollectionTerm();
    VELTCollection parseCollectionLiteral();
    CVELTVariable parseStructureSize();
    void parseArgument(VELTArgumentList& arguments);
    // Keeps the name of a call that ended (`joined` as filled by readScriptName).
    void noteCallName(const std::string& name, const std::string& joined)
    {
        if (&name == &joined) {
            lastJoinedName_ = joined;
            lastCallName_ = &lastJoinedName_;
        } else {
            lastCallName_ = &name;
        }
    }
    bool canBeginArgument() const { return beginsArgument(token_->kind, token_->word); }
    // What a call's name stands for, kept on the name's token (4101 when nothing).
    VELTCallCache& callTarget(const VELTToken& nameToken, const std::string& name);
    // Calls what the name stands for with the arguments (check-only: nothing).
    CVELTVariable invokeCall(VELTCallCache& target, const VELTToken& nameToken, const std::string& name,
                             VELTArgumentList& arguments);
    // The same for a result read as a number (never in check-only mode): true
    // with just the number when the result is a plain number, else false with
    // the whole result.
    bool invokeCallForNumber(VELTCallCache& target, const VELTToken& nameToken, const std::string& name,
                             VELTArgumentList& arguments, double& number, VELTResultPlace& result);
    // The same for a system function called with number arguments.
    bool invokeSystemForNumber(VELTCallCache& target, const std::string& name, const double* values, size_t count,
                               double& number, VELTResultPlace& result);
    // The same for a script (not a system function) called with number arguments.
    bool invokeScriptForNumber(VELTCallCache& target, const VELTToken& nameToken, VELTParameters arguments,
                               double& number, VELTResultPlace& result);
    // The argument list of a call at the current depth, for as long as it lives.
    class CallFrame {
    public:
        explicit CallFrame(CVELTParser& parser);
        ~CallFrame();
        CallFrame(const CallFrame&) = delete;
        CallFrame& operator=(const CallFrame&) = delete;
        VELTArgumentList& arguments;

    private:
        CVELTParser& parser_;
    };
    // Calls a struct function with the arguments of the list.
    VELTVarTable callStructFunction(VELTStructFunction function, VELTArgumentList& arguments);
    // Runs the statement at the current token compiled when it compiles
    // cleanly and fits under the nesting limit; false when the reader must.
    bool runCompiledStatement();
    VELTCompiledCode& compiledCode();

    std::unique_ptr<CVELTLexer> lexer_;
    std::vector<VELTToken> tokens_;
    int32_t index_ = -1;
    int32_t lastIndex_ = -1; // of the final end token
    const VELTToken* token_ = nullptr;
    const std::string* lastName_ = nullptr;       // identifier of the latest variable reference
    std::shared_ptr<VELTVarTable> heldMembers_;   // member table the latest reference went through
    // Name of the latest call: its token's text, or lastJoinedName_ for a name of several parts.
    const std::string* lastCallName_ = &lastJoinedName_;
    std::string lastJoinedName_;
    uint32_t runGeneration_ = 1;                  // counts removals of the run table's entries
    // Argument lists of the calls in progress, one per nesting depth; an
    // emptied list keeps its slots for the next call at that depth.
    std::vector<std::unique_ptr<VELTArgumentList>> argumentLists_;
    // The run-table records of 参数1, 参数2, ... once arguments were passed.
    std::vector<CVELTVariable*> parameterRecords_;
    size_t callDepth_ = 0;
    CVELTVariable* resultRecord_ = nullptr; // the run-table entry of 结果 once there is one
    std::unique_ptr<VELTCompiledCode> compiled_; // statements compiled from the current text
    std::vector<CVELTVariable*> runRecords_;     // the records of runTable (see clearRunTable)
    // No record of runTable is in use: a run may start without emptying it.
    // Whatever declares into runTable clears the flag.
    bool runTableClear_ = true;
    // The frame of the run in progress: the run-table records it took by a
    // declaration or as number arguments, each taken from its released state.
    // While frameOnly_ no record was taken another way (arguments of other
    // kinds, parameter tables, a new entry), so ending the run gives back
    // just these; a number among them holds nothing but its type and value,
    // as a number record cannot be given anything else.
    std::vector<CVELTVariable*> frame_;
    bool frameOnly_ = true;
};

// Variables by scope: S system, G global, L the parser's local table, others
// the given member table or the run table.
CVELTVariable* findVariable(CVELTParser& parser, const std::string& name, VELTVarTable* members = nullptr);
// Creates a variable in the scope its name selects (4135 for S, 4096 when it exists).
CVELTVariable& declareVariable(CVELTParser& parser, const std::string& name, int type);
// Members of a structure variable (a copy) and their replacement (the
// table is taken, not copied).
VELTVarTable getStructMembers(CVELTParser& parser, CVELTVariable& variable);
void setStructMembers(CVELTParser& parser, CVELTVariable& variable, VELTVarTable&& members);
// The single integer argument 参数1 of a built-in (4121 / 4122 / 4110).
int32_t singleIntParameter(CVELTParser& parser, VELTArguments arguments);
