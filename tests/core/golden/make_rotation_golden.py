#!/usr/bin/env python3
"""Writes the golden tables of the rotation helpers, computed independently of the C++ code.

Single precision is emulated by rounding to float32 after every float operation; double
steps use Python floats (IEEE double). sin, cos and acos are the platform's C library ones
(math.*), and every call made is recorded so that the tests can first check that the
library they run against answers the same.

Run from the repository root:  python3 tests/core/golden/make_rotation_golden.py
"""

import math
import os
import random
import struct

OUT_DIR = os.path.dirname(os.path.abspath(__file__))


# --- float32 emulation ------------------------------------------------------------------

def F(x):
    """Round a double to float32 (round to nearest even), overflowing to infinity."""
    try:
        return struct.unpack('<f', struct.pack('<f', x))[0]
    except OverflowError:
        return math.copysign(math.inf, x)


def fadd(a, b): return F(a + b)
def fsub(a, b): return F(a - b)
def fmul(a, b): return F(a * b)
def fdiv(a, b): return F(a / b)
def fneg(a): return -a


# --- recorded libm ----------------------------------------------------------------------

LIBM = {}


def _record(name, x, y):
    if math.isfinite(y):
        LIBM[(name, x)] = y


def dsin(x):
    y = math.sin(x) if math.isfinite(x) else math.nan
    _record('s', x, y)
    return y


def dcos(x):
    y = math.cos(x) if math.isfinite(x) else math.nan
    _record('c', x, y)
    return y


def dacos(x):
    y = math.acos(x) if (not math.isnan(x) and -1.0 <= x <= 1.0) else math.nan
    _record('a', x, y)
    return y


# --- the helpers, step by step ----------------------------------------------------------

def quaternion_to_matrix(q):
    w, x, y, z = q
    X2, Y2, Z2 = fadd(x, x), fadd(y, y), fadd(z, z)
    return [
        fsub(1.0, fadd(fmul(y, Y2), fmul(z, Z2))), fsub(fmul(x, Y2), fmul(w, Z2)), fadd(fmul(w, Y2), fmul(x, Z2)),
        fadd(fmul(x, Y2), fmul(w, Z2)), fsub(1.0, fadd(fmul(x, X2), fmul(z, Z2))), fsub(fmul(y, Z2), fmul(w, X2)),
        fsub(fmul(x, Z2), fmul(w, Y2)), fadd(fmul(w, X2), fmul(y, Z2)), fsub(1.0, fadd(fmul(x, X2), fmul(y, Y2))),
    ]


def multiply(a, b):
    out = []
    for i in range(3):
        for j in range(3):
            s = fadd(fmul(a[3 * i], b[j]), fmul(a[3 * i + 1], b[3 + j]))
            out.append(fadd(s, fmul(a[3 * i + 2], b[6 + j])))
    return out


def transform(v, m):
    x, y, z = v
    return [fadd(fadd(fmul(x, m[j]), fmul(y, m[3 + j])), fmul(z, m[6 + j])) for j in range(3)]


def transform_vector_by_matrix(x, y, z, m):
    return [F((x * m[j] + y * m[3 + j]) + z * m[6 + j]) for j in range(3)]


def _sines(a, b, c):
    return F(dsin(a)), F(dcos(a)), F(dsin(b)), F(dcos(b)), F(dsin(c)), F(dcos(c))


def build_rotation_matrix(a, b, c):
    sa, ca, sb, cb, sc, cc = _sines(a, b, c)
    return [
        fmul(cb, cc), fneg(fmul(cb, sc)), sb,
        fadd(fmul(ca, sc), fmul(fmul(sa, sb), cc)), fsub(fmul(ca, cc), fmul(fmul(sb, sc), sa)), fneg(fmul(cb, sa)),
        fsub(fmul(sa, sc), fmul(fmul(sb, cc), ca)), fadd(fmul(sa, cc), fmul(fmul(sb, sc), ca)), fmul(ca, cb),
    ]


def orientation_matrix(a, b, c):
    r = 0.017453292519943295
    return build_rotation_matrix(F(a * r), F(b * r), F(c * r))


def compose_euler_matrix(a, b, c):
    sa, ca, sb, cb, sc, cc = _sines(a, b, c)
    S = F(dsin(c) * sb)
    return [
        fmul(cb, cc), F((sa * sb) * cc - ca * sc), F(sa * sc + (sb * cc) * ca),
        fmul(cb, sc), F(cc * ca + S * sa), F(S * ca - cc * sa),
        fneg(sb), fmul(sa, cb), fmul(ca, cb),
    ]


