#!/usr/bin/env python3
"""Groups the source files of one folder into unity batches and writes the batches.

A unity batch is compiled as one translation unit, so the names that a file keeps
to itself (anonymous namespace, `static` at namespace scope, `using` aliases and
directives at namespace scope) become visible to the files after it in the batch, and
so do the headers that the other files include. Two files that define the same such
name would then see each other's helper: the same signature is a redefinition error,
but a different one silently joins an overload set or hides an outer name.

Each file's own names are renamed for that file alone where another file of its batch
defines, uses or brings in (through its headers) the same name: before the file the
batch defines `NAME` as `NAME_of_<file stem>` and after it undefines it again, so that
the file's helpers keep to the file as they do when it is compiled on its own. The
file's own includes are included before those definitions, so that no header meets
them. A name is kept as it is where that would not be sound: a name the file also
uses after `.`, `->` or `::`, or as a test's or test suite's name, a name that a header
the file includes declares (a namespace-scope name, or a member of a class that the
file derives from or defines members of: the file may mean that one), a name written
qualified in a string somewhere in the tree (a test may look it up by its name), and
every name of a file whose includes are conditional or follow a `#define`. Files whose
kept names would meet go into different batches. A file with a namespace-scope
`using namespace` comes after the files that nominate fewer namespaces, and it shares
a batch only with files whose unqualified names its directive cannot reach.

Usage:
  unity_groups.py group OUT.cmake BATCH FILE...        write the batches
  unity_groups.py check OUT.cmake BATCH STAMP FILE...  verify them against the sources
                                                       as they are now: rewrites the
                                                       batch sources whose renamed
                                                       names changed; regroups and
                                                       fails when kept names now meet
  unity_groups.py group-plan PLAN                      write the batches of several targets
                                                       (see read_plan) in one run
  unity_groups.py names FILE...                        list each file's own names
Options before the files: --root DIR (the tree: its src/, tests/ and tools/ are the
include directories; default: the folder above this script).
OUT.cmake sets WEP_UNITY_ORDERED_SOURCES (each batch's files in their order in the
batch) and WEP_UNITY_BATCH_SOURCES (the batch sources, OUT/<batch>.cpp beside it,
without the .cmake); OUT.json holds the batches for the check.
"""
import hashlib
import json
import os
import re
import sys

TOKEN = re.compile(r'[A-Za-z_]\w*|::|\S')
SPECIFIERS = {'static', 'inline', 'constexpr', 'consteval', 'constinit', 'const', 'volatile',
              'extern', 'thread_local', 'mutable', '[[nodiscard]]', 'typename', 'unsigned',
              'signed', 'long', 'short', 'noexcept', 'explicit', 'virtual', 'friend'}


SOURCE_NOISE = re.compile(r'''(?P<directive>^[ \t]*\#(?:\\\n|[^\n])*)
  |(?P<line>//[^\n]*)
  |(?P<block>/\*.*?(?:\*/|\Z))
  |(?P<string>R"(?P<delim>[^(\s"]*)\(.*?(?:\)(?P=delim)"|\Z)|"(?:\\.|[^"\\\n])*"?)
  |(?P<char>(?<![A-Za-z0-9_])'(?:\\.|[^'\\\n])*'?)''', re.S | re.M | re.X)


def strip_source(text):
    """Removes comments, string and character literals and preprocessor lines (a string
    stands as "", a character as 0, a digit separator's quote goes)."""
    def replace(m):
        kind = m.lastgroup
        if kind in ('directive', 'line'):
            return ''
        if kind == 'block':
            return ' '
        if kind == 'char':
            return ' 0 '
        return ' "" '
    return SOURCE_NOISE.sub(replace, text).replace("'", '')


_tokens_memo = {}


def source_tokens(path):
    """The tokens of a file without its comments, literals and preprocessor lines."""
    st = os.stat(path)
    key = (os.path.abspath(path), st.st_mtime_ns, st.st_size)
    if key not in _tokens_memo:
        with open(path, encoding='utf-8', errors='replace') as f:
            _tokens_memo[key] = TOKEN.findall(strip_source(f.read()))
    return _tokens_memo[key]


def declared_name(tokens):
    """The name a namespace-scope declaration introduces, or None."""
    t = without_template_header(list(tokens))
    # attributes
    while len(t) >= 2 and t[0] == '[' and t[1] == '[':
        k = 2
        while k + 1 < len(t) and not (t[k] == ']' and t[k + 1] == ']'):
            k += 1
        t = t[k + 2:]
    if not t:
        return None
    if t[0] == 'using':
        if len(t) > 1 and t[1] == 'namespace':
            return None
        if '=' in t:
            return t[1]
        # using-declaration: it names the entity it brings in, wherever from
        ids = [x for x in t if re.match(r'[A-Za-z_]\w*$', x) and x != 'using' and x != 'typename']
        return ('using', '::'.join(ids)) if ids else None
    if t[0] == 'typedef':
        ids = [x for x in t if re.match(r'[A-Za-z_]\w*$', x)]
        return ids[-1] if ids else None
    for k, tok in enumerate(t):
        if tok in ('struct', 'class', 'union', 'enum'):
            rest = [x for x in t[k + 1:] if x not in ('class', 'struct')]
            if rest and re.match(r'[A-Za-z_]\w*$', rest[0]) and (len(rest) == 1 or rest[1] in ('{', ':', ';', 'final', '<')):
                return rest[0]
            break
        if tok not in SPECIFIERS:
            break
    # function or variable: the identifier before the first ( = [ { ; or , at angle depth 0
    depth = 0
    prev = None
    for k, tok in enumerate(t):
        if tok == '<':
            depth += 1
        elif tok == '>' and depth > 0:
            depth -= 1
        elif depth == 0 and tok in ('(', '=', '[', '{', ';', ','):
            if prev == 'operator' or (k >= 2 and t[k - 2] == 'operator'):
                return None
            return prev
        elif depth == 0 and re.match(r'[A-Za-z_]\w*$', tok):
            prev = tok
    return None


