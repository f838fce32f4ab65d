/*
 * Converts between the numbered grid entries of the search and the backbone torsions in rows 5 to
 * 12 of a ZMatrix, and reads and writes the conformer library indexed by those numbers. An entry
 * number is a 1-based mixed-radix code over eps, zeta, alpha, beta and gamma, gamma fastest; a
 * sugar grid point is the same kind of code over chi and v1. The file stores no torsions of the
 * link, just the end atom's distance, angle and torsion by position, so the loop order of
 * write_library, the reading order of load_library and the digits of decode_entry must agree.
 * load_library fills the steps, offsets and grid sizes that the decoders divide by, so it has to
 * run before link torsions are decoded.
 */
#include "search/library.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "toolkit/error.h"
#include "toolkit/file_names.h"
#include "toolkit/fixedcol.h"
#include "toolkit/geometry.h"
#include "toolkit/templates.h"
#include "toolkit/textfile.h"

namespace nb::search {

namespace {

// Both sets are in row order 5 to 12: chi, v1, v2, eps, zeta, alpha, beta, gamma.
constexpr float b_form[8] = {322.5f, 144.5f, 84.4f, 41.6f, 264.9f, 313.2f, 214.0f, 279.1f};
constexpr float a_form[8] = {266.5f, 94.0f, 158.0f, 65.2f, 310.9f, 276.1f, 207.9f, 288.7f};

// Indexed by ZMatrix row, so the first five slots are blank; check_step uses it to name the
// torsion in its message.
const char* const torsion_names[13] = {"", "", "", "", "", "chi", "v1", "v2", "eps", "zeta", "alpha", "beta", "gamma"};

// Changes torsions alone; bond lengths and bond angles of the rows stay as they were.
void set_rows_5_to_12(ZMatrix& z, const float (&values)[8]) {
    for (int k = 0; k < 8; ++k) z.zmat_torsion[static_cast<std::size_t>(5 + k)] = values[k];
}

// 360 / step for the steps of eps to gamma; a step that cannot have come from a loaded library
// would divide by zero.
void decoding_sizes(const TorsionGrid& g, std::array<int, 13>& n) {
    // The sizes land at the torsion's own row number, 8 to 12; the other slots of n are left
    // untouched. The upper bound matters as much as the lower: a step above 360 would give a size
    // of 0, and decode_entry divides by these sizes.
    for (int k = 8; k <= 12; ++k) {
        const int step = g.torsion_step[static_cast<std::size_t>(k)];
        if (step <= 0 || step > 360) fatal("library entry decoded before a backbone library was loaded");
        n[static_cast<std::size_t>(k)] = 360 / step;
    }
}

// The digits of entry L, eps slowest; an exact multiple borrows one, so the remainder is the
// full divisor and never 0.
void decode_entry(const std::array<int, 13>& n, int code, std::array<int, 13>& d) {
    // Codes start at 1. With n[9] to n[12] all 2 the first divisor is 16: code 16 gives 16/16 = 1
    // exactly, borrowed down to 0 with rest 16, and the later digits all become 1; code 17 gives
    // eps digit 1, rest 1 and zeros after it. Without the borrow code 16 would fall into the
    // second eps block.
    long long divisor = static_cast<long long>(n[9]) * n[10] * n[11] * n[12];
    long long rest = code;
    for (int k = 8; k <= 11; ++k) {
        if (k > 8) divisor /= n[static_cast<std::size_t>(k)];
        long long digit = rest / divisor;
        if (rest == divisor * digit) digit -= 1;
        rest -= divisor * digit;
        d[static_cast<std::size_t>(k)] = static_cast<int>(digit);
    }
    // The divisor has come down to n[12] by now, so the rest lies in 1 to n[12] and needs one
    // taken off to be a 0-based digit like the others.
    d[12] = static_cast<int>(rest - 1);
}

// chi and v1 of the grid point `point` found by counting the grid, chi outer and v1 inner.
void set_point_by_count(ZMatrix& z, const TorsionGrid& g, int point) {
    // A point outside the grid leaves torsions 5 and 6 as they were, with no error. The test also
    // covers a grid not yet set: with sizes of 0 every point is rejected before the division by
    // v1_grid_size.
    if (point < 1 || point > g.chi_grid_size * g.v1_grid_size) return;
    const int i = (point - 1) / g.v1_grid_size + 1;
    const int j = (point - 1) % g.v1_grid_size + 1;
    z.zmat_torsion[5] = static_cast<float>((i - 1) * g.torsion_step[5]);
    z.zmat_torsion[6] = static_cast<float>((j - 1) * g.torsion_step[6]);
}

// An exact divisor makes 360 / step a whole count, so the grid goes round the circle with no short
// last interval.
void check_step(int step, int k, const std::string& file, int line) {
    if (step <= 0 || 360 % step != 0)
        fatal(std::string("grid step ") + std::to_string(step) + " of " + torsion_names[k] +
                  " is not a positive divisor of 360",
              file, line);
}

// Checks the steps of v2 to gamma and returns the entry count of the full grid.
long long library_grid_product(const std::array<int, 13>& step, const std::string& file, int line) {
    // v2 is checked but stays out of the product, because the library holds entries for one v2
    // value and GTLIB7 shifts them to others. Steps of 30 for eps to gamma give 12^5 = 248832
    // entries. The product is long long since steps of 1 would give 360^5, far beyond int, before
    // the caller can compare it with the capacity.
    for (int k = 7; k <= 12; ++k) check_step(step[static_cast<std::size_t>(k)], k, file, line);
    if (360 / step[7] > v2_grid_capacity) capacity_exceeded("TorsionGrid v2 grid points", v2_grid_capacity, file, line);
    long long product = 1;
    for (int k = 8; k <= 12; ++k) product *= 360 / step[static_cast<std::size_t>(k)];
    return product;
}

// Lines of a file read in large blocks. The conformer library holds millions of fields; the
// shared line reader would take it one character at a time. Opening, end-of-file and line-length
// diagnostics are those of the shared reader, and the block never grows: a line longer than the
// shared limit ends the run where it is found.
class BlockLines {
public:
    // The file is opened from `name` before `name` is moved into name_, which holds because
    // members are initialised in declaration order; file_ must stay declared ahead of name_.
    BlockLines(const std::filesystem::path& folder, std::string name, const Where& named_at)
        : file_(open_input_file(folder, name, conformer_library_what, named_at)),
          name_(std::move(name)),
          buffer_(block_bytes) {}
    ~BlockLines() {
        if (file_) std::fclose(file_);
    }
    // The object owns the open file and closes it once in its destructor, so a copy would close it
    // twice.
    BlockLines(const BlockLines&) = delete;
    BlockLines& operator=(const BlockLines&) = delete;

