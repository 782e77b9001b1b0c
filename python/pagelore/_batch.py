"""Batches of files: a process pool on one machine, or any executor that maps a function over paths."""

from __future__ import annotations

import multiprocessing
import os
import sys
from concurrent.futures import FIRST_COMPLETED, Future, ProcessPoolExecutor, wait
from concurrent.futures.process import BrokenProcessPool
from dataclasses import dataclass
from typing import Callable, Dict, Iterable, Iterator, List, Optional, Sequence, TypeVar, Union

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
            records = [PageText(name, page.number, page.text(number, newline=newline, exact=exact))
                       for page in doc.pages]
        return records or [PageText(name, 0, "")]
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


def extract_many(
    paths: Iterable[PathLike],
    mode: TextMode = "raw",
    workers: Optional[int] = None,
    password: Password = None,
    *,
    newline: Optional[str] = "\n",
    exact: bool = False,
    progress: bool = False,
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
    """
    names = [os.fspath(p) for p in paths]
    _mode_number(mode)  # a wrong mode is the caller's error, not a file's
    width = workers if workers is not None else (os.cpu_count() or 1)
    if isinstance(password, (bytearray, memoryview)):
        password = bytes(password)  # what goes to the workers must pickle
    tasks = [(name, mode, password, newline, exact) for name in names]
    shown = Progress(len(names)) if progress else None
    try:
        for records in ordered_pool_results(_extract_task, tasks, width, lambda task: _crash_record(task[0])):
            if shown:
                shown.file_done(sum(1 for r in records if r.page > 0), sum(1 for r in records if r.error))
            yield from records
    finally:
        if shown:
            shown.close()


def _run_chunk(function: Callable[..., R], chunk: Sequence[tuple]) -> List[R]:
    return [function(*task) for task in chunk]


def ordered_pool_results(
    function: Callable[..., R],
    tasks: Sequence[tuple],
    width: int,
    on_crash: Callable[[tuple], R],
    chunk: Optional[int] = None,
) -> Iterator[R]:
    """function(*task) for each task on a process pool, in the order of the tasks.

    Tasks travel in chunks (by default up to 16, fewer for short lists), as
    the round trip of one task costs about as much as reading a small file.
    A task whose worker process dies gives on_crash(task) instead: the
    chunks that were in flight then run again task by task on a pool of one
    (so that a second crash names its own task) before the full pool
    carries on.
    """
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

    def one_by_one(c: int) -> List[R]:
        nonlocal pool
        out: List[R] = []
        for task in chunks[c]:
            if pool is None:
                pool = ProcessPoolExecutor(max_workers=1, mp_context=_pool_context())
            try:
                out += pool.submit(_run_chunk, function, [task]).result()
            except BrokenProcessPool:
                out.append(on_crash(task))
                close_pool()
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
                pool = ProcessPoolExecutor(max_workers=width, mp_context=_pool_context())
            try:
                # Every worker stays busy while the first chunk in order is slow,
                # up to a bound on the results held back for the order.
                while submit_at < len(chunks) and len(futures) + len(results) < ahead:
                    if submit_at not in results:
                        futures[submit_at] = pool.submit(_run_chunk, function, chunks[submit_at])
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
