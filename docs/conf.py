# The documentation site's Sphinx configuration: the built modules come from VARNEL_DIR.
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "_ext"))
# The reference is made from the built extension modules, not from an installed copy.
if os.environ.get("VARNEL_DIR"):
    sys.path.insert(0, os.environ["VARNEL_DIR"])
try:
    import varnel_streams  # noqa: F401
except ImportError as e:
    raise RuntimeError("the docs are made from the built modules: run make docs, or set VARNEL_DIR "
                       "to the folder of the built varnel and varnel_streams") from e

project = "prngcore and varnel"
author = "the prngcore authors"
release = "0.4.0"
extensions = [
    "sphinx.ext.autodoc",
    "sphinx.ext.doctest",
    "numpydoc",
    "myst_parser",
    "python_reference",
    "c_reference",
    "distribution_pictures",
    "row_examples",
    "bench_charts",
]
source_suffix = {".rst": "restructuredtext", ".md": "markdown"}
exclude_patterns = ["_build", "bench", "examples", "images", "requirements.txt"]
templates_path = ["_templates"]
myst_heading_anchors = 3


# The C extension's methods have no class members of their own to list; the pages list them.
numpydoc_show_class_members = False
numpydoc_xref_param_type = False
autodoc_default_options = {"undoc-members": False}

doctest_global_setup = """
import numpy as np
import varnel
import varnel_streams
"""

try:
    import pydata_sphinx_theme  # noqa: F401  NumPy's theme, where it installed
    html_theme = "pydata_sphinx_theme"
    html_theme_options = {"navigation_with_keys": False, "show_toc_level": 2,
                          "header_links_before_dropdown": 4}
except ImportError:
    html_theme = "alabaster"
html_title = "prngcore and varnel"
html_static_path = []
