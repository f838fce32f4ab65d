/*
 * Converts between fixed columns of text and typed values, driven by a layout that is first
 * expanded into a flat list of items. Reading goes from read or read_line through take to the
 * field functions, which cut out the columns before they convert them; writing goes from format to
 * the append functions, which extend one string. Input that cannot be converted is fatal and names
 * its place in the file. A malformed layout or a value of the wrong kind throws std::logic_error
 * instead, because there the calling code is wrong and not the data.
 */
#include "toolkit/fixedcol.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace nb::fixedcol {

namespace {

// Drops tabs as well as blanks, and inside the field as well as around it, so "1 2" is converted
// as 12.
std::string without_blanks(std::string_view field) {
    std::string s;
    s.reserve(field.size());
    for (char c : field)
        if (c != ' ' && c != '\t') s.push_back(c);
    return s;
}

// Quotes the field as it stood in the record, blanks included, so that the message can be matched
// with the line. It does not return, so the callers need no error value.
[[noreturn]] void unconvertible(std::string_view field, std::string_view kind, const Where& where) {
    fatal("cannot convert field '" + std::string(field) + "' to " + std::string(kind), where.file,
          where.line);
}

// An empty text counts as not numeric. The callers rely on this to refuse a lone sign, an exponent
// letter without digits ("1E") and an exponent without a mantissa ("E5").
bool all_digits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

std::string stars(int width) { return std::string(static_cast<std::size_t>(width > 0 ? width : 0), '*'); }

}  // namespace

// The result has exactly `width` characters whatever the line holds: "ABCDE" from column 4 with
// width 3 gives "DE" and one blank. The numeric readers thus see a missing field as blank, which
// they turn into 0.
std::string column_text(std::string_view line, int first_column, int width) {
    // A trailing carriage return is not part of the line.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::string out(static_cast<std::size_t>(width > 0 ? width : 0), ' ');
    // There is no column before 1; such a field is all blank, and the subtraction below never goes
    // under zero.
    if (first_column < 1) return out;
    for (int k = 0; k < width; ++k) {
        std::size_t pos = static_cast<std::size_t>(first_column - 1 + k);
        if (pos < line.size()) out[static_cast<std::size_t>(k)] = line[pos];
    }
    return out;
}

int parse_int(std::string_view field, const Where& where) {
    std::string s = without_blanks(field);
    if (s.empty()) return 0;
    std::string_view digits = s;
    bool negative = false;
    if (digits[0] == '+' || digits[0] == '-') {
        negative = digits[0] == '-';
        digits.remove_prefix(1);
    }
    if (!all_digits(digits)) unconvertible(field, "an integer", where);
    long long v = 0;
    for (char c : digits) {
        v = v * 10 + (c - '0');
        // Tested after each digit, so v is at most the int maximum before it is multiplied and the
        // long long cannot overflow. The test comes before the sign is applied, so the range is
        // symmetric: -2147483647 is read, -2147483648 is refused.
        if (v > std::numeric_limits<int>::max()) unconvertible(field, "an integer", where);
    }
    return static_cast<int>(negative ? -v : v);
}

