/*
 * Gives tests temporary surroundings and puts them back: the objects change a folder, an
 * environment variable, the effective ids or the open-file limit in their constructor and undo it
 * in their destructor, so scope decides how long a change holds. All but the folder act on the
 * whole process, so nested objects must end in reverse order. The free functions read and write
 * files as raw bytes and run outside programs.
 */
#include "test_support.h"
#include <sys/resource.h>
#include <QProcess>
#include <fstream>
#include <random>
#include <cstdlib>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace bmtest {

TempDir::TempDir()
{
    // mkdtemp replaces the six X in place, so the path must sit in a writable string and is read
    // back only after the call.
    std::string templ = (std::filesystem::temp_directory_path() / "bmtest-XXXXXX").string();
    if (!mkdtemp(templ.data()))
        throw std::runtime_error("cannot create a temporary folder");
    path_ = templ;
}

TempDir::~TempDir()
{
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(path_, ec);
}

void UseOwnRuntimeDir(const std::string& folder)
{
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        return;
    const std::string runtime = folder + "/runtime";
    if (::mkdir(runtime.c_str(), 0700) == 0)
        ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
}

TEnvVar::TEnvVar(const char* name, const char* value) : name_(name)
{
    // The old value is copied because setenv may invalidate the pointer from getenv; had_ tells an
    // empty variable from an absent one. name_ keeps only the pointer, so the name must outlive
    // the object.
    if (const char* old = std::getenv(name))
        old_ = old;
    else
        had_ = false;
    value ? ::setenv(name, value, 1) : ::unsetenv(name);
}

TEnvVar::~TEnvVar() { had_ ? ::setenv(name_, old_.c_str(), 1) : ::unsetenv(name_); }

TUnprivileged::TUnprivileged(const std::filesystem::path& folder)
{
    if (::geteuid() != 0)
        return;
    bool given = ::lchown(folder.c_str(), kUid, kGid) == 0;
    // The iterator leaves out the folder itself, hence the call above. lchown stands left of && so
    // that the remaining entries are still handed over after a failure.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        given = ::lchown(entry.path().c_str(), kUid, kGid) == 0 && given;
    // The group goes first: once the effective user is no longer root, the process may not switch
    // its group. The destructor goes the other way round for the same reason.
    if (!given || ::setegid(kGid) != 0 || ::seteuid(kUid) != 0)
        throw std::runtime_error("cannot act as an unprivileged user");
    switched_ = true;
}

TUnprivileged::~TUnprivileged()
{
    if (switched_ && (::seteuid(0) != 0 || ::setegid(0) != 0))
        std::abort();
}

std::string ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFileBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

int RunProgram(const std::string& program, const std::vector<std::string>& args, std::string& output,
               const std::string& folder, const std::map<std::string, std::string>& env, bool mergeErrors)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const auto& [name, value] : env) {
        if (value.empty())
            environment.remove(QString::fromStdString(name));
        else
            environment.insert(QString::fromStdString(name), QString::fromStdString(value));
    }
    process.setProcessEnvironment(environment);
    if (!folder.empty())
        process.setWorkingDirectory(QString::fromStdString(folder));
    process.setProcessChannelMode(mergeErrors ? QProcess::MergedChannels : QProcess::SeparateChannels);
    QStringList list;
    for (const std::string& arg : args)
        list << QString::fromStdString(arg);
    process.start(QString::fromStdString(program), list);
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit) {
        output.clear();
        return -1;
    }
    const QByteArray bytes = process.readAllStandardOutput();
    output.assign(bytes.constData(), size_t(bytes.size()));
    return process.exitCode();
}

std::string GitDiffCounts(const std::string& a, const std::string& b)
{
    std::string out;
    // git exits with 1 when the files differ, so only a negative result counts as a failure.
    if (RunProgram("git", {"-c", "core.autocrlf=false", "diff", "--no-index", "--numstat", a, b}, out) < 0)
        return "git did not run";
    const size_t tab = out.find('\t');
    // A numstat line reads "3\t1\tnames"; the cut before the second tab leaves "3\t1".
    return tab == std::string::npos ? out : out.substr(0, out.find('\t', tab + 1));
}

TOpenFileLimit::TOpenFileLimit(unsigned long soft)
{
    rlimit old{};
    if (getrlimit(RLIMIT_NOFILE, &old) != 0 || old.rlim_max < soft)
        return;
    oldSoft_ = old.rlim_cur;
    oldHard_ = old.rlim_max;
    // The hard limit stays, since an ordinary process could lower it but not raise it again.
    const rlimit low{soft, old.rlim_max};
    Set = setrlimit(RLIMIT_NOFILE, &low) == 0;
}

TOpenFileLimit::~TOpenFileLimit()
{
    if (!Set)
        return;
    const rlimit old{oldSoft_, oldHard_};
    setrlimit(RLIMIT_NOFILE, &old);
}

} // namespace bmtest
