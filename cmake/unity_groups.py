#!/usr/bin/env python3
"""Groups the engine's source files of one folder into unity batches.

A unity batch is compiled as one translation unit, so the names that a file keeps
to itself (anonymous namespace, `static` at namespace scope, `using` aliases and
directives at namespace scope) become visible to the files after it in the batch.
Two files that define the same such name would then see each other's helper: the
same signature is a redefinition error, but a different one silently joins an
overload set or hides an outer name. This script keeps such files apart: it reads
each file's own names and puts files into batches where no name is defined twice.
A file with a namespace-scope `using namespace` goes last in its batch (at most one
per batch), so that its directive reaches no other file.

Usage:
  unity_groups.py group OUT.cmake BATCH FILE...        write the batches
  unity_groups.py check OUT.cmake BATCH STAMP FILE...  verify them against the sources
                                                       as they are now (regroups and
                                                       fails when a file-local name
                                                       now meets another in a batch)
  unity_groups.py names FILE...                        list each file's own names
OUT.cmake holds `set_source_files_properties(F PROPERTIES UNITY_GROUP G)` lines and
the list WEP_UNITY_ORDERED_SOURCES (each batch's files in their order in the batch).
"""
import os
import re
import sys

TOKEN = re.compile(r'[A-Za-z_]\w*|::|\S')
SPECIFIERS = {'static', 'inline', 'constexpr', 'consteval', 'constinit', 'const', 'volatile',
              'extern', 'thread_local', 'mutable', '[[nodiscard]]', 'typename', 'unsigned',
              'signed', 'long', 'short', 'noexcept', 'explicit', 'virtual', 'friend'}


def strip_source(text):
    """Removes comments, string and character literals and preprocessor lines."""
    out = []
    i, n = 0, len(text)
    at_line_start = True
    while i < n:
        c = text[i]
        if at_line_start and c == '#':
            # preprocessor line, with continuations
            while i < n and text[i] != '\n':
                if text[i] == '\\' and i + 1 < n and text[i + 1] == '\n':
                    i += 2
                    continue
                i += 1
            continue
        if c == '/' and text.startswith('//', i):
            while i < n and text[i] != '\n':
                i += 1
            continue
        if c == '/' and text.startswith('/*', i):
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
            # a digit separator (1'000) is not a character literal
            if c == "'" and i > 0 and text[i - 1].isalnum():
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
    with open(path, encoding='utf-8', errors='replace') as f:
        toks = TOKEN.findall(strip_source(f.read()))
    # identifiers the file may look up without an object before them
    used = {t for k, t in enumerate(toks) if re.match(r'[A-Za-z_]', t)
            and not (k > 0 and (toks[k - 1] == '.' or (toks[k - 1] == '>' and k > 1 and toks[k - 2] == '-')))}
    names = {}
    directives = set()
    stack = []          # kinds of the open braces: 'ns', 'anon', 'other'
    decl = []           # tokens of the current namespace-scope declaration
    held = None         # (depth, declaration, kind) whose brace is open at namespace scope
    for tok in toks:
        ns_scope = all(k in ('ns', 'anon') for k in stack)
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
    elif name:
        names[name] = path


def reaches(names, used):
    """Whether a file-local name would be found by another file's unqualified use of it
    (a using-declaration of the entity that the other file sees anyway aside)."""
    return any(n in used for n, what in names.items() if not what.startswith('using '))


def clashes(names, bin_names):
    return any(n in bin_names and (bin_names[n] != what or not what.startswith('using '))
               for n, what in names.items())


