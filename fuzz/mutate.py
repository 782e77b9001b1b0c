#!/usr/bin/env python3
"""Makes mutated copies of PDF files, reproducibly from a seed.

Each output applies one to four mutations to one input: byte flips, byte
overwrites, truncations, splices with another input, chunk duplications and
deletions, edits of decimal numbers to edge values, and PDF keywords dropped
in at random places. The same seed, inputs and count give the same files.

Usage: mutate.py --seed N --count 10000 --out DIR PDF_OR_DIR...
"""
import argparse
import os
import random
import re
import sys

NUMBER = re.compile(rb"-?\d+(?:\.\d+)?")
EDGE_NUMBERS = [b"0", b"-1", b"1", b"-0", b"2147483647", b"2147483648", b"-2147483648", b"4294967296",
                b"9223372036854775807", b"99999999999999999999", b"1e308", b"0.0000000001", b"65535",
                b"65536", b"256", b"255", b"16777216", b"3.4e38", b".", b"-", b"1.2.3"]
TOKENS = [b"obj", b"endobj", b"stream", b"endstream", b"xref", b"trailer", b"startxref", b"%%EOF", b"<<", b">>",
          b"[", b"]", b"(", b")", b"<", b">", b"/", b" R ", b"null", b"/Length 0", b"/Length 999999999",
          b"/Filter /FlateDecode", b"/Filter /LZWDecode", b"/Filter [/ASCII85Decode /FlateDecode]",
          b"/DecodeParms << /Predictor 15 /Columns 99999 >>", b"/Kids [", b"/Parent 1 0 R", b"/Count 2147483647",
          b"/Type /Pages", b"/Type /Page", b"/Prev 0", b"/Encrypt", b"/Root 1 0 R", b"/Font", b"/ToUnicode",
          b"BT", b"ET", b"Tj", b"TJ", b"Tf", b"Td", b"Tm", b"T*", b"ID", b"EI", b"begincmap", b"beginbfrange",
          b"<0000> <FFFF> <0000>", b"usecmap", b"/First", b"/Next", b"/Dest", b"/Names", b"/ObjStm", b"/N 1000000"]


def inputs(paths):
    files = []
    for p in paths:
        if os.path.isdir(p):
            for root, _, names in os.walk(p):
                files += [os.path.join(root, n) for n in names if n.lower().endswith(".pdf")]
        else:
            files.append(p)
    return sorted(files)


def mutate_once(rng, data, other):
    n = len(data)
    kind = rng.randrange(9)
    if n == 0:
        return bytearray(rng.choice(TOKENS))
    if kind == 0:  # flip bits in a few bytes
        for _ in range(rng.randint(1, 16)):
            i = rng.randrange(n)
            data[i] ^= 1 << rng.randrange(8)
    elif kind == 1:  # overwrite a short run with random bytes
        i = rng.randrange(n)
        for k in range(i, min(n, i + rng.randint(1, 32))):
            data[k] = rng.randrange(256)
    elif kind == 2:  # truncate
        del data[rng.randrange(n):]
    elif kind == 3:  # splice: our head, the other's tail
        if other:
            data = data[:rng.randrange(n)] + other[rng.randrange(len(other)):]
    elif kind == 4:  # duplicate a chunk, sometimes many times
        i = rng.randrange(n)
        chunk = data[i:i + rng.randint(1, 4096)]
        at = rng.randrange(len(data) + 1)
        data[at:at] = chunk * (rng.randint(1, 64) if rng.random() < 0.2 else 1)
    elif kind == 5:  # delete a chunk
        i = rng.randrange(n)
        del data[i:i + rng.randint(1, 4096)]
    elif kind in (6, 7):  # edit numbers (the offsets, lengths, counts and sizes a reader trusts)
        found = [m.span() for m in NUMBER.finditer(bytes(data[: 1 << 22]))]
        for _ in range(rng.randint(1, 8) if found else 0):
            s, e = rng.choice(found)
            if rng.random() < 0.5:
                repl = rng.choice(EDGE_NUMBERS)
            else:
                v = int(float(data[s:e])) if data[s:e].strip(b"-.") else 0
                repl = str(v + rng.choice([-2, -1, 1, 2, 10, -10, 1000, v, -v])).encode()
            data[s:e] = repl
            break  # spans after the edit have moved
    else:  # drop in a keyword
        at = rng.randrange(n + 1)
        data[at:at] = rng.choice(TOKENS)
    return data


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--count", type=int, default=10000)
    ap.add_argument("--out", required=True)
    ap.add_argument("--max-size", type=int, default=4 << 20, help="inputs larger than this are skipped")
    ap.add_argument("paths", nargs="+")
    a = ap.parse_args()
    files = [f for f in inputs(a.paths) if os.path.getsize(f) <= a.max_size]
    if not files:
        print("no input files", file=sys.stderr)
        return 1
    blobs = [open(f, "rb").read() for f in files]
    rng = random.Random(a.seed)
    os.makedirs(a.out, exist_ok=True)
    width = len(str(a.count))
    for k in range(a.count):
        i = rng.randrange(len(blobs))
        data = bytearray(blobs[i])
        for _ in range(rng.randint(1, 4)):
            data = mutate_once(rng, data, blobs[rng.randrange(len(blobs))])
        name = "mut-%s-%0*d-%s" % (a.seed, width, k, os.path.basename(files[i]))
        with open(os.path.join(a.out, name), "wb") as f:
            f.write(data)
    print("wrote %d mutated files from %d inputs (seed %d) to %s" % (a.count, len(files), a.seed, a.out))
    return 0


if __name__ == "__main__":
    sys.exit(main())
