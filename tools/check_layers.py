#!/usr/bin/env python3
"""Refuses #include lines of src/ that reach up the layer order.

The order is the table of src/LAYERS.md: one row per folder, "| layer | `folder` | holds |",
lowest layer first. A file belongs to the longest listed folder its path starts with. It may
include headers of its own folder and of folders on a lower layer; an include of a folder on its
own layer or on a higher one is reported with the file and the line, and the check fails.

Usage: check_layers.py [--layers FILE] [SRC]   (defaults: the repository's src/ and SRC/LAYERS.md)
Exit status: 0 when every include points down, 1 when one does not, 2 when the order is unreadable.
"""

import argparse
import os
import re
import sys

ROW = re.compile(r"^\|\s*(\d+)\s*\|\s*`([^`]+)`\s*\|")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc")


class OrderError(Exception):
    pass


def read_order(path):
    """The folders of the table in LAYERS.md, each with its layer number."""
    try:
        with open(path, encoding="utf-8") as f:
            lines = f.readlines()
    except OSError as e:
        raise OrderError(f"{path}: cannot be read ({e.strerror})")
    layers = {}
    previous = 0
    for number, line in enumerate(lines, 1):
        m = ROW.match(line)
        if not m:
            continue
        layer, folder = int(m.group(1)), m.group(2).strip("/")
        if folder in layers:
            raise OrderError(f"{path}:{number}: {folder} is listed twice")
        if layer < previous:
            raise OrderError(f"{path}:{number}: layer {layer} follows layer {previous}; list the lowest first")
        layers[folder] = layer
        previous = layer
    if not layers:
        raise OrderError(f"{path}: holds no layer table (rows like | 1 | `core/utils` | ... |)")
    return layers


def folder_of(path, layers):
    """The longest listed folder that the path (relative to src, with "/") lies in, or None."""
    parts = path.split("/")
    for n in range(len(parts) - 1, 0, -1):
        candidate = "/".join(parts[:n])
        if candidate in layers:
            return candidate
    return None


def check(src, layers):
    """Yields one message per include that does not point down, in file and line order."""
    areas = {entry for entry in os.listdir(src) if os.path.isdir(os.path.join(src, entry))}
    areas |= {folder.split("/")[0] for folder in layers}
    files = []
    for directory, subdirs, names in os.walk(src):
        subdirs.sort()
        for name in sorted(names):
            if name.endswith(SOURCE_SUFFIXES):
                files.append(os.path.relpath(os.path.join(directory, name), src).replace(os.sep, "/"))
    for rel in files:
        own = folder_of(rel, layers)
        shown = os.path.relpath(os.path.join(src, rel))
        with open(os.path.join(src, rel), encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                written = m.group(2)
                beside = os.path.normpath(os.path.join(os.path.dirname(rel), written)).replace(os.sep, "/")
                target = beside if m.group(1) == '"' and os.path.isfile(os.path.join(src, beside)) else written
                if target.split("/")[0] not in areas:
                    continue  # a library's header
                theirs = folder_of(target, layers)
                if theirs is None:
                    yield f"{shown}:{number}: includes {written}, which lies in no folder of the layer order"
                    continue
                if own is None:
                    yield f"{shown}:{number}: {rel} lies in no folder of the layer order"
                    continue
                if theirs == own:
                    continue
                if layers[theirs] >= layers[own]:
                    where = "its own layer" if layers[theirs] == layers[own] else "a higher layer"
                    yield (f"{shown}:{number}: {own} (layer {layers[own]}) includes {written} of {theirs} "
                           f"(layer {layers[theirs]}), {where}")


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description="Refuses includes of src/ that reach up the layer order.")
    parser.add_argument("src", nargs="?", default=os.path.join(here, "..", "src"), help="the source tree")
    parser.add_argument("--layers", help="the file with the layer table (default: SRC/LAYERS.md)")
    args = parser.parse_args()
    src = os.path.normpath(args.src)
    try:
        layers = read_order(args.layers or os.path.join(src, "LAYERS.md"))
    except OrderError as e:
        print(f"check_layers: {e}", file=sys.stderr)
        return 2
    faults = list(check(src, layers))
    for fault in faults:
        print(fault, file=sys.stderr)
    if faults:
        print(f"check_layers: {len(faults)} include(s) reach up the layer order", file=sys.stderr)
        return 1
    print(f"check_layers: every include of {os.path.relpath(src)} points down the layer order")
    return 0


if __name__ == "__main__":
    sys.exit(main())
