"""The built documentation site as a reader meets it: every internal link and image resolves,
every exported C function and every installed header is in the C reference, every row of the
samplers' table has its page and picture, and the index and a distribution's page render in
headless Chromium with their images loaded.  DOCS_HTML is the built site (tests/docs/CMakeLists.txt
builds it first)."""

import functools
import html.parser
import http.server
import json
import os
import re
import shutil
import subprocess
import sys
import threading
import urllib.parse

import pytest

HTML = os.environ.get("DOCS_HTML", "")
SOURCE = os.path.join(os.path.dirname(__file__), os.pardir, os.pardir)
pytestmark = pytest.mark.skipif(not os.path.isdir(HTML), reason="DOCS_HTML is not a built site")


class _Links(html.parser.HTMLParser):
    """The href and src of a page, and its ids."""

    def __init__(self):
        super().__init__()
        self.links, self.ids = [], set()

    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        if "id" in a:
            self.ids.add(a["id"])
        if tag == "a" and "name" in a:
            self.ids.add(a["name"])
        for key in ("href", "src"):
            if a.get(key) and not (tag == "link" and a.get("rel") in ("preconnect", "dns-prefetch")):
                self.links.append(a[key])


@functools.lru_cache(maxsize=None)
def _parse(path):
    p = _Links()
    with open(path, encoding="utf-8") as f:
        p.feed(f.read())
    return p


def _pages():
    """The site's pages; _static holds the theme's files, templates among them, not pages."""
    for root, dirs, files in os.walk(HTML):
        dirs[:] = [d for d in dirs if not (root == HTML and d in ("_static", "_sources"))]
        for name in files:
            if name.endswith(".html"):
                yield os.path.join(root, name)


def test_every_internal_link_resolves():
    broken = []
    pages = list(_pages())
    assert len(pages) > 50
    for page in pages:
        for link in _parse(page).links:
            url = urllib.parse.urlsplit(link)
            if url.scheme or link.startswith("//"):
                continue  # external: not this site's
            target = os.path.normpath(os.path.join(os.path.dirname(page), urllib.parse.unquote(url.path))) \
                if url.path else page
            if os.path.isdir(target):
                target = os.path.join(target, "index.html")
            if not os.path.exists(target):
                broken.append(f"{os.path.relpath(page, HTML)}: {link}")
            elif url.fragment and target.endswith(".html") and url.fragment not in _parse(target).ids:
                broken.append(f"{os.path.relpath(page, HTML)}: {link} (no such anchor)")
    assert not broken, "\n".join(broken)


def _text(page):
    with open(os.path.join(HTML, page), encoding="utf-8") as f:
        return html.unescape(re.sub(r"<[^>]+>", "", f.read()))


def _installed_headers():
    sys.path.insert(0, os.path.join(SOURCE, "docs", "_ext"))
    import c_reference
    return c_reference.installed_headers(SOURCE)


def test_every_installed_header_has_its_page():
    headers = _installed_headers()
    assert len(headers) >= 8
    index = _text("reference/c/index.html")
    for header in headers:
        include = os.path.basename(header)
        assert f"<prngcore/{include}>" in index, include
        assert f"<prngcore/{include}>" in _text(f"reference/c/{include.replace('.', '_')}.html")


# The installed libraries (CMakeLists.txt's install rules), from CTest.
LIBRARIES = [v for v in os.environ.get("PRNGCORE_INSTALLED_LIBS", "").split(",") if v]


@pytest.mark.skipif(not LIBRARIES or not shutil.which("nm"), reason="no libraries named, or no nm")
@pytest.mark.parametrize("library", LIBRARIES, ids=os.path.basename)
def test_every_exported_function_is_in_the_c_reference(library):
    symbols = subprocess.run(["nm", "-g", "--defined-only", library], check=True, capture_output=True,
                             text=True).stdout
    exported = sorted({m.group(1) for m in re.finditer(r"^[0-9a-f]+ T (\w+)$", symbols, re.M)
                       if not m.group(1).startswith("_Z")})
    assert exported
    # C functions that the project's libraries share through their internal headers, which are
    # never installed, are theirs alone.
    internal = "".join(open(os.path.join(root, f)).read() for root, _, files in os.walk(SOURCE)
                       if os.sep + "internal" in root and os.sep + "build" not in root
                       for f in files if f.endswith((".h", ".hpp")))
    exported = [s for s in exported if not re.search(rf'extern "C"[^;]*\b{s}\s*\(', internal)]
    reference = "".join(_text(f"reference/c/{os.path.basename(h).replace('.', '_')}.html")
                        for h in _installed_headers())
    missing = [s for s in exported if not re.search(rf"\b{s}\s*\(", reference)]
    assert not missing, f"not in the C reference: {missing}"


def test_every_row_of_the_samplers_table_has_its_page_and_picture():
    import varnel_streams
    index = _text("distributions/index.html")
    for record in varnel_streams._samplers:
        page = f"distributions/{record.name}.html"
        assert os.path.exists(os.path.join(HTML, page)), page
        assert re.search(rf'<img [^>]*src="[^"]*/{record.name}\.png"', open(os.path.join(HTML, page)).read()), page
        assert record.name in index