def file_local_names(path):
    """Returns (names, directives): the names the file keeps to itself, each with what
    it stands for (the file itself for its own definitions, the named entity for a
    using-declaration), and the namespaces its namespace-scope using-directives
    nominate."""
    toks = source_tokens(path)
    # identifiers the file may look up without an object before them
    used = {t for k, t in enumerate(toks) if (t[0].isalpha() or t[0] == '_')
            and not (k > 0 and (toks[k - 1] == '.' or (toks[k - 1] == '>' and k > 1 and toks[k - 2] == '-')))}
    names = {}
    directives = set()
    stack = []          # kinds of the open braces: 'ns', 'anon', 'other'
    decl = []           # tokens of the current namespace-scope declaration
    held = None         # (depth, declaration, kind) whose brace is open at namespace scope
    for tok in toks:
        ns_scope = 'other' not in stack
        if tok == '{':
            if ns_scope and decl and decl[0] == 'namespace':
                stack.append('anon' if len(decl) == 1 else 'ns')
                decl = []
            elif ns_scope and decl and decl[0] == 'extern' and len(decl) <= 2:
                stack.append('ns')   # extern "C" { ... }
                decl = []
            else:
                if ns_scope:
                    held = (len(stack), decl, brace_kind(decl))
                    decl = []
                stack.append('other')
        elif tok == '}':
            if stack:
                stack.pop()
            if held is not None and len(stack) == held[0]:
                depth, d, kind = held
                held = None
                if kind == 'function':
                    record(path, d + ['{'], stack, names)
                else:   # a class body or a braced initializer runs on to its ';'
                    decl = d + ['{', '}']
        elif ns_scope:
            if tok == ';':
                if len(decl) > 2 and decl[0] == 'using' and decl[1] == 'namespace':
                    directives.add('::'.join(x for x in decl[2:] if x != '::'))
                else:
                    record(path, decl + [';'], stack, names)
                decl = []
            else:
                decl.append(tok)
    return names, frozenset(directives), used


def without_template_header(t):
    if t and t[0] == 'template':
        depth = 0
        for k, tok in enumerate(t[1:], 1):
            if tok == '<':
                depth += 1
            elif tok == '>':
                depth -= 1
                if depth == 0:
                    return t[k + 1:]
    return t


def brace_kind(decl):
    """What a brace opened at namespace scope after `decl` is: a function's body, or a
    class body or braced initializer (the declaration goes on to its ';'), or a brace of
    a constructor's member initializer (the declaration goes on to the body)."""
    t = without_template_header(decl)
    first_paren = t.index('(') if '(' in t else len(t)
    head = t[:first_paren]
    if any(x in ('struct', 'class', 'union', 'enum') for x in head) or '=' in head or first_paren == len(t):
        return 'data'
    # member initializer list: `) : a{..}, b{..} {`; a member's brace follows its name
    after = t[first_paren:]
    if ':' in after and after and re.match(r'[A-Za-z_]\w*$', after[-1]) and after[-1] not in (
            'const', 'noexcept', 'override', 'final', 'mutable'):
        return 'data'
    return 'function'


def record(path, decl, stack, names):
    """Adds the name of one complete namespace-scope declaration if it is file-local."""
    if not decl or decl[0] in ('namespace', ';', 'static_assert'):
        return
    head = decl[:4]
    local = 'anon' in stack or 'static' in head or decl[0] in ('using', 'typedef')
    if not local and ('constexpr' in head or decl[0] == 'const'):
        # const and constexpr variables at namespace scope have internal linkage
        init = decl.index('=') if '=' in decl else len(decl)
        local = '(' not in decl[:init] and 'extern' not in head and 'inline' not in head
    if not local:
        return
    name = declared_name(decl)
    if isinstance(name, str) and re.match(r'[A-Z][A-Z0-9_]*$', name):
        return   # a macro's use (TEST(...), WEP_KEEP_INITIAL(...)), not a name of the file's own
    if isinstance(name, tuple):
        names[name[1].split('::')[-1]] = 'using ' + name[1]
    elif name and decl[0] == 'using' and len(decl) > 2 and decl[2] == '=':
        names[name] = 'alias ' + ' '.join(decl[3:-1])
    elif name:
        for n in [name] + more_declarators(decl, name):
            names[n] = path


def more_declarators(decl, first):
    """The names a declaration declares after its first one (`const float a = 1, b = 2;`)."""
    t = without_template_header(decl)
    depth = 0
    start = None
    for k, tok in enumerate(t):
        if tok == '<' and start is None:
            depth += 1
        elif tok == '>' and start is None and depth > 0:
            depth -= 1
        elif depth == 0 and tok == first and k + 1 < len(t) and t[k + 1] in ('=', '[', '{', ';', ',', '('):
            start = k + 1
            break
    if start is None or t[start] == '(':
        return []   # a function, or a variable initialised in parentheses: one name
    out = []
    depth = 0
    for k in range(start, len(t)):
        tok = t[k]
        if tok in ('(', '[', '{'):
            depth += 1
        elif tok in (')', ']', '}'):
            depth -= 1
        elif tok == ',' and depth == 0:
            j = k + 1
            while j < len(t) and t[j] in ('*', '&', 'const'):
                j += 1
            if j < len(t) and re.match(r'[A-Za-z_]\w*$', t[j]):
                out.append(t[j])
    return out


