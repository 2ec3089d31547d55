#!/usr/bin/env python3
"""Tells a test run that only LeakSanitizer's own tracer crashed from every other failure.

LeakSanitizer stops every thread of a process for its leak check at the process's end; under
load its tracer can crash doing so ("Tracer caught signal 11"), after the tests have passed and
before any leak was looked at. Such a run may go once more; every other failure stands.

  tracer_crash.py LOG           the output of one test program run
  tracer_crash.py --ctest DIR   the last ctest run in the build folder DIR: each failed test is
                                judged by its own output, never by another test's

Exit status 0: the run (every failed test of it) passed and only the tracer crashed afterwards.
"""
import os
import re
import sys

REAL_FAULT = re.compile(
    r"ERROR: (AddressSanitizer|LeakSanitizer: detected)|runtime error:|^\[  FAILED  \]", re.M)
SECTION = re.compile(r"^\d+/\d+ Testing: (.*)$", re.M)


def only_tracer_crashed(output):
    """The tests passed, then the leak check itself failed, and nothing else went wrong."""
    return (re.search(r"^\[  PASSED  \]", output, re.M) is not None
            and "Tracer caught signal" in output
            and "LeakSanitizer has encountered a fatal error" in output
            and REAL_FAULT.search(output) is None)


def ctest_outputs(log):
    """Each test's own output in ctest's LastTest.log, by test name."""
    outputs = {}
    headers = list(SECTION.finditer(log))
    for i, header in enumerate(headers):
        end = headers[i + 1].start() if i + 1 < len(headers) else len(log)
        section = log[header.end():end]
        start = section.find("\nOutput:\n")
        stop = section.rfind("<end of output>")
        if start < 0 or stop < 0:
            outputs[header.group(1).strip()] = ""
            continue
        body = section[start + len("\nOutput:\n"):stop]
        # The line of dashes that ctest puts before the output.
        outputs[header.group(1).strip()] = body.split("\n", 1)[1] if body.startswith("-") else body
    return outputs


def failed_tests(listing):
    """The names in LastTestsFailed.log ("index:name" lines)."""
    return [line.split(":", 1)[1].strip() for line in listing.splitlines() if ":" in line]


def read(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        return f.read()


def main(argv):
    if len(argv) == 2 and argv[1] != "--ctest":
        return 0 if only_tracer_crashed(read(argv[1])) else 1
    if len(argv) == 3 and argv[1] == "--ctest":
        temporary = os.path.join(argv[2], "Testing", "Temporary")
        try:
            failed = failed_tests(read(os.path.join(temporary, "LastTestsFailed.log")))
            outputs = ctest_outputs(read(os.path.join(temporary, "LastTest.log")))
        except OSError:
            return 1
        if not failed:
            return 1
        crashed = [name for name in failed if only_tracer_crashed(outputs.get(name, ""))]
        if len(crashed) != len(failed):
            return 1
        print(len(crashed))
        return 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