def euler_to_quaternion(a, b, c):
    Sa, Ca = F(dsin(a * 0.5)), F(dcos(a * 0.5))
    Sb, Cb = F(dsin(b * 0.5)), F(dcos(b * 0.5))
    Sc, Cc = F(dsin(c * 0.5)), F(dcos(c * 0.5))
    return [
        fadd(fmul(fmul(Sb, Sc), Sa), fmul(fmul(Cb, Cc), Ca)),
        fsub(fmul(fmul(Cb, Sc), Ca), fmul(fmul(Sb, Cc), Sa)),
        fadd(fmul(fmul(Sb, Cc), Ca), fmul(fmul(Cb, Sc), Sa)),
        fsub(fmul(fmul(Cb, Cc), Sa), fmul(fmul(Sb, Sc), Ca)),
    ]


def multiply_quaternion(p, q):
    p0, p1, p2, p3 = p
    q0, q1, q2, q3 = q
    return [
        fsub(fsub(fsub(fmul(p0, q0), fmul(q1, p1)), fmul(q2, p2)), fmul(q3, p3)),
        fadd(fmul(p2, q3), fsub(fadd(fmul(p0, q1), fmul(q0, p1)), fmul(q2, p3))),
        fsub(fadd(fmul(q0, p2), fadd(fmul(p0, q2), fmul(q1, p3))), fmul(p1, q3)),
        fadd(fadd(fmul(p1, q2), fmul(p0, q3)), fsub(fmul(q0, p3), fmul(q1, p2))),
    ]


HALF_PI = 1.5707963267948966
HALF_PI_F = 1.5707963705062866
PI_F = 3.1415927410125732


def slerp_quaternion(p, q, t):
    """Returns (result, branch label)."""
    p0, p1, p2, p3 = p
    q0, q1, q2, q3 = q
    # 1
    u = F(t / 256)
    v = fsub(1.0, u)
    # 2
    ap = F(dacos(p0)) if abs(p0) < 1 else 0.0
    aq = dacos(q0) if abs(q0) < 1 else 0.0
    # 3
    sp = F(dsin(ap))
    sq = dsin(aq)
    sqf = F(sq)
    # 4
    d = F(p1 * q1 + (p2 * q2 + p3 * q3))
    if sq * sp != 0:
        d = F(d / (sq * sp))
    # 5
    neg = False
    if d >= 0:
        if abs(aq - ap) <= HALF_PI:
            k, sp_, sq_, label = v * p0 + u * q0, sp, sqf, 'near'
        elif p0 >= 0:
            k, sp_, sq_, label = v * p0 + u * (-q0), sp, -sqf, 'far p0>=0'
        else:
            k, sp_, sq_, label = v * (-p0) + u * q0, -sp, sqf, 'far p0<0'
    else:
        d = -d
        if p0 * q0 < 0:
            k = abs(p0) * v + abs(q0) * u
            if p0 < 0:
                sp_, sq_, label = -sp, sqf, 'opposed p0<0'
            else:
                sp_, sq_, label = sp, -sqf, 'opposed p0>=0'
        else:
            sp_, sq_ = sp, sqf
            if ap + aq > HALF_PI_F:
                k = dcos(ap + ((PI_F - aq) - ap) * u)
                neg = True
                label = 'opposed wide'
            else:
                k = dcos(ap * v + aq * u)
                label = 'opposed narrow'
    # 6
    kf = F(k)
    theta = F(dacos(kf))
    phi = F(dacos(d))
    # 7
    if theta == 0 or math.isnan(theta):
        return [kf, 0.0, 0.0, 0.0], label + ', no turn'
    # 8
    st = F(dsin(theta))
    if sp_ == 0:
        I = 0.0
        K = F(dsin(u * phi) * (st / sq_) / dsin(phi))
        label += ', p without axis'
    elif sq_ == 0:
        K = 0.0
        I = dsin(v * phi) * (st / sp_) / dsin(phi)
        label += ', q without axis'
    elif phi > F(0.1):
        L = F(dsin(phi) / st)
        M = F(dsin(v * phi))
        I = M / (sp_ * L)
        K = F(dsin(u * phi) / (sq_ * L))
        label += ', axes apart'
    else:
        I = (st / sp_) * v
        K = F((st / sq_) * u)
        label += ', axes close'
    # 9
    if neg:
        q1, q2, q3 = -q1, -q2, -q3
    return [kf, F(I * p1 + K * q1), F(I * p2 + K * q2), F(I * p3 + K * q3)], label


