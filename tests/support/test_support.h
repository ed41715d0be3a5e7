#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <sys/resource.h>

// Captures what the program writes to standard output (file descriptor 1), or to another file
// descriptor such as standard error (2), while it lives.
class StdoutCapture {
public:
    explicit StdoutCapture(int captured_fd = 1);
    ~StdoutCapture();
    StdoutCapture(const StdoutCapture&) = delete;
    StdoutCapture& operator=(const StdoutCapture&) = delete;

    // Every complete line written so far.
    QStringList lines() const;

private:
    int captured_fd;
    int saved_fd;
    QTemporaryDir folder;
    QString path;
};

// A throwaway home directory (so the data root is fresh) and resource root for one test.
// Restores the previous HOME and resource root when it goes away.
class Sandbox {
public:
    Sandbox();
    ~Sandbox();
    Sandbox(const Sandbox&) = delete;
    Sandbox& operator=(const Sandbox&) = delete;

    QString home() const;
    QString resources() const;
    QString data_directory() const;
    // Writes `bytes` to a file under the resource root, making folders as needed.
    void write_resource(const QString& relative_path, const QByteArray& bytes) const;

private:
    QTemporaryDir home_dir;
    QTemporaryDir resource_dir;
    QByteArray saved_home;
    QString saved_resource_root;
};

QByteArray read_file(const QString& path);

// Starts an installed `executable` offscreen with `home` as its home directory, so it makes its
// database there.
void start_offscreen(QProcess& program, const QString& executable, const QString& home);

// While it lives, files cannot grow past `bytes`: writes beyond fail with EFBIG, as on a full
// disk (SIGXFSZ is ignored meanwhile).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved{};
    void (*saved_handler)(int);
};

// Runs `job` in a child process that holds no privileges, so a folder of mode 0555 or a file of
// mode 0000 refuses it even when the tests run as root. Returns the child's exit status: 1 when
// `job` returned true.
int run_unprivileged(const std::function<bool()>& job);
