#!/usr/bin/env python3
"""Fills the seed folders of the fuzz targets from real PDF files.

document/: the files themselves (up to --max-size bytes each).
objects/:  single "n g obj ... endobj" texts cut from the files.
fonts/:    decoded streams that are CMaps or font programs.
inflate/:  stream data that zlib can start on (up to 64 KiB each).

Usage: seed_corpus.py OUT_DIR PDF_OR_DIR...   (standard library only)
"""
import argparse
import hashlib
import os
import re
import sys
import zlib

OBJ = re.compile(rb"\d+\s+\d+\s+obj\b.*?endobj", re.S)
STREAM = re.compile(rb"stream\r?\n(.*?)endstream", re.S)


def pdf_files(paths):
    for p in paths:
        if os.path.isdir(p):
            for root, _, names in os.walk(p):
                for n in sorted(names):
                    if n.lower().endswith(".pdf"):
                        yield os.path.join(root, n)
        elif p.lower().endswith(".pdf"):
            yield p


def put(folder, data, suffix):
    os.makedirs(folder, exist_ok=True)
    name = hashlib.sha1(data).hexdigest()[:16] + suffix
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def is_font_data(data):
    head = data[:64]
    return (b"begincmap" in data[:4096] or head.startswith(b"%!") or b"eexec" in data[:65536]
            or head.startswith(b"\x00\x01\x00\x00") or head.startswith(b"OTTO") or head.startswith(b"true")
            or (len(head) > 4 and head[0] == 1 and head[1] == 0 and head[2] >= 4))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("out")
    ap.add_argument("inputs", nargs="+")
    ap.add_argument("--max-size", type=int, default=1 << 20)
    ap.add_argument("--max-objects", type=int, default=40, help="objects taken per file")
    a = ap.parse_args()
    counts = {"document": 0, "objects": 0, "fonts": 0, "inflate": 0}
    for path in pdf_files(a.inputs):
        with open(path, "rb") as f:
            data = f.read()
        if len(data) <= a.max_size:
            put(os.path.join(a.out, "document"), data, ".pdf")
            counts["document"] += 1
        taken = 0
        for m in OBJ.finditer(data):
            body = m.group(0)
            if len(body) > 8192:
                continue
            put(os.path.join(a.out, "objects"), body, ".txt")
            counts["objects"] += 1
            taken += 1
            if taken >= a.max_objects:
                break
        for m in STREAM.finditer(data):
            raw = m.group(1)
            try:
                decoded = zlib.decompress(raw)
                if len(raw) <= 1 << 16 and counts["inflate"] < 2000:
                    put(os.path.join(a.out, "inflate"), raw, ".bin")
                    counts["inflate"] += 1
            except zlib.error:
                decoded = raw
            if 0 < len(decoded) <= 1 << 18 and is_font_data(decoded):
                put(os.path.join(a.out, "fonts"), decoded, ".bin")
                counts["fonts"] += 1
    print("seeds: %(document)d documents, %(objects)d objects, %(fonts)d font and CMap streams, "
          "%(inflate)d Flate streams" % counts)


if __name__ == "__main__":
    sys.exit(main())
