#!/usr/bin/env python3
"""Checks that the Vala binding and the public header declare the same C names.

Every function and variable the header exports must be reachable from the binding, and
every C name the binding derives must exist in the header (valac would otherwise emit a
call to nothing). The binding's C names are derived with valac's rules for the forms the
binding uses: namespace and class prefixes, constructors, methods, property accessors,
async methods, and the names its CCode attributes give.

With the C that valac wrote for tests/vala/use-all.vala, it also checks that the program
meets every name of the header, so that building it (with the warnings that show a wrong
type) tests every declaration of the binding.

usage: vapi-coverage.py HEADER VAPI [USE_ALL_C]
"""
import re
import sys


def header_names(text):
    text = re.sub(r"/\*.*?\*/", "", text, flags=re.S)
    names = set()
    for decl in re.findall(r"\bSORVANE_API\b([^;]*);", text):
        m = re.search(r"\b(sorvane_\w+)\s*\(", decl)
        if m:
            names.add(m.group(1))
            continue
        m = re.search(r"\b(sorvane_\w+)\s*$", decl.strip())
        if m:
            names.add(m.group(1))
    return names


def snake(camel):
    return re.sub(r"(?<=[a-z0-9])([A-Z])", r"_\1", camel).lower()


def vapi_names(text):
    text = re.sub(r"/\*.*?\*/", "", text, flags=re.S)
    names = set()
    # (kind, prefix, name) per open brace; 'body' for property and method bodies.
    scopes = []
    pending_cname = None
    pending_prefix = None

    def prefix():
        for kind, pre in reversed(scopes):
            if pre is not None:
                return pre
        return ""

    for raw in text.splitlines():
        line = raw.strip()
        if not line:
            continue
        if line.startswith("["):
            # Function names, and type_id's "x_get_type ()"; not prefixes ending in "_".
            for quoted in re.findall(r'"(sorvane_\w*[a-z0-9])(?: \(\))?"', line):
                names.add(quoted)
            m = re.search(r'\bcname\s*=\s*"(\w+)"', line)
            if m:
                pending_cname = m.group(1)
            m = re.search(r'lower_case_cprefix\s*=\s*"(\w+)"', line)
            if m:
                pending_prefix = m.group(1)
            continue
        if line.startswith("}"):
            scopes.pop()
            continue
        inner = scopes[-1][0] if scopes else None
        m = re.match(r"(?:public\s+)?namespace\s+(\w+)\s*\{", line)
        if m:
            pre = pending_prefix or prefix() + snake(m.group(1)) + "_"
            scopes.append(("namespace", pre))
            pending_cname = pending_prefix = None
            continue
        m = re.match(r"public\s+(?:abstract\s+|sealed\s+)*(?:class|interface|struct)\s+(\w+)", line)
        if m:
            scopes.append(("class", prefix() + snake(m.group(1)) + "_"))
            pending_cname = pending_prefix = None
            continue
        # A delegate names a C type, not a function.
        if re.match(r"public\s+.*\bdelegate\b", line):
            pending_cname = None
            continue
        m = re.match(r"public\s+(?:enum|errordomain)\s+\w+", line)
        if m:
            scopes.append(("enum", None))
            pending_cname = pending_prefix = None
            continue
        if inner == "enum":
            pending_cname = None
            continue
        if "signal " in line:
            pending_cname = None
            continue
        pre = prefix()
        cls = scopes[-1][1] if inner == "class" else None
        # Constructor: public Name (...) or public Name.suffix (...)
        if cls is not None:
            m = re.match(r"public\s+([A-Z]\w*)(?:\.(\w+))?\s*\(", line)
            if m:
                suffix = "_" + m.group(2) if m.group(2) else ""
                names.add(pre + "new" + suffix)
                names.add(pre + "construct" + suffix)
                pending_cname = None
                continue
        # Property: ... name { get; set; }
        m = re.match(r"public\s+.*?\b(\w+)\s*\{([^}]*)\}", line)
        if m:
            accessors = m.group(2)
            if re.search(r"\bget\b", accessors):
                names.add(pre + "get_" + m.group(1))
            if re.search(r"\bset\b", accessors):
                names.add(pre + "set_" + m.group(1))
            pending_cname = None
            continue
        # Method or function: ... name (...);
        m = re.match(r"public\s+(.*?)\b(\w+)\s*\(", line)
        if m:
            name = pending_cname or pre + m.group(2)
            names.add(name)
            if re.search(r"\basync\b", m.group(1)):
                names.add(name + "_finish")
            pending_cname = None
            continue
        # Static variable with a cname (fields of instances have no C name of their own).
        m = re.match(r"public\s+static\s+.*?\b(\w+)\s*;", line)
        if m and pending_cname:
            names.add(pending_cname)
        pending_cname = None
    return names


def main():
    header, vapi = sys.argv[1], sys.argv[2]
    declared = header_names(open(header, encoding="utf-8").read())
    bound = vapi_names(open(vapi, encoding="utf-8").read())
    missing = sorted(declared - bound)
    unknown = sorted(bound - declared)
    for name in missing:
        print("not in the binding: " + name)
    for name in unknown:
        print("not in the header: " + name)
    print("%d names in the header, %d in the binding" % (len(declared), len(bound)))
    if missing or unknown:
        print("A name added to or removed from sorvane/sorvane.h needs the same change in "
              "vapi/sorvane-1.0.vapi (see the classes there for the forms valac expects).")
    unused = []
    if len(sys.argv) > 3:
        c = open(sys.argv[3], encoding="utf-8").read()
        unused = sorted(n for n in declared if not re.search(r"\b%s\b" % n, c))
        for name in unused:
            print("not used by tests/vala/use-all.vala: " + name)
        if unused:
            print("Use the binding's new member once in tests/vala/use-all.vala.")
    return 1 if missing or unknown or unused else 0


if __name__ == "__main__":
    sys.exit(main())
