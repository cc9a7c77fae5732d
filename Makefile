# The commands the README names. Everything is built with CMake; this file
# only gives the commands their names.
PREFIX ?= /usr/local
# DESTDIR stages an install (for packaging): make install DESTDIR=/tmp/stage
DESTDIR ?=
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
# Many tests wait on a server, a terminal or a clock more than they compute:
# twice as many tests as jobs at a time keep the processors busy.
TEST_JOBS ?= $(shell echo $$(( $(JOBS) * 2 )))
BUILD := build
TEST_BUILD := build-test
FUZZ_BUILD := build-fuzz
FUZZ_SECONDS ?= 300
SITE := $(BUILD)/site
# The INDI driver, the reducer and the robot are built unless turned off
# (make run INDI=OFF REDUCE=OFF needs only what KORVELIN needs; the robot
# goes with the driver);
# WERROR=ON makes every warning an error (the CI build).
INDI ?= ON
REDUCE ?= ON
ROBOT ?= ON
WERROR ?= OFF
OPTIONS = -DKM_INDI=$(INDI) -DKM_REDUCE=$(REDUCE) -DKM_ROBOT=$(ROBOT) -DKM_WERROR=$(WERROR)
DEPS = KM_INDI=$(INDI) KM_REDUCE=$(REDUCE) KM_ROBOT=$(ROBOT) bash scripts/deps.sh

.PHONY: all deps test-deps build run marquel test fuzz install uninstall bench clean

all: build

# What building needs (deps), and what building and testing need (test-deps).
deps:
	@$(DEPS) build

test-deps:
	@$(DEPS) test

build: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKM_TESTS=OFF $(OPTIONS) \
		-DCMAKE_INSTALL_PREFIX=$(abspath $(PREFIX)) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

# The observing directory: copied from site/ on the first run and kept
# afterwards, so the observer's own settings survive.
site: build
	@bash scripts/make-site.sh $(BUILD)/bin $(SITE)

run: site
	@cd $(SITE) && ../bin/korvelin

marquel: site
	@cd $(SITE) && ../bin/marquel

# The tests include a few seconds of each fuzz target, built apart with clang
# in $(FUZZ_BUILD) beside the test build (the fuzz_build test builds it again
# when it is out of date); its log is $(TEST_BUILD)/fuzz-build.log.
test: test-deps
	@cmake -S . -B $(TEST_BUILD) -DCMAKE_BUILD_TYPE=Debug -DKM_SANITIZE=ON -DKM_TESTS=ON $(OPTIONS) \
		-DKM_FUZZ_BUILD=$(abspath $(FUZZ_BUILD)) >/dev/null
	@bash scripts/fuzz.sh build $(FUZZ_BUILD) $(JOBS) > $(TEST_BUILD)/fuzz-build.log 2>&1 & fuzz=$$!; \
	  cmake --build $(TEST_BUILD) -j $(JOBS); built=$$?; \
	  wait $$fuzz; fuzzed=$$?; \
	  if [ $$fuzzed -ne 0 ]; then cat $(TEST_BUILD)/fuzz-build.log; [ $$fuzzed -eq 77 ] || exit 1; fi; \
	  exit $$built
	@cd $(TEST_BUILD) && ctest --output-on-failure -j $(TEST_JOBS)

# Every fuzz target for FUZZ_SECONDS, JOBS of them at a time; what they find
# is kept in $(FUZZ_BUILD)/findings.
fuzz: test-deps
	@bash scripts/fuzz.sh build $(FUZZ_BUILD) $(JOBS)
	@bash scripts/fuzz.sh all $(FUZZ_BUILD) $(FUZZ_SECONDS) $(JOBS)

# The programs know PREFIX (they look for the help file there), so the build
# is configured with it; DESTDIR only moves where the files are written.
install: build
	@DESTDIR="$(DESTDIR)" cmake --install $(BUILD)

# Removes what the last install wrote (build/install_manifest.txt), under
# the same DESTDIR.
uninstall:
	@DESTDIR="$(DESTDIR)" cmake --build $(BUILD) --target uninstall

bench: build
	@bash scripts/bench.sh $(BUILD)/bin

clean:
	rm -rf $(BUILD) $(TEST_BUILD) $(FUZZ_BUILD)
