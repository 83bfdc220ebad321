# quorbel: the __quorbel__ JSON writer for Octave.  make help prints the
# targets below, one line each, read from this comment.
#
#   make               build src/__quorbel__.oct
#   make help          this list of targets
#   make deps          install what DEPS_GROUPS (default: check) needs, tools/deps
#   make demo          install what is missing, build, draw a chart, build/demo
#   make doc-chart     remake doc/chart.png, the README's picture, from make demo
#   make doc-readme    remake doc/README.md, the installed copies' README
#   make check         install what is missing, build, run every test
#   make fallback      the portable build (std::to_chars, no SSE2), build/fallback
#   make search        every number by the literal search, build/search
#   make sanitize      the three builds under ASan and UBSan, build/sanitize*
#   make check-memory  the valgrind suites alone
#   make check-long    the number suites with 10^7 values of each type
#   make check-exhaustive  every single, and families of doubles; hours
#   make check-exhaustive-selftest  its run on planted faults, which it must find
#   make check-sanitize  the suites under AddressSanitizer and UBSan
#   make check-mutants every small change of the module, each caught by a suite
#   make check-mutants-selftest  the mutant runner against itself
#   make coverage      the suites' line and branch coverage, with gcovr
#   make dist          the Octave package, build/quorbel-VERSION.tar.gz
#   make deb           the Debian package octave-quorbel, build/deb
#   make check-deb     that package built by sbuild, with lintian, piuparts and
#                      autopkgtest, then installed, tested and purged here (root)
#   make check-deb-version  debian/changelog at DESCRIPTION's version
#   make bench         speed and memory against jsonencode, and the cost per element as values grow
#   make compare       side by side with jsonencode (devel/bench.md), then make bench
#   make check-releases  the README in fresh chroots of each Debian release (root)
#   make check-arches  the same on every other architecture with Octave (root)
#   make fuzz          the libFuzzer harness for FUZZ_SECONDS (default 300)
#   make clean         remove the builds, build/ and Python's caches

OCTAVE := octave-cli --norc --quiet --no-history

# Sub-makes in other folders print no Entering/Leaving directory lines.
all:
	@$(MAKE) --no-print-directory -C src

# The lines "#   make TARGET  what it does" of the comment at the top.
help:
	@sed -n 's/^#   \(make .*\)/\1/p' $(firstword $(MAKEFILE_LIST))
.PHONY: help

# What the targets need, installed by tools/deps in groups: make, demo,
# check, fuzz, deb, check-deb, coverage.  A target that needs a group runs
# deps first, then makes its builds in a make of their own, so that make -j
# never builds before deps has installed Octave.
DEPS_GROUPS ?= check
deps:
	@tools/deps $(DEPS_GROUPS)

# The builds beside the main one in src/, each in build/NAME, made from
# src/ by src/Makefile's OUT= without a copy of the source.  They are the
# columns of test/suites, which says which suites run on which; each
# one's switches are written here, once.  They do not depend on each
# other, so make -j builds them side by side.
#
#   fallback           std::to_chars in place of Dragonbox, and the string
#                      escaper without its SSE2 scan: the portable build
#   search             every number by snprintf and strtod or strtof, as
#                      where the standard library has no floating-point
#                      std::to_chars and double-conversion is missing
#   dconv              the shortest digits from double-conversion, as where
#                      the standard library has no floating-point
#                      std::to_chars (Debian 11), forced here
#   sanitize, sanitize-fallback, sanitize-search
#                      the three under AddressSanitizer and UBSan (below),
#                      with the assert () checks that the others leave out
#   fuzz               the module of the fuzzer, in build/fuzz/module
#
# The list is read here from test/suites' header, the first line that is
# not a comment: its columns after main up to needs.
VARIANTS := $(shell awk '!/^\#/ && NF { for (i = 1; i <= NF && $$i != "needs"; i++) \
                          if (b) print $$i; else b = $$i == "main"; exit }' test/suites) fuzz

fallback_SWITCHES = DRAGONBOX=no SSE2=no
search_SWITCHES = NUMBERS=search
dconv_SWITCHES = NUMBERS=double-conversion
sanitize_SWITCHES = MKOCTFILE='$(SANITIZE_MKOCTFILE)' ASSERTS=yes
sanitize-fallback_SWITCHES = $(fallback_SWITCHES) MKOCTFILE='$(SANITIZE_MKOCTFILE)' ASSERTS=yes
sanitize-search_SWITCHES = $(search_SWITCHES) MKOCTFILE='$(SANITIZE_MKOCTFILE)' ASSERTS=yes
fuzz_SWITCHES = MKOCTFILE='$(FUZZ_MKOCTFILE)'
fuzz_OUT := build/fuzz/module

