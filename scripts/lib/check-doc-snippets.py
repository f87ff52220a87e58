#!/usr/bin/env python3
"""Compile every C++ or Java snippet in README.md and docs/*.md.

    check-doc-snippets.py cpp ROOT WORKDIR CXX [FLAGS...]
    check-doc-snippets.py java ROOT WORKDIR JAVAC CLASSPATH

A snippet is a fenced block marked ```cpp or ```java. Snippets show code as
a reader would put it in a program: a whole file, declarations at namespace
or class scope, or statements from inside a function. Each is compiled as a
file first; when that fails, its #include and import lines are kept at the
top and the rest is placed inside a function (C++) or a method (Java), as
the reader would. A snippet that compiles neither way fails the check, with
the compiler's messages. C++ snippets are compiled with -fsyntax-only
against the headers the caller names (an install); Java snippets against the
classpath (the library's jar and the platform's classes).
"""

import glob
import os
import re
import subprocess
import sys

FENCE = re.compile(r"^```(\w+)\s*$")

# What a C++ snippet may take as given: the platform's and the library's
# public headers, as robot code has them.
CPP_PRELUDE = """\
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <frc/DriverStation.h>
#include <frc/I2C.h>
#include <frc/util/Color.h>
#include <zoven/CIEColor.h>
#include <zoven/ColorMatch.h>
#include <zoven/Tincta.h>
#include <zoven/TinctaReader.h>
#include <zoven/emulator/SensorEmulator.h>
"""

JAVA_IMPORTS = """\
import com.zoven.tincta.*;
import edu.wpi.first.wpilibj.*;
import edu.wpi.first.wpilibj.smartdashboard.SmartDashboard;
import edu.wpi.first.wpilibj.util.Color;
import java.util.*;
"""


def snippets(root, language):
    files = [os.path.join(root, "README.md")] + sorted(glob.glob(os.path.join(root, "docs", "*.md")))
    for path in files:
        with open(path, encoding="utf-8") as stream:
            lines = stream.read().split("\n")
        inside = None
        body = []
        start = 0
        for number, line in enumerate(lines, 1):
            match = FENCE.match(line)
            if inside is None and match:
                inside = match.group(1)
                body = []
                start = number + 1
            elif inside is not None and line.startswith("```"):
                if inside == language:
                    yield os.path.relpath(path, root), start, "\n".join(body) + "\n"
                inside = None
            elif inside is not None:
                body.append(line)


def split_head(code, head_pattern):
    head, rest = [], []
    for line in code.split("\n"):
        (head if re.match(head_pattern, line) else rest).append(line)
    return "\n".join(head) + "\n", "\n".join(rest) + "\n"


def compile_cpp(command, workdir, name, code):
    source = os.path.join(workdir, name + ".cpp")
    with open(source, "w", encoding="utf-8") as stream:
        stream.write(code)
    result = subprocess.run(command + ["-fsyntax-only", source], capture_output=True, text=True)
    return result.returncode == 0, result.stderr


def check_cpp(root, workdir, command):
    failures = 0
    count = 0
    for path, line, code in snippets(root, "cpp"):
        count += 1
        name = "snippet_%d" % count
        as_file = CPP_PRELUDE + '#line %d "%s"\n' % (line, path) + code
        ok, first = compile_cpp(command, workdir, name, as_file)
        if not ok:
            head, rest = split_head(code, r"\s*#\s*include\b")
            as_body = (CPP_PRELUDE + head + "void Snippet() {\n" + '#line %d "%s"\n' % (line, path)
                       + rest + "}\n")
            ok, second = compile_cpp(command, workdir, name + "_body", as_body)
        if ok:
            print("ok    %s:%d (C++)" % (path, line))
        else:
            failures += 1
            print("FAIL  %s:%d (C++)\n--- as a file:\n%s--- inside a function:\n%s"
                  % (path, line, first, second))
    return count, failures


def compile_java(javac, classpath, workdir, name, code):
    directory = os.path.join(workdir, name)
    os.makedirs(directory, exist_ok=True)
    source = os.path.join(directory, "Snippet.java")
    with open(source, "w", encoding="utf-8") as stream:
        stream.write(code)
    result = subprocess.run([javac, "-encoding", "UTF-8", "-cp", classpath, "-d", directory,
                             "-Xlint:none", source], capture_output=True, text=True)
    return result.returncode == 0, result.stderr


def check_java(root, workdir, javac, classpath):
    failures = 0
    count = 0
    for path, line, code in snippets(root, "java"):
        count += 1
        name = "java_snippet_%d" % count
        head, rest = split_head(code, r"\s*import\b")
        as_class = JAVA_IMPORTS + head + "class Snippet {\n" + rest + "}\n"
        ok, first = compile_java(javac, classpath, workdir, name, as_class)
        if not ok:
            as_body = (JAVA_IMPORTS + head + "class Snippet {\n  void snippet() throws Exception {\n"
                       + rest + "  }\n}\n")
            ok, second = compile_java(javac, classpath, workdir, name + "_body", as_body)
        if ok:
            print("ok    %s:%d (Java)" % (path, line))
        else:
            failures += 1
            print("FAIL  %s:%d (Java)\n--- as class members:\n%s--- inside a method:\n%s"
                  % (path, line, first, second))
    return count, failures


def main(argv):
    if len(argv) < 5 or argv[1] not in ("cpp", "java"):
        print(__doc__, file=sys.stderr)
        return 2
    language, root, workdir = argv[1], argv[2], argv[3]
    os.makedirs(workdir, exist_ok=True)
    if language == "cpp":
        count, failures = check_cpp(root, workdir, argv[4:])
    else:
        count, failures = check_java(root, workdir, argv[4], argv[5])
    if count == 0:
        print("no %s snippets found under %s" % (language, root))
        return 1
    print("%d of %d %s snippets compile" % (count - failures, count, language))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
