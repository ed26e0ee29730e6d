#!/usr/bin/env python3
"""Checks that every include between the folders of src/ runs downwards through the layer table.

The table and its exceptions live in docs/architecture.md (the "Layers" and "Exceptions" tables), so the
document a newcomer reads is the one the build enforces. Exit status: 0 when every include agrees, 1 when
any runs against the table (each named with its file, line and include), 2 when the table cannot be read.

  scripts/check_layers.py                 check the project
  scripts/check_layers.py --root DIR      check another tree (DIR/src and DIR/docs/architecture.md)
  scripts/check_layers.py --counts        print the number of includes between each pair of folders
"""
import argparse
import fnmatch
import os
import re
import sys
from collections import Counter

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
# A table row: cells between pipes; the header and the dashes row are skipped by their content.
ROW = re.compile(r"^\|(.+)\|\s*$")
CODE = re.compile(r"`([^`]+)`")


class TableError(Exception):
    pass


def table_rows(lines, heading):
    """The cells of every body row of the first table under `heading` (a '## ' line)."""
    rows, inside, seen_table = [], False, False
    for line in lines:
        if line.startswith("## "):
            if inside:
                break
            inside = line[3:].strip().lower() == heading.lower()
            continue
        if not inside:
            continue
        m = ROW.match(line.strip())
        if not m:
            if seen_table:
                break
            continue
        cells = [c.strip() for c in m.group(1).split("|")]
        if not seen_table:
            seen_table = True  # the header row
            continue
        if all(set(c) <= set("-: ") for c in cells):
            continue
        rows.append(cells)
    if not inside and not rows:
        raise TableError(f"no '## {heading}' section")
    return rows


class Layers:
    """Who may include whom: a level per folder (or per pinned header), peers sharing a level, exceptions."""

    def __init__(self, doc_path):
        try:
            with open(doc_path, encoding="utf-8") as f:
                lines = f.read().splitlines()
        except OSError as e:
            raise TableError(f"{doc_path}: {e.strerror}")
        self.level = {}  # folder -> level
        self.pinned = {}  # header path ("data/json_types.hpp") -> level
        self.peers = {}  # folder -> folders on its level it may include
        for cells in table_rows(lines, "Layers"):
            if len(cells) < 3:
                raise TableError(f"{doc_path}: a layer row needs level, folder and peers: {cells}")
            try:
                level = int(cells[0])
            except ValueError:
                raise TableError(f"{doc_path}: level '{cells[0]}' is not a number")
            names = CODE.findall(cells[1])
            if not names:
                raise TableError(f"{doc_path}: layer row without a `folder`: {cells}")
            peers = CODE.findall(cells[2])
            for name in names:
                if "/" in name:
                    self.pinned[name] = level
                else:
                    self.level[name] = level
                    self.peers[name] = set(peers)
        if not self.level:
            raise TableError(f"{doc_path}: the Layers table names no folder")
        self.exceptions = []  # (file glob, include glob, reason)
        try:
            rows = table_rows(lines, "Exceptions")
        except TableError:
            rows = []
        for cells in rows:
            if len(cells) < 3:
                raise TableError(f"{doc_path}: an exception row needs file, include and reason: {cells}")
            files, includes = CODE.findall(cells[0]), CODE.findall(cells[1])
            if not files or not includes or not cells[2]:
                raise TableError(f"{doc_path}: an exception needs a `file`, an `include` and a reason: {cells}")
            for f in files:
                for inc in includes:
                    self.exceptions.append([f, inc, cells[2], 0])

    def level_of_file(self, rel):
        """The level a source file sits on: a pinned header's own level, else its folder's."""
        if rel in self.pinned:
            return self.pinned[rel]
        return self.level.get(rel.split("/")[0])

    def level_of_include(self, inc):
        if inc in self.pinned:
            return self.pinned[inc]
        return self.level.get(inc.split("/")[0])

    def allows(self, rel, inc):
        src_folder, dst_folder = rel.split("/")[0], inc.split("/")[0]
        if src_folder == dst_folder and rel not in self.pinned:
            return True
        mine, theirs = self.level_of_file(rel), self.level_of_include(inc)
        if theirs is None:
            return True  # not one of our folders (a generated header)
        if theirs < mine:
            return True
        if theirs > mine:
            return False
        # The same level: a pinned header belongs with its level's folders, a folder with its peers.
        if rel in self.pinned or inc in self.pinned or src_folder == dst_folder:
            return True
        return dst_folder in self.peers.get(src_folder, ())

    def excepted(self, rel, inc):
        for e in self.exceptions:
            if fnmatch.fnmatchcase(rel, e[0]) and fnmatch.fnmatchcase(inc, e[1]):
                e[3] += 1
                return True
        return False


def sources(src_dir):
    for root, dirs, files in os.walk(src_dir):
        dirs.sort()
        for name in sorted(files):
            if name.endswith((".cpp", ".hpp", ".h")):
                path = os.path.join(root, name)
                yield path, os.path.relpath(path, src_dir).replace(os.sep, "/")


def includes(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        for number, line in enumerate(f, 1):
            m = INCLUDE.match(line)
            if m and "/" in m.group(1):
                yield number, m.group(1)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    parser.add_argument("--counts", action="store_true", help="print include counts between folders")
    args = parser.parse_args()
    src_dir = os.path.join(args.root, "src")
    doc = os.path.join(args.root, "docs", "architecture.md")

    if args.counts:
        counts = Counter()
        for path, rel in sources(src_dir):
            for _, inc in includes(path):
                a, b = rel.split("/")[0], inc.split("/")[0]
                if a != b and os.path.isdir(os.path.join(src_dir, b)):
                    counts[(a, b)] += 1
        for (a, b), n in sorted(counts.items()):
            print(f"{a} -> {b}: {n}")
        return 0

    try:
        layers = Layers(doc)
    except TableError as e:
        print(f"check_layers: {e}", file=sys.stderr)
        return 2

    problems = []
    for path, rel in sources(src_dir):
        folder = rel.split("/")[0]
        if "/" in rel and folder not in layers.level:
            problems.append(f"src/{rel}: folder '{folder}' is not in the layer table of docs/architecture.md")
            continue
        for number, inc in includes(path):
            if not layers.allows(rel, inc) and not layers.excepted(rel, inc):
                problems.append(
                    f"src/{rel}:{number}: includes \"{inc}\" (level {layers.level_of_include(inc)}) "
                    f"from level {layers.level_of_file(rel)}")
    for f, inc, _, used in layers.exceptions:
        if used == 0:
            problems.append(f"docs/architecture.md: the exception `{f}` -> `{inc}` matches no include; remove it")
    for p in problems:
        print(p, file=sys.stderr)
    if problems:
        print(f"check_layers: {len(problems)} include(s) against the layer table", file=sys.stderr)
        return 1
    print(f"check_layers: every include follows the layer table ({len(layers.exceptions)} exception(s))")
    return 0


if __name__ == "__main__":
    sys.exit(main())
