# The two everyday commands: `make run` and `make test` (see README.md).
BUILD_DIR ?= build
BENCH_DIR ?= build-bench
FUZZ_DIR ?= build-fuzz
SANITIZE_DIR ?= build-sanitize
FUZZ_SECONDS ?= 60
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?= -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: deps configure build run test bench fuzz sanitize clean

deps:
	@bash scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS)

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	@bash scripts/run-with-local-cloud.sh $(BUILD_DIR)

test: build
	@cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

bench: deps
	@cmake -S . -B $(BENCH_DIR) $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=Release -DQUILLMARSH_BUILD_TESTS=OFF -DQUILLMARSH_BUILD_BENCH=ON
	@cmake --build $(BENCH_DIR) -j $(JOBS)
	@# Each program runs on a virtual X server and a private bus with its own keyring, as the tests do.
	@for b in $(BENCH_DIR)/bench/bench_*; do \
		if [ -f "$$b" ] && [ -x "$$b" ]; then echo "== $$b"; \
			xvfb-run -a -s "-screen 0 1920x1080x24" tests/support/run-with-secret-service.sh "$$b" || exit 1; fi; \
	done

# libFuzzer targets under fuzz/, each run for FUZZ_SECONDS from its seed corpus in fuzz/corpus/.
fuzz: deps
	@CXX=clang++ cmake -S fuzz -B $(FUZZ_DIR) -G Ninja
	@cmake --build $(FUZZ_DIR) -j $(JOBS)
	@for t in $(FUZZ_DIR)/fuzz_*; do \
		if [ -f "$$t" ] && [ -x "$$t" ]; then \
			name=$$(basename "$$t"); mkdir -p "$(FUZZ_DIR)/corpus/$$name"; echo "== $$name"; \
			"$$t" -max_total_time=$(FUZZ_SECONDS) -timeout=10 "$(FUZZ_DIR)/corpus/$$name" "fuzz/corpus/$${name#fuzz_}" || exit 1; \
		fi; \
	done

# Every test built with AddressSanitizer and UndefinedBehaviorSanitizer and run through CTest; not
# part of `make test`. Debian's Qt WebEngine frees with a size of its own (new_delete_type_mismatch),
# and container-overflow checks need an instrumented standard library. Leaks of fontconfig and Qt
# WebEngine are theirs (tests/support/leak_suppressions.txt); Mesa's GL driver is kept loaded to the
# end of each process, so the leak check still sees it (tests/CMakeLists.txt). Tests labelled
# "timing" hold the program to wall-clock bounds that the sanitizers' slowdown breaks: `make test`
# runs them, this leaves them out. Each test's processes write their AddressSanitizer and LeakSanitizer reports to
# sanitizer-reports/<test>.<pid> in the build folder (tests/CMakeLists.txt), and their
# UndefinedBehaviorSanitizer reports to sanitizer-reports/<test>.ubsan.<pid>, so a report of a child
# process is seen too, also one its test read and let pass: every report is shown under its test's
# name at the end, and fails the run (scripts/show-sanitizer-reports.sh).
# The build keeps its size down (about 51 GB with full debug information and the layers linked
# statically into every test program): the project's libraries are shared, and the debug
# information is line tables only (-g1), which is all a sanitizer's stack trace needs for its
# file:line frames. It stays in the programs and libraries, not in .dwo files beside the objects,
# which the sanitizers' symbolizer does not read.
SANITIZE_FLAGS = -fsanitize=address,undefined -fno-omit-frame-pointer
SANITIZE_OPTIMIZATION = -O2 -g1 -DNDEBUG
sanitize: deps
	@cmake -S . -B $(SANITIZE_DIR) $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLMARSH_BUILD_TESTS=ON \
		-DQUILLMARSH_SHARED_LIBRARIES=ON -DQUILLMARSH_SPLIT_DEBUG_INFO=OFF \
		-DCMAKE_C_FLAGS_RELWITHDEBINFO="$(SANITIZE_OPTIMIZATION)" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$(SANITIZE_OPTIMIZATION)" \
		-DCMAKE_C_FLAGS="$(SANITIZE_FLAGS)" -DCMAKE_CXX_FLAGS="$(SANITIZE_FLAGS)" \
		-DCMAKE_EXE_LINKER_FLAGS="$(SANITIZE_FLAGS)" -DCMAKE_SHARED_LINKER_FLAGS="$(SANITIZE_FLAGS)" \
		-DCMAKE_MODULE_LINKER_FLAGS="$(SANITIZE_FLAGS)"
	@cmake --build $(SANITIZE_DIR) -j $(JOBS)
	@rm -rf $(SANITIZE_DIR)/sanitizer-reports && mkdir -p $(SANITIZE_DIR)/sanitizer-reports
	@cd $(SANITIZE_DIR) && \
		ASAN_OPTIONS=new_delete_type_mismatch=0:detect_container_overflow=0:detect_stack_use_after_return=1 \
		LSAN_OPTIONS=suppressions=$(CURDIR)/tests/support/leak_suppressions.txt:print_suppressions=0 \
		UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
		ctest --output-on-failure -LE timing -j $(JOBS); status=$$?; \
		bash $(CURDIR)/scripts/show-sanitizer-reports.sh sanitizer-reports || status=1; \
		exit $$status

clean:
	@rm -rf $(BUILD_DIR) $(BENCH_DIR) $(FUZZ_DIR) $(SANITIZE_DIR)
