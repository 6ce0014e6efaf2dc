#!/usr/bin/env python3
"""How a test program that cannot run here says so, for CTest.

skip(reason) prints "SKIP: reason" and gives 77, the status the tests
register as SKIP_RETURN_CODE. Under CI (CI set and not empty in the
environment) nothing may pass as a skip: it prints "FAIL: skipped under CI:
reason" and gives 1. As a program, `skipping.py REASON...` exits so.
The browser tests (tests/web/browser.mjs) follow the same rule.
"""
import os
import sys

SKIP = 77


def skip(reason):
    if os.environ.get("CI"):
        print(f"FAIL: skipped under CI: {reason}")
        return 1
    print(f"SKIP: {reason}")
    return SKIP


if __name__ == "__main__":
    sys.exit(skip(" ".join(sys.argv[1:])))
