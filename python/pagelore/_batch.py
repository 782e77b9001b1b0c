"""Batches of files: a process pool on one machine, or any executor that maps a function over paths."""

from __future__ import annotations

import os
import time
from dataclasses import dataclass
from typing import Callable, Iterable, Iterator, List, NamedTuple, Optional, Tuple, Union

from ._document import Password, TextMode, _mode_number, open as _open
from ._pool import TaskLimits, ordered_pool_results
from ._progress import Progress

__all__ = ["PageText", "TaskLimits", "extract_file", "extract_many", "ordered_pool_results"]

PathLike = Union[str, "os.PathLike[str]"]

# A worker that has read a file for this long hands the rest of its pages
# back, to be read in parts of about as long by several workers at once
# (each part opens the file again).
PART_SECONDS = 0.05
# What a file's parts may read of it again, together: a file of large
# pages (images, say) is read in fewer parts.
PART_REREAD_BYTES = 256 << 20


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
    records = _read_file(os.fspath(path), mode, password, newline, exact, None, None)
    assert not isinstance(records, _Begun)
    return records


class _Begun(NamedTuple):
    """A file a worker began and left for others to finish: the records of its first pages, its page
    count and size, and the seconds those pages took."""

    records: List[PageText]
    count: int
    size: int
    seconds: float


def _read_file(name: str, mode: TextMode, password: Password, newline: Optional[str], exact: bool,
               pages: Optional[Tuple[int, int]], budget: Optional[float]) -> Union[List[PageText], _Begun]:
    """The records of pages first to last (pages; None: all of them), or of the file's error; with a
    budget, a whole file that takes longer than that many seconds gives _Begun once it has."""
    try:
        number = _mode_number(mode)
        with _open(name, password) as doc:
            said = tuple(doc.warnings)
            first, last = pages or (1, len(doc))
            records = []
            started = time.perf_counter()
            for page in doc.pages[first - 1:last]:
                records.append(PageText(name, page.number, page.text(number, newline=newline, exact=exact), None,
                                        doc.repaired, said))
                took = time.perf_counter() - started
                if budget is not None and took > budget and page.number < last:
                    return _Begun(records, last, os.path.getsize(name), took)
            if pages is not None:
                return records
            return records or [PageText(name, 0, "", None, doc.repaired, said)]
    except Exception as e:  # an error record, never a lost batch
        return [PageText(name, 0, "", f"{type(e).__name__}: {e}")]


def _extract_task(path: str, mode: TextMode, password: Password, newline: Optional[str], exact: bool,
                  pages: Optional[Tuple[int, int]] = None,
                  budget: Optional[float] = None) -> Union[List[PageText], _Begun]:
    return _read_file(path, mode, password, newline, exact, pages, budget)


def _parts_of(workers: int) -> Callable[[tuple, object, bool], Optional[Tuple[List[tuple], Callable]]]:
    """How extract_many shares out the rest of a file that a worker began: in parts of about the
    time the worker had for it (PART_SECONDS) by the pace of its first pages, at most two per
    worker; once every file has started, in a part for each worker, as they would be idle otherwise."""

    def expand(task: tuple, result: object, late: bool) -> Optional[Tuple[List[tuple], Callable]]:
        if not isinstance(result, _Begun):
            return None
        begun, count, size, seconds = result
        done = len(begun)
        rest = count - done
        # The work left, in budgets of the time the task was given.
        share = seconds / done * rest / max(task[6], 1e-6)
        parts = round(share)
        if late:
            # Parts of a tenth of that at least, whose open costs less than they read.
            parts = max(parts, min(workers, round(10 * share)))
        parts = max(1, min(parts, 2 * workers, rest, PART_REREAD_BYTES // max(1, size)))
        bounds = [done + rest * k // parts for k in range(parts + 1)]
        ranges = [task[:5] + ((bounds[k] + 1, bounds[k + 1]), None) for k in range(parts)]
        return ranges, lambda task, records: _joined(task, [begun] + records)

    return expand


def _joined(task: tuple, parts: List[List[PageText]]) -> List[PageText]:
    # A part that failed fails the file, as reading it whole would have met
    # the first failure first: one error record.
    for records in parts:
        if records and records[0].error is not None:
            return records
    out = [r for records in parts for r in records]
    return out or [PageText(task[0], 0, "")]


def _text_weight(records: List[PageText]) -> int:
    return sum(len(r.text) for r in records)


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
    one being yielded; a file of many pages is read in page ranges by
    several workers at once (its records still come in page order). The
    pool stays up for the next batch with the same memory_limit and no more
    workers, so that only the first batch waits for workers to start; it
    ends with the interpreter.
    A file that fails gives an error record. A worker that dies (a crash of
    the process) costs only the file it was reading: the files that were in
    flight are read again one at a time, which tells the culprit, and the
    pool then carries on. The workers are started with forkserver (spawn
    where there is none), so a script that calls this needs the usual
    ``if __name__ == "__main__":`` guard.

    Each file (each page range of a file read in parts) may take
    time_limit seconds and its worker memory_limit bytes
    of address space (None: no limit; the memory limit needs the resource
    module, so it holds off Windows only). A file past its time gets one
    error record ("TimeoutError: ..."), its worker is replaced, and the file
    is not read again; memory that runs out gives a MemoryError record. A
    file read in parts gives one error record when any part fails.
    """
    names = [os.fspath(p) for p in paths]
    _mode_number(mode)  # a wrong mode is the caller's error, not a file's
    width = workers if workers is not None else (os.cpu_count() or 1)
    if isinstance(password, (bytearray, memoryview)):
        password = bytes(password)  # what goes to the workers must pickle
    # Parts pay off only with workers to share them.
    budget = PART_SECONDS if width > 1 else None
    tasks = [(name, mode, password, newline, exact, None, budget) for name in names]
    limits = TaskLimits(time_limit, memory_limit, lambda task, why: _limit_record(task[0], why))
    shown = Progress(len(names)) if progress else None
    try:
        for records in ordered_pool_results(_extract_task, tasks, width, lambda task: _crash_record(task[0]),
                                            limits=limits, expand=_parts_of(width), weigh=_text_weight):
            if shown:
                shown.file_done(sum(1 for r in records if r.page > 0), sum(1 for r in records if r.error))
            yield from records
    finally:
        if shown:
            shown.close()


