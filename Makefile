# SPDX-License-Identifier: MIT
# make run      set up, build, and play the demo animation in a window
# make test     set up, build, and run every test
# make python   set up, and install the Python module into VENV (build/venv)
# make deps     set up alone: the Debian packages building and running need
#               (make deps FOR=test: and those the tests need)
# make install  build, and install under PREFIX (/usr/local)
# make uninstall  remove what make install put in place
# make deb      the Debian package, in build/deb/
# SKIP_SETUP=1 leaves the Debian packages alone (scripts/setup.sh); install,
# uninstall and deb never install packages.
JOBS ?= $(shell nproc)
BUILD := build
PREFIX ?= /usr/local

.PHONY: setup deps build test run install uninstall deb asan fuzz clean web web-test python

# Building and running need the build packages; the tests (and the web
# build) add their tools. Their builds also take in the tests and stop at any
# compiler warning; make run and make install build the programs alone and
# leave a warning a warning.
CHECKED := OFF
asan fuzz web web-test test: SETUP_FOR := --test
asan fuzz web web-test test: CHECKED := ON
CHECKS = -DKAVREL_TESTS=$(CHECKED) -DKAVREL_WERROR=$(CHECKED)
setup:
	@bash scripts/setup.sh $(SETUP_FOR)

deps: SETUP_FOR = $(if $(filter test,$(FOR)),--test)
deps: setup

# The build alone, with the packages as they are.
define compile
cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(CHECKS)
cmake --build $(BUILD) -j$(JOBS)
endef

build: setup
	$(compile)

run: build
	$(BUILD)/kavrel $(BUILD)/demo.flc

# Stripped, as packaging does. It builds and copies: a missing package stops
# the configure with its name, never installs it.
install:
	$(compile)
	cmake --install $(BUILD) --strip --prefix $(PREFIX)

# Removes the files listed in the manifest that make install wrote.
uninstall:
	cmake -DMANIFEST=$(BUILD)/install_manifest.txt -P tools/desktop/uninstall.cmake

# The Python module, built by pip from python/ offline into a virtual
# environment that sees the system's numpy, Pillow and pybind11.
VENV ?= $(BUILD)/venv
PYTHON ?= /usr/bin/python3
python: SETUP_FOR := --python
python: setup
	$(PYTHON) -m venv --system-site-packages $(VENV)
	$(VENV)/bin/pip install --no-build-isolation --no-index $(CURDIR)/python
	@echo "kavrel is installed in $(VENV): $(VENV)/bin/python -c 'import kavrel'"

# dpkg-buildpackage on a copy of the tree, so that its files and the build
# stay out of the sources: build/deb/kavrel_VERSION_ARCH.deb and the rest.
deb:
	bash scripts/deb.sh $(BUILD)/deb

# Address and undefined-behaviour sanitizers over every suite without a display.
asan: setup
	cmake -S . -B $(BUILD)/asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKAVREL_SANITIZE=ON -DKAVREL_QT=OFF $(CHECKS)
	cmake --build $(BUILD)/asan -j$(JOBS)
	ctest --test-dir $(BUILD)/asan --output-on-failure -j$(JOBS)

# libFuzzer for FUZZ_SECONDS on each harness, in a build tree of its own: the
# decoder and the check seeded with the samples, pack's readers and encoder
# with their own files and the demo animations as GIF and unpacked folder.
FUZZ_SECONDS ?= 60
fuzz: setup
	cmake -S . -B $(BUILD)/fuzzing -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKAVREL_FUZZ=ON -DKAVREL_QT=OFF $(CHECKS) \
	  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
	cmake --build $(BUILD)/fuzzing -j$(JOBS) --target fuzz_flic fuzz_flic_seeds fuzz_pack fuzz_pack_seeds flictool
	bash fuzz/run.sh $(BUILD)/fuzzing $(FUZZ_SECONDS)

# The browser build in $(BUILD)/web: the decoder as WebAssembly (emscripten's
# CMake build in $(BUILD)/web-build), the element, the page, and the demo
# animations of the native build.
web: setup
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(CHECKS)
	cmake --build $(BUILD) -j$(JOBS) --target kavrel-demo-files
	emcmake cmake -S . -B $(BUILD)/web-build -DCMAKE_BUILD_TYPE=Release -DKAVREL_WEB_DIR=$(abspath $(BUILD))/web \
	  -DKAVREL_WERROR=$(CHECKED)
	cmake --build $(BUILD)/web-build -j$(JOBS)
	cp $(BUILD)/demo.fli $(BUILD)/demo.flc $(BUILD)/web/

# The WebAssembly decoder against flictool in node, and the element in
# headless Chromium, with node's packages from web/package-lock.json.
web-test: build web
	bash web/test/run.sh $(BUILD)

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j$(JOBS)
	$(MAKE) web-test
	$(MAKE) asan
	$(MAKE) fuzz

clean:
	rm -rf $(BUILD)
