/*
 * Turns seed files into plain string maps, cuts the fenced code out of tutorials and hands such
 * code to external checkers. A block carries its origin from the cut to the report: run_checker()
 * writes each block to a temporary file, runs one bash script over all the paths, and swaps a path
 * that the script prints back for that origin. The functions share no state, and the temporary
 * folder lasts for one run.
 */
#include "content/content_support.h"

#include "support/test_support.h"
#include "utils/json.h"
#include "utils/resource_utils.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

// A document that is not an array of objects with string values makes std::get throw, so nothing
// is loaded in part. When given, raw is filled before parsing.
QList<Element> read_seed(const QString& name, QByteArray* raw)
{
    const QByteArray bytes = read_file(get_resource_path(name));
    if (raw)
        *raw = bytes;
    const JsonValue document = parse_json(std::string_view(bytes.constData(), bytes.size()));
    QList<Element> elements;
    for (const JsonValue& value : std::get<JsonArray>(document.data)) {
        Element element;
        for (const auto& [key, field] : std::get<JsonObject>(value.data))
            element[QString::fromStdString(key)] =
                QString::fromStdString(std::get<std::string>(field.data));
        elements << element;
    }
    return elements;
}

QList<CodeBlock> fenced_blocks(const Element& tutorial)
{
    QList<CodeBlock> blocks;
    const QStringList lines = tutorial["content"].split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (!lines[i].startsWith("```"))
            continue;
        const QStringList info = lines[i].mid(3).split(' ', Qt::SkipEmptyParts);
        CodeBlock block{tutorial["language"] + "/" + tutorial["topic"] + " line " +
                            QString::number(i + 1),
                        info.value(0),
                        info.value(1),
                        {}};
        QStringList code;
        // Shares i with the outer loop, which then steps past the closing fence; a block left open
        // runs to the last line.
        for (++i; i < lines.size() && lines[i] != "```"; ++i)
            code << lines[i];
        block.code = code.join('\n') + '\n';
        blocks << block;
    }
    return blocks;
}

CheckerResult run_checker(const QString& script, const QList<CodeBlock>& blocks,
                          const QString& suffix)
{
    QTemporaryDir folder;
    QStringList files;
    QMap<QString, QString> where;
    for (const CodeBlock& block : blocks) {
        const QString path =
            folder.filePath(QStringLiteral("block%1%2").arg(files.size()).arg(suffix));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(path));
        file.write(block.code.toUtf8());
        files << path;
        where[path] = block.where;
    }
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice()); // a checker must never wait for input
    // The second "bash" becomes $0, so "$@" holds the files alone.
    process.start("bash", QStringList{"-c", script, "bash"} + files);
    if (!process.waitForFinished(600000))
        return {-1, {"checker did not finish: " + script}};
    CheckerResult result{process.exitCode(), {}};
    for (const QString& line :
         QString::fromUtf8(process.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts))
        result.failures << (where.contains(line) ? "FAILED " + where[line] : line);
    // Without this, a script that dies silently would look like a pass to failures_of(), which
    // drops the exit code.
    if (result.exit_code != 0 && result.failures.isEmpty())
        result.failures << "checker failed: " + QString::fromUtf8(process.readAllStandardError());
    return result;
}

QStringList failures_of(const QString& script, const QList<CodeBlock>& blocks,
                        const QString& suffix)
{
    return run_checker(script, blocks, suffix).failures;
}