def test_every_public_function_has_its_reference_page():
    import varnel
    import varnel_streams
    for module in (varnel, varnel_streams):
        for name in dir(module):  # varnel_streams' __dir__ names the lazy Dask functions too
            if not name.startswith("_") and callable(getattr(module, name)):
                assert os.path.exists(os.path.join(HTML, "reference", "python",
                                                   f"{module.__name__}.{name}.html")), name


def _reference_routines():
    """(page, sections it must show): varnel_streams' public functions and MT64's and the
    Generator's methods, with numpydoc's Parameters (where they take any), Returns and Examples;
    varnel's functions, whose docstrings stay as tests pin them, with the docs' Examples."""
    import inspect
    import varnel
    import varnel_streams

    def sections(obj):
        takes = [p for p in inspect.signature(obj).parameters if p not in ("self", "module")]
        return (["Parameters"] if takes else []) + ["Returns", "Examples"]

    def functions(module):
        return [(f"{module.__name__}.{n}", getattr(module, n)) for n in dir(module)
                if not n.startswith("_") and callable(getattr(module, n))
                and not inspect.isclass(getattr(module, n))]

    pages = [(name, sections(f)) for name, f in functions(varnel_streams)]
    for cls in (varnel_streams.MT64, varnel_streams.Generator, varnel_streams.MT64Lock,
                varnel_streams.MT64SeedSequence):
        pages += [(f"varnel_streams.{cls.__name__}.{n}", sections(getattr(cls, n)))
                  for n in vars(cls)
                  if not n.startswith("_") and inspect.isroutine(inspect.getattr_static(cls, n))]
    return pages + [(name, ["Examples"]) for name, _ in functions(varnel)]


SECTION_SHOWN = {"Parameters": r'<dt class="field-\w+">Parameters<',
                 "Returns": r'<dt class="field-\w+">Returns<',
                 "Examples": r'<p class="rubric">Examples</p>\s*<div class="doctest'}


def test_every_function_and_method_shows_parameters_returns_and_examples():
    """As numpydoc renders them: the table's rows and varnel's functions get their Examples from
    the docs build (docs/_ext/row_examples.py)."""
    pages = _reference_routines()
    assert len(pages) > 60
    missing = []
    for name, wanted in pages:
        with open(os.path.join(HTML, "reference", "python", f"{name}.html"), encoding="utf-8") as f:
            page = f.read()
        missing += [f"{name}: {s}" for s in wanted if not re.search(SECTION_SHOWN[s], page)]
    assert not missing, "\n".join(missing)


# --- In Chromium: the pages served over HTTP, each loaded in an iframe of a checking page of the
# same origin, which reports the page's title and each image's natural width once all loaded.
CHECKER = """<!doctype html><html><body>
<iframe id="page" src="/{target}" width="1280" height="20000"></iframe><pre id="report">pending</pre>
<script>
document.getElementById("page").onload = function () {{
  var d = this.contentDocument, images = Array.prototype.slice.call(d.images);
  Promise.all(images.map(function (i) {{
    return i.complete ? 0 : new Promise(function (r) {{ i.onload = i.onerror = r; }});
  }})).then(function () {{
    document.getElementById("report").textContent = JSON.stringify({{
      title: d.title, text: d.body.innerText.length,
      images: images.map(function (i) {{ return [i.getAttribute("src"), i.naturalWidth]; }})}});
  }});
}};
</script></body></html>"""


def _chromium():
    for name in ("chromium", "chromium-browser"):
        if shutil.which(name):
            return shutil.which(name)
    return None


@pytest.fixture(scope="module")
def server():
    class Handler(http.server.SimpleHTTPRequestHandler):
        def __init__(self, *a, **k):
            super().__init__(*a, directory=HTML, **k)

        def do_GET(self):
            if self.path.startswith("/__check__/"):
                body = CHECKER.format(target=self.path[len("/__check__/"):]).encode()
                self.send_response(200)
                self.send_header("Content-Type", "text/html")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)
            else:
                super().do_GET()

        def log_message(self, *args):
            pass

    httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    thread = threading.Thread(target=httpd.serve_forever, daemon=True)
    thread.start()
    yield f"http://127.0.0.1:{httpd.server_address[1]}"
    httpd.shutdown()


@pytest.mark.skipif(_chromium() is None, reason="Chromium is not installed (apt-get install chromium)")
@pytest.mark.parametrize("page, picture", [("index.html", "gamma.png"),
                                           ("distributions/gamma.html", "gamma.png")])
def test_the_page_renders_with_its_images_in_chromium(server, tmp_path, page, picture):
    out = subprocess.run([_chromium(), "--headless", "--no-sandbox", "--disable-gpu",
                          "--disable-dev-shm-usage", f"--user-data-dir={tmp_path}",
                          "--virtual-time-budget=30000", "--dump-dom", f"{server}/__check__/{page}"],
                         capture_output=True, text=True, timeout=120)
    found = re.search(r'<pre id="report">(.*?)</pre>', out.stdout, re.S)
    assert found and found.group(1) != "pending", out.stdout[-2000:] + out.stderr[-2000:]
    report = json.loads(html.unescape(found.group(1)))
    assert report["title"] and report["text"] > 200
    assert report["images"], report
    unloaded = [src for src, width in report["images"] if width == 0]
    assert not unloaded, f"images that did not load: {unloaded}"
    assert any(src.endswith(picture) for src, _ in report["images"]), report["images"]
