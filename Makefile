# A thin front end over the CMake build.
#   make demo   builds and runs the OpenMP demonstration
#   make test   installs what is missing, then builds and runs every test
#   make bench  times the core and varnel against std::mt19937_64 and NumPy

BUILD  ?= build
JOBS   ?= $(shell nproc)
PYTHON ?= python3

# The Python tests run twice, against NumPy 1.x and 2.x, each in a virtual
# environment of its own made from requirements.txt.
VENV         := $(abspath $(BUILD))/venv-numpy
NUMPY_SPEC_1 := numpy>=1.24,<2
NUMPY_SPEC_2 := numpy>=2

# What the build and the tests need from Debian: commands that may already
# be on PATH from elsewhere, and libraries.
APT_TOOLS := g++ cmake pkg-config
APT_LIBS  := libgtest-dev libbenchmark-dev
SUDO := $(shell [ "$$(id -u)" -eq 0 ] || echo sudo)

# NumPy 1.x has releases for Python 3.12 and older only.
NUMPY1_PYTHON := $(shell $(PYTHON) -c 'import sys; print(int(sys.version_info < (3, 13)))' 2>/dev/null)

# The demonstration test preloads a clock of its own ahead of the sanitizer
# runtime; the exhausted-heap test needs malloc to fail rather than abort.
SANITIZER_ENV := ASAN_OPTIONS=verify_asan_link_order=0:allocator_may_return_null=1 \
                 UBSAN_OPTIONS=print_stacktrace=1

.PHONY: demo test test-numpy1 bench format deps clean

demo:
	cmake -S . -B $(BUILD)/demo -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DPRNG_VARNEL=OFF
	cmake --build $(BUILD)/demo --target prngdemo -j $(JOBS)
	$(BUILD)/demo/prngdemo/prngdemo

deps:
	@missing=""; \
	for t in $(APT_TOOLS); do command -v $$t >/dev/null || missing="$$missing $$t"; done; \
	for p in $(APT_LIBS); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q "ok installed" || missing="$$missing $$p"; \
	done; \
	$(PYTHON) -c 'import ensurepip, os, sys, sysconfig, venv; \
	  sys.exit(not os.path.exists(os.path.join(sysconfig.get_paths()["include"], "Python.h")))' \
	  2>/dev/null || missing="$$missing python3 python3-venv python3-dev python3-pip"; \
	if [ -n "$$missing" ]; then \
	  echo "Installing Debian packages:$$missing"; \
	  export DEBIAN_FRONTEND=noninteractive; \
	  $(SUDO) apt-get install -y --no-install-recommends $$missing || \
	  { $(SUDO) apt-get update && $(SUDO) apt-get install -y --no-install-recommends $$missing; }; \
	fi

$(VENV)%/ready: requirements.txt
	rm -rf $(VENV)$*
	$(PYTHON) -m venv $(VENV)$*
	$(VENV)$*/bin/python -m pip install --quiet --disable-pip-version-check \
	  -r requirements.txt "$(NUMPY_SPEC_$*)"
	touch $@

test: deps $(VENV)2/ready
	cmake -S . -B $(BUILD)/test -DCMAKE_BUILD_TYPE=Release -DPython3_EXECUTABLE=$(VENV)2/bin/python
	cmake --build $(BUILD)/test -j $(JOBS)
	ctest --test-dir $(BUILD)/test --output-on-failure -j $(JOBS)
	$(MAKE) --no-print-directory test-numpy1
	cmake -S . -B $(BUILD)/sanitize -DCMAKE_BUILD_TYPE=Debug -DPRNG_SANITIZE=ON -DPRNG_VARNEL=OFF
	cmake --build $(BUILD)/sanitize -j $(JOBS)
	$(SANITIZER_ENV) ctest --test-dir $(BUILD)/sanitize --output-on-failure -j $(JOBS)

test-numpy1:
ifeq ($(NUMPY1_PYTHON),1)
	$(MAKE) --no-print-directory $(VENV)1/ready
	cmake -S . -B $(BUILD)/test-numpy1 -DCMAKE_BUILD_TYPE=Release -DPython3_EXECUTABLE=$(VENV)1/bin/python
	cmake --build $(BUILD)/test-numpy1 -j $(JOBS)
	ctest --test-dir $(BUILD)/test-numpy1 --output-on-failure -j $(JOBS) -L python
else
	@echo "NumPy 1.x has no release for this Python: the tests against it are skipped"
endif

# NumPy's BLAS plays no part in random generation; one BLAS thread keeps
# its idle threads from competing with the timed code.
BENCH_ENV := env -u OPENBLAS_CORETYPE -u OPENBLAS_L2_SIZE OPENBLAS_NUM_THREADS=1

bench: deps $(VENV)2/ready
	cmake -S . -B $(BUILD)/test -DCMAKE_BUILD_TYPE=Release -DPython3_EXECUTABLE=$(VENV)2/bin/python
	cmake --build $(BUILD)/test -j $(JOBS) --target bench_core varnel
	$(BUILD)/test/bench/bench_core --benchmark_min_time=0.2
	$(BENCH_ENV) PYTHONPATH=$(BUILD)/test/varnel $(VENV)2/bin/python bench/bench_numpy.py \
	  --plot $(BUILD)/bench.png

# Formats the C and C++ sources with the checked-in .clang-format.
format:
	git ls-files '*.c' '*.cpp' '*.h' '*.hpp' | xargs clang-format -i

clean:
	rm -rf $(BUILD)
