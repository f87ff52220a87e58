#!/usr/bin/env python3
"""Compile every C++ or Java snippet in README.md and docs/*.md.

    check-doc-snippets.py cpp ROOT WORKDIR --season SEASON CXX [FLAGS...]
    check-doc-snippets.py java ROOT WORKDIR --season SEASON JAVAC CLASSPATH

A snippet is a fenced block marked ```cpp or ```java. Snippets show code as
a reader would put it in a program: a whole file, declarations at namespace
or class scope, or statements from inside a function. Each is compiled as a
file first; when that fails, its #include and import lines are kept at the
top and the rest is placed inside a function (C++) or a method (Java), as
the reader would. A snippet that compiles neither way fails the check, with
the compiler's messages. C++ snippets are compiled with -fsyntax-only
against the headers the caller names (an install); Java snippets against the
classpath (the library's jar and the platform's classes).

A snippet written for some WPILib seasons only (the platform's calls
changed over the seasons) says so in an HTML comment on the line before its
fence, the readers not seeing it:

    <!-- seasons: 2022- -->       2022 and every later season
    <!-- seasons: 2020-2021 -->   2020 and 2021
    <!-- seasons: 2026 -->        2026 only

It is compiled only when SEASON (the season of the headers or the classes
given) is one of them; a snippet without the comment is compiled for every
season. A Java snippet may use wpilibj's I2C, Color, DriverStation and
SmartDashboard without importing them: in the package names of SEASON
(edu.wpi.first to 2026, org.wpilib from 2027).
"""

import glob
import os
import re
import subprocess
import sys

FENCE = re.compile(r"^```(\w+)\s*$")
SEASONS_COMMENT = re.compile(r"^<!--\s*seasons\s*:(.*)-->\s*$")
SEASONS = re.compile(r"^\s*(\d{4})\s*(?:(-)\s*(\d{4})?)?\s*$")

# What a C++ snippet may take as given: the platform's and the library's
# public headers, as robot code has them.
CPP_PRELUDE = """\
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#if __has_include(<wpi/system/Errors.hpp>)
#include <wpi/hardware/bus/I2C.hpp>
#include <wpi/system/Errors.hpp>
#include <wpi/util/Color.hpp>
#else
#if __has_include(<frc/Errors.h>)
#include <frc/Errors.h>
#else
#include <frc/DriverStation.h>
#endif
#include <frc/I2C.h>
#include <frc/util/Color.h>
#endif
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

# The same for WPILib 2027 on, whose Java classes moved to org.wpilib.
JAVA_IMPORTS_2027 = """\
import com.zoven.tincta.*;
import org.wpilib.driverstation.DriverStationErrors;
import org.wpilib.hardware.bus.I2C;
import org.wpilib.smartdashboard.SmartDashboard;
import org.wpilib.util.Color;
import java.util.*;
"""


class SnippetError(Exception):
    """A snippet's seasons comment that cannot be read."""


def parse_seasons(text, where):
    """(first, last) from a seasons comment's text; last is None when open."""
    match = SEASONS.match(text)
    if not match:
        raise SnippetError("%s: seasons comment %r: expected YEAR, YEAR- or YEAR-YEAR"
                           % (where, text.strip()))
    first = int(match.group(1))
    if match.group(2) is None:
        return first, first
    last = int(match.group(3)) if match.group(3) else None
    if last is not None and last < first:
        raise SnippetError("%s: seasons comment %r ends before it starts" % (where, text.strip()))
    return first, last


def snippets(root, language):
    """(path, first line, code, seasons) for each snippet in language; seasons
    is (first, last) or None for every season."""
    files = [os.path.join(root, "README.md")] + sorted(glob.glob(os.path.join(root, "docs", "*.md")))
    for path in files:
        relative = os.path.relpath(path, root)
        with open(path, encoding="utf-8") as stream:
            lines = stream.read().split("\n")
        inside = None
        body = []
        start = 0
        seasons = None
        for number, line in enumerate(lines, 1):
            match = FENCE.match(line)
            if (inside is None and SEASONS_COMMENT.match(line)
                    and (number == len(lines) or not FENCE.match(lines[number]))):
                # A comment the check would not apply: say so rather than
                # compile the snippet it was meant for in every season.
                raise SnippetError("%s:%d: a seasons comment must be on the line before a fence"
                                   % (relative, number))
            if inside is None and match:
                inside = match.group(1)
                body = []
                start = number + 1
                seasons = None
                comment = SEASONS_COMMENT.match(lines[number - 2]) if number >= 2 else None
                if comment:
                    seasons = parse_seasons(comment.group(1), "%s:%d" % (relative, number - 1))
            elif inside is not None and line.startswith("```"):
                if inside == language:
                    yield relative, start, "\n".join(body) + "\n", seasons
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


def in_seasons(season, seasons):
    if seasons is None:
        return True
    first, last = seasons
    return first <= season and (last is None or season <= last)


def skip(path, line, language, seasons):
    first, last = seasons
    print("skip  %s:%d (%s, for %s)" % (path, line, language, (
        "%d on" % first if last is None else
        "%d" % first if last == first else "%d to %d" % (first, last))))


def check_cpp(root, workdir, season, command):
    failures = 0
    count = 0
    for path, line, code, seasons in snippets(root, "cpp"):
        if not in_seasons(season, seasons):
            skip(path, line, "C++", seasons)
            continue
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
    # A few seconds' compile: the JVM's quick compiler alone is cheaper.
    result = subprocess.run([javac, "-J-XX:TieredStopAtLevel=1", "-J-XX:+UseSerialGC",
                             "-encoding", "UTF-8", "-cp", classpath, "-d", directory,
                             "-Xlint:none", source], capture_output=True, text=True)
    return result.returncode == 0, result.stderr


def check_java(root, workdir, season, javac, classpath):
    failures = 0
    count = 0
    imports = JAVA_IMPORTS_2027 if season >= 2027 else JAVA_IMPORTS
    for path, line, code, seasons in snippets(root, "java"):
        if not in_seasons(season, seasons):
            skip(path, line, "Java", seasons)
            continue
        count += 1
        name = "java_snippet_%d" % count
        head, rest = split_head(code, r"\s*import\b")
        as_class = imports + head + "class Snippet {\n" + rest + "}\n"
        ok, first = compile_java(javac, classpath, workdir, name, as_class)
        if not ok:
            as_body = (imports + head + "class Snippet {\n  void snippet() throws Exception {\n"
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
    seasoned = len(argv) >= 7 and argv[4] == "--season" and argv[5].isdigit()
    if not (seasoned and (argv[1] == "cpp" or (argv[1] == "java" and len(argv) == 8))):
        print(__doc__, file=sys.stderr)
        return 2
    language, root, workdir = argv[1], argv[2], argv[3]
    os.makedirs(workdir, exist_ok=True)
    season = int(argv[5])
    where = "under %s for season %d" % (root, season)
    try:
        if language == "cpp":
            count, failures = check_cpp(root, workdir, season, argv[6:])
        else:
            count, failures = check_java(root, workdir, season, argv[6], argv[7])
    except SnippetError as error:
        print("FAIL  %s" % error)
        return 1
    if count == 0:
        print("no %s snippets found %s" % (language, where))
        return 1
    print("%d of %d %s snippets compile" % (count - failures, count, language))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
