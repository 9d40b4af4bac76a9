#!/usr/bin/env python3
"""Runs each program named on the command line as the service's MemoryDenyWriteExecute=yes runs
the server: no memory may be made both writable and executable (the kernel's PR_SET_MDWE, which
refuses what systemd's filter refuses). Fails when one of them fails; reports itself skipped on
a kernel without that rule (before Linux 6.3)."""

import ctypes
import os
import subprocess
import sys

PR_SET_MDWE = 65
PR_MDWE_REFUSE_EXEC_GAIN = 1


def main() -> int:
    if len(sys.argv) < 2:
        print("usage: run_without_wx.py PROGRAM...", file=sys.stderr)
        return 2
    libc = ctypes.CDLL(None, use_errno=True)
    # Set in a child only: the rule stays with a process and its children for good.
    def refuse_wx() -> None:
        if libc.prctl(PR_SET_MDWE, PR_MDWE_REFUSE_EXEC_GAIN, 0, 0, 0) != 0:
            os._exit(77)

    failed = []
    for program in sys.argv[1:]:
        result = subprocess.run([program], preexec_fn=refuse_wx, check=False)
        if result.returncode == 77:
            print("skipped: this kernel has no rule against writable and executable memory")
            return 0
        print(f"{os.path.basename(program)} without writable executable memory: exit {result.returncode}")
        if result.returncode != 0:
            failed.append(program)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
