/*
 * Forks an Xvfb child and learns its display number over a pipe. start() returns an object that
 * owns the child, and its destructor terminates it. ensure_display() calls start() only when
 * DISPLAY is missing or empty, then exports the new name. shared_display() keeps the outcome in
 * function statics, so this happens once per process.
 */
#include "testing/virtual_display.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace rw::render {

std::unique_ptr<VirtualDisplay> VirtualDisplay::start(std::string* error, int width_px, int height_px) {
  int fds[2];
  if (pipe(fds) != 0) {
    if (error) *error = std::string("pipe: ") + std::strerror(errno);
    return nullptr;
  }
  // Built before the fork, so the child need not allocate: another thread might hold the heap's
  // lock at that moment.
  std::string fd_arg = std::to_string(fds[1]);
  std::string screen = std::to_string(width_px) + "x" + std::to_string(height_px) + "x24";
  pid_t pid = fork();
  if (pid < 0) {
    if (error) *error = std::string("fork: ") + std::strerror(errno);
    close(fds[0]);
    close(fds[1]);
    return nullptr;
  }
  if (pid == 0) {
    close(fds[0]);
    int null_fd = open("/dev/null", O_RDWR);
    if (null_fd >= 0) {
      dup2(null_fd, 1);
      dup2(null_fd, 2);
    }
    execlp("Xvfb", "Xvfb", "-displayfd", fd_arg.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
           "-noreset", static_cast<char*>(nullptr));
    _exit(127);
  }
  // While the parent held a write end, a child that died would give no end of file, and the wait
  // would last the full 10 s.
  close(fds[1]);
  std::unique_ptr<VirtualDisplay> d(new VirtualDisplay());
  d->pid_ = pid;
  // Xvfb writes the display number and a newline once it accepts clients.
  std::string number;
  pollfd p{fds[0], POLLIN, 0};
  // A read may bring only part of the line, so pieces are joined until the newline.
  while (number.find('\n') == std::string::npos) {
    if (poll(&p, 1, 10000) <= 0) break;
    char buf[32];
    ssize_t n = read(fds[0], buf, sizeof buf);
    if (n <= 0) break;
    number.append(buf, size_t(n));
  }
  close(fds[0]);
  if (number.find('\n') == std::string::npos) {
    if (error) *error = "Xvfb did not start (is the xvfb package installed?)";
    return nullptr;  // the destructor ends the process
  }
  d->name_ = ":" + number.substr(0, number.find('\n'));
  return d;
}

VirtualDisplay::~VirtualDisplay() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    int status = 0;
    // Reaps the child, which would otherwise stay a zombie.
    waitpid(pid_, &status, 0);
  }
}

bool ensure_display(std::unique_ptr<VirtualDisplay>& holder, std::string* error) {
  setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
  const char* existing = std::getenv("DISPLAY");
  if (existing && *existing) return true;
  holder = VirtualDisplay::start(error);
  if (!holder) return false;
  setenv("DISPLAY", holder->name().c_str(), 1);
  return true;
}

bool shared_display(std::string* error) {
  static std::unique_ptr<VirtualDisplay> display;
  static std::string why;
  // Declared last, as its initialiser uses the two statics before it.
  static const bool ready = ensure_display(display, &why);
  if (!ready && error) *error = why;
  return ready;
}

}  // namespace rw::render