# build-NAME makes variant NAME alone; NAME may take more with it.
$(VARIANTS:%=build-%):
	@$(MAKE) --no-print-directory -C src \
	  OUT=$(CURDIR)/$(or $($(@:build-%=%)_OUT),build/$(@:build-%=%)) $($(@:build-%=%)_SWITCHES)

# make NAME makes variant NAME, but for the group sanitize (below) and
# fuzz, which is the fuzzer's run; its module is build-fuzz.
$(filter-out sanitize fuzz,$(VARIANTS)): %: build-%

.PHONY: $(VARIANTS) $(VARIANTS:%=build-%)

# $(call after_deps,GROUP,TARGETS): tools/deps for GROUP, then TARGETS in
# a make of their own, so that make -j never builds before deps has
# installed Octave.  The builds run side by side even under a plain make
# (as .ci/run's make check): a make given no -j builds them with one job
# a processor.
BUILD_JOBS = $(if $(findstring j,$(filter-out --%,$(MAKEFLAGS))),,-j$(shell nproc))
after_deps = tools/deps $(1) && $(MAKE) --no-print-directory $(BUILD_JOBS) $(2)

# $(call instances,SUITE...): make check's instances of those suites, and
# $(call builds_of,INSTANCES): the build targets that they take here; for
# a recipe, from test/run, which reads test/suites.
instances = $$(test/run --list $(foreach s,$(1),--suite $(s)))
builds_of = $$(test/run --builds check $(1) | sed 's/^/build-/')

# Test-only oct-files: the literal number search used as the reference.
oracle:
	@mkdir -p build/oracle
	$(MAKE) --no-print-directory -C test/oracle OUT=$(CURDIR)/build/oracle

# The reference program (test/fuzz/reference.cc) of the fuzz-replay and
# random suites and of check-exhaustive, which test/fuzz/reference also
# builds when it is missing; made here beside the modules.
reference:
	@mkdir -p build/reference
	$(MAKE) --no-print-directory -C test/fuzz OUT=$(CURDIR)/build/reference reference

# Also a page that draws a chart with Debian's Chart.js, and its picture.
CHART_JS := /usr/share/javascript/chart.js/Chart.min.js

demo:
	@tools/deps demo
	@$(MAKE) --no-print-directory all
	@$(OCTAVE) --eval "addpath ('src'); \
	  s.type = 'line'; s.data.labels = {'a', 'b'}; s.data.datasets.data = 5; \
	  disp (__quorbel__ (s, {'data.datasets.data'}))"
	@test -f $(CHART_JS) || { echo "demo: no $(CHART_JS) (Debian's libjs-chart.js)"; exit 1; }
	@mkdir -p build/demo
	@cp -L $(CHART_JS) build/demo/Chart.min.js
	@$(OCTAVE) tools/demo_chart.m build/demo/chart.html
	@echo "wrote build/demo/chart.html"
	@if command -v chromium >/dev/null 2>&1; then \
	  python3 tools/headless.py screenshot build/demo/chart.html build/demo/chart.png 800x450 \
	    && echo "wrote build/demo/chart.png"; \
	elif [ -n "$$QUORBEL_EMULATED" ] || tools/not-offered chromium >/dev/null; then \
	  echo "demo: no browser here for the picture (no chromium); open build/demo/chart.html in a browser"; \
	else \
	  echo "demo: chromium is missing (make deps installs it)"; exit 1; \
	fi

# The picture in the README; not byte-reproducible, so not checked.
doc-chart: demo
	@mkdir -p doc
	cp build/demo/chart.png doc/chart.png
.PHONY: doc-chart

# doc/README.md, the user's document that travels with each installed
# copy (pkg install copies doc/, and the Debian package installs it): the
# README less its parts for a clone, made by tools/check-readme
# --user-doc.  The package suite checks the installed copy against it.
doc-readme:
	tools/check-readme --user-doc README.md > doc/README.md.new
	mv doc/README.md.new doc/README.md
.PHONY: doc-readme

# The builds that make check runs suites on come from test/suites: those
# that run here (the sanitize builds need g++'s libasan, and are skipped
# under emulation).
check:
	@$(call after_deps,check,all oracle reference dist $$(test/run --builds check | sed 's/^/build-/'))
	test/run

# The memory check under valgrind, with the check of the check itself.
check-memory:
	@$(call after_deps,check,all oracle $(call builds_of,$(call instances,memory)))
	test/run $(call instances,memory memory-selftest)

