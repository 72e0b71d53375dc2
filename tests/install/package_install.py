"""Installs varnel with pip into a fresh virtual environment, as a user
would, with the extras the README names, then uses it from another
directory, type-checks the example against the installed stub and runs the
Dask example.  Run by CTest: package_install.py SOURCE WORK."""

import os
import shutil
import subprocess
import sys
import textwrap


def run(*cmd, cwd=None, ok=True):
    result = subprocess.run(cmd, cwd=cwd, capture_output=True, text=True)
    if ok and result.returncode != 0:
        sys.exit(f"failed: {' '.join(cmd)}\n{result.stdout}\n{result.stderr}")
    return result


def main(source, work):
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    venv = os.path.join(work, "venv")
    run(sys.executable, "-m", "venv", venv)
    python = os.path.join(venv, "bin", "python")
    run(python, "-m", "pip", "install", "--quiet", "--disable-pip-version-check",
        source + "[plot,dask]", "mypy")

    elsewhere = os.path.join(work, "elsewhere")
    os.makedirs(elsewhere)
    use = textwrap.dedent("""\
        import varnel
        mt = varnel.init(2026)
        u = varnel.uniform(mt, 1000)
        x, y = varnel.normal(mt, 1000)
        p = varnel.poisson(mt, 3.5, 1000)
        assert u.shape == x.shape == y.shape == p.shape == (1000,)
        assert 0.0 <= u.min() and u.max() <= 1.0
        import varnel_streams
        workers = varnel_streams.spawn(mt, 3)
        assert varnel_streams.random_raw(workers[2], 4).dtype.name == "uint64"
        print(varnel.__file__)
        """)
    where = run(python, "-c", use, cwd=elsewhere).stdout.strip()
    if not where.startswith(venv):
        sys.exit(f"varnel was imported from {where}, not from the virtual environment")

    shutil.copy(os.path.join(source, "varnel", "varnel_test.py"), elsewhere)
    mypy = os.path.join(venv, "bin", "mypy")
    checked = run(mypy, "--strict", "varnel_test.py", cwd=elsewhere, ok=False)
    if checked.returncode != 0:
        sys.exit(f"mypy refused the example:\n{checked.stdout}")
    with open(os.path.join(elsewhere, "misuse.py"), "w") as f:
        f.write("import varnel\nvarnel.uniform(varnel.init(1), 'ten')\n")
    misused = run(mypy, "--strict", "misuse.py", cwd=elsewhere, ok=False)
    if misused.returncode == 0 or "uniform" not in misused.stdout:
        sys.exit(f"mypy did not use the stub:\n{misused.stdout}")
    # The Dask example (docs/parallel.md), with nothing beyond the extra it names.
    shutil.copy(os.path.join(source, "varnel_streams", "dask_monte_carlo.py"), elsewhere)
    run(python, "dask_monte_carlo.py", "--workers", "2", "--tasks", "4", "-n", "1000",
        cwd=elsewhere)
    print("installed, imported, drawn, type-checked and run on dask")


if __name__ == "__main__":
    main(*sys.argv[1:])
