// Rigid motions in double precision, composed independently of the program's own turns and
// shifts, to check where the set-up puts bases, frames and labels.
#pragma once
#include <array>
#include <cmath>
#include <initializer_list>

namespace nbtest {

using P3 = std::array<double, 3>;

struct Motion {
    double r[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    double t[3] = {0, 0, 0};
};

inline P3 carry(const Motion& m, const P3& p) {
    P3 q{};
    for (int i = 0; i < 3; ++i) q[i] = m.r[i][0] * p[0] + m.r[i][1] * p[1] + m.r[i][2] * p[2] + m.t[i];
    return q;
}

// `second` after `first`.
inline Motion after(const Motion& second, const Motion& first) {
    Motion m;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            m.r[i][j] = 0;
            for (int k = 0; k < 3; ++k) m.r[i][j] += second.r[i][k] * first.r[k][j];
        }
        m.t[i] = second.t[i];
        for (int k = 0; k < 3; ++k) m.t[i] += second.r[i][k] * first.t[k];
    }
    return m;
}

// The motions applied one after the other, in the order listed.
inline Motion seq(std::initializer_list<Motion> ms) {
    Motion out;
    for (const Motion& m : ms) out = after(m, out);
    return out;
}

inline double rad(double deg) { return deg * M_PI / 180.0; }

inline Motion rotz(double d) {
    Motion m;
    const double c = std::cos(rad(d)), s = std::sin(rad(d));
    m.r[0][0] = c, m.r[0][1] = -s, m.r[1][0] = s, m.r[1][1] = c;
    return m;
}
inline Motion rotx(double d) {
    Motion m;
    const double c = std::cos(rad(d)), s = std::sin(rad(d));
    m.r[1][1] = c, m.r[1][2] = -s, m.r[2][1] = s, m.r[2][2] = c;
    return m;
}
inline Motion roty(double d) {
    Motion m;
    const double c = std::cos(rad(d)), s = std::sin(rad(d));
    m.r[0][0] = c, m.r[0][2] = s, m.r[2][0] = -s, m.r[2][2] = c;
    return m;
}
inline Motion tranxy(double a, double b, double d) {
    Motion m;
    m.t[0] = a * std::cos(rad(d)) + b * std::sin(rad(d));
    m.t[1] = a * std::sin(rad(d)) - b * std::cos(rad(d));
    return m;
}
inline Motion transz(double dz) {
    Motion m;
    m.t[2] = dz;
    return m;
}

// The frame points of an own-axis level, and a label's placement: turned about y and x first.
template <class Params>
Motion frame_motion(const Params& p) {
    return seq({roty(p.rot_y), rotx(p.rot_x), rotz(p.twist), tranxy(p.shift_a, p.shift_b, p.twist), transz(p.rise)});
}

// A base placed on an own axis: the bases' order of turns.
template <class Params>
Motion own_base_motion(const Params& p) {
    return seq({rotz(p.twist), tranxy(p.shift_a, p.shift_b, p.twist), rotz(-p.twist), roty(p.rot_y),
                rotx(p.rot_x), rotz(p.twist), transz(p.rise)});
}

}  // namespace nbtest
