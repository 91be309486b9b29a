// What a caller outside the game sees of the pack reader: the exported names
// and run-time dependencies of libkovarc.so and kovarc.dll, a C99 client, and
// the DLL at work in a Windows program under wine.
#include "pack_image.h"
#include "support/temp_dir.h"
#include "support/test_gaps.h"
#include "support/text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Both export tests compare this whole set for equality, so an additional export fails as surely
// as a missing one. A name with C++ mangling would fail too.
const std::set<std::string> kExports = {"DestroyPack", "GetMPtr", "OpenPackFile"};

// A test that cannot run for a missing tool reports itself skipped with the
// package to install (support/test_gaps.h).
void missingTool(const std::string& what)
{
    // The return from this helper does not end the test body, so callers write `return
    // missingTool(...)`, which is allowed because both are void.
    cannotRunHere(what);
}

// Splits on any run of white space. A blank line gives an empty vector, so callers check for that
// before they take back().
std::vector<std::string> wordsOf(const std::string& line)
{
    std::vector<std::string> words;
    std::istringstream in(line);
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

TEST(KovarcLibrary, ExportsExactlyTheThreeFunctions)
{
    // -D reads the dynamic symbol table, the one a loader sees, and --defined-only leaves out the
    // symbols the library itself imports.
    ProgramResult nm = runProgram({"nm", "-D", "--defined-only", KOVARC_LIBRARY}, ".");
    ASSERT_EQ(nm.exitStatus, 0) << nm.output;
    std::set<std::string> names;
    for (const std::string& line : linesOf(nm.output)) {
        std::vector<std::string> words = wordsOf(line);
        // The symbol name is the last column of a line, after the address and the type letter.
        if (!words.empty())
            names.insert(words.back());
    }
    EXPECT_EQ(names, kExports) << nm.output;
}

TEST(KovarcLibrary, NeedsOnlyTheCAndCxxRunTimes)
{
    ProgramResult readelf = runProgram({"readelf", "-d", KOVARC_LIBRARY}, ".");
    ASSERT_EQ(readelf.exitStatus, 0) << readelf.output;
    std::set<std::string> allowed = {"libstdc++.so.6", "libm.so.6", "libgcc_s.so.1", "libc.so.6"};
    std::vector<std::string> sanitizerPrefixes;
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer build instruments the library too.
    sanitizerPrefixes = {"libasan.so", "libubsan.so"};
#endif
    int needed = 0;
    for (const std::string& line : linesOf(readelf.output)) {
        // A dependency line ends like "(NEEDED) Shared library: [libc.so.6]"; the other dynamic
        // entries are passed over.
        size_t open = line.find("(NEEDED)");
        if (open == std::string::npos)
            continue;
        size_t from = line.find('[', open), to = line.find(']', open);
        ASSERT_NE(from, std::string::npos) << line;
        // Takes what stands between the brackets: with '[' at 0 and ']' at 10 the length is 10 - 0
        // - 1 = 9, "libc.so.6".
        std::string library = line.substr(from + 1, to - from - 1);
        bool sanitizer = false;
        // rfind with position 0 can match only at the start, so this is a prefix test and a
        // version number after ".so" does not matter. In other builds the list is empty and
        // nothing is excused.
        for (const std::string& prefix : sanitizerPrefixes)
            sanitizer = sanitizer || library.rfind(prefix, 0) == 0;
        EXPECT_TRUE(allowed.count(library) || sanitizer) << library;
        ++needed;
    }
    // Without this the test would pass with nothing checked if no line had the expected form.
    EXPECT_GT(needed, 0) << readelf.output;
}

TEST(KovarcLibrary, AC99ProgramUsesItThroughTheHeaderAndDlsym)
{
    TempDir dir;
    // The entry is stored in lower case because build() hashes names as given; the client asks for
    // it in mixed case, so the library has to fold the name.
    dir.write("mod/data.pak", pack_image::build({{"dir\\hello.txt", "hello, modder"}}));
    dir.write("packs.txt", "mod\\data.pak\r\n");
    ProgramResult client =
        runProgram({KOVARC_C_CLIENT, "packs.txt", "DIR\\Hello.txt", "hello, modder", KOVARC_LIBRARY}, dir.path());
    EXPECT_EQ(client.exitStatus, 0) << client.output;
    EXPECT_NE(client.output.find("all checks passed"), std::string::npos) << client.output;
}

// The sections of `objdump -p` that name the DLL's exports and imports.
struct DllTables {
    std::set<std::string> exports;
    std::set<std::string> imports;
};

// Reads the dump in one pass. The table's heading switches inExports on, and each line after it
// adds its last word until a blank line switches it off. Import lines are known by their own text.
DllTables dllTables(const std::string& dump)
{
    DllTables tables;
    bool inExports = false;
    for (const std::string& line : linesOf(dump)) {
        if (line.find("[Ordinal/Name Pointer] Table") != std::string::npos) {
            inExports = true;
            continue;
        }
        std::vector<std::string> words = wordsOf(line);
        if (inExports) {
            // Without this stop, the last words of later sections would be taken for exports.
            if (words.empty()) {
                inExports = false;
                continue;
            }
            tables.exports.insert(words.back());
        }
        if (words.size() == 3 && words[0] == "DLL" && words[1] == "Name:")
            tables.imports.insert(words[2]);
    }
    return tables;
}

TEST(KovarcDll, ExportsTheThreeNamesAndImportsOnlyKernel32AndMsvcrt)
{
    if (std::string(KOVARC_DLL).empty())
        return missingTool("kovarc.dll was not built: install g++-mingw-w64-x86-64-win32 and configure again");
    if (std::string(KOVARC_MINGW_OBJDUMP).empty())
        return missingTool("x86_64-w64-mingw32-objdump is missing: install binutils-mingw-w64-x86-64");
    // Reached only when the DLL and the tool are there, so a missing tool skips the test while a
    // failing tool fails it.
    ProgramResult dump = runProgram({KOVARC_MINGW_OBJDUMP, "-p", KOVARC_DLL}, ".");
    ASSERT_EQ(dump.exitStatus, 0) << dump.output;
    DllTables tables = dllTables(dump.output);
    EXPECT_EQ(tables.exports, kExports) << dump.output;
    // An exact, case-sensitive match: a further DLL fails the test, and so does the loss of either
    // of these two.
    EXPECT_EQ(tables.imports, (std::set<std::string>{"KERNEL32.dll", "msvcrt.dll"})) << dump.output;
}

TEST(KovarcDll, AWindowsProgramRunsTheMainCasesUnderWine)
{
    if (std::string(KOVARC_DLL).empty())
        return missingTool("kovarc.dll was not built: install g++-mingw-w64-x86-64-win32 and configure again");
    if (access(KOVARC_WINE, X_OK) != 0)
        return missingTool(std::string(KOVARC_WINE) + " is missing: install wine64");
    // The program and the DLL side by side, as a modder's tool ships them; the
    // program writes its packs and list into the same folder.
    TempDir dir;
    // The program loads "kovarc.dll" by its bare name, so the DLL has to lie where Windows looks
    // for it, such as the program's own folder.
    fs::copy_file(KOVARC_DLL, dir.file("kovarc.dll"));
    fs::copy_file(KOVARC_WINDOWS_TEST, dir.file("kovarc_win_test.exe"));
    ProgramResult run = runProgram({KOVARC_WINE_SCRIPT, "kovarc_win_test.exe"}, dir.path());
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    // The program prints this only at its very end with no failed check, so it confirms that the
    // run got there, beyond the exit status handed on by the script.
    EXPECT_NE(run.output.find("all checks passed"), std::string::npos) << run.output;
}

} // namespace
