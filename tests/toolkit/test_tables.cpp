// The shared tables: their zero start, rows from 1 to the capacity, and the three-digit codes.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "toolkit/error.h"
#include "toolkit/tables.h"

namespace {

TEST(Tables, TextFieldsStartAsZeroBytesAndMatchNoName) {
    auto t = std::make_unique<nb::Tables>();
    for (int i : {1, nb::atom_capacity}) {
        EXPECT_FALSE(t->atoms.atom_name[i] == "    ") << i;
        EXPECT_FALSE(t->atoms.atom_residue_name[i] == "    ") << i;
        EXPECT_FALSE(t->zmat.zmat_group[i] == "    ") << i;
        EXPECT_FALSE(t->extra.extra_atom_name[i] == "    ") << i;
        EXPECT_EQ(t->atoms.atom_name[i].view(), std::string(4, '\0')) << i;
        EXPECT_EQ(t->atoms.atom_x[i], 0.0f) << i;
    }
    EXPECT_FALSE(t->cases.model_file_name == "");
    EXPECT_EQ(t->cases.case_name[nb::case_name_capacity].view(), std::string(35, '\0'));
    EXPECT_FALSE(t->input_backbone.input_atom_name[nb::input_backbone_capacity] == "    ");
    EXPECT_EQ(t->strands.sequence_codes[nb::sequence_capacity], '\0');
    // A literal shorter than its field is padded with blanks.
    EXPECT_EQ(nb::Name4::from("HB").view(), "HB  ");
}

TEST(Tables, ThreeDigitCodesRunFrom001To999) {
    const std::pair<int, const char*> cases[] = {{1, "001"}, {7, "007"}, {10, "010"}, {99, "099"}, {100, "100"}, {999, "999"}};
    for (const auto& [k, code] : cases) EXPECT_EQ(nb::three_digit_code(k), code) << k;
    // No code for a 1000th data set, base, structure or case: a diagnostic, not a wrong name.
    try {
        nb::three_digit_code(1000);
        ADD_FAILURE() << "a code for 1000";
    } catch (const nb::FatalError& e) {
        EXPECT_NE(std::string(e.what()).find("capacity exceeded"), std::string::npos) << e.what();
    }
    EXPECT_THROW(nb::three_digit_code(0), nb::FatalError);
}

}  // namespace
