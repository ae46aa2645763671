# SPDX-License-Identifier: MIT
import shutil

import support


def pytest_sessionfinish(session, exitstatus):
    shutil.rmtree(support.FIXTURE_DIR, ignore_errors=True)
