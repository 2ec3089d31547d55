#!/usr/bin/env python3
"""The layer check on small fixture trees: a sound stack passes, and each kind of bad
include fails with a line that names the file."""
import os
import subprocess
import sys
import tempfile
import unittest

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "check_layers.py")

# A sound little stack: every folder of the order, two window areas and the engines.
SOUND = {
    "main.cpp": ['app/App.h', 'ui/common/Menu.h'],
    "app/App.h": ['ui/login/Login.h', 'update/Engine.h', 'services/Client.h'],
    "ui/login/Login.h": ['ui/common/Menu.h', 'transfer/Queue.h'],
    "ui/common/Menu.h": ['texts/Table.h'],
    "update/Engine.h": ['transfer/Queue.h', 'services/Client.h'],
    "transfer/Queue.h": ['orders/Order.h'],
    "services/Client.h": ['orders/Order.h', 'model/Entity.h'],
    "orders/Order.h": ['model/Entity.h', 'Local.h'],
    "orders/Local.h": [],
    "model/Entity.h": ['common/Helpers.h', 'texts/Table.h', '<QString>'],
    "common/Helpers.h": ['texts/Table.h', 'settings/Store.h', 'platform/Os.h'],
    "texts/Table.h": ['settings/Store.h'],
    "settings/Store.h": ['platform/Os.h'],
    "platform/Os.h": ['curl/curl.h'],
}


def write_tree(root, tree):
    for rel, includes in tree.items():
        path = os.path.join(root, *rel.split("/"))
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.write("#pragma once\n")
            for inc in includes:
                f.write(f"#include {inc}\n" if inc.startswith("<") else f'#include "{inc}"\n')


def run_check(tree):
    with tempfile.TemporaryDirectory() as root:
        write_tree(root, tree)
        result = subprocess.run([sys.executable, CHECK, root], capture_output=True, text=True)
        return result.returncode, result.stdout


def with_change(changes):
    tree = {rel: list(includes) for rel, includes in SOUND.items()}
    for rel, includes in changes.items():
        tree.setdefault(rel, []).extend(includes)
    return tree


class LayerCheck(unittest.TestCase):
    def test_sound_stack_passes(self):
        code, out = run_check(SOUND)
        self.assertEqual((code, out), (0, ""))

    def test_bad_includes_fail_and_name_the_file(self):
        cases = [
            ("model reaches up to services", {"model/Entity.h": ["services/Client.h"]}, "model/Entity.h:5"),
            ("lowest layer reaches the top", {"platform/Os.h": ["app/App.h"]}, "platform/Os.h:3"),
            ("a window includes the application", {"ui/login/Login.h": ["app/App.h"]}, "ui/login/Login.h:4"),
            ("texts reach common", {"texts/Table.h": ["common/Helpers.h"]}, "texts/Table.h:3"),
            ("cycle between two window areas", {"ui/common/Menu.h": ["ui/login/Login.h"]}, "ui/common, ui/login"),
            ("cycle between the two engines", {"transfer/Queue.h": ["update/Engine.h"]}, "transfer, update"),
            ("a folder outside the order", {"extras/Thing.h": ["model/Entity.h"]}, "extras"),
            ("an include of a folder outside the order", {"extras/Thing.h": [], "model/Entity.h": ["extras/Thing.h"]}, "extras"),
        ]
        for name, changes, expected in cases:
            with self.subTest(name):
                code, out = run_check(with_change(changes))
                self.assertEqual(code, 1, out)
                self.assertIn(expected, out)

    def test_comments_and_library_headers_do_not_count(self):
        tree = with_change({"model/Entity.h": ["QtCore/QString"]})
        tree["platform/Os.h"] = ["curl/curl.h"]
        code, out = run_check(tree)
        self.assertEqual((code, out), (0, ""))
        with tempfile.TemporaryDirectory() as root:
            write_tree(root, SOUND)
            with open(os.path.join(root, "model", "Entity.h"), "a", encoding="utf-8") as f:
                f.write('// #include "services/Client.h"\n')
            result = subprocess.run([sys.executable, CHECK, root], capture_output=True, text=True)
            self.assertEqual(result.returncode, 0, result.stdout)


if __name__ == "__main__":
    unittest.main()
