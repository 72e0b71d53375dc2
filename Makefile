# A thin front end over the CMake build.
#   make demo   builds and runs the OpenMP demonstration
#   make test   installs what is missing, then builds and runs every test
#   make bench  times the core, the exact maths, the samplers, varnel, MT64 and Generator on peers
#   make docs   builds the documentation site into build/docs/html
#   make leg-X  builds and runs the C and C++ tests on one other target (below)

BUILD  ?= build
JOBS   ?= $(shell nproc)
PYTHON ?= python3

# The builds' own makes, started by cmake --build, would each say when they
# enter and leave the build directory, which only adds noise: the paths in
# their messages are whole.
MAKEFLAGS += --no-print-directory

# The Python tests run twice, against NumPy 1.x and 2.x, each in a virtual
# environment of its own made from requirements.txt.
VENV         := $(abspath $(BUILD))/venv-numpy
NUMPY_SPEC_1 := numpy>=1.24,<2
NUMPY_SPEC_2 := numpy>=2

# What the build and the tests need from Debian: commands that may already
# be on PATH from elsewhere, and libraries.
APT_TOOLS := g++ cmake pkg-config gappa sollya
APT_LIBS  := libgtest-dev libbenchmark-dev libmpfr-dev

# The legs beyond GCC on x86-64: clang with libstdc++, clang with libc++
# (and only the portable code paths), and aarch64, big-endian s390x and
# 32-bit i686, cross-compiled and run under qemu-user.  Each builds the core,
# the programs and the C and C++ tests, and checks the x86-64 digest of the
# core's outputs.  Google Test is built from Debian's source for the legs
# whose standard library or processor differs from the installed one's.
# The slowest come first, so that on a small machine, which runs only some
# at a time, the quick ones fill the end.
LEGS        := i686 aarch64 s390x libcxx clang
GTEST_SRC   := -DPRNG_GTEST_SOURCE=/usr/src/googletest
LEG_clang   := -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
LEG_libcxx  := $(LEG_clang) -DCMAKE_CXX_FLAGS=-stdlib=libc++ -DPRNG_PORTABLE=ON $(GTEST_SRC)
LEG_aarch64 := -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/toolchains/aarch64.cmake $(GTEST_SRC)
LEG_s390x   := -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/toolchains/s390x.cmake $(GTEST_SRC)
# GCC turns 64-bit integer code into SSE2 code on 32-bit x86, which qemu
# emulates slowly; without that pass the leg takes half the time, and its
# integer results cannot differ.
LEG_i686    := -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/toolchains/i686.cmake $(GTEST_SRC) \
               "-DCMAKE_CXX_FLAGS=-mno-stv" "-DCMAKE_C_FLAGS=-mno-stv"
APT_LEGS    := clang libomp-dev libc++-dev libc++abi-dev googletest qemu-user-static \
               g++-aarch64-linux-gnu g++-s390x-linux-gnu g++-i686-linux-gnu
SUDO := $(shell [ "$$(id -u)" -eq 0 ] || echo sudo)
# Headless Chromium, in which the docs' test opens the built pages; only where make runs as root
# (a browser is not worth a sudo prompt), and on its own, so that a browser that cannot be had
# stops nothing: that test then says so and is skipped.
APT_DOCS := $(shell [ "$$(id -u)" -eq 0 ] && echo chromium)

# NumPy 1.x has releases for Python 3.12 and older only.
NUMPY1_PYTHON := $(shell $(PYTHON) -c 'import sys; print(int(sys.version_info < (3, 13)))' 2>/dev/null)

# The demonstration test preloads a clock of its own ahead of the sanitizer
# runtime; the exhausted-heap test needs malloc to fail rather than abort.
SANITIZER_ENV := ASAN_OPTIONS=verify_asan_link_order=0:allocator_may_return_null=1 \
                 UBSAN_OPTIONS=print_stacktrace=1
