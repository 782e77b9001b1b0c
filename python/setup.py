"""Builds pagelore._engine through the project's CMake.

The package lives in python/ of a Pagelore checkout and compiles the engine
from the checkout's sources (the folder above this one, or the folder named
by PAGELORE_SOURCE_DIR). Offline, with the Debian packages python3-pip,
python3-setuptools and python3-pybind11:

    pip install ./python --no-build-isolation
"""

import os
import shutil
import subprocess
import sys
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

HERE = Path(__file__).resolve().parent


def source_dir() -> Path:
    root = Path(os.environ.get("PAGELORE_SOURCE_DIR") or HERE.parent).resolve()
    if not (root / "src" / "engine" / "engine.h").is_file():
        sys.exit(f"pagelore: no engine sources in {root}; build from a Pagelore checkout "
                 "(pip install ./python) or set PAGELORE_SOURCE_DIR")
    return root


class CMakeExtension(Extension):
    def __init__(self, name: str) -> None:
        super().__init__(name, sources=[])


class CMakeBuild(build_ext):
    def build_extension(self, ext: Extension) -> None:
        import pybind11

        target = Path(self.get_ext_fullpath(ext.name)).resolve()
        build = Path(self.build_temp).resolve() / "cmake"
        out = build / "module"
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL") or os.environ.get("PAGELORE_JOBS") or str(os.cpu_count() or 2)
        subprocess.run([
            "cmake", "-S", str(source_dir()), "-B", str(build),
            "-DCMAKE_BUILD_TYPE=Release",
            "-DPAGELORE_BUILD_PYTHON=ON",
            "-DPAGELORE_BUILD_TESTS=OFF",
            f"-DPython_EXECUTABLE={sys.executable}",
            f"-Dpybind11_DIR={pybind11.get_cmake_dir()}",
            f"-DPAGELORE_PYTHON_OUTPUT_DIR={out}",
        ], check=True)
        subprocess.run(["cmake", "--build", str(build), "--target", "pagelore_python_engine", "-j", jobs], check=True)
        built = [p for p in out.iterdir() if p.name.startswith("_engine.")]
        if len(built) != 1:
            sys.exit(f"pagelore: expected one built module in {out}, found {built}")
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(built[0], target)


setup(ext_modules=[CMakeExtension("pagelore._engine")], cmdclass={"build_ext": CMakeBuild})
