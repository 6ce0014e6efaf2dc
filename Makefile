# Set-up and build entry points; `make help` lists them from the `## ` note on
# each goal's line. Every goal installs what it is missing (as root through
# apt-get; otherwise it prints the line to run).

NATIVE := build/native
WIN32_DIR := build/win32
WIN64_DIR := build/win64
SANITIZED_DIR := build/sanitized
BENCH_DIR := build/bench
WEB_BUILD := build/web-build
WEB := build/web
# zlib's sources for the page (scripts/zlib-source): in $(ZLIB_SOURCE)/zlib.
ZLIB_SOURCE := build/zlib-source
# `make serve` serves the page here, on 127.0.0.1 only.
SERVE_PORT ?= 8000
JOBS ?= $(shell nproc)
# Seconds each fuzzing harness runs in `make test`, and how many run at once
# (each is single-threaded).
FUZZ_SECONDS ?= 30
FUZZ_AT_ONCE ?= $(JOBS)

# Debian packages each goal needs.
BUILD_PACKAGES := cmake make g++ python3 binutils-mingw-w64-x86-64 libboost-dev zlib1g-dev
# What the native tree's tests build with.
NATIVE_TEST_PACKAGES := googletest libgtest-dev libgmock-dev libxml2-dev
TEST_PACKAGES := $(BUILD_PACKAGES) $(NATIVE_TEST_PACKAGES) \
  g++-mingw-w64-i686 g++-mingw-w64-x86-64 binutils-mingw-w64-i686 clang libclang-rt-14-dev
# The Windows modules under Wine (the shipped one under the 32-bit loader), and
# pictures of its boxes, with Wine's window glyphs, on an X server of their own.
WINE_PACKAGES := wine64 wine32:i386 fonts-wine xvfb imagemagick
MODULE_PACKAGES := $(BUILD_PACKAGES) g++-mingw-w64-i686 g++-mingw-w64-x86-64 binutils-mingw-w64-i686 \
  libz-mingw-w64-dev
BENCH_PACKAGES := $(BUILD_PACKAGES) libbenchmark-dev googletest libgtest-dev libgmock-dev libxml2-dev
# The page: emscripten (whose tools need node-acorn) builds it from zlib's
# sources, which dpkg-source unpacks; its tests and benchmarks drive the
# system's chromium.
WEB_PACKAGES := $(BUILD_PACKAGES) emscripten node-acorn dpkg-dev
WEB_TEST_PACKAGES := $(WEB_PACKAGES) chromium
# The browser tests' node and npm: Debian's when there are none. A node from
# elsewhere stays: npm is added only when there is none (Debian's npm would
# replace a node that brings its own).
NODE_PACKAGES = $(if $(shell command -v node 2>/dev/null),,nodejs) $(if $(shell command -v npm 2>/dev/null),,npm)
TEST_PACKAGES += $(WEB_TEST_PACKAGES)
BENCH_PACKAGES += $(WEB_TEST_PACKAGES)
EMSCRIPTEN_ENV := NODE_PATH=/usr/share/nodejs

.PHONY: all help demo test module dist native web serve web-test-deps sanitize sanitized-programs fuzz bench bench-web \
  deps-build deps-test deps-wine deps-module deps-bench deps-web deps-all clean

all: native

help: ## this list
	@echo "make GOAL, from the checkout. A bare make is make native."
	@awk -F ':.*## ' '/^[a-z-]+:.*## / { printf "  %-10s %s\n", $$1, $$2 }' $(firstword $(MAKEFILE_LIST))
	@echo "Settings (make GOAL NAME=value): JOBS=$(JOBS) parallel jobs, FUZZ_SECONDS=$(FUZZ_SECONDS) per fuzzer,"
	@echo "  FUZZ_AT_ONCE=$(FUZZ_AT_ONCE) fuzzers at a time, SERVE_PORT=$(SERVE_PORT); CI=true in the environment"
	@echo "  makes a skipped browser, Wine or release test fail. More: README.md, docs/testing.md."

deps-build:
	@scripts/ensure-packages $(BUILD_PACKAGES)
deps-test:
	@scripts/ensure-packages $(TEST_PACKAGES)