// Takes the field apart into sign, mantissa and exponent, checks each part, and puts together a
// plain text with a point for strtof. With 1 decimal, "12E1" becomes "1.2e1" and reads 12.
float parse_real(std::string_view field, int decimals, const Where& where) {
    std::string s = without_blanks(field);
    if (s.empty()) return 0.0f;
    // The sign is set aside so that zeros can be put in front of the digits: "-5" with 2 decimals
    // becomes "005", then "0.05", and gets its sign back at the end.
    std::string sign;
    if (s[0] == '+' || s[0] == '-') {
        if (s[0] == '-') sign = "-";
        s.erase(0, 1);
    }
    std::string mantissa = s, exponent;
    // D marks an exponent in decks too, but strtof does not know it; the number is rebuilt below
    // with "e".
    std::size_t e = s.find_first_of("EeDd");
    if (e != std::string::npos) {
        mantissa = s.substr(0, e);
        exponent = s.substr(e + 1);
        std::string_view ev = exponent;
        if (!ev.empty() && (ev[0] == '+' || ev[0] == '-')) ev.remove_prefix(1);
        if (!all_digits(ev)) unconvertible(field, "a real", where);
    }
    std::size_t point = mantissa.find('.');
    std::string number;
    if (point == std::string::npos) {
        if (!all_digits(mantissa)) unconvertible(field, "a real", where);
        // No decimal point: the last `decimals` digits are the decimals.
        std::string digits = mantissa;
        if (decimals > 0) {
            // Pads to one digit more than the decimals, so that at least one digit is left before
            // the point: "5" with 3 decimals becomes "0005" and then "0.005".
            if (digits.size() < static_cast<std::size_t>(decimals) + 1)
                digits.insert(0, static_cast<std::size_t>(decimals) + 1 - digits.size(), '0');
            const std::size_t cut = digits.size() - static_cast<std::size_t>(decimals);
            digits = digits.substr(0, cut) + '.' + digits.substr(cut);
        }
        number = digits;
    } else {
        std::string before = mantissa.substr(0, point), after = mantissa.substr(point + 1);
        // Digits may be missing on one side of the point but not on both: ".5" and "5." are
        // numbers, "." is not.
        if ((!before.empty() && !all_digits(before)) || (!after.empty() && !all_digits(after)) ||
            (before.empty() && after.empty()))
            unconvertible(field, "a real", where);
        // A written point overrides `decimals`, so "1.5" reads 1.5 whatever the layout says.
        number = (before.empty() ? "0" : before) + "." + (after.empty() ? "0" : after);
    }
    std::string text = sign + number + (exponent.empty() ? "" : "e" + exponent);
    errno = 0;
    char* end = nullptr;
    float v = std::strtof(text.c_str(), &end);
    if (end == nullptr || *end != '\0') unconvertible(field, "a real", where);
    // A value beyond the range of a real cannot be held by one.
    if (std::isinf(v)) unconvertible(field, "a real", where);
    return v;
}

int int_at(std::string_view line, int first_column, int width, const Where& where) {
    return parse_int(column_text(line, first_column, width), where);
}

float real_at(std::string_view line, int first_column, int width, int decimals, const Where& where) {
    return parse_real(column_text(line, first_column, width), decimals, where);
}

// Unlike the numeric fields, a text keeps its blanks, trailing ones included, so its length is
// always the field width.
std::string text_at(std::string_view line, int first_column, int width) {
    return column_text(line, first_column, width);
}

namespace {

// Common end of the number writers: a text longer than the field is replaced as a whole by
// asterisks, never cut, since a cut number would read as a different one.
void append_right_aligned(std::string& out, const char* text, std::size_t size, int width) {
    if (static_cast<int>(size) > width) {
        out.append(static_cast<std::size_t>(width > 0 ? width : 0), '*');
        return;
    }
    out.append(static_cast<std::size_t>(width) - size, ' ');
    out.append(text, size);
}

// Results of faulty arithmetic print as words, the same on every platform.
const char* non_finite_word(float value, int width) {
    // The long words need 8 and 9 columns; narrower fields get the short ones. A word that is
    // still too long ends as asterisks, such as "NaN" in 2 columns.
    return std::isnan(value) ? "NaN" : value > 0 ? (width >= 8 ? "Infinity" : "Inf") : (width >= 9 ? "-Infinity" : "-Inf");
}

// Room for the digits of a real; a longer text does not fit and prints as asterisks.
constexpr std::size_t real_text_room = 127;

}  // namespace

void append_int_field(std::string& out, long long value, int width) {
    // A long long takes at most 20 characters with its sign, so the conversion cannot run out of
    // room and its error code needs no test.
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    append_right_aligned(out, buf, static_cast<std::size_t>(r.ptr - buf), width);
}

std::string int_field(long long value, int width) {
    std::string s;
    append_int_field(s, value, width);
    return s;
}

