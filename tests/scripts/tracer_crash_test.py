#!/usr/bin/env python3
"""The rerun rule after LeakSanitizer's tracer crash, on fabricated ctest logs: only a run whose
every failed test shows, in its own output, a pass followed by the tracer's crash goes again."""
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "tracer_crash.py")

PASSED = "[==========] 1 test from 1 test suite ran. (12 ms total)\n[  PASSED  ] 1 test.\n"
TRACER = ("Tracer caught signal 11: addr=0x0 pc=0x4a1b2c sp=0x7f0000001000\n"
          "==4242==LeakSanitizer has encountered a fatal error.\n"
          "==4242==HINT: For debugging, try setting environment variable LSAN_OPTIONS=verbosity=1:log_threads=1\n")
# A test that runs the program and forwards its output: the child's tracer crashed, the test passed.
FORWARDED = "[ RUN      ] Journey.Login\nprogram: " + TRACER.replace("\n", "\nprogram: ") + "\n" + PASSED
TIMED_OUT = "[ RUN      ] Transfer.Resumes\n"
ABORTED = "[ RUN      ] Transfer.Cancels\nterminate called without an active exception\n"
ASAN = PASSED + "==4242==ERROR: AddressSanitizer: heap-use-after-free on address 0x602\n" + TRACER
FAILED = "[  FAILED  ] Login.Remembers\n" + TRACER
UB = PASSED + "Order.cpp:12:5: runtime error: signed integer overflow\n" + TRACER


def section(number, total, name, output, passed):
    verdict = "Test Passed." if passed else "Test Failed."
    return (f"{number}/{total} Testing: {name}\n{number}/{total} Test: {name}\n"
            f"Command: \"/build/tests/test_x\" \"--gtest_filter={name}\"\nDirectory: /build/tests\n"
            f"\"{name}\" start time: Dec 15 01:22 UTC\nOutput:\n"
            "----------------------------------------------------------\n"
            f"{output}<end of output>\nTest time =   1.00 sec\n"
            "----------------------------------------------------------\n"
            f"{verdict}\n\"{name}\" end time: Dec 15 01:22 UTC\n\"{name}\" time elapsed: 00:00:01\n"
            "----------------------------------------------------------\n\n")


class TracerCrash(unittest.TestCase):
    def ctest_run(self, tests):
        """tests: (name, output, passed); judged as scripts/test-session judges a ctest run."""
        with tempfile.TemporaryDirectory() as build:
            temporary = os.path.join(build, "Testing", "Temporary")
            os.makedirs(temporary)
            with open(os.path.join(temporary, "LastTest.log"), "w") as log:
                log.write("Start testing: Dec 15 01:22 UTC\n"
                          "----------------------------------------------------------\n")
                for i, (name, output, passed) in enumerate(tests, 1):
                    log.write(section(i, len(tests), name, output, passed))
                log.write("End testing: Dec 15 01:23 UTC\n")
            with open(os.path.join(temporary, "LastTestsFailed.log"), "w") as failed:
                failed.write("".join(f"{i}:{name}\n" for i, (name, _, passed) in enumerate(tests, 1)
                                     if not passed))
            return subprocess.run([sys.executable, SCRIPT, "--ctest", build], capture_output=True, text=True)

    def test_ctest_runs(self):
        cases = [
            # name, tests, goes again
            ("a passed test whose tracer crashed", [("A.One", PASSED + TRACER, False)], True),
            ("two of them beside a passed test",
             [("A.One", PASSED + TRACER, False), ("A.Two", PASSED, True), ("A.Three", PASSED + TRACER, False)],
             True),
            ("a test that timed out while another test's log carries a forwarded tracer crash",
             [("T.Resumes", TIMED_OUT, False), ("J.Login", FORWARDED, True)], False),
            ("a test that aborted beside one whose tracer crashed",
             [("T.Cancels", ABORTED, False), ("A.One", PASSED + TRACER, False)], False),
            ("a memory fault before the tracer crash", [("A.One", ASAN, False)], False),
            ("undefined behaviour before the tracer crash", [("A.One", UB, False)], False),
            ("a failed test before the tracer crash", [("A.One", FAILED, False)], False),
            ("a tracer crash before the test had passed", [("A.One", TIMED_OUT + TRACER, False)], False),
            ("no test listed as failed", [("A.One", PASSED + TRACER, True)], False),
        ]
        for name, tests, again in cases:
            with self.subTest(name):
                result = self.ctest_run(tests)
                self.assertEqual(result.returncode == 0, again, result.stdout + result.stderr)
                if again:
                    self.assertEqual(result.stdout.strip(), str(sum(not t[2] for t in tests)))

    def test_one_program_log(self):
        cases = [
            ("the program passed, then its tracer crashed", PASSED + TRACER, True),
            ("the program timed out", TIMED_OUT, False),
            ("a tracer crash before the tests had passed", TIMED_OUT + TRACER, False),
            ("a memory fault", ASAN, False),
            ("a failed test", FAILED, False),
        ]
        for name, output, again in cases:
            with self.subTest(name), tempfile.NamedTemporaryFile("w", suffix=".log") as log:
                log.write(output)
                log.flush()
                result = subprocess.run([sys.executable, SCRIPT, log.name], capture_output=True)
                self.assertEqual(result.returncode == 0, again)


if __name__ == "__main__":
    unittest.main()
