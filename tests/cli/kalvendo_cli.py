#!/usr/bin/python3
"""The command line as scripts and people use it, on the real program with no
display and nothing to read: the report's text and JSON checked against day
counts of our own (Julian day numbers: the calendar's leap rule, every fourth
year, is the Julian calendar's), the uncountable dates, --png compared with
the golden screens of the passes it stands for, --help, --version, the
examples --help gives, and each kind of bad command line by its exit status
and its lines on standard error.

usage: kalvendo_cli.py --program BIN --golden-compare BIN --golden-dir DIR
"""

import argparse
import ctypes
import datetime
import errno
import glob
import json
import math
import os
import signal
import struct
import subprocess
import sys
import tempfile

TRY_HELP = "Try 'kalvendo --help' for more information."
FORMS = "(YYYY-MM-DD, DD/MM/YYYY or DD.MM.YYYY)"
TODAY = "2026-12-22 12:00:00"  # what libfaketime makes today for the runs that need one
FIU_RUN = "/usr/bin/fiu-run"
FAKETIME_LIBRARY = next(iter(sorted(glob.glob("/usr/lib/*/faketime/libfaketime.so.1"))), None)
PERIODS = {"physical": 23, "emotional": 28, "intellectual": 33}
RUSSIAN_STATES = {
    "physical": ("- физический подъем", "- физический спад"),
    "emotional": ("- эмоциональный подъем", "- эмоциональный спад"),
    "intellectual": ("- интеллектуальный подъем", "- интеллектуальный спад"),
}
ENGLISH_STATES = {name: (f"- {name} high", f"- {name} low") for name in PERIODS}

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
    return condition


def julian_day(year, month, day):
    """The day number of a date of the Julian calendar."""
    a = (14 - month) // 12
    y = year + 4800 - a
    m = month + 12 * a - 3
    return day + (153 * m + 2) // 5 + 365 * y + y // 4 - 32083


LIBC = ctypes.CDLL(None, use_errno=True)
PR_SET_PDEATHSIG = 1


def die_with_test():
    """Run in each child before it starts: killed when this test ends, however
    it ends (the subprocess timeout covers only a test that is still running)."""
    LIBC.prctl(PR_SET_PDEATHSIG, signal.SIGKILL)


