#!/usr/bin/env python3
"""Checks what cmake/unity_groups.py takes for a file's own names and that it keeps
apart the files whose names would reach each other in one unity batch."""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import unity_groups as ug  # noqa: E402

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'unity_groups.py')
ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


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


class Declarations(unittest.TestCase):
    def test_every_declarator_of_a_declaration_is_a_name(self):
        with tempfile.TemporaryDirectory() as d:
            names, _, _ = ug.file_local_names(write(d, 'a.cpp', """
namespace {
constexpr float ft = 0.3048f, cms = 0.0283f, *none = nullptr;
std::map<int, int> pairs = {{1, 2}, {3, 4}}, more;
int twice(int a, int b) { return a + b; }
}
"""))
        self.assertEqual(set(names), {'ft', 'cms', 'none', 'pairs', 'more', 'twice'})

    def test_header_declarations_by_namespace_and_class(self):
        with tempfile.TemporaryDirectory() as d:
            facts = ug.parse_header(write(d, 'h.h', """#pragma once
#include "other.h"
namespace wep::test {
using json = nlohmann::json;
using geo::record;
struct Fixture : public Base {
    int plan = 0;
    void run(int n) { int local = n; }
};
inline double normal_depth(double q, double n) { return q * n; }
}
"""))
        decls = {(ns, name, cls, target) for ns, name, cls, target in facts['decls']}
        self.assertIn(('wep::test', 'json', None, 'nlohmann::json'), decls)
        self.assertIn(('wep::test', 'record', None, 'geo::record'), decls)
        self.assertIn(('wep::test', 'Fixture', None, None), decls)
        self.assertIn(('wep::test', 'plan', 'Fixture', None), decls)
        self.assertIn(('wep::test', 'normal_depth', None, None), decls)
        self.assertFalse(any(name in ('local', 'q', 'n') for _, name, _, _ in decls))   # no locals, no parameters
        self.assertEqual(facts['bases'], {'Fixture': ['Base']})
        self.assertEqual(facts['includes'], ['other.h'])
        self.assertTrue(facts['guarded'])

    def test_fast_stripping_keeps_the_tokens(self):
        # the tokens of every source of the tree as the character-by-character reading
        # of the same rules gives them
        for folder, _, files in os.walk(os.path.join(ROOT, 'src')):
            for name in files:
                with open(os.path.join(folder, name), encoding='utf-8', errors='replace') as f:
                    text = f.read()
                self.assertEqual(ug.TOKEN.findall(ug.strip_source(text)), ug.TOKEN.findall(slow_strip(text)), name)


def slow_strip(text):
    """Comments, literals and preprocessor lines removed one character at a time."""
    out = []
    i, n = 0, len(text)
    at_line_start = True
    while i < n:
        c = text[i]
        if at_line_start and c == '#':
            while i < n and text[i] != '\n':
                i += 2 if text[i] == '\\' and i + 1 < n and text[i + 1] == '\n' else 1
            continue
        if text.startswith('//', i):
            while i < n and text[i] != '\n':
                i += 1
            continue
        if text.startswith('/*', i):
            j = text.find('*/', i + 2)
            i = n if j < 0 else j + 2
            out.append(' ')
            continue
        if c == 'R' and text.startswith('R"', i):
            m = re.match(r'R"([^(]*)\(', text[i:])
            if m:
                end = text.find(')' + m.group(1) + '"', i)
                i = n if end < 0 else end + len(m.group(1)) + 2
                out.append(' "" ')
                continue
        if c in '"\'':
            if c == "'" and i > 0 and (text[i - 1].isalnum() or text[i - 1] == '_'):
                i += 1
                continue
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == '\\' else 1
            i = j + 1
            out.append(' "" ' if c == '"' else ' 0 ')
            continue
        if c == '\n':
            at_line_start = True
        elif not c.isspace():
            at_line_start = False
        out.append(c)
        i += 1
    return ''.join(out)


CXX = shutil.which('c++') or shutil.which('g++')


def batches(d, files, batch=10):
    tree = ug.Tree(d)
    return tree, ug.make_groups(files, batch, tree)


def batch_of(groups):
    return {p: g for g, members in groups for p in members}


