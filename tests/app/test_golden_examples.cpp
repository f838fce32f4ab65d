// Golden runs: each bundled example runs in a fresh folder, and its console output, listing and
// every file it writes must equal, byte for byte, the reviewed copy under tests/golden/<example>/
// (the console as "console.txt"). A difference is reported with the first line that differs.
// How a copy is regenerated, and when it may change: tests/golden/README.md.
//
// To add an example: put its name in
// `golden_examples`, give it the files its prepare step would generate (see `prepare`), and
// regenerate its copy.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "search/library.h"
#include "support/run_folder.h"

namespace {

namespace fs = std::filesystem;

const char* const console_file = "console.txt";

fs::path golden_folder(const std::string& example) { return fs::path(NB_SOURCE_DIR) / "tests" / "golden" / example; }

bool regenerating() {
    const char* v = std::getenv("NB_REGENERATE_GOLDEN");
    return v != nullptr && *v != '\0' && std::string(v) != "0";
}

std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::vector<std::string> split_lines(const std::string& s) {
    std::vector<std::string> out;
    std::string line;
    std::istringstream in(s);
    while (std::getline(in, line)) out.push_back(line);
    return out;
}

// "" when equal; otherwise where the two texts part.
std::string first_difference(const std::string& got, const std::string& want) {
    if (got == want) return "";
    const auto g = split_lines(got), w = split_lines(want);
    for (std::size_t i = 0; i < std::max(g.size(), w.size()); ++i) {
        const std::string* a = i < g.size() ? &g[i] : nullptr;
        const std::string* b = i < w.size() ? &w[i] : nullptr;
        if (a != nullptr && b != nullptr && *a == *b) continue;
        std::ostringstream out;
        out << "first difference at line " << i + 1 << "\n  got:    "
            << (a != nullptr ? "\"" + *a + "\"" : "(end of file)") << "\n  golden: "
            << (b != nullptr ? "\"" + *b + "\"" : "(end of file)");
        return out.str();
    }
    return "the files differ in their line ends or final newline";
}

// The files an example's prepare step would make, made here in-process: the search example's
// conformer library (its prepare script runs make_library with these steps). The library itself
// is not kept with the golden copy.
void prepare(const std::string& example, const fs::path& folder) {
    if (example != "search") return;
    nb::search::LibraryGridSpec grid;
    for (int k = 7; k <= 11; ++k) grid.torsion_step[static_cast<std::size_t>(k)] = 18;
    grid.torsion_step[12] = 20;
    nb::search::write_library(grid, folder, "bdnlib");
}

class GoldenRun : public ::testing::TestWithParam<std::string> {};

TEST_P(GoldenRun, ListingAndEveryOutputFileAsReviewed) {
    const std::string example = GetParam();
    const fs::path source = fs::path(NB_SOURCE_DIR) / "examples" / example;
    nbtest::TempFolder folder;
    std::set<std::string> inputs;
    for (const auto& e : fs::directory_iterator(source)) {
        fs::copy(e.path(), folder.path() / e.path().filename(), fs::copy_options::recursive);
        inputs.insert(e.path().filename().string());
    }
    prepare(example, folder.path());
    for (const auto& e : fs::directory_iterator(folder.path())) inputs.insert(e.path().filename().string());

    const nbtest::RunResult r = nbtest::run_program(folder.path());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");

    std::set<std::string> outputs;
    for (const auto& e : fs::directory_iterator(folder.path()))
        if (inputs.count(e.path().filename().string()) == 0) outputs.insert(e.path().filename().string());
    ASSERT_EQ(outputs.count(console_file), 0u) << "the run writes a file of the golden console's name";

    const fs::path golden = golden_folder(example);
    if (regenerating()) {
        fs::remove_all(golden);
        fs::create_directories(golden);
        std::ofstream(golden / console_file, std::ios::binary) << r.console;
        for (const std::string& name : outputs) fs::copy_file(folder.path() / name, golden / name);
        GTEST_SKIP() << "golden copy of " << example << " written to " << golden;
    }

    ASSERT_TRUE(fs::is_directory(golden)) << "no golden copy at " << golden;
    std::set<std::string> expected;
    for (const auto& e : fs::directory_iterator(golden))
        if (e.path().filename() != console_file) expected.insert(e.path().filename().string());
    EXPECT_EQ(outputs, expected) << "the run writes other files than the golden copy holds";

    const std::string console = first_difference(r.console, read_file(golden / console_file));
    EXPECT_EQ(console, "") << "console output:\n" << console;
    for (const std::string& name : outputs) {
        if (expected.count(name) == 0) continue;
        const std::string d = first_difference(read_file(folder.path() / name), read_file(golden / name));
        EXPECT_EQ(d, "") << name << ":\n" << d;
    }
}

INSTANTIATE_TEST_SUITE_P(Examples, GoldenRun,
                         ::testing::Values("duplex", "series", "triplex", "labels", "input_structure", "search",
                                           "completion"),
                         [](const auto& info) { return info.param; });

// 64-bit FNV-1a of a text.
std::uint64_t fnv1a(const std::string& s) {
    std::uint64_t h = 1469598103934665603ull;
    for (unsigned char c : s) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

// A generated conformer library is not kept: its text for one small grid is pinned by its size,
// its header line and a checksum of the whole file. The pinned output was reviewed entry by
// entry: each of the 216 distances, angles and torsions agrees, rounded to the tenth, with the
// end atom of the link template built in double precision for the entry's eps to gamma (entry 1,
// all digits 0: 2.6 A, 135.8 and 215.5 degrees).
TEST(GeneratedLibrary, ChecksumOfASmallGrid) {
    nbtest::TempFolder folder;
    nb::search::LibraryGridSpec grid;
    // Steps of v2, eps, zeta, alpha, beta, gamma and offsets of eps to gamma: three blocks of
    // 72 entries, a header and a line before each block.
    const int steps[] = {90, 120, 120, 180, 120, 90};
    const int offsets[] = {30, 60, 0, 15, 45};
    for (int k = 7; k <= 12; ++k) grid.torsion_step[static_cast<std::size_t>(k)] = steps[k - 7];
    for (int k = 8; k <= 12; ++k) grid.torsion_offset[static_cast<std::size_t>(k)] = offsets[k - 8];
    const int count = nb::search::write_library(grid, folder.path(), "tstlib");
    EXPECT_EQ(count, 3 * 3 * 2 * 3 * 4);
    const std::string text = folder.read("tstlib");
    const auto lines = split_lines(text);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "       216 90120120180120 90 30 60  0 15 45");
    EXPECT_EQ(lines.size(), 31u);
    EXPECT_EQ(fnv1a(text), 0xf3d45f76f75bd19full) << "checksum " << std::hex << fnv1a(text);
}

}  // namespace
