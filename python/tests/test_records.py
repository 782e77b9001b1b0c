"""Reading record texts that real pages rarely show: line breaks and quotes
inside the shown strings, a text ending in a backslash, empty blocks,
characters outside the Basic Multilingual Plane, damaged lines. Mode 2 is
read by the extension module (Page.records) and by record_text.py, the
reference that the objects of modes 3 to 6 are compared with; its block
parser is checked here on its own."""

from __future__ import annotations

from datetime import datetime, timedelta, timezone

import pytest

from pagelore import Point, _engine
from pagelore._dates import parse_pdf_date
from record_text import parse_blocks, parse_records

READERS = pytest.mark.parametrize("read", [_engine.parse_records, parse_records], ids=["package", "reference"])

HEAD = '"F",#102030,12,10,20,30,20,30,32,10,32,"'


@pytest.mark.parametrize(
    "text,expected",
    [
        (HEAD + 'plain"\r\n', ["plain"]),
        (HEAD + 'say \\"hi\\"\n next line"\r\n', ['say "hi"\n next line']),
        (HEAD + 'ends in \\"\r\n' + HEAD + 'b"\r\n', ["ends in \\", "b"]),
        (HEAD + '"\r\n', [""]),
        ('"F",#102030,12,1,2,3,4,5,6,7,8,"no line end"', ["no line end"]),
        ("junk line\r\n" + HEAD + 'after junk"\r\n', ["after junk"]),
    ],
    ids=["plain", "quotes and a line feed", "trailing backslash", "empty", "no line end", "junk"],
)
def test_block_texts(text: str, expected: list) -> None:
    assert [b.text for b in parse_blocks(text)] == expected


def test_block_fields() -> None:
    (block,) = parse_blocks('"Caf\u00e9 Bold",#FF8000,9.5,-1.25,2,3,4,5,6,7,8,"x"\r\n')
    assert (block.font, block.size, block.colour, block.colour_text) == ("Caf\u00e9 Bold", 9.5, (255, 128, 0), "#FF8000")
    assert block.quad.p1 == Point(-1.25, 2) and block.quad.p4 == Point(7, 8)
    assert block.bbox == (-1.25, 2, 7, 8)


def test_chars_follow_the_baseline() -> None:
    # Upright: boxes side by side; the last advance reaches P3.
    (b,) = parse_blocks(HEAD + 'ab"\r\n5,15\r\n', widths=True)
    assert [(c.text, c.bbox) for c in b.chars] == [("a", (10, 20, 15, 32)), ("b", (15, 20, 30, 32))]
    # Rotated by 90 degrees would give no x extent: the block is divided evenly along its baseline.
    (v,) = parse_blocks('"F",#000000,10,0,0,0,20,-10,20,-10,0,"ab"\r\n0,0\r\n', widths=True)
    assert [c.quad.p1 for c in v.chars] == [Point(0, 0), Point(0, 10)]
    # A character outside the BMP has two advances, one per UTF-16 unit.
    (s,) = parse_blocks(HEAD + 'x\U0001F600"\r\n4,6,10\r\n', widths=True)
    assert [(c.text, c.advance) for c in s.chars] == [("x", 4), ("\U0001F600", 16)]
    # An empty block has an empty widths line; the next record still parses.
    blocks = parse_blocks(HEAD + '"\r\n\r\n' + HEAD + 'c"\r\n20\r\n', widths=True)
    assert [(b.text, len(b.chars)) for b in blocks] == [("", 0), ("c", 1)]


@pytest.mark.parametrize(
    "text,expected",
    [
        ('72,700.5,#000000,12,"Helvetica","say \\"hi\\""\r\n', [(72, 700.5, "Helvetica", 'say "hi"')]),
        # Shown strings keep their own line breaks; a record ends where the next begins.
        ('1,2,#000000,10,"F","two\r\nlines"\r\n-3.5,4,#000000,10,"F","b"\r\n',
         [(1, 2, "F", "two\r\nlines"), (-3.5, 4, "F", "b")]),
        ('1,2,#000000,10,"F","quote at the end\\""\r\n', [(1, 2, "F", 'quote at the end"')]),
        ('1,2,#000000,10,"F","looks like a record\r\n"\r\n', [(1, 2, "F", "looks like a record\r\n")]),
        ('1,2,#000000,10,"F","last, no line end"', [(1, 2, "F", "last, no line end")]),
        ('garbage\r\n1,2,#000000,10,"F","ok"\r\n', [(1, 2, "F", "ok")]),
        # Digits of any script are digits (a pair of UTF-16 units beyond the BMP), a point may end a number.
        ('\u0661,\u0662.\u0665,#0,1\U0001D7CE,"F","digits"\r\n12.,-0.,#0,1,"F\u00e9 \U0001F600","x"\r\n',
         [(1, 2.5, "F", "digits"), (12, 0, "F\u00e9 \U0001F600", "x")]),
        # A head without a colour is no head; one without the font's end takes it from the next line.
        ('1,2,#,1,"F","no colour"\r\n1,2,#0,1,"F"\r\n1,2,#0,1,"","",""\r\n',
         [(1, 2, 'F"\r\n1,2,#0,1,"', '","')]),
    ],
    ids=["quotes", "line break inside", "escaped quote last", "line end inside", "no line end", "garbage", "digits",
         "damaged heads"],
)
@READERS
def test_records(read, text: str, expected: list) -> None:
    assert [(r.x, r.y, r.font, r.text) for r in read(text)] == expected


@READERS
def test_record_colour_is_written_blue_first(read) -> None:
    # The fast scan writes the integer blue * 65536 + green * 256 + red; spilled values keep the low bytes.
    (a, b) = read('0,0,#000080,12,"F","red"\r\n0,0,#1FEFEFF,12,"F","spill"\r\n')
    assert a.colour == (128, 0, 0) and a.colour_text == "#000080"
    assert b.colour == (255, 254, 254)


@pytest.mark.parametrize(
    "text,expected",
    [
        ("D:20240102030405+01'30'", datetime(2024, 1, 2, 3, 4, 5, tzinfo=timezone(timedelta(hours=1, minutes=30)))),
        ("D:20240102030405-05'00'", datetime(2024, 1, 2, 3, 4, 5, tzinfo=timezone(-timedelta(hours=5)))),
        ("D:20090315143000Z00'00'", datetime(2009, 3, 15, 14, 30, tzinfo=timezone.utc)),
        ("D:20090101000000-00'00'", datetime(2009, 1, 1, tzinfo=timezone.utc)),
        ("D:20091301000000+00'00'", None),  # month 13
        ("D:20090101000000+24'00'", None),
        ("", None),
        ("D:2009", None),
    ],
)
def test_dates(text: str, expected) -> None:
    assert parse_pdf_date(text) == expected
