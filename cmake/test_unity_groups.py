#!/usr/bin/env python3
"""Checks what cmake/unity_groups.py takes for a file's own names and that it keeps
apart the files whose names would reach each other in one unity batch."""
import os
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import unity_groups as ug  # noqa: E402

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'unity_groups.py')


def write(folder, name, text):
    path = os.path.join(folder, name)
    with open(path, 'w') as f:
        f.write(text)
    return path


class FileLocalNames(unittest.TestCase):
    def names_of(self, text):
        with tempfile.TemporaryDirectory() as d:
            return ug.file_local_names(write(d, 'a.cpp', text))

    def test_kinds_of_file_local_declarations(self):
        names, directives, _ = self.names_of('''
#include "x.h"   // a "quoted" { brace
namespace wep {
namespace {
template <class T>
void copy_into(Array1<T>& d, const Array1<T>& s) { if (d.n > 0) { d = s; } }
float scaled(float x, float f = 2.0f) { return x * f; }
struct Scratch { int n{0}; float v[3] = {1, 2, 3}; };
enum class Side { left, right };
const HdfReader rd("NAME");
std::vector<int> cache = {1, 2};
auto pick = [](int a) { return a; };
template <> struct traits<double> { int k; };
TEST(Suite, Case) { EXPECT_EQ(1, 1); }
}  // namespace
static int counter = 0;
static void note(int) {}
constexpr float g = 32.2f;
const char* const label = "x;y";
using geo_read::record;
using Table = std::vector<float>;
using namespace read_un_common;
int exported(int a) { return a; }
Foo::Foo(int a) : x_{a}, y_(0) { z_ = {1}; }
WEP_KEEP_INITIAL(counter);
}  // namespace wep
''')
        self.assertEqual(set(names), {'copy_into', 'scaled', 'Scratch', 'Side', 'rd', 'cache', 'pick', 'traits',
                                      'counter', 'note', 'g', 'label', 'record', 'Table'})
        self.assertEqual(names['record'], 'using geo_read::record')
        self.assertEqual(directives, frozenset({'read_un_common'}))

    def test_member_access_is_no_use_of_a_name(self):
        _, _, used = self.names_of('void f(S& s, S* p) { s.scratch = p->tol; wep::lookup(1); }')
        self.assertNotIn('scratch', used)
        self.assertNotIn('tol', used)
        self.assertIn('lookup', used)


class Batches(unittest.TestCase):
    def test_names_that_would_reach_another_file_keep_the_files_apart(self):
        with tempfile.TemporaryDirectory() as d:
            a = write(d, 'a.cpp', 'namespace { float interp(float x) { return x; } }\n')
            b = write(d, 'b.cpp', 'namespace { double interp(double x) { return x; } }\n')   # overload
            c = write(d, 'c.cpp', 'float use() { return interp(1.0f); }\n')                  # would find a's
            e = write(d, 'e.cpp', 'using geo::record;\nnamespace { int own() { return 1; } }\n')
            f = write(d, 'f.cpp', 'using geo::record;\nint g() { return record(); }\n')      # same entity: fine
            groups = ug.make_groups([a, b, c, e, f], 10)
            batch_of = {p: g for g, members in groups for p in members}
            self.assertNotEqual(batch_of[a], batch_of[b])
            self.assertNotEqual(batch_of[a], batch_of[c])
            self.assertNotEqual(batch_of[b], batch_of[c])
            self.assertEqual(batch_of[e], batch_of[f])

    def test_file_with_using_directive_goes_last(self):
        with tempfile.TemporaryDirectory() as d:
            a = write(d, 'a.cpp', 'namespace wep { using namespace common; int a() { return 1; } }\n')
            b = write(d, 'b.cpp', 'namespace wep { int b() { return 2; } }\n')
            c = write(d, 'c.cpp', 'namespace wep { using namespace other; int c() { return 3; } }\n')
            groups = ug.make_groups([a, b, c], 10)
            with_b = [m for _, m in groups if b in m][0]
            self.assertEqual(with_b[0], b)
            self.assertFalse(any(a in m and c in m for _, m in groups))

    def test_check_fails_on_an_edit_that_makes_names_meet_and_regroups(self):
        with tempfile.TemporaryDirectory() as d:
            a = write(d, 'a.cpp', 'namespace { int helper(int x) { return x; } }\n')
            b = write(d, 'b.cpp', 'namespace { int other(int x) { return x; } }\n')
            out, stamp = os.path.join(d, 'groups.cmake'), os.path.join(d, 'stamp')
            subprocess.run([sys.executable, SCRIPT, 'group', out, '10', a, b], check=True)
            self.assertEqual(len(ug.read_groups(out)), 1)
            ok = subprocess.run([sys.executable, SCRIPT, 'check', out, '10', stamp, a, b], capture_output=True, text=True)
            self.assertEqual(ok.returncode, 0, ok.stderr)
            write(d, 'b.cpp', 'namespace { long helper(long x) { return x; } }\n')
            bad = subprocess.run([sys.executable, SCRIPT, 'check', out, '10', stamp, a, b], capture_output=True, text=True)
            self.assertNotEqual(bad.returncode, 0)
            self.assertIn("'helper'", bad.stderr)
            self.assertEqual(len(ug.read_groups(out)), 2)   # regrouped for the next build
            again = subprocess.run([sys.executable, SCRIPT, 'check', out, '10', stamp, a, b], capture_output=True, text=True)
            self.assertEqual(again.returncode, 0, again.stderr)


if __name__ == '__main__':
    unittest.main()
