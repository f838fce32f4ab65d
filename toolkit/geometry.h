// The geometry kernel: measures, internal to Cartesian coordinates, and in-place moves of model
// rows, all in single precision. Lengths in Angstrom, angles in degrees at every interface.
#pragma once
#include <array>

#include "toolkit/tables.h"

namespace nb {

using Vec3 = std::array<float, 3>;

inline constexpr float deg_to_rad = 0.017453292f;
inline constexpr float angle_rad_to_deg = 57.29578f;
inline constexpr float guard_threshold = 1.0e-6f;
inline constexpr float guard_replacement = 1.0e-8f;

// Distance between (xi, yi, zi) and (xj, yj, zj); the x values come first.
float DISTIJ(float xi, float xj, float yi, float yj, float zi, float zj);
// Bond angle at point 2.
float ANGLE(float x1, float y1, float z1, float x2, float y2, float z2, float x3, float y3, float z3);
// Torsion 1-2-3-4, IUPAC sign, -180 to 180; exactly trans gives -180.
float CONFOR(float x1, float y1, float z1, float x2, float y2, float z2, float x3, float y3, float z3,
             float x4, float y4, float z4);

Vec3 RELVEC(const ZMatrix& z, int i, int j);
Vec3 UNIVEC(const Vec3& v);
Vec3 VECPRD(const Vec3& a, const Vec3& b);

// Builds zmat_xyz of rows first..last in increasing order.
void COORD(ZMatrix& z, int first, int last);

// Right-handed turns about the origin and shifts of model rows first..last.
void ROTATX(AtomTable& m, int first, int last, float deg);
void ROTATY(AtomTable& m, int first, int last, float deg);
void ROTATZ(AtomTable& m, int first, int last, float deg);
void TRANXY(AtomTable& m, int first, int last, float a, float b, float deg);
void TRANSZ(AtomTable& m, int first, int last, float dz);

// The reference points (0,0,0), (-1,0,0), (-1,1,0): mode 1 into ZMatrix rows 1-3, mode 2 into
// reference_points, mode 3 into model rows 4-6; other modes do nothing.
void SETCOO(Tables& t, int mode);
// Mode 1 saves model rows 1-7, mode 2 restores them; other modes do nothing.
void CHLD7C(Tables& t, int mode);
void MKZERO(int& a, int& b, int& c);

}  // namespace nb
