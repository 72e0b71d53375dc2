"""Sphinx extension: the C and C++ reference, a page for each header that CMakeLists.txt
installs, each declaration with the comment above it.  The parser knows only what these headers
use: comments, preprocessor lines, extern "C" and namespace blocks (entered), classes, structs
and enums (kept whole), and inline functions (kept to their signature).  Namespaces whose name
ends in "detail" are the headers' own business and left out."""

import os
import re

from _pages import title, write_if_changed

INSTALL = re.compile(r"install\(FILES\s+([^)]*?)\s+DESTINATION\s+\$\{CMAKE_INSTALL_INCLUDEDIR\}/prngcore\)", re.S)


def installed_headers(source):
    """The headers the install rules put in include/prngcore, as paths in the source tree."""
    text = open(os.path.join(source, "CMakeLists.txt")).read()
    return [h for m in INSTALL.finditer(text) for h in m.group(1).split()]


def _comment_text(raw):
    if raw.startswith("//"):
        return "\n".join(re.sub(r"^\s*// ?", "", line) for line in raw.splitlines())
    body = raw[2:-2]
    lines = [re.sub(r"^\s*\* ?", "", line) for line in body.splitlines()]
    return "\n".join(lines).strip("\n")


def _match_brace(text, i):
    """The index just past the brace that closes the one at text[i]."""
    depth = 0
    while i < len(text):
        c = text[i]
        if text.startswith("//", i):
            i = text.find("\n", i)
            i = len(text) if i < 0 else i
            continue
        if text.startswith("/*", i):
            i = text.find("*/", i) + 2
            continue
        if c in "\"'":
            j = i + 1
            while text[j] != c:
                j += 2 if text[j] == "\\" else 1
            i = j + 1
            continue
        if c == "{":
            depth += 1
        elif c == "}":
            depth -= 1
            if depth == 0:
                return i + 1
        i += 1
    return len(text)


def parse(text):
    """[(comment, declaration)] in the order of the header, and the header's opening comment."""
    entries, pending, opening = [], [], None
    skip_depth_stack = []
    i, code = 0, ""
    n = len(text)
    while i < n:
        if text.startswith("/*", i) or text.startswith("//", i):
            if text.startswith("/*", i):
                j = text.find("*/", i) + 2
            else:  # a run of // lines is one comment
                j = i
                while True:
                    e = text.find("\n", j)
                    e = n if e < 0 else e
                    nxt = re.match(r"\n[ \t]*//", text[e:])
                    if not nxt:
                        break
                    j = e + nxt.end() - 2
                j = e
            raw = text[i:j]
            if code.strip():
                code += raw  # a comment inside a declaration stays in it
            else:
                if opening is None and not entries and not pending:
                    opening = _comment_text(raw)
                else:
                    pending.append(_comment_text(raw))
            i = j
            continue
        c = text[i]
        if c == "#" and not code.strip():
            # Preprocessor lines, continued with backslashes, end any comment meant for them.
            while True:
                e = text.find("\n", i)
                e = n if e < 0 else e
                if text[e - 1] != "\\":
                    break
                i = e + 1
            i = e
            pending = []
            continue
        if c == "\n" and not code.strip() and text.startswith("\n\n", i) and pending and False:
            pass
        if c == "{":
            head = code.strip()
            if re.match(r'^(extern\s+"C"|namespace\b)', head) or head == "":
                if re.search(r"namespace\s+\w*detail\b", head):
                    i = _match_brace(text, i)
                    code, pending = "", []
                    continue
                code, pending = "", []
                i += 1
                continue
            end = _match_brace(text, i)
            if re.search(r"\b(class|struct|enum|union)\b", head.split("(")[0]) and "(" not in head.split("{")[0].split("=")[0]:
                decl = head + " " + text[i:end]
                k = end
                while k < n and text[k] in " \t":
                    k += 1
                if k < n and text[k] == ";":
                    end = k + 1
                decl = _interface(decl.rstrip()) + ";"
            else:  # a function defined here: its signature
                decl = head + ";"
            entries.append(("\n\n".join(pending), _tidy(decl)))
            code, pending, i = "", [], end
            continue
        if c == "}":  # the end of an entered block
            code, pending = "", []
            i += 1
            while i < n and text[i] in " \t;":
                i += 1
            continue
        if c == ";":
            decl = (code + ";").strip()
            if decl != ";":
                entries.append(("\n\n".join(pending), _tidy(decl)))
            code, pending = "", []
            i += 1
            continue
        code += c
        i += 1
    return opening or "", entries


