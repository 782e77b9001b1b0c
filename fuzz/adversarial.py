#!/usr/bin/env python3
"""Writes hostile PDF files that aim at the work and memory bounds of the
reader: each is small on disk and asks for a great deal of parsing, decoding,
text or walking. The pipeline must finish each in bounded time and memory.

Usage: adversarial.py OUT_DIR [--scale N] [--only NAME...]   (standard library only)
"""
import argparse
import os
import sys
import zlib


class Doc:
    """Objects by number; a classic cross-reference table with correct offsets."""

    def __init__(self):
        self.objs = {}

    def add(self, num, body):
        self.objs[num] = body if isinstance(body, bytes) else body.encode("latin-1")

    def stream(self, num, data, extra="", flate=True):
        if flate:
            data = zlib.compress(data, 9)
            extra += " /Filter /FlateDecode"
        self.add(num, b"<< /Length %d %s >>\nstream\n" % (len(data), extra.encode()) + data + b"\nendstream")

    def build(self, root=1, trailer_extra="", xref=True):
        out = bytearray(b"%PDF-1.7\n%\xe2\xe3\xcf\xd3\n")
        offsets = {}
        for n in sorted(self.objs):
            offsets[n] = len(out)
            out += b"%d 0 obj\n" % n + self.objs[n] + b"\nendobj\n"
        if not xref:
            out += b"trailer\n<< /Root %d 0 R %s >>\n%%%%EOF\n" % (root, trailer_extra.encode())
            return bytes(out)
        size = max(self.objs) + 1
        start = len(out)
        out += b"xref\n0 %d\n0000000000 65535 f \n" % size
        for n in range(1, size):
            out += (b"%010d 00000 n \n" % offsets[n]) if n in offsets else b"0000000000 65535 f \n"
        out += b"trailer\n<< /Size %d /Root %d 0 R %s >>\nstartxref\n%d\n%%%%EOF\n" % (
            size, root, trailer_extra.encode(), start)
        return bytes(out)


def one_page(doc, content, resources="<< /Font << /F1 3 0 R >> >>", flate=True, page_extra=""):
    doc.add(1, "<< /Type /Catalog /Pages 2 0 R >>")
    doc.add(2, "<< /Type /Pages /Count 1 /Kids [4 0 R] >>")
    doc.add(4, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources %s /Contents 5 0 R %s >>"
            % (resources, page_extra))
    doc.stream(5, content, flate=flate)


