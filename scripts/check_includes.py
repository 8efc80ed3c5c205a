#!/usr/bin/env python3
"""Checks the include lines of the source tree against its floors.

A file may include the project's headers from its own floor and the floors
below it, never from a floor above. Headers of the host (POSIX, SDL, X11,
Windows) appear only in the folders that exist to speak to the host: the
backends of os/ and the device backends of platform/. A backend's own headers
stay inside it, and os/fault.h is for tests.

Usage: check_includes.py [ROOT]       checks the tree at ROOT (default: the
                                      tree this script is in)
       check_includes.py --self-test  checks that the check catches what it
                                      should, on small trees of its own
Exit status 0 when every include is allowed, 1 otherwise (each violation is
printed as FILE:LINE: reason).
"""

import os
import re
import sys
import tempfile

# The floors, lowest first: a folder may include its own floor and every
# floor before it. Folders on one floor may include each other.
FLOORS = [
    ("os",),
    ("foundation",),
    ("platform",),
    ("graphics",),
    ("winsys",),
    ("installer",),
    ("grinstall", "setup", "cfgwriter", "autorun"),
]
# Folders outside the floors and what they may include.
SIDE_FOLDERS = {
    "tools": ("os", "foundation", "platform", "graphics", "tools"),
    "disc": ("os", "foundation", "platform", "graphics", "tools", "disc"),
}
# May include anything, host headers too.
FREE_FOLDERS = ("tests", "bench", "fuzz")

# Where the host's headers may appear: folder prefix -> which kinds.
HOST_FOLDERS = {
    "os/posix/": {"posix"},
    "os/win32/": {"windows"},
    "platform/sdl/": {"posix", "sdl", "x11", "windows"},
    "platform/headless/": {"posix"},
    # The disc's stand-in for the DirectX setup library is a native library
    # of the host it is built for.
    "disc/dsetup/posix/": {"posix"},
}

# Headers that belong to a host, by kind. Standard C and C++ headers are
# not here: they are the same everywhere.
HOST_HEADERS = {
    "posix": re.compile(
        r"^(unistd|fcntl|signal|csignal|dirent|pthread|dlfcn|pwd|grp|termios|poll|spawn|malloc|"
        r"semaphore|sched|syslog|wordexp|glob|fnmatch|libgen|utime|ftw|mntent|pty|utmp|"
        r"execinfo|ucontext|strings|err|getopt|sysexits)\.h$"
        r"|^csignal$|^(sys|linux|asm|bits|netinet|arpa|net)/"
    ),
    "sdl": re.compile(r"^SDL2?[/_.]|^SDL\.h$"),
    "x11": re.compile(r"^X11/|^GL/glx"),
    "windows": re.compile(
        r"^(windows|winbase|windef|winuser|winreg|winnt|winerror|wincon|shlobj|shellapi|shlwapi|objbase|"
        r"objidl|ole2|mmsystem|commctrl|io|direct|process|share|conio|tchar|ddraw|dsound|dinput)\.h$",
        re.IGNORECASE,
    ),
}

# Project headers that only some folders may include: header prefix ->
# folder prefixes allowed besides the free folders. The device backends are
# chosen in platform/devices/; the os backend is chosen by the build.
RESTRICTED_HEADERS = {
    "os/posix/": ("os/posix/",),
    "os/win32/": ("os/win32/",),
    "platform/sdl/": ("platform/sdl/", "platform/devices/"),
    "platform/headless/": ("platform/headless/", "platform/devices/"),
    "os/fault.h": ("os/posix/", "os/win32/"),
}

SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".c")
SKIP_DIRS = {".git", "build", "node_modules"}
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def floor_of(folder):
    for rank, names in enumerate(FLOORS):
        if folder in names:
            return rank
    return None


def may_include(folder, target):
    """Whether files of top folder `folder` may include headers of `target`."""
    if folder in FREE_FOLDERS or folder == target:
        return True
    if folder in SIDE_FOLDERS:
        return target in SIDE_FOLDERS[folder]
    mine, theirs = floor_of(folder), floor_of(target)
    if mine is None or theirs is None:
        return False
    return theirs <= mine


def host_kind(header):
    for kind, pattern in HOST_HEADERS.items():
        if pattern.search(header):
            return kind
    return None