check-long:
	@$(call after_deps,check,all oracle $(call builds_of,$(call instances,numbers)))
	NUMBERS_COUNT=10000000 test/run $(call instances,numbers)

# The module under AddressSanitizer and UndefinedBehaviorSanitizer, in
# the main build, the portable one and the literal-search one, and the
# faulty test-only oct-file that shows the check can fail.  Octave itself
# is not instrumented: the tests preload gcc's own libasan, so these are
# built with g++ (a module from another compiler does not work with that
# runtime).  GCC leaves float-cast-overflow out of "undefined": it is
# named too.  Its vptr check is left out: at each static_cast it asks for
# the type information of the class cast to and its bases, which Octave 11
# does not export for all of them (octave_base_scalar<octave_uint64>), so
# that the module would not load; every cast of the module follows a test
# of the value's type_id ().  The flags are part of MKOCTFILE, so that the
# build stamp sees them.
SANITIZE_FLAGS := -g -O2 -fsanitize=address,undefined,float-cast-overflow \
                  -fno-sanitize=vptr -fno-sanitize-recover=all -fno-omit-frame-pointer
SANITIZE_MKOCTFILE := env CXX=g++ "CXXFLAGS=$(SANITIZE_FLAGS)" \
                      "LDFLAGS=$(SANITIZE_FLAGS)" mkoctfile

SANITIZE_BUILDS := $(filter sanitize%,$(VARIANTS))
sanitize: $(SANITIZE_BUILDS:%=build-%)

# The faulty oct-file of the sanitizers' self-test comes with their main
# build.
build-sanitize: build/sanitize/faulty.oct

build/sanitize/faulty.oct: test/sanitize/faulty.cc Makefile
	@mkdir -p build/sanitize
	$(SANITIZE_MKOCTFILE) -Wall -Wextra -o $@ $<

# Every suite of test/suites on the sanitize builds, the full cells too.
# Not part of check as a whole: the deep cases alone take over ten
# minutes under ASan.
check-sanitize:
	@$(call after_deps,check,sanitize oracle reference)
	test/run sanitize-selftest $$(test/run --list all $(SANITIZE_BUILDS))

.PHONY: sanitize check-sanitize

# Every single bit pattern and families of doubles, each number writer
# (the builds the numbers suite runs on) against the literal search, by
# the reference program in chunks that make -j runs; hours of processor
# time, so not in make check.  JOBS chunks at once (default: all
# processors); EVERY=N checks every N-th chunk only, for a quick run;
# CHUNK_BITS, DOUBLES, SHOW: see test/exhaustive/run.
EXHAUSTIVE_SETTINGS = JOBS="$(JOBS)" EVERY="$(EVERY)" CHUNK_BITS="$(CHUNK_BITS)" \
  DOUBLES="$(DOUBLES)" SHOW="$(SHOW)"
EXHAUSTIVE_NEEDS = all reference build/exhaustive/wrong/__quorbel__.oct \
  $(call builds_of,$(call instances,numbers))

check-exhaustive:
	@$(call after_deps,check,$(EXHAUSTIVE_NEEDS))
	$(EXHAUSTIVE_SETTINGS) WRITERS="$$(test/run --folders $(call instances,numbers))" \
	  test/exhaustive/run
.PHONY: check-exhaustive

# Its self-test alone: a small range with a writer that has planted
# faults, a chunk cut short and a folder without a module, each of which
# must be found.
check-exhaustive-selftest:
	@$(call after_deps,check,$(EXHAUSTIVE_NEEDS))
	$(EXHAUSTIVE_SETTINGS) WRITERS="$$(test/run --folders $(call instances,numbers))" \
	  test/exhaustive/run --selftest
.PHONY: check-exhaustive-selftest

build/exhaustive/wrong/__quorbel__.oct: test/exhaustive/wrong.cc test/oracle/literal_search.h
	@mkdir -p $(@D)
	mkoctfile -Wall -Wextra -o $@ $<

# The Octave package is the repository itself: DESCRIPTION, INDEX,
# COPYING and NEWS at the top, the module in src/.  make dist makes the
# tarball that git archive makes of any commit, of HEAD here, and not a
# slimmer one: it is then the very tarball that users install from the
# repository and the one that the package suite installs, and the Debian
# source package gets the whole upstream source, tests included, as its
# orig tarball.  pkg install takes src/, doc/ and the files at the top
# and leaves test/, tools/, bench/ and devel/ (the contributors'
# documents) alone; debian/ is left out of the
# archive (.gitattributes), since the Debian source package adds its own.
# git archive dates every file at the commit and gzip -n leaves out its
# own time stamp, so one commit always gives the same tarball.
# Uncommitted changes are not in it.
VERSION := $(shell sed -n 's/^Version: //p' DESCRIPTION)
DIST := quorbel-$(VERSION)