# ---- what a file keeps to itself, what it uses, and what it includes

# The test macros whose first two arguments become the names of a test and its suite.
TEST_MACROS = {'TEST', 'TEST_F', 'TEST_P', 'TYPED_TEST', 'TYPED_TEST_P', 'TYPED_TEST_SUITE',
               'TYPED_TEST_SUITE_P', 'REGISTER_TYPED_TEST_SUITE_P', 'INSTANTIATE_TEST_SUITE_P',
               'INSTANTIATE_TYPED_TEST_SUITE_P', 'FRIEND_TEST'}
# The test macros whose first argument is a fixture class that the test derives from.
FIXTURE_MACROS = {'TEST_F', 'TEST_P', 'TYPED_TEST', 'TYPED_TEST_P'}
# The language's own words: no file declares or uses them as names.
KEYWORDS = set('''alignas alignof and and_eq asm auto bitand bitor bool break case catch char char8_t char16_t
char32_t class compl concept const consteval constexpr constinit const_cast continue co_await co_return
co_yield decltype default delete do double dynamic_cast else enum explicit export extern false float for
friend goto if inline int long mutable namespace new noexcept not not_eq nullptr operator or or_eq private
protected public register reinterpret_cast requires return short signed sizeof static static_assert
static_cast struct switch template this thread_local throw true try typedef typeid typename union unsigned
using virtual void volatile wchar_t while xor xor_eq final override'''.split())
# Names a macro cannot rename.
NOT_MACROS = {'defined', '__has_include', '__has_cpp_attribute', '__VA_ARGS__', '__VA_OPT__'}
IDENT = re.compile(r'[A-Za-z_]\w*$')


COMMENT_OR_LITERAL = re.compile(r'''(?P<line>//[^\n]*)
  |(?P<block>/\*.*?(?:\*/|\Z))
  |R"(?P<delim>[^(\s"]*)\(.*?(?:\)(?P=delim)"|\Z)
  |"(?:\\.|[^"\\\n])*"?
  |(?<![A-Za-z0-9_])'(?:\\.|[^'\\\n])*'?''', re.S | re.X)


def without_comments(text):
    """The text with its comments blanked (string literals kept), lines kept in place."""
    def blank(m):
        if m.group('line') is not None:
            return ''
        if m.group('block') is not None:
            return '\n' * m.group(0).count('\n') or ' '
        return m.group(0)
    return COMMENT_OR_LITERAL.sub(blank, text)


def directive_lines(text):
    """The preprocessor lines of a text, continuations joined, comments left out."""
    lines = []
    pending = ''
    for line in without_comments(text).split('\n'):
        if pending:
            pending += ' ' + line
        elif line.lstrip().startswith('#'):
            pending = line.strip()
        else:
            continue
        if pending.endswith('\\'):
            pending = pending[:-1]
            continue
        lines.append(pending)
        pending = ''
    return lines


INCLUDE = re.compile(r'#\s*include\s*([<"])([^>"]+)[>"]')


def include_facts(lines):
    """(includes, hoistable): the file's #include lines outside any conditional, as
    (quote, name), and whether they can be included ahead of the file: none of its
    includes is conditional and none follows a #define or #undef of the file."""
    includes = []
    depth = 0
    hoistable = True
    defined = False
    for line in lines:
        word = re.match(r'#\s*(\w*)', line).group(1)
        if word in ('if', 'ifdef', 'ifndef'):
            depth += 1
        elif word == 'endif':
            depth -= 1
        elif word in ('define', 'undef'):
            defined = True
        elif word == 'include':
            m = INCLUDE.match(line)
            if not m or depth > 0 or defined:
                hoistable = False
            if m and depth == 0:
                includes.append((m.group(1), m.group(2)))
    return includes, hoistable


def guarded(lines):
    """Whether a header includes itself once only: #pragma once, or an #ifndef guard."""
    if any(re.match(r'#\s*pragma\s+once\b', x) for x in lines):
        return True
    return len(lines) >= 2 and re.match(r'#\s*ifndef\s+(\w+)', lines[0]) is not None and \
        re.match(r'#\s*define\s+' + re.match(r'#\s*ifndef\s+(\w+)', lines[0]).group(1) + r'\b', lines[1]) is not None


