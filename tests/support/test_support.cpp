/*
 * Changes process-wide state for a test and puts it back: file descriptors, HOME, the resource
 * root and the file size limit. The guards save the old value when built and restore it when
 * destroyed, so overlapping guards of one kind must end in reverse order. Other helpers read files
 * and run work in separate processes.
 */
#include "support/test_support.h"

#include "utils/resource_utils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

StdoutCapture::StdoutCapture(int captured_fd)
    : captured_fd(captured_fd), path(folder.filePath(QStringLiteral("output.txt")))
{
    // Sends text buffered earlier to the old target, not into the capture.
    std::fflush(nullptr);
    saved_fd = dup(captured_fd);
    const int fd = open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, captured_fd);
    // The captured descriptor now refers to the same open file, so this one can go.
    close(fd);
}

StdoutCapture::~StdoutCapture()
{
    // Must come before the descriptor is restored, or buffered text would miss the file.
    std::fflush(nullptr);
    dup2(saved_fd, captured_fd);
    close(saved_fd);
}

QStringList StdoutCapture::lines() const
{
    std::fflush(nullptr);
    // "a\nb" splits into "a" and "b" and yields only "a"; an empty file yields no lines.
    QStringList lines = QString::fromUtf8(read_file(path)).split('\n');
    lines.removeLast(); // the text after the last line feed
    return lines;
}

Sandbox::Sandbox() : saved_home(qgetenv("HOME")), saved_resource_root(resource_root())
{
    qputenv("HOME", QFile::encodeName(home_dir.path()));
    set_resource_root(resource_dir.path());
}

Sandbox::~Sandbox()
{
    qputenv("HOME", saved_home);
    set_resource_root(saved_resource_root);
}

QString Sandbox::home() const
{
    return home_dir.path();
}

QString Sandbox::resources() const
{
    return resource_dir.path();
}

QString Sandbox::data_directory() const
{
    return home_dir.path() + QStringLiteral("/.local/share/tovi");
}

void Sandbox::write_resource(const QString& relative_path, const QByteArray& bytes) const
{
    const QString file_path = resource_dir.filePath(relative_path);
    QDir().mkpath(QFileInfo(file_path).absolutePath());
    QFile file(file_path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(file_path));
}

// An unreadable file gives the same empty result as an empty one.
QByteArray read_file(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

void start_offscreen(QProcess& program, const QString& executable, const QString& home)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(environment);
    program.start(executable, {});
}

// The signal is ignored before the limit drops, since its default action ends the process.
FileSizeLimit::FileSizeLimit(rlim_t bytes) : saved_handler(std::signal(SIGXFSZ, SIG_IGN))
{
    getrlimit(RLIMIT_FSIZE, &saved);
    // Only the soft limit changes; keeping the hard one lets the destructor raise it again without
    // privileges.
    const rlimit limit{bytes, saved.rlim_max};
    setrlimit(RLIMIT_FSIZE, &limit);
}

FileSizeLimit::~FileSizeLimit()
{
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, saved_handler);
}

int run_unprivileged(const std::function<bool()>& job)
{
    // Otherwise the child would inherit a copy of the pending text and could print it again.
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        // The group goes first, because after setuid the process may no longer change it. Status 3
        // marks a failed drop.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(3);
        // _exit skips the exit handlers and static destructors copied from the parent.
        _exit(job() ? 1 : 0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // A child ended by a signal gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
