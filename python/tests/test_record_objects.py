"""The record objects against the record text they stand for: every value of
every block, word, character and mode 2 record as reading the engine's text
back gives it (record_text.py), on pages written for their edge cases and on
every page of the shared files; and the objects as the dataclasses they are."""

from __future__ import annotations

import copy
import csv
import dataclasses
import gc
import pickle
import random
from pathlib import Path
from typing import Any, Dict, List, Tuple

import pytest

import pagelore
import pdfwriter
import record_text
from conftest import SHARED

# Quotes and a backslash at the ends of texts, line breaks inside them, a
# character beyond the BMP (code 1) and lone surrogates (codes 2 and 3);
# text along y, turned and mirrored; positions and sizes on halves of the
# last decimal written; colours.
ODD_PAGES = [
    "BT /F1 12 Tf 72 700 Td (ends in a quote\") Tj 0 -20 Td (back\\\\) Tj 0 -20 Td (a\\rb c\\nd) Tj "
    "0 -20 Td (smile \\001 and \\002 x \\003 y) Tj 0 -20 Td (\\001) Tj 0 -20 Td (  ) Tj ET",
    "BT 0 1 -1 0 300 300 Tm /F1 10 Tf (up the page) Tj ET BT 0.866 0.5 -0.5 0.866 100 100 Tm /F1 10 Tf "
    "(thirty) Tj ET BT -1 0 0 1 500 500 Tm /F1 10 Tf (mirror) Tj ET BT 0 -1 1 0 50 400 Tm /F1 8 Tf (down) Tj ET",
    "BT /F1 9.995 Tf 72.00005 600.00015 Td (half) Tj ET BT /F1 10.005 Tf 100.00025 500.00035 Td (halves again) Tj ET "
    "BT 0.25 0.5 0.75 rg /F1 11 Tf 72 400 Td [(kern) -250 (ed) 1200 (apart)] TJ ET "
    "BT 0.1 0.2 0.3 0.4 k /F1 11 Tf 72 380 Td (cmyk) Tj ET",
]
TO_UNICODE = {1: "D83DDE00", 2: "D800", 3: "DC00D83D"}


def random_page(seed: int) -> str:
    """Words at positions, sizes and turns of every kind, so that the numbers meet every rounding."""
    rng = random.Random(seed)
    parts = []
    for i in range(150):
        a, b = rng.uniform(-2, 2), rng.uniform(-2, 2)
        e, f = rng.uniform(0, 612), rng.uniform(0, 792)
        if i % 3 == 0:
            a, b = round(a, 5), 0  # upright, a size of few digits
            e, f = round(e, 4) + 0.00005, round(f, 4) + 0.00005
        parts.append(f"BT {a!r} {b!r} {-b!r} {a!r} {e:.6f} {f:.6f} Tm /F1 {rng.uniform(1, 30):.3f} Tf "
                     f"({rng.choice(['word', 'two words', 'x', 'WIDE one'])}) Tj ET")
    return " ".join(parts)


def reference(page: pagelore.Page) -> Dict[str, list]:
    def text(mode: int) -> str:
        return page.text(mode, newline=None, exact=True)

    with_chars, words_with_chars = record_text.parse_blocks(text(5), True), record_text.parse_blocks(text(6), True)
    return {
        "blocks": record_text.parse_blocks(text(3)),
        "words": record_text.parse_blocks(text(4)),
        "blocks_with_chars": with_chars,
        "words_with_chars": words_with_chars,
        "chars": record_text.flatten_chars(with_chars),
        "word_chars": record_text.flatten_chars(words_with_chars),
        "records": record_text.parse_records(text(2)),
    }


def objects(page: pagelore.Page) -> Dict[str, list]:
    return {
        "blocks": page.blocks(),
        "words": page.words(),
        "blocks_with_chars": page.blocks_with_chars(),
        "words_with_chars": page.blocks_with_chars(words=True),
        "chars": page.chars(),
        "word_chars": page.chars(words=True),
        "records": page.records(),
    }


def exact(value: Any) -> Any:
    """value with each float as its bits and each object with its type: what == alone would let pass
    (1 for 1.0, -0.0 for 0.0) is told apart."""
    if isinstance(value, float):
        return value.hex()
    if dataclasses.is_dataclass(value):
        return (type(value), tuple(exact(getattr(value, f.name)) for f in dataclasses.fields(value)))
    if isinstance(value, tuple):
        return (type(value), tuple(exact(v) for v in value))
    return (type(value), value)


def odd_documents() -> List[Tuple[str, bytes]]:
    return [
        ("odd pages", pdfwriter.build_pdf(ODD_PAGES, to_unicode=TO_UNICODE)),
        ("random positions", pdfwriter.build_pdf([random_page(seed) for seed in range(3)])),
        # Positions of 15 digits and more: written without decimals.
        ("far out", pdfwriter.build_pdf(["BT /F1 12 Tf 123456789012345.6 -987654321098765.4 Td (far) Tj ET "
                                         "BT /F1 12 Tf 12345678901234567890 5 Td (farther) Tj ET"],
                                        page_entries={"MediaBox": [-10**21, -10**21, 10**21, 10**21]})),
        # A font name beyond ASCII, as the record widens its bytes.
        ("font name", pdfwriter.build_pdf(["BT /F1 12 Tf 72 700 Td (name) Tj ET"], base_font="Caf\u00e9#20x")),
    ]