def parse_source(path):
    """The per-file facts of a source file that do not depend on other files."""
    with open(path, encoding='utf-8', errors='replace') as f:
        text = f.read()
    names, directives, used = file_local_names(path)
    names = {n: 'own' if what == path else what for n, what in names.items()}
    toks = source_tokens(path)
    kept = set()      # names written after . -> :: or as a test's or its suite's name
    entered = set()   # classes whose members the file's code may name unqualified
    unqualified = set()   # identifiers written without . -> or :: before them
    called = set()        # those of them called: argument-dependent lookup may find others
    opened = set()        # the namespaces the file's code is in, and their enclosing ones
    spaces = []           # the open braces: the namespace a brace opens, or None
    for k, t in enumerate(toks):
        if k > 0 and toks[k - 1] in ('.', '->', '::') or (k > 1 and toks[k - 1] == '>' and toks[k - 2] == '-'):
            kept.add(t)
        elif (t[0].isalpha() or t[0] == '_') and t not in KEYWORDS:
            unqualified.add(t)
            if k + 1 < len(toks) and toks[k + 1] == '(':
                called.add(t)
        if t == '{':
            head = []
            j = k - 1
            while j >= 0 and (IDENT.match(toks[j]) or toks[j] == '::') and toks[j] != 'namespace':
                head.insert(0, toks[j])
                j -= 1
            if j >= 0 and toks[j] == 'namespace':
                outer = next((x for x in reversed(spaces) if x is not None), '')
                inner = ''.join(head) if head and head[0] != 'inline' else ''
                spaces.append('::'.join(x for x in (outer, inner) if x))
                opened.add(spaces[-1])
            else:
                spaces.append(None)
        elif t == '}' and spaces:
            spaces.pop()
        if k + 1 < len(toks) and toks[k + 1] == '::':
            entered.add(t)
        if k > 0 and toks[k - 1] in ('public', 'protected', 'private', ':') and IDENT.match(t):
            entered.add(t)   # a base class (or, after a conditional's colon, nothing)
        if t in TEST_MACROS and k + 2 < len(toks) and toks[k + 1] == '(':
            kept.add(toks[k + 2])
            if k + 4 < len(toks) and toks[k + 3] == ',':
                kept.add(toks[k + 4])
            if t in FIXTURE_MACROS:
                entered.add(toks[k + 2])
    lines = directive_lines(text)
    includes, hoistable = include_facts(lines)
    quoted = [m.group(2) for m in map(INCLUDE.match, lines) if m and m.group(1) == '"']
    for ns in list(opened):
        while '::' in ns:
            ns = ns.rpartition('::')[0]
            opened.add(ns)
    return {'names': names, 'directives': sorted(directives), 'used': sorted(used - set(names)),
            'unqualified': sorted(unqualified - set(names)), 'called': sorted(called - set(names)),
            'opened': sorted(opened), 'kept': sorted(kept & set(names)), 'entered': sorted(entered),
            'includes': includes, 'quoted_includes': quoted, 'hoistable': hoistable}


def parse_header(path):
    """The declarations of a header: [namespace, name, class or None, what it stands for
    (a using-declaration's or an alias's target) or None], the bases of its classes, its
    quoted includes and whether it includes itself once only."""
    with open(path, encoding='utf-8', errors='replace') as f:
        text = f.read()
    toks = source_tokens(path)
    decls = []
    functions = []   # the namespace-scope functions among them: [namespace, name]
    bases = {}
    stack = []   # open braces: ('ns', name) or ('class', name)
    decl = []
    i, n = 0, len(toks)

    def closing(i, open_tok, close_tok):
        depth = 0
        while i < n:
            if toks[i] == open_tok:
                depth += 1
            elif toks[i] == close_tok:
                depth -= 1
                if depth == 0:
                    return i + 1
            i += 1
        return i

    def add(d):
        name = declared_name(d)
        ns = '::'.join(x[1] for x in stack if x[0] == 'ns' and x[1])
        cls = next((x[1] for x in reversed(stack) if x[0] == 'class'), None)
        if isinstance(name, tuple):
            decls.append([ns, name[1].split('::')[-1], cls, name[1]])
            if cls is None:   # it may bring in functions
                functions.append([ns, name[1].split('::')[-1]])
        elif name and d[0] == 'using' and len(d) > 3 and d[2] == '=':
            decls.append([ns, name, cls, ''.join(x for x in d[3:] if x not in (';', '{', '}'))])
        elif name:
            decls.append([ns, name, cls, None])
            head = d[:d.index('=')] if '=' in d else d
            if cls is None and any(a == name and b == '(' for a, b in zip(head, head[1:])):
                functions.append([ns, name])

    while i < n:
        t = toks[i]
        if t == '(':
            i = closing(i, '(', ')')
            decl += ['(', ')']
            continue
        if t == '{':
            head = without_template_header(decl)
            if decl and decl[0] == 'namespace':
                stack.append(('ns', ''.join(decl[1:])))
                decl = []
                i += 1
                continue
            if decl and decl[0] == 'extern':
                stack.append(('ns', ''))
                decl = []
                i += 1
                continue
            kind = next((x for x in head[:6] if x in ('struct', 'class', 'union', 'enum')), None)
            if kind and '=' not in head and '(' not in head:
                add(decl + ['{'])
                name = declared_name(decl + ['{'])
                name = name if isinstance(name, str) else ''
                if ':' in head:
                    rest = head[head.index(':') + 1:]
                    bases.setdefault(name, []).extend(
                        x for x in rest if IDENT.match(x) and x not in ('public', 'protected', 'private', 'virtual'))
                if kind == 'enum':
                    i = closing(i, '{', '}')
                    decl = decl + ['{', '}']
                    continue
                stack.append(('class', name))
                decl = []
                i += 1
                continue
            add(decl + ['{'])
            body_kind = brace_kind(decl)
            i = closing(i, '{', '}')
            decl = [] if body_kind == 'function' else decl + ['{', '}']
            continue
        if t == '}':
            if stack:
                stack.pop()
            decl = []
            i += 1
            continue
        if t == ';':
            if decl:
                add(decl + [';'])
            decl = []
            i += 1
            continue
        if t in ('public', 'protected', 'private') and i + 1 < n and toks[i + 1] == ':':
            i += 2
            continue
        decl.append(t)
        i += 1
    # the quoted includes, conditional ones as well: what the header may bring in
    lines = directive_lines(text)
    includes = [m.group(2) for m in map(INCLUDE.match, lines) if m and m.group(1) == '"']
    return {'decls': decls, 'functions': functions, 'bases': bases, 'includes': includes,
            'guarded': guarded(lines)}


def quoted_names(root):
    """Identifiers written after `::` inside string literals of the tree's sources: a
    test that looks a symbol up by its name (`wep::(anonymous namespace)::counter`)."""
    found = set()
    literal = re.compile(r'"([^"\n]*::[^"\n]*)"')
    for path in tree_files(root):
        with open(path, encoding='utf-8', errors='replace') as f:
            for m in literal.finditer(f.read()):
                found.update(re.findall(r'::\s*([A-Za-z_]\w*)', m.group(1)))
    return found