def interpolate_keyframe_track(keys, time, position, want_rotation, mode):
    """keys: list of (u32 time, [x, y, z], [w, x, y, z]). Returns (hit, position, matrix or None)."""
    n = len(keys)
    if n < 2:
        return False, position, None
    for i in range(n - 1):
        t0, t1 = F(keys[i][0]), F(keys[i + 1][0])
        if t0 <= time <= t1:
            break
    else:
        return False, position, None
    for j, tj in ((i, t0), (i + 1, t1)):
        if time == tj:
            return True, list(keys[j][1]), quaternion_to_matrix(keys[j][2]) if want_rotation else None
    r = fdiv(fsub(time, t0), fsub(t1, t0))
    pos = list(position)
    if mode == 1:
        pos = [fadd(c0, fmul(r, fsub(c1, c0))) for c0, c1 in zip(keys[i][1], keys[i + 1][1])]
    matrix = None
    if want_rotation:
        a, b = keys[i][2], keys[i + 1][2]
        dot = ((a[0] * b[0] + a[1] * b[1]) + a[2] * b[2]) + a[3] * b[3]
        w = dacos(dot)
        if w > 0.1:
            sw = F(dsin(w))
            K = F(dsin(w * r) / sw)
            I = dsin((1 - r) * w) / sw
        else:
            K = r
            I = 1 - r
        matrix = quaternion_to_matrix([F(I * a[k] + K * b[k]) for k in range(4)])
    return True, pos, matrix


def interpolate_track_position(track_keys, rotation, frm, to):
    def key(frame):
        i = math.trunc(frame)
        return track_keys[i] if 0 <= i < len(track_keys) else [0.0, 0.0, 0.0]

    g = F(math.ceil(frm))
    if to < g:
        s = [(to - frm) * c for c in key(g)]
    else:
        s = [F((g - frm) * c) for c in key(g)] if frm < g else [0.0, 0.0, 0.0]
        fl = F(math.floor(to))
        while g < fl:
            s = [a + b for a, b in zip(s, key(fadd(g, 1.0)))]
            g = fadd(g, 1.0)
        if to > g:
            s = [a + (to - g) * b for a, b in zip(s, key(fadd(g, 1.0)))]
    X, Y, Z = (F(c) for c in s)
    if rotation is None:
        return [X, Y, Z]
    m = rotation
    return [F((X * m[0] + Y * m[3]) + Z * m[6]), F((Y * m[4] + Z * m[7]) + X * m[1]),
            F((Y * m[5] + Z * m[8]) + X * m[2])]


# --- inputs -----------------------------------------------------------------------------

rng = random.Random(1108)


def rf(lo, hi):
    return F(rng.uniform(lo, hi))


def unit_quaternion(angle, axis):
    """(cos a, sin a * axis) for a unit axis, rounded to float."""
    n = math.sqrt(sum(c * c for c in axis))
    s = math.sin(angle)
    return [F(math.cos(angle))] + [F(s * c / n) for c in axis]


def random_axis():
    return [rng.uniform(-1, 1) for _ in range(3)]


def random_matrix():
    return [rf(-2, 2) for _ in range(9)]


ANGLES = [
    (0.0, 0.0, 0.0), (0.0, 0.0, 1.0), (0.5, 0.0, 0.0), (0.0, -0.75, 0.0), (1.0, 2.0, 3.0),
    (-1.25, 0.3, -2.9), (math.pi / 2, math.pi, 0.0), (3.0, -3.0, 1.5707964), (1e-4, -2e-5, 7e-6),
    (100.0, -250.5, 1000.0), (6.2831855, 0.1, -0.1),
] + [(rf(-4, 4), rf(-4, 4), rf(-4, 4)) for _ in range(40)]
ANGLES = [tuple(F(x) for x in a) for a in ANGLES]

DEGREES = [
    (0.0, 90.0, 0.0), (0.0, 0.0, 0.0), (45.0, 30.0, 60.0), (-90.0, 180.0, 270.0), (359.9, -0.1, 12.5),
    (720.0, -1080.0, 33.3), (1.0, 2.0, 3.0),
] + [(rf(-360, 360), rf(-360, 360), rf(-360, 360)) for _ in range(10)]
DEGREES = [tuple(F(x) for x in a) for a in DEGREES]

