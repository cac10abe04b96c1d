/*
 * Resolves the application folder, prints it and exits with status 0.
 */
#include <cstdio>

#include "app/app_dir.h"

int main() {
  std::string appDir = qm::resolveAppDir();
  std::printf("[info] appDir: %s\n", appDir.c_str());
  return 0;
}
