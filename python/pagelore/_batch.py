"""Batches of files: a process pool on one machine, or any executor that maps a function over paths."""

from __future__ import annotations

import multiprocessing
import os
import shutil
import sys
import tempfile
import threading
from builtins import open as builtins_open
from concurrent.futures import FIRST_COMPLETED, Future, ProcessPoolExecutor, wait
from concurrent.futures.process import BrokenProcessPool
from dataclasses import dataclass
from typing import Any, Callable, Dict, Iterable, Iterator, List, Optional, Sequence, Tuple, TypeVar, Union

from ._document import Password, TextMode, _mode_number, open as _open
from ._progress import Progress

PathLike = Union[str, "os.PathLike[str]"]
R = TypeVar("R")


@dataclass(frozen=True)
class PageText:
    """The text of one page of a batch, or the error record of a file that failed.

    It unpacks as (path, page, text). A file that cannot be read gives one
    record with page 0, empty text and error set to the kind and message of
    the failure (for example "PasswordError: ..."); a file without pages gives
    one record with page 0, empty text and no error. So every path of a batch
    gives at least one record.
    """

    path: str
    page: int
    text: str
    error: Optional[str] = None
    #: The file was damaged and repaired: its pages are what survived.
    repaired: bool = False
    #: The document's warnings (see Document.warnings).
    warnings: Tuple[str, ...] = ()

    def __iter__(self) -> Iterator[Union[str, int]]:
        return iter((self.path, self.page, self.text))

    @property
    def ok(self) -> bool:
        return self.error is None


def extract_file(path: PathLike, mode: TextMode = "raw", password: Password = None, *, newline: Optional[str] = "\n",
                 exact: bool = False) -> List[PageText]:
    """Every page of one file, or one error record; never raises for a bad file.

    The texts are those of Page.text with the same mode, newline and exact.
    A file without pages gives one record of page 0 with empty text and no
    error, so that no path goes missing from a batch.

    This is the unit of work of extract_many and of cluster recipes: a plain
    function of a path, pickled by reference, run where pagelore is installed.
    """
    name = os.fspath(path)
    try:
        number = _mode_number(mode)
        with _open(name, password) as doc:
            said = tuple(doc.warnings)
            records = [PageText(name, page.number, page.text(number, newline=newline, exact=exact), None,
                                doc.repaired, said) for page in doc.pages]
            return records or [PageText(name, 0, "", None, doc.repaired, said)]
    except Exception as e:  # an error record, never a lost batch
        return [PageText(name, 0, "", f"{type(e).__name__}: {e}")]


def _extract_task(path: str, mode: TextMode, password: Password, newline: Optional[str],
                  exact: bool) -> List[PageText]:
    return extract_file(path, mode, password, newline=newline, exact=exact)


def _pool_context() -> multiprocessing.context.BaseContext:
    # Not fork: the caller may have threads running (a fork copies their locks as held).
    if sys.platform != "win32" and "forkserver" in multiprocessing.get_all_start_methods():
        return multiprocessing.get_context("forkserver")
    return multiprocessing.get_context("spawn")


def _crash_record(path: str) -> List[PageText]:
    return [PageText(path, 0, "", "WorkerCrashed: the worker process reading the file died")]


def _limit_record(path: str, why: str) -> List[PageText]:
    return [PageText(path, 0, "", why)]


