/*
 * Turns script names into paths and runs each script on the one parser cached for its path. A call
 * passes through resolveScriptPath to runResolvedScript, which loads the text on first use and
 * reuses the parser afterwards; both cases end in runToEnd, which parses the body and reports loop
 * control outside loops as an error mark. The result is moved out of the run table before that
 * table is cleared. Aliases are read before the first name resolves, and resolved names, misses
 * included, stay cached until the aliases are reloaded or the state is reset. The grammar check
 * takes the same route with checkOnly set.
 */
#include "script/script_runner.h"

#include "base/log.h"
#include "base/zyr_exception.h"
#include "script/script_files.h"
#include "script/script_run_steps.h"
#include "script/velt_builtins.h"

#include <vector>

std::string scriptRoot;
std::unordered_map<std::string, std::string> scriptAliases;
std::unordered_map<std::string, std::unique_ptr<CVELTParser>> parserCache;
int32_t scriptRunDepth = 0;
uint32_t scriptGeneration = 1;
bool scriptCheckFailed = false;

namespace {

// The alias file is read once, even when it is missing or empty.
bool aliasFileRead = false;
// Resolved names by script root, caller folder and name.  The existence
// answers behind them are cached by the file services as well.
std::unordered_map<std::string, std::string> resolvedNames;

bool scriptExists(const std::string& path)
{
    return scriptFileExists(scriptRoot + path + ".velt");
}

// A script running itself is refused on purpose: its one parser holds the
// running text's position and run table, which a second run would overwrite.
[[noreturn]] void refuseRecursion(CVELTParser* caller, const std::string& path)
{
    // With a caller the error is raised through that parser; the throw below serves runs that have
    // none, as in runToEnd.
    if (caller)
        caller->error(ERR_SCRIPT, "脚本 %s 正在运行，不能再次运行自身。", path.c_str());
    throwScriptError(ERR_SCRIPT, "脚本 %s 正在运行，不能再次运行自身。", path.c_str());
}

} // namespace

void loadAliasFile()
{
    // Cached resolutions, misses included, may rest on the old aliases, so both tables go
    // together, and the raised count retires resolutions kept elsewhere.
    scriptAliases.clear();
    resolvedNames.clear();
    ++scriptGeneration;
    aliasFileRead = true;
    CVELTLexer lexer;
    if (lexer.loadFile((scriptRoot + "alias.velt").c_str()) != 0) {
        logError("别名文件打开失败。\n");
        return;
    }
    // A line: script path, blanks, alias; each a name of identifiers joined by "/".
    std::vector<char> token(kMaxTokenText + 1);
    // The line "a/b c" builds names[0] as "a", "a/", "a/b", then begins names[1] with "c"; its
    // line end stores scriptAliases["c"] = "a/b".
    std::string names[2];
    int count = 0;        // names begun on this line
    bool joining = false; // a "/" waits for the next piece
    for (;;) {
        int kind = lexer.nextToken(token.data());
        bool bad = false;
        if (kind == TOKEN_END)
            return;
        // Neither token touches count or joining, so a half-read line keeps its state across them.
        if (kind == TOKEN_COMMENT || kind == TOKEN_CONTINUATION)
            continue;
        if (kind == TOKEN_IDENTIFIER) {
            if (joining) {
                names[count - 1] += token.data();
                joining = false;
            } else if (count < 2) {
                names[count++] = token.data();
            } else {
                bad = true;
            }
        } else if (kind == TOKEN_ARITHMETIC) {
            if (std::string(token.data()) == "/") {
                // A "/" needs a name before it and cannot follow another "/".
                if (count == 0 || joining)
                    bad = true;
                else {
                    names[count - 1] += '/';
                    joining = true;
                }
            }
        } else if (kind == TOKEN_LINE_END) {
            // A blank line passes with count 0, while a single name or a trailing "/" is an error.
            // When an alias is repeated, the later line wins.
            if (count == 2 && !joining)
                scriptAliases[names[1]] = names[0];
            else if (count != 0)
                bad = true;
            count = 0;
            joining = false;
        } else {
            bad = true;
        }
        // The first error ends the reading, but aliases from the lines above it stay in force.
        if (bad) {
            logError("语法错误：alias.velt的行%d 列%d。\n", lexer.line() + 1, lexer.column() + 1);
            return;
        }
    }
}

void loadAliasFileOnce()
{
    if (!aliasFileRead)
        loadAliasFile();
}