dist:
	@mkdir -p build
	@git diff --quiet HEAD -- || echo "dist: note: uncommitted changes are not in the tarball"
	git archive --format=tar --prefix=$(DIST)/ -o build/$(DIST).tar HEAD
	gzip -n -9 -f build/$(DIST).tar
	@echo "built build/$(DIST).tar.gz"

# The Debian package octave-quorbel, built with dh-octave in build/deb
# (the source package too), from make dist's tarball as the orig tarball
# and this folder's debian/.  The build profiles, which choose the number
# writer, come from tools/deb-profiles.  dpkg-buildpackage's whole output,
# the package's tests at build time among it, goes to build/deb/build.log;
# make deb prints what it built, the number writer and the tests' count,
# and the log's last lines when the build fails.  lintian checks the
# package in make check-deb, where sbuild runs it.
DEB_DIR := build/deb
DEB_LOG := $(DEB_DIR)/build.log

deb:
	@tools/deps deb
	@$(MAKE) --no-print-directory -s check-deb-version dist
	@rm -rf $(DEB_DIR) && mkdir -p $(DEB_DIR)
	@cp build/$(DIST).tar.gz $(DEB_DIR)/octave-quorbel_$(VERSION).orig.tar.gz
	@tar -C $(DEB_DIR) -xzf $(DEB_DIR)/octave-quorbel_$(VERSION).orig.tar.gz
	@cp -R debian $(DEB_DIR)/$(DIST)/
	@echo "deb: building octave-quorbel $$(dpkg-parsechangelog -S Version) with dpkg-buildpackage" \
	  "(its whole output: $(DEB_LOG))"
	@cd $(DEB_DIR)/$(DIST) && profiles=$$($(CURDIR)/tools/deb-profiles 2>>../build.log) \
	  && dpkg-buildpackage -us -uc $$profiles >>../build.log 2>&1 \
	  || { tail -n 40 $(CURDIR)/$(DEB_LOG); \
	       echo "deb: dpkg-buildpackage stopped; its whole output is in $(DEB_LOG)"; exit 1; }
	@sed -n 's/^__quorbel__.oct: numbers written by \(.*\)/deb: numbers written by \1/p' $(DEB_LOG) | head -n 1
	@sed -n 's/^Summary: \([0-9]*\) tests, \([0-9]*\) passed.*/deb: the tests at build time: \2 of \1 passed/p' $(DEB_LOG)
	@ls $(DEB_DIR)/*.deb $(DEB_DIR)/*.dsc | sed 's/^/deb: built /'

# The package that make deb built, checked with Debian's own tools and then
# as a user of this release gets it; needs root.  tools/sbuild-check: sbuild
# builds make deb's .dsc again in a minimal system of this release with the
# Build-Depends alone (its .debs in build/sbuild), and runs lintian on them
# there (any error or warning that debian/ does not override fails),
# piuparts (installed and purged in a minimal system, nothing left behind)
# and autopkgtest (the package's tests in a minimal system of their own);
# the minimal systems are made once, in build/deb-systems.  Then
# tools/check-deb: make deb's .deb installed here, its README, its tests
# from an empty folder and from its own file (dpkg -S), its purge and pkg
# list after it; with PREVIOUS=DIR, a folder of an earlier build's .debs,
# piuparts first upgrades that build to this one.
check-deb:
	@tools/deps check-deb
	tools/sbuild-check
	tools/check-deb $(if $(PREVIOUS),--previous $(PREVIOUS))

# The Debian changelog cannot read DESCRIPTION: its upstream version (the
# part before the Debian revision) must be DESCRIPTION's, or the package
# would carry the wrong version.  Checked by make deb and by the package
# suite.
check-deb-version:
	@v=$$(sed -n '1s/^[^ ]* (\([^)]*\)).*/\1/p' debian/changelog); \
	 u=$${v%-*}; u=$${u#*:}; \
	 if [ "$$u" != "$(VERSION)" ]; then \
	   echo "check-deb-version: debian/changelog is at $${v:-no version}, DESCRIPTION at $(VERSION):" \
	        "add a debian/changelog entry for $(VERSION)"; exit 1; \
	 fi; \
	 echo "check-deb-version: debian/changelog's $$v is DESCRIPTION's $(VERSION)"

# Speed against Octave's jsonencode; not a test.
bench: all
	bench/run

# The side-by-side table with jsonencode, for devel/bench.md, then bench/run.
compare: all
	bench/compare

