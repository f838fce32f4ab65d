/*
 * Gives a test its own folder under the system's temporary directory and runs the program on it
 * inside the test process, with console and error output caught in strings. The folder lasts as
 * long as its TempFolder object, so results must be read before that goes out of scope.
 */
#include "support/run_folder.h"

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <unistd.h>

#include "app/driver.h"

namespace nbtest {

namespace fs = std::filesystem;

TempFolder::TempFolder() {
    static std::atomic<int> counter{0};
    // The process id separates test processes running side by side, the counter separates folders
    // within one process, and the random number helps against a leftover folder under a reused id.
    std::random_device rd;
    path_ = fs::temp_directory_path() /
            ("nbtest-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" + std::to_string(rd()));
    fs::create_directories(path_);
}

TempFolder::~TempFolder() {
    // With an error code, a failed removal is ignored instead of throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(path_, ec);
}

void TempFolder::write(const std::string& name, const std::string& content) const {
    std::ofstream out(path_ / name, std::ios::binary);
    out << content;
}

std::string TempFolder::read(const std::string& name) const {
    std::ifstream in(path_ / name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Only the newline is dropped, so a carriage return stays in the line; a missing file gives no
// lines.
std::vector<std::string> TempFolder::lines(const std::string& name) const {
    std::vector<std::string> out;
    std::ifstream in(path_ / name, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) out.push_back(line);
    return out;
}

bool TempFolder::exists(const std::string& name) const { return fs::exists(path_ / name); }

RunResult run_program(const fs::path& folder) {
    std::ostringstream console, err;
    RunResult r;
    r.status = nb::run_nucbuild(folder, console, err);
    r.console = console.str();
    r.err = err.str();
    return r;
}

std::string text(const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines) s += l + "\n";
    return s;
}

bool have_gemmi() { return std::system("/usr/bin/python3 -c 'import gemmi' >/dev/null 2>&1") == 0; }

bool in_ci() {
    const char* ci = std::getenv("CI");
    return ci != nullptr && *ci != '\0';
}

}  // namespace nbtest
