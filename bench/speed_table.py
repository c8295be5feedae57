#!/usr/bin/env python3
"""The scan and merge figures as ratios against well-known peers.

Reproduce (from the repository root):
    cmake -G Ninja -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHARVELO_CORE_ONLY=ON
    cmake --build build -j2 --target harvelo-cli scan_bench merge_bench
    bench/speed_table.py build                 # 200 MiB corpora, 10,000,000 merge lines, 5 pairs
    bench/speed_table.py build --mib 30 --lines 2000000 --pairs 3    # a quick look
    bench/speed_table.py build --cpu 14        # every command pinned to core 14

Writes its own corpora under /tmp (scan_bench generate dense, sparse and
short; merge_bench numbers and tel), reads each into the page cache, then
runs every contender against its peer in interleaved pairs: in each round
every command of a corpus runs once, in an order that turns round from one
round to the next, so a busy machine slows both sides of a pair alike. Each
row is the median of the pairs' ratios and their spread (lowest to highest),
for CPU time (user + system, from the kernel's account of the child) and for
wall time. The CPU ratio is the one to read on a shared machine.

With --reference OTHER_CLI, the outputs of every harvelo-cli run are compared
byte for byte with OTHER_CLI's on the same input (run once, outside the
timing): a faster build must print the same bytes.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time


PIN = []  # ['taskset', '-c', N] with --cpu N


def run(argv, stdout_path, env=None):
    """Runs argv with stdout to stdout_path; returns (wall s, cpu s, peak KiB).

    The peak comes from GNU time, which starts the command itself: a child
    forked from this script would count the script's own pages too."""
    with tempfile.NamedTemporaryFile('r') as peak, open(stdout_path, 'wb') as out:
        start = time.perf_counter()
        child = subprocess.Popen(['/usr/bin/time', '-f', '%M', '-o', peak.name, *PIN, *argv], stdout=out, env=env)
        _, status, usage = os.wait4(child.pid, 0)
        wall = time.perf_counter() - start
        code = os.waitstatus_to_exitcode(status)
        if code != 0:
            sys.exit(f'{" ".join(argv)}: exit status {code}')
        return wall, usage.ru_utime + usage.ru_stime, int(peak.read().split()[-1])


def line_count(path):
    with open(path, 'rb') as f:
        return sum(block.count(b'\n') for block in iter(lambda: f.read(1 << 20), b''))


def same_bytes(a, b):
    with open(a, 'rb') as fa, open(b, 'rb') as fb:
        while True:
            x, y = fa.read(1 << 20), fb.read(1 << 20)
            if x != y:
                return False
            if not x:
                return True


def warm(paths):
    for path in paths:
        with open(path, 'rb') as f:
            while f.read(1 << 20):
                pass


def rounds(commands, pairs, work):
    """Runs every command once a round, `pairs` rounds, the order turning each
    round. Returns {name: [(wall, cpu, rss), ...]} in round order."""
    names = list(commands)
    results = {name: [] for name in names}
    for r in range(pairs):
        shift = r % len(names)
        order = names[shift:] + names[:shift]
        if r % 2:
            order.reverse()
        for name in order:
            argv, env = commands[name]
            # cat's copy goes nowhere, as in `cat FILE > /dev/null`; every
            # other output goes to a file (grep stops at its first match when
            # it writes to /dev/null).
            out = os.devnull if name == 'cat' else os.path.join(work, f'out-{name}')
            results[name].append(run(argv, out, env))
    return results


def spread(values):
    return f'{statistics.median(values):.2f} [{min(values):.2f}–{max(values):.2f}]'


