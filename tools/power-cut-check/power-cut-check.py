#!/usr/bin/env python3
"""Checks, from the outside, what a power cut leaves of a database the
database shell changes.

dbshell runs a script of six transactions (tables and an index made,
inserts, updates that lengthen values and change indexed keys, deletes, a
table dropped and made again), each ended by COMMIT, on a new database,
traced by strace. From the traced system calls the disk is followed change
by change: what a file sync (fsync, fdatasync) covered stays, and so do the
names a folder sync covered. At every moment the disk is cut in several
ways: everything that waited lost; all of it kept (what a killed program
leaves); one sector of it lost; and scatterings, where each sector holds
the changes made to it up to a moment of its own, and each file's length,
and the folder's names, stand as they stood at some moment. Each state is
opened twice by dbshell and must hold what the last COMMIT that had
answered left, or what the COMMIT under way leaves.

Writes a file system keeps in order with the next file sync (as a
journaling file system commits its metadata) are checked with
--folder-rule ordered; by default a name reaches the disk only when its
folder is synced.

Needs strace, script (util-linux) and a 32-bit C compiler: the traced
dbshell runs with tools/power-cut-check/NoSharedFileMaps.c preloaded, so
that a volume file's pages are written by calls the trace sees.

    tools/power-cut-check/power-cut-check.py [--volume] [--folder-rule strict|ordered]
        [--scatterings N] [--dbshell build/dbengine/dbshell] [--work DIR]

Exits 1 when a state opens wrong, with the first ones saved under
DIR/failures/.
"""
import argparse
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile

SECTOR = 512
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
    """The file changes under `root`, in order, and the shell's answers."""
    events = []
    position = {}
    answers = 0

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
            events.append(('answered', answers))
            continue
        if call in ('openat', 'open', 'creat'):
            opened = dehex(resultPath) if resultPath else ''
            if not opened.startswith(root):
                continue
            position[result] = 0
            events.append(('open', result, opened, 'O_CREAT' in args, 'O_TRUNC' in args, 'O_DIRECTORY' in args))
            continue
        if call in ('rename', 'renameat', 'renameat2'):
            given, within = names(args), folders(args)
            if call == 'rename':
                source, target = given
            else:
                source = given[0] if given[0].startswith('/') else within[0] + '/' + given[0]
                target = given[1] if given[1].startswith('/') else within[-1] + '/' + given[1]
            if source.startswith(root):
                events.append(('rename', source, target))
            continue
        if call in ('unlink', 'unlinkat'):
            given, within = names(args), folders(args)
            removed = given[0] if given[0].startswith('/') or not within else within[0] + '/' + given[0]
            if removed.startswith(root):
                events.append(('unlink', removed))
            continue
        fd, fdPath = descriptor(args)
        if not fdPath.startswith(root):
            continue
        if call == 'pwrite64':
            data = unhex(args.split(',', 1)[1].rsplit(',', 2)[0])
            events.append(('write', fd, int(args.rsplit(',', 1)[1]), data[:result]))
        elif call == 'pwritev':
            data = b''.join(unhex(x) for x in re.findall(r'iov_base="((?:\\x[0-9a-f]{2})*)"', args))
            events.append(('write', fd, int(args.rsplit(',', 1)[1]), data[:result]))
        elif call == 'write':
            data = unhex(args.split(',', 1)[1].rsplit(',', 1)[0])[:result]
            events.append(('write', fd, position.get(fd, 0), data))
            position[fd] = position.get(fd, 0) + result
        elif call == 'read':
            position[fd] = position.get(fd, 0) + result
        elif call == '_llseek':
            position[fd] = int(re.search(r'\[(\d+)\]', args).group(1))
        elif call == 'lseek':
            position[fd] = result
        elif call in ('ftruncate', 'ftruncate64'):
            events.append(('truncate', fd, int(args.rsplit(',', 1)[1])))
        elif call in ('fsync', 'fdatasync'):
            events.append(('sync', fd, fdPath))
    return events, answers


def put(buffer, offset, data):
    if len(buffer) < offset:
        buffer.extend(bytes(offset - len(buffer)))
    buffer[offset:offset + len(data)] = data


def change(buffer, pending):
    if pending[0] == 'cut':
        del buffer[pending[1]:]
        buffer.extend(bytes(pending[1] - len(buffer)))
    else:
        put(buffer, pending[1], pending[2])


