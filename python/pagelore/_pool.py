"""Tasks on a pool of worker processes, their results in the order of the tasks.

Workers that die, tasks past their time and tasks that split into parts
that other workers take are handled here; the pool itself is kept warm
between batches (see _WarmPool).
"""

from __future__ import annotations

import atexit
import multiprocessing
import os
import shutil
import sys
import tempfile
import threading
import time
from builtins import open as builtins_open
from collections import deque
from concurrent.futures import FIRST_COMPLETED, Future, ProcessPoolExecutor, wait
from concurrent.futures.process import BrokenProcessPool
from dataclasses import dataclass
from typing import Any, Callable, Deque, Dict, Iterator, List, Optional, Sequence, Tuple, TypeVar

R = TypeVar("R")

# The most that results held back for the order may weigh together (with
# the texts of pages as weights: characters).
HELD_WEIGHT = 64 << 20

#: expand(task, result, late) -> None, or (parts, combine): the task's parts
#: (argument tuples of the function) and combine(task, part results); late
#: says that every task has started, so that parts would find idle workers.
Expand = Callable[[tuple, Any, bool], Optional[Tuple[Sequence[tuple], Callable[[tuple, List[Any]], Any]]]]


@dataclass(frozen=True)
class TaskLimits:
    """What one task may cost in a pool worker: seconds, bytes of address space (None: unbounded), and
    the result a task gets when its worker was stopped for it (on_limit(task, message))."""

    time: Optional[float] = None
    memory: Optional[int] = None
    on_limit: Optional[Callable[[tuple, str], Any]] = None


def pool_context() -> multiprocessing.context.BaseContext:
    # Not fork: the caller may have threads running (a fork copies their locks as held).
    if sys.platform != "win32" and "forkserver" in multiprocessing.get_all_start_methods():
        return multiprocessing.get_context("forkserver")
    return multiprocessing.get_context("spawn")


def _limit_worker(memory: Optional[int]) -> None:
    # The pool's initializer: the worker's address space is bounded, so that
    # a file that would take all memory meets MemoryError instead.
    if memory is None:
        return
    try:
        import resource

        soft, hard = resource.getrlimit(resource.RLIMIT_AS)
        limit = memory if hard == resource.RLIM_INFINITY else min(memory, hard)
        resource.setrlimit(resource.RLIMIT_AS, (limit, hard))
    except (ImportError, ValueError, OSError):
        pass


class _Notes:
    """The note of what a worker is doing, one file per worker in the batch's folder of notes: the
    pool reads them when a worker died, to learn whether a watchdog stopped it and on which task."""

    def __init__(self) -> None:
        self._folder: Tuple[str, int] = ("", 0)
        self._fd = -1
        self._lock = threading.Lock()  # the watchdog writes too

    def write(self, folder: str, uid: int, state: str) -> None:
        # A warm worker serves batch after batch, each with a folder of its own.
        key = (folder, os.stat(folder).st_ino)
        if key != self._folder:
            if self._fd >= 0:
                os.close(self._fd)
                self._fd = -1
            self._fd = os.open(os.path.join(folder, str(os.getpid())),
                               os.O_WRONLY | os.O_CREAT | getattr(os, "O_BINARY", 0), 0o600)
            self._folder = key
        self.rewrite(uid, state)

    def rewrite(self, uid: int, state: str) -> None:
        # In place and of one length: a reader never sees half of two notes.
        with self._lock:
            os.lseek(self._fd, 0, os.SEEK_SET)
            os.write(self._fd, f"{uid} {state}".ljust(40).encode())


class _Watchdog:
    """One thread per worker that ends the process when its task passes its time: a task cannot be
    stopped from Python while the engine works, so its worker ends, leaving word of which task it was."""

    def __init__(self, notes: _Notes) -> None:
        self._notes = notes
        self._wake = threading.Condition()
        self._task: Optional[Tuple[int, float]] = None  # uid, deadline
        self._thread: Optional[threading.Thread] = None

    def arm(self, uid: int, seconds: float) -> None:
        with self._wake:
            self._task = (uid, time.monotonic() + seconds)
            if self._thread is None:
                self._thread = threading.Thread(target=self._watch, name="pagelore-watchdog", daemon=True)
                self._thread.start()
            self._wake.notify()

    def disarm(self) -> None:
        with self._wake:
            self._task = None

    def _watch(self) -> None:
        with self._wake:
            while True:
                if self._task is None:
                    self._wake.wait()
                    continue
                uid, deadline = self._task
                left = deadline - time.monotonic()
                if left <= 0:
                    self._notes.rewrite(uid, "time")
                    os._exit(70)
                self._wake.wait(left)


