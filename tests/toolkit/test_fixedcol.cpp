#include <gtest/gtest.h>

#include <limits>
#include <string>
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
