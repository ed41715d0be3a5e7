/*
 * Finds the folder that holds the data files and builds paths into it. The root is derived from
 * the executable's location at first use and kept in one static, which resource_root() reads and
 * set_resource_root() overwrites. Paths built earlier do not follow a later change.
 */
#include "utils/resource_utils.h"

#include <QDir>
#include <QFileInfo>

#include <filesystem>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {

// Asks the operating system, as Qt's applicationDirPath() needs an application object. Empty when
// the link cannot be read.
QString executable_dir()
{
#ifdef Q_OS_WIN
    wchar_t buffer[32768];
    const DWORD length = GetModuleFileNameW(nullptr, buffer, 32768);
    return QFileInfo(QString::fromWCharArray(buffer, static_cast<int>(length))).absolutePath();
#else
    std::error_code error;
    const auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? QString() : QFileInfo(QString::fromStdString(path.string())).absolutePath();
#endif
}

} // namespace

bool is_in_build_tree(const QString& directory)
{
    // canonicalFilePath() resolves links and is empty for a missing path, which therefore counts
    // as outside. The added '/' keeps a sibling such as build2 from matching build.
    const QString build_root = QFileInfo(QStringLiteral(TOVI_BUILD_ROOT)).canonicalFilePath();
    const QString path = QFileInfo(directory).canonicalFilePath();
    return !build_root.isEmpty() && !path.isEmpty() &&
           (path == build_root || path.startsWith(build_root + '/'));
}

QString resource_root_for(const QString& executable_dir)
{
    const QString installed = QDir::cleanPath(executable_dir + "/../" TOVI_DATA_SUBDIR);
    // An installed copy never reads the developer's checkout, even when its data is missing.
    if (QFileInfo(installed).isDir() || !is_in_build_tree(executable_dir))
        return installed;
    return QStringLiteral(TOVI_SOURCE_ROOT);
}

namespace {

QString& current_root()
{
    static QString root = resource_root_for(executable_dir());
    return root;
}

} // namespace

QString resource_root()
{
    return current_root();
}

void set_resource_root(const QString& root)
{
    current_root() = root;
}

QString get_resource_path(const QString& relative_path)
{
    return resource_root() + '/' + relative_path;
}