def big_dictionary(s):
    d = Doc()
    n = 200000 * s
    keys = "".join("/F%d 3 0 R " % i for i in range(n))
    one_page(d, b"BT " + b"".join(b"/F%d 12 Tf (a) Tj " % i for i in range(0, n, 7)) + b"ET",
             resources="<< /Font << %s >> >>" % keys)
    d.add(3, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding << /Differences [32 /a] >> >>")
    return d.build()


def many_font_selections(s):
    d = Doc()
    # Code 32 is not a space here, so every selection looks for one.
    one_page(d, b"BT " + b"/F1 9 Tf " * (4000000 * s) + b"(x) Tj ET")
    d.add(3, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding << /Differences [32 /a] >> >>")
    return d.build()


def huge_tj(s):
    d = Doc()
    one_page(d, b"BT /F1 9 Tf [" + b"(a)-1" * (3000000 * s) + b"] TJ ET")
    d.add(3, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>")
    return d.build()


def content_bomb(s):
    d = Doc()
    d.add(1, "<< /Type /Catalog /Pages 2 0 R >>")
    d.add(2, "<< /Type /Pages /Count 1 /Kids [4 0 R] >>")
    d.add(4, "<< /Type /Page /Parent 2 0 R /Resources << >> /Contents [%s] >>" % ("5 0 R " * (400 * s)))
    d.stream(5, b" " * (256 << 20))
    return d.build()


def tounicode_amplifier(s):
    d = Doc()
    cmap = (b"begincmap 1 begincodespacerange <00> <FF> endcodespacerange 1 beginbfchar <01> <"
            + b"0041" * 512 + b"> endbfchar endcmap")
    d.stream(6, cmap)
    one_page(d, b"BT /F1 9 Tf (" + b"\x01" * (20000000 * s) + b") Tj ET")
    d.add(3, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /ToUnicode 6 0 R >>")
    return d.build()


def long_font_name(s):
    d = Doc()
    one_page(d, b"BT /F1 9 Tf " + b"(a)Tj " * (200000 * s) + b"ET")
    d.add(3, "<< /Type /Font /Subtype /Type1 /BaseFont /" + "N" * (1 << 20) + " >>")
    return d.build()


def long_font_name_selected_often(s):
    d = Doc()
    one_page(d, b"BT " + b"/F1 9 Tf /F2 9 Tf " * (200000 * s) + b"(a) Tj ET",
             resources="<< /Font << /F1 3 0 R /F2 6 0 R >> >>")
    d.add(3, "<< /Type /Font /Subtype /Type1 /BaseFont /" + "N" * (1 << 16) + " >>")
    d.add(6, "<< /Type /Font /Subtype /Type1 /BaseFont /" + "M" * (1 << 16) + " >>")
    return d.build()


def many_fonts(s):
    d = Doc()
    n = 100000 * s
    keys = "".join("/F%d %d 0 R " % (i, 10 + i) for i in range(n))
    one_page(d, b"BT " + b"".join(b"/F%d 9 Tf (a) Tj " % i for i in range(n)) + b"ET",
             resources="<< /Font << %s >> >>" % keys)
    d.add(3, "null")
    for i in range(n):
        d.add(10 + i, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>")
    return d.build()


def fonts_sharing_a_bomb(s):
    # Every font's ToUnicode is one stream that inflates to 256 MiB.
    d = Doc()
    n = 4000 * s
    keys = "".join("/F%d %d 0 R " % (i, 10 + i) for i in range(n))
    one_page(d, b"BT " + b"".join(b"/F%d 9 Tf (a) Tj " % i for i in range(n)) + b"ET",
             resources="<< /Font << %s >> >>" % keys)
    d.add(3, "null")
    d.stream(6, b" " * (256 << 20))
    for i in range(n):
        d.add(10 + i, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /ToUnicode 6 0 R >>")
    return d.build()


def recovery_catalogs(s):
    # No cross-reference table and no catalog with pages: recovery looks at every catalog.
    out = bytearray(b"%PDF-1.7\n")
    for i in range(1, 400000 * s):
        out += b"%d 0 obj<</Type/Catalog>>endobj\n" % i
    out += b"trailer<</Root 1 0 R>>\n%%EOF\n"
    return bytes(out)


def recovery_trailer_strings(s):
    out = bytearray(b"%PDF-1.7\n1 0 obj<</Type/Catalog>>endobj\n")
    block = b"trailer<</A(" * 300 + b")" * 300 + b">>\n"
    out += block * (1000 * s) + b"%%EOF\n"
    return bytes(out)


def overlapping_object_stream(s):
    # Every other object of the stream claims the whole stream as its text.
    n = 20000 * s
    filler = b"[" + b"0 " * (1 << 20) + b"]"
    index = b" ".join(b"%d %d" % (100 + i, 0 if i % 2 == 0 else len(filler)) for i in range(n)) + b" "
    data = index + filler
    d = Doc()
    d.add(1, "<< /Type /Catalog /Pages 2 0 R >>")
    kids = " ".join("%d 0 R" % (100 + i) for i in range(n))
    d.add(2, "<< /Type /Pages /Count %d /Kids [%s 4 0 R] >>" % (n + 1, kids))
    d.add(4, "<< /Type /Page /Parent 2 0 R >>")
    d.stream(3, data, extra="/Type /ObjStm /N %d /First %d" % (n, len(index)))
    # A cross-reference stream that places the objects in the object stream.
    text = bytearray(b"%PDF-1.7\n")
    offsets = {}
    for num in sorted(d.objs):
        offsets[num] = len(text)
        text += b"%d 0 obj\n" % num + d.objs[num] + b"\nendobj\n"
    rows = bytearray()
    size = 100 + n + 1
    for num in range(size):
        if num in offsets:
            rows += bytes([1]) + offsets[num].to_bytes(4, "big") + bytes(4)
        elif 100 <= num < 100 + n:
            rows += bytes([2]) + (3).to_bytes(4, "big") + (num - 100).to_bytes(4, "big")
        else:
            rows += bytes(9)
    xref_at = len(text)
    xref_num = 100 + n
    rows[xref_num * 9:xref_num * 9 + 9] = bytes([1]) + xref_at.to_bytes(4, "big") + bytes(4)
    comp = zlib.compress(bytes(rows), 9)
    text += (b"%d 0 obj\n<< /Type /XRef /Size %d /W [1 4 4] /Root 1 0 R /Filter /FlateDecode /Length %d >>\n"
             b"stream\n" % (xref_num, size, len(comp))) + comp + b"\nendstream\nendobj\nstartxref\n%d\n%%%%EOF\n" % xref_at
    return bytes(text)


def deep_outline(s):
    d = Doc()
    n = 100000 * s
    one_page(d, b"BT ET")
    d.add(3, "null")
    d.add(1, "<< /Type /Catalog /Pages 2 0 R /Outlines 10 0 R >>")
    d.add(10, "<< /Type /Outlines /First 11 0 R /Count %d >>" % n)
    for i in range(n):
        num = 11 + i
        child = " /First %d 0 R" % (num + 1) if i + 1 < n else ""
        d.add(num, "<< /Title (t) /Parent %d 0 R%s /Dest [4 0 R /Fit] >>" % (num - 1, child))
    return d.build()


def outline_parent_cycle(s):
    d = Doc()
    n = 100000 * s
    one_page(d, b"BT ET")
    d.add(3, "null")
    d.add(1, "<< /Type /Catalog /Pages 2 0 R /Outlines 10 0 R >>")
    d.add(10, "<< /Type /Outlines /First 11 0 R >>")
    for i in range(n):
        num = 11 + i
        nxt = " /Next %d 0 R" % (num + 1) if i + 1 < n else ""
        parent = 11 + (i + 1) % n
        d.add(num, "<< /Title (t) /Parent %d 0 R%s >>" % (parent, nxt))
    return d.build()


def outline_to_last_page(s):
    d = Doc()
    n = 50000 * s
    pages = 20
    d.add(1, "<< /Type /Catalog /Pages 2 0 R /Outlines 10 0 R >>")
    d.add(2, "<< /Type /Pages /Count %d /Kids [%s] >>" % (n, " ".join("%d 0 R" % (pages + i) for i in range(n))))
    for i in range(n):
        d.add(pages + i, "<< /Type /Page /Parent 2 0 R >>")
    first = pages + n
    d.add(10, "<< /Type /Outlines /First %d 0 R >>" % first)
    last_page = pages + n - 1
    for i in range(n):
        num = first + i
        nxt = " /Next %d 0 R" % (num + 1) if i + 1 < n else ""
        d.add(num, "<< /Title (t) /Parent 10 0 R%s /Dest [%d 0 R /Fit] >>" % (nxt, last_page))
    return d.build()


def huge_xref_stream(s):
    # A few hundred kilobytes that declare tens of millions of compressed objects.
    n = 40000000 * s
    row = bytes([2, 0, 0, 0, 9, 0])
    comp = zlib.compress(row * n, 9)
    text = bytearray(b"%PDF-1.7\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n2 0 obj<</Type/Pages/Count 0/Kids[]>>endobj\n")
    at = len(text)
    text += (b"3 0 obj\n<< /Type /XRef /Size %d /W [1 4 1] /Root 1 0 R /Filter /FlateDecode /Length %d >>\nstream\n"
             % (n, len(comp))) + comp + b"\nendstream\nendobj\nstartxref\n%d\n%%%%EOF\n" % at
    return bytes(text)


def many_dictionary_keys_in_object(s):
    # One object with a million distinct keys, read when the page's resources are.
    d = Doc()
    n = 1000000 * s
    one_page(d, b"BT /F1 9 Tf (a) Tj ET", resources="7 0 R")
    d.add(7, "<< /Font << /F1 3 0 R >> " + "".join("/K%d 1 " % i for i in range(n)) + ">>")
    d.add(3, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>")
    return d.build()


def cmap_huge_ranges(s):
    d = Doc()
    ranges = b"".join(b"<%04X> <FFFF> <0041>\n" % i for i in range(0, 65536, 1))
    cmap = (b"begincmap 1 begincodespacerange <0000> <FFFF> endcodespacerange 65536 beginbfrange\n" + ranges
            + b"endbfrange endcmap")
    d.stream(6, cmap)
    d.add(7, "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /X /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> >>")
    d.add(3, "<< /Type /Font /Subtype /Type0 /BaseFont /X /Encoding /Identity-H /DescendantFonts [7 0 R] /ToUnicode 6 0 R >>")
    one_page(d, b"BT /F1 9 Tf <" + b"FFFF" * (2000000 * s) + b"> Tj ET")
    return d.build()


def simple_font_million_ranges(s):
    d = Doc()
    n = 1000000 * s
    ranges = b"".join(b"<%02X> <FF> <0041>\n" % (i % 256) for i in range(n))
    d.stream(6, b"begincmap 1 begincodespacerange <00> <FF> endcodespacerange %d beginbfrange\n" % n + ranges
             + b"endbfrange endcmap")
    d.add(3, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /ToUnicode 6 0 R >>")
    one_page(d, b"BT /F1 9 Tf (abc) Tj ET")
    return d.build()


def huge_text_far_apart(s):
    # Runs of enormous text, too far apart to merge: the cells cannot narrow the search.
    d = Doc()
    d.add(3, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>")
    one_page(d, b"BT /F1 3000 Tf " + b"0 50000 Td (a) Tj " * (80000 * s) + b"ET")
    return d.build()


def runs_in_gaps_of_a_baseline(s):
    # One wide block, then runs placed right to left in its gaps on its baseline.
    d = Doc()
    d.add(3, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>")
    runs = b"".join(b"1 0 0 1 %d 0 Tm (ab) Tj " % (1000000 - 10 * (i + 1)) for i in range(80000 * s))
    one_page(d, b"BT /F1 1 Tf 1 0 0 1 1000000 0 Tm (ab) Tj " + runs + b"ET")
    return d.build()


def blocks_on_one_line(s):
    # Many separate blocks on one line: the layout links each to the end of one long chain.
    d = Doc()
    d.add(3, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>")
    runs = b"".join(b"1 0 0 1 %d 700 Tm (ab) Tj " % (10 * i) for i in range(80000 * s))
    one_page(d, b"BT /F1 1 Tf " + runs + b"ET")
    return d.build()


def inline_flate_bombs(s):
    # Inline images whose Flate data inflates to 64 MiB each: finding where
    # each ends means inflating it, within a budget per page.
    d = Doc()
    d.add(3, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>")
    bomb = zlib.compress(b"\0" * (64 << 20), 9)
    image = b"BI /W 8192 /H 8192 /BPC 8 /CS /G /F /Fl ID " + bomb + b" EI "
    one_page(d, b"BT /F1 9 Tf 72 700 Td (before) Tj ET " + image * (120 * s) + b"BT /F1 9 Tf (after) Tj ET",
             flate=False)
    return d.build()


CASES = {f.__name__: f for f in [
    big_dictionary, many_font_selections, huge_tj, content_bomb, tounicode_amplifier, long_font_name,
    long_font_name_selected_often, many_fonts, fonts_sharing_a_bomb,
    recovery_catalogs, recovery_trailer_strings, overlapping_object_stream, deep_outline, outline_parent_cycle,
    outline_to_last_page, huge_xref_stream, many_dictionary_keys_in_object, cmap_huge_ranges,
    simple_font_million_ranges, huge_text_far_apart, runs_in_gaps_of_a_baseline, blocks_on_one_line,
    inline_flate_bombs]}


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("out")
    ap.add_argument("--scale", type=int, default=1)
    ap.add_argument("--only", nargs="*")
    a = ap.parse_args()
    os.makedirs(a.out, exist_ok=True)
    for name, make in CASES.items():
        if a.only and name not in a.only:
            continue
        data = make(a.scale)
        with open(os.path.join(a.out, name + ".pdf"), "wb") as f:
            f.write(data)
        print("%-32s %10d bytes" % (name, len(data)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
