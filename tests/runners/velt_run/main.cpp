// velt_run SCRIPT_ROOT NAME [ARG...]: runs the script NAME below SCRIPT_ROOT
// through the script runner with the arguments as 参数1, 参数2, ... and
// prints everything it logged, then its result.  Exit status 0 unless the
// runner cannot start.
#include "velt_run_core.h"

int main(int argc, char** argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: velt_run SCRIPT_ROOT NAME [ARG...]\n");
        return 2;
    }
    scriptRoot = argv[1];
    if (scriptRoot.empty() || scriptRoot.back() != '/')
        scriptRoot += '/';
    std::vector<std::string> arguments(argv + 3, argv + argc);
    velt_run::runScriptCase(argv[2], arguments);
    clearParserCache();
    return 0;
}
