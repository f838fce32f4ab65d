#include <csignal>
#include <filesystem>
#include <iostream>
#include <system_error>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "app/driver.h"
#include "toolkit/console.h"

namespace {

// A standard descriptor that the caller closed is held by /dev/null opened read-only: no file
// the run opens takes its number (the console or the diagnostic would land in it), and a write
// to it fails as a write to a closed descriptor does.
void hold_closed_standard_descriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        const int held = ::open("/dev/null", O_RDONLY);
        if (held >= 0 && held != fd) {
            ::dup2(held, fd);
            ::close(held);
        }
    }
}

}  // namespace

int main() {
    // Writes that fail come back as errors that the writers report (a reader of the console that
    // went away, a file-size limit), never as signals that end the run unreported.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
    hold_closed_standard_descriptors();

    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::current_path(ec);
    if (ec) {
        std::cerr << "nucbuild: error: cannot find the working folder (" << ec.message() << ")\n";
        return 1;
    }
    nb::Console console(STDOUT_FILENO);
    return nb::run_nucbuild(folder, console, std::cerr);
}
