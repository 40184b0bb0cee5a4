#!/usr/bin/env python3
"""Runs a program as /usr/bin/time would, and also samples the program's own
peak memory (VmHWM of its process, not of its children) while it runs.

job_peak.py OUT_FILE PROGRAM [ARG...]
Writes "WALL_S USER_S SYS_S MAXRSS_KB VMHWM_KB" to OUT_FILE: CPU time and max
RSS as wait4() gives them (children included, like /usr/bin/time), VmHWM as
last read from /proc/PID/status before the process ended. VmHWM only grows,
so the last reading misses at most what the final few milliseconds added.
"""
import os
import subprocess
import sys
import time

out_file, program = sys.argv[1], sys.argv[2:]
start = time.monotonic()
job = subprocess.Popen(program)
vmhwm_kb = 0
while True:
    try:
        with open("/proc/%d/status" % job.pid) as status:
            for line in status:
                if line.startswith("VmHWM:"):
                    vmhwm_kb = max(vmhwm_kb, int(line.split()[1]))
    except OSError:
        pass
    pid, wait_status, usage = os.wait4(job.pid, os.WNOHANG)
    if pid == job.pid:
        break
    time.sleep(0.005)
wall = time.monotonic() - start
with open(out_file, "w") as f:
    f.write("%.2f %.2f %.2f %d %d\n" % (wall, usage.ru_utime, usage.ru_stime, usage.ru_maxrss,
                                         vmhwm_kb))
code = os.waitstatus_to_exitcode(wait_status)
sys.exit(code if code >= 0 else 128 - code)