def julian_date(day_number):
    """The date of the Julian calendar with that day number, as YYYY-MM-DD:
    the inverse of julian_day, so a day past its month's end (2000-04-31)
    never passes for the next month's first."""
    c = day_number + 32082
    d = (4 * c + 3) // 1461
    e = c - 1461 * d // 4
    m = (5 * e + 2) // 153
    return "%04d-%02d-%02d" % (d - 4800 + m // 10, m + 3 - 12 * (m // 10), e - (153 * m + 2) // 5 + 1)


def asan_runtime(program):
    """The address sanitizer's run-time the program is linked with, or None."""
    listed = subprocess.run(["ldd", program], capture_output=True, text=True, timeout=30).stdout
    for line in listed.splitlines():
        if "libasan" in line and "=>" in line:
            return line.split("=>")[1].split()[0]
    return None


def run(program, *args, today=False, cwd=None, stdout_closed=False, writes_fail=False):
    """The program's status, output and errors. stdout_closed runs it with its
    standard output closed; writes_fail with every write failing as on a full
    disk (libfiu: this machine may have no /dev/full, nor a way to mount a
    full file system)."""
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    command = [program, *args]
    if writes_fail:
        sanitizer = asan_runtime(program)
        if sanitizer:
            # fiu-run puts its libraries first in LD_PRELOAD, and a sanitizer
            # build crashes unless its run-time comes first: put it back in
            # front (fiu's own library keeps one allocation to the end).
            command = ["/bin/sh", "-c", 'LD_PRELOAD="$0 $LD_PRELOAD" exec "$@"', sanitizer, *command]
            env["ASAN_OPTIONS"] = ":".join(filter(None, [env.get("ASAN_OPTIONS"), "detect_leaks=0"]))
        command = [FIU_RUN, "-x", *(arg for point in ("stdio/rw/fwrite", "stdio/gp/fputs", "io/rw/write")
                                    for arg in ("-c", f"enable name=posix/{point},failinfo={errno.ENOSPC}")),
                   *command]
        env["ASAN_OPTIONS"] = ":".join(filter(None, [env.get("ASAN_OPTIONS"), "verify_asan_link_order=0"]))
    if today:
        # libfaketime preloaded by hand: the faketime wrapper keeps a semaphore
        # in /dev/shm named by its process id, which a killed run leaves behind
        # and a later run with that id fails on. In a sanitizer build the
        # library is preloaded ahead of the sanitizer's run-time, which is
        # harmless.
        env["LD_PRELOAD"] = FAKETIME_LIBRARY
        env["FAKETIME"] = "@" + TODAY
        env["ASAN_OPTIONS"] = ":".join(filter(None, [env.get("ASAN_OPTIONS"), "verify_asan_link_order=0"]))
    def start():
        die_with_test()
        if stdout_closed:
            os.close(1)
    done = subprocess.run(command, env=env, cwd=cwd, stdin=subprocess.DEVNULL, capture_output=True,
                          timeout=30, preexec_fn=start)
    return done.returncode, done.stdout.decode(), done.stderr.decode()


def check_bad_command_lines(program):
    # (arguments, the line naming what is wrong, whether "Try ..." follows)
    cases = [
        (["--bogus"], "unrecognized option '--bogus'", True),
        (["-x"], "invalid option -- 'x'", True),
        (["today"], "unexpected argument 'today'", True),
        (["--", "--help"], "unexpected argument '--help'", True),
        (["--version=2"], "option '--version' doesn't allow an argument", True),
        (["--lang"], "option '--lang' requires an argument", True),
        (["--report", "1975-11-17", "--png"], "option '--png' requires an argument", True),
        (["--json"], "--json needs --report", True),
        (["--png", "x.png"], "--png needs --report", True),
        (["--report"], "--report needs the date of birth", True),
        (["--report", "1975-11-17", "2000-01-01", "2001-01-01"], "unexpected argument '2001-01-01'", True),
        (["--report", "1975-11-17", "--json", "--png", "x.png"], "--json and --png do not go together", True),
        (["--lang", "fr"], "invalid language 'fr' (en or ru)", False),
        (["--report", "1975-13-01"], "invalid date '1975-13-01' " + FORMS, False),
        (["--report", "17/11/1975", "30/2/2000"],
         "invalid date '30/2/2000' " + FORMS, False),
        (["--report", "17/11.1975"], "invalid date '17/11.1975' " + FORMS, False),
        (["--report", "1/1/65536"], "invalid date '1/1/65536' " + FORMS, False),
    ]
    for args, line, try_help in cases:
        status, out, err = run(program, *args)
        expected = f"kalvendo: {line}\n" + (TRY_HELP + "\n" if try_help else "")
        check(status == 2 and out == "" and err == expected,
              f"{args}: status {status}, output {out!r}, errors {err!r}; expected status 2 and {expected!r}")


def check_help_and_version(program, work):
    status, usage, err = run(program, "--help")
    check(status == 0 and usage.startswith("Usage: kalvendo ") and err == "",
          f"--help: status {status}, errors {err!r}, output {usage!r}")
    check(usage.rstrip("\n").split("\n")[-1].startswith("Report bugs to: "),
          f"--help does not end with where to report bugs: {usage!r}")
    check("PrintScreen or Ctrl+F5" in usage, f"--help does not name the window's Ctrl+F5: {usage!r}")
    check("the Gregorian calendar from 1 March 1900 to 28 February 2100" in " ".join(usage.split()),
          f"--help does not say where the calendar is the Gregorian one: {usage!r}")
    for args in (["-h"], ["--help", "extra"], ["--lang", "en", "--help", "--bogus"]):
        check(run(program, *args) == (0, usage, ""), f"{args} does not print the usage as --help does")
    status, out, err = run(program, "--version")
    lines = out.split("\n")
    check(status == 0 and err == "" and lines[0] == "Kalvendo 1.0" and lines[1].startswith("Copyright (C) ")
          and lines[2].startswith("License MIT"), f"--version: status {status}, output {out!r}")
    # Every example --help shows works as shown.
    examples = [line.split()[1:] for line in usage.split("\n") if line.startswith("  kalvendo --report")]
    check(len(examples) >= 3, f"--help shows {len(examples)} --report examples")
    for args in examples:
        status, out, err = run(program, *args, today=True, cwd=work)
        check(status == 0 and err == "", f"the example {args}: status {status}, errors {err!r}")


def expected_lines(n, target, english):
    year, month, day = target
    states = ENGLISH_STATES if english else RUSSIAN_STATES
    days = ("1 day" if n == 1 else f"{n} days") + " since birth"
    lines = [days if english else f"{n} дней со дня рождения",
             f"{'Your biorhythms on' if english else 'Ваше состояние на'} {day}/{month}/{year}:"]
    for name, period in PERIODS.items():
        lines.append(states[name][0 if n % period < period // 2 else 1])
    return "\n".join(lines) + "\n"


def height_is(value, day_of_cycle, period, what):
    # The chart draws 60 pixels of amplitude, rounded: within half a pixel of
    # the sine, and printed in hundredths.
    exact = math.sin(2 * math.pi * day_of_cycle / period)
    return check(isinstance(value, float) and abs(value - exact) <= 0.5 / 60 + 0.005 + 1e-9,
                 f"{what}: {value} is not the curve's height {exact:.4f}")


def check_json(report, birth, target, n, what):
    check(report.get("birth") == "%04d-%02d-%02d" % birth and report.get("date") == "%04d-%02d-%02d" % target
          and report.get("days") == n, f"{what}: dates or days wrong in {report}")
    cycles = report.get("cycles", [])
    check([c.get("name") for c in cycles] == list(PERIODS), f"{what}: cycles {cycles}")
    for cycle in cycles:
        period = PERIODS.get(cycle.get("name"), 1)
        check(cycle.get("period") == period and cycle.get("day") == n % period and
              cycle.get("state") == ("high" if n % period < period // 2 else "low"),
              f"{what}: cycle {cycle}")
        height_is(cycle.get("value"), n % period, period, f"{what}: {cycle.get('name')} on the day")
    chart = report.get("chart", [])
    if not check(len(chart) == 41, f"{what}: the chart has {len(chart)} days"):
        return
    for d, point in enumerate(chart):
        check(point.get("date") == julian_date(julian_day(*target) - 20 + d),
              f"{what}: chart day {d} is {point.get('date')}")
        for name, period in PERIODS.items():
            height_is(point.get(name), (n - 20 + d) % period, period, f"{what}: {name} on chart day {d}")
    for cycle in cycles:
        check(chart[20].get(cycle.get("name")) == cycle.get("value"), f"{what}: the target is not chart day 20")


WHY_NOTE = " (this program's calendar has a leap day in every fourth year, 1900 and 2100 too)"


def gregorian_note(birth, target, n):
    """What the program says beside a report whose count the Gregorian
    calendar (Python's) does not share."""
    try:
        days = gregorian_day(*target) - gregorian_day(*birth)
    except ValueError:
        year, month, day = next(date for date in (birth, target) if not is_gregorian(date))
        return f"kalvendo: note: {day}/{month}/{year} is not a date of the Gregorian calendar{WHY_NOTE}\n"
    if days == n:
        return ""
    return f"kalvendo: note: the Gregorian calendar counts {days} day{'' if days == 1 else 's'}{WHY_NOTE}\n"


def gregorian_day(year, month, day):
    """A day number of the Gregorian calendar carried back or forward (it
    repeats every 400 years, 146097 days), for Python's dates end at 9999."""
    return datetime.date(2000 + year % 400, month, day).toordinal() + (year // 400) * 146097


def is_gregorian(date):
    try:
        gregorian_day(*date)
        return True
    except ValueError:
        return False


def check_reports(program):
    # (BIRTH and DATE as typed, the same as year, month, day)
    cases = [
        ("1975-11-17", "2026-12-22", (1975, 11, 17), (2026, 12, 22)),
        ("17/11/1975", None, (1975, 11, 17), (2026, 12, 22)),  # today, by faketime
        ("29.02.1996", "29.02.2000", (1996, 2, 29), (2000, 2, 29)),  # a leap day to a leap day
        ("2000-02-28", "1/3/2000", (2000, 2, 28), (2000, 3, 1)),
        ("1900-02-28", "1900-03-01", (1900, 2, 28), (1900, 3, 1)),  # 1900 is a leap year here
        ("5/5/2000", "05.05.2000", (2000, 5, 5), (2000, 5, 5)),  # 0 days
        ("1999-12-31", "2000-01-01", (1999, 12, 31), (2000, 1, 1)),
        ("1800-01-01", "1979-06-05", (1800, 1, 1), (1979, 6, 5)),  # the longest count
        # The calendar is the Gregorian one from 1/3/1900 to 28/2/2100, and not beyond.
        ("1950-01-01", "2100-02-28", (1950, 1, 1), (2100, 2, 28)),
        ("1950-01-01", "2100-03-01", (1950, 1, 1), (2100, 3, 1)),
        ("1900-02-29", "1900-03-01", (1900, 2, 29), (1900, 3, 1)),  # a day the Gregorian one has not
        # A birth on 29 February of a common year is followed by 2 March.
        ("29.02.1999", "2.3.1999", (1999, 2, 29), (1999, 3, 2)),
        ("1999-02-29", "2000-01-01", (1999, 2, 29), (2000, 1, 1)),
        # Each cycle on the first day of its lower half: 7210 mod 23, 28, 33 are 11, 14, 16.
        ("1950-01-01", "1969-09-28", (1950, 1, 1), (1969, 9, 28)),
        ("65535-01-01", "1.12.65535", (65535, 1, 1), (65535, 12, 1)),  # the last year there is
    ]
    check(julian_day(1979, 6, 5) - julian_day(1800, 1, 1) == 65535, "the longest case is not 65535 days")
    for birth_arg, date_arg, birth, target in cases:
        n = julian_day(*target) - julian_day(*birth)
        dates = [birth_arg] + ([date_arg] if date_arg else [])
        for english in (False, True):
            args = ["--report", *dates] + (["--lang", "en"] if english else [])
            status, out, err = run(program, *args, today=date_arg is None)
            expected = expected_lines(n, target, english)
            note = gregorian_note(birth, target, n)
            check((status, out, err) == (0, expected, note),
                  f"{args}: status {status}, errors {err!r}, output {out!r}; expected {expected!r}")
        status, out, err = run(program, "--report", *dates, "--json", today=date_arg is None)
        if check(status == 0 and err == gregorian_note(birth, target, n) and out.endswith("}\n")
                 and out.count("\n") == 1,
                 f"{dates} --json: status {status}, errors {err!r}, output {out!r}"):
            check_json(json.loads(out), birth, target, n, f"{dates} --json")


def check_uncountable(program, work):
    cases = [
        (["2000-05-05", "2000-05-04"], "Дата 4/5/2000 раньше даты рождения"),
        (["1990-01-01", "29/02/2001"], "Даты 29/2/2001 не существует"),
        (["1800-01-01", "1979-06-06"], "Дата 6/6/1979 позже даты рождения более чем на 65535 дней"),
        (["2026-12-23"], "Дата 22/12/2026 раньше даты рождения"),  # born tomorrow
        (["29.02.1999", "1.3.1999"], "Дата 1/3/1999 не считается: за 29/2/1999 следует 2 марта"),
        (["29.02.1801", "1.1.1990"], "Дата 1/1/1990 позже даты рождения более чем на 65535 дней"),
        (["29.02.1999", "1.3.1999", "--lang", "en"],
         "The date 1/3/1999 is not counted: the day after 29/2/1999 is 2 March"),
        (["2000-05-05", "2000-05-04", "--lang", "en"], "The date 4/5/2000 is before the date of birth"),
        (["1990-01-01", "29/02/2001", "--lang=en"], "The date 29/2/2001 does not exist"),
        (["1800-01-01", "1979-06-06", "--lang", "en"],
         "The date 6/6/1979 is more than 65535 days after the date of birth"),
    ]
    picture = os.path.join(work, "uncountable.png")
    for dates, line in cases:
        for form in ([], ["--json"], ["--png", picture]):
            args = ["--report", *dates, *form]
            status, out, err = run(program, *args, today=True)
            check((status, out, err) == (1, "", f"kalvendo: {line}\n"),
                  f"{args}: status {status}, output {out!r}, errors {err!r}; expected status 1 and {line!r}")
            if not check(not os.path.exists(picture), f"{args} wrote a picture"):
                os.remove(picture)


def png_size(path):
    with open(path, "rb") as png:
        header = png.read(24)
    return struct.unpack(">II", header[16:24]) if header[:8] == b"\x89PNG\r\n\x1a\n" else None


def check_pictures(program, golden_compare, golden_dir, work):
    # (the report's arguments, the golden screen of the pass a person types for it)
    cases = [
        (["1975-11-17", "2000-01-01"], "pass_typed"),
        (["17.11.1975", "1.1.2000", "--lang", "en"], "pass_typed_en"),
        (["17/11/1975"], "pass_today"),  # today: answered y
        (["1975-11-17", "22/12/2026"], "pass_today"),  # today named: answered y as well
        (["2026-12-02"], "pass_window_at_birth"),
    ]
    for dates, golden in cases:
        picture = os.path.join(work, golden + ".png")
        status, out, err = run(program, "--report", *dates, "--png", picture, today=True)
        if not check((status, out, err) == (0, "", ""), f"{dates} --png: status {status}, errors {err!r}"):
            continue
        check(png_size(picture) == (640, 480), f"{dates} --png: the picture is {png_size(picture)}")
        actual = os.path.join(os.getcwd(), f"kalvendo_cli-{golden}-ACTUAL.png")
        compared = subprocess.run([golden_compare, picture, os.path.join(golden_dir, golden + ".png"), actual],
                                  capture_output=True, text=True, timeout=60, preexec_fn=die_with_test)
        check(compared.returncode == 0, f"{dates} --png is not {golden}: {compared.stderr.strip()}")
        os.remove(picture)


def check_write_errors(program, work):
    """Output that cannot be written is an error with its reason and status
    1, never a silent success; a picture that could not be written whole is
    not left behind."""
    full = "No space left on device"
    for args in (["--report", "1975-11-17", "2000-01-01"], ["--report", "1975-11-17", "2000-01-01", "--json"],
                 ["--help"], ["--version"]):
        for how, reason in (("stdout_closed", "Bad file descriptor"), ("writes_fail", full)):
            status, out, err = run(program, *args, **{how: True})
            check((status, err) == (1, f"kalvendo: write error: {reason}\n"),
                  f"{args} with {how}: status {status}, errors {err!r}")
    picture = os.path.join(work, "full.png")
    where = os.path.join(work, "no such directory", "pass.png")
    for where, reason, writes_fail in ((where, "No such file or directory", False), (picture, full, True)):
        status, out, err = run(program, "--report", "1975-11-17", "--png", where, writes_fail=writes_fail)
        check((status, out, err) == (1, "", f"kalvendo: could not write '{where}': {reason}\n"),
              f"--png {where}: status {status}, errors {err!r}")
        check(not os.path.exists(where), f"--png {where} that failed left a file behind")


def main():
    parser = argparse.ArgumentParser()
    for name in ("--program", "--golden-compare", "--golden-dir"):
        parser.add_argument(name, required=True)
    args = parser.parse_args()
    args.program = os.path.abspath(args.program)  # the examples run in a directory of their own
    if FAKETIME_LIBRARY is None or not os.access(FIU_RUN, os.X_OK):
        print("FAIL: libfaketime or fiu-run is not installed (bash tools/setup.sh test installs them)",
              file=sys.stderr)
        return 1
    with tempfile.TemporaryDirectory() as work:
        check_bad_command_lines(args.program)
        check_help_and_version(args.program, work)
        check_reports(args.program)
        check_uncountable(args.program, work)
        check_pictures(args.program, args.golden_compare, args.golden_dir, work)
        check_write_errors(args.program, work)
    for failure in failures:
        print("FAIL:", failure, file=sys.stderr)
    if failures:
        return 1
    print("kalvendo_cli: all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
