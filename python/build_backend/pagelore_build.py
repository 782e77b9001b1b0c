"""The build backend of the pagelore package (PEP 517).

It builds the extension module pagelore._engine through the project's CMake
(from the Pagelore checkout above python/, or the folder named by
PAGELORE_SOURCE_DIR) and writes the wheel itself, so it needs neither
setuptools nor wheel: `pip install ./python` works offline with whatever
Python runs it (Debian's, a virtual environment's, or a pyenv Python that
has no wheel package), given CMake, a C++ compiler, that Python's headers
and pybind11's CMake files (Debian's python3-pybind11 or pybind11-dev).
"""

from __future__ import annotations

import base64
import hashlib
import io
import os
import re
import shutil
import subprocess
import sys
import sysconfig
import tarfile
import zipfile
from pathlib import Path
from typing import Dict, List, Optional, Tuple

HERE = Path(__file__).resolve().parent.parent  # python/


# ---------------------------------------------------------------------------
# The project's metadata, from pyproject.toml.

def _read_toml(path: Path) -> Dict[str, dict]:
    try:
        import tomllib  # Python 3.11 on
    except ImportError:
        try:
            import tomli as tomllib  # type: ignore[no-redef]
        except ImportError:
            return _read_simple_toml(path.read_text(encoding="utf-8"))
    with open(path, "rb") as f:
        return tomllib.load(f)


def _read_simple_toml(text: str) -> Dict[str, dict]:
    """The plain subset of TOML that pyproject.toml uses, for a Python without tomllib: tables,
    quoted strings, arrays of them (over several lines) and inline tables of strings."""
    data: Dict[str, dict] = {}
    table: dict = data
    value = r'"(?:[^"\\]|\\.)*"'
    pending = ""
    for raw in text.splitlines():
        line = pending + raw.split(" #")[0].strip() if pending else raw.strip()
        if not line or line.startswith("#"):
            continue
        if line.count("[") > line.count("]"):  # an array that goes on
            pending = line + " "
            continue
        pending = ""
        header = re.fullmatch(r"\[([\w.\-]+)\]", line)
        if header:
            table = data
            for part in header.group(1).split("."):
                table = table.setdefault(part.strip('"'), {})
            continue
        key, _, rest = line.partition("=")
        key, rest = key.strip().strip('"'), rest.strip()
        if rest.startswith("["):
            table[key] = [s[1:-1] for s in re.findall(value, rest)]
        elif rest.startswith("{"):
            table[key] = {k.strip(): v[1:-1] for k, v in re.findall(r"([\w\-]+)\s*=\s*(" + value + ")", rest)}
        elif rest.startswith('"'):
            table[key] = rest[1:-1]
    return data


def _project() -> dict:
    return _read_toml(HERE / "pyproject.toml")["project"]


def _dist_name(project: dict) -> str:
    return re.sub(r"[-_.]+", "_", project["name"]).lower()


def _metadata_text(project: dict) -> str:
    lines = ["Metadata-Version: 2.1", f"Name: {project['name']}", f"Version: {project['version']}"]
    if "description" in project:
        lines.append(f"Summary: {project['description']}")
    licence = project.get("license")
    if isinstance(licence, dict) and "text" in licence:
        lines.append(f"License: {licence['text']}")
    if "requires-python" in project:
        lines.append(f"Requires-Python: {project['requires-python']}")
    lines += [f"Classifier: {c}" for c in project.get("classifiers", [])]
    lines += [f"Requires-Dist: {r}" for r in project.get("dependencies", [])]
    for extra, requirements in project.get("optional-dependencies", {}).items():
        lines.append(f"Provides-Extra: {extra}")
        lines += [f'Requires-Dist: {r}; extra == "{extra}"' for r in requirements]
    readme = project.get("readme")
    body = ""
    if isinstance(readme, str) and (HERE / readme).is_file():
        lines.append("Description-Content-Type: text/markdown")
        body = "\n" + (HERE / readme).read_text(encoding="utf-8")
    return "\n".join(lines) + "\n" + body


# ---------------------------------------------------------------------------
# The wheel: its tag, the extension module, the archive.

def _tag() -> str:
    """cp311-cp311-linux_x86_64 and the like: the wheel holds a module built for this very Python."""
    version = f"{sys.version_info[0]}{sys.version_info[1]}"
    soabi = sysconfig.get_config_var("SOABI") or ""
    if sys.implementation.name == "cpython":
        interpreter = "cp" + version
        parts = soabi.split("-")
        abi = "cp" + parts[1] if len(parts) > 1 and parts[0] == "cpython" else interpreter
    else:
        interpreter = sys.implementation.name[:2] + version
        abi = re.sub(r"[^\w]", "_", soabi) or "none"
    platform = re.sub(r"[^\w]", "_", sysconfig.get_platform())
    return f"{interpreter}-{abi}-{platform}"


def _source_dir() -> Path:
    root = Path(os.environ.get("PAGELORE_SOURCE_DIR") or HERE.parent).resolve()
    if not (root / "src" / "engine" / "engine.h").is_file():
        raise SystemExit(f"pagelore: no engine sources in {root}; build from a Pagelore checkout "
                         "(pip install ./python) or set PAGELORE_SOURCE_DIR")
    return root


