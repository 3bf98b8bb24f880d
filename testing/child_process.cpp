/*
 * Runs a child program through fork and exec and follows it to its end with waitpid. The
 * constructor prepares arguments, environment and output, then forks; signal(), wait(), kill() and
 * the destructor all ask running() first. They share status_, which stays empty until the child is
 * reaped. From then on the system may give the pid to another process, so pid_ is neither
 * signalled nor waited on once status_ is set.
 */
#include "testing/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

#include "testing/read_file.h"
#include "testing/wait_until.h"

extern char** environ;

namespace lirra::testing {
namespace {

int decode(int status) {
  // An exit code passes through as is; death by SIGKILL (9) gives 128 + 9 = 137.
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

}  // namespace

ChildProcess::ChildProcess(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                           const std::map<std::string, std::string>& environment,
                           std::optional<std::filesystem::path> output)
    : output_(std::move(output)) {
  std::map<std::string, std::string> merged;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    // Splits at the first '=' only, so "A=b=c" gives A the value "b=c".
    const auto equals = text.find('=');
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
  // Pointers are taken only once envText is complete: growing it would move the strings and leave
  // them dangling.
  for (auto& text : envText) envp.push_back(text.data());
  envp.push_back(nullptr);
  std::vector<std::string> argText{program.string()};
  argText.insert(argText.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& text : argText) argv.push_back(text.data());
  argv.push_back(nullptr);
  // A name without a slash, such as "xdotool", is looked up on PATH; "./tool" is run as given.
  const bool searchPath = program.string().find('/') == std::string::npos;

  const int out = output_ ? ::open(output_->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644)
                          : ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (out < 0) throw std::runtime_error("cannot create " + (output_ ? output_->string() : "/dev/null"));
  const int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  started_ = std::chrono::steady_clock::now();
  pid_ = fork();
  if (pid_ == 0) {
    setpgid(0, 0);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // dup2 leaves close-on-exec off on the copies, so 0, 1 and 2 survive the exec.
    dup2(in, 0);
    dup2(out, 1);
    dup2(out, 2);
    if (searchPath) {
      execvpe(argv[0], argv.data(), envp.data());
    } else {
      execve(argv[0], argv.data(), envp.data());
    }
    // Reached only when exec fails, which wait() then reports as 127. _exit skips the exit
    // handlers and stdio buffers copied from the parent.
    _exit(127);
  }
  ::close(out);
  ::close(in);
  if (pid_ < 0) throw std::runtime_error("cannot start " + program.string());
}

ChildProcess::~ChildProcess() {
  if (running()) kill();
}

bool ChildProcess::running() {
  if (status_) return false;
  int status = 0;
  // With WNOHANG, waitpid returns 0 while the child still runs.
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
  if (!waitUntil([this] { return !running(); }, timeout)) return std::nullopt;
  return status_;
}

int ChildProcess::kill() {
  if (running()) {
    ::kill(pid_, SIGKILL);
    int status = 0;
    // Blocks until the child is reaped, so no zombie remains.
    if (waitpid(pid_, &status, 0) == pid_) status_ = decode(status);
  }
  return status_.value_or(-1);
}

std::string ChildProcess::output() const {
  if (!output_ || !std::filesystem::exists(*output_)) return {};
  return readFile(*output_);
}

RunResult runToEnd(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                   const std::filesystem::path& scratch) {
  ChildProcess child(program, arguments, {}, scratch);
  const auto code = child.wait(std::chrono::minutes(1));
  // The throw unwinds `child`, whose destructor kills the program.
  if (!code) throw std::runtime_error(program.string() + " did not end within a minute");
  return {*code, child.output()};
}

}  // namespace lirra::testing
