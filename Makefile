# quorbel: the __quorbel__ JSON writer for Octave.
#
#   make               build src/__quorbel__.oct
#   make demo          install what is missing, build, write an example value
#   make check         install what is missing, build, run every test
#   make search        the literal-search build, build/search
#   make check-memory  the valgrind suites alone
#   make check-long    the number suites with 10^7 values of each type
#   make check-exhaustive  every single, and families of doubles; hours
#   make dist          the Octave package, build/quorbel-VERSION.tar.gz
#   make bench         speed and memory against jsonencode
#   make compare       side by side with jsonencode, for the README
#   make check-releases  the README's set-up in fresh chroots of each Debian release (root)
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

# The literal-search build, beside the main one: every number written by
# snprintf and strtod or strtof, as where the standard library has no
# floating-point std::to_chars.
search:
	@mkdir -p build/search
	cp -p src/__quorbel__.cc src/Makefile build/search/
	$(MAKE) -C build/search NUMBERS=search
.PHONY: search

# Test-only oct-files: the literal number search used as the reference.
oracle:
	@mkdir -p build/oracle
	$(MAKE) -C test/oracle OUT=$(CURDIR)/build/oracle

demo: deps all
	@$(OCTAVE) --eval "addpath ('src'); \
	  s.type = 'line'; s.data.labels = {'a', 'b'}; s.data.datasets.data = 5; \
	  disp (__quorbel__ (s, {'data.datasets.data'}))"

check: deps all fallback search oracle dist
	test/run

# The memory check under valgrind, with the check of the check itself.
check-memory: deps all oracle
	test/run memory memory-selftest

check-long: deps all fallback search oracle
	NUMBERS_COUNT=10000000 test/run numbers numbers-fallback numbers-search

# Every single bit pattern and families of doubles, each number writer
# against the literal search; hours of processor time, so not in make
# check.  JOBS processes (default: all processors); EVERY=N checks every
# N-th chunk only, for a quick run; CHUNK_BITS, DOUBLES: see
# test/exhaustive/run.
EXHAUSTIVE_WRITERS := src build/fallback build/search
EXHAUSTIVE_SETTINGS = JOBS="$(JOBS)" EVERY="$(EVERY)" CHUNK_BITS="$(CHUNK_BITS)" \
  DOUBLES="$(DOUBLES)" SHOW="$(SHOW)"

check-exhaustive: deps all fallback search oracle
	$(EXHAUSTIVE_SETTINGS) WRITERS="$(EXHAUSTIVE_WRITERS)" test/exhaustive/run
.PHONY: check-exhaustive

# The same machinery on a small range with a writer that has planted
# faults: each must be found.
check-exhaustive-selftest: deps all fallback search oracle build/exhaustive/wrong/__quorbel__.oct
	$(EXHAUSTIVE_SETTINGS) test/exhaustive/run --selftest
.PHONY: check-exhaustive-selftest

build/exhaustive/wrong/__quorbel__.oct: test/exhaustive/wrong.cc
	@mkdir -p $(@D)
	mkoctfile -Wall -Wextra -o $@ $<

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

# The README's two commands on fresh systems of each Debian release that
# ships Octave; needs root.  Not part of make check.
check-releases:
	tools/check-releases

clean:
	$(MAKE) -C src clean
	rm -rf build

.PHONY: all deps fallback oracle dist demo check check-memory check-long bench compare check-releases clean
