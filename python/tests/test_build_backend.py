"""The package's build backend: it writes a wheel that pip installs, with neither setuptools nor
wheel importable (a pyenv Python often has no wheel package)."""

from __future__ import annotations

import base64
import hashlib
import os
import subprocess
import sys
import zipfile
from pathlib import Path

import pytest

from conftest import REPO, SAMPLE

BACKEND = REPO / "python" / "build_backend"


def test_the_simple_toml_reader_reads_pyproject_as_tomllib_does() -> None:
    tomllib = pytest.importorskip("tomllib")
    sys.path.insert(0, str(BACKEND))
    try:
        import pagelore_build
    finally:
        sys.path.remove(str(BACKEND))
    text = (REPO / "python" / "pyproject.toml").read_text(encoding="utf-8")
    assert pagelore_build._read_simple_toml(text) == tomllib.loads(text)


def test_a_wheel_without_setuptools_or_wheel(tmp_path: Path) -> None:
    # The module is built in python/build, where the package's install left it: this build is quick.
    script = (
        "import sys\n"
        "sys.modules['setuptools'] = sys.modules['wheel'] = None\n"  # an import of either fails
        f"sys.path.insert(0, {str(BACKEND)!r})\n"
        "import pagelore_build\n"
        f"print(pagelore_build.build_wheel({str(tmp_path)!r}))\n")
    built = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True, cwd=REPO / "python",
                           timeout=900)
    assert built.returncode == 0, built.stderr[-3000:]
    wheel = tmp_path / built.stdout.strip().splitlines()[-1]
    with zipfile.ZipFile(wheel) as z:
        names = set(z.namelist())
        info = next(n.split("/")[0] for n in names if n.endswith(".dist-info/RECORD"))
        assert {"pagelore/__init__.py", "pagelore/__main__.py", "pagelore/py.typed", f"{info}/METADATA",
                f"{info}/WHEEL"} <= names
        assert any(n.startswith("pagelore/_engine.") and n.endswith(".so") for n in names)
        tag = wheel.name[len("pagelore-0.1.0-"):-len(".whl")]
        assert f"Tag: {tag}\n" in z.read(f"{info}/WHEEL").decode()
        metadata = z.read(f"{info}/METADATA").decode()
        assert "Name: pagelore\n" in metadata and "Requires-Python: >=3.9\n" in metadata
        record = z.read(f"{info}/RECORD").decode().splitlines()
        assert {line.split(",")[0] for line in record} == names
        for line in record:
            name, digest, size = line.split(",")
            if name.endswith("RECORD"):
                continue
            data = z.read(name)
            assert digest == "sha256=" + base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode()
            assert int(size) == len(data)
        z.extractall(tmp_path / "site")
    env = dict(os.environ, PYTHONPATH=str(tmp_path / "site"))
    opened = subprocess.run([sys.executable, "-c", f"import pagelore; print(len(pagelore.open({str(SAMPLE)!r})))"],
                            capture_output=True, text=True, env=env, timeout=120)
    assert opened.stdout == "2\n", opened.stderr
