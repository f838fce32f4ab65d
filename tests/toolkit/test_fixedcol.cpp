#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "support/run_folder.h"
#include "toolkit/error.h"
#include "toolkit/fixedcol.h"
#include "toolkit/textfile.h"

namespace fc = nb::fixedcol;

namespace {

const nb::Where here{"deck", 7};

struct RealCase {
    const char* line;
    int column, width, decimals;
    float expected;
};

TEST(FixedColumnInput, RealFields) {
    const RealCase cases[] = {
        {"      3", 1, 7, 2, 0.03f},          // no point: the last two digits are decimals
        {"   1234", 1, 7, 2, 12.34f},
        {"  -3", 1, 4, 2, -0.03f},
        {"   3.5", 1, 6, 2, 3.5f},           // an explicit point wins over the implied decimals
        {"   3.3836.00", 1, 7, 2, 3.38f},    // adjacent fields with no blank between them
        {"   3.3836.00", 8, 5, 2, 36.0f},
        {" 1 2.5 ", 1, 7, 2, 12.5f},         // blanks inside a number are ignored
        {"- 1. 5", 1, 6, 1, -1.5f},
        {"       ", 1, 7, 3, 0.0f},          // all blank
        {"  1.5", 1, 10, 2, 1.5f},           // short line: padded with blanks
        {"12", 5, 4, 2, 0.0f},               // field wholly past the end of the line
        {"  1.5\r", 1, 6, 2, 1.5f},          // a trailing carriage return is not part of the line
        {"   -123456", 1, 10, 3, -123.456f}, // three implied decimals
        {"  1.5E2", 1, 7, 2, 150.0f},
        {"    .5", 1, 6, 2, 0.5f},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(fc::real_at(c.line, c.column, c.width, c.decimals, here), c.expected)
            << "'" << c.line << "' col " << c.column << " F" << c.width << "." << c.decimals;
}

TEST(FixedColumnInput, IntegerAndTextFields) {
    EXPECT_EQ(fc::int_at(" 2 0 0 1 2 0", 1, 2, here), 2);
    EXPECT_EQ(fc::int_at("2 ", 1, 2, here), 2);       // left-aligned digit
    EXPECT_EQ(fc::int_at(" 1 2", 1, 4, here), 12);
    EXPECT_EQ(fc::int_at("  -7", 1, 4, here), -7);
    EXPECT_EQ(fc::int_at("    ", 1, 4, here), 0);
    EXPECT_EQ(fc::int_at("1234567", 3, 2, here), 34);  // neighbours touch
    EXPECT_EQ(fc::int_at("12\r", 2, 4, here), 2);
    EXPECT_EQ(fc::text_at("ab", 1, 4), "ab  ");
    EXPECT_EQ(fc::text_at("abc\r", 2, 3), "bc ");
}

TEST(FixedColumnInput, UnconvertibleFieldIsFatalWithFileAndLine) {
    const char* bad[] = {"  1x", " 1-2", "  + ", "1.2.3", "  ab"};
    for (const char* f : bad) {
        try {
            fc::real_at(f, 1, 4, 2, here);
            ADD_FAILURE() << "no error for '" << f << "'";
        } catch (const nb::FatalError& e) {
            EXPECT_EQ(e.file(), "deck");
            EXPECT_EQ(e.line(), 7);
            EXPECT_NE(std::string(e.what()).find("deck:7"), std::string::npos) << e.what();
        }
    }
    EXPECT_THROW(fc::real_at("  1.0E99", 1, 8, 2, here), nb::FatalError);  // beyond a real's range
    EXPECT_THROW(fc::real_at(std::string(45, '9'), 1, 45, 0, here), nb::FatalError);
    EXPECT_EQ(fc::real_at("1.0E-99", 1, 7, 2, here), 0.0f);  // too small: it is 0
    EXPECT_THROW(fc::int_at("1.5", 1, 3, here), nb::FatalError);
    EXPECT_THROW(fc::int_at("99999999999", 1, 11, here), nb::FatalError);
}

struct OutCase {
    const char* layout;
    std::vector<fc::Value> values;
    const char* expected;
};

TEST(FixedColumnOutput, FieldsAndOverflow) {
    const OutCase cases[] = {
        {"6I2", {2, 0, 0, 1, 2, 0}, " 2 0 0 1 2 0"},
        {"I4,2X,F8.3", {12, 3.14159f}, "  12     3.142"},
        {"F8.3", {1234.567f}, "1234.567"},      // exactly fills the field
        {"F8.3", {-123.456f}, "-123.456"},
        {"F8.3", {-1234.567f}, "********"},     // does not fit
        {"I3", {1000}, "***"},
        {"I3", {-99}, "-99"},
        {"F4.3", {0.5f}, ".500"},               // the optional leading zero gives way
        {"F6.2", {-0.004f}, " -0.00"},
        {"A4,'|'", {"ab"}, "ab  |"},
        {"A2", {"abcd"}, "ab"},
        {"'Structure ',I3", {7}, "Structure   7"},
        {"F8.3", {std::numeric_limits<float>::quiet_NaN()}, "     NaN"},
        {"F8.3", {-std::numeric_limits<float>::infinity()}, "    -Inf"},
        {"F9.3", {std::numeric_limits<float>::infinity()}, " Infinity"},
        {"F2.1", {std::numeric_limits<float>::quiet_NaN()}, "**"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fc::format(fc::Layout(c.layout), c.values), c.expected) << c.layout;
}

TEST(FixedColumnOutput, EmptyFirstLineAndContinuation) {
    // A layout that begins with an empty line writes an empty line first.
    EXPECT_EQ(fc::format(fc::Layout("/,'Base',I4"), {3}), "\nBase   3");
    // Without a group the layout is taken again from its beginning...
    EXPECT_EQ(fc::format(fc::Layout("3I3"), {1, 2, 3, 4, 5}), "  1  2  3\n  4  5");
    // ...with groups from the last one.
    EXPECT_EQ(fc::format(fc::Layout("'S',I2,3(I3)"), {1, 10, 20, 30, 40, 50}), "S 1 10 20 30\n 40 50");
    EXPECT_EQ(fc::format(fc::Layout("I2,2(I3),1X,2(F5.1)"), {1, 2, 3, 1.5f, 2.5f, 3.5f}),
              " 1  2  3   1.5  2.5\n  3.5");
    // Output stops at the first field without a value.
    EXPECT_EQ(fc::format(fc::Layout("I2,I2,'end'"), {1}), " 1");
}

TEST(FixedColumnRecords, ContinuationOnReadAndLineEnds) {
    nbtest::TempFolder dir;
    // CR LF line ends; line 2 continues the 6I2 record of line 1; line 3 has a short record of
    // a grouped layout that goes on on line 4 with the layout from its beginning.
    dir.write("rec", " 1 2 3 4 5 6\r\n 7 8\r\nX 1 2\r\nY 3 4\r\n");
    nb::InputText in(dir.path(), "rec");
    auto v = fc::read(in, fc::Layout("6I2"), 8, "records");
    ASSERT_EQ(v.size(), 8u);
    for (int k = 0; k < 8; ++k) EXPECT_EQ(v[static_cast<std::size_t>(k)].as_int(), k + 1);
    EXPECT_EQ(in.line_number(), 2);
    auto g = fc::read(in, fc::Layout("A1,2(I2)"), 6, "records");
    ASSERT_EQ(g.size(), 6u);
    EXPECT_EQ(g[0].as_text(), "X");
    EXPECT_EQ(g[1].as_int(), 1);
    EXPECT_EQ(g[2].as_int(), 2);
    // Line 4 takes the layout again from its beginning, not from its group: the text first.
    EXPECT_EQ(g[3].as_text(), "Y");
    EXPECT_EQ(g[4].as_int(), 3);
    EXPECT_EQ(g[5].as_int(), 4);
    EXPECT_EQ(in.line_number(), 4);
    std::string rest;
    EXPECT_FALSE(in.next(rest));
}

TEST(FixedColumnRecords, RecordCutShortByTheEndOfFileIsFatal) {
    nbtest::TempFolder dir;
    dir.write("rec", " 1 2 3 4 5 6\n");
    nb::InputText in(dir.path(), "rec");
    try {
        fc::read(in, fc::Layout("6I2"), 7, "control deck");
        FAIL() << "no error";
    } catch (const nb::FatalError& e) {
        EXPECT_EQ(std::string(e.what()), "control deck ends early: rec:2");
    }
}

TEST(FixedColumnRecords, UnconvertibleFieldNamesFileAndLine) {
    nbtest::TempFolder dir;
    dir.write("rec", "header\n 1 2 x 4\n");
    nb::InputText in(dir.path(), "rec");
    in.require();
    try {
        fc::read(in, fc::Layout("4I2"), 4, "records");
        FAIL() << "no error";
    } catch (const nb::FatalError& e) {
        EXPECT_EQ(e.file(), "rec");
        EXPECT_EQ(e.line(), 2);
    }
}

}  // namespace

namespace {

// Compares the field of every width around the value's natural length (one too tight, so that
// the leading zero gives way or the stars come, up to one wider) with the printf reference.
int mismatches_around(float value, int decimals, std::string& first_bad) {
    char buf[160];
    const int natural = std::snprintf(buf, sizeof buf, "%.*f", decimals, static_cast<double>(value));
    int bad = 0;
    for (int width = std::max(0, natural - 2); width <= natural + 1; ++width) {
        const std::string got = fc::real_field(value, width, decimals);
        const std::string want = fc::printf_real_field(value, width, decimals);
        if (got != want && bad++ == 0)
            first_bad = "value " + std::to_string(value) + " F" + std::to_string(width) + "." +
                        std::to_string(decimals) + ": '" + got + "' against '" + want + "'";
    }
    return bad;
}

float from_bits(std::uint32_t bits) {
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

}  // namespace

TEST(FixedColumnOutput, RealFieldsWriteWhatPrintfWrites) {
    std::vector<std::pair<float, int>> samples;  // value, decimals
    std::mt19937 random(20270103u);
    // Any bit pattern: denormals, huge values, NaN and infinities among them.
    std::uniform_int_distribution<std::uint32_t> bits;
    std::uniform_int_distribution<int> small_decimals(0, 9);
    for (int k = 0; k < 1000000; ++k) samples.emplace_back(from_bits(bits(random)), small_decimals(random));
    // Values the listings write: coordinates, torsions, distances, scores.
    std::uniform_real_distribution<float> listed(-1500.0f, 1500.0f);
    const int listed_decimals[] = {0, 1, 2, 3, 4, 5};
    for (int k = 0; k < 600000; ++k) samples.emplace_back(listed(random), listed_decimals[k % 6]);
    // Exact ties of the last decimal (binary fractions), both signs.
    for (int n = -4000; n <= 4000; ++n)
        for (int shift = 1; shift <= 12; ++shift)
            samples.emplace_back(std::ldexp(static_cast<float>(n), -shift), shift % 7 + (n & 3));
    // Just below, at and above every power of ten and every rounding boundary 10^k - 0.5 10^-d.
    for (int k = -40; k <= 38; ++k) {
        const float p = std::pow(10.0f, static_cast<float>(k));
        for (int d = 0; d <= 8; ++d) {
            const float edge = p - 0.5f * std::pow(10.0f, static_cast<float>(-d));
            for (float v : {p, edge}) {
                float below = v, above = v;
                for (int step = 0; step < 4; ++step) {
                    below = std::nextafter(below, 0.0f);
                    above = std::nextafter(above, std::numeric_limits<float>::infinity());
                    for (float x : {below, above, v}) {
                        samples.emplace_back(x, d);
                        samples.emplace_back(-x, d);
                    }
                }
            }
        }
    }
    // Extremes, with decimals up to the limit of the conversion room.
    const float extremes[] = {0.0f,
                              -0.0f,
                              std::numeric_limits<float>::denorm_min(),
                              -std::numeric_limits<float>::denorm_min(),
                              std::numeric_limits<float>::min(),
                              std::numeric_limits<float>::max(),
                              -std::numeric_limits<float>::max(),
                              std::numeric_limits<float>::quiet_NaN(),
                              std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity(),
                              0.05f, -0.05f, 0.95f, -0.95f, 9.995f, 99.95f, -999.95f};
    for (float x : extremes)
        for (int d = 0; d <= 130; ++d) samples.emplace_back(x, d);

    int bad = 0;
    std::string first_bad;
    for (const auto& [value, decimals] : samples) bad += mismatches_around(value, decimals, first_bad);
    EXPECT_EQ(bad, 0) << first_bad;
    EXPECT_GT(samples.size(), 1700000u);

    // Each kind of text among them, as the listings show it.
    EXPECT_EQ(fc::real_field(-0.0f, 6, 2), " -0.00");
    EXPECT_EQ(fc::real_field(-0.25f, 4, 2), "-.25");
    EXPECT_EQ(fc::real_field(0.125f, 4, 2), "0.12");  // a tie goes to the even digit
    EXPECT_EQ(fc::real_field(9.9999f, 5, 3), "*****");
    EXPECT_EQ(fc::real_field(std::numeric_limits<float>::infinity(), 4, 1), " Inf");
    EXPECT_EQ(fc::real_field(std::numeric_limits<float>::max(), 50, 1).substr(9, 6), "340282");
}

TEST(FixedColumnOutput, FieldsAppendToTheLine) {
    std::string line = "ab";
    fc::append_int_field(line, 42, 4);
    fc::append_real_field(line, 1.5f, 6, 2);
    fc::append_int_field(line, 12345, 3);
    EXPECT_EQ(line, "ab  42  1.50***");
}