def env_with(**overrides):
    env = dict(os.environ)
    env.update(overrides)
    return env


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    parser.add_argument('build', help='the build folder (its bin/ holds harvelo-cli, scan_bench, merge_bench)')
    parser.add_argument('--mib', type=int, default=200, help='MiB of each scan corpus (200)')
    parser.add_argument('--lines', type=int, default=10_000_000, help='lines of each merge corpus (10,000,000)')
    parser.add_argument('--pairs', type=int, default=5, help='interleaved rounds (5)')
    parser.add_argument('--cli', help='the harvelo-cli to measure (default BUILD/bin/harvelo-cli)')
    parser.add_argument('--reference', help='another harvelo-cli whose outputs must be the same bytes')
    parser.add_argument('--only', choices=['scan', 'merge'], help='only the scan rows or only the merge rows')
    parser.add_argument('--work', help='where the corpora go (default: a new folder under /tmp, removed after)')
    parser.add_argument('--cpu', type=int, help='run every timed command on this one core (taskset -c): on a '
                        'shared machine a process moved between cores loses its caches, and the memory-bound runs '
                        'suffer more than their peers')
    args = parser.parse_args()
    if args.cpu is not None:
        PIN[:] = ['taskset', '-c', str(args.cpu)]

    binary = os.path.join(args.build, 'bin')
    cli = os.path.abspath(args.cli or os.path.join(binary, 'harvelo-cli'))
    scan_bench = os.path.join(binary, 'scan_bench')
    merge_bench = os.path.join(binary, 'merge_bench')
    for program in (cli, scan_bench, merge_bench, '/usr/bin/time'):
        if not os.access(program, os.X_OK):
            sys.exit(f'missing {program}: build it first (see the top of {sys.argv[0]})')

    work = args.work or tempfile.mkdtemp(prefix='harvelo-speed-', dir='/tmp')
    os.makedirs(work, exist_ok=True)
    try:
        rows = []
        checks = []
        with open('/proc/loadavg') as f:
            load_before = f.read().split()[:3]

        if args.only != 'merge':
            c = env_with(LC_ALL='C')
            for corpus in ('dense', 'sparse', 'short'):
                text = os.path.join(work, f'{corpus}.txt')
                if not os.path.exists(text):
                    subprocess.run([scan_bench, 'generate', text, str(args.mib), corpus], check=True,
                                   stdout=subprocess.DEVNULL)
                warm([text])
                commands = {
                    'cat': (['cat', text], None),
                    'wc': (['wc', '-l', text], None),
                    'grep': (['grep', '-oE', '1[345678][0-9]{9}', text], c),
                    'extract': ([cli, 'extract', text], None),
                    'keep': ([cli, 'extract', '--keep-duplicates', text], None),
                    # 全面识别 against the plain scan and against grep of the plain form of every range.
                    'complete': ([cli, 'extract', '--complete', text], None),
                    'complete-keep': ([cli, 'extract', '--complete', '--keep-duplicates', text], None),
                    'grep-all': (['grep', '-oE', '1[3-9][0-9]{9}', text], c),
                }
                res = rounds(commands, args.pairs, work)
                listed = line_count(os.path.join(work, 'out-extract'))
                kept = line_count(os.path.join(work, 'out-keep'))

                def ratios(num, den, index):
                    return [n[index] / d[index] for n, d in zip(res[num], res[den])]

                label = {'dense': 'dense', 'sparse': 'sparse', 'short': 'short-line dense'}[corpus]
                rows.append(('`extract --keep-duplicates` throughput as a share of `cat`', label,
                             spread(ratios('cat', 'keep', 1)), spread(ratios('cat', 'keep', 0)), '≥ 0.40'))
                rows.append(('the same against `wc -l`', label,
                             spread(ratios('wc', 'keep', 1)), spread(ratios('wc', 'keep', 0)), '≥ 1.00'))
                rows.append(('`extract` time over `grep -oE` time', label,
                             spread(ratios('extract', 'grep', 1)), spread(ratios('extract', 'grep', 0)), '≤ 0.50'))
                # A new number's cost: what remembering adds to the run, over the numbers remembered.
                per_number = [(e[1] - k[1]) / listed * 1e9 for e, k in zip(res['extract'], res['keep'])]
                per_number_wall = [(e[0] - k[0]) / listed * 1e9 for e, k in zip(res['extract'], res['keep'])]
                rows.append((f'cost of a new number in the repeat memory, ns ({listed:,} numbers)', label,
                             spread(per_number).replace('.00', ''), spread(per_number_wall).replace('.00', ''),
                             '≤ 150'))
                rows.append(('`extract --complete` throughput as a share of `extract`', label,
                             spread(ratios('extract', 'complete', 1)), spread(ratios('extract', 'complete', 0)),
                             '≥ 0.50'))
                rows.append(('the same, both with `--keep-duplicates`', label,
                             spread(ratios('keep', 'complete-keep', 1)), spread(ratios('keep', 'complete-keep', 0)),
                             '≥ 0.50'))
                rows.append(("`extract --complete` time over `grep -oE '1[3-9][0-9]{9}'` time", label,
                             spread(ratios('complete', 'grep-all', 1)), spread(ratios('complete', 'grep-all', 0)),
                             '≤ 1.00'))
                # Peak memory, not time: repeats listed once (left) and kept (right).
                rows.append(('`extract --complete` peak memory over `extract` (left: as they are, '
                             'right: both `--keep-duplicates`)', label,
                             spread(ratios('complete', 'extract', 2)), spread(ratios('complete-keep', 'keep', 2)),
                             '≤ 1.20'))
                peaks = {name: max(r[2] for r in res[name]) / 1024 for name in res}
                medians = {name: statistics.median(r[1] for r in res[name]) for name in res}
                checks.append(f'{label}: {os.path.getsize(text) / 1048576:.0f} MiB; median CPU s ' +
                              ', '.join(f'{n} {medians[n]:.3f}' for n in res) +
                              '; peak MiB ' + ', '.join(f'{n} {peaks[n]:.1f}' for n in res) +
                              f'; lines: grep {line_count(os.path.join(work, "out-grep")):,}, '
                              f'extract {listed:,}, --keep-duplicates {kept:,}; '
                              f'grep-all {line_count(os.path.join(work, "out-grep-all")):,}, '
                              f'--complete {line_count(os.path.join(work, "out-complete")):,}, '
                              f'--complete --keep-duplicates {line_count(os.path.join(work, "out-complete-keep")):,}')
                if args.reference:
                    for mode, flags in (('extract', []), ('keep', ['--keep-duplicates'])):
                        ref = os.path.join(work, f'ref-{mode}')
                        run([args.reference, 'extract', *flags, text], ref)
                        same = same_bytes(ref, os.path.join(work, f'out-{mode}'))
                        checks.append(f'{label}: extract {" ".join(flags)} the same bytes as the reference: '
                                      f'{"yes" if same else "NO"}')

        if args.only != 'scan':
            numbers = [os.path.join(work, f'numbers{i}.txt') for i in range(1, 5)]
            tels = [os.path.join(work, f'tel{i}.txt') for i in range(1, 5)]
            if not os.path.exists(numbers[0]):
                subprocess.run([merge_bench, 'numbers', work, str(args.lines)], check=True)
            if not os.path.exists(tels[0]):
                subprocess.run([merge_bench, 'tel', work, str(args.lines)], check=True)
            warm(numbers + tels)
            out = os.path.join(work, 'merged')
            commands = {
                'sort': (['sort', '-f', '-u', *tels], env_with(LC_ALL='C.UTF-8')),
                'merge-tel': ([cli, 'merge', '-o', out + '-tel', *tels], env_with(LC_ALL='C.UTF-8')),
                'radix': ([merge_bench, 'radix', out + '-radix', *numbers], None),
                'merge-numbers': ([cli, 'merge', '-o', out + '-numbers', *numbers], env_with(LC_ALL='C')),
            }
            res = rounds(commands, args.pairs, work)
            tel_cpu = [m[1] / s[1] for m, s in zip(res['merge-tel'], res['sort'])]
            tel_wall = [m[0] / s[0] for m, s in zip(res['merge-tel'], res['sort'])]
            num_cpu = [m[1] / s[1] for m, s in zip(res['merge-numbers'], res['radix'])]
            num_wall = [m[0] / s[0] for m, s in zip(res['merge-numbers'], res['radix'])]
            rows.append((f'`merge` of {args.lines:,} `tel:` lines over `sort -f -u` (C.UTF-8)', 'tel',
                         spread(tel_cpu), spread(tel_wall), '≤ 0.40 (wall)'))
            rows.append((f'`merge` of {args.lines:,} numbers over a single-thread radix sort', 'numbers',
                         spread(num_cpu), spread(num_wall), '≤ 1.00 (CPU)'))
            peaks = {name: max(r[2] for r in res[name]) / 1024 for name in res}
            medians = {name: statistics.median(r[1] for r in res[name]) for name in res}
            walls = {name: statistics.median(r[0] for r in res[name]) for name in res}
            checks.append('merge: median CPU / wall s ' +
                          ', '.join(f'{n} {medians[n]:.2f} / {walls[n]:.2f}' for n in res) +
                          '; peak MiB ' + ', '.join(f'{n} {peaks[n]:.1f}' for n in res))
            checks.append(f'merge: numbers the same bytes as the radix sort: '
                          f'{"yes" if same_bytes(out + "-numbers", out + "-radix") else "NO"} '
                          f'({line_count(out + "-numbers"):,} lines); tel: {line_count(out + "-tel"):,} lines, '
                          f'sort -f -u {line_count(os.path.join(work, "out-sort")):,}')
            if args.reference:
                for name, files, locale in (('tel', tels, 'C.UTF-8'), ('numbers', numbers, 'C')):
                    run([args.reference, 'merge', '-o', out + '-ref', *files], os.devnull,
                        env_with(LC_ALL=locale))
                    same = same_bytes(out + '-ref', out + '-' + name)
                    checks.append(f'merge {name}: the same bytes as the reference: {"yes" if same else "NO"}')

        with open('/proc/loadavg') as f:
            load_after = f.read().split()[:3]
        pinned = f', every command on core {args.cpu}' if args.cpu is not None else ''
        print(f'{args.pairs} interleaved pairs{pinned}, {os.cpu_count()} cores, load average before '
              f'{" ".join(load_before)}, after {" ".join(load_after)}')
        print()
        print('| figure | corpus | ratio, CPU time: median [spread] | ratio, wall time: median [spread] | target |')
        print('|---|---|---|---|---|')
        for row in rows:
            print('| ' + ' | '.join(row) + ' |')
        print()
        for check in checks:
            print(check)
    finally:
        if not args.work:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == '__main__':
    main()