def _build_module() -> Path:
    """Builds pagelore._engine for the running Python; the path of the module."""
    # One build folder per interpreter, kept for the next install.
    interpreter = hashlib.sha256(sys.executable.encode()).hexdigest()[:8]
    build = HERE / "build" / f"cmake-{_tag()}-{interpreter}"
    out = build / "module"
    jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL") or os.environ.get("PAGELORE_JOBS") or str(os.cpu_count() or 2)
    configure = ["cmake", "-S", str(_source_dir()), "-B", str(build), "-DCMAKE_BUILD_TYPE=Release",
                 "-DPAGELORE_BUILD_PYTHON=ON", "-DPAGELORE_BUILD_TESTS=OFF", f"-DPython_EXECUTABLE={sys.executable}",
                 f"-DPAGELORE_PYTHON_OUTPUT_DIR={out}"]
    try:  # the pybind11 module names its CMake files; without it CMake looks in the system's folders
        import pybind11
        configure.append(f"-Dpybind11_DIR={pybind11.get_cmake_dir()}")
    except ImportError:
        pass
    if shutil.which("cmake") is None:
        raise SystemExit("pagelore: the build needs cmake (Debian's cmake)")
    subprocess.run(configure, check=True, stdout=sys.stderr)
    subprocess.run(["cmake", "--build", str(build), "--target", "pagelore_python_engine", "-j", jobs], check=True,
                   stdout=sys.stderr)
    suffix = sysconfig.get_config_var("EXT_SUFFIX") or ".so"
    built = [p for p in out.iterdir() if p.name.startswith("_engine.")]
    wanted = [p for p in built if p.name == "_engine" + suffix]
    if len(wanted) != 1 and len(built) != 1:
        raise SystemExit(f"pagelore: expected one built module in {out}, found {[p.name for p in built]}")
    return (wanted or built)[0]


def _package_files() -> List[Tuple[str, Path]]:
    package = HERE / "pagelore"
    files = sorted(p for p in package.iterdir()
                   if p.is_file() and (p.suffix in (".py", ".pyi") or p.name == "py.typed"))
    return [(f"pagelore/{p.name}", p) for p in files]


def _record_line(name: str, data: bytes) -> str:
    digest = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode()
    return f"{name},sha256={digest},{len(data)}"


def _dist_info(project: dict, tag: str) -> Dict[str, bytes]:
    wheel = f"Wheel-Version: 1.0\nGenerator: pagelore_build\nRoot-Is-Purelib: false\nTag: {tag}\n"
    return {"METADATA": _metadata_text(project).encode("utf-8"), "WHEEL": wheel.encode(),
            "top_level.txt": b"pagelore\n"}


# ---------------------------------------------------------------------------
# The hooks.

def get_requires_for_build_wheel(config_settings: Optional[dict] = None) -> List[str]:
    return []


def get_requires_for_build_sdist(config_settings: Optional[dict] = None) -> List[str]:
    return []


def prepare_metadata_for_build_wheel(metadata_directory: str, config_settings: Optional[dict] = None) -> str:
    project = _project()
    info = f"{_dist_name(project)}-{project['version']}.dist-info"
    target = Path(metadata_directory) / info
    target.mkdir(parents=True, exist_ok=True)
    for name, data in _dist_info(project, _tag()).items():
        (target / name).write_bytes(data)
    return info


def build_wheel(wheel_directory: str, config_settings: Optional[dict] = None,
                metadata_directory: Optional[str] = None) -> str:
    project = _project()
    tag = _tag()
    module = _build_module()
    name = f"{_dist_name(project)}-{project['version']}"
    wheel_name = f"{name}-{tag}.whl"
    entries = [(arc, path.read_bytes()) for arc, path in _package_files()]
    entries.append((f"pagelore/{module.name}", module.read_bytes()))
    info = f"{name}.dist-info"
    entries += [(f"{info}/{n}", data) for n, data in _dist_info(project, tag).items()]
    record = [_record_line(arc, data) for arc, data in entries] + [f"{info}/RECORD,,"]
    entries.append((f"{info}/RECORD", ("\n".join(record) + "\n").encode()))
    Path(wheel_directory).mkdir(parents=True, exist_ok=True)
    with zipfile.ZipFile(Path(wheel_directory) / wheel_name, "w", zipfile.ZIP_DEFLATED) as z:
        for arc, data in entries:
            item = zipfile.ZipInfo(arc, date_time=(1980, 1, 1, 0, 0, 0))
            item.external_attr = (0o755 if arc.endswith((".so", ".pyd")) else 0o644) << 16
            item.compress_type = zipfile.ZIP_DEFLATED
            z.writestr(item, data)
    return wheel_name


def build_sdist(sdist_directory: str, config_settings: Optional[dict] = None) -> str:
    """The package folder alone: building from it needs the engine sources (PAGELORE_SOURCE_DIR)."""
    project = _project()
    name = f"{_dist_name(project)}-{project['version']}"
    Path(sdist_directory).mkdir(parents=True, exist_ok=True)
    skip = {"build", "dist", "__pycache__"}
    with tarfile.open(Path(sdist_directory) / f"{name}.tar.gz", "w:gz") as t:
        for path in sorted(HERE.rglob("*")):
            relative = path.relative_to(HERE)
            if path.is_file() and not set(relative.parts) & skip and not any(
                    part.endswith(".egg-info") for part in relative.parts):
                t.add(path, f"{name}/{relative.as_posix()}")
        info = tarfile.TarInfo(f"{name}/PKG-INFO")
        data = _metadata_text(project).encode("utf-8")
        info.size = len(data)
        t.addfile(info, io.BytesIO(data))
    return f"{name}.tar.gz"
