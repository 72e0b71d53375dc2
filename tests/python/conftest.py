"""Where the Python tests find varnel: the module CTest names, else the installed one."""
import os
import sys

# CTest says where the freshly built module is; without it, varnel must be
# importable already.
if os.environ.get("VARNEL_DIR"):
    sys.path.insert(0, os.environ["VARNEL_DIR"])
