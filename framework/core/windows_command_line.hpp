// Windows command lines, as pure functions: the installer's and the start at
// sign-in's arguments are quoted the one way CommandLineToArgvW reads back.
#pragma once

#include <string>
#include <string_view>

namespace qv::fw {

// One argument quoted so the program's argument splitter reads it back
// unchanged: a running program's argument can never add a switch of its own.
std::string windows_quote_argument(std::string_view arg);

}  // namespace qv::fw
