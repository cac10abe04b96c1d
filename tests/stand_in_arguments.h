#pragma once

#include <filesystem>
#include <vector>

// The stand-in's arguments as the system's own parser reads them (CommandLineToArgvW on
// Windows, where argv would lose what the ANSI code page cannot hold).
std::vector<std::filesystem::path> standInArguments(int argc, char** argv);
