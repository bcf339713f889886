# SPDX-License-Identifier: MIT
"""Runs one group of end-to-end tests, test_<group>.py, as `python3 -m unittest -v` would, but
exits with SKIPPED where every one of its tests was skipped (a group for another platform), so
that CTest reports the group as skipped rather than passed."""
import sys
import unittest

SKIPPED = 77  # the group's SKIP_RETURN_CODE in CTest

if __name__ == "__main__":
    tests = unittest.defaultTestLoader.loadTestsFromName(sys.argv[1])
    result = unittest.TextTestRunner(verbosity=2).run(tests)
    if not result.wasSuccessful():
        sys.exit(1)
    if result.testsRun == len(result.skipped):
        sys.exit(SKIPPED)
