#!/usr/bin/env python3
"""Writes a PDF of many short pages: every page a few lines of text of its own.

    python3 bench/make_many_pages.py [--pages 50000] [--fanout 0] OUT.pdf

Every page is an object of its own with its own media box, resources and
Flate-compressed content stream (five lines of Helvetica naming the page),
as most writers make them; the pages share one font. --fanout 0 hangs every
page from one /Pages node; --fanout N builds a balanced tree of /Pages nodes
of at most N kids each, so that reaching one page walks a few short /Kids
arrays. A classic cross-reference table ends the file. 50,000 pages weigh
about 19 MB; write them under build/, never into the repository.
"""
import argparse
import os
import zlib

LINES = 5


def page_content(number):
    parts = [b"BT /F1 11 Tf 14 TL 72 720 Td"]
    for line in range(1, LINES + 1):
        parts.append(b"(Page %d, line %d: a few words of text on a page of many.) '" % (number, line))
    parts.append(b"ET")
    return zlib.compress(b"\n".join(parts), 6)


def build(out, pages, fanout):
    # Objects: 1 catalog, 2 font, then per page its page and content objects, then the /Pages nodes.
    first_page = 3
    page_obj = [first_page + 2 * i for i in range(pages)]
    nodes = []  # (number, kids, count); the root is the last one made
    next_num = first_page + 2 * pages
    if fanout <= 1:
        level = [(n, 1) for n in page_obj]
        nodes.append((next_num, level))
        next_num += 1
    else:
        level = [(n, 1) for n in page_obj]
        while True:
            grouped = []
            for at in range(0, len(level), fanout):
                kids = level[at:at + fanout]
                nodes.append((next_num, kids))
                grouped.append((next_num, sum(c for _, c in kids)))
                next_num += 1
            level = grouped
            if len(level) == 1:
                break
    root = nodes[-1][0]
    parent = {}
    for num, kids in nodes:
        for kid, _ in kids:
            parent[kid] = num
    offsets = {}
    with open(out, "wb") as f:
        def obj(num, body):
            offsets[num] = f.tell()
            f.write(b"%d 0 obj\n" % num + body + b"\nendobj\n")

        f.write(b"%PDF-1.4\n%\xe2\xe3\xcf\xd3\n")
        obj(1, b"<< /Type /Catalog /Pages %d 0 R >>" % root)
        obj(2, b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>")
        for i, num in enumerate(page_obj):
            obj(num, b"<< /Type /Page /Parent %d 0 R /MediaBox [0 0 612 792] /Contents %d 0 R "
                     b"/Resources << /Font << /F1 2 0 R >> >> >>" % (parent[num], num + 1))
            content = page_content(i + 1)
            obj(num + 1, b"<< /Length %d /Filter /FlateDecode >>\nstream\n" % len(content) + content +
                b"\nendstream")
        for num, kids in nodes:
            up = b" /Parent %d 0 R" % parent[num] if num in parent else b""
            refs = b" ".join(b"%d 0 R" % k for k, _ in kids)
            obj(num, b"<< /Type /Pages%s /Count %d /Kids [%s] >>" % (up, sum(c for _, c in kids), refs))
        size = next_num
        xref = f.tell()
        f.write(b"xref\n0 %d\n0000000000 65535 f \n" % size)
        for num in range(1, size):
            f.write(b"%010d 00000 n \n" % offsets[num])
        f.write(b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (size, xref))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("out")
    parser.add_argument("--pages", type=int, default=50000)
    parser.add_argument("--fanout", type=int, default=0, help="kids per /Pages node; 0 for one flat node")
    args = parser.parse_args()
    os.makedirs(os.path.dirname(os.path.abspath(args.out)), exist_ok=True)
    build(args.out, args.pages, args.fanout)


if __name__ == "__main__":
    main()
