// brenvale-check: the authoring companion that checks a distribution folder.
#include <iostream>

#include "checker/CheckCommand.h"

int main(int argc, char** argv) {
  return brenvale::RunCheckCommand(std::vector<std::string>(argv + 1, argv + argc), std::cout,
                                   std::cerr);
}
