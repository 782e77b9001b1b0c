"""Batches of files: a process pool on one machine, or any executor that maps a function over paths."""

from __future__ import annotations

import multiprocessing
import os
import sys
from concurrent.futures import Future, ProcessPoolExecutor
from concurrent.futures.process import BrokenProcessPool
from dataclasses import dataclass
from typing import Callable, Dict, Iterable, Iterator, List, Optional, Sequence, TypeVar, Union

from ._document import TextMode, _mode_number, open as _open

PathLike = Union[str, "os.PathLike[str]"]
R = TypeVar("R")


@dataclass(frozen=True)
class PageText:
    """The text of one page of a batch, or the error record of a file that failed.

    It unpacks as (path, page, text). A file that cannot be read gives one
    record with page 0, empty text and error set to the kind and message of
    the failure (for example "PasswordError: ...").
    """

    path: str
    page: int
    text: str
    error: Optional[str] = None

    def __iter__(self) -> Iterator[Union[str, int]]:
        return iter((self.path, self.page, self.text))

    @property
    def ok(self) -> bool:
        return self.error is None


def extract_file(path: PathLike, mode: TextMode = "raw", password: Optional[str] = None) -> List[PageText]:
    """Every page of one file, or one error record; never raises for a bad file.

    This is the unit of work of extract_many and of cluster recipes: a plain
    function of a path, pickled by reference, run where pagelore is installed.
    """
    name = os.fspath(path)
    try:
        number = _mode_number(mode)
        with _open(name, password) as doc:
            return [PageText(name, page.number, page.text(number)) for page in doc.pages]
    except Exception as e:  # an error record, never a lost batch
        return [PageText(name, 0, "", f"{type(e).__name__}: {e}")]


def _pool_context() -> multiprocessing.context.BaseContext:
    # Not fork: the caller may have threads running (a fork copies their locks as held).
    if sys.platform != "win32" and "forkserver" in multiprocessing.get_all_start_methods():
        return multiprocessing.get_context("forkserver")
    return multiprocessing.get_context("spawn")


def _crash_record(path: str) -> List[PageText]:
    return [PageText(path, 0, "", "WorkerCrashed: the worker process reading the file died")]


def extract_many(
    paths: Iterable[PathLike],
    mode: TextMode = "raw",
    workers: Optional[int] = None,
    password: Optional[str] = None,
) -> Iterator[PageText]:
    """Yields (path, page number, text) for every page of every file, file by file in the order given.

    The files are spread over a pool of worker processes (workers, by
    default one per processor), a few files ahead of the one being yielded.
    A file that fails gives an error record. A worker that dies (a crash of
    the process) costs only the file it was reading: the files that were in
    flight are read again one at a time, which tells the culprit, and the
    pool then carries on. The workers are started with forkserver (spawn
    where there is none), so a script that calls this needs the usual
    ``if __name__ == "__main__":`` guard.
    """
    names = [os.fspath(p) for p in paths]
    _mode_number(mode)  # a wrong mode is the caller's error, not a file's
    width = workers if workers is not None else (os.cpu_count() or 1)
    tasks = [(name, mode, password) for name in names]
    for records in ordered_pool_results(extract_file, tasks, width, lambda task: _crash_record(task[0])):
        yield from records


def ordered_pool_results(
    function: Callable[..., R],
    tasks: Sequence[tuple],
    width: int,
    on_crash: Callable[[tuple], R],
) -> Iterator[R]:
    """function(*task) for each task on a process pool, in the order of the tasks.

    A task whose worker process dies gives on_crash(task) instead; the other
    tasks that were in flight then run again one at a time (so that a second
    crash names its own task) before the full pool carries on.
    """
    width = min(max(1, width), max(1, len(tasks)))
    ahead = 4 * width
    results: Dict[int, R] = {}
    futures: Dict[int, Future] = {}
    suspects: List[int] = []  # in flight when a worker died
    next_out = submit_at = 0
    pool: Optional[ProcessPoolExecutor] = None

    def close_pool() -> None:
        nonlocal pool
        if pool is not None:
            pool.shutdown(wait=True, cancel_futures=True)
            pool = None

    try:
        while next_out < len(tasks):
            if pool is None:
                pool = ProcessPoolExecutor(max_workers=1 if suspects else width, mp_context=_pool_context())
            try:
                if suspects:
                    i = suspects.pop(0)
                    try:
                        results[i] = pool.submit(function, *tasks[i]).result()
                    except BrokenProcessPool:
                        results[i] = on_crash(tasks[i])
                        close_pool()
                    if not suspects:
                        close_pool()  # back to the full pool
                else:
                    while submit_at < len(tasks) and len(futures) < ahead:
                        if submit_at not in results:
                            futures[submit_at] = pool.submit(function, *tasks[submit_at])
                        submit_at += 1
                    if next_out not in results:
                        results[next_out] = futures[next_out].result()
                        del futures[next_out]
            except BrokenProcessPool:
                for i, future in futures.items():
                    if future.done() and not future.cancelled() and future.exception() is None:
                        results[i] = future.result()
                    else:
                        suspects.append(i)
                suspects.sort()
                futures.clear()
                close_pool()
            while next_out in results:
                yield results.pop(next_out)
                next_out += 1
    finally:
        close_pool()
