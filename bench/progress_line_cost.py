#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""What following the sort costs: whole runs with the progress line shown, beside runs without.

Usage: bench/progress_line_cost.py PROGRAM[,PROGRAM...] N [PAIRS]

For each PROGRAM, PAIRS times (default 15; every other pair in the reverse order), runs it with
the answer N once with standard error on a pseudo-terminal that is its controlling terminal, in
the foreground (the line is drawn), and once with standard error on /dev/null (no line), standard
output on /dev/null both times, and prints the median of the processor-time ratios, line over no
line, the median processor time without the line and how many drawings each run with the line
made. The terminal is 80 columns by 24 rows, as a terminal window is: one that gives its width as
0 gets no line at all. Exits with status 1 where a run on the terminal drew nothing, since it then
measured no line. Pin it to a core (taskset -c 3 ...): the runs take turns on it.
"""
import fcntl
import os
import pty
import statistics
import struct
import sys
import termios


def processor_seconds(program, n, on_terminal):
    answer_read, answer_write = os.pipe()
    os.write(answer_write, f"{n}\n".encode())
    os.close(answer_write)
    master = slave = None
    if on_terminal:
        master, slave = pty.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 24, 80, 0, 0))
    pid = os.fork()
    if pid == 0:
        os.dup2(answer_read, 0)
        null = os.open(os.devnull, os.O_WRONLY)
        os.dup2(null, 1)
        if on_terminal:
            os.setsid()
            fcntl.ioctl(slave, termios.TIOCSCTTY, 0)
            os.dup2(slave, 2)
        else:
            os.dup2(null, 2)
        os.execv(program, [program])
    os.close(answer_read)
    drawings = 0
    if on_terminal:
        os.close(slave)
        # Read what the terminal gets, so that a drawing never finds it full, until the program
        # has closed its side. Every drawing holds one '%'.
        while True:
            try:
                received = os.read(master, 65536)
            except OSError:
                break
            if not received:
                break
            drawings += received.count(b"%")
        os.close(master)
    _, status, usage = os.wait4(pid, 0)
    if status != 0:
        sys.exit(f"{program} failed: wait status {status}")
    return usage.ru_utime + usage.ru_stime, drawings


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    programs = sys.argv[1].split(",")
    n = int(sys.argv[2])
    pairs = int(sys.argv[3]) if len(sys.argv) > 3 else 15
    undrawn = []
    for program in programs:
        ratios, without, drawn = [], [], []
        for pair in range(pairs):
            order = (True, False) if pair % 2 == 0 else (False, True)
            runs = {shown: processor_seconds(program, n, shown) for shown in order}
            ratios.append(runs[True][0] / runs[False][0])
            without.append(runs[False][0])
            drawn.append(runs[True][1])
        print(f"{program} N = {n}: with the line / without {statistics.median(ratios):.4f} "
              f"(median of {pairs} pairs; spread {min(ratios):.4f} to {max(ratios):.4f}), "
              f"{statistics.median(without):.3f} s without; drawings per run {min(drawn)} to "
              f"{max(drawn)}", flush=True)
        if min(drawn) == 0:
            undrawn.append(program)
    if undrawn:
        sys.exit(f"no line was drawn in some runs of {', '.join(undrawn)}: nothing was measured")


if __name__ == "__main__":
    main()
