"""The progress of extract_many: files done, pages and errors, only on a terminal."""

from __future__ import annotations

import builtins
import io
import sys
from pathlib import Path

import pytest

import pagelore
from conftest import SAMPLE


class Terminal(io.StringIO):
    def isatty(self) -> bool:
        return True


@pytest.fixture
def without_tqdm(monkeypatch: pytest.MonkeyPatch) -> None:
    real_import = builtins.__import__

    def refuse_tqdm(name: str, *args, **kwargs):  # type: ignore[no-untyped-def]
        if name == "tqdm" or name.startswith("tqdm."):
            raise ImportError("no tqdm here")
        return real_import(name, *args, **kwargs)

    monkeypatch.delitem(sys.modules, "tqdm", raising=False)
    monkeypatch.setattr(builtins, "__import__", refuse_tqdm)


def run_with_progress(monkeypatch: pytest.MonkeyPatch, stream: io.StringIO, paths) -> list:
    monkeypatch.setattr(sys, "stderr", stream)
    return list(pagelore.extract_many(paths, workers=1, progress=True))


def test_a_plain_counter_without_tqdm(monkeypatch: pytest.MonkeyPatch, tmp_path: Path, without_tqdm: None) -> None:
    terminal = Terminal()
    records = run_with_progress(monkeypatch, terminal, [SAMPLE, tmp_path / "missing.pdf", SAMPLE])
    assert len(records) == 5
    shown = terminal.getvalue()
    assert shown.startswith("\rpagelore: 1 of 3 files, 2 pages, 0 errors")
    assert shown.endswith("\rpagelore: 3 of 3 files, 4 pages, 1 error\n")


def test_a_tqdm_bar_when_it_is_installed(monkeypatch: pytest.MonkeyPatch, tmp_path: Path) -> None:
    pytest.importorskip("tqdm", reason="tqdm is not installed (Debian's python3-tqdm)")
    terminal = Terminal()
    run_with_progress(monkeypatch, terminal, [SAMPLE, tmp_path / "missing.pdf"])
    shown = terminal.getvalue()
    assert "2/2" in shown and "pages=2" in shown and "errors=1" in shown, shown


def test_nothing_when_standard_error_is_no_terminal(monkeypatch: pytest.MonkeyPatch) -> None:
    log = io.StringIO()
    assert len(run_with_progress(monkeypatch, log, [SAMPLE])) == 2
    assert log.getvalue() == ""
