"""Writes the pages the docs build generates into the source tree, a file only when it changed
(so that Sphinx rereads only what changed, and two builds side by side never see half a file)."""

import os
import re
import tempfile


def write_if_changed(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    try:
        with open(path) as f:
            if f.read() == text:
                return
    except FileNotFoundError:
        pass
    fd, tmp = tempfile.mkstemp(dir=os.path.dirname(path), suffix=".tmp")
    with os.fdopen(fd, "w") as f:
        f.write(text)
    os.replace(tmp, path)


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
