// A model file read back by gemmi, an independent PDB reader run through /usr/bin/python3: the
// atoms of its first model in file order, with chain, residue name and number, atom name, serial
// number and coordinates.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "support/run_folder.h"

namespace nbtest {

struct GemmiAtom {
    std::string chain, residue, name;
    int number = 0, serial = 0;
    double x = 0, y = 0, z = 0;
};

// True when gemmi can be used; without it a test skips, except in CI, where it fails.
inline bool gemmi_or_skip() {
    if (have_gemmi()) return true;
    if (in_ci()) ADD_FAILURE() << "gemmi (python3-gemmi for /usr/bin/python3) is required in CI";
    return false;
}

inline std::vector<GemmiAtom> read_with_gemmi(const TempFolder& dir, const std::string& file) {
    dir.write("dump.py",
              "import sys, gemmi\n"
              "st = gemmi.read_structure(sys.argv[1])\n"
              "with open(sys.argv[2], 'w') as out:\n"
              "    for ch in st[0]:\n"
              "        for res in ch:\n"
              "            for a in res:\n"
              "                out.write('%s|%s|%d|%s|%d|%.4f|%.4f|%.4f\\n' % (ch.name, res.name, res.seqid.num, "
              "a.name, a.serial, a.pos.x, a.pos.y, a.pos.z))\n");
    const std::string cmd = "/usr/bin/python3 '" + (dir.path() / "dump.py").string() + "' '" +
                            (dir.path() / file).string() + "' '" + (dir.path() / "dump.txt").string() + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    std::vector<GemmiAtom> atoms;
    for (const std::string& line : dir.lines("dump.txt")) {
        std::vector<std::string> f;
        std::stringstream ss(line);
        std::string part;
        while (std::getline(ss, part, '|')) f.push_back(part);
        if (f.size() != 8) continue;
        atoms.push_back({f[0], f[1], f[3], std::stoi(f[2]), std::stoi(f[4]), std::stod(f[5]), std::stod(f[6]),
                         std::stod(f[7])});
    }
    return atoms;
}

}  // namespace nbtest
