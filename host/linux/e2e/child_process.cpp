/*
 * Starts a program with fork and execve, sends its standard output and error into one file, and
 * follows it with non-blocking waits until it ends. After the launch in the constructor, running()
 * is the one place that reaps the child; wait(), signal() and the destructor go through it. The
 * reaped status stays in status_, so later calls answer from there and no longer touch a pid the
 * system may have reused.
 */
#include "host/linux/e2e/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace lirra::e2e {
namespace {

// An exit with 3 gives 3; an end by SIGKILL (9) gives 128 + 9 = 137, as shells report it.
int decode(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

}  // namespace

ChildProcess::ChildProcess(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                           const std::map<std::string, std::string>& environment, std::filesystem::path output)
    : output_(std::move(output)) {
  std::map<std::string, std::string> merged;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    const auto equals = text.find('=');
    // Split at the first '=', since a value may hold more of them: "A=b=c" gives "A" and "b=c".
    if (equals != std::string::npos) merged[text.substr(0, equals)] = text.substr(equals + 1);
  }
  for (const auto& [name, value] : environment) {
    if (value.empty()) {
      merged.erase(name);
    } else {
      merged[name] = value;
    }
  }
  // Everything the child needs is prepared before fork: only async-signal-safe calls follow it.
  std::vector<std::string> envText;
  for (const auto& [name, value] : merged) envText.push_back(name + "=" + value);
  std::vector<char*> envp;
  // The pointers go into envText's own strings, so it must be complete by now: growing it later
  // could move them.
  for (auto& text : envText) envp.push_back(text.data());
  envp.push_back(nullptr);
  std::vector<std::string> argText{program.string()};
  argText.insert(argText.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& text : argText) argv.push_back(text.data());
  argv.push_back(nullptr);

  const int out = ::open(output_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out < 0) throw std::runtime_error("cannot create " + output_.string());
  pid_ = fork();
  if (pid_ == 0) {
    // Its own process group, so that a signal meant for the test runner never reaches it; and
    // it ends with a test program that crashes.
    setpgid(0, 0);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    const int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    dup2(null, 0);
    // The copies dup2 makes lack the close-on-exec flag, so the program keeps 1 and 2 while `out`
    // itself closes at execve.
    dup2(out, 1);
    dup2(out, 2);
    execve(argv[0], argv.data(), envp.data());
    // Reached only when execve fails. _exit skips the exit handlers and stdio buffers copied from
    // the parent.
    _exit(127);
  }
  ::close(out);
  if (pid_ < 0) throw std::runtime_error("cannot start " + program.string());
}

ChildProcess::~ChildProcess() {
  if (running()) {
    ::kill(pid_, SIGKILL);
    // SIGKILL leaves a zombie until someone waits for it; this reaps it.
    wait(std::chrono::minutes(1));
  }
}

bool ChildProcess::running() {
  if (status_) return false;
  int status = 0;
  if (waitpid(pid_, &status, WNOHANG) == pid_) {
    status_ = decode(status);
    return false;
  }
  return true;
}

void ChildProcess::signal(int number) {
  if (running()) ::kill(pid_, number);
}

std::optional<int> ChildProcess::wait(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (running()) {
    // Checked after running(), so even a zero timeout looks at the child once.
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return status_;
}

std::string ChildProcess::output() const {
  std::ifstream in(output_, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

RunResult runToEnd(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                   const std::filesystem::path& scratch) {
  ChildProcess child(program, arguments, {}, scratch);
  const auto code = child.wait(std::chrono::minutes(1));
  // The throw unwinds `child`, whose destructor kills the program.
  if (!code) throw std::runtime_error(program.string() + " did not end within a minute");
  return {*code, child.output()};
}

}  // namespace lirra::e2e