QUATERNIONS = [
    [1.0, 0.0, 0.0, 0.0], [0.0, 1.0, 0.0, 0.0], [0.0, 0.0, 1.0, 0.0], [0.0, 0.0, 0.0, 1.0],
    [F(0.5), F(0.5), F(0.5), F(0.5)], [F(1.5), F(-0.25), F(2.0), F(0.75)],
] + [unit_quaternion(rng.uniform(-math.pi, math.pi), random_axis()) for _ in range(14)]

MATRIX_PAIRS = [(random_matrix(), random_matrix()) for _ in range(10)]
MATRIX_PAIRS.append((build_rotation_matrix(*ANGLES[4]), build_rotation_matrix(*ANGLES[5])))

VECTORS = [([rf(-100, 100) for _ in range(3)], random_matrix()) for _ in range(10)]
VECTORS.append(([F(1e6), F(-3e-4), F(12.5)], build_rotation_matrix(*ANGLES[6])))

QUAT_PAIRS = [(QUATERNIONS[i], QUATERNIONS[(i * 7 + 3) % len(QUATERNIONS)]) for i in range(len(QUATERNIONS))]


def slerp_inputs():
    cases = []
    ts = [0, 1, 64, 100, 128, 200, 255, 256]
    axis = [0.3, -0.5, 0.8]
    other = [-0.7, 0.2, 0.4]
    opposite = [-c for c in axis]

    def add(p, q, picks=ts):
        for t in picks:
            cases.append((p, q, t))

    add(unit_quaternion(0.3, axis), unit_quaternion(0.9, other))             # near, axes apart
    add(unit_quaternion(0.4, axis), unit_quaternion(0.45, axis), [0, 100, 256])  # near, axes close
    add(unit_quaternion(0.1, axis), unit_quaternion(2.9, axis), [1, 128, 255])   # far, p0 >= 0
    add(unit_quaternion(2.7, axis), unit_quaternion(0.3, other), [1, 128, 255])  # far, p0 < 0
    add(unit_quaternion(0.4, axis), unit_quaternion(2.5, opposite), [0, 64, 256])   # opposed, p0 >= 0
    add(unit_quaternion(2.5, axis), unit_quaternion(0.4, opposite), [0, 64, 256])   # opposed, p0 < 0
    add(unit_quaternion(1.2, axis), unit_quaternion(1.1, opposite), [0, 64, 200, 256])  # opposed wide
    add(unit_quaternion(0.3, axis), unit_quaternion(0.5, opposite), [0, 64, 200, 256])  # opposed narrow
    add([1.0, 0.0, 0.0, 0.0], unit_quaternion(0.8, other), [1, 128, 256])     # p without axis
    add(unit_quaternion(0.8, other), [1.0, 0.0, 0.0, 0.0], [0, 128, 255])     # q without axis
    add([1.0, 0.0, 0.0, 0.0], [1.0, 0.0, 0.0, 0.0], [0, 128])                 # no turn
    add([F(1.25), F(0.5), F(0.0), F(-0.5)], unit_quaternion(0.6, axis), [32, 160])  # not normalised
    add(unit_quaternion(0.6, axis), [F(0.5), F(0.9), F(-0.3), F(0.2)], [32, 160])
    add(unit_quaternion(0.2, axis), unit_quaternion(0.7, other), [300])       # weight past q
    for _ in range(60):
        p = unit_quaternion(rng.uniform(0, math.pi), random_axis())
        q = unit_quaternion(rng.uniform(0, math.pi), random_axis())
        cases.append((p, q, rng.choice([1, 37, 128, 199, 255])))
    return cases


SLERPS = slerp_inputs()

