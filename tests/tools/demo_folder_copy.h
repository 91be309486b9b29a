// The demo data folder that most tests of this folder read or start the game
// in.  A test run builds it once, with the builder program, before the tests
// that need it (the entry demo_folder.Build of tests/CMakeLists.txt, which
// names it in MIREL_DEMO_FOLDER); each test copies it, since a start or a
// settings load writes into its folder.  A test program run by hand, without
// MIREL_DEMO_FOLDER, builds the folder itself.
#pragma once

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>

// Fills the empty folder `path` with the demo data folder, and leaves the
// Chinese converters open, as a build does.
void makeDemoFolder(const std::string& path);
// The same for a test whose own process reads none of the folder's texts
// (it starts the game or a runner on it): the converters, whose dictionaries
// take a good part of a second to load in the sanitizer build, stay as they
// were when the folder is a copy.
void copyDemoFolder(const std::string& path);

// A suite of tests that each start the game or a runner on a fresh copy of
// one demo folder, copied once for the suite.
class DemoFolderSuite : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    // A fresh copy of the suite's folder in `to`, set for a run without
    // updater, first-run notice or sound, on the back end `openGL`.
    static void copyDemo(const TempDir& to, int openGL = 0);
    static TempDir* demo;
};

// A suite of tests that read one demo folder, built once for the suite in
// `folder` (a test that writes into it writes for the suite's later tests).
class DemoFolderReadSuite : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    static TempDir* folder;
};