# A kernel without 32-bit programs gets them run by qemu-i386.
deps-wine:
	@scripts/ensure-packages $(WINE_PACKAGES)
	@scripts/ensure-win32
deps-module:
	@scripts/ensure-packages $(MODULE_PACKAGES)
deps-bench:
	@scripts/ensure-packages $(BENCH_PACKAGES)
deps-web:
	@scripts/ensure-packages $(WEB_PACKAGES)
# Everything `make test` needs, in one apt run (one package-list update, not
# one per goal), then the browser tests' npm packages.
deps-all:
	@scripts/ensure-packages $(sort $(TEST_PACKAGES) $(WINE_PACKAGES) $(MODULE_PACKAGES) $(NODE_PACKAGES))
	@scripts/ensure-win32
	@$(MAKE) --no-print-directory web-test-deps

# Configured every time (quick when nothing changed), so that tools installed
# since, such as the test tools after `make demo`, are found. Line tables only
# (-g1): backtraces and a debugger's steps still name their lines, and the
# build takes a quarter less processor time than with full debugging data.
CONFIGURE_NATIVE := cmake -S . -B $(NATIVE) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG"
native: deps-build ## build the module and simhost, and the tests if their tools are in, in build/native
	$(CONFIGURE_NATIVE)
	cmake --build $(NATIVE) -j $(JOBS)

module: deps-module ## build the Windows modules and simhost.exe in build/win32 and build/win64
	cmake -S . -B $(WIN32_DIR) -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-i686-w64-mingw32.cmake -DCMAKE_BUILD_TYPE=Release
	cmake --build $(WIN32_DIR) -j $(JOBS)
	cmake -S . -B $(WIN64_DIR) -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-x86_64-w64-mingw32.cmake -DCMAKE_BUILD_TYPE=Release
	cmake --build $(WIN64_DIR) -j $(JOBS)
	@echo "Windows module: $(WIN32_DIR)/TraxTool.aip (64-bit twin: $(WIN64_DIR)/TraxTool.aip)"

# The release archive build/dist/TraxTool-<version>-win32.zip of the shipped
# module and its digest beside it (packaging/make_dist.py; the version is
# project()'s in CMakeLists.txt).
PACK_DIST := cmake --build $(WIN32_DIR) --target trax_dist
dist: module ## pack the release archive and its .sha256 in build/dist
	$(PACK_DIST)

# Only what the demo runs: simhost, the module it loads and the module's resources.
demo: deps-build ## build simhost alone and draw the demo session into trax-demo.svg
	$(CONFIGURE_NATIVE)
	cmake --build $(NATIVE) -j $(JOBS) --target simhost trax_res
	@$(NATIVE)/simhost --svg trax-demo.svg
	@echo "The drawing: $(CURDIR)/trax-demo.svg (session: simhost/sessions/demo.session)"