def check_file(root, rel):
    """The violations in one file, as (line, reason)."""
    folder = rel.split("/", 1)[0]
    problems = []
    known = {name for names in FLOORS for name in names} | set(SIDE_FOLDERS) | set(FREE_FOLDERS)
    with open(os.path.join(root, rel), encoding="utf-8", errors="replace") as source:
        for number, line in enumerate(source, 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            bracket, header = match.groups()
            if folder in FREE_FOLDERS:
                continue
            target = header.split("/", 1)[0] if "/" in header else None
            kind = host_kind(header) if target not in known else None
            if kind is not None:
                allowed = any(rel.startswith(prefix) and kind in kinds for prefix, kinds in HOST_FOLDERS.items())
                if not allowed:
                    problems.append((number, f"host header <{header}> outside the host's backends"))
                continue
            if bracket != '"' or target not in known:
                continue
            if not may_include(folder, target):
                problems.append((number, f'"{header}" points up from {folder}/ to {target}/'))
                continue
            for prefix, allowed_in in RESTRICTED_HEADERS.items():
                if header.startswith(prefix) and not any(rel.startswith(p) for p in allowed_in):
                    problems.append((number, f'"{header}" is not for {folder}/'))
    return problems


def check_tree(root):
    """All violations under `root`, as printable lines."""
    report = []
    for directory, subdirs, files in os.walk(root):
        subdirs[:] = sorted(d for d in subdirs if d not in SKIP_DIRS and not d.startswith("build"))
        for name in sorted(files):
            if not name.endswith(SOURCE_SUFFIXES):
                continue
            rel = os.path.relpath(os.path.join(directory, name), root).replace(os.sep, "/")
            for number, reason in check_file(root, rel):
                report.append(f"{rel}:{number}: {reason}")
    return report


def self_test():
    """A tree that keeps the rules passes; each broken rule is caught."""
    clean = {
        "os/path.h": "#include <string>\n",
        "os/posix/file.cpp": '#include <unistd.h>\n#include <sys/stat.h>\n#include "os/posix/backend.h"\n',
        "foundation/config.cpp": '#include "os/file.h"\n#include <cstdio>\n',
        "platform/sdl/video.cpp": "#include <SDL2/SDL.h>\n",
        "platform/headless/clock.cpp": "#include <time.h>\n#include <unistd.h>\n",
        "platform/devices/devices.cpp": '#include "platform/sdl/sdl_device.h"\n#include "platform/headless/h.h"\n',
        "installer/main.cpp": '#include "winsys/window.h"\n#include "os/path.h"\n',
        "grinstall/main.cpp": '#include "installer/main.h"\n#include "setup/x.h"\n',
        "tools/packing/a.cpp": '#include "foundation/lzss.h"\n#include "tools/packing/b.h"\n',
        "tests/os/test_file.cpp": '#include <unistd.h>\n#include "os/fault.h"\n#include "os/posix/backend.h"\n',
        "fuzz/f.cpp": '#include "grinstall/x.h"\n#include <sys/wait.h>\n',
    }
    broken = {
        "foundation/up.cpp": '#include "installer/state.h"\n',
        "os/up.cpp": '#include "foundation/debug.h"\n',
        "os/host.cpp": "#include <unistd.h>\n",
        "grinstall/host.cpp": "#include <csignal>\n",
        "installer/sys.cpp": "#include <sys/stat.h>\n",
        "platform/sdl_outside.cpp": "#include <SDL2/SDL.h>\n",
        "platform/headless/sdl.cpp": "#include <SDL.h>\n",
        "platform/headless/sdl_quoted.cpp": '#include "SDL.h"\n',
        "winsys/x.cpp": "#include <X11/Xlib.h>\n",
        "os/posix/win.cpp": "#include <windows.h>\n",
        "tools/t.cpp": '#include "installer/state.h"\n',
        "installer/backend.cpp": '#include "os/posix/backend.h"\n',
        "platform/video.cpp": '#include "platform/sdl/sdl_device.h"\n',
        "platform/devices/host.cpp": "#include <unistd.h>\n",
        "installer/fault.cpp": '#include "os/fault.h"\n',
        "graphics/up.cpp": '  #  include "winsys/window.h"\n',
    }

    def write_tree(root, files):
        for rel, text in files.items():
            path = os.path.join(root, rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as out:
                out.write(text)

    failures = []
    with tempfile.TemporaryDirectory() as root:
        write_tree(root, clean)
        report = check_tree(root)
        if report:
            failures.append("a tree that keeps the rules was refused:\n  " + "\n  ".join(report))
    for rel, text in broken.items():
        with tempfile.TemporaryDirectory() as root:
            write_tree(root, clean)
            write_tree(root, {rel: text})
            report = check_tree(root)
            if not report:
                failures.append(f"{rel} ({text.strip()!r}) was not caught")
            elif not all(line.startswith(rel + ":") for line in report):
                failures.append(f"{rel}: the report names other files: {report}")
    if failures:
        print("include check self-test failed:\n" + "\n".join(failures))
        return 1
    print(f"include check self-test passed ({len(broken)} violations caught, clean tree accepted)")
    return 0


def main(argv):
    if len(argv) > 1 and argv[1] == "--self-test":
        return self_test()
    root = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    report = check_tree(os.path.abspath(root))
    for line in report:
        print(line)
    if report:
        print(f"{len(report)} include(s) break the floors")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
