// A program for the launcher to start: writes where it runs, how many
// arguments it got and the name it was given, one a line, to "program-ran" in
// its working directory, whole or not at all.
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
  char here[4096];
  if (getcwd(here, sizeof here) == nullptr) return 1;
  std::FILE* out = std::fopen("program-ran.tmp", "w");
  if (out == nullptr) return 1;
  std::fprintf(out, "%s\n%d\n%s\n", here, argc, argv[0]);
  if (std::fclose(out) != 0) return 1;
  return std::rename("program-ran.tmp", "program-ran") == 0 ? 0 : 1;
}
