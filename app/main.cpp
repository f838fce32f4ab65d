#include <filesystem>
#include <iostream>
#include <system_error>

#include "app/driver.h"

int main() {
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::current_path(ec);
    if (ec) {
        std::cerr << "nucbuild: error: cannot find the working folder (" << ec.message() << ")\n";
        return 1;
    }
    return nb::run_nucbuild(folder, std::cout, std::cerr);
}
