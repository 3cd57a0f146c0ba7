// Test support: a private CUPS scheduler for the lifetime of an object.
//
// The daemon runs in the foreground from a temporary folder that holds its
// configuration, cache, state, spool and logs, and listens on a Unix socket
// in that folder and on a free loopback port; nothing else of the machine's
// own CUPS is read or changed. While it runs, CUPS_SERVER names its socket,
// CUPS_SERVERROOT the folder (no client.conf of the machine is read) and
// HOME the folder too (no lpoptions of the user), and LPDEST and PRINTER are
// unset; the destructor stops the daemon, restores the environment and
// removes the folder.
//
// Queues are made with lpadmin on file:/dev/null from PPD files (the file
// device is allowed only in this daemon). The daemon must answer within
// five seconds; otherwise, or when a queue cannot be made, `ok()` is false
// and `error()` says why, with the daemon's log.
//
// Header-only; needs cups-daemon (cupsd) and cups-client (lpadmin).
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace platform::testing {

class PrivateCupsd {
  public:
    struct Queue {
        std::string name;
        std::string ppd;  // path of the PPD file; its default paper stays the queue's
    };

    static constexpr std::chrono::milliseconds kStartLimit{5000};

    PrivateCupsd(const std::vector<Queue>& queues, const std::string& defaultQueue) {
        Start(queues, defaultQueue);
    }
    ~PrivateCupsd() { Stop(); }
    PrivateCupsd(const PrivateCupsd&) = delete;
    PrivateCupsd& operator=(const PrivateCupsd&) = delete;

    bool ok() const { return ok_; }
    const std::string& error() const { return error_; }
    const std::string& Dir() const { return dir_; }
    std::string Socket() const { return dir_ + "/cups.sock"; }
    int Port() const { return port_; }
    // How long the daemon took to answer.
    std::chrono::milliseconds StartTime() const { return startTime_; }
    // The daemon's error log.
    std::string Log() const {
        return ReadFile(dir_ + "/log/error_log") + ReadFile(dir_ + "/log/stderr");
    }

    static std::string Cupsd() { return Find("cupsd"); }
    static std::string Lpadmin() { return Find("lpadmin"); }

  private:
    static std::string Find(const char* tool) {
        for (const char* dir : {"/usr/sbin", "/usr/bin", "/sbin", "/bin"}) {
            std::string path = std::string(dir) + "/" + tool;
            if (::access(path.c_str(), X_OK) == 0)
                return path;
        }
        return {};
    }

    static std::string ReadFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

    static void WriteFile(const std::string& path, const std::string& text) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << text;
    }

    // A loopback port nobody listens on now.
    static int FreePort() {
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        if (fd < 0)
            return 0;
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        int port = 0;
        if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0) {
            port = ntohs(addr.sin_port);
        }
        ::close(fd);
        return port;
    }

    bool SocketAnswers() const {
        int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (fd < 0)
            return false;
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::string path = Socket();
        std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
        bool answers = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
        ::close(fd);
        return answers;
    }

    // Runs a program with its output in `log`; its exit status, or -1 when
    // it could not be run or took longer than `limit` (then it is killed).
    static int Run(const std::vector<std::string>& args, const std::string& log,
                   std::chrono::milliseconds limit) {
        pid_t pid = Spawn(args, log);
        if (pid < 0)
            return -1;
        auto deadline = std::chrono::steady_clock::now() + limit;
        int status = 0;
        while (::waitpid(pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, &status, 0);
                return -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    static pid_t Spawn(const std::vector<std::string>& args, const std::string& log) {
        std::vector<char*> argv;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        pid_t pid = ::fork();
        if (pid == 0) {
            // The daemon ends with the test, even when the test is killed.
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
            int null = ::open("/dev/null", O_RDONLY);
            if (fd >= 0) {
                ::dup2(fd, 1);
                ::dup2(fd, 2);
            }
            if (null >= 0)
                ::dup2(null, 0);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        return pid;
    }

    void SetEnv(const char* name, const std::string* value) {
        const char* old = std::getenv(name);
        saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }

    void Fail(const std::string& what) {
        ok_ = false;
        error_ = what + "\n--- log of the private cupsd (" + dir_ + ") ---\n" + Log();
    }

    void Start(const std::vector<Queue>& queues, const std::string& defaultQueue) {
        const std::string cupsd = Cupsd();
        const std::string lpadmin = Lpadmin();
        if (cupsd.empty() || lpadmin.empty()) {
            error_ =
                "cupsd or lpadmin is not installed (Debian packages cups-daemon and cups-client)";
            return;
        }
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern =
            std::string(tmp != nullptr && *tmp ? tmp : "/tmp") + "/cv-cupsd-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) {
            error_ = "no temporary folder for the private cupsd";
            return;
        }
        dir_ = pattern;
        if (Socket().size() >= sizeof(sockaddr_un::sun_path)) {
            error_ = "the temporary folder's path is too long for a socket: " + dir_;
            return;
        }
        for (const char* sub : {"cache", "state", "spool", "spool/temp", "log"})
            std::filesystem::create_directories(dir_ + "/" + sub);
        port_ = FreePort();
        if (port_ == 0) {
            error_ = "no free loopback port";
            return;
        }
        // CUPS sandboxes its helpers only on macOS; "relaxed" is the loosest
        // setting it accepts. The printcap goes to the folder, not /run.
        WriteFile(dir_ + "/cups-files.conf",
                  "FileDevice Yes\n"
                  "Sandboxing relaxed\n"
                  "ServerRoot " +
                      dir_ +
                      "\n"
                      "CacheDir " +
                      dir_ +
                      "/cache\n"
                      "StateDir " +
                      dir_ +
                      "/state\n"
                      "RequestRoot " +
                      dir_ +
                      "/spool\n"
                      "TempDir " +
                      dir_ +
                      "/spool/temp\n"
                      "Printcap " +
                      dir_ +
                      "/printcap\n"
                      "AccessLog " +
                      dir_ +
                      "/log/access_log\n"
                      "ErrorLog " +
                      dir_ +
                      "/log/error_log\n"
                      "PageLog " +
                      dir_ + "/log/page_log\n");
        // No browsing, no sharing, nobody asked for a password; a queue
        // keeps the default paper of its PPD.
        WriteFile(dir_ + "/cupsd.conf",
                  "Listen " + Socket() +
                      "\n"
                      "Listen 127.0.0.1:" +
                      std::to_string(port_) +
                      "\n"
                      "Browsing Off\n"
                      "DefaultPaperSize None\n"
                      "LogLevel info\n"
                      "<Location />\nOrder Allow,Deny\nAllow all\n</Location>\n"
                      "<Policy default>\n<Limit All>\nOrder Allow,Deny\nAllow "
                      "all\n</Limit>\n</Policy>\n");

        const std::string socket = Socket();
        SetEnv("CUPS_SERVER", &socket);
        SetEnv("CUPS_SERVERROOT", &dir_);
        SetEnv("HOME", &dir_);
        SetEnv("LPDEST", nullptr);
        SetEnv("PRINTER", nullptr);

        const auto started = std::chrono::steady_clock::now();
        pid_ = Spawn({cupsd, "-f", "-c", dir_ + "/cupsd.conf", "-s", dir_ + "/cups-files.conf"},
                     dir_ + "/log/stderr");
        if (pid_ < 0) {
            Fail("cupsd could not be started");
            return;
        }
        while (!SocketAnswers()) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                Fail("cupsd ended at start");
                return;
            }
            if (std::chrono::steady_clock::now() - started > kStartLimit) {
                Fail("cupsd did not answer within 5 seconds");
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        startTime_ = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - started);

        const std::string toolLog = dir_ + "/log/lpadmin";
        for (const Queue& q : queues) {
            std::vector<std::string> args = {lpadmin, "-h", socket,           "-p", q.name,
                                             "-E",    "-v", "file:/dev/null", "-P", q.ppd};
            if (Run(args, toolLog, kStartLimit) != 0) {
                Fail("lpadmin could not make the queue " + q.name + ":\n" + ReadFile(toolLog));
                return;
            }
        }
        if (!defaultQueue.empty() &&
            Run({lpadmin, "-h", socket, "-d", defaultQueue}, toolLog, kStartLimit) != 0) {
            Fail("lpadmin could not make " + defaultQueue + " the default:\n" + ReadFile(toolLog));
            return;
        }
        ok_ = true;
    }

    void Stop() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            int status = 0;
            while (::waitpid(pid_, &status, WNOHANG) == 0) {
                if (std::chrono::steady_clock::now() > deadline) {
                    ::kill(pid_, SIGKILL);
                    ::waitpid(pid_, &status, 0);
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            pid_ = -1;
        }
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second)
                ::setenv(it->first.c_str(), it->second->c_str(), 1);
            else
                ::unsetenv(it->first.c_str());
        }
        saved_.clear();
        if (!dir_.empty() && std::getenv("CV_KEEP_CUPSD") == nullptr) {
            std::error_code ec;
            std::filesystem::remove_all(dir_, ec);
        }
    }

    std::string dir_;
    int port_ = 0;
    pid_t pid_ = -1;
    bool ok_ = false;
    std::string error_;
    std::chrono::milliseconds startTime_{0};
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace platform::testing
