// The demo-data builder: reads the sources of data/demo/ and writes a complete
// data folder that the game starts in.  The same sources give the same bytes.
#pragma once

#include <string>

struct DemoBuildSummary {
    int files = 0;        // files written
    long long bytes = 0;  // their total size
};

// Builds the data folder `outputDir` from `sourceDir`.  Files of earlier
// builds are overwritten; files the game writes there (settings, saves, the
// log) are left alone, except that the settings ("config.xml", made when
// missing) get the name of the demo's Chinese font.  Throws BuildError (source_reader.h) with the file and
// line of a fault in the sources, and ZYR_Exception when a file cannot be
// written.  The two fonts are copied from their Debian packages' paths.
DemoBuildSummary buildDemoData(const std::string& sourceDir, const std::string& outputDir);

// Where the fonts are copied from.
extern const char* const kChineseFontSource;
extern const char* const kMonospaceFontSource;
// The demo's Chinese font under "resource/", a name the game's font
// table does not know, so that its glyphs are not lifted.
extern const char* const kDemoFontName;