_NOTES = _Notes()
_WATCHDOG = _Watchdog(_NOTES)


def _run_marked_chunk(function: Callable[..., R], chunk: Sequence[tuple], uids: Sequence[int], markers: str,
                      time_limit: Optional[float]) -> List[R]:
    # Each task is noted before it starts: when its watchdog stops the worker,
    # the pool knows which task it was on and does not run it into the same end again.
    out: List[R] = []
    for uid, task in zip(uids, chunk):
        _NOTES.write(markers, uid, "running")
        if time_limit is not None:
            _WATCHDOG.arm(uid, time_limit)
        try:
            out.append(function(*task))
        finally:
            _WATCHDOG.disarm()
    _NOTES.write(markers, -1, "idle")
    return out


def _stopped_tasks(markers: str) -> Dict[int, str]:
    """The tasks whose workers their watchdogs stopped, and the notes cleared. A note of a task only
    running proves nothing: when one worker dies the pool ends the others too, wherever they were."""
    found: Dict[int, str] = {}
    for name in os.listdir(markers):
        path = os.path.join(markers, name)
        try:
            with builtins_open(path) as f:
                uid, state = f.read().split()
            if state == "time":
                found[int(uid)] = state
        except (OSError, ValueError):
            pass
        try:
            os.remove(path)
        except OSError:
            pass
    return found


def _new_pool(workers: int, memory: Optional[int]) -> ProcessPoolExecutor:
    return ProcessPoolExecutor(max_workers=workers, mp_context=pool_context(), initializer=_limit_worker,
                               initargs=(memory,))


class _WarmPool:
    """One pool of workers kept between batches, so that a batch after the first starts at once.

    A batch borrows it when its settings match (the workers' memory limit)
    and it has at least the workers asked for (a batch never runs more tasks
    at once than it asked for); otherwise it is replaced by one that fits. A
    second batch while the first holds it gets a pool of its own. A pool
    that broke, or that a batch left with tasks still running, is not kept.
    It is shut down at interpreter exit.
    """

    def __init__(self) -> None:
        self._lock = threading.Lock()
        self._pool: Optional[ProcessPoolExecutor] = None
        self._settings: Tuple[Any, ...] = ()
        self._size = 0
        self._pid = 0
        self._lent = False

    def borrow(self, workers: int, memory: Optional[int]) -> Tuple[ProcessPoolExecutor, int]:
        """A pool of at least workers processes, and its size."""
        settings = (memory, pool_context().get_start_method())
        old = None
        with self._lock:
            if self._pool is not None and self._pid != os.getpid():
                self._pool = None  # a fork's copy: the workers are the parent's
            if not self._lent and self._pool is not None and self._settings == settings and self._size >= workers:
                self._lent = True
                return self._pool, self._size
            if not self._lent:
                old, self._pool = self._pool, None
        if old is not None:
            old.shutdown(wait=True)
        return _new_pool(workers, memory), workers

    def give_back(self, pool: ProcessPoolExecutor, size: int, memory: Optional[int], state: str) -> None:
        """state: "idle" (kept when it can be), "broken" (a worker died) or "busy" (tasks still run)."""
        settings = (memory, pool_context().get_start_method())
        with self._lock:
            if pool is self._pool:
                self._lent = False
                if state == "idle":
                    return
                self._pool = None
            elif state == "idle" and self._pool is None and not self._lent:
                self._pool, self._settings, self._size, self._pid = pool, settings, size, os.getpid()
                return
        # A broken pool's workers are gone or going; running tasks are not waited for.
        pool.shutdown(wait=state != "busy", cancel_futures=True)

    def close(self) -> None:
        with self._lock:
            pool, self._pool = self._pool, None
            mine = self._pid == os.getpid()
        if pool is not None and mine:
            pool.shutdown(wait=True, cancel_futures=True)


WARM_POOL = _WarmPool()
atexit.register(WARM_POOL.close)