# The README's two commands on fresh systems of each Debian release that
# ships Octave, and the Debian package there, built again from its .dsc
# and in a clean room, each with the same sha256; needs root.  Not part of
# make check.  check-arches: the README's commands on the other
# architectures, most of them under emulation.
check-releases:
	tools/check-releases $(RELEASES)

check-arches:
	tools/check-releases --arches $(ARCHES)

# The fuzzer: the module built with clang++ and the sanitizers into
# build/fuzz/module, and the libFuzzer harness beside it, run for
# FUZZ_SECONDS on FUZZ_JOBS processes.  Needs clang++, its libFuzzer
# runtime and nlohmann's JSON headers.  UBSan's vptr check is left out,
# as in the sanitize builds.
FUZZ_SECONDS ?= 300
FUZZ_JOBS ?= 1
FUZZ_SANITIZE := -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize=vptr \
                 -fno-sanitize-recover=all

FUZZ_MKOCTFILE := env CXX=clang++ CXXLD=clang++ \
  "CXXFLAGS=-g -O1 -fno-omit-frame-pointer $(FUZZ_SANITIZE)" \
  "LDFLAGS=-shared -Wl,-Bsymbolic $(FUZZ_SANITIZE)" mkoctfile

fuzz-build:
	@$(call after_deps,fuzz,build-fuzz)
	$(MAKE) --no-print-directory -C test/fuzz OUT=$(CURDIR)/build/fuzz fuzzer

fuzz: fuzz-build
	test/fuzz/run $(FUZZ_SECONDS) $(FUZZ_JOBS)

.PHONY: fuzz fuzz-build

# Never through a mount: make check-releases mounts /proc, /dev and /sys
# in its systems under build/releases, in namespaces of their own, so none
# should be seen here; if one is, clean stops and names it.  Files that
# root left there (make check-releases runs as root) need sudo make clean.
# Python's caches go too, wherever they are outside build/: the suites
# import tools/headless.py and test/browser/browser.py, which leaves
# __pycache__ beside them.
clean:
	@mounts=$$(findmnt -rn -o TARGET | awk -v b="$(CURDIR)/build" \
	             'index ($$0, b "/") == 1 || $$0 == b'); \
	if [ -n "$$mounts" ]; then \
	  echo "clean: refusing to remove build/: something is mounted under it:"; \
	  echo "$$mounts" | sed 's/^/  /'; \
	  echo "unmount it (umount PATH) and run make clean again"; \
	  exit 1; \
	fi
	$(MAKE) --no-print-directory -C src clean
	@find . -xdev -path ./build -prune -o -type d -name __pycache__ -prune -exec rm -rf {} +
	@rm -rf --one-file-system build || { \
	  echo "clean: could not remove all of build/; files that root left there"; \
	  echo "(make check-releases runs as root) need: sudo make clean"; exit 1; }

.PHONY: all deps fallback oracle reference dist deb check-deb check-deb-version demo check check-memory check-long bench compare check-releases check-arches clean

# Every small fault in the module's source, one at a time: the suites must
# fail on each (test/mutants/run).  JOBS mutants at once (default 8);
# EVERY=N takes every N-th.  Ends on the counts, N survived among them.
shell_quote = '$(subst ','\'',$(1))'
MUTANT_SETTINGS = JOBS="$(JOBS)" EVERY="$(EVERY)" \
  $(foreach v,$(VARIANTS),SWITCHES_$(subst -,_,$(v))=$(call shell_quote,$($(v)_SWITCHES)))
check-mutants:
	@$(call after_deps,check,all oracle)
	$(MUTANT_SETTINGS) test/mutants/run
.PHONY: check-mutants

# The runner of make check-mutants against itself: a mutant that one
# suite alone kills is reported survived with that suite switched off.
check-mutants-selftest:
	@$(call after_deps,check,all oracle)
	$(MUTANT_SETTINGS) test/mutants/run --selftest
.PHONY: check-mutants-selftest

# The module built with --coverage at -O0 for each build, in
# build/coverage/BUILD, the module suites run against it, and gcovr's line
# and branch figures, with an HTML report in each folder
# (test/coverage/run).  Every line or branch that no suite reaches is
# listed in test/coverage/unreached with its reason.
COVERAGE_FLAGS := -g -O0 --coverage
coverage:
	@$(call after_deps,coverage,all oracle)
	COVERAGE_MKOCTFILE='env "CXXFLAGS=$(COVERAGE_FLAGS)" "LDFLAGS=$(COVERAGE_FLAGS)" mkoctfile' \
	  $(MUTANT_SETTINGS) test/coverage/run
.PHONY: coverage