# Stage by stage (scripts/stage), ending on one verdict line that names each
# stage and its time, or the stage that failed. On a fresh machine most of the
# time to install is dpkg unpacking, not the processor: so the Windows modules
# and the native tree (whose tools come first) build while apt installs the
# rest (Wine, the browser, emscripten, clang); one after the other, since
# side by side (four compilers on two cores) they took a minute longer. The
# tests' stage configures the
# native tree again, so that it sees what was installed meanwhile (node). Its
# tests leave a core idle much of the time (the browser's and Wine's run one
# at a time): the sanitized tree builds then, at the lowest priority, so that
# the tests keep the processor they ask for, and at the usual one once they
# are done (renice as root, in a process group of its own: on a busy machine the
# lowest priority gets almost nothing); its own stages build what is left and
# report any error. Under
# CI (CI set in the environment), a browser, Wine or release test that would
# skip fails instead, with its reason.
STAGE := @scripts/stage run
test: ## install everything, build every tree and run every test, sanitizers and fuzzers
	@scripts/stage start
	$(STAGE) "install the build tools" scripts/ensure-packages $(sort $(MODULE_PACKAGES) $(NATIVE_TEST_PACKAGES))
	$(STAGE) "module and native build, the rest installed beside them" sh -c \
	  '$(MAKE) --no-print-directory deps-all & installing=$$!; \
	  $(MAKE) --no-print-directory module && $(MAKE) --no-print-directory native; built=$$?; \
	  wait $$installing || exit 1; exit $$built'
	$(STAGE) dist $(PACK_DIST)
	$(STAGE) web $(MAKE) --no-print-directory web
	$(STAGE) "native tests ($$(cd $(NATIVE) && ctest -N | sed -n 's/^Total Tests: //p')), the sanitized tree built beside them" \
	  sh -c '$(MAKE) --no-print-directory native >/dev/null || exit 1; \
	  setsid nice -n 19 $(MAKE) --no-print-directory sanitized-programs >build/sanitized-programs.log 2>&1 & building=$$!; \
	  cd $(NATIVE) && ctest --output-on-failure --no-tests=error -j $(JOBS); status=$$?; \
	  renice -n 0 -g $$building >/dev/null 2>&1; \
	  wait $$building; exit $$status'
	$(STAGE) sanitizers $(MAKE) --no-print-directory sanitize
	$(STAGE) "fuzzers ($(words $(FUZZERS)) × $(FUZZ_SECONDS) s, $(FUZZ_AT_ONCE) at a time)" \
	  $(MAKE) --no-print-directory fuzz
	@scripts/stage verdict

# The page (README "Try it in a browser"): the plug-in and the host compiled
# to WebAssembly in $(WEB_BUILD), assembled with the page's files in $(WEB).
# zlib is compiled from Debian's sources of it, which apt fetches into
# $(ZLIB_SOURCE) (scripts/zlib-source).
web: deps-web ## build the page (WebAssembly) into build/web
	scripts/zlib-source $(ZLIB_SOURCE)
	$(EMSCRIPTEN_ENV) emcmake cmake -S . -B $(WEB_BUILD) -DCMAKE_BUILD_TYPE=Release -DTRAX_WEB_OUTPUT=$(CURDIR)/$(WEB) \
	  -DTRAX_ZLIB_SOURCE=$(CURDIR)/$(ZLIB_SOURCE)/zlib
	$(EMSCRIPTEN_ENV) cmake --build $(WEB_BUILD) -j $(JOBS) --target trax trax_page
	@echo "The page: $(CURDIR)/$(WEB)/index.html (any static server shows it; make serve)"

# Serves the page as built: `make web` runs first only when there is none
# (the build's list of files is written last). After a change, `make web`.
PAGE_BUILT := $(WEB)/trax-build.json
serve: $(PAGE_BUILT) ## serve the built page on 127.0.0.1 (building it first if there is none)
	@echo "The page: http://127.0.0.1:$(SERVE_PORT)/ (Ctrl+C stops the server)"
	cd $(WEB) && python3 -m http.server $(SERVE_PORT) --bind 127.0.0.1
$(PAGE_BUILT):
	@$(MAKE) --no-print-directory web

# What the browser tests (tests/web) run with: node and npm, and playwright-core
# as package-lock.json pins it (it drives the system's chromium; it downloads no browser).
web-test-deps:
	@scripts/ensure-packages $(WEB_TEST_PACKAGES) $(NODE_PACKAGES)
	cd tests/web && npm ci --no-audit --no-fund

# The test programs and the libFuzzer harnesses of tests/fuzz, built once, with
# clang, in $(SANITIZED_DIR): with AddressSanitizer, UndefinedBehaviorSanitizer
# and the fuzzer's coverage hooks, which the tests carry too (one tree to
# build instead of two). Light optimisation and line tables only: quicker to
# build, and reports still name their lines.
SANITIZERS := -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer
CONFIGURE_SANITIZED := cmake -S . -B $(SANITIZED_DIR) -DCMAKE_BUILD_TYPE=Debug \
  "-DCMAKE_C_FLAGS_DEBUG=-O1 -g1" "-DCMAKE_CXX_FLAGS_DEBUG=-O1 -g1" -DTRAX_FUZZ=ON \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ "-DCMAKE_C_FLAGS=$(SANITIZERS)" "-DCMAKE_CXX_FLAGS=$(SANITIZERS)"

