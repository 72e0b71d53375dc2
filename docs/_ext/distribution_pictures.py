"""Sphinx extension: a page for each row of the samplers' table (varnel_streams._samplers) and
for the Generator's integers, each with a histogram of our own draws over the exact density or
probabilities (scipy.stats) at the parameters below.  A row added to the table gets its page
from the table; its picture needs its law here, and the build warns (so fails under -W) until
it has one."""

import os
import re

from _pages import save_figure, remove_stale, title, write_if_changed

SEED = 20260104
VALUES = 200_000


def laws():
    """name: (parameters, the exact law as a frozen scipy.stats distribution)."""
    from scipy import stats
    import math
    return {
        "random": ((), stats.uniform()),
        "uniform": ((-2.5, 3.75), stats.uniform(-2.5, 6.25)),
        "standard_normal": ((), stats.norm()),
        "normal": ((1.5, 2.5), stats.norm(1.5, 2.5)),
        "standard_exponential": ((), stats.expon()),
        "exponential": ((2.5,), stats.expon(scale=2.5)),
        "poisson": ((3.5,), stats.poisson(3.5)),
        "rayleigh": ((2.5,), stats.rayleigh(scale=2.5)),
        "standard_gamma": ((2.5,), stats.gamma(2.5)),
        "gamma": ((3.0, 2.0), stats.gamma(3.0, scale=2.0)),
        "chisquare": ((3.0,), stats.chi2(3.0)),
        "standard_t": ((4.0,), stats.t(4.0)),
        "beta": ((2.0, 5.0), stats.beta(2.0, 5.0)),
        "f": ((5.0, 10.0), stats.f(5.0, 10.0)),
        "lognormal": ((0.5, 0.75), stats.lognorm(0.75, scale=math.exp(0.5))),
        "laplace": ((1.0, 2.0), stats.laplace(1.0, 2.0)),
        "logistic": ((1.0, 2.0), stats.logistic(1.0, 2.0)),
        "gumbel": ((1.0, 2.0), stats.gumbel_r(1.0, 2.0)),
        "weibull": ((1.5,), stats.weibull_min(1.5)),
        "power": ((2.0,), stats.powerlaw(2.0)),
        "standard_cauchy": ((), stats.cauchy()),
        "triangular": ((0.0, 0.3, 1.0), stats.triang(0.3, 0.0, 1.0)),
        "pareto": ((3.0,), stats.lomax(3.0)),
        "wald": ((1.5, 2.0), stats.invgauss(1.5 / 2.0, scale=2.0)),
        "vonmises": ((0.0, 2.0), stats.vonmises(2.0)),
        "noncentral_chisquare": ((3.0, 2.0), stats.ncx2(3.0, 2.0)),
        "noncentral_f": ((5.0, 10.0, 2.0), stats.ncf(5.0, 10.0, 2.0)),
        "hypergeometric": ((20, 30, 15), stats.hypergeom(50, 20, 15)),
        "logseries": ((0.9,), stats.logser(0.9)),
        "zipf": ((2.5,), stats.zipf(2.5)),
        "binomial": ((20, 0.3), stats.binom(20, 0.3)),
        "negative_binomial": ((5.0, 0.5), stats.nbinom(5.0, 0.5)),
        "geometric": ((0.25,), stats.geom(0.25)),
        # Not rows of the table, but methods with a law to show.
        "integers": ((1, 7), stats.randint(1, 7)),
        "dirichlet": (([2.0, 3.0, 5.0],), stats.beta(2.0, 8.0)),
        "multivariate_normal": (([1.0, -1.0], [[2.0, 0.6], [0.6, 1.0]]), stats.norm(1.0, math.sqrt(2.0))),
        "multivariate_hypergeometric": (([20, 10, 20], 15), stats.hypergeom(50, 20, 15)),
        "multinomial": ((20, [0.3, 0.2, 0.5]), stats.binom(20, 0.3)),
    }


# The methods whose values are vectors: the picture shows their first component, whose law is
# above (a Dirichlet's first component is Beta(alpha_0, sum - alpha_0); a normal's marginal is
# normal; a multivariate hypergeometric's first count is hypergeometric against the rest, a
# multinomial's binomial).
FIRST_COMPONENT = {"dirichlet", "multivariate_normal", "multivariate_hypergeometric", "multinomial"}
OTHER_METHODS = ["integers", "dirichlet", "multivariate_normal", "multivariate_hypergeometric", "multinomial"]


def draw_picture(name, params, law, path):
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    import numpy as np
    import varnel_streams

    g = varnel_streams.Generator(varnel_streams.MT64(SEED))
    x = getattr(g, name)(*params, size=VALUES)
    if name in FIRST_COMPONENT:
        x = x[:, 0]
    fig, ax = plt.subplots(figsize=(6.4, 3.6), dpi=100)
    shown = ", ".join(map(repr, params))
    if hasattr(law, "pmf"):
        lo, hi = int(law.ppf(0.0005)), int(law.ppf(0.9995))
        k = np.arange(lo, hi + 1)
        counts = np.bincount(x - lo, minlength=hi - lo + 1)[: hi - lo + 1] if x.min() >= lo else \
            np.array([(x == v).sum() for v in k])
        ax.bar(k, counts / VALUES, width=0.8, color="#4c72b0", alpha=0.7, label="our draws")
        ax.plot(k, law.pmf(k), "o", color="#c44e52", label="exact probabilities")
    else:
        lo, hi = law.ppf(0.001), law.ppf(0.999)
        edges = np.linspace(lo, hi, 81)
        counts, _ = np.histogram(x, edges)
        ax.stairs(counts / (VALUES * np.diff(edges)), edges, fill=True, color="#4c72b0", alpha=0.6,
                  label="our draws")
        t = np.linspace(lo, hi, 600)
        ax.plot(t, law.pdf(t), color="#c44e52", lw=1.8, label="exact density")
    ax.set_title(f"Generator.{name}({shown}): {VALUES:,} values"
                 + (", their first component" if name in FIRST_COMPONENT else ""), fontsize=9)
    ax.legend(frameon=False)
    fig.tight_layout()
    save_figure(fig, path)
    plt.close(fig)