std::string resolveScriptPath(const std::string& name, const CVELTParser* caller)
{
    loadAliasFileOnce();
    std::string folder;
    if (caller) {
        // A caller at "a/b/c" gives the folder "a/b/"; one directly in the root has no slash and
        // leaves the folder empty.
        size_t slash = caller->scriptPath.rfind('/');
        if (slash != std::string::npos)
            folder = caller->scriptPath.substr(0, slash + 1);
    }
    // The folder is part of the key because one name can resolve differently for two callers. The
    // line breaks keep folder "a/" with name "b" apart from an empty folder with name "a/b".
    std::string key = scriptRoot;
    key += '\n';
    key += folder;
    key += '\n';
    key += name;
    auto cached = resolvedNames.find(key);
    if (cached != resolvedNames.end())
        return cached->second;

    std::string result;
    // The nearest script wins: the caller's folder, then the root, then an alias. An alias is thus
    // reached only when no script has that name, and its target is looked up from the root alone.
    if (!folder.empty() && scriptExists(folder + name)) {
        result = folder + name;
    } else if (scriptExists(name)) {
        result = name;
    } else {
        auto alias = scriptAliases.find(name);
        if (alias != scriptAliases.end() && scriptExists(alias->second))
            result = alias->second;
    }
    // A miss is stored as an empty string, so asking again for a missing script costs no further
    // file lookup.
    resolvedNames.emplace(std::move(key), result);
    return result;
}

bool callableExists(const std::string& name, const CVELTParser* caller)
{
    return systemFunctionMap.count(name) || !resolveScriptPath(name, caller).empty();
}

CVELTVariable runScript(CVELTParser* caller, const std::string& name, VELTParameters parameters, bool checkOnly,
                        bool missingAllowed)
{
    std::string path = resolveScriptPath(name, caller);
    if (path.empty()) {
        // A caller that tolerates a missing script gets the number 0, the same value as a script
        // that sets no result.
        if (missingAllowed)
            return CVELTVariable::makeNumber("结果", 0);
        throw ZYR_Exception(ERR_SCRIPT_MISSING, "错误：脚本 %s 不存在。", name.c_str());
    }
    return runResolvedScript(caller, path, parameters, checkOnly);
}

bool endedBySignal(CVELTParser& parser, ZYR_Exception& signal)
{
    switch (signal.errorNumber()) {
    case ERR_SCRIPT_END: return false;
    case ERR_LOOP_CONTINUE: parser.logError(4105, "循环体之外的 继续循环。"); return true;
    case ERR_LOOP_BREAK: parser.logError(4106, "循环体之外的 结束循环。"); return true;
    default:
        // An error: the run's frame is given back now, as by the other ways out.
        parser.clearRunTable();
        // This rethrows the exception being handled, so the function may only be called from
        // inside a catch handler.
        throw;
    }
}

namespace {

// Runs a loaded script to its end; true when it ended with the error mark
// (loop control outside every loop).  The run table still holds the run's
// variables.
bool runToEnd(CVELTParser& parser, VELTParameters parameters, bool checkOnly)
{
    // This must come before rewind and startRunTable, which would overwrite the position and
    // variables of the run in progress.
    if (parser.running)
        refuseRecursion(nullptr, parser.scriptPath);
    parser.rewind();
    ++parser.runCount;
    parser.startRunTable(parameters);
    bool errorMark = false;
    {
        // The inner block ends the guard before the return, so the parser no longer counts as
        // running while the result is read. When endedBySignal rethrows, the guard's destructor
        // does the same.
        ScriptRunGuard guard(parser);
        parser.checkOnly = checkOnly;
        try {
            parser.runScriptBody();
        } catch (ZYR_Exception& signal) {
            errorMark = endedBySignal(parser, signal);
        }
    }
    return errorMark;
}

} // namespace

bool runResolvedScriptForNumber(CVELTParser* caller, const std::string& path, VELTParameters parameters,
                                CVELTParser* known, CVELTParser** used, double& number, VELTResultPlace& result)
{
    CVELTParser* parser = known;
    if (!parser) {
        auto cached = parserCache.find(path);
        if (cached == parserCache.end()) {
            // On first use the script still has to be loaded, so the whole variable is handed back
            // even if it is a plain number, and `number` is left untouched.
            result = runResolvedScript(caller, path, parameters, false, nullptr, used);
            return false;
        }
        parser = cached->second.get();
    }
    // Set before the run, so the caller has the parser even when the run throws.
    if (used)
        *used = parser;
    if (parser->running)
        refuseRecursion(caller, path);
    bool errorMark = runToEnd(*parser, parameters, false);
    return numberResult(*parser, errorMark, number, result);
}