# A scene path: key times, positions and rotations; the 2nd and 3rd rotations are close
# (no spherical weights), the 4th is on the far side of the 3rd (no shorter arc taken).
PATH_KEYS = [
    (0, [F(0.0), F(1.0), F(2.0)], unit_quaternion(0.0, [0, 1, 0])),
    (10, [F(10.5), F(-3.25), F(7.0)], unit_quaternion(0.6, [0.2, 1.0, -0.1])),
    (25, [F(12.0), F(-4.0), F(30.125)], unit_quaternion(0.62, [0.2, 1.0, -0.1])),
    (40, [F(-8.0), F(100.0), F(-1.0)], [F(-c) for c in unit_quaternion(1.4, [0.9, -0.2, 0.3])]),
]
PATH_SAMPLES = [
    (F(3.5), 1), (F(3.5), 0), (F(10.0), 0), (F(17.25), 1), (F(24.99), 1), (F(33.0), 1), (F(33.0), 3),
    (F(40.0), 7), (F(0.001), 1), (F(39.999), 1),
]
PATH_START = [F(7.0), F(8.0), F(9.0)]

TRACK_KEYS = [[rf(-5, 5) for _ in range(3)] for _ in range(6)]
TRACK_KEYS[2] = [F(1e-3), F(-2.5e4), F(0.0)]
TRACK_ROTATION = build_rotation_matrix(F(0.4), F(-1.1), F(2.2))
TRACK_SPANS = [
    (0.5, 1.5), (1.0, 3.0), (0.2, 0.7), (0.3, 4.6), (2.25, 2.75), (1.5, 9.5), (-2.5, 1.5), (3.7, 1.2),
    (0.0, 6.0), (5.1, 5.9), (4.999, 7.0),
]
TRACK_SPANS = [(F(a), F(b)) for a, b in TRACK_SPANS]


# --- output -----------------------------------------------------------------------------

def hf(x):
    assert math.isfinite(x), x
    assert F(x) == x, x
    return x.hex() + 'f'


def hd(x):
    return x.hex()


def arr(values):
    return '{' + ', '.join(hf(v) for v in values) + '}'


HEADER = '''// Generated by tests/core/golden/make_rotation_golden.py; do not edit. Each expected value
// was computed by emulating single precision step by step (rounding after every float
// operation) and running the double steps in double, independently of the C++ code.
#pragma once

#include <array>
'''


def write(name, body):
    with open(os.path.join(OUT_DIR, name), 'w') as f:
        f.write(HEADER + '\n' + body)


def rotation_tables():
    out = ['namespace velmora::golden {', '',
           'struct AnglesToMatrix {', '    std::array<float, 3> angles;', '    std::array<float, 9> expected;', '};',
           'struct AnglesToQuaternion {', '    std::array<float, 3> angles;', '    std::array<float, 4> expected;', '};',
           'struct QuaternionToMatrix {', '    std::array<float, 4> q;', '    std::array<float, 9> expected;', '};',
           'struct MatrixProduct {', '    std::array<float, 9> a;', '    std::array<float, 9> b;',
           '    std::array<float, 9> expected;', '};',
           'struct VectorTransform {', '    std::array<float, 3> v;', '    std::array<float, 9> m;',
           '    std::array<float, 3> inFloat;   // transform', '    std::array<float, 3> inDouble;  // transformVectorByMatrix',
           '};',
           'struct QuaternionProduct {', '    std::array<float, 4> p;', '    std::array<float, 4> q;',
           '    std::array<float, 4> expected;', '};',
           'struct Slerp {', '    std::array<float, 4> p;', '    std::array<float, 4> q;', '    unsigned t;',
           '    std::array<float, 4> expected;', '    const char* branch;', '};', '']

    def table(ctype, name, rows):
        out.append(f'inline constexpr {ctype} {name}[] = {{')
        out.extend('    ' + r + ',' for r in rows)
        out.append('};')
        out.append('')

    table('AnglesToMatrix', 'kBuildRotationMatrix', [f'{{{arr(a)}, {arr(build_rotation_matrix(*a))}}}' for a in ANGLES])
    table('AnglesToMatrix', 'kOrientationMatrix', [f'{{{arr(a)}, {arr(orientation_matrix(*a))}}}' for a in DEGREES])
    table('AnglesToMatrix', 'kComposeEulerMatrix', [f'{{{arr(a)}, {arr(compose_euler_matrix(*a))}}}' for a in ANGLES])
    table('AnglesToQuaternion', 'kEulerToQuaternion', [f'{{{arr(a)}, {arr(euler_to_quaternion(*a))}}}' for a in ANGLES])
    table('QuaternionToMatrix', 'kQuaternionToMatrix', [f'{{{arr(q)}, {arr(quaternion_to_matrix(q))}}}' for q in QUATERNIONS])
    table('MatrixProduct', 'kMultiply', [f'{{{arr(a)}, {arr(b)}, {arr(multiply(a, b))}}}' for a, b in MATRIX_PAIRS])
    table('VectorTransform', 'kTransform',
          [f'{{{arr(v)}, {arr(m)}, {arr(transform(v, m))}, {arr(transform_vector_by_matrix(*v, m))}}}' for v, m in VECTORS])
    table('QuaternionProduct', 'kMultiplyQuaternion',
          [f'{{{arr(p)}, {arr(q)}, {arr(multiply_quaternion(p, q))}}}' for p, q in QUAT_PAIRS])
    rows = []
    branches = set()
    for p, q, t in SLERPS:
        r, label = slerp_quaternion(p, q, t)
        branches.add(label)
        rows.append(f'{{{arr(p)}, {arr(q)}, {t}u, {arr(r)}, "{label}"}}')
    table('Slerp', 'kSlerpQuaternion', rows)
    out.append('}  // namespace velmora::golden')
    return '\n'.join(out) + '\n', branches


