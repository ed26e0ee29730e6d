#!/usr/bin/env python3
"""The layer check on small planted trees: it passes a tree that follows its table and fails, naming the
file and the include, on each way an include can run against the table."""
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "check_layers.py")

TABLE = """# Layers of a small tree

## Layers

| Level | Folder | Peers on the same level | What it holds |
|---|---|---|---|
| 0 | `base/types.hpp` | | a pinned header |
| 1 | `base` | | the bottom folder |
| 2 | `mid` | `side` | one concern in two folders |
| 2 | `side` | `mid` | |
| 2 | `lone` | | on mid's level but not its peer |
| 3 | `top` | | the top |
| 4 | `base/entry.cpp` | | an entry point pinned above everything it starts |

## Exceptions

| File | Include | Reason |
|---|---|---|
{exceptions}
"""

# The tree that follows the table: downward includes, a peer, a pinned header included from below its folder,
# an entry point pinned above its folder.
CLEAN = {
    "base/types.hpp": "#pragma once\n#include <string>\n",
    "base/util.hpp": '#pragma once\n#include "base/types.hpp"\n',
    "mid/a.hpp": '#pragma once\n#include "base/util.hpp"\n#include "side/b.hpp"\n',
    "side/b.hpp": '#pragma once\n#include "mid/a.hpp"\n',
    "lone/x.hpp": '#pragma once\n#include "base/util.hpp"\n',
    "top/main.cpp": '#include "mid/a.hpp"\n#include "generated.hpp"\n',
    "base/entry.cpp": '#include "top/main.hpp"\n#include "base/util.hpp"\n',
}


def run(files, exceptions="", table=TABLE):
    with tempfile.TemporaryDirectory() as root:
        os.makedirs(os.path.join(root, "docs"))
        with open(os.path.join(root, "docs", "architecture.md"), "w") as f:
            f.write(table.replace("{exceptions}", exceptions))
        for rel, text in files.items():
            path = os.path.join(root, "src", rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w") as f:
                f.write(text)
        done = subprocess.run([sys.executable, SCRIPT, "--root", root], capture_output=True, text=True)
        return done.returncode, done.stderr


def planted(rel, text):
    files = dict(CLEAN)
    files[rel] = text
    return files


class CheckLayersTest(unittest.TestCase):
    def test_a_tree_that_follows_its_table_passes(self):
        code, err = run(CLEAN)
        self.assertEqual(code, 0, err)

    def test_each_include_against_the_table_fails_naming_file_and_include(self):
        cases = [
            ("upward include", "base/util.hpp", '#include "top/main.hpp"\n'),
            ("upward include from a .cpp", "mid/a.cpp", '#include "mid/a.hpp"\n#include "top/x.hpp"\n'),
            ("same level without being a peer", "mid/c.hpp", '#include "lone/x.hpp"\n'),
            ("a folder the table does not name", "other/x.hpp", '#pragma once\n'),
            ("pinned header reaching its own folder above it", "base/types.hpp", '#include "base/util.hpp"\n'),
        ]
        for name, rel, text in cases:
            with self.subTest(name):
                code, err = run(planted(rel, text))
                self.assertEqual(code, 1, err)
                self.assertIn("src/" + rel, err)

    def test_an_upward_include_names_line_and_header(self):
        code, err = run(planted("base/util.hpp", '#pragma once\n#include "mid/a.hpp"\n'))
        self.assertEqual(code, 1)
        self.assertIn('src/base/util.hpp:2: includes "mid/a.hpp"', err)

    def test_an_exception_with_a_reason_lets_one_include_through(self):
        files = planted("base/util.hpp", '#include "mid/a.hpp"\n')
        code, err = run(files, "| `base/util.hpp` | `mid/a.hpp` | the reason it stays |")
        self.assertEqual(code, 0, err)
        # It covers that include only: another upward include in the same file still fails.
        files = planted("base/util.hpp", '#include "mid/a.hpp"\n#include "top/t.hpp"\n')
        code, err = run(files, "| `base/util.hpp` | `mid/a.hpp` | the reason it stays |")
        self.assertEqual(code, 1)
        self.assertIn("top/t.hpp", err)

    def test_an_exception_that_matches_nothing_fails(self):
        code, err = run(CLEAN, "| `base/util.hpp` | `mid/a.hpp` | no longer needed |")
        self.assertEqual(code, 1)
        self.assertIn("matches no include", err)

    def test_an_exception_without_a_reason_is_refused(self):
        code, err = run(planted("base/util.hpp", '#include "mid/a.hpp"\n'), "| `base/util.hpp` | `mid/a.hpp` | |")
        self.assertEqual(code, 2, err)

    def test_a_missing_table_is_refused(self):
        code, err = run(CLEAN, table="# No tables here\n")
        self.assertEqual(code, 2, err)


if __name__ == "__main__":
    unittest.main()
