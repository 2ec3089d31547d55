#!/usr/bin/env python3
"""The check that names private to a source are unique within its target, on small sources: a
table of what two sources of one target may and may not both declare, and a build folder whose
unity sources name the targets."""
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts",
                      "check_private_names.py")
sys.path.insert(0, os.path.dirname(SCRIPT))
import check_private_names  # noqa: E402

# (row, first source, second source, the name reported or None)
CASES = [
    ("overloads in anonymous namespaces",
     'namespace {\nQString Text(const char* key)\n{\n    return Lookup(key);\n}\n} // namespace\n',
     'namespace {\nQString Text(const QString& key) { return Lookup(key); }\n}\n', "Text"),
    ("a constant in braces and one with =",
     "namespace {\nconstexpr std::array<int, 3> kSignals{SIGTERM, SIGINT, SIGHUP};\n}\n",
     "namespace {\nconst int kSignals[] = {SIGSEGV, SIGBUS};\n}\n", "kSignals"),
    ("types and aliases",
     "namespace {\nenum class Kind { Caption, Label };\nstruct Row {\n    Kind kind;\n};\n}\n",
     "namespace {\nusing Kind = int;\n}\n", "Kind"),
    ("static functions at file scope",
     "static bool Inside(int v) { return v > 0; }\n",
     "namespace {\nbool Inside(const QString& path, const QString& root);\n}\n", "Inside"),
    ("the same name in an anonymous namespace of a named one",
     "namespace Order {\nnamespace {\nbool Ready(int) { return true; }\n}\n}\n",
     "namespace Order {\nnamespace {\nconst bool Ready = false;\n}\n} // namespace Order\n", "Ready"),
    ("a name kept in one source only",
     "namespace {\nint Helper() { return 1; }\n}\n",
     "namespace {\nint Other() { return 2; }\n}\n", None),
    ("the same name in different named namespaces",
     "namespace A {\nnamespace {\nint Installed() { return 1; }\n}\n}\n",
     "namespace B {\nnamespace {\nint Installed() { return 2; }\n}\n}\n", None),
    ("the same using-declaration of one entity",
     "namespace {\nusing FormSupport::Text;\n}\n",
     "namespace {\nusing FormSupport::Text;\n}\n", None),
    ("the same alias of one type",
     "namespace {\nusing Slot = ModalWindowSlot<FormTransferProcess>;\n}\n",
     "namespace {\nusing Slot = ModalWindowSlot<FormTransferProcess>;\n}\n", None),
    ("public names, members, test macros, locals, comments and texts",
     '// namespace { int Text(); }\nint Text();\nvoid Window::Text() {\n    static int count = 0;\n}\n'
     'namespace {\nTEST(Texts, Table) {\n    int local = 1;\n}\n'
     'const char* kName = "namespace { int Text; }";\n}\n',
     'struct Window {\n    static QString Text(const char* key);\n};\nnamespace {\nTEST(Other, Table) {}\n'
     'int local2 = [] { int local = 2; return local; }();\nconst char* kName2 = R"(x)";\n}\n', None),
]


class CheckPrivateNames(unittest.TestCase):
    def test_two_sources_of_one_target(self):
        for row, first, second, reported in CASES:
            with self.subTest(row):
                sources = {"a.cpp": first, "b.cpp": second}
                found = check_private_names.duplicates(sources, read=sources.get)
                self.assertEqual(sorted(name for _, name in found), [reported] if reported else [])

    def test_a_build_folder_names_the_target_and_its_sources(self):
        with tempfile.TemporaryDirectory() as folder:
            sources = {"a.cpp": CASES[0][1], "b.cpp": CASES[0][2], "c.cpp": CASES[0][2]}
            for name, text in sources.items():
                with open(os.path.join(folder, name), "w") as f:
                    f.write(text)
            # a.cpp and b.cpp in one target's two batches, c.cpp in another target.
            for target, batches in {"gui": [["a.cpp"], ["b.cpp"]], "other": [["c.cpp"]]}.items():
                unity = os.path.join(folder, "build", "src", "CMakeFiles", target + ".dir", "Unity")
                os.makedirs(unity)
                for index, batch in enumerate(batches):
                    with open(os.path.join(unity, f"unity_{index}_cxx.cxx"), "w") as f:
                        for source in batch:
                            f.write(f'/* generated */\n#include "{os.path.join(folder, source)}"\n\n')
            run = subprocess.run([sys.executable, SCRIPT, os.path.join(folder, "build")],
                                 capture_output=True, text=True)
            self.assertEqual(run.returncode, 1, run.stderr)
            self.assertIn("gui: Text is private to more than one source", run.stderr)
            self.assertNotIn("other:", run.stderr)
            os.remove(os.path.join(folder, "b.cpp"))
            with open(os.path.join(folder, "b.cpp"), "w") as f:
                f.write("namespace {\nQString Lookup(const QString& key);\n}\n")
            run = subprocess.run([sys.executable, SCRIPT, os.path.join(folder, "build")],
                                 capture_output=True, text=True)
            self.assertEqual(run.returncode, 0, run.stderr)


if __name__ == "__main__":
    unittest.main()
