// How the install tests install the build: its kavrel component, stripped,
// into a prefix of their own (KAVREL_CMAKE and KAVREL_BUILD_DIR come from the
// test target).
#pragma once
#include <filesystem>
#include <string>

inline std::string InstallCommand(const std::filesystem::path &prefix) {
  return std::string("'" KAVREL_CMAKE "' --install '" KAVREL_BUILD_DIR "' --component kavrel --strip --prefix '") +
         prefix.string() + "'";
}
