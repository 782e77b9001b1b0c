#!/usr/bin/env python3
"""Alternating rounds: how every side-by-side comparison in bench/ is timed.

A round runs every command once, as a whole process started directly (a
wrapper would add its own start to every time), one after the other; every
other round runs them in the reverse order, so that no command always
follows the same one. A ratio between two commands is taken within each
round, where both met the same machine, and the median of those per-round
ratios is what is reported: on a shared machine a median of a few runs of
each command alone flipped one ratio between 9.3x and 13.1x. At least
MIN_ROUNDS rounds are run whatever is asked.

Peak memory comes from one more run of each command under GNU time (a child
forked from this interpreter would report the interpreter's size as its
floor), or, where memory is what is compared, from every run of every round
(each run then started through GNU time).
"""
import os
import shutil
import statistics
import subprocess
import time

MIN_ROUNDS = 9

TIME = shutil.which("time") or ("/usr/bin/time" if os.path.exists("/usr/bin/time") else None)


def run_direct(cmd):
    """Wall time in seconds of one whole-process run."""
    start = time.perf_counter()
    proc = subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    elapsed = time.perf_counter() - start
    if proc.returncode != 0:
        raise RuntimeError("failed: " + " ".join(cmd))
    return elapsed


def run_under_time(cmd):
    """Wall time in seconds and peak resident memory in KiB of one whole-process
    run under GNU time (the peak is 0 without it)."""
    full = [TIME, "-f", "%M"] + cmd if TIME else cmd
    start = time.perf_counter()
    proc = subprocess.run(full, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    elapsed = time.perf_counter() - start
    if proc.returncode != 0:
        raise RuntimeError("failed: " + " ".join(cmd))
    return elapsed, int(proc.stderr.strip().splitlines()[-1]) if TIME else 0


def peak_kib(cmd):
    """Peak resident memory in KiB of one whole-process run (0 without GNU time)."""
    return run_under_time(cmd)[1]


class Rounds:
    """The times of every command in every round, and each one's peak memory."""

    def __init__(self, names, rounds):
        self.rounds = rounds
        self.times = {name: [] for name in names}
        self.peak = {name: 0 for name in names}
        self.peaks = {name: [] for name in names}  # per round, when every run was measured

    def median(self, name):
        return statistics.median(self.times[name])

    def ratio(self, slower, faster):
        """The median over rounds of time(slower) / time(faster): how many times as fast `faster` is."""
        return statistics.median(s / f for s, f in zip(self.times[slower], self.times[faster]))

    def memory_ratio(self, larger, smaller):
        """The median over rounds of peak(larger) / peak(smaller) (with memory measured in every round)."""
        return statistics.median(a / b for a, b in zip(self.peaks[larger], self.peaks[smaller]))

    def table(self, indent="  ", reference=None):
        """Lines of a table: each command's median time, its peak memory and, with a
        reference command, the median per-round ratio of its time to the reference's."""
        width = max(len(n) for n in self.times)
        head = f"{indent}{'command':{width}} {'time':>10} {'peak memory':>12}"
        if reference:
            head += f"  time / {reference}'s"
        lines = [head]
        for name in self.times:
            line = f"{indent}{name:{width}} {self.median(name) * 1000:8.1f} ms {self.peak[name] / 1024:8.1f} MiB"
            if reference:
                line += f"  {self.ratio(name, reference):8.2f}x"
            lines.append(line)
        return lines


def measure(commands, rounds=MIN_ROUNDS, memory="once"):
    """Times `commands` (name -> argv) in alternating rounds; returns a Rounds.

    memory: "once" (one more run of each under GNU time gives its peak),
    "every" (every run goes through GNU time; the peak is the median of the
    rounds' peaks) or None."""
    rounds = max(rounds, MIN_ROUNDS)
    result = Rounds(list(commands), rounds)
    for cmd in commands.values():  # warm the page cache once
        subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    order = list(commands.items())
    for r in range(rounds):
        for name, cmd in order if r % 2 == 0 else reversed(order):
            if memory == "every":
                t, peak = run_under_time(cmd)
                result.peaks[name].append(peak)
            else:
                t = run_direct(cmd)
            result.times[name].append(t)
    for name, cmd in commands.items():
        if memory == "every":
            result.peak[name] = statistics.median(result.peaks[name])
        elif memory:
            result.peak[name] = peak_kib(cmd)
    return result


def check(what, value, target, at_least=True, unit="x"):
    """Prints one target line; True when it is met."""
    ok = value >= target if at_least else value <= target
    sign = ">=" if at_least else "<="
    print(f"  {what:52} {value:8.3f}{unit} (target {sign} {target:g}{unit}) {'ok' if ok else 'MISSED'}")
    return ok