// Writes the shortest correct text into a local buffer and right-aligns it from there; a value
// that does not fit becomes asterisks, so the column positions after it hold.
void append_real_field(std::string& out, float value, int width, int decimals) {
    if (std::isnan(value) || std::isinf(value)) {
        const char* w = non_finite_word(value, width);
        append_right_aligned(out, w, std::strlen(w), width);
        return;
    }
    // to_chars writes no terminating zero, so 127 characters here match the 128 bytes that
    // snprintf gets in printf_real_field; both give up at the same length.
    char buf[real_text_room];
    const auto r = std::to_chars(buf, buf + sizeof buf, static_cast<double>(value), std::chars_format::fixed, decimals);
    if (r.ec != std::errc()) {
        out.append(static_cast<std::size_t>(width > 0 ? width : 0), '*');
        return;
    }
    const char* text = buf;
    std::size_t size = static_cast<std::size_t>(r.ptr - buf);
    // Only an excess of exactly one column can be cured by dropping the zero. With 2 decimals,
    // 0.25 in 3 columns prints ".25", and -0.25 in 4 columns prints "-.25".
    if (static_cast<int>(size) == width + 1) {
        // A leading zero before the point is optional and gives way when the field is tight.
        if (size >= 2 && text[0] == '0' && text[1] == '.') {
            ++text;
            --size;
        } else if (size >= 3 && text[0] == '-' && text[1] == '0' && text[2] == '.') {
            // The minus sign is written over the zero and the text then starts one character
            // later, which saves moving the digits.
            buf[1] = '-';
            ++text;
            --size;
        }
    }
    append_right_aligned(out, text, size, width);
}

std::string real_field(float value, int width, int decimals) {
    std::string s;
    append_real_field(s, value, width, decimals);
    return s;
}

// Must follow append_real_field in every rule, the words for non-finite values and the optional
// zero included, or it is no use as a reference.
std::string printf_real_field(float value, int width, int decimals) {
    if (std::isnan(value) || std::isinf(value)) {
        std::string w = non_finite_word(value, width);
        if (static_cast<int>(w.size()) > width) return stars(width);
        return std::string(static_cast<std::size_t>(width) - w.size(), ' ') + w;
    }
    char buf[128];
    int n = std::snprintf(buf, sizeof buf, "%.*f", decimals, static_cast<double>(value));
    // When the text does not fit the buffer, a row one longer than the field stands in for it; it
    // has no leading zero to lose, so the width test below turns it into asterisks.
    std::string s = (n > 0 && n < static_cast<int>(sizeof buf)) ? std::string(buf, static_cast<std::size_t>(n))
                                                                 : std::string(static_cast<std::size_t>(width) + 1, '*');
    if (static_cast<int>(s.size()) == width + 1) {
        // A leading zero before the point is optional and gives way when the field is tight.
        if (s.rfind("0.", 0) == 0) s.erase(0, 1);
        else if (s.rfind("-0.", 0) == 0) s.erase(1, 1);
    }
    if (static_cast<int>(s.size()) > width) return stars(width);
    return std::string(static_cast<std::size_t>(width) - s.size(), ' ') + s;
}

// A text that is too long is cut at the right without any mark, unlike a number, which turns to
// asterisks.
std::string text_field(std::string_view text, int width) {
    std::string s(text.substr(0, static_cast<std::size_t>(width)));
    s.resize(static_cast<std::size_t>(width), ' ');
    return s;
}

// ---- values ----

int Value::as_int() const {
    if (auto p = std::get_if<int>(&v_)) return *p;
    throw std::logic_error("fixed-column value is not an integer");
}

float Value::as_real() const {
    if (auto p = std::get_if<float>(&v_)) return *p;
    // An integer is accepted where a real is wanted, so a caller may pass 0 to an F field. The
    // reverse is refused by as_int, as it would lose the fraction.
    if (auto p = std::get_if<int>(&v_)) return static_cast<float>(*p);
    throw std::logic_error("fixed-column value is not a real");
}

