# The two everyday commands. Both install what is missing first.
.PHONY: play test bench deps release dev clean

ARGS ?=

play: deps release
	./build/release/whiskerdeep $(ARGS)

test: deps dev
	ctest --preset dev

bench: deps release
	./build/release/bench/whiskerdeep_bench

deps:
	@./scripts/install-deps.sh

release:
	cmake --preset release
	cmake --build --preset release

dev:
	cmake --preset dev
	cmake --build --preset dev

clean:
	rm -rf build
