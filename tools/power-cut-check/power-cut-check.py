#!/usr/bin/env python3
"""Checks, from the outside, what a power cut leaves of a database the
database shell changes.

dbshell runs a script of six transactions (tables and an index made,
inserts, updates that lengthen values and change indexed keys, deletes, a
table dropped and made again), each ended by COMMIT, on a new database,
traced by strace. The traced changes to the database's files are replayed
on the tests' power-cut disk (tests/support/PowerCutDisk.h, through
PowerCutStates.cpp, built as power_cut_states): a file's bytes stay once
the file is synced (fsync, fdatasync), its name once its folder is. At
every moment the disk is cut as the tests cut it: everything that waited
lost, all of it kept (what a killed program leaves), the first of it kept
with the last write torn, a sector lost, and scatterings, where each sector
holds the changes made to it up to a moment of its own. Each state is
opened twice by dbshell and must hold what the last COMMIT that had
answered left, or what the COMMIT under way leaves.

Needs strace, script (util-linux) and a 32-bit C compiler: the traced
dbshell runs with tools/power-cut-check/NoSharedFileMaps.c preloaded, so
that a volume file's pages are written by calls the trace sees.

    tools/power-cut-check/power-cut-check.py [--volume] [--build build] [--work DIR]

Exits 1 when a state opens wrong, with the first ones named (they stay in
DIR/states/).
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))

TRANSACTIONS = [
    ["CREATE TABLE t (k integer, v varchar)", "CREATE INDEX ti ON t (k)"] +
    ["INSERT INTO t VALUES (%d, 'v%d')" % (i, i) for i in range(1, 6)],
    ["INSERT INTO t VALUES (%d, '%s')" % (i, 'w' * (i * 7)) for i in range(6, 26)],
    ["UPDATE t SET v = '%s' WHERE k < 5" % ('long' * 40), "UPDATE t SET k = k + 100 WHERE k > 15"],
    ["DELETE FROM t WHERE k > 5 AND k < 11", "CREATE TABLE u (x varchar)", "INSERT INTO u VALUES ('one')",
     "INSERT INTO u VALUES ('two')"],
    ["DROP TABLE u", "CREATE TABLE u (y integer)", "INSERT INTO u VALUES (7)"],
    ["INSERT INTO t VALUES (%d, 'z')" % i for i in range(200, 230)] + ["DELETE FROM u"],
]
CONTENT_QUERY = "SELECT * FROM t ORDER BY k;\nSELECT * FROM u;\n"


def script(transactions):
    lines = []
    for statements in TRANSACTIONS[:transactions]:
        lines += [s + ";" for s in statements] + ["COMMIT;"]
    return "\n".join(lines) + "\n"


class Shell:
    def __init__(self, dbshell, volume):
        self.dbshell = dbshell
        self.volume = volume

    def place(self, folder):
        """The database in `folder`: the folder itself, or its volume file."""
        return os.path.join(folder, 'db.vol') if self.volume else folder

    def make(self, folder):
        shutil.rmtree(folder, ignore_errors=True)
        if self.volume:
            os.makedirs(folder)
            command = [self.dbshell, self.place(folder)]
        else:
            command = [self.dbshell, '--new-folder', folder]
        subprocess.run(command, input=b'', stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)

    def run(self, folder, sql):
        result = subprocess.run([self.dbshell, self.place(folder)], input=sql.encode(), stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT, timeout=120)
        return result.stdout.decode(errors='replace'), result.returncode


def unhex(text):
    return bytes(int(h, 16) for h in re.findall(r'\\x([0-9a-f]{2})', text))


def dehex(text):
    return unhex(text).decode() if '\\x' in text else text


TRACED = ('openat,open,creat,read,write,pwrite64,pwritev,lseek,_llseek,ftruncate,ftruncate64,fsync,fdatasync,'
          'rename,renameat,renameat2,unlink,unlinkat')
LINE = re.compile(r'^(?:\d+ +)?(\w+)\((.*)\) += (-?\d+)(?:<(.*)>)?')


def read_trace(path, root):
    """The changes to the files under `root`, in order, as power_cut_states
    reads them, with the number of statements the shell had answered before
    each; and the answers in all."""
    events = []
    position = {}
    answers = 0

    def change(text):
        events.append((text, answers))

    def descriptor(args):
        found = re.match(r'(\d+)<([^>]*)>', args)
        return (int(found.group(1)), dehex(found.group(2))) if found else (None, '')

    def names(args):
        return [unhex(x).decode() for x in re.findall(r'"((?:\\x[0-9a-f]{2})*)"', args)]

    def folders(args):
        return [dehex(f) for _, f in re.findall(r'(\d+)<([^>]*)>', args)]

    for line in open(path):
        found = LINE.match(line)
        if not found:
            continue
        call, args, result, resultPath = found.group(1), found.group(2), int(found.group(3)), found.group(4)
        if result < 0:
            continue
        if call == 'write' and args.startswith('1<'):
            answers += unhex(args).count(b'! ')
            continue
        if call in ('openat', 'open', 'creat'):
            opened = dehex(resultPath) if resultPath else ''
            if not opened.startswith(root):
                continue
            position[result] = 0
            if 'O_DIRECTORY' in args or opened == root:
                change('folder %d' % result)
            else:
                change('open %d %d %d %s' % (result, 'O_CREAT' in args, 'O_TRUNC' in args,
                                             os.path.relpath(opened, root)))
            continue
        if call in ('rename', 'renameat', 'renameat2'):
            given, within = names(args), folders(args)
            if call == 'rename':
                source, target = given
            else:
                source = given[0] if given[0].startswith('/') else within[0] + '/' + given[0]
                target = given[1] if given[1].startswith('/') else within[-1] + '/' + given[1]
            if source.startswith(root):
                change('rename %s %s' % (os.path.relpath(source, root), os.path.relpath(target, root)))
            continue
        if call in ('unlink', 'unlinkat'):
            given, within = names(args), folders(args)
            removed = given[0] if given[0].startswith('/') or not within else within[0] + '/' + given[0]
            if removed.startswith(root):
                change('remove %s' % os.path.relpath(removed, root))
            continue
        fd, fdPath = descriptor(args)
        if not fdPath.startswith(root):
            continue
        if call == 'pwrite64':
            data = unhex(args.split(',', 1)[1].rsplit(',', 2)[0])
            change('write %d %s %s' % (fd, args.rsplit(',', 1)[1].strip(), data[:result].hex()))
        elif call == 'pwritev':
            data = b''.join(unhex(x) for x in re.findall(r'iov_base="((?:\\x[0-9a-f]{2})*)"', args))
            change('write %d %s %s' % (fd, args.rsplit(',', 1)[1].strip(), data[:result].hex()))
        elif call == 'write':
            data = unhex(args.split(',', 1)[1].rsplit(',', 1)[0])[:result]
            change('write %d %d %s' % (fd, position.get(fd, 0), data.hex()))
            position[fd] = position.get(fd, 0) + result
        elif call == 'read':
            position[fd] = position.get(fd, 0) + result
        elif call == '_llseek':
            position[fd] = int(re.search(r'\[(\d+)\]', args).group(1))
        elif call == 'lseek':
            position[fd] = result
        elif call in ('ftruncate', 'ftruncate64'):
            change('length %d %s' % (fd, args.rsplit(',', 1)[1].strip()))
        elif call in ('fsync', 'fdatasync'):
            change('sync %d' % fd)
    return events, answers


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    parser.add_argument('--build', default=os.path.join(HERE, '..', '..', 'build'),
                        help='the build holding dbengine/dbshell and tests/power_cut_states')
    parser.add_argument('--volume', action='store_true', help='the database in a volume file, not a folder')
    parser.add_argument('--work', help='a folder for the states (default: a new temporary one)')
    options = parser.parse_args()
    build = os.path.abspath(options.build)
    shell = Shell(os.path.join(build, 'dbengine', 'dbshell'), options.volume)
    work = os.path.abspath(options.work or tempfile.mkdtemp(prefix='power-cut-check.'))
    os.makedirs(work, exist_ok=True)

    preload = os.path.join(work, 'NoSharedFileMaps.so')
    subprocess.run(['cc', '-m32', '-shared', '-fPIC', '-O2', '-o', preload,
                    os.path.join(HERE, 'NoSharedFileMaps.c'), '-ldl'], check=True)

    start = os.path.join(work, 'start')
    shell.make(start)
    expected = []
    for transactions in range(len(TRANSACTIONS) + 1):
        state = os.path.join(work, 'expected')
        shutil.rmtree(state, ignore_errors=True)
        shutil.copytree(start, state)
        if transactions:
            output, status = shell.run(state, script(transactions))
            if status != 0:
                sys.exit('the script failed:\n' + output)
        expected.append(shell.run(state, CONTENT_QUERY))

    # The traced run, its output on a terminal so that each statement's
    # answer is written when the statement ends.
    traced = os.path.join(work, 'traced')
    shutil.rmtree(traced, ignore_errors=True)
    shutil.copytree(start, traced)
    sqlPath = os.path.join(work, 'script.sql')
    with open(sqlPath, 'w') as sql:
        sql.write(script(len(TRANSACTIONS)))
    tracePath = os.path.join(work, 'trace')
    command = 'strace -f -y -xx -s 1000000000 -E LD_PRELOAD=%s -o %s -e trace=%s %s %s %s' % (
        preload, tracePath, TRACED, shell.dbshell, shell.place(traced), sqlPath)
    subprocess.run(['script', '-qec', command, '/dev/null'], check=True, stdout=subprocess.DEVNULL)
    events, answers = read_trace(tracePath, traced)
    statements = [line for line in script(len(TRANSACTIONS)).split('\n') if line]
    if answers != len(statements):
        sys.exit('the traced run answered %d of %d statements' % (answers, len(statements)))
    commits = [i for i, s in enumerate(statements) if s == 'COMMIT;']

    # The changes, a cut before the first and after each; the commits
    # answered at each cut.
    changesPath = os.path.join(work, 'changes')
    acknowledged = [0]
    with open(changesPath, 'w') as changes:
        changes.write('moment\n')
        for text, answered in events:
            changes.write(text + '\nmoment\n')
            acknowledged.append(sum(1 for c in commits if c < answered))
    statesDir = os.path.join(work, 'states')
    shutil.rmtree(statesDir, ignore_errors=True)
    os.makedirs(statesDir)
    cuts = subprocess.run([os.path.join(build, 'tests', 'power_cut_states'), changesPath, start, statesDir],
                          stdout=subprocess.PIPE, check=True).stdout.decode().split('\n')

    # The disk replayed must end as the traced run left its files.
    now = os.path.join(statesDir, 'now')
    for name in set(os.listdir(now)) | set(os.listdir(traced)):
        left = os.path.join(traced, name)
        if not os.path.exists(os.path.join(now, name)) or not os.path.exists(left) or \
                open(os.path.join(now, name), 'rb').read() != open(left, 'rb').read():
            sys.exit('the trace was not followed whole: %s differs' % name)

    opened = {}
    failures = 0
    checked = 0
    for line in cuts:
        if not line:
            continue
        moment, kind, state = line.split()
        moment = int(moment)
        if state not in opened:
            folder = os.path.join(statesDir, state)
            opened[state] = [shell.run(folder, CONTENT_QUERY) for _ in range(2)]
        first, second = opened[state]
        checked += 1
        allowed = expected[acknowledged[moment]:acknowledged[moment] + 2]
        if first == second and first in allowed:
            continue
        failures += 1
        if failures <= 10:
            print('moment %d, cut %s, %d commits answered: %s' % (
                moment, kind, acknowledged[moment], os.path.join(statesDir, state)))
            print('  opened: ' + first[0].strip().replace('\n', '\n  ')[-800:])
    print('%s: %d moments, %d cuts, %d states opened, %d wrong' % (
        'volume file' if options.volume else 'folder', len(acknowledged), checked, len(opened), failures))
    if not options.work and not failures:
        shutil.rmtree(work, ignore_errors=True)
    sys.exit(1 if failures else 0)


if __name__ == '__main__':
    main()