const std::string& Value::as_text() const {
    if (auto p = std::get_if<std::string>(&v_)) return *p;
    throw std::logic_error("fixed-column value is not a text");
}

// ---- layouts ----

namespace {

// Recursive reader of the layout notation. Repeats are expanded while parsing, so format and read
// see a flat list and need to know nothing of groups.
struct Parser {
    std::string_view s;
    std::size_t pos = 0;

    [[noreturn]] void bad() const { throw std::logic_error("bad fixed-column layout: " + std::string(s)); }
    // Commas count as blanks, so they may be left out between items. This runs between items only:
    // a blank inside a descriptor, as in "I 4", is an error.
    void skip_space() {
        while (pos < s.size() && (s[pos] == ' ' || s[pos] == ',')) ++pos;
    }
    bool at_end() {
        skip_space();
        return pos >= s.size();
    }
    // Returns `fallback` and leaves the position alone when no digit stands here, so the caller
    // can tell a missing number from a written one.
    int number(int fallback) {
        if (pos >= s.size() || s[pos] < '0' || s[pos] > '9') return fallback;
        int v = 0;
        while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') v = v * 10 + (s[pos++] - '0');
        return v;
    }

    // Parses items up to ')' or the end; records the start of the last top-level group.
    std::vector<Item> items(bool top, std::size_t* reversion) {
        std::vector<Item> out;
        while (!at_end()) {
            if (s[pos] == ')') {
                if (top) bad();
                ++pos;
                return out;
            }
            int repeat = number(1);
            char c = pos < s.size() ? s[pos] : '\0';
            if (c == '(') {
                ++pos;
                std::vector<Item> group = items(false, nullptr);
                // Noted before the copies are added, so it points at the first item of the group.
                // A later top-level group overwrites it; nested groups pass a null pointer and
                // leave it alone.
                if (top && reversion) *reversion = out.size();
                for (int r = 0; r < repeat; ++r) out.insert(out.end(), group.begin(), group.end());
                continue;
            }
            ++pos;
            Item it{};
            switch (c) {
                case 'I': case 'i':
                    it.kind = Item::Int; it.width = number(0);
                    if (it.width <= 0) bad();
                    break;
                case 'F': case 'f':
                    it.kind = Item::Real; it.width = number(0);
                    if (it.width <= 0 || pos >= s.size() || s[pos] != '.') bad();
                    ++pos; it.decimals = number(-1);
                    if (it.decimals < 0) bad();
                    break;
                case 'A': case 'a':
                    it.kind = Item::Text; it.width = number(0);
                    break;
                case 'X': case 'x':
                    // The number before X is a width, not a repeat: "3X" is one item of 3 columns.
                    it.kind = Item::Skip; it.width = repeat; repeat = 1;
                    break;
                case '/':
                    it.kind = Item::Slash;
                    break;
                case '\'': {
                    it.kind = Item::Literal;
                    // The literal runs to the next quote, so it cannot contain one. Its blanks and
                    // commas are kept, as the skipping of blanks does not reach inside.
                    std::size_t end = s.find('\'', pos);
                    if (end == std::string_view::npos) bad();
                    it.literal = std::string(s.substr(pos, end - pos));
                    it.width = static_cast<int>(it.literal.size());
                    pos = end + 1;
                    break;
                }
                default:
                    bad();
            }
            for (int r = 0; r < repeat; ++r) out.push_back(it);
        }
        // The text ended inside a group, so its closing bracket is missing.
        if (!top) bad();
        return out;
    }
};

// Guards the loops of format and read: a stretch of items without a data field uses up no values
// and would be repeated for ever.
bool has_data(const std::vector<Item>& items, std::size_t from) {
    for (std::size_t i = from; i < items.size(); ++i)
        if (items[i].is_data()) return true;
    return false;
}

}  // namespace

Layout::Layout(std::string_view spec) {
    Parser p{spec};
    items_ = p.items(true, &reversion_start_);
}

