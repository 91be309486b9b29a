// demo_builder SOURCE_DIR OUTPUT_DIR: writes the demo game's data folder.
#include "demo_builder.h"
#include "source_reader.h"

#include "base/zyr_exception.h"

#include <cstdio>
#include <exception>

// Returns 0 on success, 1 when the build threw and 2 for a wrong number of arguments.
int main(int argc, char** argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: %s SOURCE_DIR OUTPUT_DIR\n", argv[0]);
        return 2;
    }
    try {
        const DemoBuildSummary summary = buildDemoData(argv[1], argv[2]);
        printf("demo data: %d files, %lld bytes in %s\n", summary.files, summary.bytes, argv[2]);
        return 0;
    } catch (ZYR_Exception& e) {
        // This exception has its own handler because its message is converted from GBK to UTF-8
        // before it is printed.
        fprintf(stderr, "demo_builder: %s\n", gbkToUtf8Text(e.fullMessage()).c_str());
    } catch (const std::exception& e) {
        fprintf(stderr, "demo_builder: %s\n", e.what());
    }
    return 1;
}