def make_groups(files, batch):
    """Puts the files of each folder into batches of at most `batch` files where no
    file-local name is defined twice and the files with using-directives, which go
    last, nominate the same namespaces. Returns [(group, [files in order])]."""
    info = {p: file_local_names(p) for p in files}
    bins_of = {}
    for p in sorted(files):
        names, directives, used = info[p]
        bins = bins_of.setdefault(os.path.dirname(p), [])
        for b in bins:
            if (len(b['files']) < batch and not clashes(names, b['names'])
                    and not reaches(names, b['used']) and not reaches(b['names'], used)
                    and not (directives and b['directives'] and directives != b['directives'])):
                break
        else:
            b = {'names': {}, 'files': [], 'directives': frozenset(), 'used': set()}
            bins.append(b)
        b['names'].update(names)
        b['used'] |= used - set(names)
        b['files'].append(p)
        b['directives'] = b['directives'] or directives
    groups = []
    for folder in sorted(bins_of):
        for k, b in enumerate(bins_of[folder]):
            members = sorted(b['files'], key=lambda p: (bool(info[p][1]), p))
            parts = os.path.normpath(folder).split(os.sep)[-2:]
            groups.append(('_'.join(parts + [str(k)]), members))
    return groups


def write_groups(out, groups):
    lines = []
    for group, members in groups:
        for p in members:
            lines.append(f'set_source_files_properties("{p}" PROPERTIES UNITY_GROUP {group})')
    lines.append('set(WEP_UNITY_ORDERED_SOURCES')
    lines += [f'  "{p}"' for _, members in groups for p in members]
    lines.append(')')
    text = '\n'.join(lines) + '\n'
    if not os.path.exists(out) or open(out).read() != text:
        with open(out, 'w') as f:
            f.write(text)


def read_groups(out):
    """The batches as the configured build has them: [(group, [files in order])]."""
    order = []
    group_of = {}
    with open(out) as f:
        for line in f:
            m = re.match(r'set_source_files_properties\("(.*)" PROPERTIES UNITY_GROUP (\w+)\)', line)
            if m:
                group_of[m.group(1)] = m.group(2)
                order.append(m.group(1))
    groups = {}
    for p in order:
        groups.setdefault(group_of[p], []).append(p)
    return list(groups.items())


def problems(groups, files):
    """What makes the configured batches unsafe for the sources as they are now."""
    found = []
    grouped = {p for _, members in groups for p in members}
    for p in sorted(set(files) - grouped):
        found.append(f'{p} is in no unity batch')
    for group, members in groups:
        seen = {}
        first_directives = None
        earlier = []
        for p in members:
            if not os.path.exists(p):
                found.append(f'{p} of unity batch {group} no longer exists')
                continue
            names, directives, used = file_local_names(p)
            for n, what in sorted(names.items()):
                if n in seen and (seen[n][1] != what or not what.startswith('using ')):
                    found.append(f'{seen[n][0]} and {p} (unity batch {group}) both have the file-local name \'{n}\'')
                seen.setdefault(n, (p, what))
            for q, q_names in earlier:
                for n in sorted(set(q_names) & (used - set(names))):
                    if not q_names[n].startswith('using '):
                        found.append(f'{p} (unity batch {group}) uses the name \'{n}\' that {q} keeps to itself')
            earlier.append((p, names))
            if first_directives is None and directives:
                first_directives = directives
            elif first_directives is not None and directives != first_directives:
                found.append(f'{p} (unity batch {group}) comes after a file whose using-directive would reach it')
    return found


def main():
    mode = sys.argv[1] if len(sys.argv) > 1 else ''
    if mode == 'names':
        for p in sys.argv[2:]:
            names, directives, _ = file_local_names(p)
            print(p, ' '.join(sorted(directives)), '|', ' '.join(sorted(names)))
    elif mode == 'group':
        out, batch, files = sys.argv[2], int(sys.argv[3]), sys.argv[4:]
        write_groups(out, make_groups(files, batch))
    elif mode == 'check':
        out, batch, stamp, files = sys.argv[2], int(sys.argv[3]), sys.argv[4], sys.argv[5:]
        found = problems(read_groups(out), files)
        if found:
            for f in found:
                print(f'error: {f}', file=sys.stderr)
            # regroup; the group file is a configure input, so the next build reconfigures
            write_groups(out, make_groups(files, batch))
            print('error: the unity batches were regrouped for the sources as they are now: build again',
                  file=sys.stderr)
            sys.exit(1)
        with open(stamp, 'w') as f:
            f.write('')
    else:
        print(__doc__, file=sys.stderr)
        sys.exit(2)


if __name__ == '__main__':
    main()
