// Test helpers: a fresh temporary folder per test, files written into it, the program run in it.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace nbtest {

class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    const std::filesystem::path& path() const { return path_; }
    void write(const std::string& name, const std::string& text) const;
    std::string read(const std::string& name) const;
    std::vector<std::string> lines(const std::string& name) const;
    bool exists(const std::string& name) const;

private:
    std::filesystem::path path_;
};

struct RunResult {
    int status = 0;
    std::string console;
    std::string err;
};

// Runs the program in-process in `folder`.
RunResult run_program(const std::filesystem::path& folder);

// Joins lines with '\n' and a final '\n'.
std::string text(const std::vector<std::string>& lines);

// Path of an installed tool such as /usr/bin/python3 with gemmi; empty when absent.
bool have_gemmi();
// True when running in CI, where a missing test-only tool is a failure, not a skip.
bool in_ci();

}  // namespace nbtest
