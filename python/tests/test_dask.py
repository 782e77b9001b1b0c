"""The cluster recipe of the README (dask_recipe.py): a dask.bag over file
paths mapped with pagelore.extract_file on a LocalCluster of two worker
processes, run as a script with a time limit so that a cluster that cannot
start fails the test instead of hanging it."""

from __future__ import annotations

import json
import os
import subprocess
import sys
from pathlib import Path

import pytest

import pagelore
from conftest import HERE, SAMPLE

pytest.importorskip("dask.bag", reason="dask is not installed (Debian: python3-dask)")
pytest.importorskip("distributed", reason="dask.distributed is not installed (Debian: python3-distributed)")


def test_bag_of_paths_on_two_workers(tmp_path: Path, rich_pdf: Path) -> None:
    broken = tmp_path / "broken.pdf"
    broken.write_bytes(b"%PDF-1.7\nnot really\n")
    paths = [str(rich_pdf), str(SAMPLE), str(broken), str(tmp_path / "missing.pdf")]
    # The workers import the same pagelore as this process.
    env = dict(os.environ, PYTHONPATH=os.pathsep.join([str(Path(pagelore.__file__).parent.parent)] +
                                                      os.environ.get("PYTHONPATH", "").split(os.pathsep)))
    run = subprocess.run([sys.executable, str(HERE / "dask_recipe.py"), *paths], capture_output=True, text=True,
                         env=env, cwd=tmp_path, timeout=300)
    assert run.returncode == 0, run.stderr[-3000:]
    lines = [json.loads(line) for line in run.stdout.splitlines()]
    assert lines[0] == {"workers": 2}
    expected = [[r.path, r.page, r.text, r.error] for p in paths for r in pagelore.extract_file(p, "plain")]
    assert lines[1:] == expected
    assert [Path(r[0]).name for r in lines[1:] if r[3]] == ["broken.pdf", "missing.pdf"]
