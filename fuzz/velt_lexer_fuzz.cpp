// Fuzz target of the VELT lexer: every token of any text, read to its end or
// its first error, with a saved position restored on the way; the same text
// read as the alias file.
#include "fuzz_support.h"

#include "script/script_runner.h"
#include "script/velt_lexer.h"

#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::enterWorkFolder();
    CVELTLexer lexer;
    lexer.loadBytes(reinterpret_cast<const char*>(data), size);
    std::vector<char> token(kMaxTokenText + 1);
    LexerPosition middle;
    for (size_t count = 0;; ++count) {
        if (count == 3)
            middle = lexer.savePosition();
        const int kind = lexer.nextToken(token.data());
        if (kind == TOKEN_END || kind >= 4096)
            break;
        if (count > size + 1)
            abort(); // every token takes at least one byte
    }
    lexer.restorePosition(middle);
    lexer.nextToken(token.data());

    scriptRoot = "";
    fuzz::writeFile("alias.velt", data, size);
    loadAliasFile();
    return 0;
}
