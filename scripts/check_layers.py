#!/usr/bin/env python3
"""Checks the include graph between the folders of src against the layer order.

Each folder may include only folders below it; folders of one layer (the areas of
src/ui, update and transfer) may include each other as long as no cycle forms. A
folder that is not in the order, an include upwards and any cycle fail the check.

Usage: check_layers.py [src folder]   (default: the src folder beside this script)
"""
import os
import re
import sys

# Highest first. "main" stands for the files directly in src (main.cpp).
LAYERS = [
    ["main"],
    ["app"],
    ["ui"],
    ["update", "transfer"],
    ["services"],
    ["orders"],
    ["model"],
    ["common"],
    ["texts"],
    ["settings"],
    ["platform"],
]
RANK = {name: len(LAYERS) - i for i, names in enumerate(LAYERS) for name in names}
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def folder_of(parts):
    """The checked folder of a path below src, given as its parts: ui/<area> for the
    windows, the top folder for everything else, "main" for the files in src itself."""
    if len(parts) == 1:
        return "main"
    if parts[0] == "ui" and len(parts) > 2:
        return "ui/" + parts[1]
    return parts[0]


def layer_of(folder):
    return RANK.get(folder.split("/")[0])


def include_graph(src):
    """{folder: {included folder: [(file, line number, include text)]}} and the problems
    found on the way (folders without a place in the order)."""
    graph = {}
    problems = []
    for directory, _, files in os.walk(src):
        for name in sorted(files):
            if not name.endswith(SOURCE_SUFFIXES):
                continue
            path = os.path.join(directory, name)
            rel = os.path.relpath(path, src)
            parts = rel.split(os.sep)
            folder = folder_of(parts)
            graph.setdefault(folder, {})
            if layer_of(folder) is None:
                problems.append(f"{rel}: folder {folder} has no place in the layer order")
                continue
            with open(path, encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if not m or "/" not in m.group(1):
                        continue  # a header beside the file
                    target_parts = m.group(1).split("/")
                    if not os.path.exists(os.path.join(src, *target_parts)):
                        continue  # not one of ours (a library's own header)
                    target = folder_of(target_parts)
                    if target != folder:
                        graph[folder].setdefault(target, []).append((rel, number, m.group(1)))
    return graph, problems


def upward_includes(graph):
    problems = []
    for folder, targets in sorted(graph.items()):
        for target, sites in sorted(targets.items()):
            own, other = layer_of(folder), layer_of(target)
            if own is None or other is None:
                if other is None:
                    for rel, number, text in sites:
                        problems.append(f"{rel}:{number}: {text}: folder {target} has no place in the layer order")
                continue
            if other > own:
                for rel, number, text in sites:
                    problems.append(f"{rel}:{number}: {folder} includes {text}, a folder above it")
    return problems


def cycles(graph):
    """One cycle per strongly connected group of folders, as a list of folders."""
    index, low, on_stack, stack, found = {}, {}, set(), [], []
    counter = [0]

    def visit(node):
        index[node] = low[node] = counter[0]
        counter[0] += 1
        stack.append(node)
        on_stack.add(node)
        for target in sorted(graph.get(node, {})):
            if target not in index:
                visit(target)
                low[node] = min(low[node], low[target])
            elif target in on_stack:
                low[node] = min(low[node], index[target])
        if low[node] == index[node]:
            group = []
            while True:
                member = stack.pop()
                on_stack.discard(member)
                group.append(member)
                if member == node:
                    break
            if len(group) > 1:
                found.append(sorted(group))

    for node in sorted(graph):
        if node not in index:
            visit(node)
    return found


def check(src):
    graph, problems = include_graph(src)
    problems += upward_includes(graph)
    for group in cycles(graph):
        members = set(group)
        edges = []
        for folder in group:
            for target, sites in sorted(graph[folder].items()):
                if target in members:
                    rel, number, text = sites[0]
                    edges.append(f"{rel}:{number} includes {text}")
        problems.append("include cycle between " + ", ".join(group) + " (" + "; ".join(edges) + ")")
    return problems


def main(argv):
    src = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src")
    if not os.path.isdir(src):
        print(f"check_layers: no folder {src}", file=sys.stderr)
        return 2
    problems = check(src)
    for problem in problems:
        print(problem)
    if problems:
        print(f"check_layers: {len(problems)} include(s) against the layer order", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
