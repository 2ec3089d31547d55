#!/usr/bin/env python3
"""Checks that the names private to a source file are unique within its build target.

A unity build compiles a target's sources a batch at a time, so the names that a source keeps
to itself (in an anonymous namespace, or declared static at namespace scope) share a scope with
those of the other sources of its batch. Two sources with one such name then fail to compile, or
worse, one silently calls the other's overload, whenever a change of the batches puts them
together. A name declared again by the same using-declaration or alias (the same entity) is
allowed.

The targets and their sources are read from the unity sources that CMake writes into the build
folder.

Usage: check_private_names.py BUILD-FOLDER
"""
import collections
import glob
import os
import re
import sys

IDENTIFIER = re.compile(r"[A-Za-z_]\w*")
KEYWORDS = {
    "const", "constexpr", "consteval", "constinit", "static", "inline", "extern", "volatile",
    "unsigned", "signed", "long", "short", "int", "char", "bool", "float", "double", "void",
    "auto", "struct", "class", "enum", "union", "typename", "template", "mutable", "thread_local",
    "final", "override", "noexcept", "operator", "using", "typedef", "namespace", "public",
    "private", "protected", "virtual", "explicit", "friend", "static_assert", "decltype",
}


def raw_prefix(text, i):
    """Whether the R at text[i] starts a raw string literal (R"..., u8R"..., LR"...)."""
    before = re.search(r"(\w*)$", text[max(0, i - 3):i]).group(1)
    return before in ("", "u8", "u", "U", "L")


def strip(text):
    """The source without comments, literals and preprocessor lines (their text becomes blanks,
    so that nothing inside them reads as code)."""
    out = []
    i, n = 0, len(text)
    line_start = True
    while i < n:
        c = text[i]
        if line_start and c == "#":
            # A preprocessor line, with its continuations.
            while i < n and text[i] != "\n":
                i += 2 if text[i] == "\\" else 1
            continue
        if c == "/" and text.startswith("//", i):
            while i < n and text[i] != "\n":
                i += 1
            continue
        if c == "/" and text.startswith("/*", i):
            end = text.find("*/", i + 2)
            i = n if end < 0 else end + 2
            out.append(" ")
            continue
        raw = re.match(r'R"([^(\s]*)\(', text[i:i + 20]) if c == "R" and raw_prefix(text, i) else None
        if raw:
            end = text.find(")" + raw.group(1) + '"', i)
            i = n if end < 0 else end + len(raw.group(1)) + 2
            out.append('""')
            continue
        if c in "\"'":
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == "\\" else 1
            # A digit separator (1'000) is no character literal.
            if c == "'" and i > 0 and text[i - 1].isalnum():
                out.append(" ")
                i += 1
                continue
            out.append(c + c)
            i = j + 1
            continue
        out.append(c)
        if c == "\n":
            line_start = True
        elif not c.isspace():
            line_start = False
        i += 1
    return "".join(out)


def skip_block(text, i):
    """The index after the brace block that starts at text[i] ("{")."""
    depth = 0
    while i < len(text):
        if text[i] == "{":
            depth += 1
        elif text[i] == "}":
            depth -= 1
            if depth == 0:
                return i + 1
        i += 1
    return i


def without_templates_and_attributes(head):
    head = re.sub(r"\[\[.*?\]\]|\balignas\s*\([^)]*\)", " ", head)
    m = re.match(r"\s*template\s*<", head)
    if m:
        depth, i = 1, m.end()
        while i < len(head) and depth:
            depth += {"<": 1, ">": -1}.get(head[i], 0)
            i += 1
        head = head[i:]
    return head


def top_level(head, char):
    """The index of char in head outside parentheses, brackets and angle brackets, or -1."""
    depth = 0
    for i, c in enumerate(head):
        if c == char and depth <= 0:
            return i
        if c in "([<":
            depth += 1
        elif c in ")]>":
            depth -= 1
    return -1


def last_identifier(text):
    names = [m.group(0) for m in IDENTIFIER.finditer(text) if m.group(0) not in KEYWORDS]
    return names[-1] if names else None


def declared_name(head, opens_block):
    """The name that a namespace-scope declaration declares, with its kind, or (None, None)."""
    head = without_templates_and_attributes(head).strip()
    if not head:
        return None, None
    m = re.match(r"(?:enum\s+(?:class|struct)|enum|struct|class|union)\s+(\w+)", head)
    if m:
        return m.group(1), "type"
    m = re.match(r"using\s+(\w+)\s*=", head)
    if m:
        return m.group(1), "using"
    if re.match(r"using\s+namespace\b", head):
        return None, None
    m = re.match(r"using\s+(?:typename\s+)?[\w:]*::(\w+)\s*$", head)
    if m:
        return m.group(1), "using"
    if head.startswith("typedef"):
        return last_identifier(head.split("(")[0] if "(*" not in head else head.split("(*")[1]), "using"
    equals = top_level(head, "=")
    paren = top_level(head, "(")
    if paren >= 0 and (equals < 0 or paren < equals):
        before = head[:paren].rstrip()
        if re.search(r"\boperator\b", before):
            return None, None
        name = last_identifier(before)
        return name, "function"
    before = head[:equals] if equals >= 0 else head
    before = re.sub(r"\[[^\]]*\]\s*$", "", before.rstrip())
    return last_identifier(before), "variable"


