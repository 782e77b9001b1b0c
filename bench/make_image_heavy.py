#!/usr/bin/env python3
"""Writes an image-heavy PDF: every page one line of text over a large image.

    python3 bench/make_image_heavy.py [--pages 40] [--image-mb 5] OUT.pdf

Each page draws its own uncompressed RGB image (about --image-mb megabytes)
and then one line of Helvetica text, so the file weighs what its images weigh
while its text is a few hundred bytes. The default makes a file of about
200 MB; write it under build/, never into the repository.
"""
import argparse
import math
import os


def build(out, pages, image_mb):
    side = int(math.sqrt(image_mb * 1024 * 1024 / 3))
    row = bytes((x * 255 // max(side - 1, 1)) for x in range(side)) * 3
    offsets = {}
    with open(out, "wb") as f:

        def begin(num):
            offsets[num] = f.tell()
            f.write(b"%d 0 obj\n" % num)

        f.write(b"%PDF-1.4\n%\xe2\xe3\xcf\xd3\n")
        # 1 catalog, 2 page tree, 3 font; page i uses 4+3i (page), 5+3i (content), 6+3i (image).
        kids = b" ".join(b"%d 0 R" % (4 + 3 * i) for i in range(pages))
        begin(1)
        f.write(b"<< /Type /Catalog /Pages 2 0 R >>\nendobj\n")
        begin(2)
        f.write(b"<< /Type /Pages /Count %d /Kids [%s] >>\nendobj\n" % (pages, kids))
        begin(3)
        f.write(b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>\nendobj\n")
        for i in range(pages):
            page, content, image = 4 + 3 * i, 5 + 3 * i, 6 + 3 * i
            begin(page)
            f.write(
                b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents %d 0 R "
                b"/Resources << /Font << /F1 3 0 R >> /XObject << /Im1 %d 0 R >> >> >>\nendobj\n" % (content, image)
            )
            text = b"q 512 0 0 512 50 140 cm /Im1 Do Q BT /F1 12 Tf 72 700 Td (Page %d: a line of text over an image) Tj ET" % (i + 1)
            begin(content)
            f.write(b"<< /Length %d >>\nstream\n%s\nendstream\nendobj\n" % (len(text), text))
            begin(image)
            data_length = 3 * side * side
            f.write(
                b"<< /Type /XObject /Subtype /Image /Width %d /Height %d /ColorSpace /DeviceRGB "
                b"/BitsPerComponent 8 /Length %d >>\nstream\n" % (side, side, data_length)
            )
            for _ in range(side):
                f.write(row)
            f.write(b"\nendstream\nendobj\n")
        count = 4 + 3 * pages
        xref = f.tell()
        f.write(b"xref\n0 %d\n0000000000 65535 f \n" % count)
        for num in range(1, count):
            f.write(b"%010d 00000 n \n" % offsets[num])
        f.write(b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (count, xref))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("out")
    parser.add_argument("--pages", type=int, default=40)
    parser.add_argument("--image-mb", type=float, default=5.0)
    args = parser.parse_args()
    os.makedirs(os.path.dirname(os.path.abspath(args.out)), exist_ok=True)
    build(args.out, args.pages, args.image_mb)


if __name__ == "__main__":
    main()
