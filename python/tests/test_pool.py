"""The pool under batches: tasks split into parts that other workers take,
and the warm pool kept from one batch to the next."""

from __future__ import annotations

import os
import subprocess
import sys
from typing import List

import pytest

import crashing_worker
from conftest import HERE
from pagelore._pool import TaskLimits, ordered_pool_results

# Memory limits that bound nothing, each a setting of its own: a test that
# starts with one of them starts with a pool of its own.
ROOMY = [TaskLimits(memory=(1 << 44) + k) for k in range(4)]


def joined(task: tuple, parts: List[str]) -> str:
    return "+".join(parts)


def split(task: tuple, result: object, late: bool):
    if isinstance(result, tuple):
        return [(p,) for p in result[1]], joined
    return None


def test_parts_come_back_in_order_and_a_crash_in_one_costs_only_its_task() -> None:
    tasks = [(v,) for v in ["a", "split:b,c,d", "e", "split:f,crash,g", "h", "split:i", "j"]]
    results = list(ordered_pool_results(crashing_worker.work_or_split, tasks, 3, lambda t: "died: " + t[0],
                                        chunk=2, expand=split))
    assert results == ["A", "B+C+D", "E", "F+died: split:f,crash,g+G", "H", "I", "J"]


def pids(workers: int, tasks: int = 8, **options) -> List[int]:
    # Each task holds its worker a moment, so that the batch meets every worker.
    return list(ordered_pool_results(crashing_worker.pid_after, [(0.05,)] * tasks, workers, lambda t: -1,
                                     chunk=1, **options))


def test_the_pool_stays_warm_for_the_next_batch_that_fits() -> None:
    first = set(pids(3, limits=ROOMY[0]))
    assert len(first) == 3 and first.isdisjoint({-1, os.getpid()})
    # The same workers, also for a batch of fewer (which runs no more tasks at once).
    assert set(pids(3, limits=ROOMY[0])) == first
    assert set(pids(2, limits=ROOMY[0])) <= first
    # More workers, or another memory limit, need another pool, which is kept in turn.
    larger = set(pids(4, limits=ROOMY[0]))
    assert len(larger) == 4 and larger.isdisjoint(first)
    other = set(pids(4, limits=ROOMY[1]))
    assert other.isdisjoint(larger)
    assert set(pids(4, limits=ROOMY[1])) == other


def test_a_pool_that_broke_or_was_left_busy_is_not_kept() -> None:
    before = set(pids(2, limits=ROOMY[2]))
    results = list(ordered_pool_results(crashing_worker.work, [("a",), ("crash",), ("b",)], 2, lambda t: "died",
                                        limits=ROOMY[2]))
    assert results == ["A", "died", "B"]
    after_crash = set(pids(2, limits=ROOMY[2]))
    assert after_crash.isdisjoint(before)
    # A batch left early: its tasks still run on the pool, which is not lent again.
    batch = ordered_pool_results(crashing_worker.pid_after, [(0.5,)] * 6, 2, lambda t: -1, chunk=1,
                                 limits=ROOMY[2])
    next(batch)
    batch.close()
    assert set(pids(2, limits=ROOMY[2])).isdisjoint(after_crash)


def test_a_batch_while_another_holds_the_pool_gets_one_of_its_own() -> None:
    warm = set(pids(2, limits=ROOMY[3]))
    outer = ordered_pool_results(crashing_worker.pid_after, [(0.05,)] * 6, 2, lambda t: -1, chunk=1,
                                 limits=ROOMY[3])
    first = next(outer)
    inner = set(pids(2, limits=ROOMY[3]))
    assert set([first] + list(outer)) <= warm and inner.isdisjoint(warm)
    # The first batch's pool is the one kept.
    assert set(pids(2, limits=ROOMY[3])) == warm


def test_the_warm_pool_ends_with_the_interpreter(tmp_path) -> None:
    script = (
        "import crashing_worker\n"
        "from pagelore._pool import ordered_pool_results\n"
        "if __name__ == '__main__':\n"
        "    print(*set(ordered_pool_results(crashing_worker.pid_after, [(0.05,)] * 4, 2, lambda t: -1, chunk=1)))\n"
    )
    path = tmp_path / "batch.py"
    path.write_text(script)
    env = dict(os.environ, PYTHONPATH=os.pathsep.join([str(HERE)] + sys.path))
    run = subprocess.run([sys.executable, str(path)], capture_output=True, text=True, env=env, timeout=120)
    assert run.returncode == 0, run.stderr
    workers = [int(p) for p in run.stdout.split()]
    assert len(workers) == 2
    for pid in workers:
        with pytest.raises(ProcessLookupError):
            os.kill(pid, 0)
