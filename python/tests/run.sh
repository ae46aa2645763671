#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the module from python/ into BUILD/python-venv with pip, offline
# (the environment sees the system's numpy, Pillow and pybind11), then runs
# its tests with that Python against BUILD's flictool and fixture programs.
#   python/tests/run.sh BUILD [PYTHON]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)
python=${2:-/usr/bin/python3}
venv=$build/python-venv
[ -x "$venv/bin/python" ] || "$python" -m venv --system-site-packages "$venv"
# The build's warnings are errors where make test asks for it.
if [ "${KAVREL_WERROR:-OFF}" = ON ]; then export CFLAGS="${CFLAGS:-} -Werror"; fi
"$venv/bin/pip" install --quiet --no-build-isolation --no-index --no-deps --force-reinstall "$here/.."
export KAVREL_BUILD=$build
cd "$build"
exec "$venv/bin/python" -m pytest -q -p no:cacheprovider "$here"