    // The next line without its terminator and a trailing carriage return; the end of the file
    // is fatal: "<what> ends early". Kept out of line: inlined into the entry loop of the library
    // it makes the whole load about a fifth slower.
    [[gnu::noinline]] std::string_view require(const char* what) {
        // The view points into buffer_ and is good until the next call, which may move the unread
        // bytes to the front. Callers must finish with a line before asking for another.
        std::string_view line;
        if (!next(line)) fatal(std::string(what) + " ends early", name_, line_number_ + 1);
        return line;
    }
    int line_number() const { return line_number_; }
    const std::string& name() const { return name_; }
    Where where() const { return {name_, line_number_}; }

private:
    // A line of the full length with its carriage return and line end always fits a block.
    static constexpr std::size_t block_bytes = 1 << 20;
    // This keeps fill() from being called on a full buffer: next() asks for more when at most
    // input_line_limit + 1 unread bytes remain, so there is room behind them and a read of 0 bytes
    // means end of file or an error.
    static_assert(block_bytes > input_line_limit + 2);

    bool next(std::string_view& line) {
        while (true) {
            // Recomputed on each pass, since fill() shifts the unread bytes and resets pos_.
            const char* start = buffer_.data() + pos_;
            const void* nl = pos_ < len_ ? std::memchr(start, '\n', len_ - pos_) : nullptr;
            if (nl) {
                const std::size_t end = static_cast<std::size_t>(static_cast<const char*>(nl) - buffer_.data());
                line = std::string_view(start, end - pos_);
                pos_ = end + 1;
                break;
            }
            // No line end within reach: the line is too long once its start holds more than the
            // limit and a carriage return.
            if (len_ - pos_ > input_line_limit + 1) [[unlikely]]
                line_too_long(name_, line_number_ + 1);
            // A last line without a line end is still returned; the end is reported when no bytes
            // are left. An empty file therefore fails at the first require().
            if (eof_) {
                if (pos_ >= len_) return false;
                line = std::string_view(start, len_ - pos_);
                pos_ = len_;
                break;
            }
            fill();
        }
        // The length is tested again after the carriage return is gone, because the test above
        // allows one byte over the limit for it. The line number goes up after that, so errors
        // inside next() add 1 themselves.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.size() > input_line_limit) [[unlikely]]
            line_too_long(name_, line_number_ + 1);
        ++line_number_;
        return true;
    }
    // Moves the unread rest to the front and reads more behind it.
    void fill() {
        const std::size_t rest = len_ - pos_;
        if (rest > 0 && pos_ > 0) std::memmove(buffer_.data(), buffer_.data() + pos_, rest);
        pos_ = 0;
        len_ = rest;
        const std::size_t n = std::fread(buffer_.data() + len_, 1, buffer_.size() - len_, file_);
        if (n == 0) {
            // A read error must not pass for the end of the file, which would show up as a library
            // that ends early.
            if (std::ferror(file_)) fatal("cannot read file", name_, line_number_ + 1);
            eof_ = true;
        }
        len_ += n;
    }

