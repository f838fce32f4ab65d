/*
 * Defines the column positions of a backbone solution file, for writing and for reading back.
 * Every record form keeps number, score, sugar point and previous solution in the same columns
 * within 1-36; what follows is the sugar entry and score, a tag, or a tag with a partner. Some
 * functions format a SolutionRecord, others cut and splice the text of an existing line, so a
 * shift in one layout must be matched in the reader and in the splicing functions.
 */
#include "search/solution_records.h"

#include "toolkit/fixedcol.h"
#include "toolkit/tables.h"

namespace nb::search {

namespace {

namespace fc = fixedcol;

// The text up to the count is 31 columns wide, which puts the count in 32-36. header_count reads
// 31-36, so both header layouts must keep that prefix width.
const fc::Layout connected_layout("'Base',I4,':  Backbone solutions: ',I5,'  connected to next sugar'");
const fc::Layout tolerance_layout("'Base',I4,':  Backbone solutions: ',I5,3X,F5.2,1X,F5.1,1X,F5.1");
// Columns 1-36: number, score, sugar grid point, v2 index, library entry, previous.
const fc::Layout key_layout("I5,F7.2,2X,I4,I3,I8,2X,I5");
const fc::Layout sugar_layout("I5,F7.2");
// 13X blanks the v2 index, the library entry and the gap behind them (3 + 8 + 2 columns), so the
// previous solution still falls in 32-36.
const fc::Layout short_layout("I5,F7.2,2X,I4,13X,I5");
// Twelve blanks replace the sugar entry and score of columns 37-48; the tag fills 49-56 and a
// partner 57-61.
const fc::Layout tag_layout("12X,A8");
const fc::Layout tag_partner_layout("12X,A8,I5");
const fc::Layout repeat_layout("5X,F7.2,'(repeat)'");
const fc::Layout partner_layout("I5");

const char* tag_text(SolutionTag tag) {
    switch (tag) {
        case SolutionTag::intcon: return "(intcon)";
        case SolutionTag::repcon: return "(repcon)";
        case SolutionTag::repeat: return "(repeat)";
        case SolutionTag::none: break;
    }
    // Eight blanks, the width of a real tag, so that a partner written behind it stays in column
    // 57.
    return "        ";
}

std::string key_columns(const SolutionRecord& r) {
    return fc::format(key_layout, {r.number, r.score, r.sugar_point, r.v2_index, r.library_entry, r.previous});
}

}  // namespace

std::string solution_file_name(int data_set_index, int base, int data_set_count) {
    if (data_set_count == 1) return "solbb" + three_digit_code(base) + ".dat";
    return "solbb" + three_digit_code(data_set_index) + three_digit_code(base) + ".dat";
}

std::string connected_header(int base, int count) { return fc::format(connected_layout, {base, count}); }

std::string tolerance_header(int base, int count, float bond_tolerance, float angle_tolerance,
                             float score_limit) {
    return fc::format(tolerance_layout, {base, count, bond_tolerance, angle_tolerance, score_limit});
}

int header_count(std::string_view line, const Where& where) { return fc::int_at(line, 31, 6, where); }

// Without `sugar_columns`, columns 37-48 are not looked at and the two sugar fields keep their
// initial values.
SolutionRecord read_solution_record(std::string_view line, const Where& where, bool sugar_columns) {
    SolutionRecord r;
    r.number = fc::int_at(line, 1, 5, where);
    r.score = fc::real_at(line, 6, 7, 2, where);
    r.sugar_point = fc::int_at(line, 15, 4, where);
    r.v2_index = fc::int_at(line, 19, 3, where);
    r.library_entry = fc::int_at(line, 22, 8, where);
    r.previous = fc::int_at(line, 32, 5, where);
    if (sugar_columns) {
        r.sugar_entry = fc::int_at(line, 37, 5, where);
        r.sugar_score = fc::real_at(line, 42, 7, 2, where);
    }
    // The brackets of the tag stand in columns 49 and 56; the six letters between them are what is
    // read.
    r.tag = fc::text_at(line, 50, 6);
    r.partner = fc::int_at(line, 57, 5, where);
    return r;
}

std::string full_record(const SolutionRecord& r) {
    return key_columns(r) + fc::format(sugar_layout, {r.sugar_entry, r.sugar_score});
}

std::string short_record(const SolutionRecord& r) {
    return fc::format(short_layout, {r.number, r.score, r.sugar_point, r.previous});
}

std::string tagged_record(const SolutionRecord& r, SolutionTag tag, bool with_partner) {
    if (with_partner) return key_columns(r) + fc::format(tag_partner_layout, {tag_text(tag), r.partner});
    return key_columns(r) + fc::format(tag_layout, {tag_text(tag)});
}

// `value` lands in columns 42-48, where read_solution_record finds the sugar score; the sugar
// entry columns before it stay blank.
std::string repeat_record(const SolutionRecord& r, float value) {
    return key_columns(r) + fc::format(repeat_layout, {value});
}

// Whatever tag and partner the line had is cut off, and the rest is kept as text. The kept part
// must end at column 48 for the new tag to be found on reading.
std::string retagged_record(std::string_view line, bool with_partner, int partner) {
    std::string out = fc::column_text(line, 1, solution_sugar_columns_end) + tag_text(SolutionTag::repcon);
    if (with_partner) out += fc::format(partner_layout, {partner});
    return out;
}

// Only columns 6-12 (score) and 32-36 (previous) are replaced. The pieces add up to 5 + 7 + 19 + 5
// + 25 = 61 columns, so tag and partner survive in place.
std::string relinked_record(std::string_view line, float score, int previous) {
    return fc::column_text(line, 1, 5) + fc::real_field(score, 7, 2) + fc::column_text(line, 13, 19) +
           fc::int_field(previous, 5) + fc::column_text(line, 37, 25);
}

// A width of 56 cuts the line behind its tag and so drops the partner; 61 keeps it.
std::string kept_line(std::string_view line, int width) { return fc::column_text(line, 1, width); }

// The record's number is the row index k, not a stored value. Tag and sugar fields are not filled;
// a caller that writes a full record has to set the latter.
SolutionRecord table_record(const SolutionTable& st, int base, int k, int partner) {
    SolutionRecord r;
    r.number = k;
    r.score = st.solution_score(base, k);
    r.sugar_point = st.solution_sugar_point(base, k);
    r.v2_index = st.solution_v2_index(base, k);
    r.library_entry = st.solution_library_entry(base, k);
    r.previous = st.solution_previous(base, k);
    r.partner = partner;
    return r;
}

}  // namespace nb::search