class _Run:
    """The state of one ordered_pool_results call."""

    def __init__(self, function: Callable[..., Any], tasks: Sequence[tuple], width: int,
                 on_crash: Callable[[tuple], Any], chunk: Optional[int], limits: TaskLimits,
                 expand: Optional[Expand], weigh: Optional[Callable[[Any], int]]) -> None:
        self.function, self.tasks, self.on_crash, self.limits, self.expand = function, tasks, on_crash, limits, expand
        self.weigh = weigh
        # Without parts no more workers than tasks are of use.
        self.width = max(1, width) if expand else min(max(1, width), max(1, len(tasks)))
        self.size = chunk or max(1, min(16, len(tasks) // (8 * self.width)))
        # Tasks started or held back for the order: while the first in order
        # is slow, the others go on to later tasks, as far as these bounds.
        self.ahead = 16 * self.width * self.size
        self.held = 0  # the weight of the results held back

        self.markers = tempfile.mkdtemp(prefix="pagelore-pool-")
        self.stopped: Dict[int, str] = {}  # uid -> how its worker ended
        self.units: Dict[int, Tuple[int, Optional[int], tuple]] = {}  # uid -> (task, part or None, arguments)
        self.next_uid = 0
        self.started = 0  # tasks[:started] are submitted or done
        self.urgent: Deque[int] = deque()  # parts, which go before new tasks
        self.futures: Dict[Future, List[int]] = {}
        self.done: Dict[int, Any] = {}  # task index -> result, held for its turn
        self.parts: Dict[int, List[Any]] = {}
        self.waiting: Dict[int, int] = {}  # task index -> parts still to come
        self.combine: Dict[int, Callable[[tuple, List[Any]], Any]] = {}
        self.suspects: List[int] = []  # uids in flight when a worker died
        self.next_out = 0
        self.pool: Optional[ProcessPoolExecutor] = None
        self.pool_size = 0
        self.solo: Optional[ProcessPoolExecutor] = None

    # The units of work: a task, or a part of one, each with a uid of its own.
    def unit(self, index: int, part: Optional[int], args: tuple) -> int:
        uid = self.next_uid
        self.next_uid += 1
        self.units[uid] = (index, part, args)
        return uid

    def settle(self, uid: int, result: Any) -> None:
        index, part, _ = self.units.pop(uid)
        task = self.tasks[index]
        if part is None:
            split = self.expand(task, result, self.started >= len(self.tasks)) if self.expand else None
            if split:
                parts, combine = split
                self.parts[index] = [None] * len(parts)
                self.waiting[index] = len(parts)
                self.combine[index] = combine
                self.urgent.extend(self.unit(index, k, tuple(p)) for k, p in enumerate(parts))
                return
            self.hold(index, result)
            return
        self.parts[index][part] = result
        self.waiting[index] -= 1
        if self.waiting[index] == 0:
            del self.waiting[index]
            self.hold(index, self.combine.pop(index)(task, self.parts.pop(index)))

    def hold(self, index: int, result: Any) -> None:
        self.done[index] = result
        if self.weigh:
            self.held += self.weigh(result)

    def ended(self, uid: int) -> Any:
        """The result of a unit whose worker died on it."""
        task = self.tasks[self.units[uid][0]]
        if self.stopped.get(uid) == "time" and self.limits.on_limit is not None:
            return self.limits.on_limit(task, f"TimeoutError: reading the file took longer than {self.limits.time:g} s")
        return self.on_crash(task)

    def submit(self, pool: ProcessPoolExecutor, uids: List[int]) -> Future:
        args = [self.units[u][2] for u in uids]
        return pool.submit(_run_marked_chunk, self.function, args, uids, self.markers, self.limits.time)

    def fill(self) -> None:
        assert self.pool is not None
        # A pool larger than the batch asked for runs no more than that at once.
        running = self.width if self.pool_size > self.width else 2 * self.width
        while len(self.futures) < running:
            if self.urgent:
                uids = [self.urgent.popleft()]
            elif (self.started < len(self.tasks) and self.started - self.next_out < self.ahead and
                  self.held < HELD_WEIGHT):
                end = min(len(self.tasks), self.started + self.size)
                uids = [self.unit(i, None, self.tasks[i]) for i in range(self.started, end)]
                self.started = end
            else:
                return
            self.futures[self.submit(self.pool, uids)] = uids

    def collect(self) -> None:
        if not self.futures:
            raise RuntimeError("ordered_pool_results: a task is neither done nor running")
        finished, _ = wait(list(self.futures), return_when=FIRST_COMPLETED)
        for future in finished:
            results = future.result()  # BrokenProcessPool when its worker died
            uids = self.futures.pop(future)
            for uid, result in zip(uids, results):
                self.settle(uid, result)

    def broken(self) -> None:
        for future, uids in self.futures.items():
            if future.done() and not future.cancelled() and future.exception() is None:
                for uid, result in zip(uids, future.result()):
                    self.settle(uid, result)
            else:
                self.suspects += uids
        self.futures.clear()
        self.drop_pool("broken")

    def drop_pool(self, state: str) -> None:
        if self.pool is not None:
            WARM_POOL.give_back(self.pool, self.pool_size, self.limits.memory, state)
            self.pool = None
            self.stopped.update(_stopped_tasks(self.markers))

    def one_by_one(self) -> None:
        """The units that were in flight when a worker died, each alone on a pool of one, which tells
        the culprit; a unit a worker was on when it died (known from its note) is not run again."""
        for uid in sorted(self.suspects):
            if uid in self.stopped:
                self.settle(uid, self.ended(uid))
                continue
            if self.solo is None:
                self.solo = _new_pool(1, self.limits.memory)
            try:
                (result,) = self.submit(self.solo, [uid]).result()
            except BrokenProcessPool:
                self.solo.shutdown(wait=True)
                self.solo = None
                self.stopped.update(_stopped_tasks(self.markers))
                result = self.ended(uid)
            self.settle(uid, result)
        self.suspects.clear()
        if self.solo is not None:
            self.solo.shutdown(wait=True)
            self.solo = None

    def results(self) -> Iterator[Any]:
        while self.next_out < len(self.tasks):
            if self.suspects:
                self.one_by_one()
            if self.pool is None:
                self.pool, self.pool_size = WARM_POOL.borrow(self.width, self.limits.memory)
            try:
                # Every worker stays busy while the first task in order is slow,
                # up to a bound on the results held back for the order.
                self.fill()
                if self.next_out not in self.done:
                    self.collect()
            except BrokenProcessPool:
                self.broken()
            while self.next_out in self.done:
                result = self.done.pop(self.next_out)
                if self.weigh:
                    self.held -= self.weigh(result)
                yield result
                self.next_out += 1

    def close(self) -> None:
        # Left early (the caller stopped reading) the pool still runs tasks of
        # this batch: it is not kept.
        for future in self.futures:
            future.cancel()
        self.drop_pool("busy" if self.futures else "idle")
        if self.solo is not None:
            self.solo.shutdown(wait=False, cancel_futures=True)
        shutil.rmtree(self.markers, ignore_errors=True)


def ordered_pool_results(
    function: Callable[..., R],
    tasks: Sequence[tuple],
    width: int,
    on_crash: Callable[[tuple], R],
    chunk: Optional[int] = None,
    limits: Optional[TaskLimits] = None,
    expand: Optional[Expand] = None,
    weigh: Optional[Callable[[R], int]] = None,
) -> Iterator[R]:
    """function(*task) for each task on a process pool, in the order of the tasks.

    Tasks travel in chunks (by default up to 16, fewer for short lists), as
    the round trip of one task costs about as much as reading a small file;
    no more than width chunks run at once. A task whose worker process dies
    gives on_crash(task) instead: the chunks that were in flight then run
    again task by task on a pool of one (so that a second crash names its
    own task) before the full pool carries on; a task that a worker was on
    when it died (known from the note each worker leaves) is not run again.
    With limits, each task may take limits.time seconds (its worker is then
    stopped and the task gets limits.on_limit(task, message)) and each
    worker limits.memory bytes.

    With expand, a task's result may split it: expand(task, result, late)
    gives None or (parts, combine) (late: every task has started), and then
    the parts (argument tuples of
    function) run one by one ahead of the tasks not yet started, on any
    worker, and the task's result is combine(task, results of the parts)
    (a part whose worker died gives on_crash(task) or the limit's result).

    While the first task in order is slow the workers go on to later ones,
    holding their results back, up to 16 chunks per worker and, with weigh,
    HELD_WEIGHT of the results' weights.

    The pool is the warm one of the module when it fits (see _WarmPool).
    """
    if not tasks:
        return
    run = _Run(function, tasks, width, on_crash, chunk, limits or TaskLimits(), expand, weigh)
    try:
        yield from run.results()
    finally:
        run.close()