class Batches(unittest.TestCase):
    def test_same_helpers_share_a_batch_and_each_file_keeps_its_own(self):
        # truth: the same files compiled one by one
        with tempfile.TemporaryDirectory() as d:
            write(d, 'h.h', '#pragma once\nint helper(long x);\nint c_value();\n')
            a = write(d, 'a.cpp', 'namespace { int helper(int x) { return x + 1; } }\nint a_value() { return helper(1); }\n')
            b = write(d, 'b.cpp', 'namespace { double helper(double x) { return x * 10; } }\n'
                                  'int b_value() { return int(helper(2.0f)); }\n')
            c = write(d, 'c.cpp', '#include "h.h"\nint helper(long x) { return int(x) + 100; }\n'
                                  'int c_value() { return helper(3); }\n')
            m = write(d, 'm.cpp', '#include <cstdio>\nint a_value(); int b_value(); int c_value();\n'
                                  'int main() { std::printf("%d %d %d\\n", a_value(), b_value(), c_value()); }\n')
            tree, groups = batches(d, [a, b, c])
            self.assertEqual(len(groups), 1)
            out = os.path.join(d, 'g.cmake')
            ug.write_groups(out, groups, tree, 10)
            unity = os.path.join(d, 'g', groups[0][0] + '.cpp')
            with open(unity) as f:
                text = f.read()
            self.assertIn('#define helper helper_of_a', text)
            self.assertIn('#define helper helper_of_b', text)
            self.assertNotIn('helper_of_c', text)   # c's helper is the header's: kept
            self.assertLess(text.index('h.h"'), text.index('#define'))   # includes first
            if CXX is None:
                self.skipTest('no C++ compiler')
            together = os.path.join(d, 'together')
            alone = os.path.join(d, 'alone')
            subprocess.run([CXX, '-o', together, unity, m], check=True)
            subprocess.run([CXX, '-o', alone, a, b, c, m], check=True)
            self.assertEqual(subprocess.run([together], capture_output=True, text=True).stdout,
                             subprocess.run([alone], capture_output=True, text=True).stdout)
            self.assertEqual(subprocess.run([alone], capture_output=True, text=True).stdout, '2 20 103\n')

    def test_names_that_cannot_be_renamed_keep_the_files_apart(self):
        # (case, first file, second file): the first file keeps a name as it is, which the
        # second one keeps too or means another entity by
        cases = [
            ('written after ::', 'namespace { int v() { return 1; } }\nint a() { return ::v(); }\n',
             'namespace { int v() { return 2; } }\nint b() { return ::v(); }\n'),
            ('a test suite name', 'namespace { struct Rect {}; }\nTEST(Rect, Area) {}\n',
             'namespace { struct Rect { int w; }; }\nTEST(Rect, Width) {}\n'),
            ('declared by its own header', '#include "h.h"\nnamespace { int plan() { return 1; } }\n',
             'int plan(long);\nint b() { return plan(2); }\n'),
            ('a member of its base class', '#include "base.h"\nnamespace { int size = 3; }\n'
                                           'struct D : Base { int f() { return size; } };\n',
             'int size();\nint b() { return size(); }\n'),
            ('an include after a #define', '#define CONFIGURED 1\n#include "h.h"\nnamespace { int w = 1; }\n',
             'namespace { int w = 2; }\n'),
        ]
        for case, first, second in cases:
            with self.subTest(case):
                with tempfile.TemporaryDirectory() as d:
                    write(d, 'h.h', '#pragma once\nint plan(int);\n')
                    write(d, 'base.h', '#pragma once\nstruct Base { int size = 0; };\n')
                    a = write(d, 'a.cpp', first)
                    b = write(d, 'b.cpp', second)
                    _, groups = batches(d, [a, b])
                    self.assertEqual(len(groups), 2, groups)

    def test_a_header_of_one_file_that_another_might_mean_keeps_them_apart(self):
        with tempfile.TemporaryDirectory() as d:
            write(d, 'one.h', '#pragma once\nnamespace wep::one { struct Dir {}; int run_in(const Dir&, int); }\n')
            write(d, 'two.h', '#pragma once\nnamespace wep::one { int run_in(const Dir&, long); }\n')
            # b calls run_in(dir, 1) on a type of wep::one: argument-dependent lookup would
            # also find the overload of a's header
            a = write(d, 'a.cpp', '#include "one.h"\n#include "two.h"\nint a() { return 0; }\n')
            b = write(d, 'b.cpp', '#include "one.h"\nint b() { wep::one::Dir dir; return run_in(dir, 1); }\n')
            c = write(d, 'c.cpp', '#include "one.h"\nint c() { return 3; }\n')
            _, groups = batches(d, [a, b, c])
            where = batch_of(groups)
            self.assertNotEqual(where[a], where[b])
            self.assertEqual(where[a], where[c])

    def test_using_directive_comes_last_and_keeps_apart_what_it_would_reach(self):
        with tempfile.TemporaryDirectory() as d:
            write(d, 'common.h', '#pragma once\nnamespace wep::common { int pick(int); }\n')
            write(d, 'own.h', '#pragma once\nnamespace wep { int pick(long); }\n')
            a = write(d, 'a.cpp', '#include "common.h"\nnamespace wep { using namespace common; int a() { return pick(1); } }\n')
            b = write(d, 'b.cpp', '#include "own.h"\nnamespace wep { int b() { return pick(2); } }\n')
            c = write(d, 'c.cpp', 'namespace wep { int c() { return 3; } }\n')
            _, groups = batches(d, [a, b, c])
            where = batch_of(groups)
            self.assertNotEqual(where[a], where[b])
            together = [m for _, m in groups if c in m][0]
            self.assertEqual(together, [c, a])   # the file with the directive after

    def test_check_rewrites_the_renames_and_regroups_when_kept_names_meet(self):
        with tempfile.TemporaryDirectory() as d:
            write(d, 'h.h', '#pragma once\nint helper(int);\n')
            a = write(d, 'a.cpp', 'namespace { int helper(int x) { return x; } }\n')
            b = write(d, 'b.cpp', 'namespace { int other(int x) { return x; } }\n')
            out, stamp = os.path.join(d, 'groups.cmake'), os.path.join(d, 'stamp')
            run = [sys.executable, SCRIPT, '--root', d]
            subprocess.run(run + ['group', out, '10', a, b], check=True)
            groups = ug.read_groups(out)
            self.assertEqual(len(groups), 1)
            unity = os.path.join(d, 'groups', groups[0][0] + '.cpp')
            with open(unity) as f:
                self.assertNotIn('#define', f.read())
            # b gets a helper of the same name: renamed for each file, same batch
            write(d, 'b.cpp', 'namespace { long helper(long x) { return x; } }\n')
            ok = subprocess.run(run + ['check', out, '10', stamp, a, b], capture_output=True, text=True)
            self.assertEqual(ok.returncode, 0, ok.stderr)
            with open(unity) as f:
                text = f.read()
            self.assertIn('#define helper helper_of_a', text)
            self.assertIn('#define helper helper_of_b', text)
            # a keeps its helper as it is (written after ::), and b now includes a header that
            # declares another helper: regrouped
            write(d, 'a.cpp', 'namespace { int helper(int x) { return x; } }\nint q() { return ::helper(1); }\n')
            write(d, 'b.cpp', '#include "h.h"\nint r() { return 0; }\n')
            bad = subprocess.run(run + ['check', out, '10', stamp, a, b], capture_output=True, text=True)
            self.assertNotEqual(bad.returncode, 0)
            self.assertIn("'helper'", bad.stderr)
            self.assertEqual(len(ug.read_groups(out)), 2)   # regrouped for the next build
            again = subprocess.run(run + ['check', out, '10', stamp, a, b], capture_output=True, text=True)
            self.assertEqual(again.returncode, 0, again.stderr)

    def test_a_check_right_after_the_grouping_trusts_it_until_an_input_changes(self):
        with tempfile.TemporaryDirectory() as d:
            for sub in ('src/x/x', 'tests'):
                os.makedirs(os.path.join(d, sub))
            write(d, 'src/x/h.h', '#pragma once\nint shared();\n')
            a = write(d, 'src/x/a.cpp', '#include "x/h.h"\nnamespace { int helper() { return 1; } }\n')
            b = write(d, 'src/x/b.cpp', 'namespace { int helper() { return 2; } }\n')
            out, stamp = os.path.join(d, 'groups.cmake'), os.path.join(d, 'stamp')
            run = [sys.executable, SCRIPT, '--root', d]
            subprocess.run(run + ['group', out, '10', a, b], check=True)
            outputs = [out] + [os.path.join(d, 'groups', g + '.cpp') for g, _ in ug.read_groups(out)]

            def unchanged(batch=10, files=(a, b)):
                return ug.inputs_unchanged(out, ug.Tree(d), batch, list(files), outputs)
            self.assertTrue(unchanged())
            self.assertTrue(unchanged(files=(b, a)))   # the build's check names them in batch order
            self.assertFalse(unchanged(batch=5))
            self.assertFalse(unchanged(files=(a,)))
            away = outputs[1] + '.away'
            # a header a file includes; a header beside the file that now comes before the
            # one of the include directory; a new file anywhere in the tree; a batch source gone
            edits = [(lambda: write(d, 'src/x/h.h', '#pragma once\nint shared();\nint more();\n'), None),
                     (lambda: write(d, 'src/x/x/h.h', '#pragma once\n'), None),
                     (lambda: write(d, 'tests/t.h', '#pragma once\n'), None),
                     (lambda: os.rename(outputs[1], away), lambda: os.rename(away, outputs[1]))]
            for edit, undo in edits:
                edit()
                self.assertFalse(unchanged())
                if undo:
                    undo()
                # the full check runs and records the inputs it checked
                subprocess.run(run + ['check', out, '10', stamp, a, b], check=True)
                self.assertTrue(unchanged())

if __name__ == '__main__':
    unittest.main()
