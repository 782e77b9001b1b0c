"""The progress of extract_many on a terminal: files done, pages and errors.

tqdm draws it when it is installed (Debian's python3-tqdm); otherwise a plain
counter line on standard error. Nothing is shown when standard error is not
a terminal, so that a batch that logs to a file keeps its log clean.
"""

from __future__ import annotations

import sys
from typing import Any, Optional, TextIO


class Progress:
    def __init__(self, files: int, stream: Optional[TextIO] = None) -> None:
        self._stream = stream if stream is not None else sys.stderr
        self._files = files
        self.done = self.pages = self.errors = 0
        self._bar: Any = None
        self._shown = _is_terminal(self._stream)
        if not self._shown:
            return
        try:
            from tqdm import tqdm
        except ImportError:
            return
        self._bar = tqdm(total=files, unit="file", file=self._stream, desc="pagelore", dynamic_ncols=True)

    def file_done(self, pages: int, errors: int) -> None:
        self.done += 1
        self.pages += pages
        self.errors += errors
        if not self._shown:
            return
        if self._bar is not None:
            self._bar.set_postfix(pages=self.pages, errors=self.errors, refresh=False)
            self._bar.update(1)
            return
        self._stream.write(f"\r{self._line()}")
        self._stream.flush()

    def close(self) -> None:
        if not self._shown:
            return
        if self._bar is not None:
            self._bar.close()
            self._bar = None
        elif self.done:
            self._stream.write("\n")
            self._stream.flush()
        self._shown = False

    def _line(self) -> str:
        errors = "1 error" if self.errors == 1 else f"{self.errors} errors"
        return f"pagelore: {self.done} of {self._files} files, {self.pages} pages, {errors}"


def _is_terminal(stream: TextIO) -> bool:
    try:
        return stream.isatty()
    except (AttributeError, ValueError):
        return False
