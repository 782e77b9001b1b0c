#!/usr/bin/env python3
"""Writes what the tool prints for every shared PDF, for before/after diffs.

    python3 scripts/snapshot_outputs.py --tool build/release/pagelore OUTDIR
    diff -r BEFORE AFTER

One file per PDF and request: text in each mode (all pages, LF line ends),
the information and the bookmark listing. --exact asks the text with --exact
(the library's text unchanged in the reading modes 0, 1, 7 and 8), to compare
with a tool from before the search form. Passwords come from the corpus
manifest (and the one external file that needs one).
"""
import argparse
import concurrent.futures
import csv
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
SHARED = os.path.normpath(os.path.join(HERE, "..", "..", "shared"))
EXTRA_PASSWORDS = {"libreoffice-writer-password.pdf": "openpassword"}


def shared_files(root):
    files = []
    for sub in ("corpus", "external"):
        for dirpath, _, names in os.walk(os.path.join(root, sub)):
            files += [os.path.join(dirpath, n) for n in names if n.endswith(".pdf")]
    return sorted(files)


def passwords(root):
    table = dict(EXTRA_PASSWORDS)
    manifest = os.path.join(root, "corpus", "MANIFEST.tsv")
    if os.path.exists(manifest):
        with open(manifest, newline="", encoding="utf-8") as f:
            for row in csv.DictReader(f, delimiter="\t"):
                if row.get("user_password"):
                    table[os.path.basename(row["file"])] = row["user_password"]
    return table


def run(tool, args, password, timeout):
    env = dict(os.environ)
    env.pop("PAGELORE_PASSWORD", None)
    if password:
        env["PAGELORE_PASSWORD"] = password
    try:
        p = subprocess.run([tool] + args, capture_output=True, env=env, timeout=timeout)
        return p.stdout + b"\n[exit %d]\n" % p.returncode
    except subprocess.TimeoutExpired:
        return b"[timeout]\n"


def snapshot(tool, pdf, root, out, modes, pw, timeout, text_args=()):
    rel = os.path.relpath(pdf, root).replace(os.sep, "__")
    jobs = [("mode%d" % m, ["text", "--mode", str(m), "--lf"] + list(text_args) + [pdf, "-"]) for m in modes]
    jobs += [("info", ["info", pdf]), ("bookmarks", ["bookmarks", "--lf", pdf])]
    for name, args in jobs:
        with open(os.path.join(out, "%s.%s.txt" % (rel, name)), "wb") as f:
            f.write(run(tool, args, pw, timeout))
    return rel


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("out")
    ap.add_argument("--tool", default=os.path.join(HERE, "..", "build", "release", "pagelore"))
    ap.add_argument("--shared", default=SHARED)
    ap.add_argument("--modes", default="0,1,2,3,4,5,6,7,8")
    ap.add_argument("--timeout", type=float, default=120)
    ap.add_argument("--exact", action="store_true",
                    help="text requests with --exact: the library's text unchanged in modes 0, 1, 7 and 8")
    ap.add_argument("files", nargs="*", help="PDF files (default: every shared file)")
    a = ap.parse_args()
    files = a.files or shared_files(a.shared)
    if not files:
        sys.exit("no PDF files found under %s" % a.shared)
    os.makedirs(a.out, exist_ok=True)
    modes = [int(m) for m in a.modes.split(",") if m != ""]
    pw = passwords(a.shared)
    with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as ex:
        futures = [ex.submit(snapshot, os.path.abspath(a.tool), f, a.shared, a.out, modes,
                             pw.get(os.path.basename(f)), a.timeout, ["--exact"] if a.exact else [])
                   for f in files]
        for fut in futures:
            fut.result()
    print("%d files x %d requests -> %s" % (len(files), len(modes) + 2, a.out))


if __name__ == "__main__":
    main()