// Walks the items and takes a value for each data item. With "I4,2(F8.3,1X)" and five values, the
// first line takes three; the other two go on a second line, which starts again at the group.
std::string format(const Layout& layout, std::span<const Value> values) {
    const auto& items = layout.items();
    std::string out;
    std::size_t idx = 0, vi = 0;
    while (true) {
        if (idx == items.size()) {
            // A layout of literals and blanks alone is written once.
            if (vi >= values.size() || !has_data(items, 0)) break;
            out += '\n';
            idx = layout.reversion_start();
            // A last group without data fields would never use the remaining values, so the whole
            // layout is taken again.
            if (!has_data(items, idx)) idx = 0;
        }
        const Item& it = items[idx];
        // Literals and blanks ahead of the first unserved field have been written by now; nothing
        // after it is.
        if (it.is_data() && vi >= values.size()) break;
        switch (it.kind) {
            case Item::Int: append_int_field(out, values[vi++].as_int(), it.width); break;
            case Item::Real: append_real_field(out, values[vi++].as_real(), it.width, it.decimals); break;
            case Item::Text: {
                const std::string& t = values[vi++].as_text();
                out += it.width == 0 ? t : text_field(t, it.width);
                break;
            }
            case Item::Skip: out.append(static_cast<std::size_t>(it.width), ' '); break;
            case Item::Literal: out += it.literal; break;
            case Item::Slash: out += '\n'; break;
        }
        ++idx;
    }
    return out;
}

std::string format(const Layout& layout, std::initializer_list<Value> values) {
    return format(layout, std::span<const Value>(values.begin(), values.size()));
}

namespace {

// Reads one data item at column `col` and moves `col` past it, whether or not the line reaches
// that far.
Value take(const Item& it, std::string_view line, int& col, const Where& where) {
    Value v = 0;
    switch (it.kind) {
        case Item::Int: v = int_at(line, col, it.width, where); break;
        case Item::Real: v = real_at(line, col, it.width, it.decimals, where); break;
        case Item::Text:
            if (it.width == 0) {
                v = std::string(line.size() >= static_cast<std::size_t>(col) ? line.substr(static_cast<std::size_t>(col - 1)) : "");
                // The text took the rest of the line, so a field after it starts beyond the end
                // and reads as blank.
                col = static_cast<int>(line.size()) + 1;
                return v;
            }
            v = text_at(line, col, it.width);
            break;
        default: break;
    }
    col += it.width;
    return v;
}

}  // namespace

// Stops as soon as `count` values are there, even in the middle of the layout, so a slash after
// the last wanted value takes no line. With "3F8.3" and a count of 7, three lines are read,
// holding 3, 3 and 1 values.
std::vector<Value> read(InputText& in, const Layout& layout, int count, std::string_view what) {
    const auto& items = layout.items();
    std::vector<Value> out;
    // No line is taken from the input when nothing is wanted.
    if (count <= 0) return out;
    if (!has_data(items, 0)) throw std::logic_error("fixed-column layout without fields");
    in.require(what);
    std::size_t idx = 0;
    int col = 1;
    while (static_cast<int>(out.size()) < count) {
        if (idx == items.size()) {
            // A continued record takes its layout again from the beginning.
            in.require(what);
            col = 1;
            idx = 0;
            continue;
        }
        const Item& it = items[idx++];
        if (it.kind == Item::Slash) {
            in.require(what);
            col = 1;
        } else if (it.is_data()) {
            out.push_back(take(it, in.line(), col, in.where()));
        } else {
            // Blanks and literals only move the column; what the line holds there is not compared
            // with the literal.
            col += it.width;
        }
    }
    return out;
}

// The number of values depends on the layout alone: fields beyond the end of a short line still
// give 0 or blanks. Items from the first slash on are ignored.
std::vector<Value> read_line(std::string_view line, const Layout& layout, const Where& where) {
    std::vector<Value> out;
    int col = 1;
    for (const Item& it : layout.items()) {
        if (it.kind == Item::Slash) break;
        if (it.is_data()) out.push_back(take(it, line, col, where));
        else col += it.width;
    }
    return out;
}

}  // namespace nb::fixedcol
