// Running scripts by name: lookup through the caller's folder, the script
// root and the aliases of "alias.velt", one cached parser per script path,
// numbered parameters and the result 结果, and the grammar check of every script.
#pragma once

#include "script/velt_parser.h"

#include <memory>
#include <string>
#include <unordered_map>

// Folder of the script files, "mirel/velt/" in the game (set by its entry).
extern std::string scriptRoot;
// Alias to script path, read from scriptRoot + "alias.velt".
extern std::unordered_map<std::string, std::string> scriptAliases;
// Resolved script path to the parser that owns its text, L variables and run count.
extern std::unordered_map<std::string, std::unique_ptr<CVELTParser>> parserCache;
// Counts changes of what names resolve to (aliases read, parsers cleared);
// resolutions kept from older counts are not used.
extern uint32_t scriptGeneration;
// Number of script runs in progress.
extern int32_t scriptRunDepth;
// Set by the grammar check when a script's check did not end with 0.
extern bool scriptCheckFailed;

void loadAliasFile();
// Reads the alias file unless it was read already (also when it was missing).
void loadAliasFileOnce();
// The script path for a name used in a call, or "" when there is none.
std::string resolveScriptPath(const std::string& name, const CVELTParser* caller);
// True for a system function (by its name with "S") or a script that resolves.
bool callableExists(const std::string& name, const CVELTParser* caller);

// The parameter tables passed in are handed to the run and left empty.
CVELTVariable runScript(CVELTParser* caller, const std::string& name, VELTParameters parameters, bool checkOnly,
                        bool missingAllowed);
// Runs a resolved script path: its cached parser (`known` when the caller
// already has it) or a new one; `used` receives the parser.
CVELTVariable runResolvedScript(CVELTParser* caller, const std::string& path, VELTParameters parameters,
                                bool checkOnly, CVELTParser* known = nullptr, CVELTParser** used = nullptr);
// The same for a call whose result is read as a number: true with just the
// number when 结果 is a plain number (or missing), else false with the whole result.
bool runResolvedScriptForNumber(CVELTParser* caller, const std::string& path, VELTParameters parameters,
                                CVELTParser* known, CVELTParser** used, double& number, VELTResultPlace& result);
CVELTVariable loadAndRunScript(CVELTParser& parser, CVELTParser* caller, const std::string& name,
                               VELTParameters parameters, bool checkOnly);
CVELTVariable runLoadedScript(CVELTParser& parser, VELTParameters parameters, bool checkOnly);
CVELTVariable runScriptText(CVELTParser& parser, const char* text, VELTParameters parameters, bool checkOnly);

// Checks the grammar of every script below the root and in the archive; the
// first error leaves as its ZYR_Exception.  1 when a check failed otherwise.
int checkAllScriptSyntax();
void checkScriptFile(const std::string& path);

void clearParserCache();
bool clearParserCacheIfIdle();

// Forgets the program-wide script state (cached parsers, aliases, resolved
// names, G variables) so that a test starts from a clean slate.
void resetScriptState();