def _describe(record):
    draws = record.draws
    if record.kind == "fixed":
        how = (f"a fixed number of draws: {draws[0]} 64-bit draw a value" if draws == (1, 1)
               else f"a fixed number of draws: {draws[0]} to {draws[1]} a value")
    else:
        how = "a number that varies from value to value, drawn one value after another"
    params = ", ".join(f"``{p.name}``" + ("" if p.default is None else f" (default {p.default!r})")
                       for p in record.parameters) or "none"
    return (f"Parameters: {params}.  Result: ``{record.result}``.  Draws: {how}.  "
            + ("Fills into ``out=`` and takes ``dtype=``.  " if record.takes_dtype_and_out else "")
            + ("A fill gives the same values on any number of ``threads=``.\n" if record.kind == "fixed"
               else "\n"))


def _markdown_text(text):
    """Plain text as Markdown shows it literally: punctuation outside `code` escaped."""
    parts = re.split(r"(`[^`]+`)", text)
    return "".join(p if i % 2 else re.sub(r"([\\*_<>\[\]|#])", r"\\\1", p) for i, p in enumerate(parts))


def samplers_table(records):
    """The stream promise's list: each row, its parameters, its draws and its algorithm (the
    docstring's paragraphs between the summary and the numpydoc sections)."""
    lines = ["| method | parameters | draws a value | algorithm |", "|---|---|---|---|"]
    for r in records:
        paragraphs = (r.doc or "").split("\n\n")
        algorithm = " ".join(p for p in paragraphs[1:] if "\n---" not in p and "\n===" not in p)
        algorithm = _markdown_text(" ".join(algorithm.split()))
        params = ", ".join(f"`{p.name}`" for p in r.parameters) or "—"
        draws = (("1" if r.draws == (1, 1) else f"{r.draws[0]} to {r.draws[1]}") if r.kind == "fixed"
                 else "as many as it needs")
        lines.append(f"| [`{r.name}`](distributions/{r.name}.rst) | {params} | {draws} | {algorithm} |")
    return "\n".join(lines) + "\n"


def generate(app):
    import varnel_streams
    from sphinx.util import logging

    log = logging.getLogger(__name__)
    table = laws()
    out = os.path.join(app.srcdir, "distributions")
    os.makedirs(out, exist_ok=True)
    records = list(varnel_streams._samplers)
    names = [r.name for r in records] + OTHER_METHODS
    for name in names:
        record = next((r for r in records if r.name == name), None)
        text = title(name) + "\n"
        if name in table:
            params, law = table[name]
            draw_picture(name, params, law, os.path.join(out, f"{name}.png"))
            text += (f".. figure:: {name}.png\n   :alt: a histogram of Generator.{name} over its "
                     f"exact law\n\n   {VALUES:,} values of ``Generator(MT64({SEED})).{name}"
                     f"({', '.join(map(repr, params))}, size={VALUES})``"
                     + ("'s first component" if name in FIRST_COMPONENT else "") + " over the exact law "
                     f"(``scipy.stats.{law.dist.name}``).\n\n")
        else:
            log.warning(f"the samplers' table has {name!r}, but docs/_ext/distribution_pictures.py "
                        "has no law for its picture: add one to laws()")
        if record is not None:
            text += _describe(record) + "\n"
        text += (f".. automethod:: varnel_streams.Generator.{name}\n   :no-index:\n\n"
                 f"The reference: :py:meth:`varnel_streams.Generator.{name}`.\n")
        write_if_changed(os.path.join(out, f"{name}.rst"), text)
    rows = "".join(f"   * - :doc:`{n}`\n     - .. image:: {n}.png\n          :width: 320px\n"
                   f"          :alt: {n}\n" for n in names if n in table)
    index = (title("The distributions") + "\nEvery row of the samplers' table "
             "(``varnel_streams._samplers``), and the Generator's ``integers``, ``dirichlet`` and "
             "``multivariate_normal`` (their first components): a histogram of our own "
             "draws over the exact density or probabilities.  The pictures are drawn by the docs "
             "build from the module it documents.\n\n.. list-table::\n   :widths: 30 70\n\n" + rows
             + "\n.. toctree::\n   :hidden:\n\n" + "".join(f"   {n}\n" for n in names))
    write_if_changed(os.path.join(out, "index.rst"), index)
    remove_stale(out, {f"{n}.rst" for n in names} | {"index.rst"})
    write_if_changed(os.path.join(app.srcdir, "images", "samplers_table.md"), samplers_table(records))


def setup(app):
    app.connect("builder-inited", generate)
    return {"parallel_read_safe": True, "parallel_write_safe": True}
