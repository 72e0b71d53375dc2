"""The complete example that the module's docstring points to."""

import os
import subprocess
import sys

EXAMPLE = os.path.join(os.path.dirname(__file__), os.pardir, os.pardir, "varnel", "varnel_test.py")


def run(*args, block_matplotlib=False):
    code = "import runpy, sys\n"
    if block_matplotlib:
        code += "sys.modules['matplotlib'] = None\n"
    code += f"sys.argv = {[EXAMPLE, *args]!r}\nrunpy.run_path(sys.argv[0], run_name='__main__')\n"
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(sys.path))
    return subprocess.run([sys.executable, "-c", code], capture_output=True, text=True,
                          timeout=300, env=env)


def test_prints_moments_beside_the_theory():
    result = run("--seed", "7", "-n", "50000")
    assert result.returncode == 0, result.stderr
    lines = result.stdout.splitlines()
    assert lines[0] == "seed 7, 50000 values in each series"
    assert lines[1].split() == ["series", "mean", "theory", "variance", "theory"]
    rows = {line[:20].strip(): [float(v) for v in line[20:].split()] for line in lines[2:]}
    assert list(rows) == ["uniform on [0,1]", "normal x", "normal y", "poisson, mean 3.5",
                          "poisson, mean 40"]
    for mean, mean_theory, var, var_theory in rows.values():
        assert abs(mean - mean_theory) < 0.05 * max(1.0, mean_theory)
        assert abs(var - var_theory) < 0.05 * var_theory


def test_plots_the_histograms(tmp_path):
    png = tmp_path / "hist.png"
    result = run("--seed", "7", "-n", "20000", "--plot", str(png))
    assert result.returncode == 0, result.stderr
    assert png.read_bytes()[:8] == b"\x89PNG\r\n\x1a\n"


def test_without_matplotlib_says_so_in_one_line(tmp_path):
    png = tmp_path / "hist.png"
    result = run("-n", "100", "--plot", str(png), block_matplotlib=True)
    assert result.returncode == 1
    assert result.stderr == "varnel_test.py: --plot needs Matplotlib (pip install matplotlib)\n"
    assert not png.exists()