def find_include(dirs, name):
    """The first of the directories that holds the file `name`, joined with it; None."""
    for d in dirs:
        p = os.path.normpath(os.path.join(d, name))
        if os.path.isfile(p):
            return p
    return None


class Tree:
    """The facts of the files of one source tree, read once (and kept in a cache file
    beside the batches between runs, keyed by each file's modification time and size)."""

    def __init__(self, root, cache_path=None, facts_of=None):
        self.root = os.path.abspath(root)
        self.include_dirs = [os.path.join(self.root, d) for d in ('src', 'tests', 'tools')]
        self.cache_path = cache_path
        self._cache = None    # read from the cache file when the first facts are asked for
        self.dirty = False
        with open(os.path.abspath(__file__), 'rb') as f:
            self.version = hashlib.sha1(f.read()).hexdigest()   # facts of another script are stale
        self.memo = {}
        self.resolved = {}
        self._quoted = None
        self.parsed = set()   # the facts this run parsed itself (the others came from the cache file)
        if facts_of is not None:
            # a view of another tree's facts, with a memory of its own of what it read
            self._cache, self.version, self.parsed = facts_of.cache, facts_of.version, facts_of.parsed
            self._quoted = facts_of.quoted()

    @property
    def cache(self):
        if self._cache is None:
            self._cache = {}
            if self.cache_path and os.path.exists(self.cache_path):
                try:
                    with open(self.cache_path) as f:
                        self._cache = json.load(f)
                except (OSError, ValueError):
                    self._cache = {}
            if self._cache.get('version') != self.version:
                self._cache = {'version': self.version}
        return self._cache

    def _facts(self, kind, path, parse):
        path = os.path.abspath(path)
        key = kind + ':' + path
        if key in self.memo:
            return self.memo[key]
        st = os.stat(path)
        stamp = [st.st_mtime_ns, st.st_size]
        entry = self.cache.get(key)
        if entry and entry[0] == stamp:
            facts = entry[1]
        else:
            facts = parse(path)
            self.cache[key] = [stamp, facts]
            self.dirty = True
            self.parsed.add(key)
        self.memo[key] = facts
        return facts

    def source(self, path):
        return self._facts('source', path, parse_source)

    def header(self, path):
        return self._facts('header', path, parse_header)

    def save(self):
        if self.cache_path and self.dirty:
            tmp = f'{self.cache_path}.{os.getpid()}.tmp'
            with open(tmp, 'w') as f:
                json.dump(self.cache, f)
            os.replace(tmp, self.cache_path)

    def quoted(self):
        if self._quoted is None:
            self._quoted = quoted_names(self.root)
        return self._quoted

    def new_entries(self):
        """The cache entries that this run parsed itself."""
        return {k: self.cache[k] for k in self.parsed}

    def resolve(self, includer, name):
        """The file a quoted include of `includer` opens, as the compiler finds it: beside
        the includer first, then in the include directories; None when it is not in the tree."""
        key = (os.path.dirname(os.path.abspath(includer)), name)
        if key not in self.resolved:
            self.resolved[key] = find_include([key[0]] + self.include_dirs, name)
        return self.resolved[key]

    def headers_of(self, path):
        """The tree's headers that a file includes, directly or through other headers."""
        key = 'closure:' + os.path.abspath(path)
        if key in self.memo:
            return self.memo[key]
        todo = [self.resolve(path, name) for name in self.source(path)['quoted_includes']]
        seen = set()
        while todo:
            h = todo.pop()
            if not h or h in seen:
                continue
            seen.add(h)
            todo += [self.resolve(h, name) for name in self.header(h)['includes']]
        self.memo[key] = seen
        return seen


def file_facts(tree, path):
    """The facts of one source file for the batches: its own names (`names`), the ones
    that may be renamed for it (`renamable`), the ones kept as they are (`fixed`), the
    namespaces its directives nominate, the names it uses without qualification, the
    names the headers it includes declare that its code may mean (`declared`), and the
    namespace-scope names of those headers by namespace."""
    key = 'file:' + os.path.abspath(path)
    if key in tree.memo:
        return tree.memo[key]
    src = tree.source(path)
    headers = sorted(tree.headers_of(path))
    by_class = {}
    bases = {}
    by_namespace = {}
    declared = set()
    targets = {}
    for h in headers:
        facts = tree.header(h)
        for ns, name, cls, target in facts['decls']:
            if cls is None:
                declared.add(name)
                by_namespace.setdefault(ns, set()).add(name)
                if target:
                    targets.setdefault((ns, name), target)
            else:
                by_class.setdefault(cls, set()).add(name)
        for cls, bs in facts['bases'].items():
            bases.setdefault(cls, set()).update(bs)
    entered = set(src['entered'])
    todo = list(entered)
    while todo:
        for b in bases.get(todo.pop(), ()):
            if b not in entered:
                entered.add(b)
                todo.append(b)
    for cls in entered:
        declared |= by_class.get(cls, set())
    hoistable = src['hoistable'] and all(tree.header(h)['guarded'] for h in headers)
    names = {}   # what each name stands for: the file itself for its own definitions
    for name, what in src['names'].items():
        names[name] = path if what == 'own' else canonical(what, by_namespace, targets) if what.startswith(
            'using ') else what
    namespaces_of = {}   # each namespace-scope name of the headers: the namespaces it is in
    entities_of = {}     # and the entities it stands for there
    overloads_in = {}    # each function of the headers: the headers that declare it, as (namespace, header)
    for h in headers:
        for ns, name in tree.header(h)['functions']:
            overloads_in.setdefault(name, set()).add((ns, h))
    for ns, names_in in by_namespace.items():
        for name in names_in:
            if name not in KEYWORDS:
                namespaces_of.setdefault(name, set()).add(ns)
                target = targets.get((ns, name))
                entity = canonical('using ' + target, by_namespace, targets) if target else 'using ' + (
                    ns + '::' + name if ns else name)
                entities_of.setdefault(name, set()).add(entity)
    own_namespaces = {}
    for ns, name, cls, _ in tree.header(path)['decls']:
        if cls is None:
            own_namespaces.setdefault(ns, set()).add(name)
    quoted = tree.quoted()
    renamable = {n for n, what in names.items() if hoistable and what == path and n not in src['kept']
                 and n not in declared and n not in quoted and n not in NOT_MACROS}
    facts = {
        'path': path,
        'names': names,
        'renamable': renamable,
        'fixed': {n: w for n, w in names.items() if n not in renamable},
        'directives': frozenset(src['directives']),
        'used': set(src['used']),
        'declared': declared,
        'namespaces': by_namespace,
        'own_namespaces': own_namespaces,
        'namespaces_of': namespaces_of,
        'overloads_in': overloads_in,
        'entities_of': entities_of,
        'unqualified': set(src['unqualified']),
        'called': set(src['called']),
        'opened': set(src['opened']) | {''},
        'includes': src['includes'],
        'hoistable': hoistable,
    }
    tree.memo[key] = facts
    return facts


