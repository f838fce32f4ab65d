// Fixed-column records: every reader and writer of decks, listings, libraries and structure files
// goes through here.
//
// Input: fields are taken by column; a line shorter than a field reads as padded with blanks;
// blanks inside a numeric field are ignored and an all-blank field reads 0; a real field without
// a decimal point takes its last d digits as decimals ("3" with 2 decimals is 0.03).
// Output: right-aligned numbers with the stated decimals, a row of asterisks when a value does
// not fit its field; texts at their full width with trailing blanks.
//
// Layouts are written in the usual edit-descriptor notation, for instance "I4,2X,3F8.3,A4":
//   rIw    integer of w columns          rFw.d  real of w columns and d decimals
//   rAw    text of w columns             A      text as it stands (output only)
//   rX     r blank (skipped) columns     'lit'  literal text (skipped on input)
//   /      next line                     r(...) group repeated r times
// When a layout runs out of fields while values remain, the record goes on on the next line.
// On input the layout is taken again from its beginning; on output from its last top-level
// group, or from its beginning when it has no group. Output stops at the first field for which
// no value is left.
#pragma once
#include <algorithm>
#include <initializer_list>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "toolkit/error.h"
#include "toolkit/textfile.h"

namespace nb::fixedcol {

// ---- single fields ----
// Column numbers count from 1.
std::string column_text(std::string_view line, int first_column, int width);
int parse_int(std::string_view field, const Where& where);
float parse_real(std::string_view field, int decimals, const Where& where);

int int_at(std::string_view line, int first_column, int width, const Where& where);
float real_at(std::string_view line, int first_column, int width, int decimals, const Where& where);
std::string text_at(std::string_view line, int first_column, int width);
// The integer of a field by column, by the rules of int_at, without allocating: for bulk
// records such as the conformer library. Returns false when the field cannot be converted.
inline bool try_int_at(std::string_view line, int first_column, int width, int& value) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    value = 0;
    if (first_column < 1 || width <= 0) return true;
    // Columns beyond the line are blanks.
    const std::size_t from = static_cast<std::size_t>(first_column - 1);
    if (from >= line.size()) return true;
    const std::size_t to = std::min(line.size(), from + static_cast<std::size_t>(width));
    long long v = 0;
    bool negative = false, signed_field = false, digits = false;
    for (std::size_t pos = from; pos < to; ++pos) {
        const char c = line[pos];
        if (c >= '0' && c <= '9') {
            digits = true;
            v = v * 10 + (c - '0');
            if (v > std::numeric_limits<int>::max()) return false;
        } else if (c == ' ' || c == '\t') {
            continue;
        } else if ((c == '+' || c == '-') && !signed_field && !digits) {
            signed_field = true;
            negative = c == '-';
        } else {
            return false;
        }
    }
    if (signed_field && !digits) return false;
    value = static_cast<int>(negative ? -v : v);
    return true;
}

std::string int_field(long long value, int width);
std::string real_field(float value, int width, int decimals);
std::string text_field(std::string_view text, int width);
// The same fields appended to `out`, without a temporary: for listings of many lines. A real is
// converted by std::to_chars, exact and correctly rounded like printf's %.*f.
void append_int_field(std::string& out, long long value, int width);
void append_real_field(std::string& out, float value, int width, int decimals);
// The real field as printf's %.*f writes it, kept as the reference of the conversion above.
std::string printf_real_field(float value, int width, int decimals);

// ---- records ----
class Value {
public:
    Value(int v) : v_(v) {}
    Value(long v) : v_(static_cast<int>(v)) {}
    Value(float v) : v_(v) {}
    Value(double v) : v_(static_cast<float>(v)) {}
    Value(const char* s) : v_(std::string(s)) {}
    Value(std::string s) : v_(std::move(s)) {}
    Value(std::string_view s) : v_(std::string(s)) {}
    int as_int() const;
    float as_real() const;
    const std::string& as_text() const;

private:
    std::variant<int, float, std::string> v_;
};

struct Item {
    enum Kind { Int, Real, Text, Skip, Literal, Slash } kind;
    int width = 0;  // Text with width 0: as it stands
    int decimals = 0;
    std::string literal;
    bool is_data() const { return kind == Int || kind == Real || kind == Text; }
};

class Layout {
public:
    Layout(const char* spec) : Layout(std::string_view(spec)) {}
    explicit Layout(std::string_view spec);
    const std::vector<Item>& items() const { return items_; }
    std::size_t reversion_start() const { return reversion_start_; }

private:
    std::vector<Item> items_;
    std::size_t reversion_start_ = 0;
};

// The record as text; lines after the first are separated by '\n'.
std::string format(const Layout& layout, std::span<const Value> values);
std::string format(const Layout& layout, std::initializer_list<Value> values);

// Reads `count` values with the layout, starting on the next line of `in`; a record that needs
// more values than a line holds goes on on the next line with the layout from its beginning.
// A file that ends before the record is complete is fatal ("<what> ends early"), and so is a
// field that cannot be converted.
std::vector<Value> read(InputText& in, const Layout& layout, int count, std::string_view what);

// Reads the values of one line only (the record's fields, as many as the layout holds on the
// first line); the line has been read already.
std::vector<Value> read_line(std::string_view line, const Layout& layout, const Where& where);

}  // namespace nb::fixedcol