# The Python modules under the sanitizers: the interpreter itself is not
# built with them, so their runtimes are preloaded, and the interpreter's own
# allocations at exit are not reported as leaks.
SANITIZER_PYTHON_ENV := LD_PRELOAD="$(shell g++ -print-file-name=libasan.so) $(shell g++ -print-file-name=libubsan.so)" \
                        ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

.PHONY: demo test test-deep test-numpy1 test-legs bench docs format deps clean

demo:
	cmake -S . -B $(BUILD)/demo -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DPRNG_VARNEL=OFF
	cmake --build $(BUILD)/demo --target prngdemo -j $(JOBS)
	$(BUILD)/demo/prngdemo/prngdemo

deps:
	@missing=""; \
	for t in $(APT_TOOLS); do command -v $$t >/dev/null || missing="$$missing $$t"; done; \
	for p in $(APT_LIBS) $(APT_LEGS); do \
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
	@for p in $(APT_DOCS); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q "ok installed" && continue; \
	  echo "Installing Debian packages: $$p"; \
	  export DEBIAN_FRONTEND=noninteractive; \
	  apt-get install -y --no-install-recommends $$p >/dev/null 2>&1 || \
	  { apt-get update >/dev/null && apt-get install -y --no-install-recommends $$p >/dev/null; } || \
	    echo "$$p did not install: the docs' test in a browser is skipped"; \
	done

$(VENV)%/ready: requirements.txt
	rm -rf $(VENV)$*
	$(PYTHON) -m venv $(VENV)$*
	$(VENV)$*/bin/python -m pip install --quiet --disable-pip-version-check \
	  -r requirements.txt "$(NUMPY_SPEC_$*)"
	touch $@

# What the docs build needs (docs/requirements.txt, the docs extra), beside the NumPy 2.x tests'
# packages.  Where pip cannot fetch them the docs' tests are skipped, which CMake says.
$(VENV)2/docs-ready: docs/requirements.txt $(VENV)2/ready
	$(VENV)2/bin/python -m pip install --quiet --disable-pip-version-check -r docs/requirements.txt \
	  && touch $@ || echo "Sphinx did not install (pip install -r docs/requirements.txt): the docs are skipped"

test: deps $(VENV)2/ready $(VENV)2/docs-ready
	cmake -S . -B $(BUILD)/test -DCMAKE_BUILD_TYPE=Release -DPython3_EXECUTABLE=$(VENV)2/bin/python
	cmake --build $(BUILD)/test -j $(JOBS)
	ctest --test-dir $(BUILD)/test --output-on-failure -j $(JOBS)
	$(MAKE) --no-print-directory test-numpy1
	cmake -S . -B $(BUILD)/sanitize -DCMAKE_BUILD_TYPE=Debug -DPRNG_SANITIZE=ON -DPRNG_VARNEL=OFF
	cmake --build $(BUILD)/sanitize -j $(JOBS)
	$(SANITIZER_ENV) ctest --test-dir $(BUILD)/sanitize --output-on-failure -j $(JOBS)
	cmake -S . -B $(BUILD)/sanitize-python -DCMAKE_BUILD_TYPE=Debug -DPRNG_SANITIZE=ON \
	  -DBUILD_TESTING=OFF -DPRNG_BENCH=OFF -DPython3_EXECUTABLE=$(VENV)2/bin/python
	cmake --build $(BUILD)/sanitize-python -j $(JOBS) --target varnel varnel_streams
	$(SANITIZER_PYTHON_ENV) VARNEL_DIR=$(abspath $(BUILD))/sanitize-python/varnel \
	  timeout 1200 $(VENV)2/bin/python -m pytest -q -p no:cacheprovider -c pytest.ini tests/python/test_varnel_hostile.py \
	  tests/python/test_varnel_fill_threads.py \
	  tests/python/test_varnel_integers.py tests/python/test_varnel_shuffles.py \
	  tests/python/test_generator_methods.py tests/python/test_generator_values.py
	$(MAKE) --no-print-directory test-legs

