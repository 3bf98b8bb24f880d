#!/usr/bin/env python3
"""Checks that the #include lines follow the layers: each folder includes only the folders it
may depend on, and platform headers appear only in the platform folders.

    tools/check_layers.py [--self-check]

Prints one line per wrong include ("file:line: what"), then a summary; exits 1 when there is
any. --self-check first runs the rules on a few planted includes that must be refused.
"""

import os
import re
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# Where quoted includes are found besides the repository root and the including file's folder.
INCLUDE_DIRS = ["plume/include", "plugins/audio_player/include", "plugins/audio_player/app"]

# Components by path: the longest prefix wins. A file name stands for itself.
COMPONENTS = [
    ("async/", "async"),
    ("gfx/", "gfx"),
    ("store/", "store"),
    ("ui/", "ui"),
    ("sdk/test_apps/", "sdk-test-apps"),
    ("sdk/", "sdk"),
    ("app/", "app"),
    ("plume/include/plume/app_abi.h", "plume-abi"),
    ("plume/include/", "plume-api"),
    ("plume/core/", "plume-core"),
    ("plume/raster/", "plume-raster"),
    ("plume/linux/", "plume-backend"),
    ("plume/windows/", "plume-backend"),
    ("plume/bench/", "plume-bench"),
    ("plugins/audio_player/include/", "audio-protocol"),
    ("plugins/audio_player/app/", "audio-app"),
    ("plugins/audio_player/native/", "audio-native"),
    ("plugins/audio_player/audio_player_test_app.cpp", "audio-test-app"),
    ("plugins/audio_player/audio_player_test.cpp", "audio-test"),
    ("host/linux/e2e/", "host-e2e"),
    ("host/windows/e2e/", "host-e2e"),
    ("host/linux/bench/", "host-bench"),
    ("host/", "host"),
    ("tools/", "tools"),
    ("examples/", "examples"),
    ("testing/", "testing"),
]

# What each component may include besides itself. Down the picture: host -> engine .. ABI ..
# app -> sdk -> toolkit/store -> drawing leaf -> async.
ALLOWED = {
    "async": set(),
    "gfx": set(),
    "store": {"async"},
    "ui": {"gfx", "async"},
    # The application side of the ABI: the boundary header and nothing else of the engine.
    "sdk": {"ui", "gfx", "async", "plume-abi"},
    "sdk-test-apps": {"sdk", "ui", "gfx", "async"},
    "app": {"sdk", "ui", "store", "gfx", "async", "audio-app"},
    # The plug-in's application half speaks the channel protocol its header names (which, for
    # its native half, declares the registration on the engine's plug-in API).
    "audio-app": {"sdk", "async", "audio-protocol"},
    "audio-test-app": {"audio-app", "sdk", "ui", "async"},
    "audio-protocol": {"plume-api"},
    "audio-native": {"audio-protocol", "plume-api"},
    "audio-test": {"audio-protocol", "plume-api"},
    "plume-abi": set(),
    "plume-api": set(),
    "plume-core": {"plume-abi", "plume-api", "gfx", "async"},
    "plume-raster": {"gfx"},
    "plume-backend": {"plume-core", "plume-raster", "plume-abi", "plume-api", "gfx", "async"},
    "plume-bench": {"plume-api"},
    "host": {"plume-api", "audio-protocol"},
    # The end-to-end tests start the built programs and read box files with the tessel tool.
    "host-e2e": {"tools"},
    # The application benchmarks time the drill on the real store and the engine's bundle, and
    # the real programs from outside.
    "host-bench": {"app", "store", "sdk", "async", "plume-api", "plume-core", "audio-protocol"},
    "tools": {"store", "app", "async"},
    "examples": {"ui", "gfx", "async", "sdk"},
    # The only place where the toolkit's tests meet the engine's rasters (Cairo's folder, and
    # the Windows backend's Direct2D raster).
    "testing": {"ui", "gfx", "async", "plume-raster", "plume-backend"},
}

# Test code (tests, benchmarks, fixtures, test applications) may also use the test support.
TEST_FILE = re.compile(r"(_test|_bench|_fixture|_fakes|_test_app)\.(cpp|h)$|/test_apps/|/testing/|/e2e/|/bench/|"
                       r"/reliability/|/fuzz/")
# A benchmark of a screen may draw it with the engine's raster, to time that too.
BENCH_FILE = re.compile(r"_bench\.cpp$")
EXTRA_FOR_TESTS = {"testing"}
EXTRA_FOR_BENCHES = {"plume-raster"}

# Headers of a platform, its windowing and drawing libraries, and the audio libraries the
# native plug-ins play with (SDL_mixer, SoundTouch).
PLATFORM_HEADER = re.compile(
    r"^(SDL[^/]*\.h|SDL2/.*|X11/.*|cairo.*|pango/.*|fontconfig/.*|ft2build\.h|freetype/.*|glib.*|soundtouch/.*|"
    r"windows\.h|winsock2?\.h|shlobj\.h|knownfolders\.h|shellapi\.h|d2d1.*|dwrite.*|wincodec\.h|mfapi\.h|"
    r"unistd\.h|fcntl\.h|sys/.*|dlfcn\.h|pthread\.h|poll\.h|spawn\.h|dirent\.h|pwd\.h|signal\.h|termios\.h)$")
