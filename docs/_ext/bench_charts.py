"""Sphinx extension: the performance page's chart and table from the benchmark's own output,
docs/bench/generator.json (bench/bench_generator.py --json; make bench rewrites it)."""

import json
import os

from _pages import save_figure, write_if_changed


def chart(record, path):
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    rows = record["rows"]
    labels = [r["method"] + (" (a call)" if r["per"] == "call" else "") for r in rows]
    numpy = [r["numpy"] / r["ours"] for r in rows]
    # mkl_random at its fastest method: the least speed-up.
    mkl = [min((t / r["ours"] for t in r["mkl_random"].values()), default=float("nan"))
           for r in rows]
    y = range(len(rows))
    fig, ax = plt.subplots(figsize=(8, 0.28 * len(rows) + 1.2), dpi=100)
    ax.barh([i - 0.2 for i in y], numpy, height=0.4, color="#4c72b0",
            label=f"NumPy {record['numpy']} Generator(PCG64) / ours")
    if record.get("mkl_random"):
        ax.barh([i + 0.2 for i in y], mkl, height=0.4, color="#dd8452",
                label=f"mkl_random {record['mkl_random']} (its best method) / ours")
    ax.axvline(1.0, color="black", lw=0.8)
    ax.set_xscale("log")
    ax.set_yticks(list(y), labels, fontsize=8)
    ax.invert_yaxis()
    ax.set_xlabel("speed-up: the peer's time over ours (above 1, ours is faster)")
    ax.legend(loc="lower right", fontsize=8)
    fig.tight_layout()
    save_figure(fig, path)
    plt.close(fig)


def table(record):
    """The run as a Markdown table, as the benchmark prints it."""
    mkl = bool(record.get("mkl_random"))
    header = ["method", "ours (ns)", "NumPy (ns)", "speed-up on NumPy"]
    if mkl:
        header.append("mkl_random by method: ns (speed-up)")
    lines = ["| " + " | ".join(header) + " |", "|" + "---|" * len(header)]
    for r in record["rows"]:
        cells = [f"`{r['method']}` a {r['per']}", f"{r['ours']:.2f}", f"{r['numpy']:.2f}",
                 f"{r['numpy'] / r['ours']:.2f}"]
        if mkl:
            cells.append(", ".join(f"{m} {t:.2f} ({t / r['ours']:.2f})"
                                   for m, t in r["mkl_random"].items()) or "—")
        lines.append("| " + " | ".join(cells) + " |")
    return "\n".join(lines) + "\n"


def generate(app):
    source = os.path.join(app.srcdir, "bench", "generator.json")
    with open(source) as f:
        record = json.load(f)
    out = os.path.join(app.srcdir, "images")
    os.makedirs(out, exist_ok=True)
    chart(record, os.path.join(out, "bench_generator.png"))
    head = (f"n = {record['n']:,} values a call, best of {record['rounds']} rounds on one "
            f"processor ({record['processor']}); NumPy {record['numpy']}"
            + (f", mkl_random {record['mkl_random']}" if record.get("mkl_random") else
               ", mkl_random not installed") + ". Times are ns per value, or per call at "
            "size=None; a speed-up above 1 is ours faster. Figures from a shared machine: the "
            "ratios, from one run with the sides in turn, are what to read.\n\n")
    write_if_changed(os.path.join(out, "bench_generator_table.md"), head + table(record))


def setup(app):
    app.connect("builder-inited", generate)
    return {"parallel_read_safe": True, "parallel_write_safe": True}