# The legs run side by side on one budget of $(JOBS) jobs.  Their builds
# take jobs from make's jobserver (the + of leg-% passes it on to them);
# CTest cannot, so each leg's tests run its share of the budget.  Each leg
# says what it is doing as it goes (tests/legs/leg.sh).
test-legs: deps
	$(MAKE) --no-print-directory -j $(JOBS) \
	  LEG_TEST_JOBS=$(shell expr $(JOBS) / $(words $(LEGS)) \| 1) $(addprefix leg-,$(LEGS))

# A leg alone, outside a parallel make, has all $(JOBS) to itself.  The +
# would run the leg under make -n too, which only prints it instead.
leg-%: deps
	+@mkdir -p $(BUILD); \
	$(if $(findstring n,$(firstword -$(MAKEFLAGS))),echo) sh tests/legs/leg.sh $* $(BUILD)/leg-$* \
	  "$(if $(findstring jobserver,$(MAKEFLAGS)),,$(JOBS))" $(or $(LEG_TEST_JOBS),$(JOBS)) \
	  -Wno-dev -DCMAKE_BUILD_TYPE=Release -DPRNG_VARNEL=OFF -DPRNG_BENCH=OFF $(LEG_$*)

# The deeper run of the Generator's goodness-of-fit tests: 10^8 values of every method of the
# samplers' table, in 1000 cells, against its exact law, of the counting laws at their tables
# of parameters, and of the gamma family at its table of parameters and edges, in 200 cells; it
# says how long it took.
test-deep: deps $(VENV)2/ready
	cmake -S . -B $(BUILD)/test -DCMAKE_BUILD_TYPE=Release -DPython3_EXECUTABLE=$(VENV)2/bin/python
	cmake --build $(BUILD)/test -j $(JOBS) --target varnel varnel_streams prngcore_samplers
	@start=$$(date +%s); \
	PRNG_FIT_VALUES=100000000 VARNEL_DIR=$(abspath $(BUILD))/test/varnel \
	  $(VENV)2/bin/python -m pytest -q -p no:cacheprovider -c pytest.ini tests/python/test_sampler_fit.py \
	  tests/python/test_generator_counting.py \
	  -k "test_generator_method_chi_square_against_the_exact_law or test_gamma_family_against_the_exact_law or hypergeometric_chi_square or logseries_chi_square or zipf_chi_square"; \
	  status=$$?; \
	echo "The deeper run took $$(( $$(date +%s) - start )) s"; exit $$status

test-numpy1:
ifeq ($(NUMPY1_PYTHON),1)
	$(MAKE) --no-print-directory $(VENV)1/ready
	cmake -S . -B $(BUILD)/test-numpy1 -DCMAKE_BUILD_TYPE=Release -DPython3_EXECUTABLE=$(VENV)1/bin/python
	cmake --build $(BUILD)/test-numpy1 -j $(JOBS)
	ctest --test-dir $(BUILD)/test-numpy1 --output-on-failure -j $(JOBS) -L python
else
	@echo "NumPy 1.x has no release for this Python: the tests against it are skipped"
endif

# The documentation site from the modules of build/test, the same build as make test's docs.build
# but kept where a reader looks (make test builds it with warnings as errors and checks it).
docs: deps $(VENV)2/ready $(VENV)2/docs-ready
	cmake -S . -B $(BUILD)/test -DCMAKE_BUILD_TYPE=Release -DPython3_EXECUTABLE=$(VENV)2/bin/python
	cmake --build $(BUILD)/test -j $(JOBS) --target varnel varnel_streams
	@start=$$(date +%s); \
	VARNEL_DIR=$(abspath $(BUILD))/test/varnel MPLBACKEND=Agg $(VENV)2/bin/python -m sphinx -q -b html \
	  -d $(BUILD)/docs/doctrees docs $(BUILD)/docs/html; status=$$?; \
	echo "The docs took $$(( $$(date +%s) - start )) s: $(BUILD)/docs/html/index.html"; exit $$status

# NumPy's BLAS plays no part in random generation; one BLAS thread keeps
# its idle threads from competing with the timed code.
BENCH_ENV := env -u OPENBLAS_CORETYPE -u OPENBLAS_L2_SIZE OPENBLAS_NUM_THREADS=1