def canonical(what, by_namespace, targets):
    """A using-declaration `using A::n` as the entity it names, where the headers the file
    includes declare `n` in one namespace that ends with A (itself a using-declaration or an
    alias of another entity: that one)."""
    qualified = what[len('using '):].replace(' ', '')
    for _ in range(4):
        scope, _, name = qualified.rpartition('::')
        scope = scope.lstrip(':')
        found = [ns for ns, names in by_namespace.items()
                 if name in names and (ns == scope or ns.endswith('::' + scope) or not scope)]
        if len(found) != 1:
            break
        target = targets.get((found[0], name))
        if not target:
            qualified = found[0] + '::' + name
            break
        qualified = target
    return 'using ' + qualified.lstrip(':')


# ---- batches

def same_entity(a, b):
    return a == b and (a.startswith('using ') or a.startswith('alias '))


def kept_names_meet(f, g):
    """Whether a name that file f keeps as it is would meet file g in one batch: g has the
    same name (and renames it not) for another entity, uses it (g's own using-declaration
    of the same entity aside), or includes a header that declares it where f includes none
    that does."""
    for n, what in f['fixed'].items():
        if n in g['fixed'] and not same_entity(what, g['fixed'][n]):
            return n
        if what.startswith('using '):
            # a using-declaration meets g where g's headers declare the name as another
            # entity (g may mean that one, or a function of it would join its overloads)
            if (n in g['used'] or n in g['declared']) and g['entities_of'].get(n, set()) - {what}:
                return n
        elif n in g['used'] or n in g['declared'] and n not in f['declared']:
            return n
    return None


def header_reaches(f, g):
    """A function that g calls unqualified (and does not rename) of which a header of f
    declares an overload that no header of g declares: in one batch the call could choose
    it, found in the namespaces g's code is in or nominates, or through the namespaces of
    its arguments' types (those that g's own headers declare things in). (A type or a
    variable of the same name in one scope would not compile.)"""
    for n in sorted(g['called'] & f['overloads_in'].keys()):
        if n in g['renamable']:
            continue
        extra = {ns for ns, _ in f['overloads_in'][n] - g['overloads_in'].get(n, set())}
        for ns in sorted(extra):
            if ns in g['opened'] or any(ns == d or ns.endswith('::' + d) for d in g['directives']):
                return n
            if ns in g['namespaces']:
                return n
    return None


def directive_reaches(f, g, namespaces):
    """The first namespace that a using-directive of f (before g in a batch) nominates and
    g does not, where the batch declares a name in it (`namespaces`: the names the files
    and their headers declare, by namespace) that g uses unqualified."""
    for d in sorted(f['directives'] - g['directives']):
        for ns, names in namespaces.items():
            if (ns == d or ns.endswith('::' + d)) and names & g['used']:
                return d
    return None


def batch_order(members):
    """The files of a batch in their order: fewer nominated namespaces first."""
    return sorted(members, key=lambda f: (len(f['directives']), f['path']))


def batch_problems(members):
    """Why the files (facts) cannot share one batch: an empty list when they can."""
    found = []
    if len(members) > 1:
        # its includes cannot go first: a header it configures with a macro might already
        # have been included, unconfigured, for another file
        found += [f"{f['path']} cannot share a batch: an include of it is conditional or follows a #define"
                  for f in members if not f['hoistable']]
    for k, f in enumerate(members):
        for g in members[k + 1:]:
            for a, b in ((f, g), (g, f)):
                n = kept_names_meet(a, b)
                if n:
                    found.append(f"{a['path']} and {b['path']} both reach the name '{n}', which "
                                 f"{a['path']} keeps")
                n = header_reaches(a, b)
                if n:
                    found.append(f"a header of {a['path']} declares '{n}', which {b['path']} may mean "
                                 f"another of")
    ordered = batch_order(members)
    namespaces = {}
    if any(f['directives'] for f in members):
        for f in members:
            for source in (f['namespaces'], f['own_namespaces']):
                for ns, names in source.items():
                    namespaces.setdefault(ns, set()).update(names)
    for k, f in enumerate(ordered):
        for g in ordered[k + 1:]:
            d = directive_reaches(f, g, namespaces)
            if d:
                found.append(f"the using-directive of namespace '{d}' in {f['path']} would reach {g['path']}")
    return found


