"""Runs SQL files against the shop fixture in SQLite, each in a fresh in-memory database.

Usage: check_sql.py FIXTURE FILE...

Statements run one at a time, in order. A file fails when a statement fails or when a statement
that returns rows returns none: examples are written for the fixture's data, so an empty result
means they have drifted from it. Prints the path of each failing file, followed by indented
detail lines; prints nothing when all pass.
"""

import sqlite3
import sys


def statements(code):
    pending = ""
    for line in code.splitlines(keepends=True):
        pending += line
        if sqlite3.complete_statement(pending):
            yield pending.strip()
            pending = ""
    if pending.strip():
        yield pending.strip()  # trailing comments, or a statement missing its semicolon


def summary(statement):
    """The statement's first line of code, for messages."""
    lines = [line.strip() for line in statement.splitlines()]
    return next((line for line in lines if line and not line.startswith("--")), lines[0])


def problems(fixture, code):
    database = sqlite3.connect(":memory:", isolation_level=None)  # the blocks say BEGIN and COMMIT
    try:
        database.executescript(fixture)
        for statement in statements(code):
            try:
                cursor = database.execute(statement)
                if cursor.description is not None and not cursor.fetchall():
                    yield "no rows: " + summary(statement)
            except sqlite3.Error as error:
                yield f"{error}: {summary(statement)}"
    finally:
        database.close()


def main(fixture_path, paths):
    with open(fixture_path, encoding="utf-8") as file:
        fixture = file.read()
    failed = False
    for path in paths:
        with open(path, encoding="utf-8") as file:
            found = list(problems(fixture, file.read()))
        if found:
            failed = True
            print(path)
            for problem in found:
                print("   ", problem)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2:]))
