# Thin wrapper over the setup script, CMake, npm and the test runners.
BUILD ?= build
JOBS ?= 2
PORT ?= 0

.PHONY: setup frontend build run test test-cpp test-frontend test-e2e test-sanitize bench package clean

setup:
	scripts/setup.sh

frontend:
	cd frontend && npm run build

build: frontend
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS)

# The desktop window where a display exists; browser mode otherwise (open
# the printed address in a browser).
run: build
	@if [ -n "$$DISPLAY$$WAYLAND_DISPLAY" ]; then $(BUILD)/kelvorssh; \
	else $(BUILD)/kelvorssh --serve --port $(PORT); fi

test: build test-cpp test-frontend test-e2e

test-cpp:
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600

# The C++ suite built with ASan+UBSan, in a build folder of its own. Any
# sanitizer report stops the test process that made it, so the test fails.
SANITIZE_BUILD ?= build-sanitize
test-sanitize: frontend
	cmake -S . -B $(SANITIZE_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELVOR_SANITIZE=ON
	cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	cd $(SANITIZE_BUILD) && \
	  ASAN_OPTIONS=abort_on_error=1:detect_leaks=1 \
	  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
	  ctest --output-on-failure -j $(JOBS) --timeout 600

test-frontend:
	cd frontend && npm run check && npm test

test-e2e:
	cd frontend && KELVORSSH_BIN=$(CURDIR)/$(BUILD)/kelvorssh npm run e2e

bench: build
	scripts/bench.sh

# The Debian package of what is built in $(BUILD): $(BUILD)/kelvorssh_*.deb.
package: build
	rm -f $(BUILD)/kelvorssh_*.deb
	cd $(BUILD) && cpack -G DEB

clean:
	rm -rf $(BUILD) frontend/dist