class File:
    def __init__(self, data=b''):
        self.now = bytearray(data)
        self.durable = bytearray(data)
        self.pending = []   # ('write', offset, bytes) or ('cut', length), since the last sync

    def length_after(self, changes):
        length = len(self.durable)
        for pending in self.pending[:changes]:
            length = pending[1] if pending[0] == 'cut' else max(length, pending[1] + len(pending[2]))
        return length

    def touching(self):
        """Sector -> the waiting changes over it, in order."""
        extent = len(self.durable)
        for pending in self.pending:
            if pending[0] == 'write':
                extent = max(extent, pending[1] + len(pending[2]))
        sectors = {}
        for i, pending in enumerate(self.pending):
            end = extent if pending[0] == 'cut' else pending[1] + len(pending[2])
            at = pending[1] // SECTOR * SECTOR
            while at < end:
                sectors.setdefault(at, []).append(i)
                at += SECTOR
        return sectors


class Disk:
    def __init__(self, folder, orderedFolder):
        self.orderedFolder = orderedFolder
        self.files = []
        self.names = {}
        for name in sorted(os.listdir(folder)):
            self.files.append(File(open(os.path.join(folder, name), 'rb').read()))
            self.names[name] = self.files[-1]
        self.durableNames = dict(self.names)
        self.namesPending = []   # ('create', name, file), ('unlink', name), ('rename', from, to)

    def sync_file(self, file):
        for pending in file.pending:
            change(file.durable, pending)
        file.pending = []
        if self.orderedFolder:
            self.sync_folder()

    def sync_folder(self):
        self.durableNames = dict(self.names)
        self.namesPending = []

    def cut(self, kind, seed):
        """The files by name as a cut of that kind leaves them."""
        dice = random.Random(seed)
        waiting = [(n, at) for n, file in enumerate(self.files)
                   for at in sorted(file.touching()) if at < file.length_after(len(file.pending))]
        hole = None
        if kind == 'hole' and waiting:
            hole = waiting[seed % len(waiting)]
        contents = []
        for n, file in enumerate(self.files):
            if kind in ('lose', 'keep'):
                bytes_ = bytearray(file.durable)
                for pending in file.pending if kind == 'keep' else []:
                    change(bytes_, pending)
                contents.append(bytes(bytes_))
                continue
            # Each sector as it stood at a moment of its own, the length as
            # it stood at another.
            count = len(file.pending)
            length = file.length_after(count if kind == 'hole' else dice.randrange(count + 1))
            bytes_ = bytearray(file.durable[:length])
            bytes_.extend(bytes(length - len(bytes_)))
            for at, over in sorted(file.touching().items()):
                if at >= length:
                    continue
                kept = dice.randrange(len(over) + 1) if kind == 'scatter' else (0 if hole == (n, at) else len(over))
                until = over[kept - 1] + 1 if kept else 0
                sector = bytearray(file.durable[at:at + SECTOR])
                sector.extend(bytes(SECTOR - len(sector)))
                for pending in file.pending[:until]:
                    if pending[0] == 'cut':
                        if pending[1] < at + SECTOR:
                            start = max(0, pending[1] - at)
                            sector[start:] = bytes(SECTOR - start)
                        continue
                    low, high = max(pending[1], at), min(pending[1] + len(pending[2]), at + SECTOR)
                    if low < high:
                        sector[low - at:high - at] = pending[2][low - pending[1]:high - pending[1]]
                end = min(SECTOR, length - at)
                bytes_[at:at + end] = sector[:end]
            contents.append(bytes(bytes_))
        names = dict(self.durableNames)
        kept = {'lose': 0, 'keep': len(self.namesPending), 'hole': len(self.namesPending)}.get(
            kind, dice.randrange(len(self.namesPending) + 1))
        for pending in self.namesPending[:kept]:
            if pending[0] == 'create':
                names[pending[1]] = pending[2]
            elif pending[0] == 'unlink':
                names.pop(pending[1], None)
            elif pending[1] in names:
                names[pending[2]] = names.pop(pending[1])
        return {name: contents[self.files.index(file)] for name, file in names.items()}


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    parser.add_argument('--dbshell', default=os.path.join(HERE, '..', '..', 'build', 'dbengine', 'dbshell'))
    parser.add_argument('--volume', action='store_true', help='the database in a volume file, not a folder')
    parser.add_argument('--folder-rule', choices=('strict', 'ordered'), default='strict')
    parser.add_argument('--scatterings', type=int, default=3, help='scattered cuts at each moment')
    parser.add_argument('--work', help='a folder for the states (default: a new temporary one)')
    options = parser.parse_args()
    shell = Shell(os.path.abspath(options.dbshell), options.volume)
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

    disk = Disk(start, options.folder_rule == 'ordered')
    opened = {}
    answered = 0
    failures = []
    cuts = 0
    states = {}
    check = os.path.join(work, 'state')

    def cut_everywhere(moment):
        nonlocal cuts
        acknowledged = sum(1 for c in commits if c < answered)
        dice = random.Random(moment)
        kinds = [('lose', 0), ('keep', 0), ('hole', 0), ('hole', -1), ('hole', dice.randrange(1 << 30))]
        kinds += [('scatter', dice.randrange(1 << 30)) for _ in range(options.scatterings)]
        for kind, seed in kinds:
            files = disk.cut(kind, seed)
            key = tuple(sorted((name, hash(data)) for name, data in files.items()))
            if key not in states:
                answers_ = []
                for _ in range(2):
                    shutil.rmtree(check, ignore_errors=True)
                    os.makedirs(check)
                    for name, data in files.items():
                        with open(os.path.join(check, name), 'wb') as out:
                            out.write(data)
                    answers_.append(shell.run(check, CONTENT_QUERY))
                states[key] = answers_
            first, second = states[key]
            cuts += 1
            allowed = expected[acknowledged:acknowledged + 2]
            if first == second and first in allowed:
                continue
            failures.append((moment, kind, seed, acknowledged))
            if len(failures) <= 10:
                saved = os.path.join(work, 'failures', '%d-%s-%d' % (moment, kind, seed))
                shutil.rmtree(saved, ignore_errors=True)
                os.makedirs(saved)
                for name, data in files.items():
                    with open(os.path.join(saved, name), 'wb') as out:
                        out.write(data)
                print('moment %d, cut %s (%d), %d commits answered: %s' % (moment, kind, seed, acknowledged, saved))
                print('  opened: ' + first[0].strip().replace('\n', '\n  ')[-800:])

    cut_everywhere(0)
    for moment, event in enumerate(events, 1):
        kind = event[0]
        if kind == 'answered':
            answered = event[1]
            continue
        if kind == 'open':
            _, fd, path, created, emptied, isFolder = event
            if isFolder or path == traced:
                opened[fd] = None
                continue
            name = os.path.relpath(path, traced)
            if name not in disk.names:
                if not created:
                    continue
                disk.files.append(File())
                disk.names[name] = disk.files[-1]
                disk.namesPending.append(('create', name, disk.files[-1]))
            elif emptied:
                disk.names[name].now = bytearray()
                disk.names[name].pending.append(('cut', 0))
            opened[fd] = disk.names[name]
        elif kind == 'write':
            _, fd, offset, data = event
            put(opened[fd].now, offset, data)
            opened[fd].pending.append(('write', offset, data))
        elif kind == 'truncate':
            _, fd, length = event
            change(opened[fd].now, ('cut', length))
            opened[fd].pending.append(('cut', length))
        elif kind == 'sync':
            if opened.get(event[1]) is None:
                disk.sync_folder()
            else:
                disk.sync_file(opened[event[1]])
        elif kind == 'rename':
            source, target = os.path.relpath(event[1], traced), os.path.relpath(event[2], traced)
            disk.names[target] = disk.names.pop(source)
            disk.namesPending.append(('rename', source, target))
        elif kind == 'unlink':
            name = os.path.relpath(event[1], traced)
            disk.names.pop(name, None)
            disk.namesPending.append(('unlink', name))
        cut_everywhere(moment)

    # The disk followed must end as the traced run left its files.
    for name, file in disk.names.items():
        if bytes(file.now) != open(os.path.join(traced, name), 'rb').read():
            sys.exit('the trace was not followed whole: %s differs' % name)
    print('%s, folder rule %s: %d moments, %d cuts, %d states opened, %d wrong' % (
        'volume file' if options.volume else 'folder', options.folder_rule, len(events) + 1, cuts, len(states),
        len(failures)))
    if not options.work and not failures:
        shutil.rmtree(work, ignore_errors=True)
    sys.exit(1 if failures else 0)


if __name__ == '__main__':
    main()
