"""Writes the pages the docs build generates into the source tree, a file only when it changed
(so that Sphinx rereads only what changed, and two builds side by side never see half a file)."""

import os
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


def first_line(doc):
    for line in (doc or "").strip().splitlines():
        return line.strip()
    return ""
