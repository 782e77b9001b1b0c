"""python -m pagelore: the tool's commands from the package, with the tool's output and exit codes."""

from __future__ import annotations

import json
import os
import subprocess
import sys
from pathlib import Path
from typing import List, Optional

import pytest

from conftest import SAMPLE, cli_tool


def run(args: List[str], stdin: Optional[bytes] = None, env: Optional[dict] = None) -> subprocess.CompletedProcess:
    environment = {k: v for k, v in os.environ.items() if k != "PAGELORE_PASSWORD"}
    environment.update(env or {})
    return subprocess.run([sys.executable, "-m", "pagelore"] + args, input=stdin, capture_output=True,
                          env=environment, timeout=120)


def test_text_info_and_bookmarks_of_the_sample() -> None:
    text = run(["text", str(SAMPLE)])
    assert text.returncode == 0, text.stderr
    assert text.stdout.count(b"\f") == 2 and b"Pagelore sample\nThis page" in text.stdout
    info = run(["info", str(SAMPLE)]).stdout.decode()
    assert "Title:           Pagelore sample\n" in info and "Pages:           2\n" in info
    assert "Encrypted:       no\n" in info and "File size:       1970 bytes\n" in info
    marks = run(["bookmarks", str(SAMPLE)]).stdout.decode()
    assert marks.startswith("[Ovrix LeafBinder BookMark File]\nPage:01 Introduction\n")
    first = json.loads(run(["bookmarks", "--json", str(SAMPLE)]).stdout.splitlines()[0])
    assert first == {"level": 0, "title": "Introduction", "page": 1}


@pytest.mark.parametrize("args", [
    ["text", "SAMPLE"], ["text", "--mode", "3", "-f", "2", "SAMPLE"], ["text", "--plain", "--exact", "SAMPLE"],
    ["text", "--layout", "-l", "9999", "--nopgbrk", "SAMPLE"], ["text", "--records", "--eol", "dos", "SAMPLE"],
    ["info", "SAMPLE"], ["info", "-f", "1", "-l", "2", "--raw-dates", "SAMPLE"], ["info", "--json", "SAMPLE"],
    ["bookmarks", "SAMPLE"], ["bookmarks", "--json", "SAMPLE"],
], ids=lambda a: " ".join(a))
def test_the_same_output_as_the_tool(args: List[str]) -> None:
    tool = cli_tool()
    if tool is None:
        pytest.skip("no pagelore tool built to compare with (build/release, or PAGELORE_CLI)")
    args = [str(SAMPLE) if a == "SAMPLE" else a for a in args]
    ours = run(args)
    theirs = subprocess.run([str(tool)] + args, capture_output=True)
    assert (ours.returncode, ours.stdout) == (theirs.returncode, theirs.stdout)


def test_standard_input_an_output_file_and_passwords(tmp_path: Path, encrypted_pdf: Path) -> None:
    out = tmp_path / "out.txt"
    assert run(["text", "-", str(out)], stdin=SAMPLE.read_bytes()).returncode == 0
    assert out.read_bytes() == run(["text", str(SAMPLE)]).stdout
    assert b"File size:       1970 bytes" in run(["info", "-"], stdin=SAMPLE.read_bytes()).stdout
    assert b"Secret text" in run(["text", "--password", "user", str(encrypted_pdf)]).stdout
    assert b"Secret text" in run(["text", str(encrypted_pdf)], env={"PAGELORE_PASSWORD": "owner"}).stdout


@pytest.mark.parametrize("args,status,message", [
    (["text", "MISSING"], 1, "missing.pdf: No such file"),
    (["text", "ENCRYPTED"], 1, "needs a password"),
    (["text", "--password", "nope", "ENCRYPTED"], 1, "the password is wrong"),
    (["text", "-"], 1, "standard input: not a PDF file"),
    (["text", "-f", "3", "SAMPLE"], 2, "first page 3 is after the last page of the document (it has 2 pages)"),
    (["text", "-f", "2", "-l", "1", "SAMPLE"], 2, "first page 2 is after the last page asked for (1)"),
    (["text", "--mode", "9", "SAMPLE"], 2, "invalid choice"),
    (["text", "--raw", "--plain", "SAMPLE"], 2, "not allowed with"),
    (["frobnicate", "SAMPLE"], 2, "invalid choice"),
    ([], 2, "no command given"),
], ids=lambda v: " ".join(v) if isinstance(v, list) else None)
def test_failures_exit_as_the_tool_does(tmp_path: Path, encrypted_pdf: Path, args: List[str], status: int,
                                        message: str) -> None:
    names = {"SAMPLE": str(SAMPLE), "MISSING": str(tmp_path / "missing.pdf"), "ENCRYPTED": str(encrypted_pdf)}
    r = run([names.get(a, a) for a in args], stdin=b"not a PDF")
    assert r.returncode == status, r.stderr
    assert message in r.stderr.decode(), r.stderr
    assert r.stdout == b""


def test_the_input_survives_and_damage_is_told(tmp_path: Path) -> None:
    pdf = tmp_path / "in.pdf"
    pdf.write_bytes(SAMPLE.read_bytes())
    link = tmp_path / "link.pdf"
    link.symlink_to(pdf)
    for out in (pdf, link):
        r = run(["text", str(pdf), str(out)])
        assert r.returncode == 2 and b"is the input file" in r.stderr
    assert pdf.read_bytes() == SAMPLE.read_bytes()
    out = tmp_path / "out.txt"
    out.write_text("old")
    out.chmod(0o640)
    assert run(["text", str(pdf), str(out)]).returncode == 0
    assert out.read_bytes() == run(["text", str(SAMPLE)]).stdout and (out.stat().st_mode & 0o777) == 0o640
    assert [p.name for p in tmp_path.iterdir() if ".pagelore-" in p.name] == []
    # Cut before its cross-reference table: the load rebuilds it and says so, as the tool does.
    damaged = tmp_path / "damaged.pdf"
    data = SAMPLE.read_bytes()
    damaged.write_bytes(data[:data.rindex(b"xref")])
    text = run(["text", str(damaged)])
    assert text.returncode == 0 and b"Pagelore sample" in text.stdout
    assert b"warning: the file is damaged; rebuilt cross-reference table" in text.stderr
    tool = cli_tool()
    for args in (["info", str(damaged)], ["info", "--json", str(damaged)], ["text", str(damaged)]):
        ours = run(args)
        assert b"Repaired" in ours.stdout or b'"repaired":true' in ours.stdout or args[0] == "text"
        if tool is not None:
            theirs = subprocess.run([str(tool)] + args, capture_output=True)
            assert (ours.returncode, ours.stdout, ours.stderr) == (theirs.returncode, theirs.stdout, theirs.stderr)
