# Set-up and build entry points. `make demo` and `make test` install what is
# missing (as root through apt-get; otherwise they print the line to run).

NATIVE := build/native
WIN32_DIR := build/win32
WIN64_DIR := build/win64
ASAN_DIR := build/asan
FUZZ_DIR := build/fuzz
BENCH_DIR := build/bench
WEB_BUILD := build/web-build
WEB := build/web
# zlib's sources for the page (scripts/zlib-source): in $(ZLIB_SOURCE)/zlib.
ZLIB_SOURCE := build/zlib-source
# `make serve` serves the page here, on 127.0.0.1 only.
SERVE_PORT ?= 8000
JOBS ?= $(shell nproc)
# Seconds each fuzzing harness runs in `make test`.
FUZZ_SECONDS ?= 30

# Debian packages each goal needs.
BUILD_PACKAGES := cmake make g++ python3 binutils-mingw-w64-x86-64 libboost-dev zlib1g-dev
TEST_PACKAGES := $(BUILD_PACKAGES) googletest libgtest-dev libgmock-dev libxml2-dev \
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

.PHONY: all demo test module dist native web serve web-test-deps sanitize fuzz bench bench-web deps-build deps-test deps-wine deps-module deps-bench deps-web clean

all: native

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

# Configured every time (quick when nothing changed), so that tools installed
# since, such as the test tools after `make demo`, are found.
native: deps-build
	cmake -S . -B $(NATIVE) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(NATIVE) -j $(JOBS)

module: deps-module
	cmake -S . -B $(WIN32_DIR) -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-i686-w64-mingw32.cmake -DCMAKE_BUILD_TYPE=Release
	cmake --build $(WIN32_DIR) -j $(JOBS)
	cmake -S . -B $(WIN64_DIR) -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-x86_64-w64-mingw32.cmake -DCMAKE_BUILD_TYPE=Release
	cmake --build $(WIN64_DIR) -j $(JOBS)
	@echo "Windows module: $(WIN32_DIR)/TraxTool.aip (64-bit twin: $(WIN64_DIR)/TraxTool.aip)"

# The release archive build/dist/TraxTool-<version>-win32.zip of the shipped
# module (packaging/make_dist.py; the version is project()'s in CMakeLists.txt).
dist: module
	cmake --build $(WIN32_DIR) --target trax_dist

demo: deps-build native
	@$(NATIVE)/simhost --svg trax-demo.svg
	@echo "The drawing: $(CURDIR)/trax-demo.svg (session: simhost/sessions/demo.session)"

# The native build comes once everything is installed, so that it has every
# test whatever ran before (make -j too). Under CI (CI set in the environment),
# a browser, Wine or release test that would skip fails instead, with its reason.
test: deps-test deps-wine module dist web web-test-deps
	@$(MAKE) --no-print-directory native
	cd $(NATIVE) && ctest --output-on-failure --no-tests=error -j $(JOBS)
	@$(MAKE) --no-print-directory sanitize
	@$(MAKE) --no-print-directory fuzz

# The page (README "Try it in a browser"): the plug-in and the host compiled
# to WebAssembly in $(WEB_BUILD), assembled with the page's files in $(WEB).
# zlib is compiled from Debian's sources of it, which apt fetches into
# $(ZLIB_SOURCE) (scripts/zlib-source).
web: deps-web
	scripts/zlib-source $(ZLIB_SOURCE)
	$(EMSCRIPTEN_ENV) emcmake cmake -S . -B $(WEB_BUILD) -DCMAKE_BUILD_TYPE=Release -DTRAX_WEB_OUTPUT=$(CURDIR)/$(WEB) \
	  -DTRAX_ZLIB_SOURCE=$(CURDIR)/$(ZLIB_SOURCE)/zlib
	$(EMSCRIPTEN_ENV) cmake --build $(WEB_BUILD) -j $(JOBS) --target trax trax_page
	@echo "The page: $(CURDIR)/$(WEB)/index.html (any static server shows it; make serve)"

serve: web
	@echo "The page: http://127.0.0.1:$(SERVE_PORT)/ (Ctrl+C stops the server)"
	cd $(WEB) && python3 -m http.server $(SERVE_PORT) --bind 127.0.0.1

# What the browser tests (tests/web) run with: node and npm, and playwright-core
# as package-lock.json pins it (it drives the system's chromium; it downloads no browser).
web-test-deps:
	@scripts/ensure-packages $(WEB_TEST_PACKAGES) $(NODE_PACKAGES)
	cd tests/web && npm ci --no-audit --no-fund