def sampling_tables():
    out = ['namespace velmora::golden {', '',
           'struct PathKey {', '    unsigned time;', '    std::array<float, 3> position;', '    std::array<float, 4> rotation;',
           '};',
           'struct PathSample {', '    float time;', '    int mode;', '    std::array<float, 3> position;',
           '    std::array<float, 9> rotation;', '};',
           'struct TrackSpan {', '    float from;', '    float to;', '    std::array<float, 3> plain;',
           '    std::array<float, 3> turned;', '};', '']
    out.append('inline constexpr PathKey kPathKeys[] = {')
    out.extend(f'    {{{t}u, {arr(p)}, {arr(q)}}},' for t, p, q in PATH_KEYS)
    out.append('};')
    out.append(f'inline constexpr std::array<float, 3> kPathStart = {arr(PATH_START)};')
    out.append('// Every sample lies inside the keys; the position starts as kPathStart.')
    out.append('inline constexpr PathSample kPathSamples[] = {')
    for time, mode in PATH_SAMPLES:
        hit, pos, m = interpolate_keyframe_track(PATH_KEYS, time, PATH_START, True, mode)
        assert hit
        hit2, pos2, _ = interpolate_keyframe_track(PATH_KEYS, time, PATH_START, False, mode)
        assert hit2 and pos2 == pos
        out.append(f'    {{{hf(time)}, {mode}, {arr(pos)}, {arr(m)}}},')
    out.append('};')
    out.append('')
    out.append('inline constexpr std::array<float, 3> kTrackKeys[] = {')
    out.extend(f'    {arr(k)},' for k in TRACK_KEYS)
    out.append('};')
    out.append(f'inline constexpr std::array<float, 9> kTrackRotation = {arr(TRACK_ROTATION)};')
    out.append('inline constexpr TrackSpan kTrackSpans[] = {')
    for a, b in TRACK_SPANS:
        plain = interpolate_track_position(TRACK_KEYS, None, a, b)
        turned = interpolate_track_position(TRACK_KEYS, TRACK_ROTATION, a, b)
        out.append(f'    {{{hf(a)}, {hf(b)}, {arr(plain)}, {arr(turned)}}},')
    out.append('};')
    out.append('')
    out.append('}  // namespace velmora::golden')
    return '\n'.join(out) + '\n'


def libm_table():
    names = {'s': 'Sin', 'c': 'Cos', 'a': 'Acos'}
    out = ['namespace velmora::golden {', '',
           'enum class LibmFunction { Sin, Cos, Acos };', '',
           'struct LibmCall {', '    LibmFunction function;', '    double x;', '    double y;', '};', '',
           '// Every library call the tables above were computed with.',
           'inline constexpr LibmCall kLibmCalls[] = {']
    for (fn, x), y in sorted(LIBM.items(), key=lambda e: (e[0][0], e[0][1])):
        out.append(f'    {{LibmFunction::{names[fn]}, {hd(x)}, {hd(y)}}},')
    out.append('};')
    out.append('')
    out.append('}  // namespace velmora::golden')
    return '\n'.join(out) + '\n'


def main():
    rotation, branches = rotation_tables()
    sampling = sampling_tables()
    write('rotation_golden.h', rotation)
    write('keyframe_sampling_golden.h', sampling)
    write('libm_golden.h', libm_table())
    for b in sorted(branches):
        print('slerp branch:', b)
    print(len(LIBM), 'library calls recorded')


if __name__ == '__main__':
    main()
