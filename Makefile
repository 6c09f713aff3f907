# The two commands of the README, and their friends.
#   make run    install what is missing, build, start the ticker
#   make test   the same set-up, then every test
BUILD   ?= build
WIN_BUILD ?= build-win
JOBS    ?= $(shell nproc)
CMAKE_FLAGS ?=
# Paths below the checkout are hashed relative to it, so that the compiler
# cache serves every checkout of the project.
export CCACHE_BASEDIR := $(CURDIR)

.PHONY: all deps build program run test check check-sanitize lint fuzz fuzz-short bench screenshots clean \
        windows windows-deps check-windows

all: build

deps:
	@scripts/install-deps

$(BUILD)/CMakeCache.txt: | deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS) >/dev/null

build: deps $(BUILD)/CMakeCache.txt
	@cmake --build $(BUILD) -j $(JOBS) -- --no-print-directory -s

program: deps $(BUILD)/CMakeCache.txt
	@cmake --build $(BUILD) -j $(JOBS) --target orvanta orvanta_picture orvanta_images orvanta_http -- --no-print-directory -s

run: program
	@scripts/run $(BUILD)/orvanta

# Every test: the normal build, the same tests under ASan + UBSan (unit, GUI
# and end to end), a short round of each fuzz target, the Windows build with
# its tests under Wine, and clang-tidy with clang-format over the sources.
# Each stage's time is printed, and all of them at the end.
STAGE = scripts/stage $(CURDIR)/$(BUILD)/test-stages.txt
test:
	@rm -f $(BUILD)/test-stages.txt
	@$(STAGE) "build + tests" $(MAKE) --no-print-directory check
	@$(STAGE) "sanitizer build + tests" $(MAKE) --no-print-directory check-sanitize
	@$(STAGE) "fuzz (short)" $(MAKE) --no-print-directory fuzz-short
	@$(STAGE) "windows dependencies" $(MAKE) --no-print-directory windows-deps
	@$(STAGE) "windows build" $(MAKE) --no-print-directory windows
	@$(STAGE) "windows tests (wine)" $(MAKE) --no-print-directory check-windows
	@$(STAGE) "lint" $(MAKE) --no-print-directory lint
	@scripts/stage --summary $(CURDIR)/$(BUILD)/test-stages.txt

# The tests of the normal build only.
check: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

SANITIZE_ENV = ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 \
  LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp:print_suppressions=0 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

check-sanitize: deps
	@cmake -S . -B $(BUILD)-asan -DCMAKE_BUILD_TYPE=Debug -DORVANTA_SANITIZE=ON -DORVANTA_BENCH=OFF >/dev/null
	@cmake --build $(BUILD)-asan -j $(JOBS) -- --no-print-directory -s
	@cd $(BUILD)-asan && $(SANITIZE_ENV) ctest --output-on-failure -j $(JOBS)

# clang-tidy with the checks of .clang-tidy over the project's own sources (not
# the fuzz targets, which need the clang fuzz build), the Windows-only ones too
# once the Windows build is configured (make windows; make test does), and
# every C++ file's layout against .clang-format.
LINT_FORMAT_FILES = $(shell find src tests bench fuzz -name '*.cpp' -o -name '*.hpp' | sort)
LINT_WINDOWS = $(if $(wildcard $(WIN_BUILD)/compile_commands.json),--windows $(WIN_BUILD))
lint: deps $(BUILD)/CMakeCache.txt
	@clang-format-14 --dry-run --Werror $(LINT_FORMAT_FILES)
	@cmake -S . -B $(BUILD) >/dev/null  # compile commands for files added since the last build
	@$(if $(LINT_WINDOWS),cmake -S . -B $(WIN_BUILD) >/dev/null,echo "make lint: no Windows build in $(WIN_BUILD): the Windows-only files are left out")
	@scripts/lint $(BUILD) $(JOBS) $(LINT_WINDOWS) || { echo "make lint: clang-tidy found the problems above"; exit 1; }

fuzz-short: deps
	@scripts/fuzz 15

fuzz: deps
	@scripts/fuzz 600

bench: build windows
	@scripts/bench $(BUILD) $(WIN_BUILD)

screenshots: build
	@scripts/screenshots $(BUILD)

# Windows: cross-built with mingw-w64; leaves $(WIN_BUILD)/orvanta-windows-x64/
# and $(WIN_BUILD)/orvanta-windows-x64.zip.
windows-deps: deps
	@scripts/windows-deps $(WIN_BUILD)/windows-deps.cmake

windows: windows-deps
	@cmake -S . -B $(WIN_BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DORVANTA_WIN_DEPS=$(CURDIR)/$(WIN_BUILD)/windows-deps.cmake >/dev/null
	@cmake --build $(WIN_BUILD) -j $(JOBS) -- --no-print-directory -s

# The Windows tests under Wine on Xvfb, and the end-to-end smoke of
# orvanta.exe driven from Linux (it needs the Linux build's test support).
check-windows: windows build
	@scripts/windows-test $(WIN_BUILD) $(BUILD)

clean:
	rm -rf $(BUILD) $(BUILD)-asan build-fuzz $(WIN_BUILD)
