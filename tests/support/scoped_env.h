// An environment variable set for a scope (a fake program's folder first on
// PATH, a record file for it) and put back afterwards.
#pragma once

#include <cstdlib>
#include <string>

// Sets an environment variable for a scope and puts the old value back.
class ScopedEnv {
public:
    // Sets the variable, or removes it when `value` is null.
    ScopedEnv(const char* name, const char* value) : name_(name)
    {
        const char* old = getenv(name);
        hadOld_ = old != nullptr;
        if (old)
            old_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ScopedEnv(const char* name, const std::string& value) : ScopedEnv(name, value.c_str()) {}
    ~ScopedEnv()
    {
        if (hadOld_)
            setenv(name_, old_.c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    const char* name_;
    bool hadOld_ = false;
    std::string old_;
};
