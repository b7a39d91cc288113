#!/usr/bin/env python3
"""Writes cmake/unity-groups.txt: which sources of a target share one
translation unit in the unity build.

    cmake -S . -B build -G Ninja        # writes build/unity-sources.txt
    python3 cmake/unity-groups.py build [group size]

Two sources share a group only when neither can change what the other means:
  - a function or macro of one file (file-local, or a macro) is not named,
    unqualified, in the other, since a call would then see both overloads;
  - an operator of one file is not on a type that the other names;
  - a file-local variable, type or constant of one is not also declared by
    the other (a clash);
  - the using-directives and using-declarations outside functions are the
    same in both, or bring in no name that the other names unqualified and
    that is declared elsewhere too.
A source is left alone when it defines a macro before an #include, or one
that a header tests, or changes optimisation or diagnostics for the rest
of the unit. Needs universal-ctags. Names from `manual` lines of
cmake/unity-groups.txt are kept: `#! apart <file> <file>` keeps two sources
apart and `#! alone <file>` keeps one alone, for what the checks above miss.
"""
import collections
import os
import re
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, 'cmake', 'unity-groups.txt')


def git_files(*patterns):
    return subprocess.run(['git', '-C', ROOT, 'ls-files', *patterns],
                          capture_output=True, text=True, check=True).stdout.split()


def strip(text):
    text = re.sub(r'//[^\n]*', '', text)
    text = re.sub(r'/\*.*?\*/', '', text, flags=re.S)
    text = re.sub(r'R"(\w*)\((.*?)\)\1"', '""', text, flags=re.S)
    text = re.sub(r'"(\\.|[^"\\\n])*"', '""', text)
    return re.sub(r"'(\\.|[^'\\\n])*'", "''", text)


def ctags(files, extra):
    out = subprocess.run(['ctags', '-o', '-', '--language-force=c++', '--fields=+KSZE',
                          '--extras=-q', *extra, *[os.path.join(ROOT, f) for f in files]],
                         capture_output=True, text=True, check=True).stdout
    for line in out.splitlines():
        p = line.split('\t')
        fields = dict(x.split(':', 1) for x in p[4:] if ':' in x)
        yield p[0], os.path.relpath(p[1], ROOT), p[3], fields


def directives(text):
    """using-directives, using-declarations and namespace aliases outside
    functions and classes: they reach every later file of the unit."""
    found, stack = set(), []
    for m in re.finditer(r'namespace\s+[\w:]*\s*\{|[{}]|using\s+namespace\s+[\w:]+\s*;'
                         r'|using\s+[\w:]+::\w+\s*;|namespace\s+\w+\s*=\s*[\w:]+\s*;', text):
        s = m.group(0)
        if s.endswith('{'):
            stack.append(s.startswith('namespace'))
        elif s == '}':
            if stack:
                stack.pop()
        elif all(stack):
            found.add(re.sub(r'\s+', ' ', s))
    return frozenset(found)


