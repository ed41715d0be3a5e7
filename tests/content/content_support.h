#pragma once

// What the content tests share: the seed files read as plain records, the fenced code blocks of
// a tutorial, and the checkers that run such blocks with their language's own tools.

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

using Element = QMap<QString, QString>;

// Reads a seed file as an array of objects whose values are all strings.
QList<Element> read_seed(const QString& name, QByteArray* raw = nullptr);

struct CodeBlock {
    QString where;    // for failure messages
    QString language; // the highlighter name, first word of the info string
    // The second word: "fragment" for code that the toolchain in CI cannot check on its own
    // (incomplete, or newer than that toolchain), or "postgresql" for SQL that only PostgreSQL
    // runs. Both are left out of the toolchain checks.
    QString marker;
    QString code;
};

// Fenced blocks at column 0, as the tutorials write them.
QList<CodeBlock> fenced_blocks(const Element& tutorial);

struct CheckerResult {
    int exit_code = -1;
    QStringList failures;
};

// Runs `script` under bash with one file per block as its arguments; the script prints the
// path of every file that fails, optionally followed by indented detail lines.
CheckerResult run_checker(const QString& script, const QList<CodeBlock>& blocks,
                          const QString& suffix);

// The failures of run_checker(), or why the checker itself failed.
QStringList failures_of(const QString& script, const QList<CodeBlock>& blocks,
                        const QString& suffix);