# The embedder API speaks the platform's window types to the hosts (an HWND on Windows).
PLATFORM_PLACES = re.compile(
    r"^(plume/linux/|plume/raster/|plume/windows/|host/|plugins/[^/]+/(native|windows)/|testing/|"
    r"store/io/[^/]*_(posix|win32)\.cpp$|plume/include/plume/plume\.h$)")

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def component(path):
    best = None
    for prefix, name in COMPONENTS:
        if path.startswith(prefix) and (best is None or len(prefix) > len(best[0])):
            best = (prefix, name)
    return best[1] if best else None


def resolve(including, target, exists):
    for base in [""] + [os.path.dirname(including)] + INCLUDE_DIRS:
        candidate = os.path.normpath(os.path.join(base, target)) if base else target
        if exists(candidate):
            return candidate
    return None


def check_include(path, kind, target, exists):
    """The fault of one include, or None."""
    if kind == "<":
        if PLATFORM_HEADER.match(target) and not PLATFORM_PLACES.match(path):
            return f"platform header <{target}> outside the platform folders"
        return None
    source = component(path)
    if source is None:
        return None
    resolved = resolve(path, target, exists)
    if resolved is None:
        return None  # generated or external: not ours to place
    dest = component(resolved)
    if dest is None or dest == source:
        return None
    allowed = set(ALLOWED[source])
    if TEST_FILE.search(path):
        allowed |= EXTRA_FOR_TESTS
    if BENCH_FILE.search(path):
        allowed |= EXTRA_FOR_BENCHES
    if dest not in allowed:
        return f'"{target}" points the wrong way ({source} may not include {dest})'
    return None


def sources():
    listed = subprocess.run(["git", "ls-files", "--cached", "--others", "--exclude-standard", "*.h", "*.cpp", "*.c"],
                            cwd=ROOT, capture_output=True, text=True, check=True).stdout.split()
    return [p for p in listed if os.path.exists(os.path.join(ROOT, p))]


def check_tree():
    files = sources()
    known = set(files)
    faults = []
    for path in files:
        with open(os.path.join(ROOT, path), encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                fault = check_include(path, m.group(1), m.group(2), known.__contains__)
                if fault:
                    faults.append(f"{path}:{number}: {fault}")
    return files, faults


def self_check():
    """Planted includes that must be refused, and fine ones that must pass."""
    tree = {"ui/widget.h", "plume/core/messenger.h", "sdk/abi_host.h", "store/tessel.h", "app/home_page.h",
            "plume/include/plume/app_abi.h", "plume/include/plume/plume.h", "testing/wait_until.h", "gfx/color.h",
            "app/tessel_sentence.g.h", "store/fuzz/fuzz_support.h", "tools/tessel/json.h",
            "host/linux/e2e/box_files.h"}
    refused = [("ui/button.cpp", '"', "plume/core/messenger.h"),
               ("app/home_page.cpp", '"', "plume/app_abi.h"),
               ("app/home_page.cpp", '"', "plume/plume.h"),
               ("store/box.cpp", '"', "ui/widget.h"),
               ("store/box/box.cpp", '"', "app/tessel_sentence.g.h"),
               ("store/fuzz/fuzz_support.h", '"', "app/tessel_sentence.g.h"),
               ("store/fuzz/fuzz_frames.cpp", '"', "tools/tessel/json.h"),
               ("tools/tessel/commands.cpp", '"', "host/linux/e2e/box_files.h"),
               ("gfx/color.cpp", '"', "ui/widget.h"),
               ("plume/core/messenger.cpp", '"', "sdk/abi_host.h"),
               ("plume/linux/engine.cpp", '"', "ui/widget.h"),
               ("app/home_page.cpp", '"', "testing/wait_until.h"),
               ("ui/text.cpp", "<", "SDL.h"),
               ("app/exchange.cpp", "<", "windows.h"),
               ("store/box/box.cpp", "<", "unistd.h"),
               ("app/playback.cpp", "<", "soundtouch/SoundTouch.h")]
    accepted = [("sdk/abi_host.cpp", '"', "plume/app_abi.h"),
                ("app/home_page_test.cpp", '"', "testing/wait_until.h"),
                ("store/io/file_posix.cpp", "<", "unistd.h"),
                ("app/fuzz/fuzz_sentence_adapter.cpp", '"', "store/fuzz/fuzz_support.h"),
                ("host/linux/e2e/box_files.cpp", '"', "tools/tessel/json.h"),
                ("plugins/audio_player/native/time_stretch.cpp", "<", "soundtouch/SoundTouch.h"),
                ("ui/text.cpp", '"', "gfx/color.h")]
    exists = tree.__contains__
    wrong = [c for c in refused if check_include(c[0], c[1], c[2], exists) is None]
    wrong += [c for c in accepted if check_include(c[0], c[1], c[2], exists) is not None]
    for c in wrong:
        print(f"self-check: the rules judge {c[0]} including {c[2]} wrongly")
    return not wrong


def main():
    if "--self-check" in sys.argv[1:] and not self_check():
        print("layers: FAILED the self-check")
        return 1
    files, faults = check_tree()
    for fault in faults:
        print(fault)
    if faults:
        print(f"layers: FAILED, {len(faults)} wrong includes in {len(files)} files")
        return 1
    print(f"layers: ok, {len(files)} files")
    return 0


if __name__ == "__main__":
    sys.exit(main())