def renames(members):
    """For each file of a batch, its names that another file of the batch defines, uses
    or brings in through its headers."""
    out = {}
    for f in members:
        others = set()
        for g in members:
            if g is not f:
                others |= set(g['names']) | g['used'] | g['declared']
        out[f['path']] = sorted(f['renamable'] & others)
    return out


def make_groups(files, batch, tree=None):
    """Puts the files of each folder into batches of at most `batch` files that can share
    a translation unit. Returns [(group, [files in order])]."""
    tree = tree or Tree(default_root())
    facts = {p: file_facts(tree, p) for p in files}
    bins_of = {}
    for p in sorted(files):
        bins = bins_of.setdefault(os.path.dirname(p), [])
        for b in bins:
            if len(b) < batch and not batch_problems([facts[q] for q in b] + [facts[p]]):
                break
        else:
            b = []
            bins.append(b)
        b.append(p)
    groups = []
    for folder in sorted(bins_of):
        for k, b in enumerate(bins_of[folder]):
            parts = os.path.normpath(folder).split(os.sep)[-2:]
            groups.append(('_'.join(parts + [str(k)]), [f['path'] for f in batch_order([facts[q] for q in b])]))
    return groups


def stem_suffix(path):
    return '_of_' + re.sub(r'\W', '_', os.path.splitext(os.path.basename(path))[0])


def batch_source(tree, group, members):
    """The text of one batch's translation unit: the includes of all its files first, so
    that no file's renamed names or using-directives meet a header, then the files."""
    facts = [file_facts(tree, p) for p in members]
    renamed = renames(facts)
    lines = [f'// Unity batch {group}, written by cmake/unity_groups.py: the files below compiled as one',
             '// translation unit. A file\'s own names that another file of the batch also has are',
             '// renamed for that file alone; the includes of all the files come first, so that no',
             '// header meets a renamed name or a file\'s using-directive.']
    if len(facts) > 1:
        seen = set()
        for f in facts:
            for quote, name in f['includes']:
                line = f'#include <{name}>' if quote == '<' else f'#include "{tree.resolve(f["path"], name) or name}"'
                if line not in seen:
                    seen.add(line)
                    lines.append(line)
    for f in facts:
        names = renamed[f['path']]
        suffix = stem_suffix(f['path'])
        lines += [f'#define {n} {n}{suffix}' for n in names]
        lines.append(f'#include "{f["path"]}"')
        lines += [f'#undef {n}' for n in names]
    return '\n'.join(lines) + '\n'


def batch_dir(out):
    return os.path.splitext(out)[0]


def write_if_changed(path, text):
    if os.path.exists(path):
        with open(path) as f:
            if f.read() == text:
                return False
    tmp = f'{path}.{os.getpid()}.tmp'
    with open(tmp, 'w') as f:
        f.write(text)
    os.replace(tmp, path)
    return True


def write_groups(out, groups, tree=None, batch=None):
    """Writes OUT.cmake, OUT.json and the batch sources."""
    tree = tree or Tree(default_root())
    folder = batch_dir(out)
    os.makedirs(folder, exist_ok=True)
    sources = []
    for group, members in groups:
        source = os.path.join(folder, group + '.cpp')
        write_if_changed(source, batch_source(tree, group, members))
        sources.append(source)
    lines = ['set(WEP_UNITY_ORDERED_SOURCES']
    lines += [f'  "{p}"' for _, members in groups for p in members]
    lines += [')', 'set(WEP_UNITY_BATCH_SOURCES']
    lines += [f'  "{s}"' for s in sources]
    lines.append(')')
    write_if_changed(out, '\n'.join(lines) + '\n')
    write_if_changed(folder + '.json', json.dumps({'batch': batch, 'groups': groups}, indent=1) + '\n')


def read_groups(out):
    """The batches as the configured build has them: [(group, [files in order])]."""
    with open(batch_dir(out) + '.json') as f:
        return [(g, m) for g, m in json.load(f)['groups']]


def problems(groups, files, tree=None):
    """What makes the configured batches unsafe for the sources as they are now."""
    tree = tree or Tree(default_root())
    found = []
    grouped = {p for _, members in groups for p in members}
    for p in sorted(set(files) - grouped):
        found.append(f'{p} is in no unity batch')
    for group, members in groups:
        missing = [p for p in members if not os.path.exists(p)]
        for p in missing:
            found.append(f'{p} of unity batch {group} no longer exists')
        if missing:
            continue
        facts = [file_facts(tree, p) for p in members]
        found += [f'unity batch {group}: {x}' for x in batch_problems(facts)]
        if [f['path'] for f in batch_order(facts)] != members:
            found.append(f'the files of unity batch {group} now go in another order')
    return found


def default_root():
    return os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def tree_files(root):
    """The sources and headers of the tree that the names in string literals come from."""
    found = []
    for sub in ('src', 'tests', 'tools'):
        for folder, _, files in os.walk(os.path.join(root, sub)):
            found += [os.path.join(folder, n) for n in files if n.endswith(('.cpp', '.h', '.hpp'))]
    return sorted(found)


def stamp_of(path):
    try:
        st = os.stat(path)
    except OSError:
        return None
    return [st.st_mtime_ns, st.st_size]


def inputs_path(out):
    return batch_dir(out) + '.inputs.json'


def inputs_record(tree, batch, files):
    """What the batches of OUT were made from: the script, the batch size, the files in
    their order, the modification time and size of every file read and of every file of the
    tree, and where each quoted include was found."""
    every = tree_files(tree.root)
    stamps = {p: stamp_of(p) for p in every}
    for key in tree.memo:
        if key.startswith(('source:', 'header:')):
            stamps[key.split(':', 1)[1]] = tree.cache[key][0]   # as it was when it was read
    return {'version': tree.version, 'batch': batch, 'files': sorted(files), 'tree': every,
            'stamps': dict(sorted(stamps.items())),
            'resolved': sorted([d, n, r] for (d, n), r in tree.resolved.items())}


