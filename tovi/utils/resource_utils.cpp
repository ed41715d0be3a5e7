#include "utils/resource_utils.h"

#include <QDir>
#include <QFileInfo>

#include <filesystem>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {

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

QString resource_root_for(const QString& executable_dir)
{
    if (!executable_dir.isEmpty()) {
        const QString installed = QDir::cleanPath(executable_dir + "/../" TOVI_DATA_SUBDIR);
        if (QFileInfo(installed).isDir())
            return installed;
    }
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
