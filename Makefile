# A thin front end over the CMake build.
#   make demo   builds and runs the OpenMP demonstration
#   make test   installs what is missing, then builds and runs every test

BUILD ?= build
JOBS  ?= $(shell nproc)

# What the build and the tests need from Debian: commands that may already
# be on PATH from elsewhere, and libraries.
APT_TOOLS := g++ cmake pkg-config
APT_LIBS  := libgtest-dev
SUDO := $(shell [ "$$(id -u)" -eq 0 ] || echo sudo)

# The demonstration test preloads a clock of its own ahead of the sanitizer
# runtime; the exhausted-heap test needs malloc to fail rather than abort.
SANITIZER_ENV := ASAN_OPTIONS=verify_asan_link_order=0:allocator_may_return_null=1 \
                 UBSAN_OPTIONS=print_stacktrace=1

.PHONY: demo test deps clean

demo:
	cmake -S . -B $(BUILD)/demo -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
	cmake --build $(BUILD)/demo --target prngdemo -j $(JOBS)
	$(BUILD)/demo/prngdemo/prngdemo

deps:
	@missing=""; \
	for t in $(APT_TOOLS); do command -v $$t >/dev/null || missing="$$missing $$t"; done; \
	for p in $(APT_LIBS); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q "ok installed" || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  echo "Installing Debian packages:$$missing"; \
	  export DEBIAN_FRONTEND=noninteractive; \
	  $(SUDO) apt-get install -y --no-install-recommends $$missing || \
	  { $(SUDO) apt-get update && $(SUDO) apt-get install -y --no-install-recommends $$missing; }; \
	fi

test: deps
	cmake -S . -B $(BUILD)/test -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD)/test -j $(JOBS)
	ctest --test-dir $(BUILD)/test --output-on-failure -j $(JOBS)
	cmake -S . -B $(BUILD)/sanitize -DCMAKE_BUILD_TYPE=Debug -DPRNG_SANITIZE=ON
	cmake --build $(BUILD)/sanitize -j $(JOBS)
	$(SANITIZER_ENV) ctest --test-dir $(BUILD)/sanitize --output-on-failure -j $(JOBS)

clean:
	rm -rf $(BUILD)