# The test programs again with AddressSanitizer and UndefinedBehaviorSanitizer.
# Any report fails: the test that made it, and any report a program left in
# $(ASAN_DIR)/reports (a program run by a test may not pass its status on).
SANITIZERS := -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer
SANITIZER_REPORTS := $(CURDIR)/$(ASAN_DIR)/reports
# Light optimisation and line tables only: quicker to build, and reports still name their lines.
QUICK_DEBUG := "-DCMAKE_C_FLAGS_DEBUG=-O1 -g1" "-DCMAKE_CXX_FLAGS_DEBUG=-O1 -g1"
sanitize: deps-test
	cmake -S . -B $(ASAN_DIR) -DCMAKE_BUILD_TYPE=Debug $(QUICK_DEBUG) \
	  "-DCMAKE_C_FLAGS=$(SANITIZERS)" "-DCMAKE_CXX_FLAGS=$(SANITIZERS)" \
	  "-DCMAKE_EXE_LINKER_FLAGS=$(SANITIZERS)" "-DCMAKE_SHARED_LINKER_FLAGS=$(SANITIZERS)" \
	  "-DCMAKE_MODULE_LINKER_FLAGS=$(SANITIZERS)"
	cmake --build $(ASAN_DIR) -j $(JOBS) --target trax_tests
	rm -rf $(SANITIZER_REPORTS) && mkdir -p $(SANITIZER_REPORTS)
	@cd $(ASAN_DIR) && \
	  ASAN_OPTIONS=exitcode=86:detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:log_path=$(SANITIZER_REPORTS)/asan \
	  UBSAN_OPTIONS=print_stacktrace=1:log_path=$(SANITIZER_REPORTS)/ubsan \
	  ctest --output-on-failure -j $(JOBS) -E '^(wine|release|web)_'; status=$$?; \
	  if [ -n "$$(ls -A $(SANITIZER_REPORTS))" ]; then cat $(SANITIZER_REPORTS)/*; \
	    echo "sanitizer reports above (kept in $(SANITIZER_REPORTS))"; exit 1; fi; \
	  [ $$status -eq 0 ] && echo "sanitizers: no reports"; exit $$status

# The libFuzzer harnesses of tests/fuzz, built with clang in $(FUZZ_DIR). Each
# runs FUZZ_SECONDS from its committed corpus (tests/fuzz/corpus/<harness>);
# what it adds goes to $(FUZZ_DIR)/corpus. A crash, leak, sanitizer report or
# hang fails, and the input is kept in $(FUZZ_DIR)/findings/<harness>/.
FUZZ_FLAGS := -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer
# session_text_fuzzer also starts from every session of the project, where they
# are kept, and takes the session words from its dictionary. Its runs are
# bounded by the work meter, not the clock: the timeout is a hang's backstop.
SESSION_SEEDS := simhost/sessions tests/sweep/sessions tests/wine/sessions
FUZZERS := plugin_main_fuzzer error_report_fuzzer module_bytes_fuzzer session_text_fuzzer
fuzz: deps-test
	cmake -S . -B $(FUZZ_DIR) -DCMAKE_BUILD_TYPE=Debug $(QUICK_DEBUG) -DTRAX_FUZZ=ON \
	  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	  "-DCMAKE_C_FLAGS=$(FUZZ_FLAGS)" "-DCMAKE_CXX_FLAGS=$(FUZZ_FLAGS)"
	cmake --build $(FUZZ_DIR) -j $(JOBS) --target trax_fuzzers
	@for f in $(FUZZERS); do \
	  mkdir -p $(FUZZ_DIR)/corpus/$$f $(FUZZ_DIR)/findings/$$f || exit 1; \
	  echo "fuzzing $$f for $(FUZZ_SECONDS) s"; \
	  case $$f in session_text_fuzzer) dict=-dict=tests/fuzz/$$f.dict; seeds="$(SESSION_SEEDS)";; \
	    *) dict=; seeds=;; esac; \
	  $(FUZZ_DIR)/tests/fuzz/$$f -max_total_time=$(FUZZ_SECONDS) -timeout=10 $$dict -print_final_stats=1 \
	    -artifact_prefix=$(FUZZ_DIR)/findings/$$f/ $(FUZZ_DIR)/corpus/$$f tests/fuzz/corpus/$$f $$seeds \
	    > $(FUZZ_DIR)/$$f.log 2>&1 || { tail -60 $(FUZZ_DIR)/$$f.log; \
	      echo "$$f found a fault; its input: $(FUZZ_DIR)/findings/$$f"; exit 1; }; \
	  grep -E '^stat::(number_of_executed_units|peak_rss_mb)' $(FUZZ_DIR)/$$f.log; \
	done

# Benchmarks (bench/), built in $(BENCH_DIR) for speed; prints the table and
# rewrites BENCHMARKS.md, then adds the page's rows (bench-web).
BENCH_RUN := --benchmark_repetitions=5 --benchmark_report_aggregates_only=true --benchmark_out_format=json
bench: deps-bench
	cmake -S . -B $(BENCH_DIR) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BENCH_DIR) -j $(JOBS) --target trax_benchmarks
	$(BENCH_DIR)/bench/plugin_bench $(BENCH_RUN) --benchmark_out=$(BENCH_DIR)/plugin_bench.json
	$(BENCH_DIR)/bench/track_cursor_bench $(BENCH_RUN) --benchmark_out=$(BENCH_DIR)/track_cursor_bench.json
	@python3 bench/report.py BENCHMARKS.md $(BENCH_DIR) $(BENCH_DIR)/plugin_bench.json $(BENCH_DIR)/track_cursor_bench.json
	@$(MAKE) --no-print-directory bench-web
	@echo "Written: $(CURDIR)/BENCHMARKS.md"

# The page's rows of BENCHMARKS.md (bench/web): its size, first load, and
# pointer events over 10 000 paths in chromium, and opening and pointer moves
# over 1 000 to 100 000 paths.
bench-web: web web-test-deps
	@mkdir -p $(BENCH_DIR)
	node bench/web/page-bench.mjs $(WEB) BENCHMARKS.md $(BENCH_DIR)/web.json

clean:
	rm -rf build