def write_inputs(out, tree, batch, files):
    write_if_changed(inputs_path(out), json.dumps(inputs_record(tree, batch, files)) + '\n')


def inputs_unchanged(out, tree, batch, files, outputs):
    """Whether the batches of OUT were written from these very inputs (and are all there):
    then a check would find what the run that wrote them found."""
    try:
        with open(inputs_path(out)) as f:
            rec = json.load(f)
    except (OSError, ValueError):
        return False
    # the batches depend on the set of files (the check gets them in their batches' order)
    if rec.get('version') != tree.version or rec.get('batch') != batch or rec.get('files') != sorted(files):
        return False
    if not all(os.path.exists(p) for p in outputs):
        return False
    if rec.get('tree') != tree_files(tree.root):
        return False
    if any(stamp_of(p) != s for p, s in rec.get('stamps', {}).items()):
        return False
    return all(find_include([d] + tree.include_dirs, name) == found for d, name, found in rec.get('resolved', []))


def read_plan(path):
    """The targets of a plan file: a line `=<TAB>OUT.cmake<TAB>BATCH` for each, then its
    files one a line. Returns [(out, batch, files)]."""
    plan = []
    with open(path) as f:
        for line in f.read().split('\n'):
            if line.startswith('=\t'):
                _, out, batch = line.split('\t')
                plan.append((out, int(batch), []))
            elif line:
                plan[-1][2].append(line)
    return plan


def group_targets(root, targets, base):
    """Groups the files of each (out, batch, files) and writes its batches; returns the
    facts parsed on the way, for the cache file."""
    for out, batch, files in targets:
        tree = Tree(root, facts_of=base)
        write_groups(out, make_groups(files, batch, tree), tree, batch)
        write_inputs(out, tree, batch, files)
    return base.new_entries()


def group_plan(root, plan):
    """Groups the targets of a plan in one run: side by side in a few processes (as many
    as this process may use cores, at most four), the largest targets first, each process
    taking the next target when it is free. The facts every process parsed go into the
    cache file once."""
    base = Tree(root, os.path.join(os.path.dirname(os.path.abspath(plan[0][0])), 'facts-cache.json'))
    base.quoted()
    try:
        cores = len(os.sched_getaffinity(0))
    except AttributeError:
        cores = os.cpu_count() or 1
    jobs = max(1, min(4, cores, len(plan)))
    order = sorted(plan, key=lambda t: -len(t[2]))
    if jobs == 1:
        group_targets(root, order, base)
    else:
        import multiprocessing
        _BASE['tree'] = base   # the processes start from the facts read here
        with multiprocessing.get_context('fork').Pool(jobs) as pool:
            for entries in pool.imap_unordered(_group_one, [(root, t) for t in order]):
                base.cache.update(entries)
                base.dirty = base.dirty or bool(entries)
        _BASE.clear()
    base.save()


_BASE = {}


def _group_one(job):
    """One target of a plan in a pool process (the facts read so far are kept between
    the targets that process groups)."""
    root, target = job
    base = _BASE['tree']
    before = set(base.parsed)
    entries = group_targets(root, [target], base)
    return {k: v for k, v in entries.items() if k not in before}


def main():
    args = sys.argv[1:]
    root = default_root()
    if '--root' in args:
        k = args.index('--root')
        root = args[k + 1]
        del args[k:k + 2]
    mode = args[0] if args else ''
    if mode == 'names':
        tree = Tree(root)
        for p in args[1:]:
            f = file_facts(tree, p)
            print(p, ' '.join(sorted(f['directives'])), '|', ' '.join(sorted(f['names'])),
                  '| kept:', ' '.join(sorted(f['fixed'])))
    elif mode == 'group-plan':
        group_plan(root, read_plan(args[1]))
    elif mode == 'group':
        out, batch, files = args[1], int(args[2]), args[3:]
        tree = Tree(root, os.path.join(os.path.dirname(os.path.abspath(out)), 'facts-cache.json'))
        write_groups(out, make_groups(files, batch, tree), tree, batch)
        write_inputs(out, tree, batch, files)
        tree.save()
    elif mode == 'check':
        out, batch, stamp, files = args[1], int(args[2]), args[3], args[4:]
        tree = Tree(root, os.path.join(os.path.dirname(os.path.abspath(out)), 'facts-cache.json'))
        try:
            groups = read_groups(out)
        except (OSError, ValueError, KeyError):
            groups = []
        # The first build after the configure that grouped these very files: nothing to check.
        outputs = [out] + [os.path.join(batch_dir(out), g + '.cpp') for g, _ in groups]
        if groups and inputs_unchanged(out, tree, batch, files, outputs):
            with open(stamp, 'w') as f:
                f.write('')
            return
        found = problems(groups, files, tree)
        if found:
            for f in found:
                print(f'error: {f}', file=sys.stderr)
            # regroup; the group file is a configure input, so the next build reconfigures
            write_groups(out, make_groups(files, batch, tree), tree, batch)
            tree.save()
            if os.path.exists(inputs_path(out)):
                os.remove(inputs_path(out))
            print('error: the unity batches were regrouped for the sources as they are now: build again',
                  file=sys.stderr)
            sys.exit(1)
        # the same batches: the renamed names may have changed with the sources
        write_groups(out, groups, tree, batch)
        write_inputs(out, tree, batch, files)
        tree.save()
        with open(stamp, 'w') as f:
            f.write('')
    else:
        print(__doc__, file=sys.stderr)
        sys.exit(2)


if __name__ == '__main__':
    main()