def main():
    build = sys.argv[1]
    size = int(sys.argv[2]) if len(sys.argv) > 2 else 16
    tracked = set(git_files('*.cpp'))
    targets = collections.OrderedDict()
    for line in open(os.path.join(build, 'unity-sources.txt')):
        target, path = line.split()
        if path in tracked and path not in targets.setdefault(target, []):
            targets[target].append(path)
    files = sorted({f for fs in targets.values() for f in fs})
    headers = git_files('*.h', '*.hpp', '*.inl')

    apart, alone, apart_headers = set(), set(), []
    if os.path.exists(OUT):
        for line in open(OUT):
            p = line.split()
            if p[:2] == ['#!', 'apart']:
                apart.add(frozenset(p[2:4]))
            elif p[:2] == ['#!', 'alone']:
                alone.add(p[2])
            elif p[:2] == ['#!', 'apart-headers']:
                apart_headers.append((p[2], p[3]))
    manual = [l for l in open(OUT) if l.startswith('#!')] if os.path.exists(OUT) else []

    text = {f: strip(open(os.path.join(ROOT, f), errors='replace').read()) for f in files}
    tokens = {f: set(re.findall(r'[A-Za-z_]\w*', t)) for f, t in text.items()}
    # Names used unqualified: not after '.', '->' or '::'.
    bare = {f: set(re.findall(r'(?<![\w.>:])(?<!->)(?<!::)\s*\b([A-Za-z_]\w*)', t))
            for f, t in text.items()}
    dirs = {f: directives(t) for f, t in text.items()}

    # Project headers each source includes, directly or not.
    direct = {}

    def includes(path):
        if path not in direct:
            direct[path] = set()
            try:
                raw = open(os.path.join(ROOT, path), errors='replace').read()
            except OSError:
                return direct[path]
            for inc in re.findall(r'^\s*#\s*include\s+"([^"]+)"', raw, flags=re.M):
                for base in (os.path.dirname(path), ''):
                    cand = os.path.normpath(os.path.join(base, inc))
                    if os.path.isfile(os.path.join(ROOT, cand)):
                        direct[path].add(cand)
                        break
        return direct[path]

    seen_headers = {}
    for f in files:
        todo, seen = [f], set()
        while todo:
            for h in includes(todo.pop()):
                if h not in seen:
                    seen.add(h)
                    todo.append(h)
        seen_headers[f] = seen

    funcs = collections.defaultdict(set)   # functions and macros that may meet calls
    others = collections.defaultdict(set)  # file-local variables, types, constants
    optypes = collections.defaultdict(set)  # types of file-local operators
    for name, f, kind, fields in ctags(files, ['--kinds-c++=+p-m', '--fields-c++=+{properties}']):
        scope = fields.get('scope', '')
        if name.startswith('__anon') or kind in ('local', 'parameter', 'member', 'namespace', 'label'):
            continue
        if scope.startswith(('class:', 'struct:', 'function:', 'union:')):
            continue
        if re.fullmatch(r'[A-Z0-9_]+', name) and kind != 'macro':
            continue  # a macro's use that ctags took for a definition
        static = 'static' in fields.get('properties', '')
        if kind == 'prototype' and '__anon' not in scope and not static:
            continue
        if name.startswith('operator'):
            optypes[f] |= {t for t in re.findall(r'[A-Za-z_]\w*', fields.get('signature', ''))
                           if t[0].isupper()}
        elif kind in ('function', 'prototype'):
            # Functions with external linkage are declared in a header that
            # both files see anyway.
            if '__anon' in scope or static or 'file' in fields:
                funcs[f].add(name)
        elif kind == 'macro':
            funcs[f].add(name)
        else:
            others[f].add(name)

    globals_of = collections.defaultdict(set)  # header -> names it declares at global scope
    members = collections.defaultdict(set)  # namespace -> names declared in it
    scopes = collections.defaultdict(set)   # name -> namespaces declaring it
    for name, f, kind, fields in ctags(headers + files, ['--kinds-c++=+p']):
        scope = fields.get('scope', '')
        if scope.startswith('namespace:'):
            members[scope.split(':', 1)[1].split('::')[-1]].add(name)
        if not scope and kind not in ('local', 'parameter', 'member', 'macro') and f.endswith(('.h', '.hpp', '.inl')):
            globals_of[f].add(name)
        if not scope.startswith(('class:', 'struct:', 'function:', 'union:', 'enum:')) \
                and kind not in ('local', 'parameter', 'member', 'namespace'):
            scopes[name].add(scope)

    header_tokens = set()
    for h in headers:
        header_tokens |= set(re.findall(r'[A-Za-z_]\w*', strip(open(os.path.join(ROOT, h), errors='replace').read())))
    for f in files:
        raw = open(os.path.join(ROOT, f), errors='replace').read()
        defines = re.findall(r'^\s*#\s*define\s+(\w+)', raw, flags=re.M)
        undefs = set(re.findall(r'^\s*#\s*undef\s+(\w+)', raw, flags=re.M))
        first = re.search(r'^\s*#\s*define', raw, flags=re.M)
        includes = [m.start() for m in re.finditer(r'^\s*#\s*include', raw, flags=re.M)]
        if first and includes and first.start() < includes[-1]:
            alone.add(f)
        if any(d in header_tokens and d not in undefs for d in defines):
            alone.add(f)
        if re.search(r'^\s*#\s*pragma\s+(GCC|clang)\s+(optimize|push_options|target)', raw, flags=re.M):
            alone.add(f)
        if re.search(r'^\s*#\s*pragma\s+(GCC|clang)\s+diagnostic\s+ignored', raw, flags=re.M) \
                and not re.search(r'diagnostic\s+pop', raw):
            alone.add(f)
        funcs[f] |= set(defines)

    def brought(d):
        m = re.match(r'using namespace ([\w:]+)', d)
        if m:
            return members[m.group(1).split('::')[-1]]
        m = re.match(r'using [\w:]+::(\w+)', d) or re.match(r'namespace (\w+)', d)
        return {m.group(1)}

    brought_by = {}
    header_globals = {f: set().union(*(globals_of[h] for h in seen_headers[f])) for f in files}

    def conflict(a, b):
        if frozenset((a, b)) in apart:
            return True
        for h1, h2 in apart_headers:
            if (h1 in seen_headers[a] and h2 in seen_headers[b]) or (h2 in seen_headers[a] and h1 in seen_headers[b]):
                return True
        for x, y in ((a, b), (b, a)):
            # A using-directive ahead of a header that declares the same
            # name at global scope makes the header's uses ambiguous.
            for d in dirs[x]:
                if d not in brought_by:
                    brought_by[d] = brought(d)
                if d.startswith('using namespace') and brought_by[d] & header_globals[y]:
                    return True
            if funcs[x] & bare[y] or optypes[x] & tokens[y]:
                return True
            if others[x] & (others[y] | funcs[y]):
                return True
            for d in dirs[x] - dirs[y]:
                if d not in brought_by:
                    brought_by[d] = brought(d)
                for n in brought_by[d] & bare[y]:
                    if n in funcs[y] or n in others[y] or len(scopes[n]) > 1:
                        return True
        return False

    why = os.environ.get('UNITY_WHY')
    if why:
        reasons = collections.Counter()
        fs = targets[why]
        for i, a in enumerate(fs):
            for b in fs[i + 1:]:
                for x, y in ((a, b), (b, a)):
                    for n in funcs[x] & bare[y]:
                        reasons[f'fn {n} ({x})'] += 1
                    for n in others[x] & (others[y] | funcs[y]):
                        reasons[f'name {n} ({x})'] += 1
                    for n in optypes[x] & tokens[y]:
                        reasons[f'op on {n} ({x})'] += 1
                    for d in dirs[x] - dirs[y]:
                        for n in brought(d) & bare[y]:
                            if n in funcs[y] or n in others[y] or len(scopes[n]) > 1:
                                reasons[f'{d} {n} ({x})'] += 1
        for r, c in reasons.most_common(40):
            print(c, r)
        return
    lines = ['# <target> <group> <source>: sources of a group share a translation unit.',
             '# Written by cmake/unity-groups.py; "#!" lines are kept (see there).']
    lines += [l.rstrip('\n') for l in manual]
    count = units = 0
    for target, fs in targets.items():
        groups = []
        for f in fs:
            count += 1
            if f in alone:
                continue
            for g in groups:
                if len(g) < size and not any(conflict(f, o) for o in g):
                    g.append(f)
                    break
            else:
                groups.append([f])
        units += len(groups) + sum(f in alone for f in fs)
        for i, g in enumerate(groups):
            if len(g) > 1:
                lines += [f'{target} g{i} {f}' for f in g]
    open(OUT, 'w').write('\n'.join(lines) + '\n')
    print(f'{count} sources in {units} units', file=sys.stderr)


if __name__ == '__main__':
    main()