def _drop_bodies(text):
    """A class's text with its member functions' bodies (and constructors' initialiser lists)
    cut to a ;, its nested classes kept."""
    out, i = [], 0
    while i < len(text):
        c = text[i]
        if text.startswith("//", i):  # kept as it is: a brace in a comment is no block
            e = text.find("\n", i)
            e = len(text) if e < 0 else e
            out.append(text[i:e])
            i = e
            continue
        if c == "{":
            head = "".join(out)
            stmt = re.split(r"[;{}]|\b(?:public|private|protected):", re.sub(r"//[^\n]*", "", head))[-1]
            if "(" in stmt and not re.match(r"\s*(?:template\s*<[^>]*>\s*)?(?:class|struct|enum|union)\b", stmt):
                end = _match_brace(text, i)
                trimmed = re.sub(r"\)\s*:\s*[^;{}]*$", ")", head.rstrip()) if re.search(r"\)\s*:\s*[\w:]+\s*[({]", stmt) else head.rstrip()
                out = [trimmed + ";"]
                i = end
                continue
        out.append(c)
        i += 1
    return "".join(out)


def _drop_private(text):
    """A class's text without its private and protected sections: the lines from such a label to
    the next label of the same indentation, or to the end of its class."""
    kept, hiding = [], None
    for line in text.splitlines():
        indent = len(line) - len(line.lstrip())
        label = re.match(r"\s*(public|private|protected):\s*$", line)
        if hiding is not None:
            if label and indent == hiding:
                hiding = None if label.group(1) == "public" else hiding
                if hiding is None:
                    kept.append(line)
                continue
            if line.strip().startswith("}") and indent <= hiding:
                hiding = None
            else:
                continue
        if label and label.group(1) != "public":
            hiding = indent
            continue
        kept.append(line)
    return "\n".join(kept)


def _interface(decl):
    text = _drop_private(_drop_bodies(decl))
    return re.sub(r"\n\s*\n(\s*\n)+", "\n\n", text)


def _tidy(decl):
    lines = decl.strip("\n").splitlines()
    indent = min((len(l) - len(l.lstrip()) for l in lines[1:] if l.strip()), default=0)
    first = lines[0].strip()
    rest = [l[indent:] if len(l) - len(l.lstrip()) >= indent else l for l in lines[1:]]
    return "\n".join([first] + rest)


# Each declared function's name: the identifier before its first parenthesis.
FUNCTION = re.compile(r"(?:operator\s*\S+?|~?[A-Za-z_]\w*)\s*\(")


def declared_names(decl):
    head = decl.split("{")[0]
    return [m.group(0).rstrip("( \n") for m in FUNCTION.finditer(head)]


def _block(text, indent="   "):
    return "\n".join(indent + line if line.strip() else "" for line in text.splitlines())


_CODE = re.compile(r"`([^`\n]+)`")


def _escape(text):
    """Plain text as reST reads it literally: its `code` spans as inline literals."""
    out = []
    for i, part in enumerate(_CODE.split(text)):
        if i % 2:
            out.append(f"``{part.strip()}``" if part.strip() else "")
        else:
            out.append(re.sub(r"([\\*_|`<>\[\]])", r"\\\1", part))
    return "".join(out)


def _prose(comment):
    """A comment as paragraphs; a paragraph whose lines are laid out (indented past the first,
    or a list) stays as it is, in a literal block."""
    blocks = []
    for para in re.split(r"\n\s*\n", comment.strip()):
        lines = para.splitlines()
        laid_out = any(l.startswith((" ", "\t", "-", "|")) for l in lines[1:]) or lines[0].startswith(("-", " "))
        if laid_out:
            blocks.append("::\n\n" + _block(para))
        else:
            blocks.append(_escape(" ".join(l.strip() for l in lines)))
    return "\n\n".join(blocks)


def header_page(path, include, language):
    opening, entries = parse(open(path).read())
    text = title(f"<prngcore/{include}>") + "\n"
    text += f".. This page is made from {os.path.relpath(path)} by docs/_ext/c_reference.py.\n\n"
    if opening:
        text += _prose(opening) + "\n\n"
    for comment, decl in entries:
        text += f".. code-block:: {language}\n\n" + _block(decl) + "\n\n"
        if comment:
            text += _prose(comment) + "\n\n"
    return text


def generate(app):
    source = os.path.dirname(app.srcdir)
    out = os.path.join(app.srcdir, "reference", "c")
    names = []
    for header in installed_headers(source):
        include = os.path.basename(header)
        stem = include.replace(".", "_")
        language = "cpp" if include.endswith(".hpp") else "c"
        write_if_changed(os.path.join(out, f"{stem}.rst"),
                         header_page(os.path.join(source, header), include, language))
        names.append(stem)
    index = (title("C and C++ reference") + "\nA page for each installed header, each declaration "
             "with the comment the header gives it.  C users include the ``.h`` headers "
             "(link ``prngcore::prngcore``, ``prngcore::samplers``, ``prngcore::parallel``); "
             "the ``.hpp`` headers need C++20.\n\n.. toctree::\n   :maxdepth: 1\n\n"
             + "".join(f"   {n}\n" for n in names))
    write_if_changed(os.path.join(out, "index.rst"), index)


def setup(app):
    app.connect("builder-inited", generate)
    return {"parallel_read_safe": True, "parallel_write_safe": True}