# What `sanitize` and `fuzz` run, built and no more.
sanitized-programs: deps-test
	$(CONFIGURE_SANITIZED)
	cmake --build $(SANITIZED_DIR) -j $(JOBS) --target trax_tests trax_fuzzers

# Any report fails: the test that made it, and any report a program left in
# $(SANITIZER_REPORTS) (a program run by a test may not pass its status on).
SANITIZER_REPORTS := $(CURDIR)/$(SANITIZED_DIR)/reports
sanitize: deps-test ## build the test programs with ASan and UBSan in build/sanitized and run them
	$(CONFIGURE_SANITIZED)
	cmake --build $(SANITIZED_DIR) -j $(JOBS) --target trax_tests
	rm -rf $(SANITIZER_REPORTS) && mkdir -p $(SANITIZER_REPORTS)
	@cd $(SANITIZED_DIR) && \
	  ASAN_OPTIONS=exitcode=86:detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:log_path=$(SANITIZER_REPORTS)/asan \
	  UBSAN_OPTIONS=print_stacktrace=1:log_path=$(SANITIZER_REPORTS)/ubsan \
	  ctest --output-on-failure -j $(JOBS) -E '^(wine|release|web)_'; status=$$?; \
	  if [ -n "$$(ls -A $(SANITIZER_REPORTS))" ]; then cat $(SANITIZER_REPORTS)/*; \
	    echo "sanitizer reports above (kept in $(SANITIZER_REPORTS))"; exit 1; fi; \
	  [ $$status -eq 0 ] && echo "sanitizers: no reports"; exit $$status

# The harnesses, each run FUZZ_SECONDS by scripts/fuzz-one, FUZZ_AT_ONCE at a time.
FUZZERS := plugin_main_fuzzer error_report_fuzzer module_bytes_fuzzer session_text_fuzzer
fuzz: deps-test ## build the fuzzers in build/sanitized and run each FUZZ_SECONDS
	$(CONFIGURE_SANITIZED)
	cmake --build $(SANITIZED_DIR) -j $(JOBS) --target trax_fuzzers
	@printf '%s\n' $(FUZZERS) | xargs -P $(FUZZ_AT_ONCE) -I '{}' scripts/fuzz-one $(SANITIZED_DIR) $(FUZZ_SECONDS) '{}' \
	  || { echo "fuzzing found a fault (above)"; exit 1; }

# Benchmarks (bench/), built in $(BENCH_DIR) for speed; prints the table and
# rewrites BENCHMARKS.md, then adds the page's rows (bench-web).
BENCH_RUN := --benchmark_repetitions=5 --benchmark_report_aggregates_only=true --benchmark_out_format=json
bench: deps-bench ## run the benchmarks and rewrite BENCHMARKS.md (with the page's rows)
	cmake -S . -B $(BENCH_DIR) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BENCH_DIR) -j $(JOBS) --target trax_benchmarks
	@echo "Debian's benchmark library warns below that it was built as DEBUG; the table's end says why the figures stand."
	$(BENCH_DIR)/bench/plugin_bench $(BENCH_RUN) --benchmark_out=$(BENCH_DIR)/plugin_bench.json
	$(BENCH_DIR)/bench/track_cursor_bench $(BENCH_RUN) --benchmark_out=$(BENCH_DIR)/track_cursor_bench.json
	@python3 bench/report.py BENCHMARKS.md $(BENCH_DIR) $(BENCH_DIR)/plugin_bench.json $(BENCH_DIR)/track_cursor_bench.json
	@$(MAKE) --no-print-directory bench-web
	@echo "Written: $(CURDIR)/BENCHMARKS.md"

# The page's rows of BENCHMARKS.md (bench/web): its size, first load, and
# pointer events over 10 000 paths in chromium, and opening and pointer moves
# over 1 000 to 100 000 paths.
bench-web: web web-test-deps ## only the page's rows of BENCHMARKS.md
	@mkdir -p $(BENCH_DIR)
	node bench/web/page-bench.mjs $(WEB) BENCHMARKS.md $(BENCH_DIR)/web.json

clean: ## remove build/
	rm -rf build