@pytest.mark.parametrize("name,data", odd_documents(), ids=[n for n, _ in odd_documents()])
def test_objects_hold_what_the_record_text_says(name: str, data: bytes) -> None:
    with pagelore.open(stream=data) as doc:
        for page in doc.pages:
            got, want = objects(page), reference(page)
            assert any(want.values()), (name, page.number)
            for kind in want:
                assert exact(got[kind]) == exact(want[kind]), (name, page.number, kind)


def test_a_pair_is_one_char_and_text_along_y_is_divided_evenly() -> None:
    with pagelore.open(stream=pdfwriter.build_pdf(ODD_PAGES[:2], to_unicode=TO_UNICODE)) as doc:
        first, second = doc.pages
        blocks = first.blocks_with_chars()
        assert [b.text for b in blocks][:4] == [
            'ends in a quote"', "back\\", "a b c\nd", "smile \U0001F600 and \ufffd x \ufffd\ufffd y"]
        smile = blocks[3]
        widths = [float(v) for v in first.text(5, newline=None, exact=True).split("\r\n")[7].split(",")]
        assert [c.text for c in smile.chars] == list(smile.text)
        assert [c.advance for c in smile.chars][:8] == widths[:6] + [widths[6] + widths[7], widths[8]]
        assert smile.chars[-1].quad.p2 == pytest.approx(smile.quad.p2)
        (up,) = [b for b in second.blocks_with_chars() if b.text == "up the page"]
        assert [c.quad.p1.y for c in up.chars] == pytest.approx(
            [up.quad.p1.y + k * (up.quad.p2.y - up.quad.p1.y) / 11 for k in range(11)])


def shared_documents() -> List[Tuple[Path, str]]:
    passwords: Dict[str, str] = {}
    manifest = SHARED / "corpus" / "MANIFEST.tsv"
    if manifest.is_file():
        with open(manifest, newline="", encoding="utf-8") as f:
            for row in csv.DictReader(f, delimiter="\t"):
                if row.get("user_password"):
                    passwords[row["file"]] = row["user_password"]
    found = []
    for folder in ("corpus", "external"):
        for path in sorted((SHARED / folder).rglob("*.pdf")):
            found.append((path, passwords.get(path.relative_to(SHARED / folder).as_posix(), "")))
    return found


def test_every_shared_page_gives_the_objects_of_its_record_text() -> None:
    documents = shared_documents()
    if not documents:
        pytest.skip(f"the shared corpus is not there ({SHARED})")
    pages = 0
    for path, password in documents:
        try:
            doc = pagelore.open(path, password or None)
        except (pagelore.PasswordError, pagelore.FileDataError):
            continue
        with doc:
            for page in doc.pages:
                got, want = objects(page), reference(page)
                for kind in want:
                    # Whole lists compare fast; the exact form (types, signs) on a sample of each.
                    assert got[kind] == want[kind], (path.name, page.number, kind)
                    assert exact(got[kind][:3] + got[kind][-3:]) == exact(want[kind][:3] + want[kind][-3:]), (
                        path.name, page.number, kind)
                pages += 1
    assert pages > 500


def test_records_are_frozen_dataclasses() -> None:
    with pagelore.open(stream=pdfwriter.build_pdf(ODD_PAGES[2:])) as doc:
        page = doc.pages[0]
        word, block, record = page.words()[0], page.blocks_with_chars()[0], page.records()[0]
    char = block.chars[0]
    for made in (word, block, char, record):
        cls = type(made)
        assert dataclasses.is_dataclass(made) and cls.__module__ == "pagelore._records"
        values = {f.name: getattr(made, f.name) for f in dataclasses.fields(made)}
        again = cls(**values)
        assert again == made and hash(again) == hash(made) and repr(again) == repr(made)
        assert pickle.loads(pickle.dumps(made)) == made and copy.deepcopy(made) == made
        assert dataclasses.asdict(made) == dataclasses.asdict(again)
        assert cls.__match_args__ == tuple(values)
        with pytest.raises(dataclasses.FrozenInstanceError):
            made.text = "changed"  # type: ignore[misc]
        assert dataclasses.replace(made, text="other").text == "other" and made.text != "other"
    # A quad is made once when first read; bbox is the quad's.
    assert word.quad is word.quad and word.bbox == word.quad.bbox and char.bbox == char.quad.bbox
    assert isinstance(word.quad, pagelore.Quad) and isinstance(word.quad.p1, pagelore.Point)
    assert isinstance(word.bbox, pagelore.BBox)
    # Made in Python: the defaults, and a quad of any kind kept as given.
    made = pagelore.TextBlock("t", "F", 1.0, (0, 0, 0), "#000000", word.quad)
    assert made.chars == () and made.quad is word.quad and made.bbox == word.bbox
    with pytest.raises(TypeError):
        pagelore.TextBlock("t", "F")  # type: ignore[call-arg]
    odd = pagelore.Char("c", ((0, 0), (1, 0), (1, 1), (0, 1)), 1.0)  # type: ignore[arg-type]
    assert odd.quad == ((0, 0), (1, 0), (1, 1), (0, 1))
    with pytest.raises(AttributeError):
        odd.bbox  # a plain tuple has no bbox


def test_a_cycle_through_a_record_is_collected() -> None:
    collected = []

    class Marker:
        def __del__(self) -> None:
            collected.append(True)

    held: List[Any] = [Marker()]
    block = pagelore.TextBlock("t", "F", 1.0, (0, 0, 0), "#000000", None, (held,))  # type: ignore[arg-type]
    held.append(block)
    del held, block
    gc.collect()
    assert collected == [True]