    std::FILE* file_ = nullptr;
    std::string name_;
    std::vector<char> buffer_;
    // The unread bytes are those from pos_ up to, not including, len_.
    std::size_t pos_ = 0, len_ = 0;
    bool eof_ = false;
    int line_number_ = 0;
};

// A key source: candidate j (source 0) or solution j of base `source`.
void check_key_source(int source, int j) {
    // Guards the array bounds alone: index 0 and entries beyond the current count pass.
    if (source < 0 || source > search_base_capacity) capacity_exceeded("SolutionTable bases", search_base_capacity);
    const int cap = source == 0 ? candidate_capacity : solution_capacity;
    if (j < 0 || j > cap)
        capacity_exceeded(source == 0 ? "CandidateList entries" : "SolutionTable solutions per base", cap);
}

}  // namespace

void GTBDNA(ZMatrix& z) { set_rows_5_to_12(z, b_form); }
void GTADNA(ZMatrix& z) { set_rows_5_to_12(z, a_form); }

// The grid point goes through set_point_by_count, so a stored point of 0 keeps the present chi and
// v1.
void GT56TA(ZMatrix& z, const TorsionGrid& g, const CandidateList& c, const SolutionTable& s, int source, int j) {
    check_key_source(source, j);
    const int point = source == 0 ? c.candidate_sugar_point[static_cast<std::size_t>(j)] : s.solution_sugar_point(source, j);
    set_point_by_count(z, g, point);
}

void GT56TB(ZMatrix& z, const TorsionGrid& g, int code, int /*chi_size*/, int v1_size) {
    if (v1_size <= 0) fatal("sugar grid point decoded before the sugar grid was set");
    // q is 0-based and r is 1-based. With v1_size 12, code 13 gives q = 1, r = 1, while code 12
    // divides exactly and is turned into q = 0, r = 12, the last v1 of the first chi. Unlike
    // set_point_by_count, a code outside the grid is decoded as it comes.
    int q = code / v1_size;
    int r = code - q * v1_size;
    if (r == 0) {
        r = v1_size;
        q -= 1;
    }
    z.zmat_torsion[5] = static_cast<float>(g.torsion_step[5] * q);
    z.zmat_torsion[6] = static_cast<float>((r - 1) * g.torsion_step[6]);
}

void GT712T(ZMatrix& z, const TorsionGrid& g, const CandidateList& c, const SolutionTable& s, int source, int j) {
    check_key_source(source, j);
    const std::size_t jj = static_cast<std::size_t>(j);
    const int v = source == 0 ? c.candidate_v2_index[jj] : s.solution_v2_index(source, j);
    const int entry = source == 0 ? c.candidate_library_entry[jj] : s.solution_library_entry(source, j);
    link_torsions(z, g, v, entry);
}

// The v2 index counts from 1 and has no offset: index 4 at a step of 20 gives 60 degrees. The
// digits count from 0 and do have one: digit 2 at step 30 and offset 15 gives 75.
void link_torsions(ZMatrix& z, const TorsionGrid& g, int v, int entry) {
    z.zmat_torsion[7] = static_cast<float>((v - 1) * g.torsion_step[7]);
    std::array<int, 13> n{}, d{};
    decoding_sizes(g, n);
    decode_entry(n, entry, d);
    for (std::size_t k = 8; k <= 12; ++k)
        z.zmat_torsion[k] = static_cast<float>(g.torsion_step[k] * d[k] + g.torsion_offset[k]);
}

// The same split as in GT56TB, handing back the parts instead of torsions: q from 0 for chi, r
// from 1 for v1. With v1_size 10, code 20 gives q = 1, r = 10.
void GTI5I6(int code, int /*chi_size*/, int v1_size, int& q, int& r) {
    if (v1_size <= 0) fatal("sugar grid point decoded before the sugar grid was set");
    q = code / v1_size;
    r = code - q * v1_size;
    if (r == 0) {
        r = v1_size;
        q -= 1;
    }
}

// Gives both the grid sizes and the 0-based digits in slots 8 to 12, for callers that need the
// digits themselves rather than angles.
void GTI812(const TorsionGrid& g, int code, std::array<int, 13>& n, std::array<int, 13>& d) {
    decoding_sizes(g, n);
    decode_entry(n, code, d);
}

// Turns row 7 into the link's end atom, placed directly on rows 6, 5 and 4 without building the
// rows between. The stored torsion was made with v2 at 180, so t0 is v2 - 180: a stored 1800 with
// v2 = 60 gives 180 - 120 = 60. The row's v2 torsion, bond length and bond angle are overwritten;
// link_torsions puts back the torsion but not the other two.
void GTLIB7(ZMatrix& z, const BackboneLibrary& lib, int L, float t0) {
    if (L < 1 || L > library_capacity) capacity_exceeded("BackboneLibrary entries", library_capacity);
    const std::size_t e = static_cast<std::size_t>(L);
    z.zmat_bond_length[7] = static_cast<float>(lib.library_bond[e]) / 10.0f;
    z.zmat_bond_angle[7] = static_cast<float>(lib.library_angle[e]) / 10.0f;
    z.zmat_torsion[7] = static_cast<float>(lib.library_torsion[e]) / 10.0f + t0;
}

// Clears the cells from 1 up to the two limits; cells beyond them keep their contents, so the
// limits must cover the grid about to be used.
void BLNKSG(SugarList& sl, int point_limit, int v2_limit, int& first_count, int& second_count) {
    if (point_limit > sugar_grid_capacity) capacity_exceeded("SugarList grid points", sugar_grid_capacity);
    if (v2_limit > v2_grid_capacity) capacity_exceeded("SugarList v2 indexes", v2_grid_capacity);
    for (int p = 1; p <= point_limit; ++p)
        for (int v = 1; v <= v2_limit; ++v) {
            sl.sugar_block_first(p, v) = 0;
            sl.sugar_block_last(p, v) = 0;
        }
    first_count = 0;
    second_count = 0;
}

// ---- the library file ----

std::string library_file_name(const FixedText<3>& code, const std::string& deck_name, int deck_line) {
    return checked_file_name(code.str() + "lib", conformer_library_what, {deck_name, deck_line});
}

void load_library(TorsionGrid& g, BackboneLibrary& lib, const std::filesystem::path& folder,
                  const std::string& name, std::ostream& console, const Where& named_at) {
    constexpr const char* what = "backbone library";
    BlockLines in(folder, name, named_at);
    {
        const std::string_view header = in.require(what);
        const Where w = in.where();
        // Fixed columns: the count in 1 to 10, six steps of three columns from 11 to 28, five
        // offsets from 29 to 43. v2 has a step but no offset.
        const int count = fixedcol::int_at(header, 1, 10, w);
        for (int k = 7; k <= 12; ++k)
            g.torsion_step[static_cast<std::size_t>(k)] = fixedcol::int_at(header, 11 + 3 * (k - 7), 3, w);
        for (int k = 8; k <= 12; ++k)
            g.torsion_offset[static_cast<std::size_t>(k)] = fixedcol::int_at(header, 29 + 3 * (k - 8), 3, w);
        const long long product = library_grid_product(g.torsion_step, in.name(), in.line_number());
        if (product > library_capacity || count > library_capacity)
            capacity_exceeded("BackboneLibrary entries", library_capacity, in.name(), in.line_number());
        // An entry's torsions are known from its position alone, so a count that differs from the
        // grid would attach values to the wrong angles.
        if (count != product)
            fatal("library entry count " + std::to_string(count) + " is not the product " + std::to_string(product) +
                      " of its grid sizes",
                  in.name(), in.line_number());
        // The header carries no chi or v1 step; the caller must have set both in g before loading,
        // as the sugar grid sizes are derived from them here.
        if (g.torsion_step[5] <= 0 || g.torsion_step[6] <= 0) fatal("chi and v1 grid steps are not set", in.name());
        g.chi_grid_size = 360 / g.torsion_step[5];
        g.v1_grid_size = 360 / g.torsion_step[6];
        g.sugar_grid_size = g.v1_grid_size * g.chi_grid_size;
        if (g.sugar_grid_size > sugar_grid_capacity)
            capacity_exceeded("TorsionGrid sugar grid points", sugar_grid_capacity, in.name(), in.line_number());
        g.v2_grid_size = 360 / g.torsion_step[7];
        g.eps_grid_size = 360 / g.torsion_step[8];
        lib.library_entry_count = count;
        // eps is the slowest digit, so one block holds all the entries of one eps value.
        g.library_block_size = count / g.eps_grid_size;
    }
    console << " reading backbone library\n";
    console.flush();

    std::string_view text;
    int entry = 0;
    for (int block = 1; block <= g.eps_grid_size; ++block) {
        in.require(what);  // the block's free-text line
        for (int n = 0; n < g.library_block_size; ++n) {
            // Eight entries to a line, ten columns each: n = 10 is slot 2 of the second line, with
            // the distance in columns 21-22, the angle in 23-26 and the torsion in 27-30. n
            // restarts with each block, so a block begins on a fresh line even when the one before
            // ended in a partly filled line.
            const int slot = n % 8;
            if (slot == 0) text = in.require(what);
            const int col = 10 * slot + 1;
            int bond, angle, torsion;
            // The location is put together just for a field that the quick parse rejects; this
            // loop runs once per library entry, so that cost stays out of the normal path.
            if (!fixedcol::try_int_at(text, col, 2, bond)) fixedcol::int_at(text, col, 2, in.where());
            if (!fixedcol::try_int_at(text, col + 2, 4, angle)) fixedcol::int_at(text, col + 2, 4, in.where());
            if (!fixedcol::try_int_at(text, col + 6, 4, torsion)) fixedcol::int_at(text, col + 6, 4, in.where());
            // Entries are stored from 1, matching the codes decode_entry takes; slot 0 is not
            // filled.
            const std::size_t e = static_cast<std::size_t>(++entry);
            lib.library_bond[e] = bond;
            lib.library_angle[e] = angle;
            lib.library_torsion[e] = torsion;
        }
    }
}

int write_library(const LibraryGridSpec& spec, const std::filesystem::path& folder, const std::string& name) {
    const long long product = library_grid_product(spec.torsion_step, name, 0);
    if (product > library_capacity) capacity_exceeded("BackboneLibrary entries", library_capacity, name);
    const auto& step = spec.torsion_step;
    const auto& offset = spec.torsion_offset;
    std::array<int, 13> n{};
    for (std::size_t k = 8; k <= 12; ++k) n[k] = 360 / step[k];

    // The link on an arbitrary frame with v2 at 180: the end atom's internal coordinates on C3',
    // C2', C1' do not depend on the frame, chi or v1, and its torsion less (v2 - 180) is then the
    // torsion itself.
    auto zm = std::make_unique<ZMatrix>();
    ZMatrix& z = *zm;
    BBDATA(z);
    z.zmat_xyz[1] = {0.0f, 0.0f, 0.0f};
    z.zmat_xyz[2] = {-1.0f, 0.0f, 0.0f};
    z.zmat_xyz[3] = {-1.0f, 1.0f, 0.0f};
    z.zmat_bond_angle[4] = 127.5f;
    z.zmat_torsion[4] = 180.0f;
    z.zmat_torsion[5] = 0.0f;
    z.zmat_torsion[6] = 0.0f;
    z.zmat_torsion[7] = 180.0f;
    // Rows 4 to 7 are built once and stay fixed through all the loops below, which change torsions
    // 8 to 12 alone.
    COORD(z, 4, 7);

    OutputText out = OutputText::create(folder, name);
    {
        std::string header = fixedcol::int_field(product, 10);
        for (std::size_t k = 7; k <= 12; ++k) header += fixedcol::int_field(step[k], 3);
        for (std::size_t k = 8; k <= 12; ++k) header += fixedcol::int_field(offset[k], 3);
        out.write_line(header);
    }
    auto tenths = [&](float value, int width) {
        // Values are written as whole tenths, as GTLIB7 expects. The distance has two columns, so
        // 9.9 is stored as 99 but 10.0 would need three digits and ends the run.
        const long v = std::lroundf(value * 10.0f);
        const std::string field = fixedcol::int_field(v, width);
        if (field[0] == '*') fatal("library value " + std::to_string(value) + " does not fit its field", name);
        return field;
    };
    auto torsion_of = [&](std::size_t k, int digit) { return static_cast<float>(step[k] * digit + offset[k]); };
    std::string line;
    int on_line = 0;
    auto flush_line = [&] {
        if (on_line > 0) out.write_line(line);
        line.clear();
        on_line = 0;
    };
    const auto& x = z.zmat_xyz;
    // The nesting is the entry numbering: eps outermost, gamma innermost, as decode_entry unpacks
    // it. Each level rebuilds its one row on the rows already placed by the outer levels, so COORD
    // has to run before the next loop starts.
    for (int d8 = 0; d8 < n[8]; ++d8) {
        z.zmat_torsion[8] = torsion_of(8, d8);
        COORD(z, 8, 8);
        // load_library skips this label unread, but the line itself must be there, one before each
        // block.
        out.write_line(fixedcol::format(fixedcol::Layout("'block',I4,'  eps',I6"), {d8 + 1, step[8] * d8 + offset[8]}));
        for (int d9 = 0; d9 < n[9]; ++d9) {
            z.zmat_torsion[9] = torsion_of(9, d9);
            COORD(z, 9, 9);
            for (int d10 = 0; d10 < n[10]; ++d10) {
                z.zmat_torsion[10] = torsion_of(10, d10);
                COORD(z, 10, 10);
                for (int d11 = 0; d11 < n[11]; ++d11) {
                    z.zmat_torsion[11] = torsion_of(11, d11);
                    COORD(z, 11, 11);
                    for (int d12 = 0; d12 < n[12]; ++d12) {
                        z.zmat_torsion[12] = torsion_of(12, d12);
                        COORD(z, 12, 12);
                        const float dist = DISTIJ(x[12][0], x[6][0], x[12][1], x[6][1], x[12][2], x[6][2]);
                        const float angle = ANGLE(x[12][0], x[12][1], x[12][2], x[6][0], x[6][1], x[6][2], x[5][0],
                                                  x[5][1], x[5][2]);
                        float torsion = CONFOR(x[12][0], x[12][1], x[12][2], x[6][0], x[6][1], x[6][2], x[5][0],
                                               x[5][1], x[5][2], x[4][0], x[4][1], x[4][2]);
                        // Wrapping after the rounding keeps the value in 0 to 3599: 359.97 rounds
                        // to 3600 and becomes 0, and -0.5 becomes -5 and then 3595. The remainder
                        // of a negative number is negative in C++, hence the second step.
                        long t10 = std::lroundf(torsion * 10.0f) % 3600;
                        if (t10 < 0) t10 += 3600;
                        line += tenths(dist, 2);
                        line += tenths(angle, 4);
                        line += fixedcol::int_field(t10, 4);
                        if (++on_line == 8) flush_line();
                    }
                }
            }
        }
        // Ends a partly filled line at the block's end, where the reader expects the next label.
        // With a block size that is a multiple of 8 nothing is pending and no empty line is
        // written.
        flush_line();
    }
    out.close();
    return static_cast<int>(product);
}

}  // namespace nb::search