def extract_many(
    paths: Iterable[PathLike],
    mode: TextMode = "raw",
    workers: Optional[int] = None,
    password: Password = None,
    *,
    newline: Optional[str] = "\n",
    exact: bool = False,
    progress: bool = False,
    time_limit: Optional[float] = 120.0,
    memory_limit: Optional[int] = 2 << 30,
) -> Iterator[PageText]:
    """Yields (path, page number, text) for every page of every file, file by file in the order given.

    Every path gives at least one record (see extract_file), so a batch can
    always be reconciled with its input. newline and exact are those of
    Page.text. progress=True shows the files done, the pages and the errors
    on standard error while it is a terminal (a tqdm bar when tqdm is
    installed).

    The files are spread over a pool of worker processes (workers, by
    default one per processor), up to a few files per worker ahead of the
    one being yielded.
    A file that fails gives an error record. A worker that dies (a crash of
    the process) costs only the file it was reading: the files that were in
    flight are read again one at a time, which tells the culprit, and the
    pool then carries on. The workers are started with forkserver (spawn
    where there is none), so a script that calls this needs the usual
    ``if __name__ == "__main__":`` guard.

    Each file may take time_limit seconds and its worker memory_limit bytes
    of address space (None: no limit; the memory limit needs the resource
    module, so it holds off Windows only). A file past its time gets one
    error record ("TimeoutError: ..."), its worker is replaced, and the file
    is not read again; memory that runs out gives a MemoryError record.
    """
    names = [os.fspath(p) for p in paths]
    _mode_number(mode)  # a wrong mode is the caller's error, not a file's
    width = workers if workers is not None else (os.cpu_count() or 1)
    if isinstance(password, (bytearray, memoryview)):
        password = bytes(password)  # what goes to the workers must pickle
    tasks = [(name, mode, password, newline, exact) for name in names]
    limits = TaskLimits(time_limit, memory_limit, lambda task, why: _limit_record(task[0], why))
    shown = Progress(len(names)) if progress else None
    try:
        for records in ordered_pool_results(_extract_task, tasks, width, lambda task: _crash_record(task[0]),
                                            limits=limits):
            if shown:
                shown.file_done(sum(1 for r in records if r.page > 0), sum(1 for r in records if r.error))
            yield from records
    finally:
        if shown:
            shown.close()


def _run_chunk(function: Callable[..., R], chunk: Sequence[tuple]) -> List[R]:
    return [function(*task) for task in chunk]


@dataclass(frozen=True)
class TaskLimits:
    """What one task may cost in a pool worker: seconds, bytes of address space (None: unbounded), and
    the result a task gets when its worker was stopped for it (on_limit(task, message))."""

    time: Optional[float] = None
    memory: Optional[int] = None
    on_limit: Optional[Callable[[tuple, str], Any]] = None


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


def _note(marker: str, text: str) -> None:
    with builtins_open(marker, "w") as f:
        f.write(text)


def _overrun(marker: str, index: int) -> None:
    # The watchdog: a task past its time cannot be stopped from Python while
    # the engine works, so its worker ends, leaving word of which task it was.
    _note(marker, f"{index} time")
    os._exit(70)


def _run_marked_chunk(
    function: Callable[..., R], chunk: Sequence[tuple], first: int, markers: str, time_limit: Optional[float]
) -> List[R]:
    # Each task is noted before it starts: when its watchdog stops the worker,
    # the pool knows which task it was on and does not run it into the same end again.
    marker = os.path.join(markers, str(os.getpid()))
    out: List[R] = []
    for i, task in enumerate(chunk):
        _note(marker, f"{first + i} running")
        timer = None
        if time_limit is not None:
            timer = threading.Timer(time_limit, _overrun, (marker, first + i))
            timer.daemon = True
            timer.start()
        try:
            out.append(function(*task))
        finally:
            if timer is not None:
                timer.cancel()
    try:
        os.remove(marker)
    except OSError:
        pass
    return out


def _stopped_tasks(markers: str) -> Dict[int, str]:
    """The tasks whose workers their watchdogs stopped, and the notes cleared. A note of a task only
    running proves nothing: when one worker dies the pool ends the others too, wherever they were."""
    found: Dict[int, str] = {}
    for name in os.listdir(markers):
        path = os.path.join(markers, name)
        try:
            with builtins_open(path) as f:
                index, state = f.read().split()
            if state == "time":
                found[int(index)] = state
        except (OSError, ValueError):
            pass
        try:
            os.remove(path)
        except OSError:
            pass
    return found