CVELTVariable runResolvedScript(CVELTParser* caller, const std::string& path, VELTParameters parameters,
                                bool checkOnly, CVELTParser* known, CVELTParser** used)
{
    CVELTParser* parser = known;
    if (!parser) {
        auto cached = parserCache.find(path);
        if (cached == parserCache.end()) {
            // The parser enters the cache before its first run, so a script that calls itself
            // during that run finds it marked as running and is refused. The map holds it by
            // pointer, so its address stays valid when nested calls add more scripts.
            parser = parserCache.emplace(path, std::make_unique<CVELTParser>()).first->second.get();
            if (used)
                *used = parser;
            // The path is already resolved: load it from the root, not again
            // relative to the caller's folder.
            return loadAndRunScript(*parser, nullptr, path, parameters, checkOnly);
        }
        parser = cached->second.get();
    }
    if (used)
        *used = parser;
    if (parser->running)
        refuseRecursion(caller, path);
    return runLoadedScript(*parser, parameters, checkOnly);
}

CVELTVariable loadAndRunScript(CVELTParser& parser, CVELTParser* caller, const std::string& name,
                               VELTParameters parameters, bool checkOnly)
{
    parser.reset();
    parser.scriptPath = resolveScriptPath(name, caller);
    // Unlike runScript, this logs a missing or unloadable script and returns 0 instead of
    // throwing.
    if (parser.scriptPath.empty()) {
        logError("错误：脚本 %s 不存在。\n", name.c_str());
        return CVELTVariable::makeNumber("结果", 0);
    }
    if (parser.loadFile((scriptRoot + parser.scriptPath + ".velt").c_str()) != 0) {
        logError("错误：脚本 %s 加载错误。\n", name.c_str());
        return CVELTVariable::makeNumber("结果", 0);
    }
    return runLoadedScript(parser, parameters, checkOnly);
}

CVELTVariable runLoadedScript(CVELTParser& parser, VELTParameters parameters, bool checkOnly)
{
    bool errorMark = runToEnd(parser, parameters, checkOnly);
    static const std::string resultName = "结果";
    // A check ignores whatever the script left as its result: it yields 0, or -1 through the error
    // mark below, which checkScriptFile counts as a failure.
    CVELTVariable* found = checkOnly ? nullptr : parser.findResult();
    // The run table is emptied next: its 结果 is moved out (the record keeps
    // its name, which the next run's messages show).
    CVELTVariable result = found ? std::move(*found) : CVELTVariable::makeNumber(resultName, 0);
    if (found)
        found->name = result.name;
    parser.clearRunTable();
    if (errorMark)
        result.number = -1;
    return result;
}

CVELTVariable runScriptText(CVELTParser& parser, const char* text, VELTParameters parameters, bool checkOnly)
{
    // The reset comes first, so that the new text does not meet state left from an earlier one.
    parser.reset();
    parser.loadString(text);
    return runLoadedScript(parser, parameters, checkOnly);
}

void checkScriptFile(const std::string& path)
{
    // Names outside the root (shorter or with another prefix) are not scripts.
    if (path.size() <= scriptRoot.size() || path.compare(0, scriptRoot.size(), scriptRoot) != 0)
        return;
    // With the root "mirel/velt/", the path "mirel/velt/a/b.velt" becomes "a/b.velt" here and
    // "a/b" once the extension is cut off, the form in which resolveScriptPath takes names.
    std::string name = path.substr(scriptRoot.size());
    static const std::string extension = ".velt";
    if (name.size() < extension.size() || name.compare(name.size() - extension.size(), extension.size(), extension) != 0 ||
        name == "alias.velt")
        return;
    name.resize(name.size() - extension.size());
    // A parser of its own keeps the check out of parserCache, so cached scripts keep their text
    // and variables.
    CVELTParser parser;
    CVELTVariable result = loadAndRunScript(parser, nullptr, name, nullptr, true);
    if (result.type == VELT_NUMBER && result.number != 0)
        scriptCheckFailed = true;
}

int checkAllScriptSyntax()
{
    // The callbacks return nothing, so failures gather in this flag, which has to be cleared
    // before the two walks.
    scriptCheckFailed = false;
    writeLog("checking grammar of all velt scripts in %s... \n", scriptRoot.c_str());
    walkScriptFolder(scriptRoot, checkScriptFile);
    forEachArchivedScript(checkScriptFile);
    return scriptCheckFailed ? 1 : 0;
}

void clearParserCache()
{
    parserCache.clear();
    // Parser pointers kept with older resolutions now dangle; the raised count tells their holders
    // to resolve again.
    ++scriptGeneration;
}

bool clearParserCacheIfIdle()
{
    // Clearing during a run would destroy the parser whose body is still executing.
    if (scriptRunDepth != 0)
        return false;
    clearParserCache();
    return true;
}

void resetScriptState()
{
    parserCache.clear();
    scriptAliases.clear();
    resolvedNames.clear();
    ++scriptGeneration;
    // Makes the next lookup read the alias file again. The script root and the built-in tables are
    // left as they are.
    aliasFileRead = false;
    globalVariables.clear();
    ++variableGeneration;
    scriptRunDepth = 0;
    scriptCheckFailed = false;
}
