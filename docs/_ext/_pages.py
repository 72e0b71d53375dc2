"""Writes the pages the docs build generates into the source tree, a file only when it changed
(so that Sphinx rereads only what changed, and two builds side by side never see half a file)."""

import io
import os
import re
import tempfile


def write_if_changed(path, content):
    """Writes text or bytes to path unless it holds them already, through a file beside it."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    data = content.encode() if isinstance(content, str) else content
    try:
        with open(path, "rb") as f:
            if f.read() == data:
                return
    except FileNotFoundError:
        pass
    fd, tmp = tempfile.mkstemp(dir=os.path.dirname(path), suffix=".tmp")
    with os.fdopen(fd, "wb") as f:
        f.write(data)
    os.replace(tmp, path)


def save_figure(fig, path):
    """A Matplotlib figure as PNG, written as write_if_changed writes (no date in the file, so
    the same picture gives the same bytes)."""
    buffer = io.BytesIO()
    fig.savefig(buffer, format="png", metadata={"Software": None})
    write_if_changed(path, buffer.getvalue())


def title(text, mark="="):
    return f"{text}\n{mark * len(text)}\n"


_SIGNATURE = re.compile(r"^[\w\s,=]*\w+\(.*\)$")


def first_line(doc):
    """The first sentence of a docstring, past the lines that only show its call."""
    for para in re.split(r"\n\s*\n", (doc or "").strip()):
        text = " ".join(para.split())
        if not text or _SIGNATURE.match(text) or set(text) <= set("-="):
            continue
        end = re.search(r"\.(\s|$)", text)
        return text[: end.start() + 1] if end else text
    return ""


def remove_stale(folder, kept):
    """Deletes the generated pages of folder that this build did not write (a function gone)."""
    for name in os.listdir(folder):
        if name.endswith(".rst") and name not in kept:
            os.remove(os.path.join(folder, name))