def private_names(source):
    """The names the source keeps private: [(namespace path, name, kind, head)]."""
    text = strip(source)
    found = []
    stack = []  # one entry per open namespace: its name, "" for an anonymous one
    head = ""
    i, n = 0, len(text)
    paren = 0
    while i < n:
        c = text[i]
        if c in "([":
            paren += 1
        elif c in ")]":
            paren -= 1
        if paren > 0 or c not in "{};":
            head += c
            i += 1
            continue
        statement = " ".join(head.split())
        head = ""
        if c == "}":
            if stack:
                stack.pop()
            i += 1
            continue
        if c == "{":
            m = re.match(r"(?:inline\s+)?namespace\s*([\w:]*)\s*$", statement)
            if m:
                stack.extend(m.group(1).split("::") if m.group(1) else [""])
                # A nested "a::b" namespace closes with one brace: keep it one entry.
                if m.group(1) and "::" in m.group(1):
                    parts = m.group(1).split("::")
                    del stack[-len(parts):]
                    stack.append(m.group(1))
                i += 1
                continue
            if re.match(r'extern\s*""\s*$', statement):
                stack.append(None)  # transparent
                i += 1
                continue
            end = skip_block(text, i)
            initializer = top_level(statement, "=") >= 0
            if initializer or not re.search(r"[(]|^(enum|struct|class|union)\b", statement):
                # An initializer in braces: the declaration goes on to its ";".
                j = text.find(";", end)
                end = n if j < 0 else j + 1
            record(found, stack, statement)
            i = end
            continue
        # ";"
        record(found, stack, statement)
        i += 1
    return found


def record(found, stack, statement):
    if not statement:
        return
    private = "" in stack or re.match(r"(?:\[\[.*?\]\]\s*)?(?:inline\s+|constexpr\s+)*static\b", statement)
    if not private:
        return
    name, kind = declared_name(re.sub(r"^(?:inline\s+|constexpr\s+)*static\s+", "", statement), True)
    if not name or name.isupper() or re.fullmatch(r"[A-Z][A-Z0-9_]+", name):
        return  # a macro (TEST, TEST_F, Q_...) or nothing
    scope = "::".join(s for s in stack if s)
    found.append((scope, name, kind, statement.split("{")[0].strip()))


def targets(build):
    """Each target's sources, from the unity sources of the build folder."""
    out = collections.defaultdict(list)
    for unity in glob.glob(os.path.join(build, "**", "Unity", "unity_*.cxx"), recursive=True):
        target = os.path.basename(os.path.dirname(os.path.dirname(unity)))
        target = target[:-4] if target.endswith(".dir") else target
        with open(unity, encoding="utf-8", errors="replace") as f:
            for line in f:
                m = re.match(r'\s*#include\s+"([^"]+)"', line)
                if m:
                    out[target].append(m.group(1))
    return out


def duplicates(sources, read=lambda p: open(p, encoding="utf-8", errors="replace").read()):
    """The private names that more than one source declares: {(scope, name): {source: head}}."""
    by_name = collections.defaultdict(dict)
    kinds = collections.defaultdict(set)
    for source in sources:
        for scope, name, kind, head in private_names(read(source)):
            by_name[(scope, name)].setdefault(source, head)
            kinds[(scope, name)].add(kind)
    out = {}
    for key, places in by_name.items():
        if len(places) < 2:
            continue
        # The same alias or using-declaration again names one entity.
        if kinds[key] == {"using"} and len(set(places.values())) == 1:
            continue
        out[key] = places
    return out


def main(argv):
    if len(argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    found = targets(argv[1])
    if not found:
        print(f"check_private_names: no unity sources in {argv[1]}", file=sys.stderr)
        return 2
    problems = 0
    for target, sources in sorted(found.items()):
        for (scope, name), places in sorted(duplicates(sources).items()):
            problems += 1
            where = "::".join(filter(None, [scope, name]))
            print(f"{target}: {where} is private to more than one source:", file=sys.stderr)
            for source, head in sorted(places.items()):
                print(f"  {source}: {head}", file=sys.stderr)
    if problems:
        print(f"check_private_names: {problems} name(s) to make unique within their target", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
