// A small world for language tests: a temporary data folder entered as the
// working folder, the script root "velt/" in it, scripts written from UTF-8
// as GBK files, and runs whose log output is captured (as UTF-8).
#pragma once

#include "runners/velt_run/velt_run_core.h"
#include "files/file_services.h"
#include "script/script_runner.h"
#include "support/temp_dir.h"

#include <fcntl.h>
#include <functional>
#include <memory>
#include <unistd.h>

#include <gtest/gtest.h>

// Runs `action` with standard output sent to a file and returns what it wrote.
inline std::string captureOutput(const std::function<void()>& action)
{
    std::string path = "captured_output.txt";
    fflush(stdout);
    int saved = dup(1);
    int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(file, 1);
    close(file);
    try {
        action();
    } catch (...) {
        fflush(stdout);
        dup2(saved, 1);
        close(saved);
        throw;
    }
    fflush(stdout);
    dup2(saved, 1);
    close(saved);
    std::string output = readFileBytes(path);
    unlink(path.c_str());
    return output;
}

class ScriptWorld : public ::testing::Test {
protected:
    void SetUp() override
    {
        chdir_ = std::make_unique<ScopedChdir>(folder_.path());
        savedRoot_ = scriptRoot;
        scriptRoot = "velt/";
        clearFileExistsCache();
        resetScriptState();
        folder_.write("velt/alias.velt", "");
    }
    void TearDown() override
    {
        resetScriptState();
        clearFileExistsCache();
        scriptRoot = savedRoot_;
        chdir_.reset();
    }

    // Writes velt/<name>.velt (the name and text in UTF-8) as GBK.
    void writeScript(const std::string& name, const std::string& utf8Text)
    {
        folder_.write(velt_run::toGbk("velt/" + name + ".velt"), velt_run::toGbk(utf8Text));
    }
    // Runs a script by name the way velt_run does and returns the output.
    std::string run(const std::string& name, const std::vector<std::string>& arguments = {})
    {
        return captureOutput([&] { velt_run::runScriptCase(name, arguments); });
    }
    void writeScript(const std::string& name, const char8_t* utf8Text)
    {
        writeScript(name, std::string(reinterpret_cast<const char*>(utf8Text)));
    }
    // Writes and runs one script.
    std::string runText(const std::string& utf8Text, const std::vector<std::string>& arguments = {})
    {
        writeScript("case", utf8Text);
        return run("case", arguments);
    }
    std::string runText(const char8_t* utf8Text, const std::vector<std::string>& arguments = {})
    {
        return runText(std::string(reinterpret_cast<const char*>(utf8Text)), arguments);
    }

    TempDir folder_;
    std::unique_ptr<ScopedChdir> chdir_;
    std::string savedRoot_;
};
