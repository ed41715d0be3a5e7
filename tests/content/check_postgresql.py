"""Runs tutorials' SQL blocks on a throwaway PostgreSQL server, against the shop fixture.

Usage: check_postgresql.py FIXTURE FILE...

Each FILE holds one tutorial's SQL blocks in reading order, each introduced by a line
"-- block N" or "-- block N postgresql". Every tutorial runs in a fresh database that holds the
fixture. Blocks marked postgresql must run: a statement that fails, or that returns rows and
returns none, fails the file. The other blocks are written for SQLite and checked there; they
run here too, as a reader of the tutorial would run them, but their errors are not counted.
Prints the path of each failing file, followed by indented detail lines; prints nothing when
all pass. Exits with 77 and says why when no server can be started here.

The server is a new cluster in a temporary folder, listening on a Unix socket in that folder
only, and is stopped and removed however the run ends. initdb refuses to run as root, so as
root the server runs as the postgres user that Debian's package creates.
"""

import glob
import os
import pwd
import re
import shutil
import signal
import subprocess
import sys
import tempfile

UNAVAILABLE = 77
BLOCK_HEADER = re.compile(r"^-- block (\d+)( postgresql)?$", re.MULTILINE)
# What ends a statement, and what may hide a semicolon: strings, quoted names, comments and
# dollar-quoted bodies.
TOKEN = re.compile(
    r"'(?:[^']|'')*'|\"(?:[^\"]|\"\")*\"|--[^\n]*|/\*.*?\*/|(\$[A-Za-z_0-9]*\$).*?\1|;", re.DOTALL
)


class Unavailable(Exception):
    pass


def statements(code):
    start = 0
    for token in TOKEN.finditer(code):
        if token.group() == ";":
            yield code[start : token.end()].strip()
            start = token.end()
    rest = code[start:].strip()
    if any(line.strip() and not line.strip().startswith("--") for line in rest.splitlines()):
        yield rest  # a statement missing its semicolon


def summary(statement):
    """The statement's first line of code, for messages."""
    lines = [line.strip() for line in statement.splitlines()]
    return next((line for line in lines if line and not line.startswith("--")), lines[0])


class Cluster:
    """A server of its own in a temporary folder, for the length of a `with` block."""

    def __enter__(self):
        binaries = sorted(
            glob.glob("/usr/lib/postgresql/*/bin"),
            key=lambda path: int(path.split("/")[-2]) if path.split("/")[-2].isdigit() else 0,
        )
        binaries = [path for path in binaries if os.access(path + "/initdb", os.X_OK)]
        if not binaries:
            raise Unavailable("PostgreSQL is not installed (no /usr/lib/postgresql/*/bin/initdb)")
        self.bin = binaries[-1]
        self.folder = tempfile.mkdtemp(prefix="tovi-postgresql-")
        self.as_user = []
        self.started = False
        if os.geteuid() == 0:
            try:
                user = pwd.getpwnam("postgres")
            except KeyError as error:
                self.__exit__(None, None, None)
                raise Unavailable("running as root, and there is no postgres user") from error
            os.chown(self.folder, user.pw_uid, user.pw_gid)
            self.as_user = ["runuser", "-u", "postgres", "--"]
        try:
            self.start()
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def run(self, *command):
        done = subprocess.run(
            self.as_user + [f"{self.bin}/{command[0]}", *command[1:]],
            stdin=subprocess.DEVNULL,
            capture_output=True,
            text=True,
            cwd=self.folder,
        )
        if done.returncode != 0:
            raise Unavailable(f"{command[0]} failed: {done.stdout}{done.stderr}".strip())

    def start(self):
        data = self.folder + "/data"
        self.run("initdb", "-D", data, "-A", "trust", "-U", "postgres", "-E", "UTF8",
                 "--locale=C", "--no-sync")
        with open(data + "/postgresql.conf", "a", encoding="utf-8") as conf:
            conf.write(f"listen_addresses = ''\nunix_socket_directories = '{self.folder}'\n"
                       "fsync = off\nsynchronous_commit = off\ntimezone = 'UTC'\n")
        self.started = True  # pg_ctl may have started the server even when it reports a failure
        self.run("pg_ctl", "-D", data, "-l", self.folder + "/server.log", "-w", "-t", "60",
                 "start")

    def __exit__(self, *_):
        if self.started:
            subprocess.run(
                self.as_user
                + [f"{self.bin}/pg_ctl", "-D", self.folder + "/data", "-m", "immediate", "-w",
                   "stop"],
                stdin=subprocess.DEVNULL,
                capture_output=True,
            )
        shutil.rmtree(self.folder, ignore_errors=True)

    def connect(self, database):
        import psycopg2

        connection = psycopg2.connect(host=self.folder, user="postgres", dbname=database)
        connection.autocommit = True  # the blocks say BEGIN and COMMIT themselves
        return connection


def outcome(connection, statement):
    """None when the statement ran and, if it returns rows, returned some; else a message."""
    import psycopg2

    try:
        with connection.cursor() as cursor:
            cursor.execute(statement)
            if cursor.description is not None and not cursor.fetchall():
                return "no rows: " + summary(statement)
    except psycopg2.Error as error:
        if connection.get_transaction_status() == psycopg2.extensions.TRANSACTION_STATUS_INERROR:
            connection.rollback()  # leave the failed transaction as a reader would
        return f"{str(error).splitlines()[0]}: {summary(statement)}"
    return None


def problems(cluster, database, code):
    connection = cluster.connect(database)
    try:
        parts = BLOCK_HEADER.split(code)[1:]  # number, marker, code, number, marker, code...
        for number, marker, block in zip(parts[0::3], parts[1::3], parts[2::3]):
            for statement in statements(block):
                problem = outcome(connection, statement)
                if problem and marker:
                    yield f"block {number}: {problem}"
                    break
    finally:
        connection.close()


def check(cluster, fixture, paths):
    admin = cluster.connect("postgres")
    with admin.cursor() as cursor:
        cursor.execute("CREATE DATABASE fixture")
    loader = cluster.connect("fixture")
    for statement in statements(fixture):
        if summary(statement).upper().startswith("PRAGMA"):
            continue  # SQLite's switch for foreign keys, which PostgreSQL always checks
        problem = outcome(loader, statement)
        if problem:
            print(f"fixture: {problem}")
            return 1
    loader.close()
    failed = False
    for number, path in enumerate(paths):
        with admin.cursor() as cursor:
            cursor.execute(f"CREATE DATABASE tutorial{number} TEMPLATE fixture")
        with open(path, encoding="utf-8") as file:
            found = list(problems(cluster, f"tutorial{number}", file.read()))
        if found:
            failed = True
            print(path)
            for problem in found:
                print("   ", problem)
    admin.close()
    return 1 if failed else 0


def main(fixture_path, paths):
    # A terminated run still stops its server.
    for stop in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(stop, lambda *_: sys.exit(1))
    try:
        import psycopg2  # noqa: F401
    except ImportError:
        print("PostgreSQL cannot be reached: python3-psycopg2 is not installed")
        return UNAVAILABLE
    with open(fixture_path, encoding="utf-8") as file:
        fixture = file.read()
    try:
        with Cluster() as cluster:
            return check(cluster, fixture, paths)
    except Unavailable as reason:
        print(f"PostgreSQL cannot be started here: {reason}")
        return UNAVAILABLE


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2:]))
