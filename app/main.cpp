#include <filesystem>
#include <iostream>

#include "app/driver.h"

int main() { return nb::run_nucbuild(std::filesystem::current_path(), std::cout, std::cerr); }
