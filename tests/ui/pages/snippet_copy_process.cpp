// Another running copy of the program, as far as the user's snippets go: opens the database
// under HOME and does one thing to it, named on the command line.
//   lock                 holds an exclusive lock until a line arrives on standard input
//   replace-newest T C   deletes the newest snippet and stores a new one, titled T with code C
//   edit ID C            changes the code of snippet ID to C
#include "database/manager.h"
#include "utils/console.h"
#include "views/snippet_format.h"

#include <QStringList>

#include <chrono>
#include <exception>
#include <iostream>
#include <string>

namespace {

int run(const QStringList& arguments)
{
    DatabaseManager manager;
    const QString command = arguments.value(0);
    if (command == "lock" && arguments.size() == 1) {
        Connection connection(manager.database_path());
        connection.execute("BEGIN EXCLUSIVE");
        print_line(QStringLiteral("locked"));
        std::string line;
        std::getline(std::cin, line);
        connection.execute("ROLLBACK");
        return 0;
    }
    ::Session session = manager.Session();
    if (command == "replace-newest" && arguments.size() == 3) {
        std::vector<UserSnippet> rows = session.all<UserSnippet>();
        if (rows.empty())
            return 2;
        session.remove(rows.back());
        session.add(UserSnippet{std::nullopt, arguments[1], QStringLiteral("C"), arguments[2],
                                QString(), snippet_timestamp(std::chrono::system_clock::now())});
        session.commit();
        print_line(QString::number(session.last_insert_id()));
        return 0;
    }
    if (command == "edit" && arguments.size() == 3) {
        std::optional<UserSnippet> row = session.get<UserSnippet>(arguments[1].toLongLong());
        if (!row)
            return 2;
        row->code = arguments[2];
        session.update(*row);
        session.commit();
        return 0;
    }
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    QStringList arguments;
    for (int k = 1; k < argc; ++k)
        arguments << QString::fromLocal8Bit(argv[k]);
    try {
        return run(arguments);
    } catch (const std::exception& error) {
        print_error(QString::fromUtf8(error.what()));
        return 1;
    }
}
