#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Whole runs of the program beside another program that reads the same answer, in pairs.

Usage: bench/against_floor.py PROGRAM[,PROGRAM...] OTHER N[,N...] [PAIRS]

Each pair runs PROGRAM and OTHER once each with the answer N on standard input and standard
output on /dev/null, and takes each one's processor time (user and system) from the kernel. Each
is started by posix_spawn, so that it is charged its own time alone, not this interpreter's.
Pairs, because this machine's speed drifts from minute to minute; processor time, so that a
busy machine does not count. Prints the medians and their ratio, and the median and quartiles of
the pairs' ratios. (This machine's runs fall into a fast and a slow mode, for any program, so the
ratio of the medians is the steadier figure.) With several programs (two builds, say), each round
runs every one of them and OTHER once, so that all are measured against the same runs of OTHER,
in the same minutes. Every other round runs them in the reverse order, so that no program always
comes first. Exits with status 1 where a PROGRAM's median is below OTHER's: with OTHER a floor,
a program that beats it shows that the floor is none.
"""
import os
import statistics
import sys


def processor_seconds(command, n):
    """The processor time of one run of `command`, the answer n on its standard input.

    Started with posix_spawn, which makes the child without copying this interpreter's pages: a
    fork's copy-on-write work before the exec would count as the child's time."""
    answer_read, answer_write = os.pipe()
    os.write(answer_write, f"{n}\n".encode())
    os.close(answer_write)
    actions = [(os.POSIX_SPAWN_DUP2, answer_read, 0),
               (os.POSIX_SPAWN_OPEN, 1, os.devnull, os.O_WRONLY, 0),
               (os.POSIX_SPAWN_OPEN, 2, os.devnull, os.O_WRONLY, 0)]
    child = os.posix_spawn(command, [command], os.environ, file_actions=actions)
    os.close(answer_read)
    _, status, usage = os.wait4(child, 0)
    if status != 0:
        sys.exit(f"{command} ended with wait status {status}")
    return usage.ru_utime + usage.ru_stime


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    programs, other = sys.argv[1].split(","), sys.argv[2]
    pairs = int(sys.argv[4]) if len(sys.argv) > 4 else 21
    beaten = []
    for n in (int(value) for value in sys.argv[3].split(",")):
        ours = {program: [] for program in programs}
        theirs = []
        for round_number in range(pairs):
            order = [(program, ours[program]) for program in programs] + [(other, theirs)]
            if round_number % 2 == 1:
                order.reverse()
            for program, times in order:
                times.append(processor_seconds(program, n))
        for program in programs:
            times = ours[program]
            ratios = sorted(a / b for a, b in zip(times, theirs))
            quartiles = statistics.quantiles(ratios, n=4)
            named = f"{program}: " if len(programs) > 1 else ""
            print(f"N = {n}: {named}{statistics.median(times) * 1000:.1f} ms against "
                  f"{statistics.median(theirs) * 1000:.1f} ms (medians of {pairs} pairs, ratio "
                  f"{statistics.median(times) / statistics.median(theirs):.3f}); ratio of each "
                  f"pair: median {quartiles[1]:.3f}, quartiles {quartiles[0]:.3f} to "
                  f"{quartiles[2]:.3f}")
            if statistics.median(times) < statistics.median(theirs):
                beaten.append(f"{program} at N = {n}")
    if beaten:
        sys.exit(f"faster than {other}: {', '.join(beaten)}")


if __name__ == "__main__":
    main()
