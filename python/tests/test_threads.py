"""Documents on several threads: each has its own engine, and one document
shared by threads serialises its calls."""

from __future__ import annotations

import threading
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path
from typing import List

import pagelore
from conftest import SAMPLE, SHARED


def everything(doc: pagelore.Document) -> list:
    out: list = [doc.metadata, doc.outline]
    for page in doc.pages:
        out += [page.text(mode) for mode in range(9)]
        out += [page.blocks(), page.chars(), page.records()]
    return out


def files(rich_pdf: Path) -> List[Path]:
    extra = [SHARED / "corpus/cjk/cjk_predefined_ucs2_cmaps_reportlab.pdf",
             SHARED / "corpus/fonts/truetype_kerning_ligatures_cairo.pdf"]
    return [rich_pdf, SAMPLE] + [p for p in extra if p.is_file()]


def test_two_documents_open_at_once_on_two_threads(rich_pdf: Path) -> None:
    paths = files(rich_pdf)
    expected = {p: everything(pagelore.open(p)) for p in paths}
    start = threading.Barrier(2)

    def read(order: List[Path]) -> list:
        start.wait()
        return [(p, everything(pagelore.open(p))) for p in order]

    with ThreadPoolExecutor(2) as pool:
        runs = [pool.submit(read, paths), pool.submit(read, paths[::-1])]
        for run in runs:
            for path, got in run.result():
                assert got == expected[path], path


def test_one_document_shared_by_four_threads(rich_pdf: Path) -> None:
    with pagelore.open(rich_pdf) as doc:
        expected = everything(doc)
        with ThreadPoolExecutor(4) as pool:
            for got in pool.map(lambda _: everything(doc), range(8)):
                assert got == expected


def test_close_while_another_thread_reads(rich_pdf: Path) -> None:
    doc = pagelore.open(rich_pdf)
    expected = doc.pages[0].text(3)
    outcomes: List[str] = []

    def read() -> None:
        for _ in range(200):
            try:
                assert doc.pages[0].text(3) == expected
            except ValueError:
                outcomes.append("closed")
                return
        outcomes.append("finished")

    reader = threading.Thread(target=read)
    reader.start()
    doc.close()
    reader.join()
    assert outcomes in (["closed"], ["finished"])
    assert doc.closed