# mkl_random, a peer of the Python benchmarks where pip can fetch it (it has
# wheels for x86-64 only), installed beside the NumPy the tests use, which
# stays as it is; without it the benchmarks leave its columns out.
MKL_INSTALL := $(VENV)2/bin/python -m pip install --quiet --disable-pip-version-check \
  --retries 1 mkl_random "numpy==$$($(VENV)2/bin/python -c 'import numpy; print(numpy.__version__)')"

bench: deps $(VENV)2/ready
	cmake -S . -B $(BUILD)/test -DCMAKE_BUILD_TYPE=Release -DPython3_EXECUTABLE=$(VENV)2/bin/python
	cmake --build $(BUILD)/test -j $(JOBS) --target bench_core bench_parallel bench_exact_math bench_poisson varnel varnel_streams
	@echo; echo "== The core one draw at a time and in bulk fills on each level, the C++ engine" \
	  "and std::mt19937_64, 10^2 to 10^7 values a row; threads; jumps (bench_core)"
	$(BUILD)/test/bench/bench_core --benchmark_min_time=0.2
	@echo; echo "== The fills on 1 to 8 threads into 10^8 doubles, against a constant written" \
	  "on as many threads (bench_parallel)"
	$(BUILD)/test/bench/bench_parallel --benchmark_min_time=0.5
	@echo; echo "== The correctly rounded functions' kernels on each level against the C" \
	  "library's, per value, on the samplers' arguments; then one call a value, with" \
	  "lngamma, and a Markdown table of those (bench_exact_math)"
	$(BUILD)/test/bench/bench_exact_math --benchmark_min_time=0.2
	@echo; echo "== The Poisson sampler's fills on each level and its single deviates, per" \
	  "value, at means from 3.5 to 10^9 (bench_poisson)"
	$(BUILD)/test/bench/bench_poisson --benchmark_min_time=0.2
	@$(VENV)2/bin/python -c 'import mkl_random' 2>/dev/null || $(MKL_INSTALL) >/dev/null 2>&1 || \
	  echo "mkl_random did not install here (pip install mkl_random): the benchmarks leave it out"
	@echo; echo "== The samplers against NumPy's and mkl_random's, n = 10^6 on one processor," \
	  "as a Markdown table (bench_samplers.py)"
	$(BENCH_ENV) PYTHONPATH=$(BUILD)/test/varnel $(VENV)2/bin/python bench/bench_samplers.py
	@echo; echo "== varnel against NumPy's generators, and threads (bench_numpy.py)"
	$(BENCH_ENV) PYTHONPATH=$(BUILD)/test/varnel $(VENV)2/bin/python bench/bench_numpy.py \
	  --plot $(BUILD)/bench.png
	@echo; echo "== NumPy's Generator on MT64 against NumPy's bit generators, and the fills" \
	  "into existing arrays (bench_bitgen.py)"
	$(BENCH_ENV) PYTHONPATH=$(BUILD)/test/varnel \
	  $(VENV)2/bin/python bench/bench_bitgen.py
	@echo; echo "== varnel_streams.Generator against NumPy's Generator(PCG64) and mkl_random," \
	  "n = 10^6 and size=None on one processor, as a Markdown table (bench_generator.py)"
	$(BENCH_ENV) PYTHONPATH=$(BUILD)/test/varnel $(VENV)2/bin/python bench/bench_generator.py \
	  --json docs/bench/generator.json
	@echo; echo "== varnel_streams' Dask uniform arrays against dask.array.random on 4 local" \
	  "worker processes (bench_dask.py)"
	$(BENCH_ENV) PYTHONPATH=$(BUILD)/test/varnel $(VENV)2/bin/python bench/bench_dask.py

# Formats the C and C++ sources with the checked-in .clang-format.
format:
	git ls-files '*.c' '*.cpp' '*.h' '*.hpp' | xargs clang-format -i

clean:
	rm -rf $(BUILD)