def ordered_pool_results(
    function: Callable[..., R],
    tasks: Sequence[tuple],
    width: int,
    on_crash: Callable[[tuple], R],
    chunk: Optional[int] = None,
    limits: Optional[TaskLimits] = None,
) -> Iterator[R]:
    """function(*task) for each task on a process pool, in the order of the tasks.

    Tasks travel in chunks (by default up to 16, fewer for short lists), as
    the round trip of one task costs about as much as reading a small file.
    A task whose worker process dies gives on_crash(task) instead: the
    chunks that were in flight then run again task by task on a pool of one
    (so that a second crash names its own task) before the full pool
    carries on; a task that a worker was on when it died (known from the
    note each worker leaves) is not run again. With limits, each task may
    take limits.time seconds (its worker is then stopped and the task gets
    limits.on_limit(task, message)) and each worker limits.memory bytes.
    """
    limits = limits or TaskLimits()
    markers = tempfile.mkdtemp(prefix="pagelore-pool-")
    stopped: Dict[int, str] = {}  # task index -> how its worker ended
    width = min(max(1, width), max(1, len(tasks)))
    size = chunk or max(1, min(16, len(tasks) // (8 * width)))
    chunks = [tasks[at:at + size] for at in range(0, len(tasks), size)]
    ahead = 4 * width  # chunks in flight or held back for the order
    results: Dict[int, List[R]] = {}
    futures: Dict[int, Future] = {}
    suspects: List[int] = []  # chunks in flight when a worker died
    next_out = submit_at = 0
    pool: Optional[ProcessPoolExecutor] = None

    def close_pool() -> None:
        nonlocal pool
        if pool is not None:
            pool.shutdown(wait=True, cancel_futures=True)
            pool = None
            stopped.update(_stopped_tasks(markers))

    def new_pool(workers: int) -> ProcessPoolExecutor:
        return ProcessPoolExecutor(
            max_workers=workers, mp_context=_pool_context(), initializer=_limit_worker, initargs=(limits.memory,))

    def submit(c: int, at: int, part: Sequence[tuple]) -> Future:
        assert pool is not None
        return pool.submit(_run_marked_chunk, function, part, c * size + at, markers, limits.time)

    def ended(index: int, task: tuple) -> R:
        if stopped.get(index) == "time" and limits.on_limit is not None:
            return limits.on_limit(task, f"TimeoutError: reading the file took longer than {limits.time:g} s")
        return on_crash(task)

    def one_by_one(c: int) -> List[R]:
        nonlocal pool
        out: List[R] = []
        for at, task in enumerate(chunks[c]):
            index = c * size + at
            if index in stopped:  # its worker died on it already
                out.append(ended(index, task))
                continue
            if pool is None:
                pool = new_pool(1)
            try:
                out += submit(c, at, [task]).result()
            except BrokenProcessPool:
                close_pool()
                out.append(ended(index, task))
        return out

    try:
        while next_out < len(chunks):
            if suspects:
                close_pool()
                for c in suspects:
                    results[c] = one_by_one(c)
                suspects.clear()
                close_pool()  # back to the full pool
            if pool is None:
                pool = new_pool(width)
            try:
                # Every worker stays busy while the first chunk in order is slow,
                # up to a bound on the results held back for the order.
                while submit_at < len(chunks) and len(futures) + len(results) < ahead:
                    if submit_at not in results:
                        futures[submit_at] = submit(submit_at, 0, chunks[submit_at])
                    submit_at += 1
                if next_out not in results:
                    finished, _ = wait(futures.values(), return_when=FIRST_COMPLETED)
                    for c, future in list(futures.items()):
                        if future in finished:
                            results[c] = future.result()
                            del futures[c]
            except BrokenProcessPool:
                for c, future in futures.items():
                    if future.done() and not future.cancelled() and future.exception() is None:
                        results[c] = future.result()
                    else:
                        suspects.append(c)
                suspects.sort()
                futures.clear()
                close_pool()
            while next_out in results:
                yield from results.pop(next_out)
                next_out += 1
    finally:
        close_pool()
        shutil.rmtree(markers, ignore_errors=True)
