# quorbel: the __quorbel__ JSON writer for Octave.
#
#   make               build src/__quorbel__.oct
#   make demo          install what is missing, build, write an example value
#   make check         install what is missing, build, run every test
#   make check-memory  the valgrind suites alone
#   make check-long    the number suites with 10^7 values of each type
#   make dist          the Octave package, build/quorbel-VERSION.tar.gz
#   make bench         speed and memory against jsonencode
#   make compare       side by side with jsonencode, for the README
#   make fuzz          the libFuzzer harness for FUZZ_SECONDS (default 300)
#   make clean

OCTAVE := octave-cli --norc --quiet --no-history

all:
	$(MAKE) -C src

deps:
	@tools/deps

# The portable build, beside the main one, so that the tests run against
# both: std::to_chars in place of Dragonbox, and the string escaper
# without its SSE2 scan.
fallback:
	@mkdir -p build/fallback
	cp -p src/__quorbel__.cc src/Makefile build/fallback/
	$(MAKE) -C build/fallback DRAGONBOX=no SSE2=no

# Test-only oct-files: the literal number search used as the reference.
oracle:
	@mkdir -p build/oracle
	$(MAKE) -C test/oracle OUT=$(CURDIR)/build/oracle

demo: deps all
	@$(OCTAVE) --eval "addpath ('src'); \
	  s.type = 'line'; s.data.labels = {'a', 'b'}; s.data.datasets.data = 5; \
	  disp (__quorbel__ (s, {'data.datasets.data'}))"

check: deps all fallback oracle dist
	test/run

# The memory check under valgrind, with the check of the check itself.
check-memory: deps all oracle
	test/run memory memory-selftest

check-long: deps all fallback oracle
	NUMBERS_COUNT=10000000 test/run numbers numbers-fallback

# The Octave package: DESCRIPTION, INDEX, COPYING and src/.
VERSION := $(shell sed -n 's/^Version: //p' pkg/DESCRIPTION)
DIST := quorbel-$(VERSION)

dist:
	rm -rf build/dist && mkdir -p build/dist/$(DIST)/src
	cp pkg/DESCRIPTION pkg/INDEX build/dist/$(DIST)/
	cp /usr/share/common-licenses/GPL-3 build/dist/$(DIST)/COPYING
	cp src/Makefile src/__quorbel__.cc build/dist/$(DIST)/src/
	tar -C build/dist -czf build/$(DIST).tar.gz $(DIST)
	@echo "built build/$(DIST).tar.gz"

# Speed against Octave's jsonencode; not a test.
bench: all
	bench/run

# The side-by-side table with jsonencode, for the README.
compare: all
	bench/compare

# The fuzzer: the module built with clang++ and the sanitizers into
# build/fuzz/module, and the libFuzzer harness beside it, run for
# FUZZ_SECONDS on FUZZ_JOBS processes.  Needs clang++, its libFuzzer
# runtime and nlohmann's JSON headers.
FUZZ_SECONDS ?= 300
FUZZ_JOBS ?= 1
FUZZ_SANITIZE := -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all

fuzz-build: deps
	@mkdir -p build/fuzz/module
	cp -p src/__quorbel__.cc src/Makefile build/fuzz/module/
	env CXX=clang++ CXXLD=clang++ \
	  CXXFLAGS="-g -O1 -fno-omit-frame-pointer $(FUZZ_SANITIZE)" \
	  LDFLAGS="-shared -Wl,-Bsymbolic $(FUZZ_SANITIZE)" \
	  $(MAKE) -C build/fuzz/module
	$(MAKE) -C test/fuzz OUT=$(CURDIR)/build/fuzz fuzzer

fuzz: fuzz-build
	test/fuzz/run $(FUZZ_SECONDS) $(FUZZ_JOBS)

.PHONY: fuzz fuzz-build

clean:
	$(MAKE) -C src clean
	rm -rf build

.PHONY: all deps fallback oracle dist demo check check-memory check-long bench compare clean
