"""Malformed calls must never crash the interpreter."""

import os
import subprocess
import sys

import pytest

SCRIPT = os.path.join(os.path.dirname(__file__), "malformed_calls.py")


@pytest.mark.parametrize("seed", [1, 2, 3])
def test_malformed_calls_raise_and_never_crash(seed):
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(sys.path))  # finds this varnel
    result = subprocess.run([sys.executable, SCRIPT, str(seed), "4000"], capture_output=True,
                            text=True, timeout=300, env=env)
    assert result.returncode == 0, result.stdout + result.stderr
    assert result.stdout == "4000 calls\n"
